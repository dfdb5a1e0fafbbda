/*
 * Turns the text of a selection argument into a filter, then a filter's codes into whole numbers
 * and SQL placeholders. Bad input comes back as a failed Expected whose message names the
 * argument.
 */
#include "server/rules/codefilter.h"

#include "core/selection.h"

#include <cmath>

namespace server {

core::Expected<CodeFilter> readCodeFilter(const QString &text, CodeFilter::Mode emptyMeans,
                                          const QString &what)
{
    using R = core::Expected<CodeFilter>;
    CodeFilter f;
    if (text == u"T") {
        f.mode = CodeFilter::Mode::All;
        return f;
    }
    if (text.isEmpty()) {
        f.mode = emptyMeans;
        return f;
    }
    f.mode = CodeFilter::Mode::Codes;
    if (!text.contains(u',')) {
        f.codes = QStringList{text};
        return f;
    }
    const auto selection = core::parseSelection(text);
    if (!selection.ok())
        return R::failure(QStringLiteral("Seleção de %1 inválida: %2.").arg(what, selection.error()));
    if (selection->codes.size() > kMaxSelectionCodes)
        return R::failure(QStringLiteral("Seleção de %1 com mais de %2 códigos.").arg(what).arg(kMaxSelectionCodes));
    f.codes = selection->codes;
    return f;
}

// Reads only the codes, so an All filter and a None filter both give an empty list; callers must
// check the mode to tell them apart.
core::Expected<QList<qint64>> readTypeCodes(const CodeFilter &filter, const QString &what)
{
    using R = core::Expected<QList<qint64>>;
    QList<qint64> out;
    for (const QString &code : filter.codes) {
        bool ok = false;
        qint64 n = code.toLongLong(&ok);
        if (!ok) {
            // A float key may come back from a marked list as "3.0".
            const double d = code.toDouble(&ok);
            // The 1e15 bound stays below 2^53, where a double still holds each whole number
            // exactly: "3.0" gives 3, "3.5" is refused.
            if (!ok || !std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 1e15)
                return R::failure(QStringLiteral("Seleção de %1 inválida: \"%2\" não é um código.").arg(what, code));
            n = qint64(d);
        }
        // "3,3.0" names one type twice and yields a single 3.
        if (!out.contains(n))
            out.append(n);
    }
    return out;
}

QString placeholders(qsizetype n)
{
    QString text;
    // Three characters per value is enough: "(?, ?, ?)" takes nine.
    text.reserve(n * 3 + 2);
    text += u'(';
    for (qsizetype i = 0; i < n; ++i)
        text += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
    text += u')';
    return text;
}

} // namespace server
