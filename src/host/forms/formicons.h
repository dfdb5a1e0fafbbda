#pragma once

#include "host/hostexport.h"

#include <QIcon>
#include <QString>

class QWidget;

// Icons of the standard commands: the desktop theme's when it has one, otherwise the style's
// standard pixmap, otherwise a small drawn glyph.
enum class CommandIcon { New, Change, Delete, Search, Refresh, Cancel, Confirm, Print, Preview, Help, Close,
                         Edit, SaveAs, Options, Load, Filter, Accounting, Export };

GESTAO_HOST_EXPORT QIcon StandardCommandIcon(CommandIcon icon, const QWidget *context);
