#include "expense/tfrmlancdesp.h"
#include "host/forms/tfrmpadrao.h"

#include "support/messagekeys.h"

#include <QtTest>

// Every message key the expense screen looks up exists in its list, with a text.
class tst_LancDespMessages : public QObject
{
    Q_OBJECT

private slots:
    void shouldKnowEveryMessageKeyItUses_data()
    {
        addMessageKeyRows({QStringLiteral("src/expense")},
                          {{QStringLiteral("msgPadrao"), TfrmLancDesp::MensagensPadrao()},
                           {QStringLiteral("msgGeral"), TfrmPadrao::MensagensGerais()}},
                          // The confirmation refuses through a helper given the box and the key.
                          {{QStringLiteral("\\brefuse\\(\\s*\\w+\\s*,\\s*\"([^\"]*)\"\\)"), QStringLiteral("msgPadrao")}});
    }
    void shouldKnowEveryMessageKeyItUses() { checkMessageKeyRow(); }
};

QTEST_GUILESS_MAIN(tst_LancDespMessages)
#include "tst_lancdesp_messages.moc"
