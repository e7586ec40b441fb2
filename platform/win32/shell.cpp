// The shell's notification area and program starts, the debugger output, and the ANSI
// code page. The machine's transcript records each of them.
#include "platform/win32/Desktop.h"

#include "platform/machine/Machine.h"
#include "platform/win32/codepage.h"
#include "platform/win32/debugapi.h"
#include "platform/win32/shellapi.h"

#include <algorithm>
#include <cstring>

using win32::Desktop;

namespace {

// ShellExecute's answers: above 32 is success.
constexpr std::uintptr_t kShellExecuteSuccess = 42;
// Returned as the instance handle; a value of 32 or less tells the caller that the start failed.
constexpr std::uintptr_t kShellExecuteFileNotFound = 2;
constexpr std::size_t kTipLengthV1 = 64;
constexpr UINT kCodePageWestern = 1252;
constexpr UINT kCodePageTraditionalChinese = 950;
constexpr UINT kCodePageSimplifiedChinese = 936;
constexpr BYTE kFirstLeadByte = 0x81;
constexpr BYTE kLastLeadByte = 0xFE;

// The first record layout has room for 64 tip characters, the later one for 128. strnlen stops at
// that room, so a tip that fills it without a terminator is still read within bounds.
std::string TipOf(const NOTIFYICONDATAA& data) {
    const std::size_t room =
        data.cbSize == NOTIFYICONDATAA_V1_SIZE ? kTipLengthV1 : sizeof data.szTip;
    return std::string(data.szTip, strnlen(data.szTip, room));
}

// Copies just the fields whose flag is set, so a modify that carries a new tip alone keeps the
// icon and the callback message. The flags add up over calls.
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

} // namespace

// An icon is identified by its window and id together. Adding needs a live window and a pair not
// yet in the tray; modify and delete need a pair that is there.
BOOL Shell_NotifyIconA(DWORD message, PNOTIFYICONDATAA data) {
    // cbSize must be one of the two 32-bit sizes or this build's own size of the record, which can
    // differ where handles are wider. It is checked first because TipOf picks the tip's length by
    // it.
    if (data == nullptr ||
        (data->cbSize != NOTIFYICONDATAA_V1_SIZE && data->cbSize != NOTIFYICONDATAA_V2_SIZE &&
         data->cbSize != sizeof(NOTIFYICONDATAA))) {
        return FALSE;
    }
    auto& desk = Desktop::Current();
    auto& tray = desk.m_tray;
    auto it = std::find_if(tray.begin(), tray.end(), [data](const win32::TrayIcon& icon) {
        return icon.hwnd == data->hWnd && icon.id == data->uID;
    });
    switch (message) {
    case NIM_ADD: {
        if (it != tray.end() || desk.FindLive(data->hWnd) == nullptr) {
            return FALSE;
        }
        // Starts with no flags and empty fields, so what the caller did not flag stays zero.
        win32::TrayIcon icon{data->hWnd, data->uID, 0, 0, nullptr, {}};
        Apply(icon, *data);
        tray.push_back(icon);
        desk.Record("tray add " + std::to_string(data->uID));
        return TRUE;
    }
    case NIM_MODIFY:
        if (it == tray.end()) {
            return FALSE;
        }
        Apply(*it, *data);
        return TRUE;
    case NIM_DELETE:
        if (it == tray.end()) {
            return FALSE;
        }
        tray.erase(it);
        desk.Record("tray delete " + std::to_string(data->uID));
        return TRUE;
    default:
        return FALSE;
    }
}

// Starts nothing: it records the request and answers 42 when a file was named, or 2 when the name
// is null or empty.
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
    desk.Record(line);
    // Read before the launch is moved into the list, as its strings can't be relied on afterwards.
    const bool named = !launch.file.empty();
    desk.m_shellLaunches.push_back(std::move(launch));
    return reinterpret_cast<HINSTANCE>(named ? kShellExecuteSuccess : kShellExecuteFileNotFound);
}

void OutputDebugStringA(LPCSTR text) {
    auto& desk = Desktop::Current();
    std::string line = text != nullptr ? text : "";
    // The transcript gets a quoted copy first, since the next line gives the raw text away to the
    // list.
    desk.Record("debug " + win32::Quote(line));
    desk.m_debugStrings.push_back(std::move(line));
}

// Western, 1252, is the answer while there is no current machine to ask for its language.
UINT GetACP() {
    return machine::HasCurrent() ? machine::Current().Lang().codePage : kCodePageWestern;
}

// Both ends of the range count. 0xA4 is a lead byte under code page 950 or 936, but not under
// 1252, which has single bytes alone.
BOOL IsDBCSLeadByteEx(UINT codePage, BYTE testChar) {
    const bool doubleByte =
        codePage == kCodePageTraditionalChinese || codePage == kCodePageSimplifiedChinese;
    return doubleByte && testChar >= kFirstLeadByte && testChar <= kLastLeadByte ? TRUE : FALSE;
}

BOOL IsDBCSLeadByte(BYTE testChar) {
    return IsDBCSLeadByteEx(GetACP(), testChar);
}
