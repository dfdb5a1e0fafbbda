// The cash-book screen's message list: key, bar, text.
#include "report/tfrmlistfiliais.h"

QStringList TfrmListFiliais::MensagensPadrao()
{
    return {
        QStringLiteral("Arq_Rel_Err|O arquivo contendo a definição do Relatório de código '%s' não foi "
                       "encontrado no diretório '%s'."),
        QStringLiteral("NovoCaption|Título do Relatório"),
        QStringLiteral("NovoPrompt|Informe o título do relatório:"),
        QStringLiteral("Filial_cad|Filial não cadastrada."),
        QStringLiteral("Filial_emp|Filial %s deve ser informada."),
        QStringLiteral("Filial_Inv|Filial deve ser informada."),
        QStringLiteral("medCdFilialIni|inicial"),
        QStringLiteral("medCdFilialFinal|final"),
        QStringLiteral("centCust|Centro de Custo"),
        QStringLiteral("CentCusto_n_cad|Não há centro de custo cadastrado para o código informado."),
        QStringLiteral("centCust_Inf|Centro de Custo deve ser informado."),
        QStringLiteral("DataFin_maior|Data final deve ser maior ou igual à data inicial."),
        QStringLiteral("DataIni_dev_inf|Data inicial deve ser informada."),
        QStringLiteral("DataFin_dev_inf|Data final deve ser informada."),
        QStringLiteral("FILIAL|Filial"),
        QStringLiteral("FIL_N_CAD|Não há filial cadastrada."),
    };
}
