#pragma once

#include <QDate>
#include <QDateTime>
#include <QStringView>
#include <QVariant>

namespace core {

// Reading the dates and timestamps a query hands back, whichever database answered: SQLite keeps
// them as 'YYYY-MM-DD' and 'YYYY-MM-DD HH:MM:SS' text, PostgreSQL's DATE and TIMESTAMP come as
// QDate and QDateTime. Timestamps are wall-clock times, read as local time.

// The day of a DATE value, of the date part of a timestamp, or of text that starts with
// 'YYYY-MM-DD'; an invalid QDate for null or anything else.
QDate sqlDate(const QVariant &value);

// 'YYYY-MM-DD' at the start of the text; an invalid QDate otherwise. Read by hand: it runs once
// per row of a list.
QDate sqlDay(QStringView text);

// A TIMESTAMP value, or 'YYYY-MM-DD[ HH:MM:SS]' text (midnight without the time); an invalid
// QDateTime for null or anything else.
QDateTime sqlTimestamp(const QVariant &value);

} // namespace core
