/*
 * Reads server payloads as strict types, copies fields by type and moves the focus without letting
 * a silent abort escape. Both payload readers use shown() to quote a refused value in their
 * exception.
 */
#include "expense/lancdesp_support.h"

#include "host/abort.h"
#include "host/data/field.h"
#include "host/ui/focus.h"

#include <QWidget>

#include <stdexcept>

namespace lancdesp {

bool canFocus(const QWidget *widget)
{
    return widget && widget->isVisible() && widget->isEnabled() && widget->focusPolicy() != Qt::NoFocus;
}

void focusKeepingError(QWidget *widget)
{
    // Only EAbort is swallowed; another exception from the focus change still reaches the caller.
    try {
        FocusControl(widget);
    } catch (const EAbort &) {
    }
}

static QString shown(const QCborValue &payload)
{
    // Strings are taken first because diagnostic notation would put quotes around them.
    if (payload.isString())
        return payload.toString();
    if (payload.isNull() || payload.isUndefined())
        return QStringLiteral("(vazio)");
    return QString::fromUtf8(payload.toDiagnosticNotation().toUtf8());
}

bool payloadAsBool(const QCborValue &payload)
{
    if (payload.isBool())
        return payload.toBool();
    throw std::runtime_error(
        QStringLiteral("'%1' não é um valor lógico válido.").arg(shown(payload)).toStdString());
}

double payloadAsNumber(const QCborValue &payload)
{
    if (payload.isInteger())
        return double(payload.toInteger());
    if (payload.isDouble())
        return payload.toDouble();
    throw std::runtime_error(
        QStringLiteral("'%1' não é um valor numérico válido.").arg(shown(payload)).toStdString());
}

void copyAsTyped(const Field &from, Field &to)
{
    // The source field's type decides, not the target's. Types without a case of their own are
    // copied as raw values.
    switch (from.DataType()) {
    case core::FieldType::String: to.SetAsString(from.AsString()); break;
    case core::FieldType::Float: to.SetAsFloat(from.AsFloat()); break;
    case core::FieldType::DateTime: to.SetAsDateTime(from.AsDateTime()); break;
    default: to.SetValue(from.Value()); break;
    }
}

} // namespace lancdesp
