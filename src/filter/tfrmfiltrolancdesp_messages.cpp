// The filter dialog's message list: key, bar, text.
#include "filter/tfrmfiltrolancdesp.h"

// Lines are looked up by the key before the bar, as sbtFilialClick does with "FILIAL" and
// "FIL_N_CAD", so a key must be changed together with its callers. That handler joins the two
// texts with a bar into one title, "Filial|Não há filial cadastrada.", so a bar inside either text
// would blur the border between them.
QStringList TfrmFiltroLancDesp::MensagensPadrao()
{
    // DATA_INV begins in lower case because it is only the end of a sentence; the other texts
    // stand alone.
    return {
        QStringLiteral("TIPODEB|Tipo de Débito Bancário"),
        QStringLiteral("TIPOCRE|Tipo de Crédito Bancário"),
        QStringLiteral("TIPO|Tipo"),
        QStringLiteral("TIPODEB_N_CAD|Não há tipo de débito cadastrado."),
        QStringLiteral("TIPOCRED_N_CAD|Não há tipo de crédito cadastrado."),
        QStringLiteral("TIPO_N_CAD|Não há tipo cadastrado."),
        QStringLiteral("CREDITO|Crédito"),
        QStringLiteral("DEBITO|Débito"),
        QStringLiteral("Tipo_deve|Tipo deve ser informado."),
        QStringLiteral("VrFin_maior|Valor final deve ser maior ou igual ao valor inicial."),
        QStringLiteral("VrIni_dev_inf|Valor inicial deve ser informado."),
        QStringLiteral("VrFin_dev_inf|Valor final deve ser informado."),
        QStringLiteral("DataFin_maior|Data final deve ser maior ou igual à data inicial."),
        QStringLiteral("DataIni_dev_inf|Data inicial deve ser informada."),
        QStringLiteral("DataFin_dev_inf|Data final deve ser informada."),
        QStringLiteral("DATA_INV|não é uma data válida."),
        QStringLiteral("FILIAL|Filial"),
        QStringLiteral("FIL_N_CAD|Não há filial cadastrada."),
        QStringLiteral("Filial_n_inf|Filial deve ser informada."),
        QStringLiteral("TpDesp|Tipo de Despesa"),
    };
}
