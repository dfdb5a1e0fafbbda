// The report-parameter base form's own messages (msgMensagens): key, bar, text.
#include "host/forms/tfrmdadosgerrel.h"

QStringList TfrmDadosGerRel::MensagensBase()
{
    return {QStringLiteral("NovoCaption|Título do Relatório"),
            QStringLiteral("NovoPrompt|Informe o título do relatório:"),
            QStringLiteral("SemRel|Não há relatório cadastrado para o código '%1'.")};
}
