#pragma once

#include "host/hostexport.h"

#include <QList>
#include <QString>
#include <QVariant>

class ClientDataSet;
class Field;

// How field values look in the host's controls and dialogs, and how typed text becomes a value.
// Dates dd/MM/yyyy; numbers in the default locale (pt_BR: "1.234,50" with the display format
// "#,##0.00", codes without a format as plain numbers "3"); booleans "Sim"/"Não".

// Visible fields of a dataset in field order; the mark column IDMARCADO of marked lists is
// never one of them.
GESTAO_HOST_EXPORT QList<Field *> VisibleFields(const ClientDataSet &dataSet);
GESTAO_HOST_EXPORT QString FieldValueText(const Field &field, const QVariant &value);
// The value of the current row as a box shows it for editing (no thousands separators).
GESTAO_HOST_EXPORT QString FieldEditText(const Field &field);
// Typed text to a value of the field's type; empty text is null. Throws EDatabaseError with a
// Portuguese message when the text is not a value of that type.
GESTAO_HOST_EXPORT QVariant ParseFieldText(const Field &field, const QString &text);
// Whether a typed character can be part of a value of the field's type.
GESTAO_HOST_EXPORT bool FieldAcceptsChar(const Field &field, QChar key);
// A key value as it goes into a selection string: whole numbers without decimals ("3").
GESTAO_HOST_EXPORT QString SelectionCode(const QVariant &value);
