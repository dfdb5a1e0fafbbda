#pragma once

#include <QString>

#include <stdexcept>

namespace server {

// The call cannot run as sent (wrong number or kind of arguments): answered with a fault.
class ArgumentError : public std::runtime_error
{
public:
    explicit ArgumentError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

} // namespace server
