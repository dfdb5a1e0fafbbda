/*
 * Narrows a requested code filter to the branches an operator may see.
 */
#include "server/rules/branchaccess.h"

namespace server {

CodeFilter BranchAccess::restrict(const CodeFilter &filter) const
{
    if (all || filter.none())
        return filter;
    // The mode is Codes even when no requested code is allowed, which leaves the list empty.
    CodeFilter out;
    out.mode = CodeFilter::Mode::Codes;
    if (filter.all()) {
        out.codes = codes;
        return out;
    }
    for (const QString &code : filter.codes) {
        if (codes.contains(code))
            out.codes.append(code);
    }
    return out;
}

} // namespace server
