#pragma once

// The message keys a screen's code uses, read from its source files, as rows of a table test:
// every key must exist in the list the screen looks it up in, so a mistyped key fails here and
// not as a message box with nothing in it.
//
// Use:
//   void shouldKnowEveryKeyItUses_data()
//   {
//       addMessageKeyRows({"src/expense"}, {{"msgPadrao", TfrmLancDesp::MensagensPadrao()}});
//   }
//   void shouldKnowEveryKeyItUses() { checkMessageKeyRow(); }
//
// A key is found where the code writes  <list>->Msg(QStringLiteral("key"))  or
// <list>->ShowMsg(QStringLiteral("key"), ...);  `extra` adds a pattern of the screen's own whose
// first group is a key of the given list (e.g. a helper called with the key as a plain literal).
// `absent` names keys the screen looks up knowing its list does not hold them (it shows no text
// there): their rows check that they are still absent and that looking them up is logged.
#include "host/messages.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTest>

struct ExtraKeyPattern
{
    QString pattern;
    QString list;
};

inline void addMessageKeyRows(const QStringList &folders, const QMap<QString, QStringList> &lists,
                              const QList<ExtraKeyPattern> &extra = {}, const QStringList &absent = {})
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("known");
    const QRegularExpression call(QStringLiteral(R"re((msg\w+)->(?:Msg|ShowMsg)\(\s*QStringLiteral\("([^"]*)"\))re"));
    int rows = 0;
    for (const QString &folder : folders) {
        const QDir dir(QStringLiteral(GESTAO_SOURCE_DIR "/") + folder);
        for (const QString &name : dir.entryList({QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                                                 QDir::Name)) {
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            const auto add = [&](const QString &list, const QString &key, qsizetype at) {
                const int line = int(text.left(at).count(u'\n')) + 1;
                QTest::addRow("%s:%d %s->%s", qPrintable(name), line, qPrintable(list), qPrintable(key))
                    << key << lists.value(list) << !absent.contains(key);
                ++rows;
            };
            // A list the test does not name has no keys: its rows fail, so none goes unchecked.
            for (auto it = call.globalMatch(text); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                add(m.captured(1), m.captured(2), m.capturedStart());
            }
            for (const ExtraKeyPattern &p : extra) {
                for (auto it = QRegularExpression(p.pattern).globalMatch(text); it.hasNext();) {
                    const QRegularExpressionMatch m = it.next();
                    add(p.list, m.captured(1), m.capturedStart());
                }
            }
        }
    }
    // A table that found nothing would pass without checking anything.
    if (rows == 0)
        QTest::newRow("no message key found in the sources") << QString() << QStringList() << true;
}

inline void checkMessageKeyRow()
{
    QFETCH(QString, key);
    QFETCH(QStringList, lines);
    QFETCH(bool, known);
    QVERIFY2(!key.isEmpty(), "no key");
    const TMessages messages(lines);
    if (!known) {
        QVERIFY2(!messages.Contains(key), qPrintable(QStringLiteral("chave agora na lista: %1").arg(key)));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("chave de mensagem desconhecida: \"%1\"").arg(key)));
        QCOMPARE(messages.Msg(key), QString());
        return;
    }
    QVERIFY2(messages.Contains(key), qPrintable(QStringLiteral("chave ausente da lista: %1").arg(key)));
    QVERIFY2(!messages.Msg(key).isEmpty(), qPrintable(QStringLiteral("chave sem texto: %1").arg(key)));
}
