#pragma once

#include "server/rules/codefilter.h"

#include <QStringList>

namespace server {

// The branches a signed-in operator may see and work in: all of them, or these codes.
struct BranchAccess
{
    bool all = false;
    QStringList codes;

    static BranchAccess everything() { return BranchAccess{true, {}}; }

    bool allows(const QString &branch) const { return all || codes.contains(branch); }
    // One branch only: the session is bound to it.
    bool boundToOne() const { return !all && codes.size() == 1; }
    // A selection narrowed to what may be seen: "all" becomes the allowed codes, a list keeps
    // only the allowed ones (possibly none).
    CodeFilter restrict(const CodeFilter &filter) const;
};

// Refusal texts of the operator's rights, the same the screens show.
namespace accesstexts {
inline const QString BranchNotAllowed = QStringLiteral("Filial não permitida para o operador.");
inline const QString DeleteNotAllowed = QStringLiteral("Exclusão não permitida.");
inline const QString DateLocked =
    QStringLiteral("Operação bloqueada! Data deve ser maior ou igual a data de processamento.");
inline const QString NotSignedIn = QStringLiteral("Sessão não autenticada.");
} // namespace accesstexts

} // namespace server
