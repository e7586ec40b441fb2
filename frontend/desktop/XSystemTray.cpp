/*
 * Asks the X screen's system tray to take an SDL window and reads what follows from raw X events.
 * RequestDock finds the tray as the owner of a per-screen selection and sends it the window's id;
 * MapChange then tells from the server's events whether the window is shown. WatchForTrays has to
 * select the root window's events before IsTrayAnnouncement can be given a tray's start.
 * ShapeWindow cuts the window to the picture's opaque pixels.
 */
#include "frontend/desktop/XSystemTray.h"

#include "frontend/desktop/TrayFace.h"
#include "frontend/desktop/XNative.h"

#include <X11/extensions/shape.h>

#include <optional>

namespace frontend::xtray {

namespace {

using xnative::Native;
using xnative::NativeWindow;

// The System Tray Protocol's request and XEmbed's info: the version we speak and the flag
// that has the embedder map the window.
constexpr long kSystemTrayRequestDock = 0;
constexpr long kXEmbedVersion = 0;
constexpr long kXEmbedMapped = 1L << 0;
constexpr int kFormat32 = 32;

// The tray's window may go away between the look-up and the request: an error then is the
// tray's absence, not a reason to end the program.
bool g_bXError = false;
int RecordXError(Display*, XErrorEvent*) {
    g_bXError = true;
    return 0;
}

// The selection is per screen: a window on screen 0 gives _NET_SYSTEM_TRAY_S0. When the window's
// attributes cannot be read, the display's default screen stands in.
Atom TraySelection(const NativeWindow& x) {
    XWindowAttributes attributes{};
    int screen = DefaultScreen(x.display);
    if (XGetWindowAttributes(x.display, x.window, &attributes) != 0) {
        screen = XScreenNumberOfScreen(attributes.screen);
    }
    const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
    return XInternAtom(x.display, selection.c_str(), False);
}

void SetXEmbedInfo(const NativeWindow& x) {
    const Atom info = XInternAtom(x.display, "_XEMBED_INFO", False);
    // Xlib takes format 32 data as an array of long, even where long has 64 bits, so the element
    // type must stay long.
    const long data[] = {kXEmbedVersion, kXEmbedMapped};
    XChangeProperty(x.display, x.window, info, info, kFormat32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data), 2);
}

} // namespace

DockRequest RequestDock(SDL_Window* window) {
    const auto x = Native(window);
    if (!x) {
        return DockRequest::NotX;
    }
    const Window manager = XGetSelectionOwner(x->display, TraySelection(*x));
    if (manager == None) {
        return DockRequest::NoTray;
    }
    SetXEmbedInfo(*x);
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = manager;
    request.xclient.message_type = XInternAtom(x->display, "_NET_SYSTEM_TRAY_OPCODE", False);
    request.xclient.format = kFormat32;
    request.xclient.data.l[0] = CurrentTime;
    request.xclient.data.l[1] = kSystemTrayRequestDock;
    request.xclient.data.l[2] = static_cast<long>(x->window);
    // X errors arrive late: this sync hands those of earlier requests to the old handler, so that
    // the flag cleared next records only the send's.
    XSync(x->display, False);
    g_bXError = false;
    const auto previous = XSetErrorHandler(RecordXError);
    XSendEvent(x->display, manager, False, NoEventMask, &request);
    // Waits until the server has dealt with the send; with the handler restored sooner, a late
    // error would reach the previous one and the flag would miss it.
    XSync(x->display, False);
    XSetErrorHandler(previous);
    return g_bXError ? DockRequest::NoTray : DockRequest::Sent;
}

void WatchForTrays(SDL_Window* window) {
    const auto x = Native(window);
    XWindowAttributes attributes{};
    if (!x || XGetWindowAttributes(x->display, x->window, &attributes) == 0) {
        return;
    }
    // Added to what this connection already asks of the root window (SDL's own).
    XWindowAttributes root{};
    XGetWindowAttributes(x->display, attributes.root, &root);
    // XSelectInput replaces this client's whole mask, so the present one is merged in;
    // StructureNotifyMask brings the MANAGER message that a starting tray sends to the root.
    XSelectInput(x->display, attributes.root, root.your_event_mask | StructureNotifyMask);
    XFlush(x->display);
}

bool IsTrayAnnouncement(SDL_Window* window, const SDL_SysWMmsg& message) {
    if (message.subsystem != SDL_SYSWM_X11) {
        return false;
    }
    const XEvent& event = message.msg.x11.event;
    if (event.type != ClientMessage || event.xclient.format != kFormat32) {
        return false;
    }
    const auto x = Native(window);
    // The message names the selection taken in data.l[1]; a manager of something else, or of
    // another screen's tray, is passed over.
    return x && event.xclient.message_type == XInternAtom(x->display, "MANAGER", False) &&
           static_cast<Atom>(event.xclient.data.l[1]) == TraySelection(*x);
}

// False means the window was unmapped; nullopt means the message says nothing about this window's
// mapping.
std::optional<bool> MapChange(SDL_Window* window, const SDL_SysWMmsg& message) {
    if (message.subsystem != SDL_SYSWM_X11) {
        return std::nullopt;
    }
    const XEvent& event = message.msg.x11.event;
    if (event.type != MapNotify && event.type != UnmapNotify) {
        return std::nullopt;
    }
    const auto x = Native(window);
    const Window changed = event.type == MapNotify ? event.xmap.window : event.xunmap.window;
    if (!x || changed != x->window) {
        return std::nullopt;
    }
    return event.type == MapNotify;
}

void ShapeWindow(SDL_Window* window, int width, int height, const std::vector<bool>& opaque) {
    const auto x = Native(window);
    int eventBase = 0;
    int errorBase = 0;
    // The mask needs one entry per pixel, 576 for 24 by 24; with another count the window keeps
    // its present shape.
    if (!x || width <= 0 || height <= 0 ||
        opaque.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) ||
        XShapeQueryExtension(x->display, &eventBase, &errorBase) == 0) {
        return;
    }
    std::vector<unsigned char> bits = ShapeBitmap(width, height, opaque);
    const Pixmap mask =
        XCreateBitmapFromData(x->display, x->window, reinterpret_cast<char*>(bits.data()),
                              static_cast<unsigned>(width), static_cast<unsigned>(height));
    XShapeCombineMask(x->display, x->window, ShapeBounding, 0, 0, mask, ShapeSet);
    XFreePixmap(x->display, mask);
    XFlush(x->display);
}

} // namespace frontend::xtray
