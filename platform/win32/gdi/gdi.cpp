// Painting, device contexts and the drawing objects. Nothing is drawn: painting keeps the
// windows' update state, and a blit into a window records which bitmap its surface shows,
// which the front ends present.
#include "platform/win32/user/Desktop.h"

#include "platform/win32/bytes.h"
#include "platform/win32/kernel.h"
#include "platform/win32/restable.h"
#include "platform/win32/winnls.h"

#include <cstdlib>
#include <vector>

using win32::Desktop;
using win32::GdiObject;
using win32::Window;

namespace {

constexpr DWORD kErrorResourceNotFound = 1814;

// Bitmap file: the file header, then the information header.
constexpr std::size_t kBmpSignatureOffset = 0;
constexpr std::size_t kBmpInfoHeaderOffset = 14;
constexpr std::size_t kBmpWidthOffset = kBmpInfoHeaderOffset + 4;
constexpr std::size_t kBmpHeightOffset = kBmpInfoHeaderOffset + 8;
constexpr std::size_t kBmpBitCountOffset = kBmpInfoHeaderOffset + 14;
// The bit count is the last field read, two bytes at offset 28, so a file of 30 bytes or more
// covers every header read in LoadBitmapA.
constexpr std::size_t kBmpMinimumSize = kBmpBitCountOffset + 2;
// Icon file: a directory of images; the first entry's width and height bytes.
constexpr std::size_t kIcoTypeOffset = 2;
constexpr std::size_t kIcoCountOffset = 4;
constexpr std::size_t kIcoFirstWidthOffset = 6;
constexpr std::size_t kIcoFirstHeightOffset = 7;
constexpr std::size_t kIcoMinimumSize = 8;
constexpr WORD kIcoTypeIcon = 1;
// A width or height byte of 0 in an icon directory means 256.
constexpr int kIcoSizeZero = 256;
constexpr UINT kFirstSystemIcon = 32512;
constexpr UINT kLastSystemIcon = 32516;

// Neither reader checks bounds; the caller must have compared the file's size with the minimum
// first.
std::uint16_t ReadU16(std::span<const std::uint8_t> b, std::size_t at) {
    return win32::GetLe16(b.data() + at);
}

std::int32_t ReadI32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::int32_t>(win32::GetLe32(b.data() + at));
}

// Null also when no machine is current: objects may outlive their machine.
GdiObject* ObjectOfKind(const void* handle, GdiObject::Kind kind) {
    Desktop* desk = Desktop::CurrentOrNull();
    GdiObject* o = desk != nullptr ? desk->Objects().Find(handle) : nullptr;
    // A handle of another kind is treated like an unknown one, so a bitmap passed as a device
    // context gives null.
    return o != nullptr && o->kind == kind ? o : nullptr;
}

// Every call adds a new object, which stays in the table until ReleaseDC or DeleteDC forgets it. A
// null window makes a context that belongs to no window.
HDC NewDc(HWND window) {
    GdiObject dc{GdiObject::Kind::Dc};
    dc.window = window;
    return static_cast<HDC>(Desktop::Current().Objects().Add(dc));
}

// Icons of the program and of the system are shared: loading one twice gives one handle.
HICON SharedIcon(UINT id, bool system, int width, int height, std::span<const std::uint8_t> bytes) {
    auto& desk = Desktop::Current();
    // The lookup ignores language and size, so the first load of a number settles the image that
    // later loads get.
    if (void* loaded = desk.Objects().FindLoadedIcon(id, system)) {
        return static_cast<HICON>(loaded);
    }
    GdiObject icon{GdiObject::Kind::Icon};
    icon.resourceId = id;
    icon.bSystem = system;
    icon.width = width;
    icon.height = height;
    icon.bytes = bytes;
    return static_cast<HICON>(desk.Objects().Add(icon));
}

// Sends WM_PAINT directly instead of waiting for the message loop, parent before children. The
// window procedures run inside this call and may destroy windows, so no Window pointer is trusted
// across a send.
void PaintNow(Desktop& desk, HWND hwnd, bool allChildren) {
    Window* w = desk.Windows().FindLive(hwnd);
    if (w == nullptr || !win32::IsShown(hwnd)) {
        return;
    }
    if (w->bNeedsPaint) {
        win32::SendToWindow(hwnd, WM_PAINT, 0, 0);
        // The flags are cleared here as well as in BeginPaint, so a procedure that handles
        // WM_PAINT without calling BeginPaint is not left marked for painting.
        if (Window* painted = desk.Windows().Find(hwnd)) {
            painted->bNeedsPaint = false;
            painted->bNeedsErase = false;
        }
    }
    if (!allChildren) {
        return;
    }
    w = desk.Windows().FindLive(hwnd);
    if (w == nullptr) {
        return;
    }
    // The list is copied because painting one child may add or remove others. A child destroyed
    // before its turn is caught by the lookup at the start of its own call.
    const std::vector<HWND> children = w->children;
    for (HWND child : children) {
        PaintNow(desk, child, true);
    }
}

} // namespace

namespace win32 {

// Only sets flags and sends nothing, so the child list cannot change during the walk. Hidden
// windows are marked too, and PaintNow passes over them while they are not shown.
void InvalidateTree(HWND hwnd, bool erase, bool allChildren) {
    auto& desk = Desktop::Current();
    Window* w = desk.Windows().FindLive(hwnd);
    if (w == nullptr) {
        return;
    }
    w->bNeedsPaint = true;
    // An erase asked for earlier survives a later invalidation that does not ask for one.
    w->bNeedsErase = w->bNeedsErase || erase;
    if (!allChildren) {
        return;
    }
    for (HWND child : w->children) {
        InvalidateTree(child, erase, true);
    }
}

} // namespace win32

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint) {
    auto& desk = Desktop::Current();
    Window* w = desk.Windows().FindLive(hwnd);
    if (w == nullptr || paint == nullptr) {
        return nullptr;
    }
    // The erase flag is read before both flags are cleared, and they are cleared before the erase
    // message goes out, so an invalidation made by its handler is kept. The window pointer is not
    // used after that send, since the handler may destroy the window.
    const bool erase = w->bNeedsErase;
    w->bNeedsPaint = false;
    w->bNeedsErase = false;
    *paint = PAINTSTRUCT{};
    paint->hdc = NewDc(hwnd);
    // No update region is kept, so the area to paint is the whole client area.
    GetClientRect(hwnd, &paint->rcPaint);
    paint->fErase = TRUE;
    if (erase) {
        const UINT message = IsIconic(hwnd) ? WM_ICONERASEBKGND : WM_ERASEBKGND;
        LRESULT erased =
            win32::SendToWindow(hwnd, message, reinterpret_cast<WPARAM>(paint->hdc), 0);
        // A nonzero answer means the procedure erased the background itself; zero leaves that to
        // the painting code.
        paint->fErase = erased == 0 ? TRUE : FALSE;
    }
    return paint->hdc;
}

// BeginPaint has already cleared the update state, so only the device context is left to give
// back. A second call with the same record returns FALSE because the handle is gone.
BOOL EndPaint(HWND, const PAINTSTRUCT* paint) {
    return paint != nullptr ? ReleaseDC(nullptr, paint->hdc) : FALSE;
}

HDC GetDC(HWND hwnd) {
    if (hwnd != nullptr && Desktop::Current().Windows().FindLive(hwnd) == nullptr) {
        return nullptr;
    }
    return NewDc(hwnd);
}

int ReleaseDC(HWND, HDC dc) {
    if (ObjectOfKind(dc, GdiObject::Kind::Dc) == nullptr) {
        return 0;
    }
    Desktop::Current().Objects().Forget(dc);
    return 1;
}

BOOL InvalidateRect(HWND hwnd, LPCRECT, BOOL erase) {
    auto& desk = Desktop::Current();
    if (hwnd == nullptr) {
        // With no window given, every top-level window and all its descendants are marked,
        // whatever their clipping style.
        for (HWND top : desk.Windows().TopLevel()) {
            win32::InvalidateTree(top, erase != FALSE, true);
        }
        return TRUE;
    }
    Window* w = desk.Windows().FindLive(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    // A window with WS_CLIPCHILDREN does not paint over its children, so they keep their state.
    // The style is consulted only for the window named here; below it the whole tree is marked.
    win32::InvalidateTree(hwnd, erase != FALSE, (w->style & WS_CLIPCHILDREN) == 0);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, LPCRECT) {
    Window* w = Desktop::Current().Windows().FindLive(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    w->bNeedsPaint = false;
    w->bNeedsErase = false;
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
    auto& desk = Desktop::Current();
    if (desk.Windows().FindLive(hwnd) == nullptr) {
        return FALSE;
    }
    // Children are left out, and a window that is hidden or has nothing to paint gets no message.
    PaintNow(desk, hwnd, false);
    return TRUE;
}

BOOL RedrawWindow(HWND hwnd, LPCRECT, HRGN, UINT flags) {
    auto& desk = Desktop::Current();
    // The targets are held in a separate list because RDW_UPDATENOW runs window procedures that
    // may destroy windows. A target gone by its turn ends the loop with FALSE, and those after it
    // are not handled.
    std::vector<HWND> targets;
    if (hwnd == nullptr) {
        targets = desk.Windows().TopLevel();
    } else {
        targets.push_back(hwnd);
    }
    for (HWND target : targets) {
        Window* w = desk.Windows().FindLive(target);
        if (w == nullptr) {
            return FALSE;
        }
        // RDW_ALLCHILDREN wins over RDW_NOCHILDREN; with neither, children are included unless the
        // window clips them.
        const bool children = (flags & RDW_ALLCHILDREN) != 0 ||
                              ((flags & RDW_NOCHILDREN) == 0 && (w->style & WS_CLIPCHILDREN) == 0);
        // Invalidating comes before the immediate paint, so one call with both flags marks the
        // windows and then paints them.
        if ((flags & RDW_INVALIDATE) != 0) {
            win32::InvalidateTree(target, (flags & RDW_ERASE) != 0, children);
        }
        if ((flags & RDW_VALIDATE) != 0) {
            ValidateRect(target, nullptr);
        }
        if ((flags & RDW_UPDATENOW) != 0) {
            PaintNow(desk, target, children);
        }
    }
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL) {
    Window* w = Desktop::Current().Windows().FindLive(hwnd);
    if (w == nullptr || !w->bNeedsPaint) {
        if (rect != nullptr) {
            *rect = RECT{};
        }
        return FALSE;
    }
    if (rect != nullptr) {
        // Asking does not validate: the flags stay set, and the rectangle is again the whole
        // client area.
        GetClientRect(hwnd, rect);
    }
    return TRUE;
}

int FillRect(HDC dc, LPCRECT, HBRUSH) {
    return ObjectOfKind(dc, GdiObject::Kind::Dc) != nullptr ? 1 : 0;
}

BOOL DrawIcon(HDC dc, int, int, HICON icon) {
    GdiObject* target = ObjectOfKind(dc, GdiObject::Kind::Dc);
    if (target == nullptr || ObjectOfKind(icon, GdiObject::Kind::Icon) == nullptr) {
        return FALSE;
    }
    if (Window* w = Desktop::Current().Windows().FindLive(target->window)) {
        w->shownIcon = icon;
    }
    return TRUE;
}

HDC CreateCompatibleDC(HDC) {
    return NewDc(nullptr);
}

BOOL DeleteDC(HDC dc) {
    return ReleaseDC(nullptr, dc);
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    GdiObject* target = ObjectOfKind(dc, GdiObject::Kind::Dc);
    if (target == nullptr) {
        return nullptr;
    }
    // A handle that is not in the table passes this test, so the null returned by a context's
    // first selection can be handed back to deselect the bitmap.
    GdiObject* selected = Desktop::Current().Objects().Find(object);
    if (selected != nullptr && selected->kind != GdiObject::Kind::Bitmap) {
        return nullptr; // brushes and others draw nothing here
    }
    HGDIOBJ old = target->selected;
    target->selected = object;
    return old;
}

BOOL DeleteObject(HGDIOBJ object) {
    Desktop* desk = Desktop::CurrentOrNull();
    GdiObject* o = desk != nullptr ? desk->Objects().Find(object) : nullptr;
    // Only bitmaps and brushes are deleted here: device contexts go through ReleaseDC or DeleteDC,
    // and icons are shared. System colour brushes are not in the table, so they give FALSE as
    // well.
    if (o == nullptr || o->kind == GdiObject::Kind::Dc || o->kind == GdiObject::Kind::Icon) {
        return FALSE;
    }
    desk->Objects().Forget(object);
    return TRUE;
}

int GetObjectA(HGDIOBJ object, int size, LPVOID buffer) {
    GdiObject* o = ObjectOfKind(object, GdiObject::Kind::Bitmap);
    if (o == nullptr) {
        return 0;
    }
    if (buffer == nullptr) {
        return static_cast<int>(sizeof(BITMAP));
    }
    if (size < static_cast<int>(sizeof(BITMAP))) {
        return 0;
    }
    auto* bm = static_cast<BITMAP*>(buffer);
    *bm = BITMAP{};
    bm->bmWidth = o->width;
    bm->bmHeight = o->height;
    bm->bmPlanes = 1;
    bm->bmBitsPixel = static_cast<WORD>(o->bitsPerPixel);
    // Rows are padded to 32 bits: 5 pixels at 24 bits are 120 bits, which take 4 double words, or
    // 16 bytes.
    bm->bmWidthBytes = ((o->width * o->bitsPerPixel + 31) / 32) * 4;
    return static_cast<int>(sizeof(BITMAP));
}

BOOL BitBlt(HDC dest, int, int, int, int, HDC source, int, int, DWORD) {
    GdiObject* to = ObjectOfKind(dest, GdiObject::Kind::Dc);
    GdiObject* from = ObjectOfKind(source, GdiObject::Kind::Dc);
    if (to == nullptr || from == nullptr) {
        return FALSE;
    }
    // Deleting a bitmap does not deselect it, so the selected handle is looked up again; a deleted
    // one makes the blit fail.
    GdiObject* bitmap = ObjectOfKind(from->selected, GdiObject::Kind::Bitmap);
    if (bitmap == nullptr) {
        return FALSE;
    }
    // Position, size and raster operation play no part: any blit that succeeds replaces the bitmap
    // the window shows.
    if (Window* w = Desktop::Current().Windows().FindLive(to->window)) {
        w->shownBitmap = static_cast<HBITMAP>(from->selected);
        w->shownBitmapId = bitmap->resourceId;
    }
    return TRUE;
}

HBRUSH CreateSolidBrush(COLORREF color) {
    GdiObject brush{GdiObject::Kind::Brush};
    brush.color = color;
    return static_cast<HBRUSH>(Desktop::Current().Objects().Add(brush));
}

HBRUSH GetSysColorBrush(int index) {
    // The handle is just the colour index plus one, so index 5 gives 6. It adds no object and
    // needs no deleting.
    return win32::HandleFrom<HBRUSH>(static_cast<std::uintptr_t>(index + 1));
}

HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name) {
    // Resources are found by number only, so a name that is a real string pointer is refused.
    if (instance == nullptr || name == nullptr || !IS_INTRESOURCE(name)) {
        SetLastError(kErrorResourceNotFound);
        return nullptr;
    }
    const UINT id = LOWORD(reinterpret_cast<ULONG_PTR>(name));
    const WORD lang = GetThreadUILanguage();
    const auto* resource = win32::res::FindBitmap(id, lang);
    // The size test comes first, so the signature bytes are read only when they exist.
    if (resource == nullptr || resource->bytes.size() < kBmpMinimumSize ||
        resource->bytes[kBmpSignatureOffset] != 'B' ||
        resource->bytes[kBmpSignatureOffset + 1] != 'M') {
        SetLastError(kErrorResourceNotFound);
        return nullptr;
    }
    const auto bytes = resource->bytes;
    GdiObject bitmap{GdiObject::Kind::Bitmap};
    bitmap.resourceId = id;
    bitmap.lang = lang;
    bitmap.width = ReadI32(bytes, kBmpWidthOffset);
    bitmap.height = std::abs(ReadI32(bytes, kBmpHeightOffset)); // negative: rows top down
    bitmap.bitsPerPixel = ReadU16(bytes, kBmpBitCountOffset);
    bitmap.bytes = bytes;
    // Unlike icons, bitmaps are not shared: each load adds a new object, which the caller releases
    // with DeleteObject.
    return static_cast<HBITMAP>(Desktop::Current().Objects().Add(bitmap));
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
    if (name == nullptr || !IS_INTRESOURCE(name)) {
        SetLastError(kErrorResourceNotFound);
        return nullptr;
    }
    const UINT id = LOWORD(reinterpret_cast<ULONG_PTR>(name));
    // No instance means a system icon, accepted by its number alone and given the standard size
    // with no image bytes.
    if (instance == nullptr) {
        if (id < kFirstSystemIcon || id > kLastSystemIcon) {
            SetLastError(kErrorResourceNotFound);
            return nullptr;
        }
        return SharedIcon(id, true, win32::ScreenMetrics::kIcon, win32::ScreenMetrics::kIcon, {});
    }
    const auto* resource = win32::res::FindIcon(id, GetThreadUILanguage());
    if (resource == nullptr || resource->bytes.size() < kIcoMinimumSize ||
        ReadU16(resource->bytes, kIcoTypeOffset) != kIcoTypeIcon ||
        ReadU16(resource->bytes, kIcoCountOffset) == 0) {
        SetLastError(kErrorResourceNotFound);
        return nullptr;
    }
    const auto bytes = resource->bytes;
    const int width = bytes[kIcoFirstWidthOffset] != 0 ? bytes[kIcoFirstWidthOffset] : kIcoSizeZero;
    const int height =
        bytes[kIcoFirstHeightOffset] != 0 ? bytes[kIcoFirstHeightOffset] : kIcoSizeZero;
    return SharedIcon(id, false, width, height, bytes);
}

HCURSOR LoadCursorA(HINSTANCE, LPCSTR name) {
    if (name == nullptr || !IS_INTRESOURCE(name)) {
        return nullptr;
    }
    // The instance is ignored and any number is accepted. Cursors are stored as system icons, so a
    // cursor and a system icon with the same number share one handle.
    return SharedIcon(LOWORD(reinterpret_cast<ULONG_PTR>(name)), true, win32::ScreenMetrics::kIcon,
                      win32::ScreenMetrics::kIcon, {});
}

BOOL DestroyIcon(HICON icon) {
    // Icons from LoadIcon are shared and stay.
    return ObjectOfKind(icon, GdiObject::Kind::Icon) != nullptr ? TRUE : FALSE;
}
