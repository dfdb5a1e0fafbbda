#pragma once

#include <optional>

#include <QString>

namespace server {

// What a new password must be. The reason it is refused, in Portuguese, or nothing when it
// will do.
std::optional<QString> passwordProblem(const QString &login, const QString &password);

// The longest password taken (a bound on the work and memory one sign-in may ask for).
inline constexpr int kMaxPasswordLength = 256;

} // namespace server
