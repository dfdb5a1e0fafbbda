#include "filter/cli_qvr56202.h"
#include "filter/tfrmfiltrolancdesp.h"

#include "host/ui/uiservices.h"

// The expense screen's one way into the filter dialog. Modes are compared exactly: any other
// text (another letter case included) only makes sure the dialog exists.
void CriaFiltroLancDesp(TfrmFiltroLancDesp *&form, DataSource *dataSource, const QString &mode,
                        const QString &code)
{
    Q_UNUSED(dataSource);
    stCdReduCont = code.left(3);

    if (!form) {
        auto *created = new TfrmFiltroLancDesp(nullptr);
        try {
            created->Create();
        } catch (...) {
            // A dialog without its defaults is no dialog: the next call tries again.
            delete created;
            throw;
        }
        form = created;
    }

    if (mode == QLatin1String("BOTAO_FILTRO")) {
        UiServices::instance().execModal(*form);
    } else if (mode == QLatin1String("ESCONDE_FILTRO")) {
        form->FormActivate(form);
        form->sbtConfirmaClick(form);
    }
}
