/*
 * Answers a lookup of a library function by name from a fixed table of addresses, without loading
 * a library. The module name is cut and upper-cased before the compare, while the function name
 * has to match exactly, case included; a pair that is not in the table gives null.
 */
#include "platform/win32/kernel/modules.h"

#include "platform/machine/AsciiText.h"
#include "platform/win32/aspi/aspimanager.h"
#include "platform/win32/cfgmgr32.h"
#include "platform/win32/wnaspi32.h"

#include <algorithm>
#include <array>
#include <string>

namespace win32 {

namespace {

struct Export {
    const char* module; // without extension, upper case
    const char* proc;
    FARPROC address;
};

// Through the generic function type, as a loader hands out any export.
template <typename F> FARPROC AsProc(F f) {
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(f));
}

const std::array<Export, 5> kExports{{
    {"WNASPI32", "GetASPI32SupportInfo", AsProc(&GetASPI32SupportInfo)},
    {"WNASPI32", "SendASPI32Command", AsProc(&SendASPI32Command)},
    {"SETUPAPI", "CM_Get_Child", AsProc(&CM_Get_Child)},
    {"SETUPAPI", "CM_Get_Sibling", AsProc(&CM_Get_Sibling)},
    {"SETUPAPI", "CM_Get_Device_IDA", AsProc(&CM_Get_Device_IDA)},
}};

// Cuts at the first dot, so "wnaspi32.dll" becomes "WNASPI32". Without a dot, find gives npos and
// substr keeps the whole name.
std::string BaseName(std::string_view module) {
    return machine::ToUpperAscii(module.substr(0, module.find('.')));
}

} // namespace

FARPROC FindExport(std::string_view module, std::string_view proc) {
    const std::string base = BaseName(module);
    for (const auto& e : kExports) {
        if (base == e.module && proc == e.proc) {
            return e.address;
        }
    }
    return nullptr;
}

} // namespace win32
