/*
 * Support code for window tests: it builds dialogs in memory, gives a test process its own part of
 * the screen, pumps messages, reads pixels back, records window messages and drives the testbed's
 * dwmapi and uxtheme modules. Testbed functions are looked up by export name when called, so their
 * absence shows as a failure value or a call without effect. State is shared in three places: the
 * slot table between processes, the hook list within one process, and the settings and logs inside
 * the testbed modules. Window work belongs on the thread that owns the windows, since the pumps
 * serve the calling thread's queue.
 */
#include "glasstest.h"

#include <commctrl.h>
#include <gdiplus.h>

#include <string.h>
#include <wchar.h>

#include "readback.h"
#include "testbed.h"

namespace glasstest {

// ---------------------------------------------------------------------------
// Dialogs from in-memory templates

namespace {

// Collects a dialog template as 16-bit words. Word alignment follows from that, and only the DWORD
// alignment of the items needs a step of its own.
class TemplateWriter {
public:
    void Word(WORD value) { m_words.push_back(value); }
    void Dword(DWORD value)
    {
        // Low word first, as a DWORD lies in memory on Windows.
        Word(LOWORD(value));
        Word(HIWORD(value));
    }
    void Short(short value) { Word(static_cast<WORD>(value)); }
    void String(const wchar_t *text)
    {
        // A null text leaves just the terminator, the template's form of an empty string.
        if (text)
            for (; *text; ++text)
                Word(static_cast<WORD>(*text));
        Word(0);
    }
    void AlignDword()
    {
        // An odd number of words ends halfway through a DWORD: 13 words are 26 bytes and get
        // padded to 28.
        if (m_words.size() % 2)
            Word(0);
    }
    const std::vector<WORD> &Words() const { return m_words; }

private:
    std::vector<WORD> m_words;
};

// Window property whose presence tells PlainDialogProc to keep the focus away from the controls;
// KeepFocusOutOfDialog sets and removes it.
const wchar_t FOCUS_OUT_PROP[] = L"VitrelleTestFocusOut";

// Stands in when CreateTestDialog is given no procedure. For the two focus messages, a nonzero
// result tells the dialog manager that the message is dealt with.
INT_PTR CALLBACK PlainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    // Handled here, the dialog manager does not move the focus to a control.
    case WM_ACTIVATE:
        return LOWORD(wParam) != WA_INACTIVE && GetPropW(dialog, FOCUS_OUT_PROP);
    case WM_SETFOCUS:
        return GetPropW(dialog, FOCUS_OUT_PROP) != NULL;
    case WM_NCDESTROY:
        // Properties have to be taken off a window before it is gone, and this is its last
        // message.
        RemovePropW(dialog, FOCUS_OUT_PROP);
        return FALSE;
    default:
        return FALSE;
    }
}

// Registers the common control classes. A template naming a class that is not registered makes the
// creation of the whole dialog fail.
void InitControlsOnce()
{
    static bool done;
    if (done)
        return;
    INITCOMMONCONTROLSEX icc = { sizeof(icc), ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_USEREX_CLASSES |
                                                  ICC_INTERNET_CLASSES | ICC_STANDARD_CLASSES |
                                                  ICC_PROGRESS_CLASS | ICC_ANIMATE_CLASS };
    InitCommonControlsEx(&icc);
    done = true;
}

}  // namespace

std::vector<WORD> BuildDialogTemplate(const std::vector<ControlSpec> &controls, const DialogSpec &spec)
{
    DWORD style = spec.style;
    // The style bit and the font fields written further down must agree. With the bit set and no
    // fields, the dialog manager would read the first control as a font. DS_SHELLFONT contains the
    // DS_SETFONT bit, so both are cleared.
    if (spec.font)
        style |= DS_SETFONT;
    else
        style &= ~static_cast<DWORD>(DS_SETFONT | DS_SHELLFONT);

    TemplateWriter t;
    t.Word(1);       // dlgVer
    t.Word(0xFFFF);  // signature: extended template
    t.Dword(0);      // helpID
    t.Dword(spec.exStyle);
    t.Dword(style);
    // Must equal the number of items the loop below writes, because the dialog manager reads that
    // many.
    t.Word(static_cast<WORD>(controls.size()));
    // The position stays 0, 0 here; CreateTestDialog moves the finished window.
    t.Short(0);
    t.Short(0);
    t.Short(spec.cx);
    t.Short(spec.cy);
    t.Word(0);  // no menu
    t.Word(0);  // standard dialog class
    t.String(spec.caption);
    if (style & DS_SETFONT) {
        t.Word(spec.pointSize);
        t.Word(FW_NORMAL);
        t.Word(0);  // italic, charset
        t.String(spec.font);
    }
    for (const ControlSpec &c : controls) {
        // Items of an extended template start on DWORD boundaries, while the strings before them
        // can end on any word.
        t.AlignDword();
        t.Dword(0);  // helpID
        t.Dword(c.exStyle);
        // Child and visible are added here, so a spec need not name them and cannot leave a
        // control hidden by omitting WS_VISIBLE.
        t.Dword(c.style | WS_CHILD | WS_VISIBLE);
        t.Short(c.x);
        t.Short(c.y);
        t.Short(c.cx);
        t.Short(c.cy);
        t.Dword(c.id);
        t.String(c.className);
        t.String(c.text);
        t.Word(0);  // no creation data
    }
    return t.Words();
}

// Creates a modeless dialog without an owner, so the caller has to pump its messages and destroy
// it. WM_INITDIALOG has already run when the window is moved to its slot, so a procedure sees the
// template's position first. Returns NULL on failure.
HWND CreateTestDialog(const std::vector<ControlSpec> &controls, const DialogSpec &spec, DLGPROC dialogProc,
                      LPARAM initParam)
{
    InitControlsOnce();
    std::vector<WORD> words = BuildDialogTemplate(controls, spec);
    HWND dialog = CreateDialogIndirectParamW(GetModuleHandleW(NULL),
                                             reinterpret_cast<const DLGTEMPLATE *>(words.data()), NULL,
                                             dialogProc ? dialogProc : PlainDialogProc, initParam);
    if (dialog)
        PlaceInReservedSlot(dialog);
    return dialog;
}

// Slots of the test screen (the scripts start Xvfb at 5600 x 5040): a grid
// of kSlotWidth x kSlotHeight rectangles, wide enough for a dialog and its
// plain twin side by side; the top-left ones stay free for windows placed by
// default.
static const int kSlotWidth = 1400;
// Four columns of 1400 make 5600 and six rows of 840 make 5040, the whole test screen. A change to
// the grid has to keep to that size.
static const int kSlotHeight = 840;
static const int kSlotColumns = 4;
static const int kSlotRows = 6;
// Leaves out slots 0 and 4, the two top ones of the first column.
static const int kFreeRows = 2;  // of the first column

// Lies in memory shared by the test processes. New mapping pages are zero, which is why 0 stands
// for a free slot. Programs running at the same time must agree on this layout.
struct SlotTable {
    DWORD owner[kSlotColumns * kSlotRows];  // process id, 0 when free
};

// A process that cannot be opened counts as ended, which lets ClaimSlot take over its entry.
static BOOL IsProcessRunning(DWORD pid)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return FALSE;
    DWORD code = 0;
    BOOL running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

// Tries an inherited slot first, then the shared table, then a number derived from the process id.
// Nothing gives a slot back: an entry becomes free once its owner is found to have ended.
static int ClaimSlot()
{
    // A child started to stand in the same place as its parent shares its slot.
    WCHAR inherited[16];
    DWORD length = GetEnvironmentVariableW(L"VITRELLE_TEST_SCREEN_SLOT", inherited, 16);
    // A length of 16 or more means the value did not fit the buffer. A number outside the grid is
    // passed over as well.
    if (length > 0 && length < 16) {
        int slot = _wtoi(inherited);
        if (slot >= 0 && slot < kSlotColumns * kSlotRows)
            return slot;
    }
    // The mapping stays open for the process's life, so the table outlives
    // every single test program while any of them runs.
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE, 0, sizeof(SlotTable),
                                        L"Local\\VitrelleTestScreenSlots");
    // The lock makes finding a free entry and writing the id into it one step, so two programs
    // starting together cannot take the same entry.
    HANDLE lock = CreateMutexW(NULL, FALSE, L"Local\\VitrelleTestScreenSlotsLock");
    SlotTable *table = mapping ? static_cast<SlotTable *>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0)) : NULL;
    int claimed = -1;
    // A lock abandoned by a program that died holding it is accepted too, as the wait then still
    // hands over ownership.
    if (table && lock && WaitForSingleObject(lock, 10000) != WAIT_TIMEOUT) {
        DWORD self = GetCurrentProcessId();
        for (int i = 0; i < kSlotColumns * kSlotRows && claimed < 0; i++) {
            if (i % kSlotColumns == 0 && i / kSlotColumns < kFreeRows)
                continue;
            DWORD owner = table->owner[i];
            // An entry with this process's own id can be left over from an ended process whose id
            // was used again.
            if (owner == 0 || owner == self || !IsProcessRunning(owner)) {
                table->owner[i] = self;
                claimed = i;
            }
        }
        ReleaseMutex(lock);
    }
    if (lock)
        CloseHandle(lock);
    // Process ids are multiples of 4, hence the division. Id 400 gives 100, modulo 16 is 4, plus
    // the 8 slots of the first two rows is slot 12. Two programs can meet in one slot this way.
    if (claimed < 0) {
        // No table or every slot taken: a slot by process id, as before.
        claimed = kFreeRows * kSlotColumns + int(GetCurrentProcessId() / 4 % DWORD(kSlotColumns * (kSlotRows - kFreeRows)));
    }
    return claimed;
}

// The slot is claimed once and remembered, so the windows of one process and the cursor check
// agree on the place.
int ReservedScreenSlotIndex()
{
    static int slot = -1;
    if (slot < 0)
        slot = ClaimSlot();
    return slot;
}

POINT ReservedScreenSlot()
{
    int slot = ReservedScreenSlotIndex();
    // Slot 6 is column 2, row 1 and begins at 2810, 850. The inset of 10 is taken off again in
    // MoveCursorOutOfReservedSlot.
    POINT origin = { (slot % kSlotColumns) * kSlotWidth + 10, (slot / kSlotColumns) * kSlotHeight + 10 };
    return origin;
}

// dx and dy shift the window inside the slot, for example to put a twin beside it. Size and
// stacking order stay; SWP_NOACTIVATE has to come in through extraFlags if the window must not be
// activated.
void PlaceInReservedSlot(HWND window, int dx, int dy, UINT extraFlags)
{
    POINT origin = ReservedScreenSlot();
    SetWindowPos(window, NULL, origin.x + dx, origin.y + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | extraFlags);
}

std::vector<HWND> TopLevelWindowsOf(DWORD processId, bool visibleOnly)
{
    struct Search {
        DWORD pid;
        bool visibleOnly;
        std::vector<HWND> found;
    } search = { processId, visibleOnly, {} };
    // A lambda without captures converts to the callback pointer, so the search travels through
    // param. It returns TRUE throughout because the enumeration has to reach the last window.
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            Search *s = reinterpret_cast<Search *>(param);
            DWORD pid = 0;
            GetWindowThreadProcessId(window, &pid);
            if (pid == s->pid && (!s->visibleOnly || IsWindowVisible(window)))
                s->found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Returns TRUE when the queue has run empty or a quit message was met, FALSE when the time ran out
// first. The limit is looked at between messages, so one slow handler can exceed it.
BOOL PumpUntilIdle(DWORD maxMs)
{
    DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // The quit message is posted again for the loop outside. Returning at once keeps
                // this loop from fetching it a second time.
                PostQuitMessage(static_cast<int>(msg.wParam));
                return TRUE;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            // Checked after each message, so a window that keeps posting to itself cannot hold the
            // loop. The unsigned difference stays right when the tick count wraps to 0.
            if (GetTickCount() - start > maxMs)
                return FALSE;
        }
        // A wait of no time takes in what the display has sent this thread
        // meanwhile; idle when nothing came of it.
        if (MsgWaitForMultipleObjectsEx(0, NULL, 0, QS_ALLINPUT, MWMO_INPUTAVAILABLE) == WAIT_TIMEOUT)
            return TRUE;
        if (GetTickCount() - start > maxMs)
            return FALSE;
    }
}

// The queue is pumped before done is asked, so the condition is tested at least once even with a
// limit of 0.
BOOL PumpUntil(const std::function<bool()> &done, DWORD maxMs)
{
    DWORD start = GetTickCount();
    for (;;) {
        PumpUntilIdle(maxMs);
        if (done())
            return TRUE;
        DWORD elapsed = GetTickCount() - start;
        if (elapsed >= maxMs)
            return FALSE;
        // Sleeps until input arrives or the remaining time is over. The loop then pumps and asks
        // done once more before giving up.
        MsgWaitForMultipleObjects(0, NULL, FALSE, maxMs - elapsed, QS_ALLINPUT);
    }
}

// Serves messages for the whole time given, even when the queue is empty in between, which suits
// animations and timers.
void PumpFor(DWORD ms)
{
    DWORD start = GetTickCount();
    for (;;) {
        DWORD elapsed = GetTickCount() - start;
        if (elapsed >= ms)
            break;
        // A window that posts as fast as it is served must not hold the
        // pump past its time.
        MSG msg;
        while (GetTickCount() - start < ms && PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        elapsed = GetTickCount() - start;
        if (elapsed >= ms)
            break;
        MsgWaitForMultipleObjects(0, NULL, FALSE, ms - elapsed, QS_ALLINPUT);
    }
    // Takes in what the last messages left behind, under the limit of PumpUntilIdle itself.
    PumpUntilIdle();
}

// ---------------------------------------------------------------------------
// The shared desktop

void KeepFocusOutOfDialog(HWND dialog, bool keep)
{
    if (!keep) {
        RemovePropW(dialog, FOCUS_OUT_PROP);
        return;
    }
    // The value 1 is a mere marker: GetPropW returns NULL for a missing property, so it must not
    // be 0.
    SetPropW(dialog, FOCUS_OUT_PROP, reinterpret_cast<HANDLE>(1));
    // GetFocus knows the focus of the calling thread, so this has to run on the dialog's thread.
    // The property works on later activations; a focus already inside is removed here.
    HWND focus = GetFocus();
    if (focus && (focus == dialog || IsChild(dialog, focus)))
        SetFocus(NULL);
}

// A cursor resting over the slot could give controls their hot look and change captured pixels.
void MoveCursorOutOfReservedSlot()
{
    POINT origin = ReservedScreenSlot();
    // The rectangle is the full slot without the inset. PtInRect leaves out the right and bottom
    // edges, so neighbouring slots do not overlap.
    RECT slot = { origin.x - 10, origin.y - 10, origin.x - 10 + kSlotWidth, origin.y - 10 + kSlotHeight };
    POINT cursor;
    if (GetCursorPos(&cursor) && PtInRect(&slot, cursor))
        SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
}

// ---------------------------------------------------------------------------
// Pixels

Pixels CaptureClient(HWND window, const RECT *rect)
{
    Pixels pixels;
    RECT area;
    if (rect)
        area = *rect;
    else if (!GetClientRect(window, &area))
        return pixels;
    int width = area.right - area.left;
    int height = area.bottom - area.top;
    if (width <= 0 || height <= 0)
        return pixels;
    HDC windowDC = GetDC(window);
    if (!windowDC)
        return pixels;
    std::vector<UINT32> data(size_t(width) * size_t(height));
    // Size and data are filled in together after the read has worked, so a failure cannot leave a
    // size without pixels.
    if (ReadBackPixels(windowDC, area.left, area.top, width, height, data.data())) {
        pixels.width = width;
        pixels.height = height;
        pixels.data.swap(data);
    }
    ReleaseDC(window, windowDC);
    return pixels;
}

Pixels CaptureControl(HWND control)
{
    HWND parent = GetParent(control);
    // GetParent returns the owner for a popup, so the style decides whether this is a child. Other
    // windows are captured by their own client area.
    if (!parent || (GetWindowLongPtrW(control, GWL_STYLE) & WS_CHILD) == 0)
        return CaptureClient(control);
    RECT rect;
    if (!GetWindowRect(control, &rect))
        return Pixels();
    // Mapping both corners in one call lets the system keep left and right in order when the
    // parent is mirrored. The rectangle covers the control's whole window, its border included.
    MapWindowPoints(NULL, parent, reinterpret_cast<POINT *>(&rect), 2);
    return CaptureClient(parent, &rect);
}

Pixels RepaintAndCapture(HWND window, const RECT *rect)
{
    InvalidateRect(window, NULL, TRUE);
    // Paints the frame, the background and the children before it returns. The pump that follows
    // handles what this painting posted.
    RedrawWindow(window, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    UpdateWindow(window);
    PumpUntilIdle();
    return CaptureClient(window, rect);
}

BOOL SavePng(const Pixels &pixels, const wchar_t *path)
{
    if (pixels.Empty() || !path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // GDI+ is started at the first picture and stays up for the rest of the process. After a
    // failed start the token is 0 again, so the next call retries.
    static ULONG_PTR token;
    if (!token) {
        Gdiplus::GdiplusStartupInput input;
        if (Gdiplus::GdiplusStartup(&token, &input, NULL) != Gdiplus::Ok) {
            token = 0;
            return FALSE;
        }
    }
    static const CLSID pngEncoder = { 0x557CF406, 0x1A04, 0x11D3,
                                      { 0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E } };
    // The bitmap uses this memory directly instead of copying it, so the vector has to live until
    // the bitmap is disposed of. The format takes the colours as premultiplied by alpha, top row
    // first.
    std::vector<UINT32> copy = pixels.data;
    Gdiplus::GpBitmap *bitmap = NULL;
    if (Gdiplus::DllExports::GdipCreateBitmapFromScan0(pixels.width, pixels.height, pixels.width * 4,
                                                       PixelFormat32bppPARGB,
                                                       reinterpret_cast<BYTE *>(copy.data()),
                                                       &bitmap) != Gdiplus::Ok)
        return FALSE;
    Gdiplus::GpStatus status = Gdiplus::DllExports::GdipSaveImageToFile(bitmap, path, &pngEncoder, NULL);
    Gdiplus::DllExports::GdipDisposeImage(bitmap);
    return status == Gdiplus::Ok;
}

// Writes bare pixels without a header, so the reader has to know width and height. A short write
// counts as failure.
BOOL WriteRawPixels(const std::vector<UINT32> &pixels, const wchar_t *path)
{
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    DWORD size = DWORD(pixels.size() * sizeof(UINT32));
    DWORD written = 0;
    BOOL ok = WriteFile(file, pixels.data(), size, &written, NULL) && written == size;
    CloseHandle(file);
    return ok;
}

std::vector<UINT32> ReadRawPixels(const wchar_t *path, bool deleteAfter)
{
    std::vector<UINT32> pixels;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return pixels;
    LARGE_INTEGER size;
    // A size that is not a multiple of 4 cannot hold whole pixels, and the limit of 1 GiB keeps
    // the byte count within a DWORD. A file of 20000 bytes gives 5000 pixels.
    if (GetFileSizeEx(file, &size) && size.QuadPart % 4 == 0 && size.QuadPart < 0x40000000) {
        pixels.resize(size_t(size.QuadPart / 4));
        DWORD read = 0;
        if (!ReadFile(file, pixels.data(), DWORD(size.QuadPart), &read, NULL) || read != DWORD(size.QuadPart))
            pixels.clear();
    }
    // Closed before deleting, because the handle does not share delete access. The file is deleted
    // even when reading it failed.
    CloseHandle(file);
    if (deleteAfter)
        DeleteFileW(path);
    return pixels;
}

// ---------------------------------------------------------------------------
// Message recording

namespace {

// Links a window to its recorder, since a window procedure is handed just the window. The messages
// pointer leads into the recorder, which must not move while it is attached.
struct Hook {
    HWND window;
    WNDPROC original;
    MessageRecorder *recorder;
    std::vector<RecordedMessage> *messages;
};

// Created at first use, so it is ready whenever a recorder needs it, independent of the order of
// static objects.
std::vector<Hook> &Hooks()
{
    static std::vector<Hook> hooks;
    return hooks;
}

// The pointer leads into the vector and is invalid once a hook is added or erased.
Hook *FindHook(HWND window)
{
    for (Hook &hook : Hooks())
        if (hook.window == window)
            return &hook;
    return NULL;
}

}  // namespace

MessageRecorder::MessageRecorder() {}

MessageRecorder::~MessageRecorder()
{
    for (const Hooked &h : m_hooked) {
        // The procedure is put back only while RecordingProc is still the outermost one. Otherwise
        // a later subclass would be cut out of the chain.
        if (IsWindow(h.window) &&
            GetWindowLongPtrW(h.window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&RecordingProc))
            SetWindowLongPtrW(h.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(h.original));
    }
    std::vector<Hook> &hooks = Hooks();
    // Runs backwards, so erasing an entry does not shift those still to be looked at.
    for (size_t i = hooks.size(); i-- > 0;)
        if (hooks[i].recorder == this)
            hooks.erase(hooks.begin() + static_cast<std::ptrdiff_t>(i));
}

BOOL MessageRecorder::Attach(HWND window)
{
    // A window takes one hook at a time. A second one would store RecordingProc as the original,
    // which would then call itself without end.
    if (!IsWindow(window) || FindHook(window)) {
        SetLastError(IsWindow(window) ? ERROR_ALREADY_INITIALIZED : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    WNDPROC original = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
    // Entered before the procedure is exchanged, so the first message to reach RecordingProc
    // already finds its hook.
    Hooks().push_back({ window, original, this, &m_messages });
    m_hooked.push_back({ window, original });
    // SetWindowLongPtrW returns the previous value, and 0 can mean failure or a previous value of
    // 0. The cleared error code tells them apart.
    SetLastError(0);
    if (!SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordingProc)) &&
        GetLastError() != 0) {
        Hooks().pop_back();
        m_hooked.pop_back();
        return FALSE;
    }
    return TRUE;
}

void MessageRecorder::Clear()
{
    m_messages.clear();
}

std::vector<RecordedMessage> MessageRecorder::Of(UINT message) const
{
    std::vector<RecordedMessage> result;
    for (const RecordedMessage &m : m_messages)
        if (m.message == message)
            result.push_back(m);
    return result;
}

size_t MessageRecorder::Count(UINT message) const
{
    size_t count = 0;
    for (const RecordedMessage &m : m_messages)
        if (m.message == message)
            ++count;
    return count;
}

// Looks in the recorder's own list, which keeps its entry after the window is destroyed. NULL
// means this recorder was not attached to the window.
WNDPROC MessageRecorder::Original(HWND window) const
{
    for (const Hooked &h : m_hooked)
        if (h.window == window)
            return h.original;
    return NULL;
}

LRESULT CALLBACK MessageRecorder::RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Hook *hook = FindHook(window);
    if (!hook)
        return DefWindowProcW(window, message, wParam, lParam);
    // Recorded before it is passed on, so messages sent while handling it come after it in the
    // list.
    hook->messages->push_back({ window, message, wParam, lParam });
    // Copied out first: the erase below and any attaching during the call can invalidate the hook
    // pointer.
    WNDPROC original = hook->original;
    if (message == WM_NCDESTROY) {
        // The last message of the window. Dropping the entry now keeps a later window with the
        // same handle value from being taken for this one.
        std::vector<Hook> &hooks = Hooks();
        hooks.erase(hooks.begin() + (hook - hooks.data()));
    }
    return CallWindowProcW(original, window, message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// The testbed

namespace {

// Prefers the module already loaded in the process, so exports come from the copy the tested code
// uses; otherwise it looks in the system directory. The module is not released.
HMODULE SystemModule(const wchar_t *name)
{
    HMODULE module = GetModuleHandleW(name);
    if (!module)
        module = LoadLibraryExW(name, NULL, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return module;
}

// T has to be the pointer type that fits the export, as nothing checks it. Returns NULL when the
// module or the export is missing, which callers test before calling.
template <typename T>
T Export(const wchar_t *module, const char *name)
{
    HMODULE handle = SystemModule(module);
    if (!handle)
        return NULL;
    return reinterpret_cast<T>(reinterpret_cast<void (*)()>(GetProcAddress(handle, name)));
}

template <typename T>
T DwmExport(const char *name)
{
    return Export<T>(L"dwmapi.dll", name);
}

template <typename T>
T ThemeExport(const char *name)
{
    return Export<T>(L"uxtheme.dll", name);
}

// The index is the function number the testbed uses in both directions: InjectDwmFault sends it
// and DwmCalls turns it back into a name. The order must match the testbed's numbering.
const char *const DWM_FUNCTION_NAMES[TESTBED_DWM_FUNCTION_COUNT] = {
    "DwmIsCompositionEnabled",
    "DwmEnableComposition",
    "DwmExtendFrameIntoClientArea",
    "DwmSetWindowAttribute",
};

}  // namespace

// Recognizes the testbed by an export that the system's own dwmapi does not have.
bool TestbedPresent()
{
    return DwmExport<PFN_TestbedIsComposition>("TestbedIsComposition") != NULL;
}

BOOL SetComposition(BOOL enabled)
{
    typedef HRESULT(WINAPI * EnableFn)(UINT);
    EnableFn enable = DwmExport<EnableFn>("DwmEnableComposition");
    if (!enable) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return FALSE;
    }
    HRESULT hr = enable(enabled ? 1 : 0);
    // Lets windows of this thread handle what the change has sent them before the caller looks at
    // the result, even when the call failed.
    PumpUntilIdle();
    if (FAILED(hr)) {
        // The last error then holds the HRESULT itself, not a Win32 error code.
        SetLastError(static_cast<DWORD>(hr));
        return FALSE;
    }
    return TRUE;
}

BOOL CompositionEnabled()
{
    // Asks the testbed directly first, because DwmIsCompositionEnabled is among the functions that
    // can be given a fault. A failing query counts as off.
    if (PFN_TestbedIsComposition query = DwmExport<PFN_TestbedIsComposition>("TestbedIsComposition"))
        return query();
    typedef HRESULT(WINAPI * QueryFn)(BOOL *);
    QueryFn isEnabled = DwmExport<QueryFn>("DwmIsCompositionEnabled");
    BOOL enabled = FALSE;
    return isEnabled && SUCCEEDED(isEnabled(&enabled)) && enabled;
}

BOOL GetFrameMargins(HWND window, MARGINS *margins)
{
    PFN_TestbedGetMargins get = DwmExport<PFN_TestbedGetMargins>("TestbedGetMargins");
    if (!get) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return FALSE;
    }
    return get(window, margins);
}

BOOL InjectDwmFault(const char *function, HRESULT hr)
{
    PFN_TestbedSetFault set = DwmExport<PFN_TestbedSetFault>("TestbedSetFault");
    if (!set || !function) {
        // Tells a missing testbed apart from a missing name. A name outside the table ends in the
        // invalid parameter error below.
        SetLastError(set ? ERROR_INVALID_PARAMETER : ERROR_PROC_NOT_FOUND);
        return FALSE;
    }
    for (int i = 0; i < TESTBED_DWM_FUNCTION_COUNT; ++i)
        if (strcmp(function, DWM_FUNCTION_NAMES[i]) == 0)
            return set(i, hr);
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

void ClearDwmFaults()
{
    if (PFN_TestbedSetFault set = DwmExport<PFN_TestbedSetFault>("TestbedSetFault"))
        for (int i = 0; i < TESTBED_DWM_FUNCTION_COUNT; ++i)
            set(i, S_OK);
}

std::vector<std::string> DwmCalls()
{
    std::vector<std::string> names;
    // Numbers outside the name table are left out, so this list can be shorter than DwmCallDetails
    // and its positions need not match.
    for (const TestbedDwmCall &call : DwmCallDetails())
        if (call.function >= 0 && call.function < TESTBED_DWM_FUNCTION_COUNT)
            names.push_back(DWM_FUNCTION_NAMES[call.function]);
    return names;
}

std::vector<TestbedDwmCall> DwmCallDetails()
{
    std::vector<TestbedDwmCall> calls;
    PFN_TestbedGetCalls get = DwmExport<PFN_TestbedGetCalls>("TestbedGetCalls");
    if (!get)
        return calls;
    // The first call asks for the count, the second fills the buffer. If 5 calls were announced
    // and 3 arrive, the list is cut to 3; calls added in between do not fit and are left out.
    UINT count = get(NULL, 0);
    calls.resize(count);
    if (count) {
        UINT now = get(calls.data(), count);
        if (now < count)
            calls.resize(now);
    }
    return calls;
}

void ResetDwmCalls()
{
    if (PFN_TestbedClearCalls clear = DwmExport<PFN_TestbedClearCalls>("TestbedClearCalls"))
        clear();
}

BOOL SetSystemBuild(UINT build)
{
    PFN_TestbedSetSystemBuild set = DwmExport<PFN_TestbedSetSystemBuild>("TestbedSetSystemBuild");
    if (!set) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return FALSE;
    }
    BOOL ok = set(build);
    PumpUntilIdle();
    return ok;
}

BOOL SetWallpaper(int wallpaper)
{
    PFN_TestbedSetWallpaper set = DwmExport<PFN_TestbedSetWallpaper>("TestbedSetWallpaper");
    return set && set(wallpaper);
}

BOOL SetColorization(COLORREF color, UINT intensity)
{
    PFN_TestbedSetColorization set = DwmExport<PFN_TestbedSetColorization>("TestbedSetColorization");
    return set && set(color, intensity);
}

BOOL GetWindowLook(HWND window, DWORD *backdropType, BOOL *dark)
{
    PFN_TestbedGetWindowLook get = DwmExport<PFN_TestbedGetWindowLook>("TestbedGetWindowLook");
    if (!get) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return FALSE;
    }
    return get(window, backdropType, dark);
}

Pixels WindowBackdrop(HWND window)
{
    Pixels backdrop;
    PFN_TestbedRenderWindowBackdrop render =
        DwmExport<PFN_TestbedRenderWindowBackdrop>("TestbedRenderWindowBackdrop");
    if (!render)
        return backdrop;
    int width = 0, height = 0;
    // Called without a buffer just to learn the size. Its result is not looked at, because the
    // size test below decides.
    render(window, NULL, 0, &width, &height);
    if (width <= 0 || height <= 0)
        return backdrop;
    backdrop.width = width;
    backdrop.height = height;
    backdrop.data.resize(size_t(width) * size_t(height));
    // A failed second call throws away the size as well, so the caller does not get a blank
    // picture of the right size.
    if (!render(window, backdrop.data.data(), static_cast<UINT>(backdrop.data.size()), &width, &height))
        backdrop = Pixels();
    return backdrop;
}

UINT32 BackdropPixel(int x, int y)
{
    PFN_TestbedBackdropPixel get = DwmExport<PFN_TestbedBackdropPixel>("TestbedBackdropPixel");
    // Without the testbed the result is 0, which cannot be told from a pixel of that value.
    return get ? get(x, y) : 0;
}

Pixels ComposeGlass(HWND window, Pixels *captured)
{
    Pixels composed;
    PFN_TestbedComposeWindow compose = DwmExport<PFN_TestbedComposeWindow>("TestbedComposeWindow");
    if (!compose)
        return composed;
    int width = 0, height = 0;
    compose(window, NULL, NULL, 0, &width, &height);
    if (width <= 0 || height <= 0)
        return composed;
    UINT count = UINT(width) * UINT(height);
    composed.data.resize(count);
    // The raw pixels are fetched even when the caller does not want them. Both buffers have the
    // same count, so the two pictures match pixel by pixel, as MeasureTextContrast needs.
    std::vector<UINT32> raw(count);
    if (!compose(window, composed.data.data(), raw.data(), count, &width, &height)) {
        composed.data.clear();
        return composed;
    }
    composed.width = width;
    composed.height = height;
    // Filled after success only; on the failing paths above the caller's picture keeps its old
    // content.
    if (captured) {
        captured->width = width;
        captured->height = height;
        captured->data.swap(raw);
    }
    return composed;
}

BOOL SnapshotWindow(HWND window, const wchar_t *pngPath, const wchar_t *rawPath)
{
    PFN_TestbedCaptureWindow capture = DwmExport<PFN_TestbedCaptureWindow>("TestbedCaptureWindow");
    if (!capture) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return FALSE;
    }
    return capture(window, pngPath, rawPath);
}

HMODULE UxthemeModule()
{
    return SystemModule(L"uxtheme.dll");
}

// Without the testbed's uxtheme this does nothing and reports nothing, as do the other theme
// switches below.
void StopThemes(BOOL stopped)
{
    if (PFN_TestbedStopThemes stop = ThemeExport<PFN_TestbedStopThemes>("TestbedStopThemes"))
        stop(stopped);
}

void RefuseDarkThemes(BOOL refused)
{
    if (PFN_TestbedRefuseDarkThemes refuse = ThemeExport<PFN_TestbedRefuseDarkThemes>("TestbedRefuseDarkThemes"))
        refuse(refused);
}

void RecordThemeText(BOOL enable)
{
    if (PFN_TestbedRecordThemeText record = ThemeExport<PFN_TestbedRecordThemeText>("TestbedRecordThemeText"))
        record(enable);
}

std::vector<ThemeTextCall> ThemeTextCalls()
{
    std::vector<ThemeTextCall> calls;
    PFN_TestbedGetThemeTextCalls get = ThemeExport<PFN_TestbedGetThemeTextCalls>("TestbedGetThemeTextCalls");
    if (!get)
        return calls;
    // Asks for the count, then the records, as in DwmCallDetails, and turns them into the tests'
    // own type.
    UINT count = get(NULL, 0);
    std::vector<TestbedThemeTextCall> raw(count);
    if (count) {
        UINT now = get(raw.data(), count);
        if (now < count)
            raw.resize(now);
    }
    for (const TestbedThemeTextCall &r : raw) {
        ThemeTextCall call;
        call.partId = r.partId;
        call.stateId = r.stateId;
        call.textFlags = r.textFlags;
        call.optionFlags = r.optionFlags;
        call.glowSize = r.glowSize;
        call.text = r.text;
        call.rect = r.rect;
        calls.push_back(call);
    }
    return calls;
}

void ClearThemeTextCalls()
{
    if (PFN_TestbedClearThemeTextCalls clear =
            ThemeExport<PFN_TestbedClearThemeTextCalls>("TestbedClearThemeTextCalls"))
        clear();
}

// Runs the filtered test in a copy of this program, so load order and environment can differ from
// the parent's. Returns the child's exit code, or 0xFFFFFFFF when the copy or the start failed.
DWORD RunTestInChild(const wchar_t *filter, const wchar_t *dll, const wchar_t *loadOrder, const wchar_t *name,
                     const wchar_t *value)
{
    WCHAR self[MAX_PATH], directory[MAX_PATH], copy[MAX_PATH], program[64];
    if (!GetModuleFileNameW(NULL, self, MAX_PATH) || !GetTempPathW(MAX_PATH, directory))
        return 0xFFFFFFFF;
    static LONG serial;
    // Process id and counter make the name unique among running programs and repeated calls. The
    // override below is filed under this name, so it applies to the child and not to the parent.
    swprintf(program, 64, L"vitrelle_child_%lu_%ld.exe", static_cast<unsigned long>(GetCurrentProcessId()),
             static_cast<long>(InterlockedIncrement(&serial)));
    swprintf(copy, MAX_PATH, L"%ls%ls", directory, program);
    if (!CopyFileW(self, copy, FALSE))
        return 0xFFFFFFFF;

    std::wstring key = L"Software\\Wine\\AppDefaults\\";
    key += program;
    // Has to be in the registry before the child starts, since modules are chosen while it loads.
    if (dll) {
        HKEY hkey;
        std::wstring overrides = key + L"\\DllOverrides";
        if (RegCreateKeyExW(HKEY_CURRENT_USER, overrides.c_str(), 0, NULL, 0, KEY_SET_VALUE, NULL, &hkey, NULL) ==
            ERROR_SUCCESS) {
            const wchar_t *order = loadOrder ? loadOrder : L"";
            // The size is in bytes with the terminator: the six letters of "native" make 14.
            RegSetValueExW(hkey, dll, 0, REG_SZ, reinterpret_cast<const BYTE *>(order),
                           DWORD((wcslen(order) + 1) * sizeof(wchar_t)));
            RegCloseKey(hkey);
        }
    }

    std::wstring command = L"\"";
    command += copy;
    command += L"\" --gtest_filter=";
    command += filter;
    // CreateProcessW may write to the command line, so it gets a buffer of its own. The quotes
    // keep a temporary path with spaces in one piece.
    std::vector<wchar_t> line(command.begin(), command.end());
    line.push_back(0);
    // The child inherits the changed environment.
    if (name)
        SetEnvironmentVariableW(name, value);
    // Tells the child which test it was started for; IsTestChild compares it with the same filter
    // text.
    SetEnvironmentVariableW(L"VITRELLE_TESTBED_CHILD", filter);
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    BOOL started = CreateProcessW(copy, line.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi);
    // Both variables are removed once the child has its copy of the environment, so later children
    // start without them. An earlier value of name is not put back.
    if (name)
        SetEnvironmentVariableW(name, NULL);
    SetEnvironmentVariableW(L"VITRELLE_TESTBED_CHILD", NULL);
    DWORD code = 0xFFFFFFFF;
    if (started) {
        // A child still running after a minute gives STILL_ACTIVE (259) as its code, which differs
        // from the 0 of a passed run.
        WaitForSingleObject(pi.hProcess, 60000);
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    // Takes the program's key with its overrides away. This comes after the wait because a running
    // program's file cannot be deleted.
    RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
    DeleteFileW(copy);
    return code;
}

// Lets one test body serve as parent and child: the parent branch calls RunTestInChild, the child
// branch does the work. Both have to use exactly the same filter text.
bool IsTestChild(const wchar_t *filter)
{
    WCHAR value[512];
    DWORD length = GetEnvironmentVariableW(L"VITRELLE_TESTBED_CHILD", value, 512);
    return length > 0 && length < 512 && wcscmp(value, filter) == 0;
}

void ResetTestbed()
{
    if (PFN_TestbedReset reset = DwmExport<PFN_TestbedReset>("TestbedReset"))
        reset();
    // The theme module keeps its own state, so its switches are set back one by one.
    StopThemes(FALSE);
    RefuseDarkThemes(FALSE);
    // Recording stops before the log is cleared, so painting during the pump below does not fill
    // it again.
    RecordThemeText(FALSE);
    ClearThemeTextCalls();
    PumpUntilIdle(500);
}

}  // namespace glasstest
