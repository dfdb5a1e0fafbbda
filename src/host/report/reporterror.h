#pragma once

#include "host/hostexport.h"

#include <QString>

#include <stdexcept>

// Why a report could not be produced. The text is Portuguese and meant for the person; the
// kind lets the report form show its own message for a missing layout file ("Arq_Rel_Err").
struct ReportError
{
    enum class Kind {
        MissingLayout,    // no layout file for the report code / the chosen layout vanished
        InvalidLayout,    // the file is not a valid layout (JSON, fields, formats)
        MissingParameter, // a declared or required parameter is absent or has no value
        InvalidParameter, // a value that cannot be used (bad date, malformed selection)
        Query,            // the database refused the query
        Io,               // the layout or the PDF could not be written
    };

    ReportError() = default;
    ReportError(Kind k, QString text, QString code = {}, QString dir = {})
        : kind(k), message(std::move(text)), reportCode(std::move(code)), directory(std::move(dir))
    {
    }

    Kind kind = Kind::InvalidLayout;
    QString message;
    QString reportCode; // MissingLayout: the code whose layout is missing
    QString directory;  // MissingLayout: where it was looked for
};

// Thrown by the report commands; what() is the Portuguese message, so the action guard can show
// it like any other error.
class GESTAO_HOST_EXPORT EReportError : public std::runtime_error
{
public:
    explicit EReportError(ReportError error);
    const ReportError &error() const { return m_error; }
    ReportError::Kind kind() const { return m_error.kind; }
    QString message() const { return m_error.message; }

private:
    ReportError m_error;
};

// The text of the missing-layout message with its two blanks filled.
GESTAO_HOST_EXPORT QString missingLayoutText(const QString &reportCode, const QString &directory);
