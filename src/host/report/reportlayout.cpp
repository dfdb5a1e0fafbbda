/*
 * Moves a report layout between its JSON text and the ReportLayout structure, and checks its
 * rules. parseReportLayout() stops at once on broken JSON, a non-object or another format version.
 * Past that it collects errors, puts a default in place of each unknown type or alignment so that
 * reading can go on, adds what validateReportLayout() finds and fails with all the messages, one
 * per line. reportLayoutToJson() writes the structure back without checking it, leaving out many
 * values that the reader would supply by itself.
 */
#include "host/report/reportlayout.h"

#include "host/report/sqltemplate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

using core::Expected;

struct KindName
{
    LayoutColumn::Kind kind;
    const char *name;
};
// Serves both directions, kindName() for writing and kindFromName() for reading. A kind without a
// row here would be written with an empty type, which the parser then refuses.
constexpr KindName kKinds[] = {
    {LayoutColumn::Kind::Text, "text"},       {LayoutColumn::Kind::Date, "date"},
    {LayoutColumn::Kind::Money, "money"},     {LayoutColumn::Kind::Integer, "integer"},
    {LayoutColumn::Kind::Balance, "balance"},
};

QString kindName(LayoutColumn::Kind kind)
{
    for (const KindName &k : kKinds) {
        if (k.kind == kind)
            return QString::fromLatin1(k.name);
    }
    return {};
}

std::optional<LayoutColumn::Kind> kindFromName(const QString &name)
{
    for (const KindName &k : kKinds) {
        // The match is exact, case included: "Money" is not a known kind.
        if (name == QLatin1String(k.name))
            return k.kind;
    }
    return std::nullopt;
}

QString alignName(Qt::Alignment a)
{
    // Tests single flags, so an alignment that also carries a vertical flag still finds its name;
    // without right or centre it counts as left.
    if (a & Qt::AlignRight)
        return QStringLiteral("right");
    if (a & Qt::AlignHCenter)
        return QStringLiteral("center");
    return QStringLiteral("left");
}

std::optional<Qt::Alignment> alignFromName(const QString &name)
{
    // An empty text counts as left here. That differs from a missing "align", for which the parser
    // picks a default by the column's kind.
    if (name.isEmpty() || name == u"left")
        return Qt::AlignLeft;
    if (name == u"right")
        return Qt::AlignRight;
    if (name == u"center")
        return Qt::AlignHCenter;
    return std::nullopt;
}

QStringList toStringList(const QJsonValue &v)
{
    // A value that is no array gives an empty list, and an item that is no text becomes an empty
    // string.
    QStringList out;
    for (const QJsonValue &item : v.toArray())
        out.append(item.toString());
    return out;
}

QJsonArray fromStringList(const QStringList &list)
{
    QJsonArray a;
    for (const QString &s : list)
        a.append(s);
    return a;
}

bool isIdentifier(const QString &name)
{
    // ASCII only, and no digit in front. An empty name does not match, which is how the validator
    // catches field names left out of the JSON.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

bool isDateFormat(const QString &f)
{
    // Day and month are both needed, the year is not: "dd/MM" passes, "MM/yyyy" does not.
    static const QRegularExpression re(QStringLiteral("^[dMy/.\\- ]+$"));
    return re.match(f).hasMatch() && f.contains(u'd') && f.contains(u'M');
}

bool isMoneyFormat(const QString &f)
{
    return f == u"#,##0.00" || f == u"0.00";
}

} // namespace

// Names match without regard to case. The pointer leads into the parameters list, so it holds only
// while that list is unchanged; null when the name is not declared.
const LayoutParameter *ReportLayout::findParameter(const QString &name) const
{
    for (const LayoutParameter &p : parameters) {
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    }
    return nullptr;
}

ReportParams ReportLayout::makeParams() const
{
    // Built anew from the declarations on each call and in their order, so values filled in for
    // one run do not reach the next.
    QList<ReportParam> list;
    for (const LayoutParameter &p : parameters)
        list.append(ReportParam(p.name, p.type, p.required, p.label));
    return ReportParams(std::move(list));
}

QString reportdialect::fromDriverName(const QString &driverName)
{
    if (driverName.startsWith(u"QPSQL"))
        return postgres;
    if (driverName.startsWith(u"QSQLITE"))
        return sqlite;
    // Another driver keeps its name in lower case, and displayName() passes an unknown dialect
    // through, so a message can still say which database was meant.
    return driverName.toLower();
}

QString reportdialect::displayName(const QString &dialect)
{
    if (dialect == postgres)
        return QStringLiteral("PostgreSQL");
    if (dialect == sqlite)
        return QStringLiteral("SQLite");
    return dialect;
}

// Goes on after an error, so the person sees the problems together; an empty list means the layout
// is valid. Nothing in the layout is changed.
QStringList validateReportLayout(const ReportLayout &l)
{
    QStringList errors;
    auto err = [&](const QString &e) { errors.append(e); };

    if (l.reportCode.trimmed().isEmpty())
        err(QStringLiteral("O código do relatório (\"report\") deve ser informado."));
    else if (!isIdentifier(l.reportCode))
        err(QStringLiteral("O código do relatório '%1' deve ter só letras, dígitos e '_'.").arg(l.reportCode));
    if (l.title.trimmed().isEmpty())
        err(QStringLiteral("O título do relatório (\"title\") deve ser informado."));

    // Names that differ only in case count as duplicates, because findParameter() would always
    // return the first of them: with "DATA" and "data" declared, the second could not be reached.
    QStringList seen;
    for (const LayoutParameter &p : l.parameters) {
        if (!isIdentifier(p.name))
            err(QStringLiteral("Nome de parâmetro inválido: '%1'.").arg(p.name));
        else if (seen.contains(p.name, Qt::CaseInsensitive))
            err(QStringLiteral("Parâmetro '%1' declarado mais de uma vez.").arg(p.name));
        seen.append(p.name);
    }

    if (l.queries.isEmpty())
        err(QStringLiteral("O relatório deve ter a consulta (\"query\") de ao menos um banco (\"sqlite\", \"postgres\")."));
    // Each dialect's query is checked by itself, since one may use a parameter that another lacks.
    for (auto it = l.queries.cbegin(); it != l.queries.cend(); ++it) {
        const QString where = reportdialect::displayName(it.key());
        if (it.key() != reportdialect::sqlite && it.key() != reportdialect::postgres) {
            err(QStringLiteral("Banco de dados desconhecido na consulta: '%1' (use \"sqlite\" ou \"postgres\").").arg(it.key()));
            continue;
        }
        // A query that cannot be parsed has no names to compare, so its remaining checks are
        // skipped while the other dialects are still looked at.
        const auto t = SqlTemplate::parse(it.value());
        if (!t) {
            err(QStringLiteral("%1 (%2)").arg(t.error(), where));
            continue;
        }
        for (const QString &name : t->parameterNames()) {
            const LayoutParameter *p = l.findParameter(name);
            if (!p)
                err(QStringLiteral("Parâmetro '%1' usado na consulta (%2) mas não declarado em \"parameters\".").arg(name, where));
        }
        // A name without a declaration is passed over here, as there is no type to compare.
        for (const QString &name : t->selectionNames()) {
            const LayoutParameter *p = l.findParameter(name);
            if (p && p->type != ReportParamType::Selection)
                err(QStringLiteral("Parâmetro '%1' usado em SELECTED deve ser do tipo \"selection\".").arg(name));
        }
        // The reverse check: a declared parameter must occur in every query given, so one used
        // only in the SQLite text is an error for PostgreSQL.
        for (const LayoutParameter &p : l.parameters) {
            if (!t->uses(p.name))
                err(QStringLiteral("Parâmetro '%1' não encontrado na consulta do relatório (%2).").arg(p.name, where));
        }
    }

    if (l.columns.isEmpty())
        err(QStringLiteral("O relatório deve ter ao menos uma coluna (\"columns\")."));
    int balanceColumns = 0;
    for (const LayoutColumn &c : l.columns) {
        // Messages name a column by its title, or by its field when it has no title.
        const QString name = c.title.isEmpty() ? c.field : c.title;
        // A balance column needs no field of its own; what it is computed from stands in the
        // layout's balance definition, required further down.
        if (c.kind == LayoutColumn::Kind::Balance) {
            ++balanceColumns;
        } else if (!isIdentifier(c.field)) {
            err(QStringLiteral("A coluna '%1' deve dizer o campo da consulta (\"field\").").arg(name));
        }
        // Written as a negation so that NaN, for which every comparison is false, is refused along
        // with zero and negative widths.
        if (!(c.width > 0))
            err(QStringLiteral("A largura da coluna '%1' deve ser maior que zero.").arg(name));
        // Formats are checked for date, money and balance columns only; a format on a text or
        // integer column passes without a message.
        if (c.kind == LayoutColumn::Kind::Date && !c.format.isEmpty() && !isDateFormat(c.format))
            err(QStringLiteral("Formato de data inválido na coluna '%1': '%2' (use por exemplo \"dd/MM/yyyy\").").arg(name, c.format));
        if ((c.kind == LayoutColumn::Kind::Money || c.kind == LayoutColumn::Kind::Balance)
            && !c.format.isEmpty() && !isMoneyFormat(c.format))
            err(QStringLiteral("Formato de valor inválido na coluna '%1': '%2' (use \"#,##0.00\").").arg(name, c.format));
        if (c.sum && c.kind != LayoutColumn::Kind::Money && c.kind != LayoutColumn::Kind::Integer)
            err(QStringLiteral("Só colunas de valor ou inteiras podem ser totalizadas ('%1').").arg(name));
    }
    if (balanceColumns > 1)
        err(QStringLiteral("O relatório pode ter uma só coluna de saldo."));
    // The rule runs one way: a balance column needs the definition, but a definition without such
    // a column is accepted.
    if (balanceColumns == 1 && !l.balance)
        err(QStringLiteral("A coluna de saldo pede a definição do saldo (\"balance\")."));

    for (const LayoutGroup &g : l.groups) {
        if (!isIdentifier(g.field))
            err(QStringLiteral("Cada agrupamento deve dizer o campo da consulta que o separa (\"field\")."));
    }

    if (l.balance) {
        const LayoutBalance &b = *l.balance;
        if (!isIdentifier(b.entryField) || !isIdentifier(b.exitField))
            err(QStringLiteral("O saldo deve dizer os campos de entrada e de saída (\"entry\", \"exit\")."));
        // The three opening fields go together: all empty means no opening balance, and setting
        // one makes the other two required. With only "kindField" given, the layout is refused.
        const bool anyOpening = !b.kindField.isEmpty() || !b.openingKind.isEmpty() || !b.openingField.isEmpty();
        if (anyOpening && (!isIdentifier(b.kindField) || b.openingKind.isEmpty() || !isIdentifier(b.openingField)))
            err(QStringLiteral("O saldo anterior deve dizer o campo do tipo da linha, o tipo da linha de saldo anterior e o campo do valor (\"kindField\", \"openingKind\", \"openingField\")."));
    }
    return errors;
}

Expected<ReportLayout> parseReportLayout(const QByteArray &json)
{
    using R = Expected<ReportLayout>;
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    if (pe.error != QJsonParseError::NoError)
        return R::failure(QStringLiteral("A definição do relatório não é um JSON válido (posição %1): %2.")
                              .arg(pe.offset).arg(pe.errorString()));
    if (!doc.isObject())
        return R::failure(QStringLiteral("A definição do relatório deve ser um objeto JSON."));
    const QJsonObject o = doc.object();
    // A missing or non-numeric "format" counts as the current version, so a file without the key
    // is still read.
    const int version = o.value(u"format").toInt(ReportLayout::kFormatVersion);
    if (version != ReportLayout::kFormatVersion)
        return R::failure(QStringLiteral("Versão de definição de relatório não suportada: %1.").arg(version));

    QStringList errors;
    ReportLayout l;
    l.reportCode = o.value(u"report").toString();
    l.title = o.value(u"title").toString();
    // Any other value, or none, means portrait.
    l.landscape = o.value(u"orientation").toString() == u"landscape";
    l.grandTotal = o.value(u"grandTotal").toBool();
    l.grandTotalLabel = o.value(u"grandTotalLabel").toString();
    l.emptyText = o.value(u"emptyText").toString();

    for (const QJsonValue &v : o.value(u"parameters").toArray()) {
        const QJsonObject p = v.toObject();
        LayoutParameter lp;
        lp.name = p.value(u"name").toString();
        const QString typeName = p.value(u"type").toString(QStringLiteral("string"));
        const auto type = reportParamTypeFromName(typeName);
        if (!type)
            errors.append(QStringLiteral("Tipo de parâmetro desconhecido: '%1' (use string, selection, date ou integer).").arg(typeName));
        // String stands in only to let the loop continue; the error recorded above already makes
        // the parse fail.
        lp.type = type.value_or(ReportParamType::String);
        lp.required = p.value(u"required").toBool();
        lp.label = p.value(u"label").toString();
        l.parameters.append(lp);
    }

    // A single text is taken as the query of both dialects. Written back, it becomes two entries,
    // one for each.
    const QJsonValue q = o.value(u"query");
    if (q.isString()) {
        l.queries.insert(reportdialect::sqlite, q.toString());
        l.queries.insert(reportdialect::postgres, q.toString());
    } else {
        // A value that is neither text nor object gives an empty object here, so no query is
        // stored and the validator reports the lack.
        const QJsonObject qo = q.toObject();
        for (auto it = qo.begin(); it != qo.end(); ++it) {
            // A long query reads better in the file as an array of lines.
            QString sql = it.value().isArray() ? toStringList(it.value()).join(u'\n') : it.value().toString();
            l.queries.insert(it.key(), sql);
        }
    }

    // A missing list reads as an empty array, so groups are optional; the same reading of
    // "columns" ends in an error, because the validator wants at least one.
    for (const QJsonValue &v : o.value(u"groups").toArray()) {
        const QJsonObject g = v.toObject();
        LayoutGroup lg;
        lg.field = g.value(u"field").toString();
        lg.caption = g.value(u"caption").toString();
        lg.newPage = g.value(u"newPage").toBool();
        lg.totals = g.value(u"totals").toBool();
        lg.totalsLabel = g.value(u"totalsLabel").toString();
        lg.signatures = toStringList(g.value(u"signatures"));
        lg.closingText = g.value(u"closingText").toString();
        l.groups.append(lg);
    }

    for (const QJsonValue &v : o.value(u"columns").toArray()) {
        const QJsonObject c = v.toObject();
        LayoutColumn lc;
        lc.field = c.value(u"field").toString();
        lc.title = c.value(u"title").toString();
        // 1.0 replaces only a missing or non-numeric width. A written 0 is kept and then refused
        // by the validator.
        lc.width = c.value(u"width").toDouble(1.0);
        const QString kind = c.value(u"type").toString(QStringLiteral("text"));
        const auto k = kindFromName(kind);
        if (!k)
            errors.append(QStringLiteral("Tipo de coluna desconhecido: '%1' (use text, date, money, integer ou balance).").arg(kind));
        lc.kind = k.value_or(LayoutColumn::Kind::Text);
        // Decides just the default alignment: figures go right, text and dates left, unless
        // "align" says otherwise.
        const bool numeric = lc.kind == LayoutColumn::Kind::Money || lc.kind == LayoutColumn::Kind::Integer
                             || lc.kind == LayoutColumn::Kind::Balance;
        const QString align = c.value(u"align").toString(numeric ? QStringLiteral("right") : QStringLiteral("left"));
        const auto a = alignFromName(align);
        if (!a)
            errors.append(QStringLiteral("Alinhamento desconhecido: '%1' (use left, center ou right).").arg(align));
        lc.align = a.value_or(Qt::AlignLeft);
        lc.format = c.value(u"format").toString();
        lc.sum = c.value(u"sum").toBool();
        l.columns.append(lc);
    }

    // The presence of the key is what counts: an empty "balance" object still creates the
    // definition, and the validator then asks for its entry and exit fields.
    if (o.contains(u"balance")) {
        const QJsonObject b = o.value(u"balance").toObject();
        LayoutBalance lb;
        lb.kindField = b.value(u"kindField").toString();
        lb.openingKind = b.value(u"openingKind").toString();
        lb.openingField = b.value(u"openingField").toString();
        lb.entryField = b.value(u"entry").toString();
        lb.exitField = b.value(u"exit").toString();
        lb.openingLabel = b.value(u"openingLabel").toString();
        lb.totalsLabel = b.value(u"totalsLabel").toString();
        lb.closingLabel = b.value(u"closingLabel").toString();
        l.balance = lb;
    }

    const QJsonObject h = o.value(u"header").toObject();
    l.header.company = h.value(u"company").toString();
    l.header.lines = toStringList(h.value(u"lines"));

    // Comes after everything is read, because its rules compare parts with each other, such as the
    // parameters with the queries.
    errors += validateReportLayout(l);
    if (!errors.isEmpty())
        return R::failure(errors.join(u'\n'));
    return l;
}

QByteArray reportLayoutToJson(const ReportLayout &l)
{
    QJsonObject o;
    o.insert(u"format", ReportLayout::kFormatVersion);
    o.insert(u"report", l.reportCode);
    o.insert(u"title", l.title);
    // Portrait is left out, being what the reader assumes.
    if (l.landscape)
        o.insert(u"orientation", QStringLiteral("landscape"));

    QJsonArray params;
    for (const LayoutParameter &p : l.parameters) {
        QJsonObject po{{QStringLiteral("name"), p.name}, {QStringLiteral("type"), reportParamTypeName(p.type)}, {QStringLiteral("required"), p.required}};
        if (!p.label.isEmpty())
            po.insert(u"label", p.label);
        params.append(po);
    }
    o.insert(u"parameters", params);

    QJsonObject queries;
    // The reader joins the lines with the same character, so the text comes back unchanged:
    // "SELECT a\nFROM b" is stored as two items. A one-line query also becomes an array, of one
    // item.
    for (auto it = l.queries.cbegin(); it != l.queries.cend(); ++it)
        queries.insert(it.key(), fromStringList(it.value().split(u'\n')));
    o.insert(u"query", queries);

    QJsonObject header;
    if (!l.header.company.isEmpty())
        header.insert(u"company", l.header.company);
    if (!l.header.lines.isEmpty())
        header.insert(u"lines", fromStringList(l.header.lines));
    // A header with neither company nor lines leaves no key at all.
    if (!header.isEmpty())
        o.insert(u"header", header);

    QJsonArray groups;
    for (const LayoutGroup &g : l.groups) {
        // Field and caption are always written; the other group settings appear only when set,
        // since the reader takes a missing flag as false and a missing text as empty.
        QJsonObject go{{QStringLiteral("field"), g.field}, {QStringLiteral("caption"), g.caption}};
        if (g.newPage)
            go.insert(u"newPage", true);
        if (g.totals)
            go.insert(u"totals", true);
        if (!g.totalsLabel.isEmpty())
            go.insert(u"totalsLabel", g.totalsLabel);
        if (!g.closingText.isEmpty())
            go.insert(u"closingText", g.closingText);
        if (!g.signatures.isEmpty())
            go.insert(u"signatures", fromStringList(g.signatures));
        groups.append(go);
    }
    if (!groups.isEmpty())
        o.insert(u"groups", groups);

    QJsonArray columns;
    for (const LayoutColumn &c : l.columns) {
        QJsonObject co;
        // Mostly for balance columns, which may have no field.
        if (!c.field.isEmpty())
            co.insert(u"field", c.field);
        co.insert(u"title", c.title);
        co.insert(u"type", kindName(c.kind));
        co.insert(u"width", c.width);
        // Always written, because the reader's default depends on the kind: a left-aligned money
        // column would otherwise come back right-aligned.
        co.insert(u"align", alignName(c.align));
        if (!c.format.isEmpty())
            co.insert(u"format", c.format);
        if (c.sum)
            co.insert(u"sum", true);
        columns.append(co);
    }
    o.insert(u"columns", columns);

    if (l.balance) {
        const LayoutBalance &b = *l.balance;
        // Entry and exit are mandatory for the validator and so always written; the optional texts
        // go through put(), which drops empty ones.
        QJsonObject bo{{QStringLiteral("entry"), b.entryField}, {QStringLiteral("exit"), b.exitField}};
        auto put = [&](const char16_t *key, const QString &value) {
            if (!value.isEmpty())
                bo.insert(QStringView(key), value);
        };
        put(u"kindField", b.kindField);
        put(u"openingKind", b.openingKind);
        put(u"openingField", b.openingField);
        put(u"openingLabel", b.openingLabel);
        put(u"totalsLabel", b.totalsLabel);
        put(u"closingLabel", b.closingLabel);
        o.insert(u"balance", bo);
    }
    if (l.grandTotal)
        o.insert(u"grandTotal", true);
    if (!l.grandTotalLabel.isEmpty())
        o.insert(u"grandTotalLabel", l.grandTotalLabel);
    if (!l.emptyText.isEmpty())
        o.insert(u"emptyText", l.emptyText);
    // QJsonObject keeps its keys sorted, so their order in the file does not follow the order of
    // the inserts above.
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}
