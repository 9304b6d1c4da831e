// Property sheets on glass.
//
// SubclassPropertySheetForGlass makes the sheet a glass dialog (its tab
// control always taken over, the other classes as the flags ask) and every
// page a glass dialog of its own, with the same flags: the pages already
// there and every page the sheet creates later, when it first shows it.
// While composition is on and the sheet's frame is extended, a page paints
// its client area black, so that the sheet's glass shows through it between
// its controls.
//
// The sheet creates a page inside a tab switch or a PSM_ message, and tells
// nobody once the page has its controls. Three ways lead to a new page:
// the creation's WM_PARENTNOTIFY (a page's template may turn it off), after
// which the sheet posts itself a request to take its pages; the messages that
// can select a page (PSM_SETCURSEL, the tab control's TCN_SELCHANGE, ...),
// after which the pages are taken at once; and the request posted by the
// entry, for the first page of a sheet entered from its PSCB_INITIALIZED
// callback. Posted requests arrive before the page's first paint.
//
// The sheet's and the pages' watchers are comctl32 subclasses installed
// before the glass procedure, so that the glass procedure stays on top and
// removes itself first; each watcher removes itself on WM_NCDESTROY.
#include "aerodlg.h"
#include "aerodraw.h"
#include "aerosubc.h"

#include <commctrl.h>
#include <prsht.h>

// Subclass ids of the sheet's and the pages' watchers.
static const UINT_PTR SHEET_WATCHER_ID = 0x56534854; // 'VSHT'
static const UINT_PTR PAGE_WATCHER_ID = 0x56504754;  // 'VPGT'
// The redraw message with this wParam, posted to the sheet: take the pages.
static const WPARAM SHEET_TAKE_PAGES = 0x5348;

static LRESULT CALLBACK SheetWatcherProc(HWND sheet, UINT message, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR id, DWORD_PTR flags);
static LRESULT CALLBACK PageWatcherProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                        DWORD_PTR reserved);

// Whether window's class is className exactly.
static BOOL IsWindowOfClass(HWND window, const wchar_t *className)
{
    WCHAR buffer[32];
    return window && GetClassNameW(window, buffer, 32) != 0 && wcscmp(buffer, className) == 0;
}

static BOOL IsDialogWindow(HWND window)
{
    return IsWindowOfClass(window, L"#32770");
}

// The id a property sheet gives its tab control (12320, on Windows as in
// Wine).
#define SHEET_TAB_CONTROL_ID 0x3020

// The sheet's tab control: its child of that id, a tab control. Found
// without a message: PSM_GETTABCONTROL is WM_USER + 116, a number an
// ordinary dialog may use for a message of its own.
static HWND GetSheetTabControl(HWND sheet)
{
    HWND tab = GetDlgItem(sheet, SHEET_TAB_CONTROL_ID);
    if (!tab || GetParent(tab) != sheet || !IsWindowOfClass(tab, WC_TABCONTROLW))
        return NULL;
    return tab;
}

// Whether a page paints as glass: composition on, and the sheet on glass
// with its frame extended.
static BOOL IsPageOnGlass(HWND page)
{
    const SubclassRecord *record = GetSubclassRecord(page);
    HWND sheet = GetParent(page);
    const SubclassRecord *sheetRecord = GetSubclassRecord(sheet);
    return record && sheetRecord && !(sheetRecord->flags & SR_NO_FRAME_EXTENSION) &&
           IsRecordCompositionEnabled(record) && !IsIconic(sheet);
}

// A page on glass: its watcher first, then the glass procedure over it. A
// page that cannot be taken stays as it is.
static void TakePage(HWND page, DWORD flags)
{
    // A page carries its watcher exactly while it carries a record.
    if (GetSubclassRecord(page))
        return;
    if (!SetWindowSubclass(page, PageWatcherProc, PAGE_WATCHER_ID, 0))
        return;
    if (!SubclassDialogForGlass(page, flags | GLASS_NO_FRAME_EXTENSION, 0))
        RemoveWindowSubclass(page, PageWatcherProc, PAGE_WATCHER_ID);
}

// Every page of the sheet not taken yet: its direct children that are dialogs.
static void TakeSheetPages(HWND sheet, DWORD flags)
{
    for (HWND child = GetWindow(sheet, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (IsDialogWindow(child))
            TakePage(child, flags);
    }
}

static void PostTakePages(HWND sheet)
{
    const SubclassRecord *record = GetSubclassRecord(sheet);
    if (record && record->redrawMessage)
        PostMessageW(sheet, record->redrawMessage, SHEET_TAKE_PAGES, 0);
}

// The messages after which the sheet may show a page it has not shown before.
// A modeless sheet's loop hands it every message through PSM_ISDIALOGMESSAGE;
// only a key it took can have switched the page.
static BOOL MaySelectPage(UINT message, LPARAM lParam, LRESULT result)
{
    switch (message) {
    case PSM_SETCURSEL:
    case PSM_SETCURSELID:
    case PSM_ADDPAGE:
    case PSM_INSERTPAGE:
    case PSM_REMOVEPAGE:
    case PSM_PRESSBUTTON:
    case WM_COMMAND:
        return TRUE;
    case PSM_ISDIALOGMESSAGE: {
        const MSG *msg = reinterpret_cast<const MSG *>(lParam);
        return result && msg && msg->message == WM_KEYDOWN;
    }
    case WM_NOTIFY: {
        const NMHDR *header = reinterpret_cast<const NMHDR *>(lParam);
        return header && header->code == static_cast<UINT>(TCN_SELCHANGE);
    }
    default:
        return FALSE;
    }
}

static LRESULT CALLBACK SheetWatcherProc(HWND sheet, UINT message, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR id, DWORD_PTR flags)
{
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(sheet, SheetWatcherProc, id);
        return DefSubclassProc(sheet, message, wParam, lParam);
    }
    // Registered messages only (0xC000 and above) can be the request; the
    // record is looked up for those alone.
    if (message >= 0xC000 && wParam == SHEET_TAKE_PAGES && lParam == 0) {
        const SubclassRecord *record = GetSubclassRecord(sheet);
        if (record && message == record->redrawMessage) {
            TakeSheetPages(sheet, static_cast<DWORD>(flags));
            return 0;
        }
    }
    LRESULT result = DefSubclassProc(sheet, message, wParam, lParam);
    if (message == WM_PARENTNOTIFY && LOWORD(wParam) == WM_CREATE &&
        IsDialogWindow(reinterpret_cast<HWND>(lParam)))
        PostTakePages(sheet);
    else if (MaySelectPage(message, lParam, result))
        TakeSheetPages(sheet, static_cast<DWORD>(flags));
    return result;
}

// The bounding box of the pixels unlike key (the colour they were filled
// with), in a top-down surface; FALSE when there is none.
static BOOL FindPaintedBox(const UINT32 *bits, int width, int height, UINT32 key, RECT *box)
{
    SetRect(box, width, height, 0, 0);
    for (int y = 0; y < height; y++) {
        const UINT32 *row = bits + size_t(y) * size_t(width);
        for (int x = 0; x < width; x++) {
            if ((row[x] & 0xFFFFFF) == key)
                continue;
            box->left = x < box->left ? x : box->left;
            box->right = x + 1 > box->right ? x + 1 : box->right;
            box->top = y < box->top ? y : box->top;
            box->bottom = y + 1;
        }
    }
    return box->left < box->right;
}

// A wizard draws the watermark of an exterior page (PSP_HIDEHEADER in a
// PSH_WIZARD97 | PSH_WATERMARK sheet) with its own paint, in the window
// colour around it, under the page. The page on glass paints black over it:
// the sheet is printed over the page's area on the window colour, and what
// it drew there that is not that colour is copied onto the page, opaque,
// beside its controls. The white page area stays glass.
static void PaintWizardWatermark(HWND page)
{
    HWND sheet = GetParent(page);
    const SubclassRecord *sheetRecord = sheet ? GetSubclassRecord(sheet) : NULL;
    if (!sheetRecord || !(sheetRecord->flags & SR_PROPERTY_SHEET) || !IsRecordCompositionEnabled(sheetRecord))
        return;
    HWND tab = GetSheetTabControl(sheet);
    RECT area;
    if (!tab || IsWindowVisible(tab) || !IsWindowVisible(page) || !GetClientRect(page, &area) || IsRectEmpty(&area))
        return;
    POINT origin = {0, 0};
    MapWindowPoints(page, sheet, &origin, 1);
    HDC dc = GetDCEx(page, NULL, DCX_CACHE | DCX_CLIPCHILDREN | DCX_CLIPSIBLINGS);
    if (!dc)
        return;
    HDC memory = CreateCompatibleDC(dc);
    void *bits = NULL;
    HBITMAP surface = memory ? CreateArgbSection(memory, area.right, area.bottom, &bits) : NULL;
    if (surface && bits) {
        HGDIOBJ previous = SelectObject(memory, surface);
        const COLORREF window = GetSysColor(COLOR_WINDOW);
        HBRUSH background = CreateSolidBrush(window);
        FillRect(memory, &area, background ? background : GetSysColorBrush(COLOR_WINDOW));
        if (background)
            DeleteObject(background);
        POINT before;
        SetViewportOrgEx(memory, -origin.x, -origin.y, &before);
        SendMessageW(sheet, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
        SetViewportOrgEx(memory, before.x, before.y, NULL);
        GdiFlush();
        const UINT32 key = (UINT32(GetRValue(window)) << 16) | (UINT32(GetGValue(window)) << 8) | GetBValue(window);
        UINT32 *pixels = static_cast<UINT32 *>(bits);
        RECT box;
        if (FindPaintedBox(pixels, area.right, area.bottom, key, &box)) {
            for (int y = box.top; y < box.bottom; y++) {
                UINT32 *row = pixels + size_t(y) * size_t(area.right);
                for (int x = box.left; x < box.right; x++)
                    row[x] |= 0xFF000000u;
            }
            BitBlt(dc, box.left, box.top, box.right - box.left, box.bottom - box.top, memory, box.left, box.top,
                   SRCCOPY);
        }
        SelectObject(memory, previous);
    }
    if (surface)
        DeleteObject(surface);
    if (memory)
        DeleteDC(memory);
    ReleaseDC(page, dc);
}

// The page's glass procedure passes WM_PAINT on (the page carries
// SR_NO_FRAME_EXTENSION: a child window has no frame to extend); here it
// becomes black while the page is on glass, beside a wizard's watermark.
static LRESULT CALLBACK PageWatcherProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                        DWORD_PTR)
{
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(page, PageWatcherProc, id);
        return DefSubclassProc(page, message, wParam, lParam);
    }
    if (message == WM_PAINT && IsPageOnGlass(page)) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(page, &ps);
        if (dc)
            PaintClientBlack(page, dc);
        EndPaint(page, &ps);
        PaintWizardWatermark(page);
        return 0;
    }
    return DefSubclassProc(page, message, wParam, lParam);
}

BOOL WINAPI SubclassPropertySheetForGlass(HWND sheet, DWORD flags, DWORD reserved)
{
    if (!sheet || !IsWindow(sheet) || reserved != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Window procedures are replaced on the window's own thread only (of
    // this process or another); nothing is sent to another thread's sheet.
    if (GetWindowThreadProcessId(sheet, NULL) != GetCurrentThreadId()) {
        SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
        return FALSE;
    }
    if (GetSubclassRecord(sheet)) {
        SetLastError(ERROR_ALREADY_INITIALIZED);
        return FALSE;
    }
    if (!IsDialogWindow(sheet) || !GetSheetTabControl(sheet)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SetLastError(0);
    if (!SetWindowSubclass(sheet, SheetWatcherProc, SHEET_WATCHER_ID, flags)) {
        if (GetLastError() == 0)
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    if (!SubclassDialogForGlass(sheet, flags | GLASS_TAB, 0)) {
        DWORD error = GetLastError();
        RemoveWindowSubclass(sheet, SheetWatcherProc, SHEET_WATCHER_ID);
        SetLastError(error);
        return FALSE;
    }
    if (SubclassRecord *record = GetSubclassRecord(sheet))
        record->flags |= SR_PROPERTY_SHEET;
    TakeSheetPages(sheet, flags);
    PostTakePages(sheet);
    return TRUE;
}

// The page a sheet shows: its visible child dialog.
static HWND GetShownPage(HWND sheet)
{
    for (HWND child = GetWindow(sheet, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (IsDialogWindow(child) && IsWindowVisible(child))
            return child;
    }
    return NULL;
}

// A wizard hides its tab control; a wizard with a header places the page
// it shows below the strip where it draws the header.
BOOL GetWizardHeaderRect(HWND sheet, RECT *header)
{
    HWND tab = GetSheetTabControl(sheet);
    if (!tab || IsWindowVisible(tab))
        return FALSE;
    HWND page = GetShownPage(sheet);
    RECT pageRect, client;
    if (!page || !GetWindowRect(page, &pageRect) || !GetClientRect(sheet, &client))
        return FALSE;
    MapWindowPoints(NULL, sheet, reinterpret_cast<POINT *>(&pageRect), 2);
    if (pageRect.top <= client.top)
        return FALSE;
    SetRect(header, client.left, client.top, client.right, pageRect.top);
    return TRUE;
}
