// Test support shared by every test program: dialogs from in-memory
// templates, a message pump, pixel capture with alpha, a message recorder,
// and control of the testbed's composition stand-in and theme completion.
#pragma once

#include <windows.h>
#include <uxtheme.h>

#include "testbed.h"

#include <functional>
#include <string>
#include <vector>

namespace glasstest {

// ---- Dialogs from in-memory templates -------------------------------------
struct ControlSpec {
    const wchar_t *className;  // "Button", "Static", ... or a class atom name
    const wchar_t *text;       // may be NULL
    DWORD style;               // WS_CHILD | WS_VISIBLE are added
    DWORD exStyle;
    short x, y, cx, cy;        // dialog units
    WORD id;
};

struct DialogSpec {
    DWORD style = WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_SETFONT;
    DWORD exStyle = 0;
    short cx = 200, cy = 150;  // dialog units
    const wchar_t *caption = L"Test";
    const wchar_t *font = L"MS Shell Dlg";
    WORD pointSize = 8;
};

// The extended in-memory template of such a dialog (WORD aligned; a
// property sheet page's template too).
std::vector<WORD> BuildDialogTemplate(const std::vector<ControlSpec> &controls, const DialogSpec &spec = DialogSpec());

// Modeless dialog, owned by nobody, from an extended in-memory template.
// dialogProc may be NULL (a procedure that handles nothing is used).
HWND CreateTestDialog(const std::vector<ControlSpec> &controls, const DialogSpec &spec = DialogSpec(),
                      DLGPROC dialogProc = NULL, LPARAM initParam = 0);

// A region of the test screen that no other running test process uses.
// Wine clips a window's painting wherever another process's window covers
// it, so test programs running side by side keep their windows apart: each
// process reserves one slot (kept until it exits) and its test windows are
// moved there. The top-left corner stays free for windows placed by default.
POINT ReservedScreenSlot();
// The slot's number; a child process started with VITRELLE_TEST_SCREEN_SLOT
// set to it uses the same slot.
int ReservedScreenSlotIndex();
// Moves a top-level window to this process's slot (offset by dx, dy).
void PlaceInReservedSlot(HWND window, int dx = 0, int dy = 0, UINT extraFlags = SWP_NOACTIVATE);

// Dispatches every queued message, posted ones included, and what the
// display still has for this thread, until nothing is left (or maxMs
// passes). Returns FALSE on time-out.
BOOL PumpUntilIdle(DWORD maxMs = 2000);

// Dispatches this thread's messages as they come until done() holds (or
// maxMs passes); asked again after every wake-up. Returns whether it held.
BOOL PumpUntil(const std::function<bool()> &done, DWORD maxMs);

// The top-level windows of a process (only the visible ones if visibleOnly).
std::vector<HWND> TopLevelWindowsOf(DWORD processId, bool visibleOnly);
// Pumps for the given time at least.
void PumpFor(DWORD ms);

// ---- The shared desktop ----------------------------------------------------
// The cursor, the foreground window and the focus are shared by every test
// program running on the display at the same time. A test that moves the
// cursor or needs the focus to stay where it put it says so to ctest (the
// resource lock "desktop", tests/CMakeLists.txt), which runs such tests one
// at a time; the others must not depend on either. Every test program keeps
// its windows to its screen slot, and a test that moved the cursor into it
// moves it out again, so that no other program's windows are under it.
// Moves the cursor to the screen's far corner if it is inside this
// process's slot.
void MoveCursorOutOfReservedSlot();
// Takes the focus out of a dialog made by CreateTestDialog (with its own
// procedure) and keeps it out (keep), or lets the dialog manager place it
// again (!keep). When the foreground window goes, Wine activates another
// program's window, maybe this dialog, and the dialog manager would then
// give the focus to the control it last had, or to the first one: a
// control's look would change under a test that left the focus nowhere.
// Kept out, the activation and the focus stay with the dialog window itself.
void KeepFocusOutOfDialog(HWND dialog, bool keep = true);

// ---- Pixels ---------------------------------------------------------------
// 32-bit BGRA pixels, top-down, alpha included (0xAARRGGBB as UINT32).
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<UINT32> data;
    UINT32 At(int x, int y) const { return data[size_t(y) * size_t(width) + size_t(x)]; }
    BYTE Alpha(int x, int y) const { return BYTE(At(x, y) >> 24); }
    bool Empty() const { return data.empty(); }
};

// Reads back what is on the window (GetDC + BitBlt into a 32-bit DIB).
// The rectangle is in the window's client coordinates; NULL means the whole
// client area.
Pixels CaptureClient(HWND window, const RECT *rect = NULL);
// A control's window rectangle, read back from its parent's client area.
Pixels CaptureControl(HWND control);
// Paints a window with UpdateWindow after invalidating it, pumps, captures.
Pixels RepaintAndCapture(HWND window, const RECT *rect = NULL);
// Writes pixels as PNG (through GDI+); for failure analysis.
BOOL SavePng(const Pixels &pixels, const wchar_t *path);
// Raw top-down BGRA files, as the snapshot tool writes them: the values
// alone, width * height of them. Reading gives nothing when the file is
// missing; deleteAfter removes it once read.
BOOL WriteRawPixels(const std::vector<UINT32> &pixels, const wchar_t *path);
std::vector<UINT32> ReadRawPixels(const wchar_t *path, bool deleteAfter = false);

// ---- Message recording ----------------------------------------------------
struct RecordedMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Subclasses a window with a recording procedure that forwards everything to
// the procedure it replaced. Install it before the library attaches, so that
// it becomes the library's previous procedure and records exactly what the
// library passes on.
class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder &) = delete;
    MessageRecorder &operator=(const MessageRecorder &) = delete;

    BOOL Attach(HWND window);   // several windows may share one recorder
    void Clear();
    const std::vector<RecordedMessage> &Messages() const { return m_messages; }
    std::vector<RecordedMessage> Of(UINT message) const;
    size_t Count(UINT message) const;
    bool Received(UINT message) const { return Count(message) != 0; }
    // The procedure that Attach replaced on window.
    WNDPROC Original(HWND window) const;

    // The recorder's own window procedure (for tests that compare procedures).
    static LRESULT CALLBACK RecordingProc(HWND, UINT, WPARAM, LPARAM);

private:
    struct Hooked { HWND window; WNDPROC original; };
    std::vector<Hooked> m_hooked;
    std::vector<RecordedMessage> m_messages;
};

// ---- The testbed: composition stand-in ------------------------------------
// Whether the testbed's dwmapi.dll is the one the process loads.
bool TestbedPresent();
// Switches composition through DwmEnableComposition (the stand-in notifies
// every top-level window and redraws it) and pumps until idle.
BOOL SetComposition(BOOL enabled);
BOOL CompositionEnabled();
// The margins last given to DwmExtendFrameIntoClientArea for window; FALSE
// when its frame was never extended.
BOOL GetFrameMargins(HWND window, MARGINS *margins);
// Makes one of "DwmIsCompositionEnabled", "DwmEnableComposition",
// "DwmExtendFrameIntoClientArea" fail with hr (S_OK clears the fault).
BOOL InjectDwmFault(const char *function, HRESULT hr);
void ClearDwmFaults();
// Calls made to the stand-in since the last reset: "Function" names in order.
std::vector<std::string> DwmCalls();
// The same calls with their window, argument and result.
std::vector<TestbedDwmCall> DwmCallDetails();
void ResetDwmCalls();

// The system the stand-in answers as (7601, 19045, 22621; see testbed.h):
// from 9200 on composition is on and stays on. ResetTestbed goes back to
// the start-up build, wallpaper and colorization.
BOOL SetSystemBuild(UINT build);
// A TestbedWallpaper; classic glass's colour and intensity (0 to 100).
BOOL SetWallpaper(int wallpaper);
BOOL SetColorization(COLORREF color, UINT intensity);
// The window's system backdrop type and immersive dark mode as set.
BOOL GetWindowLook(HWND window, DWORD *backdropType, BOOL *dark);

// ---- The testbed: glass snapshots -----------------------------------------
// The glass backdrop at a screen position (opaque 0xAARRGGBB).
UINT32 BackdropPixel(int x, int y);
// The window's client area as the desktop composes it: inside its glass
// (the margins it extended, while composition is on) the premultiplied
// pixels over the backdrop, elsewhere the pixels as painted; opaque.
// captured, if not NULL, receives the pixels read back before composing.
Pixels ComposeGlass(HWND window, Pixels *captured = NULL);
// The material the window's transparent client pixels show (opaque).
Pixels WindowBackdrop(HWND window);
// Writes that composition as PNG and/or raw top-down BGRA (NULL skips one).
BOOL SnapshotWindow(HWND window, const wchar_t *pngPath, const wchar_t *rawPath);

// ---- The testbed: theme completion ----------------------------------------
// uxtheme.dll as the library loads it (from the system directory), and its
// exports; GLASSTEST_UX(DrawThemeTextEx) is the function, typed.
HMODULE UxthemeModule();
template <typename T>
T UxthemeExport(const char *name)
{
    HMODULE module = UxthemeModule();
    return module ? reinterpret_cast<T>(reinterpret_cast<void (*)()>(GetProcAddress(module, name))) : NULL;
}
#define GLASSTEST_UX(name) glasstest::UxthemeExport<decltype(&::name)>(#name)

struct ThemeTextCall {
    int partId;
    int stateId;
    DWORD textFlags;
    DWORD optionFlags;
    int glowSize;
    std::wstring text;
    RECT rect;
};
// As while the themes service is stopped: every theme open of this process
// fails while stopped is TRUE (ResetTestbed starts them again).
void StopThemes(BOOL stopped);
// As on a system without dark variants of theme classes while refused is
// TRUE (ResetTestbed gives them back).
void RefuseDarkThemes(BOOL refused);
// Starts or stops recording DrawThemeTextEx calls of this process.
void RecordThemeText(BOOL enable);
std::vector<ThemeTextCall> ThemeTextCalls();
void ClearThemeTextCalls();

// ---- The testbed: child processes ----------------------------------------
// Runs the test named by filter (a --gtest_filter pattern) in a copy of this
// program under a name of its own, so that Wine's per-program DLL override
// dll=loadOrder ("" disables the module, "builtin" picks Wine's own) and the
// environment variable name=value (name may be NULL) apply to it alone.
// Returns the child's exit code (0: its tests passed), or 0xFFFFFFFF when it
// could not be started.
DWORD RunTestInChild(const wchar_t *filter, const wchar_t *dll, const wchar_t *loadOrder,
                     const wchar_t *name = NULL, const wchar_t *value = NULL);
// Whether this process is the child that RunTestInChild started for filter.
bool IsTestChild(const wchar_t *filter);

// Sets composition back on (its start-up state: on unless the process was
// started with VITRELLE_TESTBED_COMPOSITION=off), clears faults and
// recordings. Tests call it in their fixtures' SetUp.
void ResetTestbed();

}  // namespace glasstest
