#include "host/forms/tfrmdadosgerrel.h"
#include "report/tfrmlistfiliais.h"

#include "support/messagekeys.h"

#include <QtTest>

// Every message key the cash-book screen looks up exists in its list, with a text.
class tst_ListFiliaisMessages : public QObject
{
    Q_OBJECT

private slots:
    void shouldKnowEveryMessageKeyItUses_data()
    {
        addMessageKeyRows({QStringLiteral("src/report")},
                          {{QStringLiteral("msgPadrao"), TfrmListFiliais::MensagensPadrao()},
                           {QStringLiteral("msgMensagens"), TfrmDadosGerRel::MensagensBase()}});
    }
    void shouldKnowEveryMessageKeyItUses() { checkMessageKeyRow(); }
};

QTEST_GUILESS_MAIN(tst_ListFiliaisMessages)
#include "tst_listfiliais_messages.moc"
