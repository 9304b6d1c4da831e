// Subclassing core: records, attach and detach, binding lifetime, the
// renderer skeleton, the class dispatch, the entry points and the renderers.
// What renderers draw with has headers of its own: aerobufp.h (buffered
// paints), aerodraw.h (colours, outlines, lines, fills), aerotext.h
// (captions, fonts, glow text), aeroimag.h (images), aerofram.h (frames on
// glass); the glass dialog procedure is in aerodlg.h. Internal to the library.
#pragma once

#include <windows.h>
#include <uxtheme.h>
#include <commctrl.h>

#include "aeroglss.h"
#include "glass.h"

// Window property that holds a window's record.
#define GLASS_RECORD_PROPERTY L"VitrelleSubclass"
// Registered message: wParam 0 is a redraw request; the animation renderer
// adds commands of its own.
#define GLASS_REDRAW_MESSAGE L"VitrelleSubclassRedraw"

// Cooperation bits of SubclassRecord::flags.
#define SR_REDRAW_PENDING     0x01
#define SR_FRAMED             0x02
#define SR_BLACK_BACKGROUND   0x04
#define SR_WHITE_BACKGROUND   0x08
#define SR_PLAYING            0x10
#define SR_NO_FRAME_EXTENSION 0x20
#define SR_CARET_HIDDEN       0x40
#define SR_AVIFILE_INIT       0x80
// The renderer is asking the parent for colours in its own paint: the dialog
// asks for no redraw then.
#define SR_ASKING_COLORS      0x100
// Text on the backdrop is drawn light, without a glow (aerobkdp.h).
#define SR_DARK_TEXT          0x200
// A dialog's record: high contrast was on when the dialog last looked.
#define SR_HIGH_CONTRAST      0x400
// A property sheet's record (SubclassPropertySheetForGlass).
#define SR_PROPERTY_SHEET     0x800
// Control parts take the theme's dark variants where it has them: the
// dialog shows a material in dark mode (aerobkdp.h).
#define SR_DARK_PARTS         0x1000
// The library named the dark variant as the control's window theme
// (aerowthm.h); never copied into another record.
#define SR_DARK_WINDOW_THEME  0x2000

// The record of every taken-over window (LocalAlloc memory, zero-filled).
// A control's record starts as a byte copy of its parent's.
struct SubclassRecord {
    UINT32 flags;
    WNDPROC prevWndProc;
    DwmBinding *dwm;
    ThemeBinding *theme;
    UINT32 redrawMessage;
    INT32 lastValue;
    INT32 lastValue2;
    void *rendererState;
    // The theme's edit-border colour of a client-edge frame, asked once and
    // kept until the control's theme changes (WM_THEMECHANGED); valid while
    // edgeArgbKnown is TRUE. A new record starts without it.
    mutable UINT32 edgeArgb;
    mutable BOOL edgeArgbKnown;
    UINT32 dpi;          // the DPI a WM_DPICHANGED named (0: the system's answer)
    // The control's theme of keptThemeClass opened at keptThemeDpi
    // (GetKeptGlassTheme, aerodpi.h), kept until the theme changes
    // (WM_THEMECHANGED) or the record is freed. A new record starts without it.
    HTHEME keptTheme;
    LPCWSTR keptThemeClass;
    UINT32 keptThemeDpi;
    // What SetWindowTheme left on the control when the library named its
    // dark variant (SR_DARK_WINDOW_THEME).
    ULONG_PTR darkThemeMarks;
    // The control's last drawn picture (aerokept.h), kept until what it was
    // drawn from changes, the theme or the system colours change, or the
    // record is freed. A new record starts without it.
    void *keptPicture;
};

// The window's record: its property, or the record a library procedure of
// this thread holds for it while handling a message (RecordInHand).
SubclassRecord *GetSubclassRecord(HWND window);

// While a library procedure handles a message, the record it read for its
// window is in hand: what it sends to that window meanwhile (its font, its
// text, its state; a control's colour request to its dialog) and its checks
// that the record still stands find the record without reading the
// property again (a round trip to the window server under Wine). A record
// freed anywhere in the process makes every record in hand stale, and the
// property is read again.
class RecordInHand {
public:
    RecordInHand(HWND window, SubclassRecord *record);
    ~RecordInHand();

private:
    RecordInHand(const RecordInHand &);
    RecordInHand &operator=(const RecordInHand &);
};

// Attach and detach.
BOOL AttachSubclassRecord(HWND window, WNDPROC newProc, UINT32 extraFlags, const SubclassRecord *source);
// The window's parent: GetParent for a child window, NULL for a window that is
// no child (a top-level window, an owned pop-up included, whose GetParent
// is its owner).
HWND GetParentWindow(HWND window);
BOOL AttachControlSubclass(HWND control, WNDPROC newProc, UINT32 extraFlags);
BOOL DetachSubclassRecord(HWND window, WNDPROC installedProc, SubclassRecord *record);
// What the library holds for window (its property, its record, the record's
// reference to the bindings) freed, the procedures left as they are: for
// the last message a window gets (WM_NCDESTROY), when another procedure was
// installed over the library's and the detach is refused.
void FreeSubclassRecord(HWND window, SubclassRecord *record);

// Binding lifetime: the dialog's record and every control record copied from
// it hold one reference to the dialog's pair of bindings; the pair is
// released with the last record that names it.
BOOL CreateRecordBindings(SubclassRecord *record);
void RetainRecordBindings(const SubclassRecord *record);
void ReleaseRecordBindings(SubclassRecord *record);

// ---------------------------------------------------------------------------
// Renderer skeleton. A renderer describes its class once; its window
// procedure is one line:
//
//   static const GlassRendererClass g_buttonClass = {
//       GlassButtonWndProc, NULL, 0, ButtonMessage, NULL };
//   LRESULT CALLBACK GlassButtonWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
//   { return RunRendererSkeleton(&g_buttonClass, w, m, wp, lp); }
//
// RunRendererSkeleton fetches the record (and prevWndProc at once) and takes
// the message over on WM_DESTROY/WM_NCDESTROY, on one of the class's
// always-taken messages, when composition is on, or when the parent carries
// no record, tested in that order (the parent's record, the dearest test,
// is read only with composition off); everything else goes unchanged to the
// previous procedure. On WM_DESTROY/WM_NCDESTROY it calls the class's
// teardown (if any), detaches and passes the message on. Every other
// taken-over message goes to the class's handler.
struct GlassMessageContext {
    HWND window;
    SubclassRecord *record;
    WNDPROC prevWndProc;   // read on entry; the record may be freed meanwhile
};

typedef LRESULT (*GlassMessageHandler)(const GlassMessageContext *ctx, UINT message, WPARAM wParam,
                                       LPARAM lParam);
typedef void (*GlassTeardownHandler)(const GlassMessageContext *ctx);

struct GlassRendererClass {
    WNDPROC wndProc;                // the procedure the attach installs
    const UINT *alwaysTaken;        // messages taken over whatever the gate says
    UINT alwaysTakenCount;
    GlassMessageHandler onMessage;  // taken-over messages other than destruction
    GlassTeardownHandler onTeardown; // before the detach, may be NULL
};

LRESULT RunRendererSkeleton(const GlassRendererClass *cls, HWND window, UINT message, WPARAM wParam,
                            LPARAM lParam);

// Whether this thread's renderer of control is serving a redraw request
// (the registered message, wParam 0) now: whatever the control paints
// meanwhile is that repaint's own, and asks for no further one.
BOOL IsServingRedraw(HWND control);
// A renderer that repaints control for glass in the control's own paint
// serves its redraw there: what the control asks meanwhile posts nothing.
// Returns the control served before, for EndServingRedraw.
HWND BeginServingRedraw(HWND control);
void EndServingRedraw(HWND outer);

// The message to the previous procedure.
LRESULT PassToPrevious(const GlassMessageContext *ctx, UINT message, WPARAM wParam, LPARAM lParam);
// The record again, after the control's or the host's code ran: NULL when
// the window no longer carries ctx->record (destroyed, or detached, by a
// handler of a message the renderer passed on or sent).
SubclassRecord *GetLiveRecord(const GlassMessageContext *ctx);

// The previous procedure of a library procedure self reached without its
// record: the window class's own, or NULL (DefWindowProcW) when that is self.
WNDPROC FallbackProcedure(HWND window, WNDPROC self);

// The gate of every glass look: composition through the record's binding
// (FALSE when the record has none), and high contrast off. While the user
// has high contrast on, the library steps aside as while composition is
// off: the system's own colours and the plain look.
BOOL IsRecordCompositionEnabled(const SubclassRecord *record);
// Whether the user has high contrast on: SPI_GETHIGHCONTRAST, asked once
// and kept for the process until RefreshHighContrast.
BOOL IsHighContrastOn(void);
// Asks the system again (at the entry, and on the messages that follow a
// change of the setting: WM_SETTINGCHANGE, WM_SYSCOLORCHANGE,
// WM_THEMECHANGED); returns the answer.
BOOL RefreshHighContrast(void);
// Whether message is one the system sends when high contrast may have
// changed.
BOOL FollowsHighContrastChange(UINT message);

// The header strip a wizard sheet paints above its current page (a
// PSH_WIZARD97 sheet with PSH_HEADER), in the sheet's client coordinates;
// FALSE when the sheet shows none (aerosheet).
BOOL GetWizardHeaderRect(HWND sheet, RECT *header);

// ---------------------------------------------------------------------------
// Entry and dispatch.
struct ChildEnumContext {
    INT32 *errorSlot;
    UINT32 classFlags;
    HWND parent;
};

BOOL CALLBACK DispatchChildByClass(HWND child, LPARAM context);

// Takes over every child of parent (its children only, not theirs) whose
// whole class name is className, with attach. Returns the last attach's
// result, or initialResult when nothing matched.
BOOL AttachChildrenByClass(HWND parent, const wchar_t *className, BOOL (*attach)(HWND),
                              BOOL initialResult);

// ---------------------------------------------------------------------------
// Renderers: one attach function and one window procedure per class.
BOOL AttachButtonSubclass(HWND control);
LRESULT CALLBACK GlassButtonWndProc(HWND, UINT, WPARAM, LPARAM);
// The button renderer's theme state of a button part. For push buttons (and
// push-like check boxes and radio buttons) captured with hot gives the
// pressed look; for check boxes and radio buttons pressed does: the mouse
// button or the space bar holds the control down (BST_PUSHED).
int MapButtonThemeState(LONG_PTR style, BOOL hot, BOOL pressed, LRESULT checkState, int partId,
                        BOOL captured);
BOOL AttachStaticSubclass(HWND control);
LRESULT CALLBACK GlassStaticWndProc(HWND, UINT, WPARAM, LPARAM);
BOOL AttachEditSubclass(HWND control);
LRESULT CALLBACK GlassEditWndProc(HWND, UINT, WPARAM, LPARAM);
BOOL AttachComboBoxSubclass(HWND control);
LRESULT CALLBACK GlassComboBoxWndProc(HWND, UINT, WPARAM, LPARAM);
BOOL AttachComboBoxExSubclass(HWND control);
LRESULT CALLBACK GlassComboBoxExWndProc(HWND, UINT, WPARAM, LPARAM);
BOOL AttachListBoxSubclass(HWND control);
LRESULT CALLBACK GlassListBoxWndProc(HWND, UINT, WPARAM, LPARAM);
BOOL AttachListViewSubclass(HWND control);
LRESULT CALLBACK GlassListViewWndProc(HWND, UINT, WPARAM, LPARAM);
BOOL AttachHeaderSubclass(HWND control);
LRESULT CALLBACK GlassHeaderWndProc(HWND, UINT, WPARAM, LPARAM);
BOOL AttachTreeViewSubclass(HWND control);
LRESULT CALLBACK GlassTreeViewWndProc(HWND, UINT, WPARAM, LPARAM);
BOOL AttachTrackbarSubclass(HWND control);
LRESULT CALLBACK GlassTrackbarWndProc(HWND, UINT, WPARAM, LPARAM);
BOOL AttachUpDownSubclass(HWND control);
LRESULT CALLBACK GlassUpDownWndProc(HWND, UINT, WPARAM, LPARAM);
BOOL AttachProgressSubclass(HWND control);
LRESULT CALLBACK GlassProgressWndProc(HWND, UINT, WPARAM, LPARAM);
BOOL AttachDateTimePickSubclass(HWND control);
LRESULT CALLBACK GlassDateTimePickWndProc(HWND, UINT, WPARAM, LPARAM);
BOOL AttachIPAddressSubclass(HWND control);
LRESULT CALLBACK GlassIPAddressWndProc(HWND, UINT, WPARAM, LPARAM);
BOOL AttachAnimateSubclass(HWND control);
LRESULT CALLBACK GlassAnimateWndProc(HWND, UINT, WPARAM, LPARAM);
BOOL AttachTabSubclass(HWND control);
LRESULT CALLBACK GlassTabWndProc(HWND, UINT, WPARAM, LPARAM);
BOOL AttachRichEditSubclass(HWND control);
LRESULT CALLBACK GlassRichEditWndProc(HWND, UINT, WPARAM, LPARAM);
BOOL AttachScrollBarSubclass(HWND control);
LRESULT CALLBACK GlassScrollBarWndProc(HWND, UINT, WPARAM, LPARAM);
BOOL AttachToolbarSubclass(HWND control);
LRESULT CALLBACK GlassToolbarWndProc(HWND, UINT, WPARAM, LPARAM);
BOOL AttachLinkSubclass(HWND control);
LRESULT CALLBACK GlassLinkWndProc(HWND, UINT, WPARAM, LPARAM);
