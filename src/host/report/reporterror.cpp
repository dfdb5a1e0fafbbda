/*
 * Turns a ReportError into an exception: the base takes its message as UTF-8 before the error
 * itself is moved away.
 */
#include "host/report/reporterror.h"

EReportError::EReportError(ReportError error)
    : std::runtime_error(error.message.toStdString()), m_error(std::move(error))
{
}

QString missingLayoutText(const QString &reportCode, const QString &directory)
{
    return QStringLiteral("O arquivo contendo a definição do Relatório de código '%1' não foi "
                          "encontrado no diretório '%2'.")
        .arg(reportCode, directory);
}
