// Loading a string resource on real Windows: the system's lookup in the program's module,
// in the thread's language.
#include "platform/mfc/CString.h"

#include "platform/mfc/CWinApp.h"

namespace {
// The longest string resource a table entry holds, with its zero.
constexpr int kMaxStringResource = 4096;
} // namespace

BOOL CString::LoadString(UINT id) {
    char text[kMaxStringResource];
    const int length = ::LoadStringA(AfxGetResourceHandle(), id, text, sizeof text);
    if (length <= 0) {
        m_str.clear();
        return FALSE;
    }
    m_str.assign(text, static_cast<std::size_t>(length));
    return TRUE;
}
