// Property sheets on glass: a real sheet of three pages, switched through by
// the tab control and by PSM_SETCURSEL, with pages that notify their sheet
// of their creation and pages that do not; every page on glass and legible,
// composition off passing everything through, nothing left behind by a
// destroyed sheet, and the calls that must fail.
#include "glass_environment.h"
#include "rendered_controls.h"
#include "renderer_fixture.h"
#include "leakcount.h"

#include <prsht.h>

#include <string>
#include <vector>

using rendered::SentMessage;

namespace {

// A temporary directory of the program's own, so that the leak count sees
// only its own "aer" files, not those of the programs running beside it
// (GDI+ is started by the renderer tests' own environment).
::testing::Environment *const g_environment =
    ::testing::AddGlobalTestEnvironment(new everyclass::GlassEnvironment(L"sheet", [] { return false; }));

const int kPageCount = 3;
const int kLabelId = 100;
const int kEditId = 101;
const int kCheckId = 102;

INT_PTR CALLBACK PageProc(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG;
}

// Set for a sheet entered from its PSCB_INITIALIZED callback.
DWORD g_callbackFlags;
BOOL g_callbackResult;

int CALLBACK SheetCallback(HWND sheet, UINT message, LPARAM)
{
    if (message == PSCB_INITIALIZED)
        g_callbackResult = SubclassPropertySheetForGlass(sheet, g_callbackFlags, 0);
    return 0;
}

enum class Entry { None, AfterCreation, FromCallback };

HWND Page(HWND sheet, int index)
{
    return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_INDEXTOHWND, index, 0));
}

HWND Tab(HWND sheet)
{
    return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
}

// A click on the tab of page index, as the user makes it.
void ClickTab(HWND sheet, int index)
{
    HWND tab = Tab(sheet);
    RECT item = {};
    SendMessageW(tab, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item));
    LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    SendMessageW(tab, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(tab, WM_LBUTTONUP, 0, at);
}

void SetCurSel(HWND sheet, int index)
{
    SendMessageW(sheet, PSM_SETCURSEL, index, 0);
}

// Ctrl+Tab handed to a modeless sheet by its program's message loop: the
// next page.
void CtrlTab(HWND sheet, int)
{
    BYTE keys[256];
    GetKeyboardState(keys);
    BYTE control = keys[VK_CONTROL];
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    MSG msg = {Tab(sheet), WM_KEYDOWN, VK_TAB, 1, 0, {0, 0}};
    SendMessageW(sheet, PSM_ISDIALOGMESSAGE, 0, reinterpret_cast<LPARAM>(&msg));
    keys[VK_CONTROL] = control;
    SetKeyboardState(keys);
}

// The sheet keeps the templates' address and reads them again when it
// creates a page: they live as long as the program.
// Each page: a label, an edit and a check box.
const std::vector<std::vector<WORD>> &Templates(DWORD pageExStyle)
{
    static const wchar_t *const titles[kPageCount] = {L"General", L"Details", L"Security"};
    static std::vector<std::vector<WORD>> notifying, silent;
    std::vector<std::vector<WORD>> &templates = pageExStyle & WS_EX_NOPARENTNOTIFY ? silent : notifying;
    if (templates.empty()) {
        const std::vector<glasstest::ControlSpec> controls = {
            {L"Static", L"Label on a page", SS_LEFT, 0, 7, 7, 120, 10, kLabelId},
            {L"Edit", L"Text", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 0, 7, 24, 120, 14, kEditId},
            {L"Button", L"An option", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 7, 46, 120, 10, kCheckId},
        };
        for (const wchar_t *title : titles) {
            glasstest::DialogSpec spec;
            spec.style = WS_CHILD | DS_SETFONT;
            spec.exStyle = pageExStyle;
            spec.cx = 212;
            spec.cy = 120;
            spec.caption = title;
            templates.push_back(glasstest::BuildDialogTemplate(controls, spec));
        }
    }
    return templates;
}

// The three pages and a sheet header naming them (pages must outlive the
// PropertySheetW call); flags are PSH_ flags besides the pages'.
struct SheetDefinition {
    PROPSHEETPAGEW pages[kPageCount];
    PROPSHEETHEADERW header;

    SheetDefinition(DWORD pageExStyle, DWORD sheetFlags, const wchar_t *caption)
    {
        const std::vector<std::vector<WORD>> &templates = Templates(pageExStyle);
        ZeroMemory(pages, sizeof(pages));
        for (int i = 0; i < kPageCount; i++) {
            pages[i].dwSize = sizeof(pages[i]);
            pages[i].dwFlags = PSP_DLGINDIRECT;
            pages[i].pResource = reinterpret_cast<const DLGTEMPLATE *>(templates[i].data());
            pages[i].pfnDlgProc = PageProc;
        }
        ZeroMemory(&header, sizeof(header));
        header.dwSize = sizeof(header);
        header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | sheetFlags;
        header.pszCaption = caption;
        header.nPages = kPageCount;
        header.ppsp = pages;
    }
};

class PropSheetTest : public rendered::RenderedControlTest {
protected:
    // A modeless sheet of three pages, shown in this program's place; with
    // an entry, handed to the library with flags. The fixture closes it.
    HWND Sheet(Entry entry, DWORD pageExStyle = 0, DWORD flags = GLASS_EVERY_CLASS)
    {
        return Own(MakeSheet(entry, pageExStyle, flags));
    }

    // A modeless wizard of the definition, shown in this program's place, on
    // glass if asked (NULL when either fails). The fixture closes it.
    HWND ShowWizard(SheetDefinition &definition, bool glass)
    {
        HWND sheet = reinterpret_cast<HWND>(PropertySheetW(&definition.header));
        if (!sheet)
            return NULL;
        Own(sheet);
        rendertest::PlaceInOwnSlot(sheet);
        if (glass && !SubclassPropertySheetForGlass(sheet, GLASS_EVERY_CLASS, 0))
            return NULL;
        glasstest::PumpUntilIdle();
        return sheet;
    }

    static HWND MakeSheet(Entry entry, DWORD pageExStyle = 0, DWORD flags = GLASS_EVERY_CLASS)
    {
        SheetDefinition definition(pageExStyle, PSH_MODELESS, L"Sheet");
        PROPSHEETHEADERW &header = definition.header;
        if (entry == Entry::FromCallback) {
            header.dwFlags |= PSH_USECALLBACK;
            header.pfnCallback = SheetCallback;
            g_callbackFlags = flags;
            g_callbackResult = FALSE;
        }
        HWND sheet = reinterpret_cast<HWND>(PropertySheetW(&header));
        if (!sheet) {
            ADD_FAILURE() << "PropertySheetW failed, error " << GetLastError();
            return NULL;
        }
        rendertest::PlaceInOwnSlot(sheet);
        if (entry == Entry::FromCallback) {
            EXPECT_TRUE(g_callbackResult);
        }
        if (entry == Entry::AfterCreation) {
            EXPECT_TRUE(SubclassPropertySheetForGlass(sheet, flags, 0)) << "error " << GetLastError();
        }
        glasstest::PumpUntilIdle();
        return sheet;
    }

    // The page, its controls and the sheet carry records; read back, the
    // page between its controls is clear glass, the edit is opaque and the
    // label's letters carry alpha.
    static void ExpectPageOnGlass(HWND sheet, HWND page)
    {
        ASSERT_TRUE(page != NULL);
        EXPECT_TRUE(GetSubclassRecord(sheet) != NULL);
        EXPECT_TRUE(GetSubclassRecord(Tab(sheet)) != NULL);
        ASSERT_TRUE(GetSubclassRecord(page) != NULL);
        for (int id : {kLabelId, kEditId, kCheckId})
            EXPECT_TRUE(GetSubclassRecord(GetDlgItem(page, id)) != NULL) << "control " << id;

        rendertest::Repaint(sheet);
        RECT client;
        GetClientRect(page, &client);
        RECT corner = {client.right - 30, client.bottom - 20, client.right - 10, client.bottom - 10};
        glasstest::Pixels background = glasstest::CaptureClient(page, &corner);
        ASSERT_FALSE(background.Empty());
        size_t clear = 0;
        for (UINT32 pixel : background.data)
            clear += pixel == 0;
        EXPECT_EQ(background.data.size(), clear) << "the page's background is not clear glass";

        glasstest::Pixels edit = glasstest::CaptureControl(GetDlgItem(page, kEditId));
        EXPECT_TRUE(rendertest::AllOpaque(edit)) << "the edit is not opaque";
        glasstest::Pixels label = glasstest::CaptureControl(GetDlgItem(page, kLabelId));
        EXPECT_GT(rendertest::CountAlphaAbove(label, 64), size_t(20)) << "the label is not legible";
    }
};

// Every page, the first and those the sheet creates when switched to, on
// glass: whichever way the page is selected, whether or not its creation is
// notified to the sheet, and whether the sheet was entered once created or
// from its PSCB_INITIALIZED callback.
TEST_F(PropSheetTest, EveryPageSwitchedToIsOnGlass)
{
    const struct Case {
        const char *name;
        Entry entry;
        DWORD pageExStyle;
        void (*select)(HWND sheet, int index);
    } cases[] = {
        {"tab clicks", Entry::AfterCreation, 0, ClickTab},
        {"tab clicks, no parent notification", Entry::AfterCreation, WS_EX_NOPARENTNOTIFY, ClickTab},
        {"PSM_SETCURSEL, no parent notification", Entry::AfterCreation, WS_EX_NOPARENTNOTIFY, SetCurSel},
        {"Ctrl+Tab, no parent notification", Entry::AfterCreation, WS_EX_NOPARENTNOTIFY, CtrlTab},
        {"entered from the callback", Entry::FromCallback, 0, ClickTab},
        {"entered from the callback, no parent notification", Entry::FromCallback, WS_EX_NOPARENTNOTIFY,
         SetCurSel},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HWND sheet = Sheet(c.entry, c.pageExStyle);
        ASSERT_TRUE(sheet != NULL);
        ParkCursor();
        for (int i = 0; i < kPageCount; i++) {
            SCOPED_TRACE(testing::Message() << "page " << i);
            if (i > 0) {
                ASSERT_EQ(NULL, Page(sheet, i)) << "the page exists before it is shown";
                c.select(sheet, i);
                glasstest::PumpUntilIdle();
            }
            HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
            ASSERT_EQ(Page(sheet, i), page);
            ExpectPageOnGlass(sheet, page);
        }
        Close(sheet);
    }
}

// A modal sheet, entered from its callback as the documentation shows,
// switched through by tab clicks from inside its own message loop.
struct ModalRun {
    HWND sheet = NULL;
    int step = 0;
    bool done = false;
};
ModalRun g_modal;

int CALLBACK ModalSheetCallback(HWND sheet, UINT message, LPARAM lParam)
{
    if (message == PSCB_INITIALIZED)
        g_modal.sheet = sheet;
    return SheetCallback(sheet, message, lParam);
}

class ModalPropSheetTest : public PropSheetTest {
protected:
    // Each tick checks the page shown and clicks the next tab; the last
    // closes the sheet.
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        ModalRun &run = g_modal;
        if (!run.sheet || run.done)
            return;
        if (run.step == 0)
            rendertest::PlaceInOwnSlot(run.sheet);
        SCOPED_TRACE(testing::Message() << "page " << run.step);
        HWND current = reinterpret_cast<HWND>(SendMessageW(run.sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        EXPECT_EQ(Page(run.sheet, run.step), current);
        ExpectPageOnGlass(run.sheet, current);
        if (++run.step < kPageCount) {
            ClickTab(run.sheet, run.step);
        } else {
            run.done = true;
            PostMessageW(run.sheet, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        }
    }
};

TEST_F(ModalPropSheetTest, EveryPageOfAModalSheetIsOnGlass)
{
    SheetDefinition definition(0, PSH_USECALLBACK, L"Modal sheet");
    PROPSHEETHEADERW &header = definition.header;
    header.pfnCallback = ModalSheetCallback;
    g_callbackFlags = GLASS_EVERY_CLASS;
    g_callbackResult = FALSE;
    g_modal = ModalRun();
    ParkCursor();
    UINT_PTR timer = SetTimer(NULL, 0, 300, Tick);
    ASSERT_NE(UINT_PTR(0), timer);
    INT_PTR result = PropertySheetW(&header);
    KillTimer(NULL, timer);
    EXPECT_NE(-1, result);
    EXPECT_TRUE(g_callbackResult);
    EXPECT_TRUE(g_modal.done) << "the sheet closed at step " << g_modal.step;
}

// A dialog the program creates on the sheet itself is a page too: the
// sheet's creation notice brings it in.
TEST_F(PropSheetTest, ChildDialogCreatedOnTheSheetIsTakenToo)
{
    HWND sheet = Sheet(Entry::AfterCreation);
    ASSERT_TRUE(sheet != NULL);
    HWND child = CreateDialogIndirectParamW(GetModuleHandleW(NULL),
                                            reinterpret_cast<const DLGTEMPLATE *>(Templates(0)[1].data()), sheet,
                                            PageProc, 0);
    ASSERT_TRUE(child != NULL);
    RECT page;
    GetWindowRect(Page(sheet, 0), &page);
    ScreenRectToClient(sheet, &page);
    SetWindowPos(child, HWND_TOP, page.left, page.top, page.right - page.left, page.bottom - page.top,
                 SWP_SHOWWINDOW);
    ShowWindow(Page(sheet, 0), SW_HIDE);
    ParkCursor();
    glasstest::PumpUntilIdle();
    ExpectPageOnGlass(sheet, child);
}

// A sheet made a child window before it is created (PSCB_PRECREATE), as a
// program does to show one sheet inside a page of another.
int CALLBACK ChildSheetCallback(HWND, UINT message, LPARAM lParam)
{
    if (message == PSCB_PRECREATE && lParam) {
        // An extended template (signature 0xFFFF) holds its style after
        // its version, signature, help id and extended style.
        WORD *words = reinterpret_cast<WORD *>(lParam);
        DWORD *style = words[1] == 0xFFFF ? reinterpret_cast<DWORD *>(words + 6) : reinterpret_cast<DWORD *>(words);
        *style = (*style & ~DWORD(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME)) | WS_CHILD;
    }
    return 0;
}

// The pages of a sheet shown inside a page of a glass sheet are that inner
// sheet's, not the outer one's: however either sheet is switched through,
// the outer sheet takes none of them (nor their controls); the inner sheet
// handed to the library itself takes them.
TEST_F(PropSheetTest, PagesOfASheetInsideAPageAreNotTheOuterSheets)
{
    HWND outer = Sheet(Entry::AfterCreation);
    ASSERT_TRUE(outer != NULL);
    HWND host = Page(outer, 0);
    ASSERT_TRUE(host != NULL);
    SheetDefinition definition(0, PSH_MODELESS | PSH_USECALLBACK, L"Inner");
    definition.header.hwndParent = host;
    definition.header.pfnCallback = ChildSheetCallback;
    HWND inner = reinterpret_cast<HWND>(PropertySheetW(&definition.header));
    ASSERT_TRUE(inner != NULL) << "error " << GetLastError();
    ASSERT_EQ(host, GetParent(inner)) << "the inner sheet is a child of the outer sheet's page";
    glasstest::PumpUntilIdle();

    auto expectUntaken = [inner](const char *after) {
        SCOPED_TRACE(after);
        for (int i = 0; i < kPageCount; i++) {
            HWND page = Page(inner, i);
            if (!page)
                continue;
            EXPECT_EQ(NULL, GetSubclassRecord(page)) << "inner page " << i;
            for (int id : {kLabelId, kEditId, kCheckId})
                EXPECT_EQ(NULL, GetSubclassRecord(GetDlgItem(page, id))) << "inner page " << i << ", control " << id;
        }
    };
    expectUntaken("created");
    for (int i = 1; i < kPageCount; i++) {
        ClickTab(inner, i);
        glasstest::PumpUntilIdle();
    }
    SetCurSel(inner, 0);
    glasstest::PumpUntilIdle();
    expectUntaken("the inner sheet switched through");
    for (int i : {1, 2, 0}) {
        ClickTab(outer, i);
        glasstest::PumpUntilIdle();
        SetCurSel(outer, i);
        glasstest::PumpUntilIdle();
    }
    expectUntaken("the outer sheet switched through");
    ASSERT_TRUE(GetSubclassRecord(Page(outer, 1)) != NULL) << "the outer sheet takes its own pages";

    ASSERT_TRUE(SubclassPropertySheetForGlass(inner, GLASS_EVERY_CLASS, 0)) << "error " << GetLastError();
    glasstest::PumpUntilIdle();
    for (int i = 0; i < kPageCount; i++)
        EXPECT_TRUE(GetSubclassRecord(Page(inner, i)) != NULL) << "inner page " << i << " on its own sheet's glass";
    DestroyWindow(inner);
}

// With composition off, what is sent to the sheet and to a page reaches
// their own procedures unchanged, and the sheet looks as one the library
// never saw, a page created meanwhile included; switched on again, the
// pages are glass.
TEST_F(PropSheetTest, CompositionOffPassesThrough)
{
    ASSERT_TRUE(glasstest::SetComposition(FALSE));
    HWND sheet = Sheet(Entry::None);
    ASSERT_TRUE(sheet != NULL);
    HWND first = Page(sheet, 0);
    glasstest::MessageRecorder sheetRecorder, pageRecorder;
    ASSERT_TRUE(sheetRecorder.Attach(sheet));
    ASSERT_TRUE(pageRecorder.Attach(first));
    ASSERT_TRUE(SubclassPropertySheetForGlass(sheet, GLASS_EVERY_CLASS, 0)) << "error " << GetLastError();
    glasstest::PumpUntilIdle();
    ASSERT_TRUE(GetSubclassRecord(first) != NULL);

    HDC dc = GetDC(first);
    const std::vector<SentMessage> toPage = {
        {"WM_PAINT", WM_PAINT, 0, 0},
        {"WM_ERASEBKGND", WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0},
        {"WM_CTLCOLORSTATIC", WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
         reinterpret_cast<LPARAM>(GetDlgItem(first, kLabelId))},
    };
    ExpectPassedThrough(first, pageRecorder, toPage);
    const std::vector<SentMessage> toSheet = {
        {"WM_PAINT", WM_PAINT, 0, 0},
        {"PSM_SETCURSEL", PSM_SETCURSEL, 1, 0},
        {"PSM_GETCURRENTPAGEHWND", PSM_GETCURRENTPAGEHWND, 0, 0},
    };
    ExpectPassedThrough(sheet, sheetRecorder, toSheet);
    ReleaseDC(first, dc);
    // Answers reach the caller unchanged.
    EXPECT_EQ(reinterpret_cast<LRESULT>(Page(sheet, 1)), SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    EXPECT_EQ(reinterpret_cast<LRESULT>(Tab(sheet)), SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
    Close(sheet);

    // The sheet switched to a page created with composition off, with the
    // library and without.
    glasstest::Pixels plain, glass;
    for (int attempt = 0; attempt < 3; attempt++) {
        for (bool withLibrary : {false, true}) {
            HWND s = withLibrary ? Sheet(Entry::AfterCreation) : Sheet(Entry::None);
            ASSERT_TRUE(s != NULL);
            ClickTab(s, 2);
            ParkCursor();
            // Both with the focus nowhere in the sheet: no focus rectangle
            // on the tab, whatever activation another program gives.
            *(withLibrary ? &glass : &plain) = rendertest::PaintedUnfocused(s, s);
            if (withLibrary) {
                ASSERT_TRUE(GetSubclassRecord(Page(s, 2)) != NULL);
                ASSERT_TRUE(glasstest::SetComposition(TRUE));
                ExpectPageOnGlass(s, Page(s, 2));
                ClickTab(s, 0);
                glasstest::PumpUntilIdle();
                ExpectPageOnGlass(s, Page(s, 0));
                ASSERT_TRUE(glasstest::SetComposition(FALSE));
            }
            Close(s);
        }
        if (plain.data == glass.data)
            break;
    }
    ASSERT_FALSE(plain.Empty());
    size_t differing = 0, firstAt = 0;
    for (size_t i = 0; i < plain.data.size() && i < glass.data.size(); i++) {
        if (plain.data[i] != glass.data[i] && differing++ == 0)
            firstAt = i;
    }
    if (differing) {
        glasstest::SavePng(plain, L"propsheet-plain.png");
        glasstest::SavePng(glass, L"propsheet-glass.png");
    }
    EXPECT_TRUE(plain.data == glass.data)
        << "the sheet looks other than without the library: " << differing << " pixels, the first at ("
        << firstAt % size_t(plain.width) << ", " << firstAt / size_t(plain.width) << ")";
}

// A sheet whose every page was shown, destroyed: records, bindings and
// watchers are all gone, as much as the same sheet without the library
// leaves.
TEST_F(PropSheetTest, DestroyedSheetLeavesNothingBehind)
{
    auto cycle = [](Entry entry) {
        return [entry](int) {
            HWND sheet = MakeSheet(entry);
            for (int i = 1; i < kPageCount; i++)
                ClickTab(sheet, i);
            glasstest::PumpUntilIdle();
            Close(sheet);
        };
    };
    // A leak grows in every round; what the platform or the library fills
    // once (a cache on a path first taken late) grows in one round only.
    std::string first = glasstest::GrowthOverCycles(5, 60, cycle(Entry::AfterCreation), cycle(Entry::None));
    std::string second =
        first.empty() ? first : glasstest::GrowthOverCycles(5, 60, cycle(Entry::AfterCreation), cycle(Entry::None));
    EXPECT_EQ("", second) << "first round: " << first;
}

DWORD WINAPI EnterFromThread(void *param)
{
    HWND sheet = static_cast<HWND>(param);
    if (SubclassPropertySheetForGlass(sheet, GLASS_EVERY_CLASS, 0))
        return 0;
    return GetLastError();
}

// Calls that must fail leave the window as it was: no record, no other
// procedure.
TEST_F(PropSheetTest, CallsThatFailChangeNothing)
{
    HWND sheet = Sheet(Entry::None);
    ASSERT_TRUE(sheet != NULL);
    glasstest::DialogSpec spec;
    HWND dialog = Own(glasstest::CreateTestDialog({{L"Button", L"OK", 0, 0, 10, 10, 50, 14, IDOK}}, spec));
    ASSERT_TRUE(dialog != NULL);
    const struct Case {
        const char *name;
        HWND window;
        DWORD reserved;
        DWORD error;
    } cases[] = {
        {"no window", NULL, 0, ERROR_INVALID_PARAMETER},
        {"reserved not 0", sheet, 1, ERROR_INVALID_PARAMETER},
        {"a dialog that is no sheet", dialog, 0, ERROR_INVALID_PARAMETER},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LONG_PTR procedure = c.window ? GetWindowLongPtrW(c.window, GWLP_WNDPROC) : 0;
        SetLastError(0);
        EXPECT_FALSE(SubclassPropertySheetForGlass(c.window, GLASS_EVERY_CLASS, c.reserved));
        EXPECT_EQ(c.error, GetLastError());
        if (c.window) {
            EXPECT_EQ(NULL, GetSubclassRecord(c.window));
            EXPECT_EQ(procedure, GetWindowLongPtrW(c.window, GWLP_WNDPROC));
        }
    }

    // Another thread's call: refused before anything is sent to the sheet
    // (this thread keeps pumping, so that a sent message would not hang).
    LONG_PTR procedure = GetWindowLongPtrW(sheet, GWLP_WNDPROC);
    HANDLE thread = CreateThread(NULL, 0, EnterFromThread, sheet, 0, NULL);
    ASSERT_TRUE(thread != NULL);
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, 10000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1)
        glasstest::PumpUntilIdle();
    DWORD threadResult = 0;
    GetExitCodeThread(thread, &threadResult);
    CloseHandle(thread);
    EXPECT_EQ(DWORD(ERROR_WINDOW_OF_OTHER_THREAD), threadResult);
    EXPECT_EQ(NULL, GetSubclassRecord(sheet));
    EXPECT_EQ(NULL, GetSubclassRecord(Page(sheet, 0)));
    EXPECT_EQ(procedure, GetWindowLongPtrW(sheet, GWLP_WNDPROC));

    // A second call on the same sheet.
    ASSERT_TRUE(SubclassPropertySheetForGlass(sheet, GLASS_EVERY_CLASS, 0));
    procedure = GetWindowLongPtrW(sheet, GWLP_WNDPROC);
    const SubclassRecord *record = GetSubclassRecord(sheet);
    SetLastError(0);
    EXPECT_FALSE(SubclassPropertySheetForGlass(sheet, GLASS_EVERY_CLASS, 0));
    EXPECT_EQ(DWORD(ERROR_ALREADY_INITIALIZED), GetLastError());
    EXPECT_EQ(record, GetSubclassRecord(sheet));
    EXPECT_EQ(procedure, GetWindowLongPtrW(sheet, GWLP_WNDPROC));
}

// A wizard with a header (PSH_WIZARD97 | PSH_HEADER) on glass: the strip
// above its page, where the sheet draws each page's header title, subtitle
// and bitmap, shows as plain, opaque; beside it the sheet is glass.
TEST_F(PropSheetTest, WizardHeaderShowsAsPlain)
{
    HDC screen = GetDC(NULL);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 40, 30);
    ReleaseDC(NULL, screen);
    ASSERT_NE(nullptr, bitmap);
    glasstest::Pixels shown[2];
    RECT strip = {};
    for (int glass = 0; glass < 2; glass++) {
        SheetDefinition definition(0, PSH_MODELESS | PSH_WIZARD97 | PSH_HEADER | PSH_USEHBMHEADER, L"Wizard");
        for (PROPSHEETPAGEW &page : definition.pages) {
            page.dwFlags |= PSP_USEHEADERTITLE | PSP_USEHEADERSUBTITLE;
            page.pszHeaderTitle = L"Header title";
            page.pszHeaderSubTitle = L"What this step does";
        }
        definition.header.hbmHeader = bitmap;
        HWND sheet = ShowWizard(definition, glass != 0);
        ASSERT_NE(nullptr, sheet);
        HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        ASSERT_NE(nullptr, page);
        RECT pageRect, client;
        GetWindowRect(page, &pageRect);
        MapWindowPoints(NULL, sheet, reinterpret_cast<POINT *>(&pageRect), 2);
        GetClientRect(sheet, &client);
        SetRect(&strip, 0, 0, client.right, pageRect.top);
        ASSERT_GT(strip.bottom, 10) << "the page is not below a header";
        shown[glass] = rendertest::PaintedUnfocused(sheet, sheet, &strip);
        DestroyWindow(sheet);
        glasstest::PumpUntilIdle();
    }
    DeleteObject(bitmap);
    ASSERT_EQ(shown[0].data.size(), shown[1].data.size());
    ASSERT_FALSE(shown[0].Empty());
    size_t seeThrough = 0, differ = 0, ink = 0;
    const UINT32 corner = shown[0].At(shown[0].width / 2, 2) & 0xFFFFFF;
    for (size_t i = 0; i < shown[1].data.size(); i++) {
        seeThrough += (shown[1].data[i] >> 24) != 0xFF;
        differ += (shown[1].data[i] & 0xFFFFFF) != (shown[0].data[i] & 0xFFFFFF);
        ink += (shown[0].data[i] & 0xFFFFFF) != corner;
    }
    EXPECT_GT(ink, size_t(50)) << "the plain wizard shows no header text";
    EXPECT_EQ(size_t(0), seeThrough) << "the header strip is see-through on glass";
    EXPECT_EQ(size_t(0), differ) << "the header strip differs from the plain wizard's";
}


// A wizard on glass that moves from an exterior page to a page under its
// header paints its header strip and the glass around it without wiping out
// its buttons: Back, Next and Cancel stay opaque, without a repaint of the
// whole sheet.
TEST_F(PropSheetTest, WizardButtonsStayWhenItsHeaderIsPainted)
{
    SheetDefinition definition(0, PSH_MODELESS | PSH_WIZARD97 | PSH_HEADER, L"Wizard");
    definition.pages[0].dwFlags |= PSP_HIDEHEADER;
    for (int i = 1; i < kPageCount; i++) {
        definition.pages[i].dwFlags |= PSP_USEHEADERTITLE;
        definition.pages[i].pszHeaderTitle = L"Header title";
    }
    HWND sheet = ShowWizard(definition, true);
    ASSERT_NE(nullptr, sheet);
    SendMessageW(sheet, PSM_SETWIZBUTTONS, 0, PSWIZB_BACK | PSWIZB_NEXT);
    glasstest::PumpUntilIdle();
    SetCurSel(sheet, 1);
    glasstest::PumpUntilIdle();
    glasstest::Pixels shown = glasstest::CaptureClient(sheet);
    ASSERT_FALSE(shown.Empty());
    for (int id : {0x3023 /* Back */, 0x3024 /* Next */, IDCANCEL}) {
        SCOPED_TRACE(id);
        HWND button = GetDlgItem(sheet, id);
        ASSERT_TRUE(button && IsWindowVisible(button));
        RECT r;
        GetWindowRect(button, &r);
        MapWindowPoints(NULL, sheet, reinterpret_cast<POINT *>(&r), 2);
        size_t opaque = 0, all = 0;
        for (int y = r.top; y < r.bottom; y++)
            for (int x = r.left; x < r.right; x++, all++)
                opaque += shown.Alpha(x, y) == 0xFF;
        EXPECT_GT(opaque, all / 2) << "the button is wiped out";
    }
}

// A bitmap of two colours in stripes, which nothing else in a sheet draws.
HBITMAP StripedBitmap(int width, int height)
{
    HDC screen = GetDC(NULL);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(NULL, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (int y = 0; y < height; y += 8) {
        RECT band = {0, y, width, y + 8};
        HBRUSH brush = CreateSolidBrush((y / 8) % 2 ? RGB(200, 30, 30) : RGB(30, 30, 200));
        FillRect(dc, &band, brush);
        DeleteObject(brush);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

bool IsStripe(UINT32 pixel)
{
    pixel &= 0xFFFFFF;
    return pixel == 0xC81E1E || pixel == 0x1E1EC8;
}

// A wizard's exterior page (PSP_HIDEHEADER in a PSH_WIZARD97 | PSH_WATERMARK
// sheet) shows the watermark on its left: on glass every pixel where the
// plain wizard shows it shows the same, opaque.
TEST_F(PropSheetTest, WizardWatermarkShowsAsPlain)
{
    HBITMAP watermark = StripedBitmap(80, 200);
    HBITMAP header = StripedBitmap(40, 30);
    ASSERT_NE(nullptr, watermark);
    glasstest::Pixels shown[2][2];
    for (int glass = 0; glass < 2; glass++) {
        SheetDefinition definition(0, PSH_MODELESS | PSH_WIZARD97 | PSH_WATERMARK | PSH_USEHBMWATERMARK |
                                          PSH_HEADER | PSH_USEHBMHEADER, L"Wizard");
        definition.pages[0].dwFlags |= PSP_HIDEHEADER;
        definition.pages[kPageCount - 1].dwFlags |= PSP_HIDEHEADER;
        definition.header.hbmWatermark = watermark;
        definition.header.hbmHeader = header;
        HWND sheet = ShowWizard(definition, glass != 0);
        ASSERT_NE(nullptr, sheet);
        // The first page, then the last (the way there passes a header page).
        for (int shot = 0; shot < 2; shot++) {
            if (shot)
                SetCurSel(sheet, kPageCount - 1);
            glasstest::PumpUntilIdle();
            shown[glass][shot] = rendertest::PaintedUnfocused(sheet, sheet);
        }
        DestroyWindow(sheet);
        glasstest::PumpUntilIdle();
    }
    DeleteObject(watermark);
    DeleteObject(header);
    for (int shot = 0; shot < 2; shot++) {
        SCOPED_TRACE(shot ? "the last page" : "the first page");
        const glasstest::Pixels &plain = shown[0][shot], &glass = shown[1][shot];
        ASSERT_FALSE(plain.Empty());
        ASSERT_EQ(plain.data.size(), glass.data.size());
        size_t stripes = 0, lost = 0;
        for (size_t i = 0; i < plain.data.size(); i++) {
            if (!IsStripe(plain.data[i]))
                continue;
            stripes++;
            lost += glass.data[i] >> 24 != 0xFF || (glass.data[i] & 0xFFFFFF) != (plain.data[i] & 0xFFFFFF);
        }
        EXPECT_GT(stripes, size_t(80 * 100)) << "the plain wizard shows no watermark";
        EXPECT_EQ(size_t(0), lost) << "watermark pixels lost on glass, of " << stripes;
    }
}

}  // namespace
