// The general messages every screen on the base form has (msgGeral): key, bar, text.
#include "host/forms/tfrmpadrao.h"

QStringList TfrmPadrao::MensagensGerais()
{
    return {QStringLiteral("Canc|Deseja cancelar a operação em andamento?"),
            QStringLiteral("Excl|Confirma a exclusão do registro?"),
            QStringLiteral("SemReg|Não há registro selecionado."),
            QStringLiteral("SemDados|A tela não tem dados ligados."),
            QStringLiteral("SemAjuda|Não há ajuda disponível para esta tela.")};
}
