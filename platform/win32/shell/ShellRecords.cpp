/*
 * Edits the list of tray icons and the stack of open message boxes, which opens and closes at its
 * end. An icon is found by its window and id together.
 */
#include "platform/win32/shell/ShellRecords.h"

#include <algorithm>
#include <utility>

namespace win32 {

// The pointer reaches into the vector, so adding or removing an icon invalidates it.
TrayIcon* ShellRecords::FindTrayIcon(HWND hwnd, UINT id) {
    auto it = std::find_if(m_tray.begin(), m_tray.end(), [&](const TrayIcon& icon) {
        return icon.hwnd == hwnd && icon.id == id;
    });
    return it != m_tray.end() ? &*it : nullptr;
}

void ShellRecords::RemoveTrayIcon(HWND hwnd, UINT id) {
    if (TrayIcon* icon = FindTrayIcon(hwnd, id)) {
        // Pointer distance gives the element's index for erase.
        m_tray.erase(m_tray.begin() + (icon - m_tray.data()));
    }
}

std::size_t ShellRecords::OpenMessageBox(MessageBoxRecord record) {
    m_messageBoxes.push_back(std::move(record));
    return m_messageBoxes.size() - 1;
}

void ShellRecords::CloseInnermostMessageBox() {
    if (!m_messageBoxes.empty()) {
        m_messageBoxes.pop_back();
    }
}

// Reading the flag clears it, so one announcement marks one window.
bool ShellRecords::TakeNextWindowIsMessageBox() {
    return std::exchange(m_bNextWindowIsMessageBox, false);
}

void ShellRecords::ForgetProcess() {
    m_tray.clear();
    m_messageBoxes.clear();
}

} // namespace win32
