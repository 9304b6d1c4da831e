// What a host program sees, with the library and without it: one table of
// small hosts, each run twice, on a plain dialog and on a glass dialog with
// composition on. Each host records what its own code receives (the
// messages its dialog procedure gets, the results of the messages it sends,
// what is left on its windows and in its memory) as lines of text; the two
// runs must give the same lines, in the manner of message-sequence tests.
#include <gtest/gtest.h>

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include <windows.h>
#include <commctrl.h>
#include <uxtheme.h>
#include <vssym32.h>

#include "aerosubc.h"
#include "glass.h"
#include "glasstest.h"
#include "leakcount.h"
#include "rendertest.h"

namespace {

using glasstest::ControlSpec;

const WORD kId = 100;
const COLORREF kHostRed = RGB(220, 0, 0);

// The host of one run: its dialog procedure records what reaches it and
// answers as the row asks.
struct Host {
    bool glass = false;
    std::vector<std::string> seen;       // what the row records
    std::vector<glasstest::RecordedMessage> received;  // the dialog procedure's messages
    bool redText = false;                // WM_CTLCOLOR*: red text on a grey brush
    bool ownerFill = false;              // WM_DRAWITEM: fill the item green
    bool destroyOnScroll = false;        // WM_HSCROLL: destroy the control
    std::vector<void *> reusedBlocks;    // allocated after that destruction
    HWND dialog = NULL;
    bool customDraw = false;             // NM_CUSTOMDRAW: CDRF_NOTIFYITEMDRAW
    int dispInfo = 0, prePaint = 0, itemPrePaint = 0, otherCustomDraw = 0;

    void Note(const std::string &line) { seen.push_back(line); }
    size_t Count(UINT message, HWND from) const
    {
        size_t n = 0;
        for (const glasstest::RecordedMessage &m : received)
            n += m.message == message && (!from || reinterpret_cast<HWND>(m.lParam) == from);
        return n;
    }
};

Host *g_host;

INT_PTR CALLBACK HostDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    Host *host = g_host;
    if (!host)
        return FALSE;
    host->received.push_back({dialog, message, wParam, lParam});
    switch (message) {
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        if (!host->redText)
            return FALSE;
        SetTextColor(reinterpret_cast<HDC>(wParam), kHostRed);
        SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_3DFACE));
        return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_3DFACE));
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT *item = reinterpret_cast<const DRAWITEMSTRUCT *>(lParam);
        if (!host->ownerFill)
            return FALSE;
        HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
        FillRect(item->hDC, &item->rcItem, green);
        DeleteObject(green);
        return TRUE;
    }
    case WM_NOTIFY: {
        const NMHDR *header = reinterpret_cast<const NMHDR *>(lParam);
        if (header->code == UINT(TBN_GETDISPINFOW)) {
            NMTBDISPINFOW *info = reinterpret_cast<NMTBDISPINFOW *>(lParam);
            host->dispInfo++;
            if (info->dwMask & TBNF_IMAGE)
                info->iImage = 0;
            return TRUE;
        }
        if (header->code == UINT(NM_CUSTOMDRAW)) {
            DWORD stage = reinterpret_cast<const NMCUSTOMDRAW *>(lParam)->dwDrawStage;
            host->prePaint += stage == CDDS_PREPAINT;
            host->itemPrePaint += stage == CDDS_ITEMPREPAINT;
            SetWindowLongPtrW(dialog, DWLP_MSGRESULT, host->customDraw ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT);
            return TRUE;
        }
        return FALSE;
    }
    case WM_HSCROLL:
        if (host->destroyOnScroll && lParam && LOWORD(wParam) == TB_THUMBTRACK) {
            DestroyWindow(reinterpret_cast<HWND>(lParam));
            // Blocks of the freed record's size, one of them most likely its
            // memory.
            for (int i = 0; i < 64; i++) {
                void *block = LocalAlloc(LMEM_FIXED, sizeof(SubclassRecord));
                if (block)
                    memset(block, 0xAB, sizeof(SubclassRecord));
                host->reusedBlocks.push_back(block);
            }
        }
        return FALSE;
    }
    return FALSE;
}

// The host's dialog, handed to the library in the glass run; prepare, when
// given, runs before.
HWND MakeDialog(Host *host, const std::vector<ControlSpec> &controls, void (*prepare)(HWND dialog) = NULL)
{
    HWND dialog = glasstest::CreateTestDialog(controls, glasstest::DialogSpec(), HostDialogProc);
    if (dialog && prepare)
        prepare(dialog);
    if (dialog && host->glass && !SubclassDialogForGlass(dialog, GLASS_EVERY_CLASS, 0))
        ADD_FAILURE() << "SubclassDialogForGlass failed, error " << GetLastError();
    host->dialog = dialog;
    glasstest::PumpUntilIdle();
    host->received.clear();
    return dialog;
}

// The control painted at once, nothing else dispatched meanwhile: what the
// host records is that paint's alone (a focus change by another program's
// window, say, cannot add a paint of its own).
void Repaint(Host *host, HWND control)
{
    glasstest::PumpUntilIdle();
    host->received.clear();
    RedrawWindow(control, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
}

std::string Format(const char *format, ...)
{
    char line[256];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    return line;
}

bool IsHostRed(UINT32 pixel)
{
    BYTE r = BYTE(pixel >> 16), g = BYTE(pixel >> 8), b = BYTE(pixel);
    return r > 120 && g < 60 && b < 60;
}

// ---- The hosts --------------------------------------------------------------

// One paint of a control of each kind the library draws itself: the colour
// requests its parent gets, by message.
struct ColorCase {
    const wchar_t *className;
    const wchar_t *text;
    DWORD style;
};
const ColorCase kColorCases[] = {
    {L"Static", L"Warning", SS_LEFT},
    {L"Static", L"Warning", SS_CENTER | SS_CENTERIMAGE},
    {L"Static", NULL, SS_ICON},
    {L"Static", NULL, SS_BLACKRECT},
    {L"Static", NULL, SS_ETCHEDHORZ},
    {L"Button", L"Push", BS_PUSHBUTTON},
    {L"Button", L"Check", BS_AUTOCHECKBOX},
    {L"Button", L"Radio", BS_AUTORADIOBUTTON},
    {L"Button", L"Group", BS_GROUPBOX},
    {L"Button", L"Like", BS_AUTOCHECKBOX | BS_PUSHLIKE},
    {L"SysLink", L"A <a>link</a>", 0},
};

void ColorRequests(Host *host)
{
    for (const ColorCase &c : kColorCases) {
        HWND dialog = MakeDialog(host, {{c.className, c.text, c.style, 0, 10, 10, 80, 20, kId}});
        HWND control = GetDlgItem(dialog, kId);
        Repaint(host, control);
        host->Note(Format("class %ls style 0x%lx: static %u, button %u", c.className, c.style,
                          unsigned(host->Count(WM_CTLCOLORSTATIC, control)),
                          unsigned(host->Count(WM_CTLCOLORBTN, control))));
        DestroyWindow(dialog);
    }
}

// The text colour a host sets in its colour answer shows in the text.
void HostTextColor(Host *host)
{
    host->redText = true;
    for (const ColorCase &c : kColorCases) {
        if (!c.text)
            continue;
        HWND dialog = MakeDialog(host, {{c.className, c.text, c.style, 0, 10, 10, 80, 20, kId}});
        HWND control = GetDlgItem(dialog, kId);
        Repaint(host, control);
        glasstest::Pixels pixels = glasstest::CaptureControl(control);
        size_t red = 0;
        for (UINT32 pixel : pixels.data)
            red += IsHostRed(pixel);
        host->Note(Format("class %ls style 0x%lx: red text %s", c.className, c.style, red > 5 ? "yes" : "no"));
        DestroyWindow(dialog);
    }
}

// An owner-drawn static: its owner is asked to draw, and what it draws shows.
void OwnerDrawnStatic(Host *host)
{
    host->ownerFill = true;
    HWND dialog = MakeDialog(host, {{L"Static", L"owner", SS_OWNERDRAW, 0, 10, 10, 60, 14, kId}});
    HWND control = GetDlgItem(dialog, kId);
    Repaint(host, control);
    glasstest::Pixels pixels = glasstest::CaptureControl(control);
    size_t green = 0;
    for (UINT32 pixel : pixels.data)
        green += (pixel & 0x00FFFFFFu) == 0x0000C800u;
    host->Note(Format("WM_DRAWITEM %u", unsigned(host->Count(WM_DRAWITEM, NULL))));
    host->Note(Format("owner's fill %s", green * 10 >= pixels.data.size() * 9 ? "shows" : "missing"));
    DestroyWindow(dialog);
}

// The result of WM_PAINT sent by the host to each kind of control.
void PaintResults(Host *host)
{
    const ControlSpec controls[] = {
        {L"Button", L"Push", BS_PUSHBUTTON, 0, 10, 10, 60, 14, kId},
        {L"Button", L"Check", BS_AUTOCHECKBOX, 0, 10, 10, 60, 14, kId},
        {L"Button", L"Owner", BS_OWNERDRAW, 0, 10, 10, 60, 14, kId},
        {L"Static", L"Label", SS_LEFT, 0, 10, 10, 60, 14, kId},
        {L"Edit", L"Text", WS_BORDER, 0, 10, 10, 60, 14, kId},
        {L"Edit", L"Label", ES_READONLY, 0, 10, 10, 60, 14, kId},
        {L"ListBox", NULL, WS_BORDER, 0, 10, 10, 60, 40, kId},
        {L"ComboBox", NULL, CBS_DROPDOWNLIST, 0, 10, 10, 60, 40, kId},
        {L"msctls_trackbar32", NULL, 0, 0, 10, 10, 80, 20, kId},
        {L"msctls_progress32", NULL, 0, 0, 10, 10, 80, 12, kId},
        {L"msctls_updown32", NULL, 0, 0, 10, 10, 12, 20, kId},
        {L"SysDateTimePick32", NULL, 0, 0, 10, 10, 80, 14, kId},
        {L"SysListView32", NULL, LVS_REPORT, 0, 10, 10, 80, 40, kId},
        {L"SysAnimate32", NULL, 0, 0, 10, 10, 40, 30, kId},
        {L"SysTabControl32", NULL, 0, 0, 10, 10, 80, 40, kId},
        {L"ToolbarWindow32", NULL, CCS_NORESIZE | CCS_NOPARENTALIGN, 0, 10, 10, 80, 20, kId},
        {L"SysLink", L"<a>link</a>", 0, 0, 10, 10, 60, 14, kId},
    };
    for (const ControlSpec &c : controls) {
        HWND dialog = MakeDialog(host, {c});
        HWND control = GetDlgItem(dialog, kId);
        InvalidateRect(control, NULL, TRUE);
        LRESULT result = SendMessageW(control, WM_PAINT, 0, 0);
        host->Note(Format("%ls style 0x%lx: WM_PAINT gives %ld", c.className, c.style, long(result)));
        DestroyWindow(dialog);
    }
    HWND dialog = MakeDialog(host, {});
    InvalidateRect(dialog, NULL, TRUE);
    host->Note(Format("dialog: WM_PAINT gives %ld", long(SendMessageW(dialog, WM_PAINT, 0, 0))));
    DestroyWindow(dialog);
}

// A parent that destroys its trackbar while the thumb is dragged, then
// allocates blocks of the size the library's record had and fills them:
// nothing writes into it afterwards.
void TrackbarDestroyedWhileDragged(Host *host)
{
    HWND dialog = MakeDialog(host, {{L"msctls_trackbar32", NULL, 0, 0, 10, 10, 100, 20, kId}});
    HWND control = GetDlgItem(dialog, kId);
    SendMessageW(control, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
    SendMessageW(control, TBM_SETPOS, TRUE, 50);
    RECT thumb;
    SendMessageW(control, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    int x = (thumb.left + thumb.right) / 2, y = (thumb.top + thumb.bottom) / 2;
    SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    host->destroyOnScroll = true;
    SendMessageW(control, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 40, y));
    host->Note(Format("destroyed %s", IsWindow(control) ? "no" : "yes"));
    bool intact = true;
    for (void *block : host->reusedBlocks) {
        const BYTE *bytes = static_cast<const BYTE *>(block);
        for (size_t i = 0; block && i < sizeof(SubclassRecord); i++)
            intact = intact && bytes[i] == 0xAB;
        LocalFree(block);
    }
    host->Note(Format("blocks allocated after it %s", intact ? "intact" : "written to"));
    ReleaseCapture();
    DestroyWindow(dialog);
}

// A subclass of the host's own, above or below the library: on the last
// message, once the rest of the chain has seen it, it notes what is left of
// the library on the window.
LRESULT CALLBACK HostSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                  DWORD_PTR)
{
    if (message != WM_NCDESTROY)
        return DefSubclassProc(window, message, wParam, lParam);
    LRESULT result = DefSubclassProc(window, message, wParam, lParam);
    if (g_host) {
        WCHAR name[64] = L"";
        GetClassNameW(window, name, 64);
        g_host->Note(Format("%ls, subclass %s: property left %s", name, id == 1 ? "above" : "below",
                            GetPropW(window, GLASS_RECORD_PROPERTY) ? "yes" : "no"));
    }
    RemoveWindowSubclass(window, HostSubclassProc, id);
    return result;
}

void SubclassBelow(HWND dialog)
{
    SetWindowSubclass(GetDlgItem(dialog, kId + 1), HostSubclassProc, 2, 0);
}

// Heap bytes kept per dialog made, painted and destroyed, with the host's
// subclasses around the library or without them.
long long KeptPerDialog(Host *host, bool subclassed)
{
    const std::vector<ControlSpec> controls = {
        {L"Static", L"label", SS_LEFT, 0, 10, 10, 60, 14, kId},
        {L"Button", L"push", BS_PUSHBUTTON, 0, 10, 30, 60, 14, WORD(kId + 1)},
    };
    const int rounds = 12;
    long long before = 0;
    for (int round = 0; round <= rounds; round++) {
        // The first round warms every cache up.
        if (round == 1)
            before = glasstest::CountHeapBytes();
        HWND dialog = MakeDialog(host, controls, subclassed ? SubclassBelow : NULL);
        if (subclassed) {
            SetWindowSubclass(dialog, HostSubclassProc, 1, 0);
            SetWindowSubclass(GetDlgItem(dialog, kId), HostSubclassProc, 1, 0);
        }
        Repaint(host, dialog);
        if (round > 0)
            host->seen.clear();
        DestroyWindow(dialog);
        glasstest::PumpUntilIdle();
    }
    return (glasstest::CountHeapBytes() - before) / rounds;
}

// A host that subclasses its dialog and a control after the library (and
// another control before): when they are destroyed, nothing of the
// library's is left on them, and such dialogs keep no more memory than
// those the host leaves alone.
void SubclassedAroundTheLibrary(Host *host)
{
    long long alone = KeptPerDialog(host, false);
    long long subclassed = KeptPerDialog(host, true);
    host->Note(Format("memory kept for the subclasses: %s", subclassed - alone > 32 ? "some" : "none"));
}

// Window classes of the program's own whose names begin with a name the
// library knows, a child of a combo box whose class begins with "Edit", and
// an edit inside that child: none is taken over, each paints itself.
const wchar_t kMeterClass[] = L"msctls_progress32Meter";
const wchar_t kPickerClass[] = L"SysDateTimePick32Plus";
const wchar_t kPaneClass[] = L"EditorPane";

LRESULT CALLBACK BlueWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        RECT client;
        GetClientRect(window, &client);
        HBRUSH blue = CreateSolidBrush(RGB(0, 0, 200));
        FillRect(dc, &client, blue);
        DeleteObject(blue);
        EndPaint(window, &ps);
        return 0;
    }
    if (message == WM_ERASEBKGND)
        return 1;
    return DefWindowProcW(window, message, wParam, lParam);
}

void RegisterBlueClasses()
{
    for (const wchar_t *name : {kMeterClass, kPickerClass, kPaneClass}) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = BlueWindowProc;
        wc.hInstance = GetModuleHandleW(NULL);
        wc.hCursor = LoadCursorW(NULL, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        wc.lpszClassName = name;
        RegisterClassW(&wc);
    }
}

std::string Blue(HWND window)
{
    glasstest::Pixels pixels = glasstest::CaptureClient(window);
    size_t blue = 0;
    for (UINT32 pixel : pixels.data)
        blue += (pixel & 0x00FFFFFFu) == 0x000000C8u;
    return !pixels.Empty() && blue == pixels.data.size() ? "all its own blue" : "not its own";
}

void AddPaneToCombo(HWND dialog)
{
    HWND combo = GetDlgItem(dialog, kId + 2);
    HWND pane = CreateWindowExW(0, kPaneClass, NULL, WS_CHILD | WS_VISIBLE, 0, 0, 20, 10, combo,
                                reinterpret_cast<HMENU>(7), GetModuleHandleW(NULL), NULL);
    CreateWindowExW(0, L"Edit", NULL, WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, pane, reinterpret_cast<HMENU>(8),
                    GetModuleHandleW(NULL), NULL);
}

void ProgramsOwnClasses(Host *host)
{
    RegisterBlueClasses();
    HWND dialog = MakeDialog(host,
                             {
                                 {kMeterClass, NULL, 0, 0, 10, 10, 60, 14, kId},
                                 {kPickerClass, NULL, 0, 0, 10, 30, 60, 14, WORD(kId + 1)},
                                 {L"ComboBox", NULL, CBS_DROPDOWN, 0, 10, 50, 60, 50, WORD(kId + 2)},
                             },
                             AddPaneToCombo);
    HWND pane = GetDlgItem(GetDlgItem(dialog, kId + 2), 7);
    HWND inner = GetDlgItem(pane, 8);
    for (HWND window : {GetDlgItem(dialog, kId), GetDlgItem(dialog, kId + 1), pane, inner}) {
        WCHAR name[64] = L"";
        GetClassNameW(window, name, 64);
        host->Note(Format("%ls: property %s", name, GetPropW(window, GLASS_RECORD_PROPERTY) ? "yes" : "no"));
    }
    Repaint(host, dialog);
    RedrawWindow(dialog, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    host->Note(Format("meter paints %s", Blue(GetDlgItem(dialog, kId)).c_str()));
    host->Note(Format("picker paints %s", Blue(GetDlgItem(dialog, kId + 1)).c_str()));
    DestroyWindow(dialog);
}

// A pop-up of a class the library knows, owned by the dialog, handed to
// SubclassControlForGlass in the glass run: it is no control, is left alone
// and paints itself.
void OwnedPopup(Host *host)
{
    RegisterBlueClasses();
    HWND dialog = MakeDialog(host, {{L"Static", L"x", SS_LEFT, 0, 10, 10, 30, 10, kId}});
    HWND popup = CreateWindowExW(0, L"Static", L"Pop-up text", WS_POPUP | WS_VISIBLE | SS_LEFT, 0, 0, 74, 56,
                                 dialog, NULL, GetModuleHandleW(NULL), NULL);
    glasstest::PlaceInReservedSlot(popup, 600, 0);
    if (host->glass)
        SubclassControlForGlass(popup);
    RedrawWindow(popup, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    host->Note(Format("pop-up: property %s", GetPropW(popup, GLASS_RECORD_PROPERTY) ? "yes" : "no"));
    glasstest::Pixels pixels = glasstest::CaptureClient(popup);
    UINT32 sum = 0;
    for (UINT32 pixel : pixels.data)
        sum = sum * 31 + pixel;
    host->Note(Format("pop-up pixels: %u, checksum %08x", unsigned(pixels.data.size()), sum));
    DestroyWindow(popup);
    DestroyWindow(dialog);
}

// An ordinary dialog handed to the property-sheet entry in the glass run:
// its own message WM_USER + 116 (a sheet's PSM_GETTABCONTROL) never reaches
// it.
void SheetEntryOnADialog(Host *host)
{
    HWND dialog = glasstest::CreateTestDialog({{L"SysTabControl32", NULL, 0, 0, 10, 10, 80, 40, kId}},
                                              glasstest::DialogSpec(), HostDialogProc);
    host->received.clear();
    if (host->glass)
        SubclassPropertySheetForGlass(dialog, GLASS_EVERY_CLASS, 0);
    host->Note(Format("WM_USER + 116 received %u times", unsigned(host->Count(WM_USER + 116, NULL))));
    host->Note(Format("property %s", GetPropW(dialog, GLASS_RECORD_PROPERTY) ? "yes" : "no"));
    DestroyWindow(dialog);
}

// A toolbar of two buttons with callback images, a drop-down one and one
// whose whole button drops down.
void FillToolbar(HWND dialog)
{
    HWND toolbar = GetDlgItem(dialog, kId);
    SendMessageW(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageW(toolbar, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
    HICON icon = LoadIconW(NULL, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    ImageList_AddIcon(images, icon);
    SendMessageW(toolbar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
    TBBUTTON buttons[4] = {};
    for (int i = 0; i < 4; i++) {
        buttons[i].iBitmap = i < 2 ? I_IMAGECALLBACK : 0;
        buttons[i].idCommand = 200 + i;
        buttons[i].fsState = TBSTATE_ENABLED;
        buttons[i].fsStyle = BTNS_BUTTON;
    }
    buttons[2].fsStyle = BTNS_DROPDOWN;
    buttons[3].fsStyle = BTNS_WHOLEDROPDOWN;
    SendMessageW(toolbar, TB_ADDBUTTONSW, 4, reinterpret_cast<LPARAM>(buttons));
}

const ControlSpec kToolbar = {L"ToolbarWindow32", NULL, CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER | TBSTYLE_FLAT,
                              0, 10, 10, 150, 20, kId};

HWND g_otherOwner;
LRESULT CALLBACK OtherOwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NOTIFY && g_host &&
        reinterpret_cast<const NMHDR *>(lParam)->code == UINT(NM_CUSTOMDRAW))
        g_host->otherCustomDraw++;
    return DefWindowProcW(window, message, wParam, lParam);
}

// One paint of the toolbar: the callback images asked for, the custom-draw
// stages its owner gets when it asks for item notifications, and with
// TB_SETPARENT those go to the window it names.
void ToolbarNotifications(Host *host)
{
    HWND dialog = MakeDialog(host, {kToolbar}, FillToolbar);
    HWND toolbar = GetDlgItem(dialog, kId);
    Repaint(host, toolbar);
    host->Note(Format("TBN_GETDISPINFO %d, prepaint %d, item prepaint %d", host->dispInfo, host->prePaint,
                      host->itemPrePaint));
    DestroyWindow(dialog);

    host->customDraw = true;
    host->dispInfo = host->prePaint = host->itemPrePaint = 0;
    dialog = MakeDialog(host, {kToolbar}, FillToolbar);
    toolbar = GetDlgItem(dialog, kId);
    host->dispInfo = host->prePaint = host->itemPrePaint = 0;
    Repaint(host, toolbar);
    host->Note(Format("customised: TBN_GETDISPINFO %d, prepaint %d, item prepaint %d", host->dispInfo,
                      host->prePaint, host->itemPrePaint));
    DestroyWindow(dialog);

    WNDCLASSW wc = {};
    wc.lpfnWndProc = OtherOwnerProc;
    wc.hInstance = GetModuleHandleW(NULL);
    wc.lpszClassName = L"VitrelleHostOtherOwner";
    RegisterClassW(&wc);
    g_otherOwner = CreateWindowExW(0, wc.lpszClassName, NULL, WS_POPUP, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
    host->customDraw = false;
    dialog = MakeDialog(host, {kToolbar}, [](HWND d) {
        FillToolbar(d);
        SendMessageW(GetDlgItem(d, kId), TB_SETPARENT, reinterpret_cast<WPARAM>(g_otherOwner), 0);
    });
    toolbar = GetDlgItem(dialog, kId);
    host->prePaint = host->otherCustomDraw = 0;
    Repaint(host, toolbar);
    host->Note(Format("after TB_SETPARENT: custom draw to the dialog %d, to the window named %d", host->prePaint,
                      host->otherCustomDraw));
    DestroyWindow(dialog);
    DestroyWindow(g_otherOwner);
}

// The drop-down arrows show: dark pixels in the right part of the two
// drop-down buttons.
void ToolbarDropDownArrows(Host *host)
{
    HWND dialog = MakeDialog(host, {kToolbar}, FillToolbar);
    HWND toolbar = GetDlgItem(dialog, kId);
    Repaint(host, toolbar);
    glasstest::Pixels pixels = glasstest::CaptureClient(toolbar);
    for (int index = 2; index < 4; index++) {
        RECT rect = {};
        SendMessageW(toolbar, TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&rect));
        int dark = 0;
        for (int y = rect.top; y < rect.bottom && y < pixels.height; y++) {
            for (int x = rect.right - 11; x < rect.right && x < pixels.width; x++) {
                UINT32 pixel = pixels.At(x, y);
                bool opaque = !host->glass || (pixel >> 24) == 0xFF;
                dark += opaque && BYTE(pixel >> 16) < 0x60 && BYTE(pixel >> 8) < 0x60 && BYTE(pixel) < 0x60;
            }
        }
        host->Note(Format("button %d: arrow %s", index, dark >= 5 ? "drawn" : "missing"));
    }
    DestroyWindow(dialog);
}

// ---- Window themes -----------------------------------------------------------

// The controls that paint their parts from their window theme, each watched
// by a subclass of the host's installed after the library: how many
// WM_THEMECHANGED it receives, and what the host's own theme calls give for
// the control (a window theme or none; the text colour OpenThemeData gives
// for the control's class).
struct ThemedCase {
    const wchar_t *className;
    DWORD style;
    const wchar_t *themeClass;
};
const ThemedCase kThemedCases[] = {
    {L"Edit", WS_BORDER | ES_AUTOHSCROLL, L"Edit"},
    {L"ComboBox", CBS_DROPDOWNLIST | WS_VSCROLL, L"Combobox"},
    {L"ListBox", WS_BORDER | WS_VSCROLL, L"ScrollBar"},  // its variant is its scroll bars
    {L"ScrollBar", SBS_HORZ, L"ScrollBar"},
    {L"SysHeader32", 0, L"Header"},
    {L"SysTreeView32", WS_BORDER, L"TreeView"},
    {L"SysListView32", LVS_REPORT | WS_BORDER, L"ListView"},
};
const size_t kThemedCount = sizeof(kThemedCases) / sizeof(kThemedCases[0]);

int g_themeChanges[16];

LRESULT CALLBACK ThemeWatchProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR)
{
    if (message == WM_THEMECHANGED && id < 16)
        ++g_themeChanges[id];
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(window, ThemeWatchProc, id);
    return DefSubclassProc(window, message, wParam, lParam);
}

std::vector<ControlSpec> ThemedControls()
{
    std::vector<ControlSpec> specs;
    for (size_t i = 0; i < kThemedCount; i++)
        specs.push_back({kThemedCases[i].className, NULL, kThemedCases[i].style, 0, short(4 + 90 * (i % 2)),
                         short(4 + 22 * (i / 2)), 80, 20,
                         WORD(kId + i)});
    return specs;
}

void WatchThemes(HWND dialog)
{
    for (size_t i = 0; i < kThemedCount; i++) {
        g_themeChanges[i] = 0;
        SetWindowSubclass(GetDlgItem(dialog, WORD(kId + i)), ThemeWatchProc, i, 0);
    }
}

// What the host's theme calls give for the control now.
std::string HostThemeView(HWND control, const wchar_t *themeClass)
{
    auto getWindowTheme = GLASSTEST_UX(GetWindowTheme);
    auto openTheme = GLASSTEST_UX(OpenThemeData);
    auto getColor = GLASSTEST_UX(GetThemeColor);
    auto closeTheme = GLASSTEST_UX(CloseThemeData);
    if (!getWindowTheme || !openTheme || !getColor || !closeTheme)
        return "no theme functions";
    bool windowTheme = getWindowTheme(control) != NULL;
    COLORREF color = 0;
    HRESULT hr = E_FAIL;
    HTHEME theme = openTheme(control, themeClass);
    if (theme) {
        hr = getColor(theme, 0, 0, TMT_TEXTCOLOR, &color);
        closeTheme(theme);
    }
    return Format("window theme %s, text colour 0x%lx 0x%06lx", windowTheme ? "yes" : "no", long(hr),
                  SUCCEEDED(hr) ? long(color) : 0L);
}

// In light mode on a material (the glass run) every such control has the
// theme it has without the library and is told of no change.
void WindowThemesInLightMode(Host *host)
{
    glasstest::SetSystemBuild(22621);
    HWND dialog = MakeDialog(host, ThemedControls());
    WatchThemes(dialog);
    if (host->glass) {
        DWORD shown = 0;
        if (!SetGlassBackdrop(dialog, GLASS_BACKDROP_MICA, GLASS_MODE_LIGHT, &shown))
            ADD_FAILURE() << "SetGlassBackdrop failed, error " << GetLastError();
    }
    glasstest::PumpUntilIdle();
    for (size_t i = 0; i < kThemedCount; i++) {
        HWND control = GetDlgItem(dialog, WORD(kId + i));
        Repaint(host, control);
        host->Note(Format("%ls: theme changes %d, %s", kThemedCases[i].className, g_themeChanges[i],
                          HostThemeView(control, kThemedCases[i].themeClass).c_str()));
    }
    DestroyWindow(dialog);
}

struct HostRow {
    const char *name;
    void (*run)(Host *host);
};

const HostRow kRows[] = {
    {"ColorRequests", ColorRequests},
    {"HostTextColor", HostTextColor},
    {"OwnerDrawnStatic", OwnerDrawnStatic},
    {"PaintResults", PaintResults},
    {"TrackbarDestroyedWhileDragged", TrackbarDestroyedWhileDragged},
    {"SubclassedAroundTheLibrary", SubclassedAroundTheLibrary},
    {"ProgramsOwnClasses", ProgramsOwnClasses},
    {"OwnedPopup", OwnedPopup},
    {"SheetEntryOnADialog", SheetEntryOnADialog},
    {"ToolbarNotifications", ToolbarNotifications},
    {"ToolbarDropDownArrows", ToolbarDropDownArrows},
    {"WindowThemesInLightMode", WindowThemesInLightMode},
};

class HostFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Activation changes repaint controls: no other test program's
        // window takes it meanwhile (the program runs alone,
        // tests/CMakeLists.txt).
        INITCOMMONCONTROLSEX init = {sizeof(init), ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_LINK_CLASS |
                                                       ICC_ANIMATE_CLASS | ICC_BAR_CLASSES | ICC_TAB_CLASSES};
        InitCommonControlsEx(&init);
        glasstest::ResetTestbed();
        ASSERT_TRUE(glasstest::SetComposition(TRUE));
    }
    void TearDown() override
    {
        g_host = NULL;
        glasstest::PumpUntilIdle();
        glasstest::ResetTestbed();
    }
};

class HostTest : public HostFixture, public ::testing::WithParamInterface<HostRow> {
protected:
    std::vector<std::string> Run(bool glass)
    {
        Host host;
        host.glass = glass;
        g_host = &host;
        GetParam().run(&host);
        g_host = NULL;
        return host.seen;
    }
};

class HostColorTest : public HostFixture {};

TEST_P(HostTest, SeesWhatItSeesWithoutTheLibrary)
{
    std::vector<std::string> plain = Run(false);
    std::vector<std::string> glass = Run(true);
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(plain, glass);
}

// The brush of the host's colour answer is not painted over the glass: a
// static's client area away from its text stays clear.
TEST_F(HostColorTest, AnswerBrushLeavesTheGlassClear)
{
    Host host;
    host.glass = true;
    host.redText = true;
    g_host = &host;
    HWND dialog = MakeDialog(&host, {{L"Static", L"W", SS_LEFT, 0, 10, 10, 80, 20, kId}});
    HWND control = GetDlgItem(dialog, kId);
    Repaint(&host, control);
    glasstest::Pixels pixels = glasstest::CaptureControl(control);
    g_host = NULL;
    ASSERT_FALSE(pixels.Empty());
    EXPECT_EQ(1u, host.Count(WM_CTLCOLORSTATIC, control));
    EXPECT_EQ(0, pixels.Alpha(pixels.width - 2, pixels.height - 2));
    DestroyWindow(dialog);
}

// A flat toolbar of 10,000 buttons repaints without freezing: only the
// buttons the update region meets are drawn (their captions counted), not
// every button.
TEST_F(HostColorTest, LargeToolbarDrawsOnlyWhatTheUpdateRegionNeeds)
{
    Host host;
    host.glass = true;
    g_host = &host;
    HWND dialog = MakeDialog(&host, {kToolbar}, [](HWND d) {
        HWND toolbar = GetDlgItem(d, kId);
        SendMessageW(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
        std::vector<TBBUTTON> buttons(10000);
        for (size_t i = 0; i < buttons.size(); i++) {
            buttons[i].iBitmap = I_IMAGENONE;
            buttons[i].idCommand = int(1000 + i);
            buttons[i].fsState = TBSTATE_ENABLED;
            buttons[i].fsStyle = BTNS_BUTTON;
            buttons[i].iString = reinterpret_cast<INT_PTR>(L"b");
        }
        SendMessageW(toolbar, TB_ADDBUTTONSW, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
    });
    HWND toolbar = GetDlgItem(dialog, kId);
    glasstest::RecordThemeText(TRUE);
    glasstest::ClearThemeTextCalls();
    Repaint(&host, toolbar);
    size_t drawn = glasstest::ThemeTextCalls().size();
    glasstest::RecordThemeText(FALSE);
    EXPECT_GT(drawn, 0u);
    EXPECT_LT(drawn, 200u) << "captions drawn for one paint";
    g_host = NULL;
    DestroyWindow(dialog);
}


// In dark mode on a material each such control is told once that its theme
// changed, and the host's theme calls give the dark variant for it (the
// text colour of its class changes); a control whose host named a theme
// ("Explorer" on a tree view) is left alone. Back in light mode each is
// told once more and gives what it gave before, as on classic glass. A theme the host names while the dialog is dark
// stays when the dialog turns light. With the variants refused nothing
// changes. Destroyed while dark, a control is told
// once more, after its WM_DESTROY has reached the host's subclass.
class HostThemeTest : public HostFixture {};

TEST_F(HostThemeTest, DarkModeChangesOnlyTheThemesTheHostLeftAlone)
{
    Host host;
    host.glass = true;
    g_host = &host;
    glasstest::SetSystemBuild(22621);
    std::vector<ControlSpec> specs = ThemedControls();
    const WORD explorerId = WORD(kId + kThemedCount);
    specs.push_back({L"SysTreeView32", NULL, WS_BORDER, 0, 184, 4, 80, 40, explorerId});
    HWND dialog = MakeDialog(&host, specs, [](HWND d) {
        GLASSTEST_UX(SetWindowTheme)(GetDlgItem(d, WORD(kId + kThemedCount)), L"Explorer", NULL);
    });
    ASSERT_TRUE(dialog);
    WatchThemes(dialog);
    HWND explorer = GetDlgItem(dialog, explorerId);
    g_themeChanges[kThemedCount] = 0;
    SetWindowSubclass(explorer, ThemeWatchProc, kThemedCount, 0);
    auto view = [&](size_t i) { return HostThemeView(GetDlgItem(dialog, WORD(kId + i)), kThemedCases[i].themeClass); };
    std::vector<std::string> light;
    for (size_t i = 0; i < kThemedCount; i++)
        light.push_back(view(i));
    std::string explorerLight = HostThemeView(explorer, L"TreeView");

    DWORD shown = 0;
    ASSERT_TRUE(SetGlassBackdrop(dialog, GLASS_BACKDROP_MICA, GLASS_MODE_DARK, &shown));
    glasstest::PumpUntilIdle();
    for (size_t i = 0; i < kThemedCount; i++) {
        SCOPED_TRACE(testing::Message() << "dark, " << std::string(kThemedCases[i].className,
                                                                     kThemedCases[i].className + wcslen(kThemedCases[i].className)));
        EXPECT_EQ(1, g_themeChanges[i]);
        EXPECT_NE(light[i], view(i));
    }
    EXPECT_EQ(0, g_themeChanges[kThemedCount]) << "the host's own theme was replaced";
    EXPECT_EQ(explorerLight, HostThemeView(explorer, L"TreeView"));

    // The host names a theme for the list view meanwhile.
    const size_t listView = kThemedCount - 1;
    HWND view6 = GetDlgItem(dialog, WORD(kId + listView));
    GLASSTEST_UX(SetWindowTheme)(view6, L"Explorer", NULL);
    std::string hostNamed = view(listView);
    int listViewChanges = g_themeChanges[listView];

    ASSERT_TRUE(SetGlassBackdrop(dialog, GLASS_BACKDROP_MICA, GLASS_MODE_LIGHT, &shown));
    glasstest::PumpUntilIdle();
    for (size_t i = 0; i + 1 < kThemedCount; i++) {
        SCOPED_TRACE(testing::Message() << "light again, control " << i);
        EXPECT_EQ(2, g_themeChanges[i]);
        EXPECT_EQ(light[i], view(i));
    }
    EXPECT_EQ(listViewChanges, g_themeChanges[listView]) << "the host's theme was replaced";
    EXPECT_EQ(hostNamed, view(listView));
    EXPECT_EQ(0, g_themeChanges[kThemedCount]);

    glasstest::RefuseDarkThemes(TRUE);
    ASSERT_TRUE(SetGlassBackdrop(dialog, GLASS_BACKDROP_MICA, GLASS_MODE_DARK, &shown));
    glasstest::PumpUntilIdle();
    for (size_t i = 0; i + 1 < kThemedCount; i++) {
        EXPECT_EQ(2, g_themeChanges[i]) << "control " << i << ", variants refused";
        EXPECT_EQ(light[i], view(i)) << "control " << i << ", variants refused";
    }
    glasstest::RefuseDarkThemes(FALSE);

    // Dark again; then no longer on a material: classic glass in dark mode
    // (composition stays on from Windows 8 on, where the materials are).
    ASSERT_TRUE(SetGlassBackdrop(dialog, GLASS_BACKDROP_MICA, GLASS_MODE_DARK, &shown));
    glasstest::PumpUntilIdle();
    EXPECT_EQ(3, g_themeChanges[0]);
    ASSERT_TRUE(SetGlassBackdrop(dialog, GLASS_BACKDROP_GLASS, GLASS_MODE_DARK, &shown));
    glasstest::PumpUntilIdle();
    EXPECT_EQ(4, g_themeChanges[0]) << "classic glass";
    EXPECT_EQ(light[0], view(0)) << "classic glass";
    ASSERT_TRUE(SetGlassBackdrop(dialog, GLASS_BACKDROP_MICA, GLASS_MODE_DARK, &shown));
    glasstest::PumpUntilIdle();
    EXPECT_EQ(5, g_themeChanges[0]);

    HWND edit = GetDlgItem(dialog, kId);
    DestroyWindow(edit);
    EXPECT_EQ(6, g_themeChanges[0]) << "the edit's theme was not given back on its destruction";
    g_host = NULL;
    DestroyWindow(dialog);
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<HostRow> &info) { return std::string(info.param.name); });

}  // namespace
