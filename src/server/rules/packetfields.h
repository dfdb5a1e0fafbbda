#pragma once

#include "core/fielddef.h"

namespace server {

// The columns of every packet the server sends, as the client's datasets declare them.
namespace packetfields {

core::FieldList lancamentos();     // GetLancamentos: the 13 fields of the browse list
core::FieldList geral();           // getGeral_qvr
core::FieldList tipoDesp();        // GetTpDesp
core::FieldList filial();          // getFilial
core::FieldList centCustFilial();  // getCentCustFilial
core::FieldList errosTemp();       // SetLancDesp, element 0
core::FieldList lancContTemp();    // SetLancDesp, element 1
core::FieldList rateio();          // SetLancDesp, element 2

} // namespace packetfields

// {"fields": [...], "rows": [...]}
QCborValue makePacket(const core::FieldList &fields, QCborArray rows);

} // namespace server
