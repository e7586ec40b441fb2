/*
 * Opens and runs windows that stand for other programs: folder listings, two small tools and a
 * browser. Each opener first looks for a window of its kind that is already open; otherwise it
 * makes one through MakeOtherProcessWindow, adds the child controls and brings it to the top
 * without activating it. Folder windows place their rows again when resized. The tools' buttons
 * arrive in ToolProc, which passes a lock or unlock on to the program's main window. The path a
 * tool was started from is kept per machine under its window handle until that window is
 * destroyed.
 */
#include "platform/win32/programs/ShellWindows.h"

#include "platform/machine/Companions.h"
#include "platform/machine/Drives.h"
#include "platform/machine/Machine.h"
#include "platform/win32/driver.h"
#include "platform/win32/user/Desktop.h"

#include <algorithm>
#include <map>
#include <strings.h>
#include <vector>

namespace win32 {

namespace {

// Where the windows open: beside the program's centred window rather than over it, so a
// person sees both (folder and browser windows on the left, the tools on the right).
constexpr POINT kFolderAt{24, 24};
constexpr SIZE kFolderClient{300, 190};
constexpr POINT kBrowserAt{24, 284};
constexpr SIZE kBrowserClient{300, 120};
constexpr POINT kPcLockAt{712, 24};
constexpr POINT kFormatAt{712, 170};
constexpr SIZE kToolClient{260, 96};

// Rows of a folder window's list.
constexpr int kRowHeight = 16;
constexpr int kListMargin = 6;
constexpr int kDetailWidth = 80;
constexpr int kStatusHeight = 18;
// Also keeps the control IDs apart: names use 100 to 163 and details 200 to 263. More than 100
// rows would run the name IDs into the detail IDs.
constexpr int kMaxRows = 64;
constexpr int kFirstNameId = 100;
constexpr int kFirstDetailId = 200;
constexpr std::uint64_t kBytesPerKb = 1024;

// Tool windows: a text line and a row of buttons.
constexpr int kToolMargin = 10;
constexpr int kTextHeight = 16;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 24;
constexpr int kButtonGap = 7;
constexpr int kButtonTop = 62;

constexpr const char* kFolderClass = "CabinetWClass";
constexpr const char* kBrowserClass = "IEFrame";
constexpr const char* kPcLockClass = "KestrunWnd";
constexpr const char* kFormatClass = "DravmorWnd";

// No sizing border and no maximise box, so the tools' controls are placed once and need no layout
// on WM_SIZE.
constexpr DWORD kToolStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// What the shell keeps of the windows it opened: the file each tool was started from.
struct OtherProcessState {
    // Filled by the openers right after a tool window is made, and erased in ToolProc on
    // WM_DESTROY.
    std::map<HWND, std::string> toolPaths;
};

OtherProcessState& State() {
    return machine::Current().Extension<OtherProcessState>();
}

// A window class takes a system colour as its index plus one in place of a brush handle; the one
// keeps colour index 0 from reading as no brush.
HBRUSH SystemBrush(int color) {
    return HandleFrom<HBRUSH>(static_cast<std::uintptr_t>(color + 1));
}

// A top-level window of this class with this caption, if one is open.
HWND FindOpen(const char* className, const std::string& caption) {
    auto& desk = Desktop::Current();
    for (HWND hwnd : desk.Windows().TopLevel()) {
        const Window* w = desk.Windows().FindLive(hwnd);
        // The owner is checked as well as the class, so a window of the program's own is not taken
        // for a shell window. An empty caption matches any window of the class.
        if (w != nullptr && w->bOtherProcess && w->className == className &&
            (caption.empty() || w->text == caption)) {
            return hwnd;
        }
    }
    return nullptr;
}

// Brings an open window back: out of its minimised state and to the top.
void BringBack(HWND hwnd) {
    if (IsIconic(hwnd)) {
        ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    }
    // This is also what first shows a new window, since the openers create theirs without
    // WS_VISIBLE.
    SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

// A name that is already registered keeps its first procedure and background; the arguments of
// later calls are ignored.
void RegisterOnce(const char* name, WNDPROC proc, HBRUSH background) {
    auto& classes = Desktop::Current().Classes();
    if (classes.Find(name) != nullptr) {
        return;
    }
    WindowClass cls;
    cls.name = name;
    cls.proc = proc;
    cls.style = CS_DBLCLKS;
    cls.background = background;
    cls.bSystem = true;
    classes.Register(cls);
}

// Removable drive E gives "Removable Disk (E:)". Every kind without a case of its own is captioned
// as a local disk.
std::string DriveCaption(char letter) {
    const std::string suffix = std::string(" (") + letter + ":)";
    switch (machine::Current().GetDrives().KindOf(letter)) {
    case machine::DriveKind::Removable:
        return "Removable Disk" + suffix;
    case machine::DriveKind::CdRom:
        return "Compact Disc" + suffix;
    case machine::DriveKind::Remote:
        return "Network Drive" + suffix;
    default:
        return "Local Disk" + suffix;
    }
}

// ---- Folder windows --------------------------------------------------------------------

using FolderEntry = machine::Drives::FolderEntry;

// What a folder holds, folders first, each group by name without regard to case.
std::vector<FolderEntry> ListFolder(const std::string& path) {
    std::vector<FolderEntry> entries = machine::Current().GetDrives().ListFolder(path);
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
        if (a.bDirectory != b.bDirectory) {
            return a.bDirectory;
        }
        return strcasecmp(a.name.c_str(), b.name.c_str()) < 0;
    });
    return entries;
}

std::string DetailOf(const FolderEntry& entry) {
    if (entry.bDirectory) {
        return "File Folder";
    }
    // Rounds up to whole kilobytes: 1 byte shows as 1 KB and 1025 bytes as 2 KB, while an empty
    // file shows 0 KB.
    const std::uint64_t kb = (entry.size + kBytesPerKb - 1) / kBytesPerKb;
    return std::to_string(entry.size == 0 ? 0 : std::max<std::uint64_t>(kb, 1)) + " KB";
}

// Rows that fit above the status line show; the rest wait for a larger window.
void LayOutFolder(HWND hwnd) {
    RECT client{};
    GetClientRect(hwnd, &client);
    const int statusTop = client.bottom - kStatusHeight;
    MoveWindow(GetDlgItem(hwnd, kFolderStatusText), 0, statusTop, client.right, kStatusHeight,
               TRUE);
    for (int row = 0; row < kMaxRows; ++row) {
        HWND name = GetDlgItem(hwnd, kFirstNameId + row);
        HWND detail = GetDlgItem(hwnd, kFirstDetailId + row);
        // FillFolder numbers the rows without gaps, so the first missing name marks the end of the
        // list.
        if (name == nullptr) {
            break;
        }
        const int top = kListMargin + row * kRowHeight;
        // With a client height of 190 the status line starts at 172. Row 9 ends at 6 + 144 + 16 =
        // 166 and shows; row 10 would end at 182 and is hidden.
        const bool fits = top + kRowHeight <= statusTop;
        MoveWindow(name, kListMargin, top, client.right - 2 * kListMargin - kDetailWidth,
                   kRowHeight, TRUE);
        MoveWindow(detail, client.right - kListMargin - kDetailWidth, top, kDetailWidth, kRowHeight,
                   TRUE);
        ShowWindow(name, fits ? SW_SHOWNA : SW_HIDE);
        ShowWindow(detail, fits ? SW_SHOWNA : SW_HIDE);
    }
}

// The controls are made with empty rectangles, and LayOutFolder at the end gives them their
// places. The status line counts every entry, even when more than kMaxRows exist and the rows stop
// there.
void FillFolder(HWND hwnd, const std::string& path) {
    const auto entries = ListFolder(path);
    const std::string count = std::to_string(entries.size()) + " object(s)";
    // Made first, so it stays above the rows when the window is small.
    AddControl(hwnd, "STATIC", count, SS_SUNKEN | SS_NOPREFIX, RECT{}, kFolderStatusText);
    const int shown = std::min<int>(static_cast<int>(entries.size()), kMaxRows);
    for (int row = 0; row < shown; ++row) {
        const FolderEntry& entry = entries[static_cast<std::size_t>(row)];
        AddControl(hwnd, "STATIC", entry.name, SS_LEFT | SS_NOPREFIX, RECT{}, kFirstNameId + row);
        AddControl(hwnd, "STATIC", DetailOf(entry), SS_RIGHT | SS_NOPREFIX, RECT{},
                   kFirstDetailId + row);
    }
    LayOutFolder(hwnd);
}

LRESULT FolderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Minimising is left out because a minimised window has no client area to lay out, and every
    // row would be hidden.
    if (message == WM_SIZE && wParam != SIZE_MINIMIZED) {
        LayOutFolder(hwnd);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// ---- Tool windows ----------------------------------------------------------------------

RECT ButtonAt(int index) {
    // Buttons start at 10, 92 and 174. The third ends at 249, inside the tool's client width of
    // 260, so a fourth would not fit.
    const int left = kToolMargin + index * (kButtonWidth + kButtonGap);
    return RECT{left, kButtonTop, left + kButtonWidth, kButtonTop + kButtonHeight};
}

// Rows are 20 pixels apart: row 0 covers 10 to 26 and row 1 covers 30 to 46. A row 2 would end at
// 66 and run into the buttons, which start at 62.
RECT TextRow(int row) {
    const int top = kToolMargin + row * (kTextHeight + 4);
    return RECT{kToolMargin, top, kToolClient.cx - kToolMargin, top + kTextHeight};
}

// The PC-lock tool's word to the program's main window, with the tag both agreed on.
void TellProgram(HWND tool, bool bLocked) {
    auto& desk = Desktop::Current();
    const std::string& path = State().toolPaths[tool];
    HWND main = FindProgramMainWindow();
    // With no main window nothing is sent and the state text stays as it was, which is empty in a
    // tool that has just opened.
    if (main == nullptr) {
        desk.Record("program " + Quote(path) + " finds no Ombi window");
        return;
    }
    // Recorded before the send, so this entry stands ahead of whatever the program records while
    // it handles the message.
    desk.Record("program " + Quote(path) +
                " tells Ombi: " + (bLocked ? "pc locked" : "pc unlocked"));
    driver::SendFromOutside(main,
                            bLocked ? machine::kPcLockClosedMessage : machine::kPcLockOpenMessage,
                            machine::kPcLockTag, 0);
    SetDlgItemTextA(tool, kPcLockStateText, bLocked ? "The PC is locked." : "The PC is unlocked.");
}

// Serves both tools. The format window has only the Close button, so the lock commands come from
// the PC-lock window alone. Lock and Unlock use IDs 1 and 3, which leaves 2, IDCANCEL, to Close.
LRESULT ToolProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case kShellCloseButton:
            DestroyWindow(hwnd);
            return 0;
        case kPcLockLockButton:
            TellProgram(hwnd, true);
            return 0;
        case kPcLockUnlockButton:
            TellProgram(hwnd, false);
            return 0;
        default:
            return 0;
        }
    case WM_DESTROY:
        // Done here rather than at the Close button, so that closing from the caption drops the
        // path too and a later window with the same handle finds no old one.
        State().toolPaths.erase(hwnd);
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

// The flash disk the format tool works on: the first volume of a plugged disk's first unit.
std::string FormatTarget() {
    auto& drives = machine::Current().GetDrives();
    // Starts at C, which passes over the floppy letters A and B. The first letter whose volume is
    // on unit 0 wins; with none the result is empty, which OpenFormatWindow shows as no disk
    // found.
    for (char letter = 'C'; letter <= 'Z'; ++letter) {
        int unit = -1;
        if (drives.VolumeDisk(letter, &unit) != nullptr && unit == 0) {
            return DriveCaption(letter);
        }
    }
    return {};
}

} // namespace

// ---- Shared ------------------------------------------------------------------------------

bool IsOtherProcessWindow(HWND hwnd) {
    // Goes through the root, so a button or text inside a shell window counts as well. A handle
    // with no live root gives false.
    auto& desk = Desktop::Current();
    const Window* root = desk.Windows().FindLive(desk.Windows().RootOf(hwnd));
    return root != nullptr && root->bOtherProcess;
}

HWND FindProgramMainWindow() {
    auto& desk = Desktop::Current();
    for (HWND hwnd : desk.Windows().TopLevel()) {
        const Window* w = desk.Windows().FindLive(hwnd);
        if (w != nullptr && !w->bQuiet && !w->bOtherProcess &&
            w->text == machine::kOmbiWindowCaption) {
            return hwnd;
        }
    }
    return nullptr;
}

void RegisterShellClass(const char* className, WNDPROC proc, HBRUSH background) {
    RegisterOnce(className, proc, background);
}

HWND MakeOtherProcessWindow(const char* className, WNDPROC proc, HBRUSH background,
                            const std::string& caption, DWORD style, POINT at, SIZE client,
                            DWORD exStyle) {
    auto& desk = Desktop::Current();
    RegisterOnce(className, proc, background);
    // CreateWindowExA takes the outer size, so the borders and caption are added to the client
    // size asked for.
    const RECT insets = NonClientInsets(style, exStyle);
    // Raised for this one creation only; left on, it would still be in force when the program
    // makes its own windows. The new window stays hidden unless the style has WS_VISIBLE, so
    // callers can add controls before showing it.
    desk.Shell().SetMakingOtherProcessWindows(true);
    HWND hwnd =
        CreateWindowExA(exStyle, className, caption.c_str(), style, at.x, at.y,
                        client.cx + insets.left + insets.right,
                        client.cy + insets.top + insets.bottom, nullptr, nullptr, nullptr, nullptr);
    desk.Shell().SetMakingOtherProcessWindows(false);
    return hwnd;
}

// The rectangle is in the parent's client coordinates and is turned from edges into a position and
// size. A child window takes its ID through the menu parameter, hence the cast.
HWND AddControl(HWND parent, const char* className, const std::string& text, DWORD style, RECT rect,
                int id) {
    return CreateWindowExA(0, className, text.c_str(), WS_CHILD | WS_VISIBLE | style, rect.left,
                           rect.top, rect.right - rect.left, rect.bottom - rect.top, parent,
                           HandleFrom<HMENU>(static_cast<std::uintptr_t>(id)), nullptr, nullptr);
}

std::string FolderCaption(const std::string& path) {
    std::string trimmed = path;
    // Stops at three characters so that a root such as "E:\" keeps its backslash.
    // "E:\Data\Photos\" loses its last one and ends up as "Photos".
    while (trimmed.size() > 3 && trimmed.back() == '\\') {
        trimmed.pop_back();
    }
    if (trimmed.size() <= 3 && machine::Drives::DriveLetterOf(trimmed) != 0) {
        return DriveCaption(machine::Drives::DriveLetterOf(trimmed));
    }
    const std::size_t slash = trimmed.find_last_of('\\');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

// ---- The windows -------------------------------------------------------------------------

void OpenFolderWindow(const std::string& path) {
    const std::string caption = FolderCaption(path);
    // A window found by its caption comes back with the rows it already has; the folder is listed
    // only when a window is made.
    if (HWND open = FindOpen(kFolderClass, caption)) {
        BringBack(open);
        return;
    }
    HWND hwnd = MakeOtherProcessWindow(kFolderClass, FolderProc, SystemBrush(COLOR_WINDOW), caption,
                                       WS_OVERLAPPEDWINDOW, kFolderAt, kFolderClient);
    if (hwnd == nullptr) {
        return;
    }
    FillFolder(hwnd, path);
    BringBack(hwnd);
}

void OpenPcLockWindow(const std::string& path) {
    // The class alone decides, so there is one PC-lock window at a time. A second start reuses it
    // with the path it was first given, and locks again.
    HWND hwnd = FindOpen(kPcLockClass, {});
    if (hwnd == nullptr) {
        hwnd = MakeOtherProcessWindow(kPcLockClass, ToolProc, SystemBrush(COLOR_BTNFACE),
                                      "Kestrun PC Lock", kToolStyle, kPcLockAt, kToolClient);
        if (hwnd == nullptr) {
            return;
        }
        // Has to be stored before TellProgram runs below, which reads the path for its record.
        State().toolPaths[hwnd] = path;
        AddControl(hwnd, "STATIC", "", SS_LEFT | SS_NOPREFIX, TextRow(0), kPcLockStateText);
        AddControl(hwnd, "BUTTON", "&Lock", BS_PUSHBUTTON | WS_TABSTOP, ButtonAt(0),
                   kPcLockLockButton);
        AddControl(hwnd, "BUTTON", "&Unlock", BS_PUSHBUTTON | WS_TABSTOP, ButtonAt(1),
                   kPcLockUnlockButton);
        AddControl(hwnd, "BUTTON", "Close", BS_PUSHBUTTON | WS_TABSTOP, ButtonAt(2),
                   kShellCloseButton);
    }
    BringBack(hwnd);
    // The tool locks the PC as it starts.
    TellProgram(hwnd, true);
}

void OpenFormatWindow(const std::string& path) {
    // An open window keeps the disk named when it was made, but the run is recorded either way.
    // Only a failed creation leaves no record.
    if (HWND open = FindOpen(kFormatClass, {})) {
        BringBack(open);
        Desktop::Current().Record("program " + Quote(path) + " ran");
        return;
    }
    HWND hwnd = MakeOtherProcessWindow(kFormatClass, ToolProc, SystemBrush(COLOR_BTNFACE),
                                       "Dravmor Format", kToolStyle, kFormatAt, kToolClient);
    if (hwnd == nullptr) {
        return;
    }
    State().toolPaths[hwnd] = path;
    const std::string disk = FormatTarget();
    AddControl(hwnd, "STATIC",
               disk.empty() ? "No flash disk found." : "Disk to format:", SS_LEFT | SS_NOPREFIX,
               TextRow(0), 0);
    // The disk has a control of its own, so its name can be read by ID; the text is empty when
    // there is no disk.
    AddControl(hwnd, "STATIC", disk, SS_LEFT | SS_NOPREFIX, TextRow(1), kFormatDiskText);
    AddControl(hwnd, "BUTTON", "Close", BS_PUSHBUTTON | WS_TABSTOP, ButtonAt(2), kShellCloseButton);
    BringBack(hwnd);
    Desktop::Current().Record("program " + Quote(path) + " ran");
}

void OpenBrowserWindow(const std::string& address) {
    HWND hwnd = FindOpen(kBrowserClass, {});
    if (hwnd == nullptr) {
        hwnd =
            MakeOtherProcessWindow(kBrowserClass, DefWindowProcA, SystemBrush(COLOR_WINDOW),
                                   "Web Browser", WS_OVERLAPPEDWINDOW, kBrowserAt, kBrowserClient);
        if (hwnd == nullptr) {
            return;
        }
        AddControl(hwnd, "STATIC", "Address", SS_LEFT | SS_NOPREFIX, RECT{8, 10, 60, 26}, 0);
        AddControl(hwnd, "STATIC", "", SS_LEFT | SS_NOPREFIX | SS_SUNKEN, RECT{62, 8, 292, 28},
                   kBrowserAddressText);
        AddControl(hwnd, "STATIC", "This simulated PC has no network: the page is not loaded.",
                   SS_LEFT | SS_NOPREFIX, RECT{8, 44, 292, 92}, 0);
    }
    // Outside the creation branch, so a browser that is already open shows the new address as
    // well.
    SetDlgItemTextA(hwnd, kBrowserAddressText, address.c_str());
    BringBack(hwnd);
}

} // namespace win32
