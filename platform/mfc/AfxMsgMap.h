// Message maps: a static table per class, searched in declaration order, then the base
// class's table. Each entry holds a small thunk that unpacks the message's parameters and
// calls the handler, so handlers keep their natural signatures.
//
// Handlers are named unqualified, in the style of the class library's first versions:
//     BEGIN_MESSAGE_MAP(CMyDlg, CDialog)
//         ON_WM_PAINT()
//         ON_COMMAND(1002, OnLogin)
//         ON_MESSAGE(WM_BUTTON_HOVER, OnButtonHover)
//     END_MESSAGE_MAP()
#pragma once

#include "platform/mfc/AfxTypes.h"
#include "platform/win32/winuser.h"

#define afx_msg

class CCmdTarget;

// Handlers of different signatures fit in one table because each is reached through this single
// type. For commands OnCmdMsg passes 0 for both parameters and ignores the result.
typedef LRESULT (*AFX_PMSGTHUNK)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);

// One row of a table. For a window message only nMessage and pfn count, and the other three are 0.
// For WM_COMMAND the code must equal nCode and the identifier must lie from nID to nLastID, both
// included. ON_COMMAND(1002, OnLogin) thus gives WM_COMMAND, 0, 1002, 1002 and a thunk.
struct AFX_MSGMAP_ENTRY {
    UINT nMessage;
    UINT nCode; // WM_COMMAND: the notification code; CN_COMMAND for menus and clicks
    UINT nID;   // WM_COMMAND: first and last command identifier
    UINT nLastID;
    AFX_PMSGTHUNK pfn; // null ends the table
};

struct AFX_MSGMAP {
    // Holds a function instead of the base map itself, because that map is a static local which is
    // built when the function is first called. Null marks the root class and ends the walk.
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    // Points to the first row. No length is stored, so a table without its closing row would send
    // the search past the end of the array.
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// BN_CLICKED is also 0, which is why an ON_COMMAND row answers the click of a button as well as a
// menu choice with the same identifier.
#define CN_COMMAND 0

// The virtual destructor lets an object be deleted through a pointer to any of its bases.
class CObject {
public:
    virtual ~CObject() = default;
};

// Base of the classes that own message maps. Both lookups start at the table of the object's real
// class and move up one base at a time, so the entry of a derived class hides one for the same
// message further up.
class CCmdTarget : public CObject {
public:
    // Runs the handler of a command (WM_COMMAND) if the tables have one.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo);

protected:
    // Static on purpose of the chain: a map names its base's version explicitly, so each link goes
    // to that class and no other. Linking through the virtual GetMessageMap would lead back to the
    // most derived table, and the walk would not end.
    static const AFX_MSGMAP* GetThisMessageMap();
    // Being virtual, it lets code in this class begin with the table of the derived object. A
    // class that declares no map of its own inherits this from its base and is simply passed over.
    virtual const AFX_MSGMAP* GetMessageMap() const;
    // The first entry for a message (not a command) in this class's tables and its bases'.
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT message) const;
};

// Goes in the body of a class whose map is written with BEGIN_MESSAGE_MAP, which defines both
// functions. It leaves the access at protected, so members declared after it need their own access
// specifier.
#define DECLARE_MESSAGE_MAP()                                                                      \
protected:                                                                                         \
    static const AFX_MSGMAP* GetThisMessageMap();                                                  \
    const AFX_MSGMAP* GetMessageMap() const override;

// Defines GetMessageMap, then opens GetThisMessageMap and leaves its array unfinished: the ON_
// macros add the rows and END_MESSAGE_MAP has to close it. The two aliases hand the class names
// on. ThisClass is what the thunks cast the target to, and TheBaseClass is what the closing macro
// links to, so neither has to be repeated in each entry.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                     \
    const AFX_MSGMAP* theClass::GetMessageMap() const {                                            \
        return GetThisMessageMap();                                                                \
    }                                                                                              \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                              \
        using ThisClass [[maybe_unused]] = theClass;                                               \
        using TheBaseClass = baseClass;                                                            \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

// Adds the row with the null thunk that stops the search, then closes the array and links it to
// the base. Both objects are static, so the returned pointer stays valid and repeated calls give
// the same map. A class with no entries still gets the closing row, and the search moves straight
// on to its base.
#define END_MESSAGE_MAP()                                                                          \
    { 0, 0, 0, 0, nullptr }                                                                        \
    }                                                                                              \
    ;                                                                                              \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]};  \
    return &messageMap;                                                                            \
    }

// A thunk: unpacks the parameters for one handler of ThisClass.
#define AFX_THUNK(...)                                                                             \
    [](CCmdTarget* pTarget, [[maybe_unused]] WPARAM wParam,                                        \
       [[maybe_unused]] LPARAM lParam) -> LRESULT {                                                \
        [[maybe_unused]] auto* pThis = static_cast<ThisClass*>(pTarget);                           \
        __VA_ARGS__                                                                                \
    }

// Signed coordinates packed in the long parameter.
#define AFX_MOUSE_POINT                                                                            \
    CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)))

// Commands and control notifications.
#define ON_COMMAND(id, memberFxn)                                                                  \
    {                                                                                              \
        WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(id),                      \
            AFX_THUNK(pThis->memberFxn(); return 0;)                                               \
    }                                                                                              \
    ,
// The row matches one notification code from one control, and the handler receives neither of
// them. A handler used for several controls therefore cannot tell from its arguments which one
// called. The macro supplies its own trailing comma, so entries are listed without separators.
#define ON_CONTROL(code, id, memberFxn)                                                            \
    {                                                                                              \
        WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id),         \
            AFX_THUNK(pThis->memberFxn(); return 0;)                                               \
    }                                                                                              \
    ,
// Gives the same row as ON_COMMAND for the same identifier, since both codes are 0. If a table
// holds both, the one listed first runs.
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
// The handler gets no index, so it has to ask the combo box for the current selection.
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
// The handler gets no text and has to read it from the edit control, which already holds the
// changed contents.
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)

// A message of the program's own: LRESULT memberFxn(WPARAM, LPARAM).
#define ON_MESSAGE(message, memberFxn)                                                             \
    { static_cast<UINT>(message), 0, 0, 0, AFX_THUNK(return pThis->memberFxn(wParam, lParam);) }   \
    ,

// Window messages, each with the handler signature of the class library.
#define ON_WM_CREATE()                                                                             \
    {                                                                                              \
        WM_CREATE, 0, 0, 0,                                                                        \
            AFX_THUNK(return pThis->OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam));)           \
    }                                                                                              \
    ,
// OnDestroy returns nothing, so the thunk supplies the 0 that marks the message as processed. The
// other handlers without a result are wrapped in the same way.
#define ON_WM_DESTROY()                                                                            \
    { WM_DESTROY, 0, 0, 0, AFX_THUNK(pThis->OnDestroy(); return 0;) }                              \
    ,
// A thunk has no means of reporting a message as unhandled, so if the window is to close, OnClose
// has to bring that about itself.
#define ON_WM_CLOSE()                                                                              \
    { WM_CLOSE, 0, 0, 0, AFX_THUNK(pThis->OnClose(); return 0;) }                                  \
    ,
// OnPaint gets no device context and should create a CPaintDC. Its BeginPaint clears the update
// region; while that region remains, the window keeps receiving WM_PAINT.
#define ON_WM_PAINT()                                                                              \
    { WM_PAINT, 0, 0, 0, AFX_THUNK(pThis->OnPaint(); return 0;) }                                  \
    ,
// The icon handle is itself the answer to this message, so it is converted and returned in place
// of 0.
#define ON_WM_QUERYDRAGICON()                                                                      \
    {                                                                                              \
        WM_QUERYDRAGICON, 0, 0, 0,                                                                 \
            AFX_THUNK(return reinterpret_cast<LRESULT>(pThis->OnQueryDragIcon());)                 \
    }                                                                                              \
    ,
// The system uses the low four bits of wParam, and the thunk passes them on. The handler must mask
// them before comparing: 0xF012 & 0xFFF0 gives 0xF010, which is SC_MOVE. lParam is also handed
// over unpacked.
#define ON_WM_SYSCOMMAND()                                                                         \
    {                                                                                              \
        WM_SYSCOMMAND, 0, 0, 0,                                                                    \
            AFX_THUNK(pThis->OnSysCommand(static_cast<UINT>(wParam), lParam); return 0;)           \
    }                                                                                              \
    ,
// The coordinates pass through short so that positions left of or above the client area stay
// negative. An lParam of 0x0005FFFE gives x = -2 and y = 5; without the cast x would be 65534.
// wParam holds the flags of the keys and buttons that are down.
#define ON_WM_MOUSEMOVE()                                                                          \
    {                                                                                              \
        WM_MOUSEMOVE, 0, 0, 0,                                                                     \
            AFX_THUNK(pThis->OnMouseMove(static_cast<UINT>(wParam), AFX_MOUSE_POINT); return 0;)   \
    }                                                                                              \
    ,
// The point is relative to the client area of the window, not to the screen, so it can be tested
// directly against client rectangles.
#define ON_WM_LBUTTONDOWN()                                                                        \
    {                                                                                              \
        WM_LBUTTONDOWN, 0, 0, 0,                                                                   \
            AFX_THUNK(pThis->OnLButtonDown(static_cast<UINT>(wParam), AFX_MOUSE_POINT); return 0;) \
    }                                                                                              \
    ,
// While the mouse is captured the button may be released outside the window, so the handler has to
// expect negative or too large coordinates and test the point before treating the release as a
// click.
#define ON_WM_LBUTTONUP()                                                                          \
    {                                                                                              \
        WM_LBUTTONUP, 0, 0, 0,                                                                     \
            AFX_THUNK(pThis->OnLButtonUp(static_cast<UINT>(wParam), AFX_MOUSE_POINT); return 0;)   \
    }                                                                                              \
    ,
// One handler serves the timers of the window and has to tell them apart by this identifier. It is
// kept as wide as a pointer, so no bits are lost.
#define ON_WM_TIMER()                                                                              \
    { WM_TIMER, 0, 0, 0, AFX_THUNK(pThis->OnTimer(static_cast<UINT_PTR>(wParam)); return 0;) }     \
    ,
// wParam tells the kind of resize, and lParam packs the new client size with the width in the low
// half: 0x01E00280 arrives as 640 by 480.
#define ON_WM_SIZE()                                                                               \
    {                                                                                              \
        WM_SIZE, 0, 0, 0,                                                                          \
            AFX_THUNK(pThis->OnSize(static_cast<UINT>(wParam), static_cast<short>(LOWORD(lParam)), \
                                    static_cast<short>(HIWORD(lParam)));                           \
                      return 0;)                                                                   \
    }                                                                                              \
    ,
// wParam is the window that loses the focus and may be null, so the handler must check the pointer
// before using it. The macro calls CWnd, which this header does not declare; the source that uses
// it has to include CWnd.h.
#define ON_WM_SETFOCUS()                                                                           \
    {                                                                                              \
        WM_SETFOCUS, 0, 0, 0,                                                                      \
            AFX_THUNK(pThis->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)));         \
                      return 0;)                                                                   \
    }                                                                                              \
    ,
// Here wParam is the window that receives the focus, the reverse of ON_WM_SETFOCUS, and it may be
// null too.
#define ON_WM_KILLFOCUS()                                                                          \
    {                                                                                              \
        WM_KILLFOCUS, 0, 0, 0,                                                                     \
            AFX_THUNK(pThis->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)));        \
                      return 0;)                                                                   \
    }                                                                                              \
    ,
// A status of 0 means the message comes from a ShowWindow call; other values give the reason, such
// as a change to the parent window.
#define ON_WM_SHOWWINDOW()                                                                         \
    {                                                                                              \
        WM_SHOWWINDOW, 0, 0, 0,                                                                    \
            AFX_THUNK(pThis->OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam));   \
                      return 0;)                                                                   \
    }                                                                                              \
    ,
// The handler's result is passed on because a nonzero answer says that the background has been
// erased. The CDC is a temporary wrapper that does not own the context, so it must not be kept
// after the handler returns.
#define ON_WM_ERASEBKGND()                                                                         \
    {                                                                                              \
        WM_ERASEBKGND, 0, 0, 0,                                                                    \
            AFX_THUNK(return pThis->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(wParam)));) \
    }                                                                                              \
    ,
// wParam is the identifier of the control to be drawn, or 0 for a menu. The structure belongs to
// the sender and is good only while the message is handled.
#define ON_WM_DRAWITEM()                                                                           \
    {                                                                                              \
        WM_DRAWITEM, 0, 0, 0,                                                                      \
            AFX_THUNK(pThis->OnDrawItem(static_cast<int>(wParam),                                  \
                                        reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));               \
                      return 0;)                                                                   \
    }                                                                                              \
    ,
// The data keeps the full width of a pointer because some events pass the address of a structure
// and others pass 0. The result is returned because a query event, such as a request to remove a
// device, is granted or refused by it.
#define ON_WM_DEVICECHANGE()                                                                       \
    {                                                                                              \
        WM_DEVICECHANGE, 0, 0, 0,                                                                  \
            AFX_THUNK(return pThis->OnDeviceChange(static_cast<UINT>(wParam),                      \
                                                   static_cast<ULONG_PTR>(lParam));)               \
    }                                                                                              \
    ,
