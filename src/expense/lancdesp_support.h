#pragma once

#include <QCborValue>
#include <QString>

class Field;
class QWidget;

// Small helpers shared by the expense screen's source files.
namespace lancdesp {

// A control can take the focus: shown (with every parent), enabled and accepting focus.
bool canFocus(const QWidget *widget);
// Moves the focus to a control while an error is on its way out: the exit that the move runs
// in the box losing the focus may only abort silently (its message is shown already), which
// must not replace the error being raised.
void focusKeepingError(QWidget *widget);
// Payload readings that refuse what is not a Boolean or a number, with a message for the person.
bool payloadAsBool(const QCborValue &payload);
double payloadAsNumber(const QCborValue &payload);
// Copies one field's value into a field of the same type the way the screen reads and writes
// them: text as text (null as empty), numbers as numbers (null as zero), dates as they are.
void copyAsTyped(const Field &from, Field &to);

} // namespace lancdesp
