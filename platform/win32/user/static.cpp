// The STATIC class: text, an icon or a bitmap. A static takes no mouse input unless it has
// SS_NOTIFY: the pointer over it belongs to the window beneath.
#include "platform/win32/user/Desktop.h"

namespace win32 {

namespace {

// The program's resources, as opposed to the system's (a null instance).
const HINSTANCE kProgramInstance = reinterpret_cast<HINSTANCE>(0x00400000);

// Control data kept apart from the Window record and fetched with ControlOf. The image may be a
// bitmap or an icon, and imageType alone says which, so the two must change together.
struct StaticState : ControlState {
    HANDLE image = nullptr;
    UINT imageType = IMAGE_BITMAP;
};

// The type is a number in the low style bits, not a set of flags. SS_ICON (3) and SS_BITMAP (14)
// share a bit, so the masked value has to be compared whole.
UINT TypeOf(const Window& w) {
    return w.style & SS_TYPEMASK;
}

bool IsImageType(const Window& w) {
    return TypeOf(w) == SS_ICON || TypeOf(w) == SS_BITMAP;
}

// Icon and bitmap statics take the size of their image unless told to keep their own.
void SizeToImage(Window& w, const StaticState& st) {
    if ((w.style & (SS_CENTERIMAGE | SS_REALSIZEIMAGE)) != 0 || st.image == nullptr) {
        return;
    }
    int width = 0;
    int height = 0;
    if (st.imageType == IMAGE_BITMAP) {
        BITMAP bm{};
        // On failure the rectangle stays as it was.
        if (GetObjectA(st.image, sizeof bm, &bm) == 0) {
            return;
        }
        width = bm.bmWidth;
        height = bm.bmHeight;
    } else {
        // An icon's size comes from its record in the object table, not from GetObjectA as a
        // bitmap's does.
        GdiObject* icon = Desktop::Current().Objects().Find(st.image);
        if (icon == nullptr) {
            return;
        }
        width = icon->width;
        height = icon->height;
    }
    // The top left corner stays put: a static at left 10 given an image 32 wide ends at right 42.
    // No size message is sent.
    w.rect.right = w.rect.left + width;
    w.rect.bottom = w.rect.top + height;
}

HANDLE SetImage(HWND hwnd, UINT type, HANDLE image) {
    Window* w = Desktop::Current().Windows().FindLive(hwnd);
    auto* st = ControlOf<StaticState>(hwnd);
    if (w == nullptr || st == nullptr) {
        return nullptr;
    }
    // The previous image is handed back and not deleted here.
    HANDLE old = st->image;
    st->image = image;
    st->imageType = type;
    // The size is settled before the invalidation, so the repaint is asked for with the new
    // rectangle in place.
    SizeToImage(*w, *st);
    InvalidateRect(hwnd, nullptr, TRUE);
    return old;
}

} // namespace

LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& desk = Desktop::Current();
    Window* w = desk.Windows().Find(hwnd);
    auto* st = ControlOf<StaticState>(hwnd);
    if (w == nullptr || st == nullptr) {
        return 0;
    }
    switch (message) {
    case WM_NCCREATE: {
        // CreateWindowExA leaves the record's text unset, so the default handling has to run
        // before w->text is read for an image number.
        LRESULT result = DefWindowProcA(hwnd, message, wParam, lParam);
        // A template names the image of an icon or bitmap static by its number.
        if (const UINT id = IsImageType(*w) ? ResourceNumberFromText(w->text) : 0; id != 0) {
            if (TypeOf(*w) == SS_ICON) {
                st->image = LoadIconA(kProgramInstance, MAKEINTRESOURCEA(id));
                st->imageType = IMAGE_ICON;
            } else {
                st->image = LoadBitmapA(kProgramInstance, MAKEINTRESOURCEA(id));
                st->imageType = IMAGE_BITMAP;
            }
            SizeToImage(*w, *st);
        }
        return result;
    }
    case WM_NCHITTEST:
        return (w->style & SS_NOTIFY) != 0 ? HTCLIENT : HTTRANSPARENT;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case STM_SETIMAGE:
        return reinterpret_cast<LRESULT>(
            SetImage(hwnd, static_cast<UINT>(wParam), reinterpret_cast<HANDLE>(lParam)));
    case STM_GETIMAGE:
        // The handle is given out only under the type it was set with: asking for IMAGE_ICON while
        // a bitmap is held gives 0.
        return st->imageType == wParam ? reinterpret_cast<LRESULT>(st->image) : 0;
    case STM_SETICON:
        return reinterpret_cast<LRESULT>(
            SetImage(hwnd, IMAGE_ICON, reinterpret_cast<HANDLE>(wParam)));
    case STM_GETICON:
        return st->imageType == IMAGE_ICON ? reinterpret_cast<LRESULT>(st->image) : 0;
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_SETTEXT: {
        LRESULT result = DefWindowProcA(hwnd, message, wParam, lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return result;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        // Painting an image static draws no pixels here: it notes on the window which image is
        // shown. The record is looked up again because BeginPaint can send messages.
        if (Window* painted = desk.Windows().FindLive(hwnd);
            painted != nullptr && IsImageType(*painted)) {
            if (st->imageType == IMAGE_BITMAP) {
                GdiObject* bitmap = desk.Objects().Find(st->image);
                painted->shownBitmap = static_cast<HBITMAP>(st->image);
                // A handle with no object behind it is noted with resource id 0.
                painted->shownBitmapId = bitmap != nullptr ? bitmap->resourceId : 0;
            } else {
                painted->shownIcon = static_cast<HICON>(st->image);
            }
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

} // namespace win32
