/*
 * Finds the handler for a message or command by walking the maps from the object's own class up to
 * the root, stopping at the first match. OnCmdMsg runs the command handler itself, while
 * FindMessageEntry only returns the row and leaves the call to its user.
 */
#include "platform/mfc/AfxMsgMap.h"

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    // The null base link ends each walk that found no match further down.
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const {
    return GetThisMessageMap();
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void*, void*) {
    for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr;
         map = map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* entry = map->lpEntries; entry->pfn != nullptr; ++entry) {
            if (entry->nMessage == WM_COMMAND && entry->nCode == static_cast<UINT>(nCode) &&
                nID >= entry->nID && nID <= entry->nLastID) {
                entry->pfn(this, 0, 0);
                return TRUE;
            }
        }
    }
    return FALSE;
}

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT message) const {
    for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr;
         map = map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* entry = map->lpEntries; entry->pfn != nullptr; ++entry) {
            // A WM_COMMAND row also depends on code and identifier. Matching the message alone
            // would return the first command row whatever was clicked, so commands are left to
            // OnCmdMsg.
            if (entry->nMessage == message && message != WM_COMMAND) {
                return entry;
            }
        }
    }
    return nullptr;
}
