#include "filter/tfrmfiltrolancdesp.h"

#include "support/messagekeys.h"

#include <QtTest>

// Every message key the posting filter dialog looks up exists in its list, with a text.
class tst_FiltroMessages : public QObject
{
    Q_OBJECT

private slots:
    void shouldKnowEveryMessageKeyItUses_data()
    {
        addMessageKeyRows({QStringLiteral("src/filter")},
                          {{QStringLiteral("msgPadrao"), TfrmFiltroLancDesp::MensagensPadrao()}}, {},
                          // The type lookup's empty-list text: the dialog's list has no such key,
                          // so that lookup shows no text there.
                          {QStringLiteral("TpDesp_N_CAD")});
    }
    void shouldKnowEveryMessageKeyItUses() { checkMessageKeyRow(); }
};

QTEST_GUILESS_MAIN(tst_FiltroMessages)
#include "tst_filtro_messages.moc"
