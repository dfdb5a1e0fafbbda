/*
 * Turns the CBOR values of one call into texts, numbers and dates. Each reader checks the kind
 * first and then the content, and leaves through an ArgumentError when either does not fit, so a
 * caller that gets a value back need not test it again.
 */
#include "server/dispatch/arguments.h"

#include "core/controlchars.h"
#include "core/wirevalue.h"
#include "server/dispatch/argumenterror.h"

#include <cmath>

namespace server {

void Arguments::expectCount(int count) const
{
    if (m_args.size() != count)
        throw ArgumentError(QStringLiteral("%1 espera %2 argumento(s), recebeu %3.")
                                .arg(m_method).arg(count).arg(m_args.size()));
}

// The index counts from 0 in the code and from 1 in the message: index 0 is reported as argument
// 1.
void Arguments::wrong(int index, const QString &expected) const
{
    throw ArgumentError(QStringLiteral("%1: o argumento %2 deve ser %3.").arg(m_method).arg(index + 1).arg(expected));
}

QString Arguments::text(int index) const
{
    const QCborValue &v = m_args.at(index);
    // An index past the end of the array gives an undefined value, so a missing text reads as
    // empty, while number and day refuse it.
    if (v.isNull() || v.isUndefined())
        return {};
    if (!v.isString())
        wrong(index, QStringLiteral("um texto"));
    const QString text = v.toString();
    if (const qsizetype at = core::firstControlCharacter(text); at >= 0)
        throw ArgumentError(QStringLiteral("%1: o argumento %2 contém um caractere de controle (%3), que não é aceito.")
                                .arg(m_method).arg(index + 1).arg(core::describeCharacter(text, at)));
    return text;
}

double Arguments::number(int index) const
{
    const QCborValue &v = m_args.at(index);
    double value = 0;
    if (v.isInteger())
        value = double(v.toInteger());
    else if (v.isDouble())
        value = v.toDouble();
    else
        wrong(index, QStringLiteral("um número"));
    // A CBOR float can hold NaN or infinity, which would spread through later sums and
    // comparisons.
    if (!std::isfinite(value))
        wrong(index, QStringLiteral("um número finito"));
    return value;
}

QDate Arguments::day(int index) const
{
    const QCborValue &v = m_args.at(index);
    // The form and the date are tested apart, so a well-formed value with an impossible date gets
    // its own message.
    if (!core::isWireDateTime(v))
        wrong(index, QStringLiteral("uma data"));
    const QDateTime dt = core::dateTimeFromWire(v);
    if (!dt.isValid())
        wrong(index, QStringLiteral("uma data válida"));
    return dt.date();
}

} // namespace server
