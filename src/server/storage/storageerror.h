#pragma once

#include <QString>

#include <stdexcept>

namespace server {

// A database operation failed (not a business refusal). The dispatcher turns it into a fault;
// the connection is reopened before the next call.
class StorageError : public std::runtime_error
{
public:
    explicit StorageError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

} // namespace server
