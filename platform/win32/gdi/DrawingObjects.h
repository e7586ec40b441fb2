// The drawing objects by handle: bitmaps, icons, device contexts and brushes.
#pragma once

#include "platform/win32/wingdi.h"
#include "platform/win32/winuser.h"

#include <cstdint>
#include <map>
#include <span>

namespace win32 {

struct GdiObject {
    enum class Kind { Bitmap, Icon, Dc, Brush };
    explicit GdiObject(Kind k) : kind(k) {}
    Kind kind;
    UINT resourceId = 0; // bitmaps and icons loaded from resources
    WORD lang = 0;
    bool bSystem = false; // the system's own icons and cursors
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    std::span<const std::uint8_t> bytes; // the whole resource file
    HWND window = nullptr;               // a window's device context
    HGDIOBJ selected = nullptr;          // bitmap selected into a memory device context
    COLORREF color = 0;
};

class DrawingObjects {
public:
    GdiObject* Find(const void* handle);
    // The object gets a handle no window, menu or drawing object had before.
    void* Add(GdiObject object);
    void Forget(const void* handle);
    // An icon loaded from resources before; null when it was not.
    void* FindLoadedIcon(UINT resourceId, bool bSystem) const;
    void Clear() { m_objects.clear(); }

private:
    std::map<std::uintptr_t, GdiObject> m_objects;
};

} // namespace win32
