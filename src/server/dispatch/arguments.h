#pragma once

#include <QCborArray>
#include <QDate>
#include <QString>

namespace server {

// Typed access to the positional arguments of one call. Anything that does not fit throws
// ArgumentError naming the method and the position (1-based).
class Arguments
{
public:
    Arguments(QString method, QCborArray args) : m_method(std::move(method)), m_args(std::move(args)) {}

    void expectCount(int count) const;
    qsizetype count() const { return m_args.size(); }
    QCborValue at(int index) const { return m_args.at(index); }

    // A text; null reads as empty.
    QString text(int index) const;
    // A number sent as integer or float.
    double number(int index) const;
    // A date-time in the wire form; its day (the time of day is dropped).
    QDate day(int index) const;

private:
    [[noreturn]] void wrong(int index, const QString &expected) const;

    QString m_method;
    QCborArray m_args;
};

} // namespace server
