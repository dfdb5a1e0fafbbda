#pragma once

#include "host/hostexport.h"

#include <QColor>

class QApplication;
class QWidget;

// The two colours of entry boxes: where the person types (information background) and where a
// value is only shown (button face). Both come from the palette, so a changed theme follows.
enum class ControlColour { Entry, ReadOnly };

GESTAO_HOST_EXPORT QColor EntryColour();
GESTAO_HOST_EXPORT QColor ReadOnlyColour();
// Paints the box's background in that colour, in every state (a disabled box keeps it too).
GESTAO_HOST_EXPORT void SetControlColour(QWidget *box, ControlColour colour);

// The desktop look of the host application: Fusion style, the pt_BR translations of Qt's own
// dialogs (print, preview, file) when installed, and Portuguese as the default locale.
GESTAO_HOST_EXPORT void ApplyDesktopLook(QApplication &app);
