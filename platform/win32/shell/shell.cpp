// The shell's notification area and program starts, the debugger output, and the ANSI
// code page. The machine's transcript records each of them.
#include "platform/win32/user/Desktop.h"

#include "platform/machine/Companions.h"
#include "platform/machine/Machine.h"
#include "platform/win32/codepage.h"
#include "platform/win32/debugapi.h"
#include "platform/win32/driver.h"
#include "platform/win32/programs/ShellWindows.h"
#include "platform/win32/programs/Taskbar.h"
#include "platform/win32/shellapi.h"

#include <algorithm>
#include <cctype>
#include <cstring>

using win32::Desktop;

namespace {

// ShellExecute's answers: above 32 is success.
constexpr std::uintptr_t kShellExecuteSuccess = 42;
constexpr std::uintptr_t kShellExecuteFileNotFound = 2;
// Kept apart from 2 so that the caller can tell a missing start directory from a missing file.
constexpr std::uintptr_t kShellExecutePathNotFound = 3;
constexpr std::size_t kTipLengthV1 = 64;
constexpr UINT kCodePageWestern = 1252;
constexpr UINT kCodePageTraditionalChinese = 950;
constexpr UINT kCodePageSimplifiedChinese = 936;
constexpr BYTE kFirstLeadByte = 0x81;
constexpr BYTE kLastLeadByte = 0xFE;

// A first-layout record ends its tip after 64 characters, and reading on to 128 would take in
// bytes past what the caller filled. strnlen also covers a tip that has no terminator.
std::string TipOf(const NOTIFYICONDATAA& data) {
    const std::size_t room =
        data.cbSize == NOTIFYICONDATAA_V1_SIZE ? kTipLengthV1 : sizeof data.szTip;
    return std::string(data.szTip, strnlen(data.szTip, room));
}

// Serves both add and modify: fields without their flag keep what they had, and flags once set
// stay set.
void Apply(win32::TrayIcon& icon, const NOTIFYICONDATAA& data) {
    icon.flags |= data.uFlags & (NIF_MESSAGE | NIF_ICON | NIF_TIP);
    if ((data.uFlags & NIF_MESSAGE) != 0) {
        icon.callbackMessage = data.uCallbackMessage;
    }
    if ((data.uFlags & NIF_ICON) != 0) {
        icon.icon = data.hIcon;
    }
    if ((data.uFlags & NIF_TIP) != 0) {
        icon.tip = TipOf(data);
    }
}

// What a ShellExecute names: a web or other address its handler opens, or a file or folder
// on the machine's drives (a bare name is looked for in the directory given, else in the
// working directory).
struct ShellTarget {
    // ShellExecuteA hands this value back to the caller as its result.
    std::uintptr_t error = 0; // 0, kShellExecuteFileNotFound or kShellExecutePathNotFound
    std::string path;         // the full Windows path of a file or folder
    bool bFolder = false;
};

// "scheme:..." with a scheme of two characters or more; "e:\" is a drive, not a scheme.
bool IsAddress(const std::string& file) {
    const std::size_t colon = file.find(':');
    if (colon == std::string::npos || colon < 2 ||
        !std::isalpha(static_cast<unsigned char>(file[0]))) {
        return false;
    }
    // A name such as "my file:x" fails at the space and is treated as a file.
    return std::all_of(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

// Adds a backslash where the folder lacks one. An empty name therefore turns "C:\Temp" into
// "C:\Temp\", and "e:" into the root "e:\".
std::string JoinPath(std::string folder, const std::string& name) {
    if (!folder.empty() && folder.back() != '\\') {
        folder += '\\';
    }
    return folder + name;
}

// Has three outcomes: an error with nothing to start, no error and an empty path for an address,
// or no error and a full path for a file or folder. StartTarget tells an address by that empty
// path.
ShellTarget FindTarget(const win32::ShellLaunch& launch) {
    ShellTarget target;
    const std::string& file = launch.file;
    if (file.empty()) {
        target.error = kShellExecuteFileNotFound;
        return target;
    }
    if (IsAddress(file)) {
        return target;
    }
    auto& drives = machine::Current().GetDrives();
    const std::string base =
        launch.directory.empty() ? drives.WorkingDirectory() : launch.directory;
    if (!launch.directory.empty()) {
        // A directory that was given must exist even when the file has a full path of its own. It
        // is checked before the file, so a bad directory answers 3 and not 2.
        auto folder = drives.StatFile(JoinPath(base, ""));
        if (!folder || !folder->bDirectory) {
            target.error = kShellExecutePathNotFound;
            return target;
        }
    }
    // A name that brings its own drive ignores the base directory.
    if (machine::Drives::DriveLetterOf(file) != 0) {
        // "e:" alone is the drive's root.
        target.path = file.size() == 2 ? file + "\\" : file;
    } else if (file[0] == '\\') {
        // A path from the root takes just the drive of the base: "\Tools\a.exe" with base
        // "C:\Work" becomes "C:\Tools\a.exe". The base must begin with a drive letter and a colon
        // for this.
        target.path = base.substr(0, 2) + file;
    } else {
        target.path = JoinPath(base, file);
    }
    auto info = drives.StatFile(target.path);
    if (!info) {
        target.error = kShellExecuteFileNotFound;
        return target;
    }
    target.bFolder = info->bDirectory;
    return target;
}

// Compares the whole scheme, whatever its case; a name without a colon gives an empty scheme,
// which matches neither.
bool IsWebAddress(const std::string& file) {
    const std::size_t colon = file.find(':');
    const std::string scheme = colon == std::string::npos ? "" : file.substr(0, colon);
    return machine::EqualsNoCase(scheme, "http") || machine::EqualsNoCase(scheme, "https");
}

// What starts: a folder window, a web page in the browser, or one of the simulated
// companion programs; they show windows of their own.
void StartTarget(const win32::ShellLaunch& launch, const ShellTarget& target) {
    // An address with another scheme, such as "mailto:", opens no window here, yet ShellExecuteA
    // still reports success for it.
    if (target.path.empty()) {
        if (IsWebAddress(launch.file)) {
            win32::OpenBrowserWindow(launch.file);
        }
        return;
    }
    if (target.bFolder) {
        win32::OpenFolderWindow(target.path);
        return;
    }
    // The path is known to exist by now. A file that is no companion program shows nothing, and
    // the call counts as a success.
    switch (machine::CompanionByName(target.path)) {
    case machine::Companion::PcLock:
        win32::OpenPcLockWindow(target.path);
        break;
    case machine::Companion::Format:
        win32::OpenFormatWindow(target.path);
        break;
    case machine::Companion::None:
        break;
    }
}

} // namespace

// Add and delete change which icons the tray holds, so both write to the transcript and lay out
// the taskbar again. Modify does neither.
BOOL Shell_NotifyIconA(DWORD message, PNOTIFYICONDATAA data) {
    // The size decides how TipOf reads the record, so an unknown one is refused before any field
    // is used.
    if (data == nullptr ||
        (data->cbSize != NOTIFYICONDATAA_V1_SIZE && data->cbSize != NOTIFYICONDATAA_V2_SIZE &&
         data->cbSize != sizeof(NOTIFYICONDATAA))) {
        return FALSE;
    }
    auto& desk = Desktop::Current();
    auto& shell = desk.Shell();
    // Points into the shell's list and is valid until an icon is added or removed, so the cases
    // below use it before they change the list.
    win32::TrayIcon* found = shell.FindTrayIcon(data->hWnd, data->uID);
    switch (message) {
    case NIM_ADD: {
        // Refuses a second icon with the same window and id, and an icon whose window is not
        // alive.
        if (found != nullptr || desk.Windows().FindLive(data->hWnd) == nullptr) {
            return FALSE;
        }
        win32::TrayIcon icon{data->hWnd, data->uID, 0, 0, nullptr, {}};
        Apply(icon, *data);
        shell.AddTrayIcon(icon);
        desk.Record("tray add " + std::to_string(data->uID));
        win32::LayOutTaskbar();
        return TRUE;
    }
    case NIM_MODIFY:
        if (found == nullptr) {
            return FALSE;
        }
        Apply(*found, *data);
        return TRUE;
    case NIM_DELETE:
        if (found == nullptr) {
            return FALSE;
        }
        shell.RemoveTrayIcon(data->hWnd, data->uID);
        desk.Record("tray delete " + std::to_string(data->uID));
        win32::LayOutTaskbar();
        return TRUE;
    default:
        return FALSE;
    }
}

// Resolves the target first, then keeps the launch, writes the transcript line and at last opens
// something. The result is 42, or 2 or 3 when the file or directory is missing.
HINSTANCE ShellExecuteA(HWND, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                        INT showCmd) {
    auto& desk = Desktop::Current();
    win32::ShellLaunch launch{operation != nullptr ? operation : "open",
                              file != nullptr ? file : "", parameters != nullptr ? parameters : "",
                              directory != nullptr ? directory : "", showCmd};
    std::string line = "shell " + launch.verb + " " + win32::Quote(launch.file);
    if (!launch.parameters.empty()) {
        line += " parameters " + win32::Quote(launch.parameters);
    }
    if (!launch.directory.empty()) {
        line += " dir " + win32::Quote(launch.directory);
    }
    const ShellTarget target = FindTarget(launch);
    // Set before the launch is stored, and stored before the early return, so failed starts are
    // kept too, with bStarted false.
    launch.bStarted = target.error == 0;
    desk.Shell().AddShellLaunch(launch);
    if (target.error != 0) {
        // Nothing starts; the caller learns it from the result alone.
        desk.Record(line + (target.error == kShellExecutePathNotFound ? " (no such folder)"
                                                                      : " (no such file)"));
        return reinterpret_cast<HINSTANCE>(target.error);
    }
    // Written before anything opens, so this line comes ahead of whatever the opened window
    // records.
    desk.Record(line);
    // A folder of a real disk is shown by the host's own file manager; everything else by
    // the simulated desktop's windows.
    bool bShownByHost = false;
    if (target.bFolder) {
        auto& m = machine::Current();
        // Without a host path, or when the host does not open the folder, bShownByHost stays false
        // and the simulated folder window is used.
        if (auto folder = m.GetDrives().HostPath(target.path)) {
            bShownByHost = m.OpenFolderOnHost(machine::Drives::DriveLetterOf(target.path), *folder);
        }
    }
    if (!bShownByHost) {
        StartTarget(launch, target);
    }
    return reinterpret_cast<HINSTANCE>(kShellExecuteSuccess);
}

void OutputDebugStringA(LPCSTR text) {
    auto& desk = Desktop::Current();
    std::string line = text != nullptr ? text : "";
    desk.Record("debug " + win32::Quote(line));
    // The move comes last because the transcript line above is built from the same string.
    desk.Shell().AddDebugString(std::move(line));
}

// Can be called before a machine exists; the answer is then 1252.
UINT GetACP() {
    return machine::HasCurrent() ? machine::Current().Lang().codePage : kCodePageWestern;
}

// For 950 and 936, bytes 0x81 to 0xFE, both included, begin a two-byte character; 0x80 and 0xFF do
// not. Other code pages answer FALSE for any byte.
BOOL IsDBCSLeadByteEx(UINT codePage, BYTE testChar) {
    const bool doubleByte =
        codePage == kCodePageTraditionalChinese || codePage == kCodePageSimplifiedChinese;
    return doubleByte && testChar >= kFirstLeadByte && testChar <= kLastLeadByte ? TRUE : FALSE;
}

BOOL IsDBCSLeadByte(BYTE testChar) {
    return IsDBCSLeadByteEx(GetACP(), testChar);
}
