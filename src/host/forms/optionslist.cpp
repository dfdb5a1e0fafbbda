/*
 * Keeps name=value pairs in a plain list searched from the front, so order is preserved and
 * lookups take linear time. Changes go through SetValue, also when lines are read, which keeps
 * names unique without regard to case.
 */
#include "host/forms/optionslist.h"

OptionsList::OptionsList(const QStringList &lines)
{
    SetLines(lines);
}

int OptionsList::indexOf(const QString &name) const
{
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].first.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString OptionsList::Value(const QString &name) const
{
    const int i = indexOf(name);
    return i < 0 ? QString() : m_entries[i].second;
}

bool OptionsList::Contains(const QString &name) const
{
    return indexOf(name) >= 0;
}

void OptionsList::SetValue(const QString &name, const QString &value)
{
    if (name.isEmpty())
        return;
    if (value.isEmpty()) {
        Remove(name);
        return;
    }
    const int i = indexOf(name);
    // A known name keeps its place and its first spelling; only the value changes.
    if (i < 0)
        m_entries.append({name, value});
    else
        m_entries[i].second = value;
}

void OptionsList::Remove(const QString &name)
{
    const int i = indexOf(name);
    if (i >= 0)
        m_entries.removeAt(i);
}

QStringList OptionsList::Names() const
{
    QStringList names;
    for (const auto &e : m_entries)
        names << e.first;
    return names;
}

QStringList OptionsList::Lines() const
{
    QStringList lines;
    for (const auto &e : m_entries)
        lines << e.first + u'=' + e.second;
    return lines;
}

void OptionsList::SetLines(const QStringList &lines)
{
    m_entries.clear();
    for (const QString &line : lines) {
        // Splits at the first "=": "a=b=c" gives name "a" and value "b=c". A later "A=" removes
        // that entry, as SetValue treats an empty value as removal.
        const int eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        SetValue(line.left(eq), line.mid(eq + 1));
    }
}
