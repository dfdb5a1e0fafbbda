#pragma once

#include "host/hostexport.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

// Display masks in the notation the screens declare them ("#,##0.00", "0000", "dd/mm/yyyy"),
// rendered through a QLocale so separators follow the workstation (pt_BR: "1.234.567,50").
namespace DisplayFormat {

// Number mask: '0' digit, '#' optional digit, '.' decimal point, ',' anywhere in the integer
// part turns on thousands grouping, text in quotes is literal; up to three sections
// "positive;negative;zero". An empty mask gives the shortest exact form without grouping.
GESTAO_HOST_EXPORT QString formatNumber(double value, const QString &mask,
                                        const QLocale &locale = QLocale());

// Date mask with d, m (month), y, h, n or m after h (minutes), s. An empty mask gives the
// locale's short date, plus " HH:mm:ss" when the time is not midnight.
GESTAO_HOST_EXPORT QString formatDateTime(const QDateTime &value, const QString &mask,
                                          const QLocale &locale = QLocale());

// Translates a date mask of the screens' notation to Qt's ("dd/mm/yyyy hh:nn" -> "dd/MM/yyyy HH:mm").
GESTAO_HOST_EXPORT QString toQtDateFormat(const QString &mask);

} // namespace DisplayFormat
