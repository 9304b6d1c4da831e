// Subclassing core: records, attach and detach, binding lifetime, the
// renderer skeleton, and the entry points with their class dispatch.
#include "aerosubc.h"

#include "aerodlg.h"
#include "aerodpi.h"
#include "aerokept.h"
#include "aerosurf.h"
#include "aerowthm.h"

#include <commctrl.h>
#include <new>
#include <string.h>
#include <wchar.h>

// Records in hand, innermost last; a handler nested deeper than the table
// reads the property as ever. Each entry is good while no record has been
// freed since it was taken.
struct HeldRecord {
    HWND window;
    SubclassRecord *record;
    LONG freedBefore;
};
static const int MAX_RECORDS_IN_HAND = 16;
static thread_local HeldRecord t_inHand[MAX_RECORDS_IN_HAND];
static thread_local int t_inHandDepth = 0;
// How many records the process has freed (any thread): a change makes the
// records in hand stale.
static volatile LONG g_recordsFreed = 0;

static LONG RecordsFreed(void)
{
    return InterlockedCompareExchange(&g_recordsFreed, 0, 0);
}

// Called when a record's property is removed and the record is freed.
static void NoteRecordFreed(void)
{
    InterlockedIncrement(&g_recordsFreed);
}

RecordInHand::RecordInHand(HWND window, SubclassRecord *record)
{
    if (t_inHandDepth < MAX_RECORDS_IN_HAND) {
        HeldRecord &held = t_inHand[t_inHandDepth];
        held.window = window;
        held.record = record;
        held.freedBefore = RecordsFreed();
    }
    t_inHandDepth++;
}

RecordInHand::~RecordInHand()
{
    t_inHandDepth--;
}

SubclassRecord *GetSubclassRecord(HWND window)
{
    if (!window)
        return NULL;
    int depth = t_inHandDepth < MAX_RECORDS_IN_HAND ? t_inHandDepth : MAX_RECORDS_IN_HAND;
    if (depth > 0) {
        LONG freed = RecordsFreed();
        for (int i = depth - 1; i >= 0; i--) {
            if (t_inHand[i].window == window && t_inHand[i].freedBefore == freed)
                return t_inHand[i].record;
        }
    }
    return static_cast<SubclassRecord *>(GetPropW(window, GLASS_RECORD_PROPERTY));
}

// ---------------------------------------------------------------------------
// Binding lifetime
//
// The dialog's pair of bindings lives in one node of a process-wide list,
// with the number of records that name it. A record whose pointers name no
// node (a record built by hand, or one already released) counts for nothing.

struct BindingNode {
    // Records store the addresses of these two members, and FindBindingLink recognises a node by
    // them, so a node must stay where it was allocated until its last record lets go.
    DwmBinding dwm;
    ThemeBinding theme;
    // Read and changed under g_bindingLock; the node is unlinked and deleted when it reaches zero.
    LONG references;
    BindingNode *next;
};

// Dialogs of several threads share the list. Its lock is a critical
// section (a waiter blocks in the kernel once its short spin is over; it
// exists on Windows 5.2, where slim locks and one-time initialisation do
// not). It is made at the first lock, once: the first thread to move the
// state from 0 makes it, and any other that comes meanwhile sleeps until it
// is ready. It lives as long as the process.
static CRITICAL_SECTION g_bindingLock;
static volatile LONG g_bindingLockState = 0;   // 0 none, 1 being made, 2 ready
// Head of the list, newest node first. It may be followed or changed only while g_bindingLock is
// held.
static BindingNode *g_bindings = NULL;

void LockBindingList()
{
    while (InterlockedCompareExchange(&g_bindingLockState, 2, 2) != 2) {
        if (InterlockedCompareExchange(&g_bindingLockState, 1, 0) == 0) {
            // Fails only without memory, on systems before Vista; tried again.
            if (InitializeCriticalSectionAndSpinCount(&g_bindingLock, 1000)) {
                InterlockedExchange(&g_bindingLockState, 2);
                break;
            }
            InterlockedExchange(&g_bindingLockState, 0);
        }
        Sleep(1);
    }
    EnterCriticalSection(&g_bindingLock);
}

void UnlockBindingList()
{
    LeaveCriticalSection(&g_bindingLock);
}

// The link that points at the node naming record's pair, or NULL.
static BindingNode **FindBindingLink(const SubclassRecord *record)
{
    // The caller must hold the list lock. Returning the link and not the node lets
    // ReleaseRecordBindings unlink the head and a middle node in the same way, without tracking a
    // predecessor. Both pointers have to match the same node.
    for (BindingNode **link = &g_bindings; *link; link = &(*link)->next) {
        if (&(*link)->dwm == record->dwm && &(*link)->theme == record->theme)
            return link;
    }
    return NULL;
}

// Gives record a fresh pair of bindings and makes it their first holder. Neither library is loaded
// here; the caller does that through the bindings. The count must be given back with
// ReleaseRecordBindings, either through this record or through one that takes the pointers over.
BOOL CreateRecordBindings(SubclassRecord *record)
{
    if (!record) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    BindingNode *node = new (std::nothrow) BindingNode;
    if (!node) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    // The one reference is the caller's record. The count is set before the node enters the list,
    // where other threads can reach it.
    node->references = 1;
    LockBindingList();
    node->next = g_bindings;
    g_bindings = node;
    UnlockBindingList();
    record->dwm = &node->dwm;
    record->theme = &node->theme;
    return TRUE;
}

// Called for a record whose pointers were copied from another one: the copy must be counted, or
// the node would be deleted while the copy still uses it.
void RetainRecordBindings(const SubclassRecord *record)
{
    if (!record || !record->dwm)
        return;
    LockBindingList();
    BindingNode **link = FindBindingLink(record);
    if (link)
        (*link)->references++;
    UnlockBindingList();
}

void ReleaseRecordBindings(SubclassRecord *record)
{
    if (!record)
        return;
    BindingNode *dead = NULL;
    LockBindingList();
    BindingNode **link = record->dwm ? FindBindingLink(record) : NULL;
    if (link && --(*link)->references == 0) {
        dead = *link;
        *link = dead->next;
    }
    // The DLLs taken for the glass go with the last pair (the lock is
    // taken again inside: a critical section may be).
    if (dead && !g_bindings)
        ReleaseDelayLoadedLibraries();
    UnlockBindingList();
    record->dwm = NULL;
    record->theme = NULL;
    // The theme binding goes first (members are destroyed in reverse order).
    delete dead;
}

// ---------------------------------------------------------------------------
// Attach and detach

BOOL AttachSubclassRecord(HWND window, WNDPROC newProc, UINT32 extraFlags,
                          const SubclassRecord *source)
{
    if (!window || !newProc || !source) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (GetSubclassRecord(window)) {
        SetLastError(ERROR_ALREADY_INITIALIZED);
        return FALSE;
    }
    SubclassRecord *record =
        static_cast<SubclassRecord *>(LocalAlloc(LMEM_ZEROINIT, sizeof(SubclassRecord)));
    if (!record)
        return FALSE;
    memcpy(record, source, sizeof(SubclassRecord));
    record->flags |= extraFlags;
    record->lastValue = -1;
    record->lastValue2 = -1;
    record->edgeArgbKnown = FALSE;
    record->keptTheme = NULL;
    record->keptThemeClass = NULL;
    record->flags &= ~UINT32(SR_DARK_WINDOW_THEME);
    record->darkThemeMarks = 0;
    record->keptPicture = NULL;

    if (!SetPropW(window, GLASS_RECORD_PROPERTY, record)) {
        DWORD error = GetLastError();
        LocalFree(record);
        SetLastError(error);
        return FALSE;
    }
    // Clear the last error first: a previous procedure value of NULL is
    // a failure only when SetWindowLongPtrW reports one.
    SetLastError(0);
    LONG_PTR previous =
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(newProc));
    if (!previous) {
        DWORD error = GetLastError();
        if (error == 0)
            error = ERROR_INVALID_WINDOW_HANDLE;
        RemovePropW(window, GLASS_RECORD_PROPERTY);
        NoteRecordFreed();
        LocalFree(record);
        SetLastError(error);
        return FALSE;
    }
    record->prevWndProc = reinterpret_cast<WNDPROC>(previous);
    RetainRecordBindings(record);
    return TRUE;
}

HWND GetParentWindow(HWND window)
{
    if (!(GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD))
        return NULL;
    return GetParent(window);
}

BOOL AttachControlSubclass(HWND control, WNDPROC newProc, UINT32 extraFlags)
{
    if (!control || !IsWindow(control) || !newProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    HWND parent = GetParentWindow(control);
    if (!parent) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const SubclassRecord *parentRecord = GetSubclassRecord(parent);
    if (!parentRecord) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // The renderers draw with GDI+: it is loaded from the system directory
    // before the first control can paint.
    AcquireDelayLoadedLibraries(DELAY_LOADED_GDIPLUS);
    if (!AttachSubclassRecord(control, newProc, extraFlags, parentRecord))
        return FALSE;
    // A control taken over while its dialog is dark.
    SubclassRecord *record = GetSubclassRecord(control);
    if (record && (record->flags & SR_DARK_PARTS))
        FollowDarkWindowTheme(control, record);
    return TRUE;
}

BOOL DetachSubclassRecord(HWND window, WNDPROC installedProc, SubclassRecord *record)
{
    if (GetWindowLongPtrW(window, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(installedProc))
        return FALSE;
    ReleaseDarkWindowTheme(window, record);
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(record->prevWndProc));
    FreeSubclassRecord(window, record);
    return TRUE;
}

void FreeSubclassRecord(HWND window, SubclassRecord *record)
{
    RemovePropW(window, GLASS_RECORD_PROPERTY);
    NoteRecordFreed();
    ForgetKeptGlassTheme(record);
    ForgetKeptPicture(record);
    ReleaseRecordBindings(record);
    LocalFree(record);
}

// ---------------------------------------------------------------------------
// Renderer skeleton

// The user's high-contrast setting as last asked: -1 not yet, else 0 or 1.
static volatile LONG g_highContrast = -1;

BOOL RefreshHighContrast(void)
{
    HIGHCONTRASTW contrast = {};
    contrast.cbSize = sizeof(contrast);
    BOOL on = SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0) &&
              (contrast.dwFlags & HCF_HIGHCONTRASTON);
    InterlockedExchange(&g_highContrast, on ? 1 : 0);
    return on;
}

BOOL IsHighContrastOn(void)
{
    LONG known = InterlockedCompareExchange(&g_highContrast, -1, -1);
    return known < 0 ? RefreshHighContrast() : known != 0;
}

BOOL FollowsHighContrastChange(UINT message)
{
    return message == WM_SETTINGCHANGE || message == WM_SYSCOLORCHANGE || message == WM_THEMECHANGED;
}

BOOL IsRecordCompositionEnabled(const SubclassRecord *record)
{
    if (!record || !record->dwm)
        return FALSE;
    return record->dwm->DwmIsCompositionEnabled() && !IsHighContrastOn();
}

LRESULT PassToPrevious(const GlassMessageContext *ctx, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Uses the procedure saved in ctx, not the one in the record, so it still works after the
    // record was freed during teardown.
    if (ctx->prevWndProc)
        return CallWindowProcW(ctx->prevWndProc, ctx->window, message, wParam, lParam);
    return DefWindowProcW(ctx->window, message, wParam, lParam);
}

SubclassRecord *GetLiveRecord(const GlassMessageContext *ctx)
{
    SubclassRecord *record = GetSubclassRecord(ctx->window);
    return record && record == ctx->record ? record : NULL;
}

// A library procedure reached without its record (nothing installs one
// without the other, so this is only ever a stray call): the class's own
// procedure is the best previous procedure left.
WNDPROC FallbackProcedure(HWND window, WNDPROC self)
{
    WNDPROC classProc = reinterpret_cast<WNDPROC>(GetClassLongPtrW(window, GCLP_WNDPROC));
    return classProc == self ? NULL : classProc;
}

static BOOL IsAlwaysTaken(const GlassRendererClass *cls, UINT message)
{
    // A count of zero is enough for a renderer without such messages; its list pointer may then be
    // NULL.
    for (UINT i = 0; i < cls->alwaysTakenCount; i++) {
        if (cls->alwaysTaken[i] == message)
            return TRUE;
    }
    return FALSE;
}

// The control whose redraw request this thread's renderer serves now (one
// window's, on the thread that owns it).
static thread_local HWND t_servedRedraw = NULL;

BOOL IsServingRedraw(HWND control)
{
    return control && control == t_servedRedraw;
}

HWND BeginServingRedraw(HWND control)
{
    HWND outer = t_servedRedraw;
    t_servedRedraw = control;
    return outer;
}

void EndServingRedraw(HWND outer)
{
    t_servedRedraw = outer;
}

LRESULT RunRendererSkeleton(const GlassRendererClass *cls, HWND window, UINT message,
                            WPARAM wParam, LPARAM lParam)
{
    GlassMessageContext ctx;
    ctx.window = window;
    ctx.record = GetSubclassRecord(window);
    ctx.prevWndProc = ctx.record ? ctx.record->prevWndProc : FallbackProcedure(window, cls->wndProc);
    if (!ctx.record)
        return PassToPrevious(&ctx, message, wParam, lParam);
    RecordInHand hold(window, ctx.record);

    // The theme the kept border colour and theme handle came from is gone;
    // the kept picture may show old colours or metrics; high contrast may
    // have been switched.
    if (message == WM_THEMECHANGED) {
        ctx.record->edgeArgbKnown = FALSE;
        ForgetKeptGlassTheme(ctx.record);
    }
    if (message == WM_THEMECHANGED || message == WM_SYSCOLORCHANGE || message == WM_SETTINGCHANGE)
        ForgetKeptPicture(ctx.record);
    if (FollowsHighContrastChange(message))
        RefreshHighContrast();
    // A change of DPI is noted whatever the gate says, so that the control is
    // drawn at the new one once composition is on; the message itself goes on
    // as ever.
    if (message == WM_DPICHANGED_AFTERPARENT)
        NoteDpiChange(window, ctx.record, message, wParam);

    BOOL destroying = message == WM_DESTROY || message == WM_NCDESTROY;
    // Composition is asked before the parent's record is looked up: the
    // decision is the same either way, and a property lookup can cost far
    // more (a round trip to the window server under Wine) than the query.
    BOOL take = destroying || IsAlwaysTaken(cls, message) || IsRecordCompositionEnabled(ctx.record) ||
                !GetSubclassRecord(GetParent(window));
    if (!take)
        return PassToPrevious(&ctx, message, wParam, lParam);

    if (destroying) {
        if (cls->onTeardown)
            cls->onTeardown(&ctx);
        // The window theme goes back on WM_DESTROY, also when another
        // procedure above keeps the record until the last message.
        if (message == WM_DESTROY)
            ReleaseDarkWindowTheme(window, ctx.record);
        // Under another procedure the record stays until the last message,
        // which frees it whoever is above.
        if (!DetachSubclassRecord(window, cls->wndProc, ctx.record) && message == WM_NCDESTROY)
            FreeSubclassRecord(window, ctx.record);
        return PassToPrevious(&ctx, message, wParam, lParam);
    }
    if (!cls->onMessage)
        return PassToPrevious(&ctx, message, wParam, lParam);
    if (message != ctx.record->redrawMessage || message == 0 || wParam != 0)
        return cls->onMessage(&ctx, message, wParam, lParam);
    HWND outer = BeginServingRedraw(window);
    LRESULT result = cls->onMessage(&ctx, message, wParam, lParam);
    EndServingRedraw(outer);
    return result;
}

// ---------------------------------------------------------------------------
// Class dispatch

struct DispatchEntry {
    // Compared with its case, so RICHEDIT50W and RichEdit50W need an entry each.
    const wchar_t *className;
    // Entries may share a flag; both combo box classes, for instance, are switched by
    // GLASS_COMBOBOX.
    UINT32 flag;
    BOOL (*attach)(HWND);
    WNDPROC wndProc;   // what attach installs; used to undo a failed entry
};

// Looked up by exact name, so the order has no effect. The lookup in DispatchChildByClass reads at
// most 17 characters, which msctls_trackbar32 and SysDateTimePick32 use up completely; a longer
// name here needs more room there. Each entry's procedure must be the one its attach function
// installs, or IsRendererProcedure will not recognise the control when a failed entry is undone.
static const DispatchEntry g_dispatch[] = {
    {L"ComboBox", GLASS_COMBOBOX, AttachComboBoxSubclass, GlassComboBoxWndProc},
    {L"ComboBoxEx32", GLASS_COMBOBOX, AttachComboBoxExSubclass, GlassComboBoxExWndProc},
    {L"SysAnimate32", GLASS_ANIMATE, AttachAnimateSubclass, GlassAnimateWndProc},
    {L"Edit", GLASS_EDIT, AttachEditSubclass, GlassEditWndProc},
    {L"ListBox", GLASS_LISTBOX, AttachListBoxSubclass, GlassListBoxWndProc},
    {L"Static", GLASS_STATIC, AttachStaticSubclass, GlassStaticWndProc},
    {L"SysListView32", GLASS_LISTVIEW, AttachListViewSubclass, GlassListViewWndProc},
    {L"SysHeader32", GLASS_HEADER, AttachHeaderSubclass, GlassHeaderWndProc},
    {L"Button", GLASS_BUTTON, AttachButtonSubclass, GlassButtonWndProc},
    {L"msctls_trackbar32", GLASS_TRACKBAR, AttachTrackbarSubclass, GlassTrackbarWndProc},
    {L"msctls_updown32", GLASS_UPDOWN, AttachUpDownSubclass, GlassUpDownWndProc},
    {L"SysIPAddress32", GLASS_IPADDRESS, AttachIPAddressSubclass, GlassIPAddressWndProc},
    {L"SysDateTimePick32", GLASS_DATETIMEPICK, AttachDateTimePickSubclass, GlassDateTimePickWndProc},
    {L"SysTreeView32", GLASS_TREEVIEW, AttachTreeViewSubclass, GlassTreeViewWndProc},
    {L"msctls_progress32", GLASS_PROGRESS, AttachProgressSubclass, GlassProgressWndProc},
    {L"SysTabControl32", GLASS_TAB, AttachTabSubclass, GlassTabWndProc},
    // Rich edits by every class name a template may use, as each version
    // registers it.
    {L"RichEdit20W", GLASS_RICHEDIT, AttachRichEditSubclass, GlassRichEditWndProc},
    {L"RichEdit20A", GLASS_RICHEDIT, AttachRichEditSubclass, GlassRichEditWndProc},
    {L"RICHEDIT50W", GLASS_RICHEDIT, AttachRichEditSubclass, GlassRichEditWndProc},
    {L"RichEdit50W", GLASS_RICHEDIT, AttachRichEditSubclass, GlassRichEditWndProc},
    {L"RICHEDIT60W", GLASS_RICHEDIT, AttachRichEditSubclass, GlassRichEditWndProc},
    {L"RICHEDIT", GLASS_RICHEDIT, AttachRichEditSubclass, GlassRichEditWndProc},
    {L"ScrollBar", GLASS_SCROLLBAR, AttachScrollBarSubclass, GlassScrollBarWndProc},
    {L"ToolbarWindow32", GLASS_TOOLBAR, AttachToolbarSubclass, GlassToolbarWndProc},
    {L"SysLink", GLASS_LINK, AttachLinkSubclass, GlassLinkWndProc},
};

BOOL CALLBACK DispatchChildByClass(HWND child, LPARAM context)
{
    const ChildEnumContext *ctx = reinterpret_cast<const ChildEnumContext *>(context);
    if (*ctx->errorSlot != 0)
        return TRUE;
    if (GetParentWindow(child) != ctx->parent)
        return TRUE;
    // The whole name (at most 256 characters): a class whose name only
    // begins with a known one is the program's own.
    WCHAR className[260];
    if (GetClassNameW(child, className, 260) == 0)
        return TRUE;
    for (const DispatchEntry &entry : g_dispatch) {
        if (wcscmp(className, entry.className) == 0) {
            if (ctx->classFlags & entry.flag)
                entry.attach(child);
            break;
        }
    }
    return TRUE;
}

BOOL AttachChildrenByClass(HWND parent, const wchar_t *className, BOOL (*attach)(HWND),
                              BOOL initialResult)
{
    BOOL result = initialResult;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        WCHAR buffer[260];
        if (GetClassNameW(child, buffer, 260) != 0 && wcscmp(buffer, className) == 0)
            result = attach(child);
    }
    return result;
}

// Undoing a failed entry: every descendant whose record names the entry's
// bindings and whose procedure is still the library's is detached again.
struct UndoWalk {
    // The record of the dialog whose entry failed; its dwm pointer identifies the controls that
    // were taken over for it.
    const SubclassRecord *dialogRecord;
};

static BOOL IsRendererProcedure(LONG_PTR procedure)
{
    // Knows the procedures of the dispatch table; GlassDialogWndProc is not among them.
    for (const DispatchEntry &entry : g_dispatch) {
        if (reinterpret_cast<LONG_PTR>(entry.wndProc) == procedure)
            return TRUE;
    }
    return FALSE;
}

static BOOL CALLBACK DetachTakenOverChild(HWND window, LPARAM context)
{
    const UndoWalk *walk = reinterpret_cast<const UndoWalk *>(context);
    SubclassRecord *record = GetSubclassRecord(window);
    // The address of the shared binding tells the owners apart, so controls that belong to another
    // subclassed dialog nested inside this one are left alone.
    if (!record || record->dwm != walk->dialogRecord->dwm)
        return TRUE;
    // The procedure found is passed on as the installed one, so the check in DetachSubclassRecord
    // holds. A control with a foreign procedure on top keeps its record, and its reference keeps
    // the bindings alive after the dialog has released its own.
    LONG_PTR current = GetWindowLongPtrW(window, GWLP_WNDPROC);
    if (IsRendererProcedure(current))
        DetachSubclassRecord(window, reinterpret_cast<WNDPROC>(current), record);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Entry points

// Records and bindings belong to the thread that owns the windows and are
// used without locks: another thread must not make them. With
// ofThisProcessOnly, a window of another process does not count (the
// dialog entry refuses it first, with the system's error for it).
static BOOL IsOtherThreadsWindow(HWND window, BOOL ofThisProcessOnly)
{
    DWORD process = 0;
    DWORD thread = GetWindowThreadProcessId(window, &process);
    // Thread 0 means the handle names no window. That is not reported as another thread's window;
    // the caller's later steps deal with it.
    if (thread == 0 || thread == GetCurrentThreadId())
        return FALSE;
    // Without ofThisProcessOnly any other thread counts, in this process or not. With it, only
    // another thread of this process does.
    return !ofThisProcessOnly || process == GetCurrentProcessId();
}

static BOOL IsOtherProcessWindow(HWND window)
{
    DWORD process = 0;
    return GetWindowThreadProcessId(window, &process) != 0 && process != GetCurrentProcessId();
}

BOOL WINAPI SubclassDialogForGlass(HWND dialog, DWORD flags, DWORD reserved)
{
    if (!dialog || !IsWindow(dialog) || reserved != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Another process's window is refused before anything is done to it or
    // its children, with the error the system gives its subclass.
    if (IsOtherProcessWindow(dialog)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (IsOtherThreadsWindow(dialog, TRUE)) {
        SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
        return FALSE;
    }
    // Once per dialog: a second call would stack the procedure on itself.
    if (GetSubclassRecord(dialog)) {
        SetLastError(ERROR_ALREADY_INITIALIZED);
        return FALSE;
    }
    UINT redrawMessage = RegisterWindowMessageW(GLASS_REDRAW_MESSAGE);
    if (redrawMessage == 0)
        return FALSE;

    INT32 error = 0;
    SubclassRecord bindings = {};
    SubclassRecord *record = NULL;
    BOOL paintStarted = FALSE;
    BOOL propertySet = FALSE;
    ChildEnumContext context;
    context.errorSlot = &error;
    context.classFlags = flags;
    context.parent = dialog;

    if (!CreateRecordBindings(&bindings))
        error = static_cast<INT32>(GetLastError());
    if (!error) {
        record = static_cast<SubclassRecord *>(LocalAlloc(LMEM_ZEROINIT, sizeof(SubclassRecord)));
        if (!record)
            error = static_cast<INT32>(GetLastError());
    }
    if (!error && !bindings.dwm->Load())
        error = static_cast<INT32>(GetLastError());
    if (!error && !bindings.theme->Load())
        error = static_cast<INT32>(GetLastError());
    // The setting is asked afresh for each dialog; from then on the
    // messages that follow a change of it refresh it.
    BOOL highContrast = RefreshHighContrast();
    if (!error && !(flags & GLASS_NO_FRAME_EXTENSION) && bindings.dwm->DwmIsCompositionEnabled() &&
        !highContrast)
        ExtendDialogFrame(bindings.dwm, dialog);
    if (!error) {
        HRESULT hr = bindings.theme->BufferedPaintInit();
        if (FAILED(hr)) {
            error = hr;
        } else {
            paintStarted = TRUE;
            HoldGlassSurfaces();
        }
    }
    if (!error) {
        if (SetPropW(dialog, GLASS_RECORD_PROPERTY, record))
            propertySet = TRUE;
        else
            error = static_cast<INT32>(GetLastError());
    }
    if (!error) {
        record->dwm = bindings.dwm;
        record->theme = bindings.theme;
        record->redrawMessage = redrawMessage;
        if (flags & GLASS_NO_FRAME_EXTENSION)
            record->flags |= SR_NO_FRAME_EXTENSION;
        if (highContrast)
            record->flags |= SR_HIGH_CONTRAST;
    }
    if (!error) {
        // A dialog without children makes EnumChildWindows return FALSE
        // with no error: that is no failure.
        SetLastError(0);
        if (!EnumChildWindows(dialog, DispatchChildByClass, reinterpret_cast<LPARAM>(&context)))
            error = static_cast<INT32>(GetLastError());
    }
    if (!error) {
        SetLastError(0);
        LONG_PTR previous = SetWindowLongPtrW(dialog, GWLP_WNDPROC,
                                              reinterpret_cast<LONG_PTR>(GlassDialogWndProc));
        if (previous)
            record->prevWndProc = reinterpret_cast<WNDPROC>(previous);
        else
            error = GetLastError() ? static_cast<INT32>(GetLastError()) : ERROR_INVALID_WINDOW_HANDLE;
    }
    if (!error)
        return TRUE;

    // Unwinding; the error of the failing step is what the caller reads.
    if (propertySet) {
        UndoWalk walk = {record};
        EnumChildWindows(dialog, DetachTakenOverChild, reinterpret_cast<LPARAM>(&walk));
    }
    RemovePropW(dialog, GLASS_RECORD_PROPERTY);
    NoteRecordFreed();
    if (paintStarted) {
        bindings.theme->BufferedPaintUnInit();
        ReleaseGlassSurfaces();
    }
    ReleaseRecordBindings(&bindings);
    if (record)
        LocalFree(record);
    SetLastError(static_cast<DWORD>(error));
    return FALSE;
}

BOOL WINAPI SubclassControlForGlass(HWND control)
{
    // TRUE whatever happens, as ever; the last error tells a refusal. A
    // handle that names no window is refused here, once: the calls below
    // would leave whatever error the last of them failed with. A control
    // of another process is refused too: its parent's record would be a
    // pointer of that process.
    if (!control || !IsWindow(control)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return TRUE;
    }
    if (IsOtherThreadsWindow(control, FALSE)) {
        SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
        return TRUE;
    }
    INT32 error = 0;
    ChildEnumContext context;
    context.errorSlot = &error;
    // The caller names the control: every class the library knows is taken.
    context.classFlags = GLASS_EVERY_CLASS;
    context.parent = GetParentWindow(control);
    return DispatchChildByClass(control, reinterpret_cast<LPARAM>(&context));
}
