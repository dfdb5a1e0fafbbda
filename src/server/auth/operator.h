#pragma once

#include "server/rules/branchaccess.h"

#include <QByteArray>
#include <QString>

namespace server {

// An operator as stored: who, whether they may still sign in, and what they may do.
struct Operator
{
    QString login;       // lower case, as stored
    QString name;
    QByteArray passwordHash; // empty: no password set, cannot sign in
    bool active = true;
    BranchAccess branches;
    bool mayDelete = false;
    bool administers = false;
};

// Logins are compared without regard to case or surrounding blanks.
inline QString normalisedLogin(const QString &login)
{
    return login.trimmed().toLower();
}

} // namespace server
