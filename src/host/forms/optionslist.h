#pragma once

#include "host/hostexport.h"

#include <QList>
#include <QString>
#include <QStringList>

// A list of name=value entries, in the order they were first set (the options a filter screen
// keeps between sessions). Names are matched without regard to case.
class GESTAO_HOST_EXPORT OptionsList
{
public:
    OptionsList() = default;
    explicit OptionsList(const QStringList &lines);

    QString Value(const QString &name) const; // empty when absent
    bool Contains(const QString &name) const;
    // An empty value removes the entry.
    void SetValue(const QString &name, const QString &value);
    void Remove(const QString &name);
    void Clear() { m_entries.clear(); }
    int Count() const { return int(m_entries.size()); }
    QStringList Names() const;
    // "name=value" lines; lines without "=" or without a name are skipped when read.
    QStringList Lines() const;
    void SetLines(const QStringList &lines);

    bool operator==(const OptionsList &other) const { return Lines() == other.Lines(); }

private:
    int indexOf(const QString &name) const;
    QList<std::pair<QString, QString>> m_entries;
};
