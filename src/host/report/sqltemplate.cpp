/*
 * Turns report SQL with named parameters into positional SQL and a matching list of values. After
 * checking the first word, parse() walks the text from left to right and cuts it into text,
 * parameter and SELECTED pieces; skipQuoted() tells it which stretches to copy untouched, so a
 * colon inside a literal or comment stays plain text. bind() goes through the pieces in order,
 * adding placeholders and values in the same pass, which keeps the two in step. It leaves the
 * pieces unchanged, so one parsed template can be bound again with other parameters. Bad input
 * comes back as a failure with a message in Portuguese.
 */
#include "host/report/sqltemplate.h"

#include "host/report/reportlayout.h"
#include "core/selection.h"

#include <QDate>

namespace {

using core::Expected;

bool isIdentStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

// "$" may continue a name but not start one, which leaves a leading "$" free to open dollar
// quoting.
bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// Index just past the literal, quoted identifier or comment starting at i, or i when none
// starts there; -1 when it never ends.
qsizetype skipQuoted(const QString &s, qsizetype i)
{
    const qsizetype n = s.size();
    const QChar c = s[i];
    if (c == u'\'' || c == u'"') {
        // E'…' strings of PostgreSQL take backslash escapes.
        const bool backslash = c == u'\'' && i > 0 && (s[i - 1] == u'E' || s[i - 1] == u'e')
                               && (i < 2 || !isIdentChar(s[i - 2]));
        // A doubled quote is part of the content: in 'it''s' the pair at 3 and 4 is stepped over
        // and the result is 7, just past the last quote.
        for (qsizetype j = i + 1; j < n; ++j) {
            if (backslash && s[j] == u'\\') {
                ++j;
                continue;
            }
            if (s[j] == c) {
                if (j + 1 < n && s[j + 1] == c) {
                    ++j;
                    continue;
                }
                return j + 1;
            }
        }
        return -1;
    }
    if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
        // A line comment that runs to the end of the text counts as finished; the other forms give
        // -1 when their end is missing.
        const qsizetype e = s.indexOf(u'\n', i);
        return e < 0 ? n : e + 1;
    }
    if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
        int depth = 0;
        for (qsizetype j = i; j + 1 < n; ++j) {
            if (s[j] == u'/' && s[j + 1] == u'*') {
                ++depth;
                ++j;
            } else if (s[j] == u'*' && s[j + 1] == u'/') {
                ++j;
                if (--depth == 0)
                    return j + 1;
            }
        }
        return -1;
    }
    // A "$" after a name character belongs to that name. The argument scan in parse() comes here
    // character by character, so a column such as V$X$Y must not open a quote halfway.
    if (c == u'$' && (i == 0 || !isIdentChar(s[i - 1]))) {
        // Dollar quoting: $$…$$ or $tag$…$tag$.
        qsizetype j = i + 1;
        while (j < n && (s[j].isLetterOrNumber() || s[j] == u'_'))
            ++j;
        // The tag cannot begin with a digit, so a "$1" is not taken for an opening. For "$a$x$a$"
        // at 0, j is 2, the closing tag is found at 4 and the result is 7.
        if (j < n && s[j] == u'$' && (j == i + 1 || !s[i + 1].isDigit())) {
            const QString tag = s.mid(i, j - i + 1);
            const qsizetype e = s.indexOf(tag, j + 1);
            return e < 0 ? -1 : e + tag.size();
        }
    }
    return i;
}

// Steps over blanks, opening parentheses and comments, so "(select 1)" gives SELECT. A leading
// literal gives an empty word, which parse() refuses.
QString firstWord(const QString &s)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        if (s[i].isSpace() || s[i] == u'(') {
            ++i;
            continue;
        }
        const qsizetype e = skipQuoted(s, i);
        // Only comments are skipped here. A quoted text also moves e, but it must end the search,
        // or the word after it would pass for the first one.
        if (e != i && (s[i] == u'-' || s[i] == u'/')) {
            if (e < 0)
                return {};
            i = e;
            continue;
        }
        break;
    }
    qsizetype j = i;
    while (j < n && isIdentChar(s[j]))
        ++j;
    return s.mid(i, j - i).toUpper();
}

const QString kSingleSelect = QStringLiteral("A consulta do relatório deve ser uma única instrução SELECT.");

} // namespace

Expected<SqlTemplate> SqlTemplate::parse(const QString &sqlText)
{
    using R = Expected<SqlTemplate>;
    QString sql = sqlText;
    const QString word = firstWord(sql);
    if (word != u"SELECT" && word != u"WITH")
        return R::failure(kSingleSelect);

    SqlTemplate t;
    QString text;
    // Must run before a parameter or SELECTED piece is added, otherwise the text gathered so far
    // would land after it.
    auto flushText = [&] {
        if (!text.isEmpty())
            t.m_pieces.push_back({Piece::Kind::Text, text, {}});
        text.clear();
    };

    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        const qsizetype skipped = skipQuoted(sql, i);
        if (skipped < 0)
            return R::failure(QStringLiteral("A consulta do relatório tem um texto, identificador ou comentário sem fim."));
        if (skipped != i) {
            // Copied whole, quotes included, so '10:MI' does not yield a parameter named MI.
            text += QStringView(sql).mid(i, skipped - i);
            i = skipped;
            continue;
        }
        // A bare "?" would take a position of its own and shift each later value by one
        // placeholder.
        if (c == u'?')
            return R::failure(QStringLiteral("A consulta do relatório deve usar parâmetros com nome (:NOME), não '?'."));
        if (c == u';') {
            // Only blanks and comments may follow the one statement.
            qsizetype j = i + 1;
            while (j < n) {
                if (sql[j].isSpace()) {
                    ++j;
                    continue;
                }
                const qsizetype e = skipQuoted(sql, j);
                // An unfinished comment gives -1, fails the e > j test and is refused like a
                // second statement. The semicolon and what follows it are not kept in the pieces.
                if (e > j && (sql[j] == u'-' || sql[j] == u'/')) {
                    j = e;
                    continue;
                }
                return R::failure(kSingleSelect);
            }
            break;
        }
        if (c == u':') {
            // Both colons are taken at once; otherwise the second one in ":P::date" would start a
            // parameter named "date".
            if (i + 1 < n && sql[i + 1] == u':') { // PostgreSQL cast
                text += QStringLiteral("::");
                i += 2;
                continue;
            }
            // The name must start with a letter or underscore, so the colon in an array slice such
            // as a[1:2] stays in the text.
            if (i + 1 < n && isIdentStart(sql[i + 1]) && (i == 0 || !isIdentChar(sql[i - 1]))) {
                qsizetype j = i + 1;
                while (j < n && (sql[j].isLetterOrNumber() || sql[j] == u'_'))
                    ++j;
                flushText();
                t.m_pieces.push_back({Piece::Kind::Param, {}, sql.mid(i + 1, j - i - 1)});
                i = j;
                continue;
            }
        }
        if (isIdentStart(c) && (i == 0 || !isIdentChar(sql[i - 1]))) {
            qsizetype j = i;
            while (j < n && isIdentChar(sql[j]))
                ++j;
            const QStringView ident = QStringView(sql).mid(i, j - i);
            // The whole identifier is compared, so SELECTED_ID is an ordinary name. So is SELECTED
            // itself when no parenthesis follows, for example as a column name.
            if (ident.compare(u"SELECTED", Qt::CaseInsensitive) == 0) {
                qsizetype k = j;
                while (k < n && sql[k].isSpace())
                    ++k;
                if (k < n && sql[k] == u'(') {
                    // Arguments up to the matching parenthesis, literals skipped.
                    int depth = 0;
                    qsizetype comma = -1;
                    qsizetype close = -1;
                    // Only the first comma at depth 1 separates the arguments:
                    // SELECTED(COALESCE(A, 0), :P) gives the column COALESCE(A, 0), because its
                    // inner comma is at depth 2. An unfinished literal leaves close at -1 and is
                    // refused below.
                    for (qsizetype m = k; m < n; ++m) {
                        const qsizetype e = skipQuoted(sql, m);
                        if (e < 0)
                            break;
                        if (e != m) {
                            m = e - 1;
                            continue;
                        }
                        if (sql[m] == u'(')
                            ++depth;
                        else if (sql[m] == u')' && --depth == 0) {
                            close = m;
                            break;
                        } else if (sql[m] == u',' && depth == 1 && comma < 0)
                            comma = m;
                    }
                    const QString bad = QStringLiteral("SELECTED deve ser escrito SELECTED(coluna, :PARAMETRO) na consulta do relatório.");
                    if (close < 0 || comma < 0)
                        return R::failure(bad);
                    const QString column = sql.mid(k + 1, comma - k - 1).trimmed();
                    const QString param = sql.mid(comma + 1, close - comma - 1).trimmed();
                    // The column goes into the SQL as it is written, so a parameter or "?" inside
                    // it would never be bound. A third argument fails too: it ends up in param,
                    // where either the first character or the name check rejects it.
                    if (column.isEmpty() || column.contains(u':') || column.contains(u'?')
                        || column.contains(u'\'') || param.size() < 2 || param[0] != u':')
                        return R::failure(bad);
                    const QString name = param.mid(1);
                    for (QChar ch : name) {
                        if (!ch.isLetterOrNumber() && ch != u'_')
                            return R::failure(bad);
                    }
                    flushText();
                    t.m_pieces.push_back({Piece::Kind::Selected, column, name});
                    i = close + 1;
                    continue;
                }
            }
            text += ident;
            i = j;
            continue;
        }
        text += c;
        ++i;
    }
    flushText();
    return t;
}

QStringList SqlTemplate::parameterNames() const
{
    QStringList names;
    for (const Piece &p : m_pieces) {
        // Names that differ only in case count as one, and the first spelling is kept.
        if (p.kind != Piece::Kind::Text && !names.contains(p.name, Qt::CaseInsensitive))
            names.append(p.name);
    }
    return names;
}

QStringList SqlTemplate::selectionNames() const
{
    QStringList names;
    for (const Piece &p : m_pieces) {
        if (p.kind == Piece::Kind::Selected && !names.contains(p.name, Qt::CaseInsensitive))
            names.append(p.name);
    }
    return names;
}

bool SqlTemplate::uses(const QString &name) const
{
    return parameterNames().contains(name, Qt::CaseInsensitive);
}

// Stops at the first problem, and the SQL built up to then is dropped. A parameter used twice gets
// two placeholders and its value is appended twice.
Expected<SqlTemplate::Bound> SqlTemplate::bind(const ReportParams &params, const QString &dialect) const
{
    using R = Expected<Bound>;
    Bound b;
    for (const Piece &p : m_pieces) {
        if (p.kind == Piece::Kind::Text) {
            b.sql += p.text;
            continue;
        }
        const ReportParam *param = params.FindParam(p.name);
        if (!param)
            return R::failure(QStringLiteral("Parâmetro '%1' não declarado no relatório.").arg(p.name));

        if (p.kind == Piece::Kind::Selected) {
            if (param->DataType() != ReportParamType::Selection)
                return R::failure(QStringLiteral("Parâmetro '%1' usado em SELECTED deve ser do tipo seleção.").arg(p.name));
            if (param->IsNull()) {
                // A condition that holds for each row keeps the surrounding WHERE or AND valid and
                // adds no value.
                b.sql += QStringLiteral("(1 = 1)");
                continue;
            }
            const auto sel = core::parseSelection(param->AsString());
            if (!sel)
                return R::failure(QStringLiteral("Seleção inválida no parâmetro '%1': %2.").arg(p.name, sel.error()));
            if (sel->all) {
                b.sql += QStringLiteral("(1 = 1)");
                continue;
            }
            // One placeholder per code: for the column CDFILIAL and the codes 0001 and 0002 the
            // result is (CDFILIAL IN (?, ?)) with two values.
            QString list;
            for (const QString &code : sel->codes) {
                list += list.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?");
                b.values.append(code);
            }
            // Both arguments go in with one arg() call, so a "%2" within the column expression is
            // not replaced. The outer parentheses keep the condition whole after a NOT.
            b.sql += QStringLiteral("(%1 IN (%2))").arg(p.text, list);
            continue;
        }

        QVariant value;
        if (!param->IsNull()) {
            switch (param->DataType()) {
            case ReportParamType::String:
            // Outside SELECTED a selection is bound as its raw text, one value that is not split
            // into codes.
            case ReportParamType::Selection:
                value = param->AsString();
                break;
            case ReportParamType::Date: {
                const QDate d = param->AsDate();
                if (!d.isValid())
                    return R::failure(QStringLiteral("Parâmetro '%1' não tem uma data válida.").arg(p.name));
                if (dialect == reportdialect::sqlite)
                    value = d.toString(Qt::ISODate);
                else
                    value = d;
                break;
            }
            case ReportParamType::Integer: {
                bool ok = false;
                // Text that is not a whole number fails here instead of being bound as 0.
                const qlonglong v = param->Value().toLongLong(&ok);
                if (!ok)
                    return R::failure(QStringLiteral("Parâmetro '%1' não tem um número inteiro válido.").arg(p.name));
                value = QVariant::fromValue(v);
                break;
            }
            }
        } else {
            // A typed null, so PostgreSQL can infer the placeholder's type.
            switch (param->DataType()) {
            case ReportParamType::Date:
                // The null has the same type as a real value would have: text for SQLite, a date
                // otherwise.
                value = dialect == reportdialect::sqlite ? QVariant(QMetaType::fromType<QString>()) : QVariant(QMetaType::fromType<QDate>());
                break;
            case ReportParamType::Integer: value = QVariant(QMetaType::fromType<qlonglong>()); break;
            default: value = QVariant(QMetaType::fromType<QString>()); break;
            }
        }
        b.sql += QStringLiteral("?");
        b.values.append(value);
    }
    return b;
}
