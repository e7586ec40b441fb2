// The Wine ground's hands and eyes inside the Wine prefix (OmbiGround.exe): it starts
// Ombi.exe, carries out the input lines of a scenario with real Win32 calls on Ombi's
// windows (found by process, never by screen coordinates), reads their state for the
// checks, keeps the registry in step with the machine (including the volatile
// HKEY_DYN_DATA that `wine reg` cannot write) and sends the system's device broadcasts. It
// answers one request of the Linux side at a time over the ground's link.
#include "GroundLink.h"

#include "platform/machine/Companions.h"

#include <dbt.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using ground::Hex;
using ground::Number;
using ground::Unhex;
using ground::UnhexText;

std::vector<PROCESS_INFORMATION> g_processes;

std::string Upper(std::string text) {
    CharUpperBuffA(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

bool IsProgramWindow(HWND hwnd) {
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    for (const auto& process : g_processes) {
        if (process.dwProcessId == pid) {
            return true;
        }
    }
    return false;
}

std::string ClassOf(HWND hwnd) {
    char name[64] = {};
    GetClassNameA(hwnd, name, sizeof name);
    return name;
}

std::string TextOf(HWND hwnd) {
    char text[2048] = {};
    DWORD_PTR result = 0;
    SendMessageTimeoutA(hwnd, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                        SMTO_ABORTIFHUNG, 2000, &result);
    return text;
}

BOOL CALLBACK AddPopup(HWND hwnd, LPARAM list) {
    if ((GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) == 0) {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
    }
    return TRUE;
}

BOOL CALLBACK AddTopLevel(HWND hwnd, LPARAM list) {
    if (IsProgramWindow(hwnd)) {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
        // The main window hides under the notification-area owner, as a pop-up child.
        EnumChildWindows(hwnd, AddPopup, list);
    }
    return TRUE;
}

// The program's windows that are not controls, the topmost first.
std::vector<HWND> ProgramWindows() {
    std::vector<HWND> windows;
    EnumWindows(AddTopLevel, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

// The open message box, else the topmost modal dialog, else the main window: the first of
// the program's visible, enabled windows.
HWND ActiveWindow() {
    for (HWND hwnd : ProgramWindows()) {
        if (IsWindowVisible(hwnd) && IsWindowEnabled(hwnd) && ClassOf(hwnd) != "ComboLBox") {
            return hwnd;
        }
    }
    return nullptr;
}

HWND FocusOf(HWND window) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    const DWORD thread = GetWindowThreadProcessId(window, nullptr);
    return GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
}

HWND Control(const std::string& id, std::string* error) {
    HWND active = ActiveWindow();
    if (active == nullptr) {
        *error = "err " + Hex(std::string("no active window"));
        return nullptr;
    }
    HWND control = GetDlgItem(active, static_cast<int>(Number(id)));
    if (control == nullptr) {
        *error = "err " + Hex("the active window \"" + TextOf(active) + "\" has no control " + id);
    }
    return control;
}

HKEY RootOf(const std::string& name) {
    return name == "HKCU" ? HKEY_CURRENT_USER : name == "HKDD" ? HKEY_DYN_DATA : HKEY_LOCAL_MACHINE;
}

void DeleteTree(HKEY parent, const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyA(parent, path.c_str(), &key) != ERROR_SUCCESS) {
        return;
    }
    char name[512];
    std::vector<std::string> subkeys;
    for (DWORD i = 0; RegEnumKeyA(key, i, name, sizeof name) == ERROR_SUCCESS; ++i) {
        subkeys.push_back(name);
    }
    for (const auto& subkey : subkeys) {
        DeleteTree(key, subkey);
    }
    RegCloseKey(key);
    RegDeleteKeyA(parent, path.c_str());
}

void ClearValues(HKEY root, const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyA(root, path.c_str(), &key) != ERROR_SUCCESS) {
        return;
    }
    for (;;) {
        char name[512];
        DWORD size = sizeof name;
        if (RegEnumValueA(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        if (RegDeleteValueA(key, name) != ERROR_SUCCESS) {
            break;
        }
    }
    RegCloseKey(key);
}

std::string SetValue(const std::vector<std::string>& w) {
    HKEY key = nullptr;
    const std::string path = UnhexText(w[2]);
    if (RegCreateKeyA(RootOf(w[1]), path.c_str(), &key) != ERROR_SUCCESS) {
        return "err " + Hex("cannot create " + w[1] + "\\" + path);
    }
    auto data = Unhex(w[5]);
    const std::string name = UnhexText(w[3]);
    LONG status = RegSetValueExA(key, name.c_str(), 0, Number(w[4]), data.data(),
                                 static_cast<DWORD>(data.size()));
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? "ok" : "err " + Hex("cannot write " + name);
}

std::string GetValue(const std::vector<std::string>& w) {
    HKEY key = nullptr;
    if (RegOpenKeyA(RootOf(w[1]), UnhexText(w[2]).c_str(), &key) != ERROR_SUCCESS) {
        return "none";
    }
    BYTE data[4096];
    DWORD size = sizeof data;
    DWORD type = 0;
    LONG status = RegQueryValueExA(key, UnhexText(w[3]).c_str(), nullptr, &type, data, &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? "ok " + std::to_string(type) + " " + Hex(data, size) : "none";
}

struct Broadcast {
    WPARAM event;
    std::vector<BYTE> record;
};

BOOL CALLBACK SendBroadcast(HWND hwnd, LPARAM parameter) {
    auto* broadcast = reinterpret_cast<Broadcast*>(parameter);
    DWORD_PTR result = 0;
    SendMessageTimeoutA(hwnd, WM_DEVICECHANGE, broadcast->event,
                        reinterpret_cast<LPARAM>(broadcast->record.data()), SMTO_ABORTIFHUNG, 1000,
                        &result);
    return TRUE;
}

// devchange EVENT volume MASK FLAGS | devchange EVENT interface GUID-HEX NAME-HEX: to every
// top-level window, as the system tells of devices.
std::string DeviceChange(const std::vector<std::string>& w) {
    Broadcast broadcast{Number(w[1]), {}};
    if (w[2] == "volume") {
        DEV_BROADCAST_VOLUME volume = {};
        volume.dbcv_size = sizeof volume;
        volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
        volume.dbcv_unitmask = Number(w[3]);
        volume.dbcv_flags = static_cast<WORD>(Number(w[4]));
        broadcast.record.assign(reinterpret_cast<BYTE*>(&volume),
                                reinterpret_cast<BYTE*>(&volume) + sizeof volume);
    } else {
        const std::string name = UnhexText(w[4]);
        auto guid = Unhex(w[3]);
        const std::size_t size =
            offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name) + name.size() + 1;
        broadcast.record.assign(size, 0);
        auto* record = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_A*>(broadcast.record.data());
        record->dbcc_size = static_cast<DWORD>(size);
        record->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        if (guid.size() == sizeof(GUID)) {
            memcpy(&record->dbcc_classguid, guid.data(), sizeof(GUID));
        }
        memcpy(record->dbcc_name, name.c_str(), name.size() + 1);
    }
    EnumWindows(SendBroadcast, reinterpret_cast<LPARAM>(&broadcast));
    return "ok";
}

std::string Start(const std::vector<std::string>& w) {
    std::string directory = UnhexText(w[1]);
    std::string command = UnhexText(w[2]);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                        directory.c_str(), &startup, &process)) {
        return "err " +
               Hex("cannot start " + command + " (error " + std::to_string(GetLastError()) + ")");
    }
    g_processes.push_back(process);
    WaitForInputIdle(process.hProcess, 10000);
    return "ok " + std::to_string(process.dwProcessId);
}

// ok, then for each started program in the order they started: its id, "running" or its
// exit code, and the time of its last change (its start, or its exit), in 100 ns units.
std::string ProcessStates() {
    std::string out = "ok";
    for (const auto& process : g_processes) {
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        FILETIME created = {};
        FILETIME exited = {};
        FILETIME kernel = {};
        FILETIME user = {};
        GetProcessTimes(process.hProcess, &created, &exited, &kernel, &user);
        const FILETIME& changed = code == STILL_ACTIVE ? created : exited;
        const unsigned long long when =
            (static_cast<unsigned long long>(changed.dwHighDateTime) << 32) | changed.dwLowDateTime;
        out += ' ';
        out += std::to_string(process.dwProcessId);
        out += ' ';
        out += code == STILL_ACTIVE ? std::string("running") : std::to_string(code);
        out += ' ';
        out += std::to_string(when);
    }
    return out;
}

std::string WindowList() {
    std::string out = "ok";
    for (HWND hwnd : ProgramWindows()) {
        RECT r = {};
        GetWindowRect(hwnd, &r);
        const long fields[] = {static_cast<long>(reinterpret_cast<ULONG_PTR>(hwnd)),
                               IsWindowVisible(hwnd) ? 1 : 0,
                               IsWindowEnabled(hwnd) ? 1 : 0,
                               r.left,
                               r.top,
                               r.right,
                               r.bottom};
        for (long field : fields) {
            out += ' ';
            out += std::to_string(field);
        }
        out += ' ';
        out += Hex(ClassOf(hwnd));
        out += ' ';
        out += Hex(TextOf(hwnd));
    }
    return out;
}

std::string ControlState(const std::vector<std::string>& w) {
    std::string error;
    HWND control = Control(w[1], &error);
    if (control == nullptr) {
        return "none";
    }
    return "ok " + std::to_string(IsWindowEnabled(control) ? 1 : 0) + " " +
           std::to_string(IsWindowVisible(control) ? 1 : 0) + " " +
           std::to_string(FocusOf(control) == control ? 1 : 0) + " " +
           std::to_string(GetWindowLongA(control, GWL_STYLE)) + " " + Hex(ClassOf(control)) + " " +
           Hex(TextOf(control));
}

std::string FocusState() {
    HWND active = ActiveWindow();
    HWND focus = active != nullptr ? FocusOf(active) : nullptr;
    return focus != nullptr ? "ok " + std::to_string(GetDlgCtrlID(focus)) : "none";
}

std::string Items(const std::vector<std::string>& w) {
    std::string error;
    HWND combo = Control(w[1], &error);
    if (combo == nullptr) {
        return "none";
    }
    DWORD_PTR count = 0;
    DWORD_PTR selected = 0;
    SendMessageTimeoutA(combo, CB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, 2000, &count);
    SendMessageTimeoutA(combo, CB_GETCURSEL, 0, 0, SMTO_ABORTIFHUNG, 2000, &selected);
    std::string out = "ok " + std::to_string(static_cast<int>(selected));
    for (int i = 0; i < static_cast<int>(count); ++i) {
        // The wide form: the narrow one across processes returns a single character.
        WCHAR wide[512] = {};
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i),
                            reinterpret_cast<LPARAM>(wide), SMTO_ABORTIFHUNG, 2000, &ignored);
        char narrow[1024] = {};
        WideCharToMultiByte(CP_ACP, 0, wide, -1, narrow, sizeof narrow, nullptr, nullptr);
        out += ' ';
        out += Hex(std::string(narrow));
    }
    return out;
}

std::string Click(const std::vector<std::string>& w) {
    std::string error;
    HWND control = Control(w[1], &error);
    if (control == nullptr) {
        return error;
    }
    if (!IsWindowVisible(control)) {
        return "err " + Hex("control " + w[1] + " is hidden");
    }
    PostMessageA(control, BM_CLICK, 0, 0);
    return "ok";
}

std::string Type(const std::vector<std::string>& w) {
    std::string error;
    HWND edit = Control(w[1], &error);
    if (edit == nullptr) {
        return error;
    }
    // As the dialog manager focuses a control: the edit's text selected, so typing replaces it.
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(GetParent(edit), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(edit), TRUE,
                        SMTO_ABORTIFHUNG, 2000, &ignored);
    // Key by key in the program's code page. Text with double-byte characters never comes
    // here: Wine's edit control loses them on the way through the program's ANSI window
    // procedure, whatever way they are typed.
    const std::string text = UnhexText(w[2]);
    for (const char c : text) {
        SendMessageTimeoutA(edit, WM_CHAR, static_cast<unsigned char>(c), 1, SMTO_ABORTIFHUNG, 2000,
                            &ignored);
    }
    return "ok";
}

std::string Key(const std::vector<std::string>& w) {
    HWND active = ActiveWindow();
    if (active == nullptr) {
        return "err " + Hex(std::string("no active window"));
    }
    HWND focus = FocusOf(active);
    HWND target = focus != nullptr ? focus : active;
    if (w[1] == "alt+f4") {
        PostMessageA(target, WM_SYSKEYDOWN, VK_F4, 0x203E0001);
        PostMessageA(target, WM_SYSKEYUP, VK_F4, 0xE03E0001);
        return "ok";
    }
    const UINT vk = w[1] == "enter"    ? VK_RETURN
                    : w[1] == "escape" ? VK_ESCAPE
                    : w[1] == "tab"    ? VK_TAB
                                       : 0;
    if (vk == 0) {
        return "err " + Hex("unknown key '" + w[1] + "'");
    }
    const UINT scan = MapVirtualKeyA(vk, 0);
    PostMessageA(target, WM_KEYDOWN, vk, 1 | (scan << 16));
    PostMessageA(target, WM_KEYUP, vk, 1 | (scan << 16) | 0xC0000000);
    return "ok";
}

std::string Select(const std::vector<std::string>& w) {
    std::string error;
    HWND combo = Control(w[1], &error);
    if (combo == nullptr) {
        return error;
    }
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(combo, CB_SETCURSEL, Number(w[2]), 0, SMTO_ABORTIFHUNG, 2000, &ignored);
    // What a pick in the drop-down tells the dialog.
    PostMessageA(GetParent(combo), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(combo));
    return "ok";
}

struct ChildText {
    std::string text;
    bool found;
};

BOOL CALLBACK FindChildText(HWND hwnd, LPARAM parameter) {
    auto* wanted = reinterpret_cast<ChildText*>(parameter);
    wanted->found = wanted->found || TextOf(hwnd) == wanted->text;
    return !wanted->found;
}

// The active window when it is the message box of this caption and text. The program's
// hook reports a box before it is on the screen, and the dialog that owns it has the same
// caption: the text tells the box apart.
HWND ActiveBox(const std::vector<std::string>& w) {
    HWND active = ActiveWindow();
    if (active == nullptr || TextOf(active) != UnhexText(w[1])) {
        return nullptr;
    }
    ChildText wanted{UnhexText(w[2]), false};
    EnumChildWindows(active, FindChildText, reinterpret_cast<LPARAM>(&wanted));
    return wanted.found ? active : nullptr;
}

// pressok CAPTION-HEX TEXT-HEX: OK on that message box once it is the active window.
std::string PressOk(const std::vector<std::string>& w) {
    HWND box = ActiveBox(w);
    if (box == nullptr) {
        return "err " + Hex(std::string("the message box is not the active window"));
    }
    HWND button = GetDlgItem(box, IDOK);
    if (button == nullptr) {
        return "err " + Hex(std::string("the message box has no OK button"));
    }
    PostMessageA(button, BM_CLICK, 0, 0);
    return "ok";
}

std::string SystemCommand(const std::vector<std::string>& w) {
    HWND active = ActiveWindow();
    if (active == nullptr) {
        return "err " + Hex(std::string("no active window"));
    }
    PostMessageA(active, WM_SYSCOMMAND, Number(w[1]), 0);
    return "ok";
}

std::string Handle(const std::vector<std::string>& w) {
    const std::string& command = w[0];
    if (command == "start" && w.size() == 3) {
        return Start(w);
    }
    if (command == "processes") {
        return ProcessStates();
    }
    if (command == "windows") {
        return WindowList();
    }
    if (command == "active") {
        HWND active = ActiveWindow();
        return active != nullptr ? "ok " + std::to_string(reinterpret_cast<ULONG_PTR>(active)) +
                                       " " + Hex(TextOf(active))
                                 : "none";
    }
    if (command == "control" && w.size() == 2) {
        return ControlState(w);
    }
    if (command == "focus") {
        return FocusState();
    }
    if (command == "items" && w.size() == 2) {
        return Items(w);
    }
    if (command == "click" && w.size() == 2) {
        return Click(w);
    }
    if (command == "type" && w.size() == 3) {
        return Type(w);
    }
    if (command == "key" && w.size() == 2) {
        return Key(w);
    }
    if (command == "select" && w.size() == 3) {
        return Select(w);
    }
    if (command == "box" && w.size() == 3) {
        HWND box = ActiveBox(w);
        return box != nullptr ? "ok " + std::to_string(reinterpret_cast<ULONG_PTR>(box)) : "none";
    }
    if (command == "pressok" && w.size() == 3) {
        return PressOk(w);
    }
    if (command == "syscommand" && w.size() == 2) {
        return SystemCommand(w);
    }
    if ((command == "post" || command == "send") && w.size() == 5) {
        HWND hwnd = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(Number(w[1])));
        if (command == "post") {
            PostMessageA(hwnd, Number(w[2]), Number(w[3]), static_cast<LPARAM>(Number(w[4])));
        } else {
            // Sent without waiting for the answer: a command may open a modal dialog and not
            // return for long. Wine drops a message sent with a timeout when the timeout
            // passes before the program takes it (the program can be busy with the previous
            // input), so none is given.
            SendNotifyMessageA(hwnd, Number(w[2]), Number(w[3]), static_cast<LPARAM>(Number(w[4])));
        }
        return "ok";
    }
    if (command == "regkey" && w.size() == 3) {
        DeleteTree(RootOf(w[1]), UnhexText(w[2]));
        return "ok";
    }
    if (command == "regmake" && w.size() == 3) {
        HKEY key = nullptr;
        if (RegCreateKeyA(RootOf(w[1]), UnhexText(w[2]).c_str(), &key) == ERROR_SUCCESS) {
            RegCloseKey(key);
        }
        return "ok";
    }
    if (command == "regclear" && w.size() == 3) {
        ClearValues(RootOf(w[1]), UnhexText(w[2]));
        return "ok";
    }
    if (command == "regval" && w.size() == 6) {
        return SetValue(w);
    }
    if (command == "regget" && w.size() == 4) {
        return GetValue(w);
    }
    if (command == "devchange" && w.size() == 5) {
        return DeviceChange(w);
    }
    if (command == "dosdevice" && w.size() == 3) {
        // A drive that comes or goes while Wine runs.
        std::string device = Upper(w[1]) + ":";
        if (w[2] == "-") {
            DefineDosDeviceA(DDD_REMOVE_DEFINITION, device.c_str(), nullptr);
        } else {
            std::string target = UnhexText(w[2]);
            std::replace(target.begin(), target.end(), '/', '\\');
            DefineDosDeviceA(0, device.c_str(), target.c_str());
        }
        return "ok";
    }
    if (command == "drives") {
        // What Wine makes of the drives: the mask and each present drive's type.
        const DWORD mask = GetLogicalDrives();
        std::string out = "ok " + std::to_string(mask);
        for (int i = 0; i < 26; ++i) {
            if (mask & (1u << i)) {
                const char root[] = {static_cast<char>('A' + i), ':', '\\', '\0'};
                out += " " + std::string(1, root[0]) + "=" + std::to_string(GetDriveTypeA(root));
            }
        }
        return out;
    }
    if (command == "kill") {
        for (auto& process : g_processes) {
            TerminateProcess(process.hProcess, 1);
        }
        return "ok";
    }
    return "err " + Hex("the driver does not know '" + command + "'");
}

BOOL CALLBACK FindOmbi(HWND hwnd, LPARAM found) {
    char caption[64] = {};
    GetWindowTextA(hwnd, caption, sizeof caption);
    if (machine::kOmbiWindowCaption == caption) {
        *reinterpret_cast<HWND*>(found) = hwnd;
        return FALSE;
    }
    EnumChildWindows(hwnd, FindOmbi, found);
    return *reinterpret_cast<HWND*>(found) == nullptr;
}

// Started under a companion's name, this program stands in for it: the PC-lock tool tells
// Ombi's main window that the PC is locked; the format tool only runs.
bool RunAsCompanion() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, sizeof path);
    const char* name = std::max(std::strrchr(path, '\\'), std::strrchr(path, '/'));
    name = name != nullptr ? name + 1 : path;
    const bool pcLock = lstrcmpiA(name, "Kestrun.exe") == 0;
    if (!pcLock && lstrcmpiA(name, "Dravmor.exe") != 0) {
        return false;
    }
    if (pcLock) {
        HWND ombi = nullptr;
        EnumWindows(FindOmbi, reinterpret_cast<LPARAM>(&ombi));
        if (ombi != nullptr) {
            DWORD_PTR ignored = 0;
            SendMessageTimeoutA(ombi, machine::kPcLockClosedMessage, machine::kPcLockTag, 0,
                                SMTO_ABORTIFHUNG, 2000, &ignored);
        }
    }
    return true;
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    if (RunAsCompanion()) {
        return 0;
    }
    ground::Link link;
    if (!link.Reply("driver")) {
        return 1;
    }
    std::string line;
    while (link.Receive(&line)) {
        auto words = ground::Words(line);
        if (words.empty()) {
            continue;
        }
        if (words[0] == "quit") {
            link.Reply("ok");
            break;
        }
        link.Reply(Handle(words));
    }
    return 0;
}
