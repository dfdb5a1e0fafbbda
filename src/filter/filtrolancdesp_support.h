#pragma once

class TNetConnection;

namespace filter_detail {

// The list query and the lists live behind the expense screen's connection; without that
// screen there is nobody to ask (a plain error, shown by the action guard).
TNetConnection &expenseConnection();

} // namespace filter_detail
