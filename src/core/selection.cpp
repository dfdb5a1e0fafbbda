/*
 * Parses the text of a marked list into a Selection and joins codes back into such text. The first
 * bad item fails the whole parse, so no partial selection gets out.
 */
#include "core/selection.h"

namespace core {

Expected<Selection> parseSelection(const QString &text)
{
    using R = Expected<Selection>;
    if (text.isEmpty())
        return R::failure(QStringLiteral("seleção vazia"));
    if (text == u"T")
        return Selection{true, {}};
    Selection s;
    const QStringList items = text.split(u',');
    // Codes keep the order of their first appearance: "0003,0001,0003" gives 0003, 0001. A
    // trailing comma leaves an empty last item and fails.
    for (const QString &item : items) {
        if (item.isEmpty())
            return R::failure(QStringLiteral("seleção com item vazio: \"%1\"").arg(text));
        for (QChar c : item) {
            if (c.isSpace() || c.category() == QChar::Other_Control)
                return R::failure(QStringLiteral("seleção com espaço ou caractere inválido: \"%1\"").arg(text));
        }
        // A lone "T" has already returned above, so here it stands beside something else, as in
        // "T,0001".
        if (item == u"T")
            return R::failure(QStringLiteral("\"T\" não pode ser combinado com códigos"));
        if (!s.codes.contains(item))
            s.codes.append(item);
    }
    return s;
}

QString joinSelection(const QStringList &codes)
{
    return codes.join(u',');
}

} // namespace core
