// What the program showed of itself to the shell and the person: its notification-area
// icons, the message boxes open now, the files it asked the shell to open and its debug
// output. Drivers read them back through driver.h.
#pragma once

#include "platform/win32/winuser.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace win32 {

struct TrayIcon {
    HWND hwnd;
    UINT id;
    UINT flags;
    UINT callbackMessage;
    HICON icon;
    std::string tip;
};

struct MessageBoxRecord {
    HWND hwnd;
    std::string caption;
    std::string text;
    UINT type;
};

struct ShellLaunch {
    std::string verb;
    std::string file;
    std::string parameters;
    std::string directory;
    int showCmd;
    bool bStarted = false; // false when the file or folder was not there
};

class ShellRecords {
public:
    const std::vector<TrayIcon>& TrayIcons() const { return m_tray; }
    TrayIcon* FindTrayIcon(HWND hwnd, UINT id);
    void AddTrayIcon(TrayIcon icon) { m_tray.push_back(std::move(icon)); }
    void RemoveTrayIcon(HWND hwnd, UINT id);

    // Open message boxes, the innermost last.
    const std::vector<MessageBoxRecord>& MessageBoxes() const { return m_messageBoxes; }
    // Returns the box's place in the list, for naming its window once it has one.
    std::size_t OpenMessageBox(MessageBoxRecord record);
    void SetMessageBoxWindow(std::size_t index, HWND hwnd) { m_messageBoxes[index].hwnd = hwnd; }
    void CloseInnermostMessageBox();
    // Set around MessageBox's dialog: the next top-level window is a message box.
    void SetNextWindowIsMessageBox(bool bNext) { m_bNextWindowIsMessageBox = bNext; }
    // Whether the window being made is that message box; only the first one made is.
    bool TakeNextWindowIsMessageBox();
    // Set while the shell makes a window of its own or of a companion program: the
    // top-level windows made then belong to that other process.
    void SetMakingOtherProcessWindows(bool bMaking) { m_bMakingOtherProcessWindows = bMaking; }
    bool MakingOtherProcessWindows() const { return m_bMakingOtherProcessWindows; }

    const std::vector<ShellLaunch>& ShellLaunches() const { return m_shellLaunches; }
    void AddShellLaunch(ShellLaunch launch) { m_shellLaunches.push_back(std::move(launch)); }
    const std::vector<std::string>& DebugStrings() const { return m_debugStrings; }
    void AddDebugString(std::string line) { m_debugStrings.push_back(std::move(line)); }

    // A process that ended takes its icons and boxes along; what it launched and wrote
    // stays for the driver to read.
    void ForgetProcess();

private:
    std::vector<TrayIcon> m_tray;
    std::vector<MessageBoxRecord> m_messageBoxes;
    std::vector<ShellLaunch> m_shellLaunches;
    std::vector<std::string> m_debugStrings;
    bool m_bNextWindowIsMessageBox = false;
    bool m_bMakingOtherProcessWindows = false;
};

} // namespace win32
