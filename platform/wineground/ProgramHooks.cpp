/*
 * Swaps selected imports of the running program for hooks that talk to the Linux side through
 * ProgramLink and call on through the g_ pointers. InstallProgramHooks prepares g_lock and those
 * pointers, so it has to run before any hook does. A unit opened in HookCreateFileA is kept in
 * g_units, where HookDeviceIoControl finds it to send a pass-through request, until
 * HookCloseHandle removes it. HookLoadMenuA records menus in g_menus so that HookTrackPopupMenu
 * can report which resource is shown, while a second thread with its own Link waits for the
 * scenario's choice.
 */
#include "ProgramHooks.h"

#include "ImportPatch.h"

#include <ntddscsi.h>
#include <shellapi.h>

#include <cstring>
#include <map>
#include <string>

namespace ground {

namespace {

using CreateFileAProc = HANDLE(WINAPI*)(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD,
                                        HANDLE);
using DeviceIoControlProc = BOOL(WINAPI*)(HANDLE, DWORD, LPVOID, DWORD, LPVOID, DWORD, LPDWORD,
                                          LPOVERLAPPED);
using CloseHandleProc = BOOL(WINAPI*)(HANDLE);
using OutputDebugStringAProc = void(WINAPI*)(LPCSTR);
using ShellExecuteAProc = HINSTANCE(WINAPI*)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT);
using ShellNotifyIconAProc = BOOL(WINAPI*)(DWORD, PNOTIFYICONDATAA);
using MessageBoxAProc = int(WINAPI*)(HWND, LPCSTR, LPCSTR, UINT);
using LoadMenuAProc = HMENU(WINAPI*)(HINSTANCE, LPCSTR);
using TrackPopupMenuProc = BOOL(WINAPI*)(HMENU, UINT, int, int, int, HWND, const RECT*);

CreateFileAProc g_createFile = CreateFileA;
DeviceIoControlProc g_deviceIoControl = DeviceIoControl;
CloseHandleProc g_closeHandle = CloseHandle;
OutputDebugStringAProc g_outputDebugString = OutputDebugStringA;
// These two have no default. They stay null when the program does not import the functions, and
// then their hooks are not installed either.
ShellExecuteAProc g_shellExecute = nullptr;
ShellNotifyIconAProc g_notifyIcon = nullptr;
MessageBoxAProc g_messageBox = MessageBoxA;
LoadMenuAProc g_loadMenu = LoadMenuA;
TrackPopupMenuProc g_trackPopupMenu = TrackPopupMenu;

// Guards g_units, g_menus and g_nextBox. It is not held across an Ask, so a slow answer does not
// block the other hooks on it.
CRITICAL_SECTION g_lock;
std::map<HANDLE, std::string> g_units; // handle: the machine's name of the opened unit
std::map<HMENU, unsigned> g_menus;     // loaded menus: their resource
int g_nextBox = 1;

// A null text is sent like an empty one, as "-", so the number of words in a line stays the same.
std::string Text(LPCSTR text) {
    return Hex(std::string(text != nullptr ? text : ""));
}

// Formats a value for a line. It hides the parsing function of the same name in the enclosing
// namespace, which is therefore called as ground::Number here.
std::string Number(ULONG_PTR value) {
    return std::to_string(value);
}

// Copies the name out under the lock, so the caller can go on using it after another thread has
// erased the entry.
bool UnitOf(HANDLE handle, std::string* id) {
    EnterCriticalSection(&g_lock);
    auto it = g_units.find(handle);
    const bool found = it != g_units.end();
    if (found) {
        *id = it->second;
    }
    LeaveCriticalSection(&g_lock);
    return found;
}

HANDLE WINAPI HookCreateFileA(LPCSTR name, DWORD access, DWORD share,
                              LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                              HANDLE model) {
    if (name != nullptr && std::strncmp(name, "\\\\?\\", 4) == 0) {
        auto answer = ProgramLink().Ask("open " + Text(name));
        if (answer.size() >= 2 && answer[0] == "ok") {
            // A real handle, so that its value is unique in the process.
            HANDLE handle = CreateEventA(nullptr, TRUE, FALSE, nullptr);
            EnterCriticalSection(&g_lock);
            g_units[handle] = answer[1];
            LeaveCriticalSection(&g_lock);
            return handle;
        }
    }
    return g_createFile(name, access, share, security, disposition, flags, model);
}

// Sends one pass-through record as a "scsi" line (unit, direction, length, timeout, command bytes,
// outgoing data) and writes the status, sense bytes and data of the answer back. An "err" answer
// carries the error code for SetLastError; any other unusable answer, such as the empty one of a
// missing link, becomes ERROR_GEN_FAILURE.
BOOL PassThrough(const std::string& unit, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
                 LPDWORD returned) {
    if (in == nullptr || out == nullptr || inSize < sizeof(SCSI_PASS_THROUGH_DIRECT) ||
        outSize < sizeof(SCSI_PASS_THROUGH_DIRECT)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // The caller may pass one buffer for both directions or two. From here on only the output
    // record is used, since the results belong there.
    if (out != in) {
        std::memmove(out, in, inSize < outSize ? inSize : outSize);
    }
    auto* request = static_cast<SCSI_PASS_THROUGH_DIRECT*>(out);
    // Cdb has room for 16 bytes, so a greater CdbLength would make Hex read past it.
    if (request->Length != sizeof(SCSI_PASS_THROUGH_DIRECT) || request->CdbLength == 0 ||
        request->CdbLength > 16) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const char* direction = request->DataIn == SCSI_IOCTL_DATA_IN    ? "in"
                            : request->DataIn == SCSI_IOCTL_DATA_OUT ? "out"
                                                                     : "none";
    // Without a data buffer the length counts as 0, so nothing is read from or copied to the null
    // pointer below.
    const DWORD length = request->DataBuffer != nullptr ? request->DataTransferLength : 0;
    std::string line =
        "scsi " + unit + " " + direction + " " + Number(length) + " " +
        Number(request->TimeOutValue) + " " + Hex(request->Cdb, request->CdbLength) + " " +
        (request->DataIn == SCSI_IOCTL_DATA_OUT ? Hex(request->DataBuffer, length) : "-");
    auto answer = ProgramLink().Ask(line);
    if (answer.size() >= 2 && answer[0] == "err") {
        SetLastError(ground::Number(answer[1]));
        return FALSE;
    }
    if (answer.size() < 4 || answer[0] != "ok") {
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    request->ScsiStatus = static_cast<UCHAR>(ground::Number(answer[1]));
    auto sense = Unhex(answer[2]);
    auto data = Unhex(answer[3]);
    DWORD senseWritten = 0;
    // SenseInfoOffset counts from the start of the record. The copy is limited by the room the
    // caller declared, by the bytes received and by the end of the output buffer: with
    // SenseInfoLength 32, 18 bytes received, offset 48 and outSize 60, it shrinks from 32 to 18 to
    // 12.
    if (!sense.empty() && request->SenseInfoLength > 0 && request->SenseInfoOffset < outSize) {
        senseWritten = request->SenseInfoLength;
        if (senseWritten > sense.size()) {
            senseWritten = static_cast<DWORD>(sense.size());
        }
        if (senseWritten > outSize - request->SenseInfoOffset) {
            senseWritten = outSize - request->SenseInfoOffset;
        }
        std::memcpy(static_cast<BYTE*>(out) + request->SenseInfoOffset, sense.data(), senseWritten);
    }
    // The answer may hold more or fewer bytes than were asked for; the smaller count is copied, so
    // the caller's buffer is not overrun.
    if (request->DataIn == SCSI_IOCTL_DATA_IN && !data.empty()) {
        std::memcpy(request->DataBuffer, data.data(), data.size() < length ? data.size() : length);
    }
    // Counts the record and its sense bytes only, as the data went to a buffer of its own.
    if (returned != nullptr) {
        *returned = sizeof(SCSI_PASS_THROUGH_DIRECT) + senseWritten;
    }
    return TRUE;
}

// Handles that are not in g_units belong to Windows and pass straight through. On a unit, the
// direct pass-through request is the only code served.
BOOL WINAPI HookDeviceIoControl(HANDLE handle, DWORD code, LPVOID in, DWORD inSize, LPVOID out,
                                DWORD outSize, LPDWORD returned, LPOVERLAPPED overlapped) {
    std::string unit;
    if (!UnitOf(handle, &unit)) {
        return g_deviceIoControl(handle, code, in, inSize, out, outSize, returned, overlapped);
    }
    if (code != IOCTL_SCSI_PASS_THROUGH_DIRECT) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    return PassThrough(unit, in, inSize, out, outSize, returned);
}

BOOL WINAPI HookCloseHandle(HANDLE handle) {
    std::string unit;
    if (UnitOf(handle, &unit)) {
        // The entry goes before the handle is closed: Windows may reuse the value at once, and an
        // unrelated new handle would then be taken for this unit.
        EnterCriticalSection(&g_lock);
        g_units.erase(handle);
        LeaveCriticalSection(&g_lock);
        ProgramLink().Ask("close " + unit);
    }
    // Needed for units too, because their handle is a real event object.
    return g_closeHandle(handle);
}

void WINAPI HookOutputDebugStringA(LPCSTR text) {
    ProgramLink().Ask("debug " + Text(text));
    g_outputDebugString(text);
}

HINSTANCE WINAPI HookShellExecuteA(HWND hwnd, LPCSTR verb, LPCSTR file, LPCSTR parameters,
                                   LPCSTR directory, INT show) {
    HINSTANCE result = g_shellExecute(hwnd, verb, file, parameters, directory, show);
    // ShellExecute reports success by a value above 32; smaller ones are error codes.
    const bool started = reinterpret_cast<INT_PTR>(result) > 32;
    ProgramLink().Ask("shell " + Text(verb) + " " + Text(file) + " " + (started ? "1" : "0"));
    return result;
}

BOOL WINAPI HookShellNotifyIconA(DWORD message, PNOTIFYICONDATAA data) {
    BOOL ok = g_notifyIcon(message, data);
    if (data != nullptr) {
        ProgramLink().Ask("tray " + Number(message) + " " +
                          Number(reinterpret_cast<ULONG_PTR>(data->hWnd)) + " " +
                          Number(data->uID) + " " + Number(data->uCallbackMessage) + " " +
                          (ok ? "1" : "0"));
    }
    return ok;
}

// The real call returns only when the box is dismissed, so the opening is reported first. The id
// ties the "close" line to its "open" line when boxes of several threads overlap.
int WINAPI HookMessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    EnterCriticalSection(&g_lock);
    const int id = g_nextBox++;
    LeaveCriticalSection(&g_lock);
    ProgramLink().Ask("msgbox open " + std::to_string(id) + " " + Text(caption) + " " + Text(text) +
                      " " + Number(type));
    int result = g_messageBox(owner, text, caption, type);
    ProgramLink().Ask("msgbox close " + std::to_string(id) + " " + std::to_string(result));
    return result;
}

HMENU WINAPI HookLoadMenuA(HINSTANCE instance, LPCSTR name) {
    HMENU menu = g_loadMenu(instance, name);
    // A menu loaded by a string name has no resource number to report, so it is not recorded.
    if (menu != nullptr && IS_INTRESOURCE(name)) {
        EnterCriticalSection(&g_lock);
        g_menus[menu] = static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(name));
        LeaveCriticalSection(&g_lock);
    }
    return menu;
}

// Finds the loaded menu that the pop-up is, or whose direct submenu it is, and gives its resource
// number, or 0 when there is none. Entries are not removed when a menu is destroyed, hence the
// IsMenu check.
unsigned ResourceOf(HMENU popup) {
    unsigned id = 0;
    EnterCriticalSection(&g_lock);
    for (auto it = g_menus.begin(); it != g_menus.end(); ++it) {
        if (!IsMenu(it->first)) {
            continue;
        }
        const int count = GetMenuItemCount(it->first);
        for (int i = 0; i < count; ++i) {
            if (GetSubMenu(it->first, i) == popup) {
                id = it->second;
            }
        }
        if (it->first == popup) {
            id = it->second;
        }
    }
    LeaveCriticalSection(&g_lock);
    return id;
}

// The choice the scenario makes for an open menu, waited for on a thread of its own so that
// the menu's own loop runs meanwhile.
struct MenuChoice {
    // Written by the waiting thread: the command to deliver, or 0 for none.
    volatile LONG chosen = 0;
    // Set by the hook when the menu's loop is over; it stops the EndMenu calls.
    volatile LONG returned = 0;
};

// Uses a Link of its own because Ask holds the lock until the answer comes. On ProgramLink, a long
// "menu wait" would hold up the reports of all other hooks, "menu close" included. The answer
// "none" closes the menu without a choice.
DWORD WINAPI WaitForChoice(LPVOID parameter) {
    auto* choice = static_cast<MenuChoice*>(parameter);
    Link link;
    auto answer = link.Ask("menu wait");
    if (answer.size() >= 2 && answer[0] == "choose") {
        InterlockedExchange(&choice->chosen, static_cast<LONG>(ground::Number(answer[1])));
    } else if (answer.empty() || answer[0] != "none") {
        return 0; // the menu closed by itself
    }
    // The menu may not be up yet when the choice comes: end it once it is.
    for (int i = 0; i < 200 && choice->returned == 0; ++i) {
        // Repeated every 25 ms, up to 200 times, so for about five seconds at most.
        EndMenu();
        Sleep(25);
    }
    return 0;
}

// Reports the items, lets the real menu run while WaitForChoice may end it, then delivers the
// resulting command the way the caller asked for. Each item is sent as its id and a kind, "s" for
// a separator, "g" for greyed or disabled and "e" for enabled: an enabled item 1020 adds "
// 1020:e".
BOOL WINAPI HookTrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                               const RECT* rect) {
    std::string items;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        const UINT id = GetMenuItemID(menu, i);
        const char* kind = (state & MF_SEPARATOR)                ? "s"
                           : (state & (MF_GRAYED | MF_DISABLED)) ? "g"
                                                                 : "e";
        items += ' ';
        items += Number(id);
        items += ':';
        items += kind;
    }
    ProgramLink().Ask("menu open " + Number(ResourceOf(menu)) + items);
    MenuChoice choice;
    HANDLE waiter = CreateThread(nullptr, 0, WaitForChoice, &choice, 0, nullptr);
    // TPM_RETURNCMD is forced so that the pick comes back as a value and no message is posted yet;
    // the scenario's choice can then take its place.
    const UINT picked = static_cast<UINT>(
        g_trackPopupMenu(menu, flags | TPM_RETURNCMD, x, y, reserved, owner, rect));
    InterlockedExchange(&choice.returned, 1);
    // Sent before the wait below, since a waiter still blocked in "menu wait" needs an answer
    // before it can finish.
    ProgramLink().Ask("menu close");
    if (waiter != nullptr) {
        WaitForSingleObject(waiter, 10000);
        g_closeHandle(waiter);
    }
    const UINT command = choice.chosen != 0 ? static_cast<UINT>(choice.chosen) : picked;
    if (flags & TPM_RETURNCMD) {
        return static_cast<BOOL>(command);
    }
    // The caller did not ask for the command as a return value, so it gets the WM_COMMAND that the
    // forced flag held back.
    if (command != 0) {
        PostMessageA(owner, WM_COMMAND, command, 0);
    }
    return command != 0;
}

// Leaves *original at its starting value when the program does not import the function.
template <typename T>
void Patch(HMODULE module, const char* library, const char* function, T replacement, T* original) {
    void* was = PatchImport(module, library, function, reinterpret_cast<void*>(replacement));
    if (was != nullptr) {
        *original = reinterpret_cast<T>(was);
    }
}

} // namespace

Link& ProgramLink() {
    static Link link;
    return link;
}

// The lock comes first because a hook can be called as soon as its slot is replaced. Only the main
// program's import table is changed, so this library's own calls, such as those to CreateEventA
// and PostMessageA, still go directly to Windows.
void InstallProgramHooks() {
    InitializeCriticalSection(&g_lock);
    HMODULE program = GetModuleHandleA(nullptr);
    Patch(program, "KERNEL32.dll", "CreateFileA", &HookCreateFileA, &g_createFile);
    Patch(program, "KERNEL32.dll", "DeviceIoControl", &HookDeviceIoControl, &g_deviceIoControl);
    Patch(program, "KERNEL32.dll", "CloseHandle", &HookCloseHandle, &g_closeHandle);
    Patch(program, "KERNEL32.dll", "OutputDebugStringA", &HookOutputDebugStringA,
          &g_outputDebugString);
    Patch(program, "SHELL32.dll", "ShellExecuteA", &HookShellExecuteA, &g_shellExecute);
    Patch(program, "SHELL32.dll", "Shell_NotifyIconA", &HookShellNotifyIconA, &g_notifyIcon);
    Patch(program, "USER32.dll", "MessageBoxA", &HookMessageBoxA, &g_messageBox);
    Patch(program, "USER32.dll", "LoadMenuA", &HookLoadMenuA, &g_loadMenu);
    Patch(program, "USER32.dll", "TrackPopupMenu", &HookTrackPopupMenu, &g_trackPopupMenu);
}

} // namespace ground
