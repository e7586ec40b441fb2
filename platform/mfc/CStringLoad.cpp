// Loading a string resource in the thread's language.
#include "platform/mfc/CString.h"

#include "platform/win32/restable.h"
#include "platform/win32/winnls.h"

BOOL CString::LoadString(UINT id) {
    const std::string* text = win32::res::FindString(id, GetThreadUILanguage());
    if (text == nullptr || text->empty()) {
        m_str.clear();
        return FALSE;
    }
    m_str = *text;
    return TRUE;
}
