#include "host/forms/tfrmdadosgerrel.h"
#include "host/forms/tfrmpadrao.h"

#include "support/messagekeys.h"

#include <QtTest>

// Every message key the base forms look up exists in their lists, with a text.
class tst_FormsMessages : public QObject
{
    Q_OBJECT

private slots:
    void shouldKnowEveryMessageKeyItUses_data()
    {
        addMessageKeyRows({QStringLiteral("src/host/forms")},
                          {{QStringLiteral("msgGeral"), TfrmPadrao::MensagensGerais()},
                           {QStringLiteral("msgMensagens"), TfrmDadosGerRel::MensagensBase()}});
    }
    void shouldKnowEveryMessageKeyItUses() { checkMessageKeyRow(); }
};

QTEST_GUILESS_MAIN(tst_FormsMessages)
#include "tst_forms_messages.moc"
