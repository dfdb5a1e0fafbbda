#include "host/db/namedparameters.h"

namespace {

bool isNameStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool isNamePart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

} // namespace

NamedParameters NamedParameters::parse(const QString &sql)
{
    NamedParameters out;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        // Quoted text and identifiers: copied up to the closing quote (a doubled quote stays inside).
        if (c == u'\'' || c == u'"') {
            qsizetype j = i + 1;
            while (j < n) {
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            const qsizetype end = j < n ? j + 1 : n;
            out.positionalSql += sql.mid(i, end - i);
            i = end;
            continue;
        }
        if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            const qsizetype nl = sql.indexOf(u'\n', i);
            const qsizetype end = nl < 0 ? n : nl;
            out.positionalSql += sql.mid(i, end - i);
            i = end;
            continue;
        }
        if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            const qsizetype close = sql.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype end = close < 0 ? n : close + 2;
            out.positionalSql += sql.mid(i, end - i);
            i = end;
            continue;
        }
        if (c == u':' && i + 1 < n && sql.at(i + 1) == u':') {
            out.positionalSql += QLatin1String("::");
            i += 2;
            continue;
        }
        if (c == u':' && i + 1 < n && isNameStart(sql.at(i + 1))) {
            qsizetype j = i + 1;
            while (j < n && isNamePart(sql.at(j)))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1).toUpper();
            out.occurrences << name;
            if (!out.names.contains(name))
                out.names << name;
            out.positionalSql += u'?';
            i = j;
            continue;
        }
        out.positionalSql += c;
        ++i;
    }
    return out;
}
