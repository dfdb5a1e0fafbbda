#pragma once

#include "host/hostexport.h"
#include "host/ui/uiservices.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// A screen's keyed message list: one "key|text" line per message. Keys are looked up without
// regard to case; the first line of a key wins; the text is everything after the first bar.
class GESTAO_HOST_EXPORT TMessages
{
public:
    TMessages() = default;
    explicit TMessages(const QStringList &lines);

    void SetLines(const QStringList &lines);
    QStringList Lines() const;

    // The text of a key; empty, with a warning in the log naming the key, when it is unknown.
    QString Msg(const QString &key) const;
    bool Contains(const QString &key) const;
    // Shows the key's text with the given kind and buttons (UiServices::Button values). A single
    // button (or none) shows a message and returns that button (Ok when none); more buttons ask.
    // An unknown key is shown as it is (and logged).
    // The help context is accepted for the callers' sake; there is no help system behind it.
    UiServices::Button ShowMsg(const QString &key, UiServices::MessageKind kind, int buttons,
                               int helpContext = 0) const;

    int Count() const { return int(m_entries.size()); }
    QStringList Keys() const;

private:
    void warnUnknown(const QString &key) const;

    struct Entry
    {
        QString key;
        QString text;
    };
    QList<Entry> m_entries;
    QHash<QString, int> m_index; // lower-case key -> entry
};

// Shows the text as an error; with abort true then raises the silent abort (EAbort).
GESTAO_HOST_EXPORT void MensErro(const QString &text, bool abort);
// Shows the text as an error and returns.
GESTAO_HOST_EXPORT void ShowError(const QString &text);
