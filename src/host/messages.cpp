/*
 * Keeps a list of keyed message texts and shows them through the UI services. SetLines parses
 * "key|text" lines into entries in their given order plus an index of lower-cased keys, which the
 * lookups use, so case and surrounding blanks in a key do not matter. ShowMsg builds on those
 * lookups, and the free functions at the end display plain error text.
 */
#include "host/messages.h"

#include "host/abort.h"

#include <QtGlobal>

TMessages::TMessages(const QStringList &lines)
{
    SetLines(lines);
}

void TMessages::SetLines(const QStringList &lines)
{
    m_entries.clear();
    m_index.clear();
    for (const QString &line : lines) {
        // Only the first bar separates: "A|b|c" gives key "A" and text "b|c". Without a bar the
        // whole line is the key and the text is empty.
        const qsizetype bar = line.indexOf(u'|');
        Entry e;
        e.key = (bar < 0 ? line : line.left(bar)).trimmed();
        e.text = bar < 0 ? QString() : line.mid(bar + 1);
        if (e.key.isEmpty())
            continue;
        const QString folded = e.key.toLower();
        // Of keys that differ only in case, the first line wins.
        if (m_index.contains(folded))
            continue;
        // Must come before the append: the size is then the position the new entry will take.
        m_index.insert(folded, int(m_entries.size()));
        m_entries.append(e);
    }
}

QStringList TMessages::Lines() const
{
    QStringList lines;
    for (const Entry &e : m_entries)
        lines << e.key + u'|' + e.text;
    return lines;
}

QString TMessages::Msg(const QString &key) const
{
    const auto it = m_index.constFind(key.trimmed().toLower());
    if (it == m_index.cend()) {
        // A mistyped key would otherwise show an empty box with nothing to say where it came from.
        warnUnknown(key);
        return {};
    }
    return m_entries.at(*it).text;
}

void TMessages::warnUnknown(const QString &key) const
{
    qWarning("TMessages: chave de mensagem desconhecida: \"%s\" (a lista tem %d chaves)", qUtf8Printable(key),
             Count());
}

bool TMessages::Contains(const QString &key) const
{
    return m_index.contains(key.trimmed().toLower());
}

QStringList TMessages::Keys() const
{
    QStringList keys;
    for (const Entry &e : m_entries)
        keys << e.key;
    return keys;
}

UiServices::Button TMessages::ShowMsg(const QString &key, UiServices::MessageKind kind, int buttons,
                                      int helpContext) const
{
    Q_UNUSED(helpContext);
    // An unknown key shows the key rather than an empty box the person cannot act on.
    const bool known = Contains(key);
    if (!known)
        warnUnknown(key);
    // Msg() is called only for a known key, otherwise the warning would be logged twice.
    const QString text = known ? Msg(key) : key;
    const int all = int(UiServices::Button::Yes) | int(UiServices::Button::No) | int(UiServices::Button::Ok)
        | int(UiServices::Button::Cancel);
    const int chosen = buttons & all;
    // Clearing the lowest set bit leaves zero when at most one button was asked for: 4 & 3 is 0,
    // but 6 & 5 is 4. With no choice to make, a plain message is enough and the lone button, or
    // Ok, is the answer.
    if (chosen == 0 || (chosen & (chosen - 1)) == 0) {
        UiServices::instance().showMessage(kind, text);
        return chosen == 0 ? UiServices::Button::Ok : UiServices::Button(chosen);
    }
    return UiServices::instance().ask(kind, text, chosen);
}

void ShowError(const QString &text)
{
    if (UiServices::installed())
        UiServices::instance().showMessage(UiServices::MessageKind::Error, text);
    else
        qCritical("%s", qUtf8Printable(text)); // a tool without a user interface
}

void MensErro(const QString &text, bool abort)
{
    // Shown before aborting, because RunGuarded ends an EAbort without any message.
    ShowError(text);
    if (abort)
        Abort();
}
