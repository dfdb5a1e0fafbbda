#pragma once

#include "host/hostexport.h"

#include <QString>
#include <QStringList>

// SQL text with named parameters (":P_CDFILIAL") turned into positional ones ("?"), so one name
// may appear several times and every occurrence is bound to the same value. Quoted literals,
// quoted identifiers, comments and PostgreSQL casts ("::date") are left alone.
struct GESTAO_HOST_EXPORT NamedParameters
{
    QString positionalSql;
    QStringList occurrences; // parameter name (upper case) of each "?", in order
    QStringList names;       // distinct names, in order of first appearance

    static NamedParameters parse(const QString &sql);
};
