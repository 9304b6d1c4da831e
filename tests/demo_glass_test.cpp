// The demo dialogs on the testbed's desktop composition: the composition
// toggle, the month-calendar, rich-edit and mixed-controls dialogs that
// extend the glass themselves around an opaque hole, and the new-classes
// dialog opened from the system menu, and the wizard opened from it.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <algorithm>
#include <string>
#include <vector>

#include "demo_support.h"
#include "backdropmenu.h"
#include "demodlg.h"
#include "glass.h"
#include "glasstest.h"
#include "mixeddlg.h"
#include "monthcaldlg.h"
#include "newclassesdlg.h"
#include "resource.h"
#include "richeditdlg.h"
#include "testbed.h"

using namespace demotest;

namespace {

struct DemoResourceScope {
    // The dialogs in these tests are created from the program's templates, so its module has to be
    // the resource source while they open.
    DemoResourceScope() { AfxSetResourceHandle(DemoResources()); }
    ~DemoResourceScope() { AfxSetResourceHandle(NULL); }
};

// The three channels are equal, so the value reads the same whichever way red and blue are
// ordered.
const UINT32 kDarkGrey = 0x404040;  // DKGRAY_BRUSH

// Drops the top byte, which holds no colour. A test that cares about opacity has to look at the
// alpha itself, as OpaqueOfColour does.
UINT32 Rgb(const glasstest::Pixels &pixels, int x, int y)
{
    return pixels.At(x, y) & 0xFFFFFF;
}

// The rectangle of a child in its parent's client coordinates.
RECT ChildRect(HWND child)
{
    RECT r;
    GetWindowRect(child, &r);
    // The rectangle is mapped as two points from the screen, named by NULL, to the parent's client
    // area.
    MapWindowPoints(NULL, GetParent(child), reinterpret_cast<POINT *>(&r), 2);
    return r;
}

// A point of a dialog in dialog units, in client pixels.
POINT DialogPoint(HWND dialog, int x, int y)
{
    // Just the position is converted; width and height are 0 and stay unused.
    RECT r = {x, y, 0, 0};
    MapDialogRect(dialog, &r);
    return POINT{r.left, r.top};
}

void ExpectMargins(HWND window, int left, int right, int top, int bottom)
{
    MARGINS m = {};
    // A window whose frame was never extended fails here, so the zeros in m are not mistaken for
    // its margins. The ASSERT leaves this helper, not the calling test.
    ASSERT_TRUE(glasstest::GetFrameMargins(window, &m)) << "the frame was extended";
    EXPECT_EQ(m.cxLeftWidth, left);
    EXPECT_EQ(m.cxRightWidth, right);
    EXPECT_EQ(m.cyTopHeight, top);
    EXPECT_EQ(m.cyBottomHeight, bottom);
}

void ExpectMarginsAround(HWND dialog, const RECT &hole)
{
    RECT client;
    GetClientRect(dialog, &client);
    // Margins are distances from the client edges, not coordinates. In a client area 300 wide, a
    // hole from 10 to 210 has a left margin of 10 and a right margin of 90.
    ExpectMargins(dialog, hole.left, client.right - hole.right, hole.top, client.bottom - hole.bottom);
}

size_t ExtendCallsFor(HWND window)
{
    // The log covers all windows since the last reset, so a caller that wants the calls of one
    // step has to reset it just before that step.
    std::vector<TestbedDwmCall> calls = glasstest::DwmCallDetails();
    return size_t(std::count_if(calls.begin(), calls.end(), [window](const TestbedDwmCall &c) {
        return c.function == TESTBED_DWM_EXTEND_FRAME && c.window == window;
    }));
}

}  // namespace

class DemoGlassTest : public ::testing::Test {
protected:
    // The main dialog counts as the application's main window even in tests that open another
    // dialog directly and never give m_main a window.
    DemoGlassTest() { m_app.m_pMainWnd = &m_main; }
    void SetUp() override
    {
        ASSERT_NE(DemoResources(), nullptr) << "vitrelle.exe not built";
        // Skipping in SetUp also skips the test body. This comes first because what follows
        // depends on the testbed's composition.
        if (!glasstest::TestbedPresent())
            GTEST_SKIP() << "the testbed's composition is not installed";
        glasstest::ResetTestbed();
        // The tests start from composition switched on; those that need it off switch it
        // themselves.
        ASSERT_TRUE(glasstest::CompositionEnabled());
        // The rich edit class has to be registered before a template that uses it is opened.
        ASSERT_TRUE(AfxInitRichEdit()) << "as the application does";
    }
    // Tests here switch composition, inject a fault and set a system build. Google Test runs
    // TearDown after a failed or skipped test too, so the reset is not missed.
    void TearDown() override { glasstest::ResetTestbed(); }

    DemoResourceScope m_resources;
    CWinApp m_app;
    CDemoDlg m_main;
};

// ---- Toggle Aero ------------------------------------------------------------
static void ClickToggleAero(HWND dialog)
{
    // Sent, so the button's handler has finished on return. The pump afterwards lets messages
    // posted as a result arrive before the caller looks at the state.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_TOGGLE_AERO, BN_CLICKED),
                 LPARAM(GetDlgItem(dialog, IDC_TOGGLE_AERO)));
    glasstest::PumpUntilIdle();
}

TEST_F(DemoGlassTest, ToggleAeroTwiceReturnsCompositionToItsFirstState)
{
    // Both starting states are tried, so the button is shown to switch in either direction and not
    // just to turn composition off.
    for (BOOL first : {TRUE, FALSE}) {
        SCOPED_TRACE(first ? "composition on" : "composition off");
        ASSERT_TRUE(glasstest::SetComposition(first));
        // The pointer is cleared when the main window is destroyed, so the second round has to set
        // it again.
        m_app.m_pMainWnd = &m_main;
        RunModal(m_main, [&](HWND dialog) {
            // Forgets the calls made while the dialog opened. What the search below finds was then
            // caused by the click.
            glasstest::ResetDwmCalls();
            ClickToggleAero(dialog);
            EXPECT_EQ(glasstest::CompositionEnabled(), !first);
            std::vector<TestbedDwmCall> calls = glasstest::DwmCallDetails();
            auto enable = std::find_if(calls.begin(), calls.end(), [](const TestbedDwmCall &c) {
                return c.function == TESTBED_DWM_ENABLE_COMPOSITION;
            });
            // Fatal because the iterator is dereferenced next.
            ASSERT_NE(enable, calls.end());
            // The argument is the state asked for: starting with composition on, the first click
            // must ask for 0.
            EXPECT_EQ(enable->argument, first ? 0u : 1u);

            ClickToggleAero(dialog);
            EXPECT_EQ(glasstest::CompositionEnabled(), first);
        });
    }
}

TEST_F(DemoGlassTest, FailedSwitchShowsTheMessageBoxCaptionedWithTheApplicationsName)
{
    std::wstring path(MAX_PATH, L'\0');
    // The return value is the length without the terminator, so resizing to it removes the unused
    // rest of the buffer.
    path.resize(GetModuleFileNameW(NULL, &path[0], MAX_PATH));
    // For a path ending in \demo.exe this gives demo.exe, and the next line makes it demo. With no
    // separator at all npos + 1 wraps to 0 and the whole string is kept.
    std::wstring file = path.substr(path.find_last_of(L"\\/") + 1);
    std::wstring name = file.substr(0, file.rfind(L'.'));
    // Fatal, because the name serves as the caption by which the watcher finds the message box.
    ASSERT_EQ(std::wstring(AfxGetAppName()), name);

    // From here on the switch fails with E_FAIL, which leads the button's handler to its message
    // box.
    ASSERT_TRUE(glasstest::InjectDwmFault("DwmEnableComposition", E_FAIL));
    int boxes = 0;
    RunModal(m_main, [&](HWND dialog) {
        ModalWatcher watcher;
        // The message box runs its own loop inside the click, so it can be examined and closed
        // only from this callback.
        watcher.When(DialogCaptioned(name.c_str()), [&](HWND box) {
            boxes++;
            EXPECT_EQ(GetWindow(box, GW_OWNER), dialog);
            EXPECT_EQ(WindowText(GetDlgItem(box, 0xFFFF)), L"Failed to change Desktop Domposition");
            HWND ok = GetDlgItem(box, IDOK);
            EXPECT_TRUE(ok != NULL && IsWindowVisible(ok));
            // A box without a Cancel button may lack the window or keep it hidden; either passes.
            HWND cancel = GetDlgItem(box, IDCANCEL);
            EXPECT_TRUE(cancel == NULL || !IsWindowVisible(cancel)) << "MB_OK";
            PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(ok));
        });
        ClickToggleAero(dialog);
        EXPECT_TRUE(glasstest::CompositionEnabled()) << "nothing changed";
    });
    // If no box appeared, the callback's checks would not have run, and this is what would fail.
    EXPECT_EQ(boxes, 1);
}

// ---- Month calendar ---------------------------------------------------------
class ProbeMonthCalDlg : public CMonthCalDlg {
public:
    using CMonthCalDlg::m_monthCal;
};

// One dialog is taken through composition on, off and on again. The hole is measured once and used
// again at the end, since the calendar does not move in between.
TEST_F(DemoGlassTest, MonthCalendarStaysOpaqueInAHoleOfTheGlass)
{
    ProbeMonthCalDlg dialog;
    RunModal(dialog, [&](HWND window) {
        glasstest::PumpUntilIdle();
        HWND calendar = GetDlgItem(window, IDC_MONTHCALENDAR);
        EXPECT_EQ(dialog.m_monthCal.m_hWnd, calendar);

        // Shrunk to one month, top-left corner kept.
        RECT minimum = {};
        // The control reports the smallest size that shows a full month. Just the width and height
        // of this rectangle are used.
        ASSERT_TRUE(SendMessageW(calendar, MCM_GETMINREQRECT, 0, LPARAM(&minimum)));
        RECT window_ = ChildRect(calendar);
        // The calendar is at 7, 7 in dialog units. Shrinking it must change the right and bottom
        // edges only, so the corner is compared apart from the size.
        POINT corner = DialogPoint(window, 7, 7);
        EXPECT_EQ(window_.left, corner.x);
        EXPECT_EQ(window_.top, corner.y);
        EXPECT_EQ(window_.right - window_.left, minimum.right - minimum.left);
        EXPECT_EQ(window_.bottom - window_.top, minimum.bottom - minimum.top);

        // The margins stop at the calendar's client rectangle.
        RECT hole;
        // The client rectangle is used here, so a border of the calendar would lie outside the
        // hole. The rich edit test below takes the whole window rectangle instead.
        GetClientRect(calendar, &hole);
        MapWindowPoints(calendar, window, reinterpret_cast<POINT *>(&hole), 2);
        ExpectMarginsAround(window, hole);
        EXPECT_NE(GetPropW(window, L"VitrelleSubclass"), nullptr);

        RECT client;
        GetClientRect(window, &client);
        glasstest::Pixels glass = glasstest::RepaintAndCapture(window);
        ASSERT_FALSE(glass.Empty());
        // A point just inside the bottom right corner, well away from the calendar. Where the
        // frame is extended, black is what shows as clear glass.
        EXPECT_EQ(Rgb(glass, client.right - 2, client.bottom - 2), 0u) << "clear glass is black";
        // A point in the middle near the bottom edge of the hole. If the glass ran under the
        // calendar without it painting, this would be black as well.
        EXPECT_NE(Rgb(glass, (hole.left + hole.right) / 2, hole.bottom - 3), 0u) << "the calendar paints itself";

        // Composition off: an ordinary dialog.
        ASSERT_TRUE(glasstest::SetComposition(FALSE));
        // The same window is painted again, so it must fall back to an ordinary background by
        // itself, without being reopened.
        glasstest::Pixels plain = glasstest::RepaintAndCapture(window);
        EXPECT_NE(Rgb(plain, client.right - 2, client.bottom - 2), 0u) << "no black";
        EXPECT_NE(Rgb(plain, 1, 1), 0u);

        // Switched on again: the next paint extends the frame.
        glasstest::ResetDwmCalls();
        // The calls were cleared just before, so those counted below come from switching on and
        // repainting, not from the opening of the dialog.
        ASSERT_TRUE(glasstest::SetComposition(TRUE));
        glasstest::RepaintAndCapture(window);
        // At least one call is needed; how often the frame is extended while repainting is left
        // open.
        EXPECT_GE(ExtendCallsFor(window), 1u);
        ExpectMarginsAround(window, hole);
    });
}

// ---- Rich edit --------------------------------------------------------------
// The frame one pixel outside r: how many of its pixels are dark grey, of
// how many.
static int DarkGreyOnFrame(const glasstest::Pixels &pixels, RECT r, int *total)
{
    // r is a copy, so the caller's rectangle stays as it was. Inflating by one puts the outermost
    // pixels just outside it.
    InflateRect(&r, 1, 1);
    int grey = 0;
    *total = 0;
    for (int x = r.left; x < r.right; x++) {
        for (int y : {int(r.top), int(r.bottom - 1)}) {
            (*total)++;
            // The comparison adds 1 or 0, so grey counts the matching pixels.
            grey += Rgb(pixels, x, y) == kDarkGrey;
        }
    }
    // Starts below the top row and stops above the bottom row, so the corners are not counted
    // twice. A rectangle of 10 by 6 has a frame of 12 by 8: 24 pixels in the rows and 12 in the
    // columns, 36 together.
    for (int y = r.top + 1; y < r.bottom - 1; y++) {
        for (int x : {int(r.left), int(r.right - 1)}) {
            (*total)++;
            grey += Rgb(pixels, x, y) == kDarkGrey;
        }
    }
    return grey;
}

TEST_F(DemoGlassTest, RichEditStaysOpaqueWithAFrameWhenCompositionIsOff)
{
    CRichEditDlg dialog;
    RunModal(dialog, [&](HWND window) {
        glasstest::PumpUntilIdle();
        HWND edit = GetDlgItem(window, IDC_RICHEDIT);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(ClassOf(edit), L"RICHEDIT") << "the version 1 class";
        // The sample text is checked by its length and by its first 21 characters instead of in
        // full.
        EXPECT_EQ(GetWindowTextLengthW(edit), 351);
        EXPECT_EQ(WindowText(edit).substr(0, 21), L"nemo enim voluptatem,");

        // The whole window rectangle of the edit is the hole, its border included.
        RECT hole = ChildRect(edit);
        ExpectMarginsAround(window, hole);
        RECT client;
        GetClientRect(window, &client);
        glasstest::Pixels glass = glasstest::RepaintAndCapture(window);
        EXPECT_EQ(Rgb(glass, client.right - 2, client.bottom - 2), 0u) << "clear glass is black";
        int total = 0;
        // On glass not one frame pixel may be dark grey; with composition off, below, the same
        // rectangle must have them all.
        EXPECT_EQ(DarkGreyOnFrame(glass, hole, &total), 0) << "no frame on glass";

        ASSERT_TRUE(glasstest::SetComposition(FALSE));
        glasstest::Pixels plain = glasstest::RepaintAndCapture(window);
        EXPECT_EQ(DarkGreyOnFrame(plain, hole, &total), total) << "dark grey frame one pixel outside";
        RECT outside = hole;
        // One pixel further out most of the frame has to be some other colour. A frame two pixels
        // wide would pass the check before this one but not the next.
        InflateRect(&outside, 1, 1);
        EXPECT_LT(DarkGreyOnFrame(plain, outside, &total), total / 2) << "one pixel wide";
        EXPECT_NE(Rgb(plain, client.right - 2, client.bottom - 2), 0u) << "no black";

        // Hidden: the whole client area is glass; nothing drawn without it.
        ShowWindow(edit, SW_HIDE);
        plain = glasstest::RepaintAndCapture(window);
        // The frame belongs to the visible edit. Fewer than half is enough to show that it is
        // gone, without demanding that no other dark grey pixel lies on the line.
        EXPECT_LT(DarkGreyOnFrame(plain, hole, &total), total / 2);
        ASSERT_TRUE(glasstest::SetComposition(TRUE));
        glass = glasstest::RepaintAndCapture(window);
        // Margins of -1 on the four sides extend the glass over the whole client area, since there
        // is no longer a hole to leave out.
        ExpectMargins(window, -1, -1, -1, -1);
        // The middle of where the edit was is now as black as the rest of the glass.
        EXPECT_EQ(Rgb(glass, (hole.left + hole.right) / 2, (hole.top + hole.bottom) / 2), 0u);
    });
}

// ---- Mixed controls ---------------------------------------------------------
TEST_F(DemoGlassTest, MixedDialogHandsOverExactlyTheEightControlsAroundThePlaceholder)
{
    // The whole vector is compared, so a changed order fails as well as a changed id.
    const std::vector<int> glassIds(std::begin(CMixedDlg::kGlassControls), std::end(CMixedDlg::kGlassControls));
    EXPECT_EQ(glassIds, (std::vector<int>{1, 2, 1039, 1041, 1040, 1003, 1006, 1001}));

    CMixedDlg dialog;
    RunModal(dialog, [&](HWND window) {
        glasstest::PumpUntilIdle();
        EXPECT_NE(GetPropW(window, L"VitrelleSubclass"), nullptr) << "the dialog entry succeeded";
        int taken = 0;
        for (HWND c = GetWindow(window, GW_CHILD); c != NULL; c = GetWindow(c, GW_HWNDNEXT)) {
            int id = GetDlgCtrlID(c);
            SCOPED_TRACE(id);
            bool listed = std::find(glassIds.begin(), glassIds.end(), id) != glassIds.end();
            bool hasRecord = GetPropW(c, L"VitrelleSubclass") != NULL;
            // This works in both directions: a listed control without a record fails, and so does
            // an unlisted one that has a record.
            EXPECT_EQ(hasRecord, listed);
            taken += hasRecord;
        }
        // Catches an id that is in the list but has no control in the dialog, which the loop above
        // would never meet.
        EXPECT_EQ(taken, 8);

        HWND placeholder = GetDlgItem(window, IDC_MX_PLACEHOLDER);
        // The placeholder marks the place of the hole and is not meant to be seen. A hidden window
        // still has its rectangle, so the margins can be measured from it.
        EXPECT_FALSE(IsWindowVisible(placeholder));
        RECT hole = ChildRect(placeholder);
        ExpectMarginsAround(window, hole);

        glasstest::Pixels glass = glasstest::RepaintAndCapture(window);
        RECT client;
        GetClientRect(window, &client);
        // The band around the placeholder is glass; inside it the dialog's
        // own background, also where the group box's frame would be.
        EXPECT_EQ(Rgb(glass, 1, 1), 0u);
        EXPECT_EQ(Rgb(glass, client.right - 2, client.bottom - 2), 0u);
        // One pixel to the left of the hole at half its height, which shows that the glass reaches
        // right up to the edge.
        EXPECT_EQ(Rgb(glass, hole.left - 1, (hole.top + hole.bottom) / 2), 0u);
        // The background colour is read from the picture rather than written down, because it
        // depends on the system's colours. The checks below compare with this sample.
        UINT32 inside = Rgb(glass, hole.left + 2, hole.top + 2);
        EXPECT_NE(inside, 0u);
        // A run of twenty pixels is compared, since a group box's frame or caption would break the
        // even colour somewhere along it.
        for (int x = hole.left; x < hole.left + 20; x++)
            EXPECT_EQ(Rgb(glass, x, hole.top + 6), inside) << "no group box at " << x;

        ASSERT_TRUE(glasstest::SetComposition(FALSE));
        glasstest::Pixels plain = glasstest::RepaintAndCapture(window);
        // With composition off the former glass must have the very colour sampled inside the hole,
        // so no trace of the hole is left.
        EXPECT_EQ(Rgb(plain, 1, 1), inside) << "ordinary background everywhere";
        EXPECT_EQ(Rgb(plain, client.right - 2, client.bottom - 2), inside);
    });
}

// ---- New classes -------------------------------------------------------------
// A point of the link control's link index, in its client coordinates.
static POINT PointOfLink(HWND link, int index)
{
    RECT client;
    GetClientRect(link, &client);
    // A hit test turns a point into a link, and the reverse is needed here. Points are tried row
    // by row in steps of two, (1, 1), (3, 1) and so on, until one lies on the wanted link.
    for (int y = 1; y < client.bottom; y += 2) {
        for (int x = 1; x < client.right; x += 2) {
            LHITTESTINFO hit = {};
            hit.pt = POINT{x, y};
            // The link number is looked at only when the message reports a hit.
            if (SendMessageW(link, LM_HITTEST, 0, LPARAM(&hit)) && hit.item.iLink == index)
                return hit.pt;
        }
    }
    // This records a failure without stopping, so a point still has to be returned and the caller
    // goes on with the corner.
    ADD_FAILURE() << "no link " << index;
    return POINT{0, 0};
}

static void Click(HWND window, POINT point)
{
    // Press and release go straight to the window with client coordinates; the mouse pointer is
    // not moved. On release wParam is 0 because the button is no longer held.
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
    SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
    glasstest::PumpUntilIdle();
}

// From the main dialog's system menu, modal to it; the whole dialog on glass
// with every class taken over; the tab control and the links switch its two
// pages, and a link opens the About box over it.
TEST_F(DemoGlassTest, NewClassesDialogFromTheSystemMenuOnGlassWithPagesThatSwitch)
{
    int opened = 0, aboutBoxes = 0;
    RunModal(m_main, [&](HWND main) {
        wchar_t entry[64] = {};
        // The entry is looked up by its command, so its position in the menu may change.
        GetMenuStringW(GetSystemMenu(main, FALSE), IDM_NEWCLASSES, entry, 64, MF_BYCOMMAND);
        EXPECT_STREQ(entry, L"&New classes on glass...");
        ModalWatcher watcher;
        // This runs inside the new dialog's modal loop, while the system command sent further down
        // has not yet returned.
        watcher.When(DialogCaptioned(L"New classes on glass"), [&](HWND window) {
            opened++;
            glasstest::PumpUntilIdle();
            EXPECT_EQ(GetWindow(window, GW_OWNER), main);
            EXPECT_FALSE(IsWindowEnabled(main));
            EXPECT_NE(GetPropW(window, L"VitrelleSubclass"), nullptr);
            // There is no hole in this dialog: -1 on each side means glass over the whole client
            // area.
            ExpectMargins(window, -1, -1, -1, -1);
            for (int id : {IDC_NC_TOOLBAR, IDC_NC_TAB, IDC_NC_LIST, IDC_NC_NOTES, IDC_NC_RICHEDIT, IDC_NC_SCROLLBAR,
                           IDC_NC_LINK, IDC_NC_LINK_TRANSPARENT, IDC_NC_WIZARD, IDOK, IDCANCEL}) {
                // A missing control fails here too, as a null window has no property.
                EXPECT_NE(GetPropW(GetDlgItem(window, id), L"VitrelleSubclass"), nullptr) << id;
            }
            HWND tab = GetDlgItem(window, IDC_NC_TAB);
            HWND list = GetDlgItem(window, IDC_NC_LIST);
            HWND notes = GetDlgItem(window, IDC_NC_NOTES);
            EXPECT_EQ(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0), 2);
            EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 4);
            // The page shown: the tab selected, its window alone visible.
            auto expectPage = [&](int page) {
                EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), page);
                // IsWindowVisible returns an integer, so it is compared with FALSE first to give a
                // bool that can be set against the page number.
                EXPECT_EQ(IsWindowVisible(list) != FALSE, page == 0);
                EXPECT_EQ(IsWindowVisible(notes) != FALSE, page == 1);
            };
            expectPage(0);
            // The first link: the notes page.
            HWND link = GetDlgItem(window, IDC_NC_LINK);
            Click(link, PointOfLink(link, 0));
            expectPage(1);
            // The first tab: the files again.
            RECT first = {};
            // The rectangle is in the tab control's own client coordinates, which is what Click
            // expects, and its middle is clicked.
            SendMessageW(tab, TCM_GETITEMRECT, 0, LPARAM(&first));
            Click(tab, POINT{(first.left + first.right) / 2, (first.top + first.bottom) / 2});
            expectPage(0);
            // The transparent link's: the files page, from the notes page.
            Click(link, PointOfLink(link, 0));
            // The click just before left the notes page showing. Without it the check below would
            // hold even if the transparent link did nothing.
            HWND transparent = GetDlgItem(window, IDC_NC_LINK_TRANSPARENT);
            Click(transparent, PointOfLink(transparent, 0));
            expectPage(0);

            // The second link: the About box, modal to this dialog.
            ModalWatcher aboutWatcher;
            // A third level of nesting: the About box over this dialog over the main one. The box
            // is opened and closed within the click on the link, so this dialog must be enabled
            // again when Click returns.
            aboutWatcher.When(DialogCaptioned(L"About vitrelle"), [&](HWND about) {
                aboutBoxes++;
                EXPECT_EQ(GetWindow(about, GW_OWNER), window);
                EXPECT_FALSE(IsWindowEnabled(window));
                PostMessageW(about, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            });
            Click(link, PointOfLink(link, 1));
            EXPECT_TRUE(IsWindowEnabled(window));
            // Posted, so the dialog ends after this callback has returned.
            PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
        // Returns only when the new dialog has closed, so the main dialog can be checked directly
        // afterwards.
        SendMessageW(main, WM_SYSCOMMAND, IDM_NEWCLASSES, 0);
        EXPECT_TRUE(IsWindowEnabled(main));
    });
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(aboutBoxes, 1);
}

// The opaque pixels of a rectangle of the client area with the colour rgb.
static size_t OpaqueOfColour(const glasstest::Pixels &pixels, const RECT &r, UINT32 rgb)
{
    size_t count = 0;
    // The right and bottom edges are exclusive and are cut to the capture. Left and top are not,
    // so they must not be negative.
    for (int y = r.top; y < r.bottom && y < pixels.height; y++)
        for (int x = r.left; x < r.right && x < pixels.width; x++)
            count += pixels.Alpha(x, y) == 0xFF && Rgb(pixels, x, y) == rgb;
    return count;
}

// The glass wizard, from the new-classes dialog's Wizard button, modal to
// it: a sheet on glass whose first and last pages show the watermark
// (navy and blue, opaque, on the left) and whose middle page shows its
// header picture (aqua glass) in an opaque strip above the page; Back, Next
// and Finish as each page asks.
TEST_F(DemoGlassTest, WizardFromTheNewClassesDialogShowsItsWatermarkAndHeaderOnGlass)
{
    int wizards = 0;
    RunModal(m_main, [&](HWND main) {
        ModalWatcher watcher;
        watcher.When(DialogCaptioned(L"New classes on glass"), [&](HWND window) {
            glasstest::PumpUntilIdle();
            EXPECT_NE(GetPropW(GetDlgItem(window, IDC_NC_WIZARD), L"VitrelleSubclass"), nullptr);
            // The wizard is modal to this dialog, so it needs a handler of its own, set up before
            // the button is pressed.
            ModalWatcher wizardWatcher;
            wizardWatcher.When(DialogCaptioned(L"Glass wizard"), [&](HWND sheet) {
                wizards++;
                glasstest::PumpUntilIdle();
                EXPECT_EQ(GetWindow(sheet, GW_OWNER), window);
                EXPECT_NE(GetPropW(sheet, L"VitrelleSubclass"), nullptr);
                // The buttons belong to the sheet and not to a page, so the handles found here
                // stay valid while the pages change.
                HWND back = GetDlgItem(sheet, 0x3023), next = GetDlgItem(sheet, 0x3024),
                     finish = GetDlgItem(sheet, 0x3025);
                for (int index = 0; index < 3; index++) {
                    SCOPED_TRACE(index);
                    // The sheet opens on page 0. Next is pressed only before the second and the
                    // third round.
                    if (index)
                        SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
                    glasstest::PumpUntilIdle();
                    HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
                    // Fatal because the rest of the round measures this page. If Next had not
                    // moved on, the wrong page would be judged by this index.
                    ASSERT_EQ(page, reinterpret_cast<HWND>(SendMessageW(sheet, PSM_INDEXTOHWND, index, 0)));
                    EXPECT_NE(GetPropW(page, L"VitrelleSubclass"), nullptr);
                    EXPECT_EQ(IsWindowEnabled(back) != FALSE, index > 0);
                    // Finish can be used on the last page only, and Next on the two before it, so
                    // exactly one of the two is usable on a page.
                    EXPECT_EQ(IsWindowVisible(finish) != FALSE && IsWindowEnabled(finish) != FALSE, index == 2);
                    EXPECT_EQ(IsWindowVisible(next) != FALSE && IsWindowEnabled(next) != FALSE, index < 2);
                    RECT pageRect = ChildRect(page);
                    glasstest::Pixels shown = glasstest::RepaintAndCapture(sheet);
                    ASSERT_FALSE(shown.Empty());
                    if (index == 1) {
                        // The strip is the part of the sheet above the page, over the full width.
                        RECT strip = {0, 0, shown.width, pageRect.top};
                        EXPECT_GT(pageRect.top, 30) << "the page is not below a header";
                        // Colours are red, green, blue from the top, so 0x00FFFF is aqua. The 400
                        // pixels are a lower limit that shows the picture is there, not its size.
                        EXPECT_GT(OpaqueOfColour(shown, strip, 0x00FFFF), size_t(400)) << "no header picture";
                        EXPECT_EQ(size_t(0), OpaqueOfColour(shown, pageRect, 0x000080)) << "a watermark";
                    } else {
                        // The leftmost 100 pixels of the page, at its full height, are where the
                        // watermark belongs.
                        RECT left = {pageRect.left, pageRect.top, pageRect.left + 100, pageRect.bottom};
                        // Navy and blue pixels are added up, so their shares do not matter.
                        // Together they must exceed 100 * 200 = 20000 opaque pixels.
                        EXPECT_GT(OpaqueOfColour(shown, left, 0x000080) + OpaqueOfColour(shown, left, 0x0000FF),
                                  size_t(100 * 200))
                            << "no watermark";
                    }
                }
                // Finish closes the sheet. That lets the button's message below return and the
                // dialog become enabled again.
                SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_FINISH, 0);
            });
            SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDC_NC_WIZARD, BN_CLICKED),
                         LPARAM(GetDlgItem(window, IDC_NC_WIZARD)));
            EXPECT_TRUE(IsWindowEnabled(window));
            PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
        SendMessageW(main, WM_SYSCOMMAND, IDM_NEWCLASSES, 0);
    });
    // Shows that the wizard did open; otherwise none of the page checks would have run.
    EXPECT_EQ(wizards, 1);
}

// Without dwmapi.dll the entry fails: the mixed dialog takes no control over.
TEST(DemoGlassWithoutComposition, MixedDialogTakesNothingOverWhenTheEntryFails)
{
    // The program runs as a process of its own from this copy, so none of the fixture's objects
    // are needed here.
    std::wstring program = ProgramCopyFor(L"vitrelle_nodwm.exe", L"win7", L"dwmapi");
    ASSERT_FALSE(program.empty());
    ChildProgram child;
    ASSERT_TRUE(child.Start(program));
    HWND main = child.WaitForDialog(L"vitrelle");
    ASSERT_NE(main, nullptr);
    // A property can be read across processes, but the record it points to lies in the other
    // process. It may be compared with null and must not be dereferenced.
    EXPECT_EQ(GetPropW(main, L"VitrelleSubclass"), nullptr);

    // Posted, because the mixed dialog is modal: a sent message would not return until it closed,
    // and the test could never get to it.
    PostMessageW(main, WM_COMMAND, MAKEWPARAM(IDC_MIXED_CONTROLS, BN_CLICKED), LPARAM(GetDlgItem(main, IDC_MIXED_CONTROLS)));
    HWND mixed = child.WaitForDialog(L"Dialog with mixed controls");
    ASSERT_NE(mixed, nullptr);
    EXPECT_EQ(GetWindow(mixed, GW_OWNER), main);
    EXPECT_EQ(GetPropW(mixed, L"VitrelleSubclass"), nullptr);
    int children = 0;
    for (HWND c = GetWindow(mixed, GW_CHILD); c != NULL; c = GetWindow(c, GW_HWNDNEXT), children++)
        EXPECT_EQ(GetPropW(c, L"VitrelleSubclass"), nullptr) << GetDlgCtrlID(c);
    // The count shows that the loop really went over the controls. With no children the checks in
    // it would have passed unseen.
    EXPECT_EQ(children, 16);

    // The inner dialog is closed first and waited for, because the main dialog cannot end properly
    // while a modal one is still open above it.
    PostMessageW(mixed, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_TRUE(child.WaitForClosed(mixed));
    PostMessageW(main, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_EQ(child.WaitForExit(), 0);
    // The copy can be deleted only after the process has exited, since a running program's file is
    // locked.
    DeleteFileW(program.c_str());
}

// ---- The program's clip -----------------------------------------------------
// The program itself, so that the clip comes from its own resources: the
// main dialog is handed to the library before its clip is opened and
// played, so with composition on the clip's backdrop is glass. The child
// serves the testbed's captures, which keep what its windows composed to.
TEST_F(DemoGlassTest, ProgramsClipPlaysKeyedToGlass)
{
    // A child process inherits the environment as it is at its start. The variable is therefore
    // set just around Start and removed again, so that programs started later do not get it.
    SetEnvironmentVariableW(L"VITRELLE_TESTBED_SERVER", L"1");
    ChildProgram child;
    bool started = child.Start(DemoProgramPath());
    SetEnvironmentVariableW(L"VITRELLE_TESTBED_SERVER", NULL);
    // Checked after the variable has been removed, so a failed start does not leave it set.
    ASSERT_TRUE(started);
    HWND main = child.WaitForDialog(L"vitrelle");
    ASSERT_NE(main, nullptr);
    DWORD pid = 0;
    GetWindowThreadProcessId(main, &pid);
    // A message-only window is found only by searching under HWND_MESSAGE. Its title is the
    // process id, which tells this program's server from that of another process.
    HWND server = FindWindowExW(HWND_MESSAGE, NULL, TESTBED_SERVER_CLASS, std::to_wstring(pid).c_str());
    ASSERT_NE(server, nullptr) << "the program serves captures";
    // Its paint shows the clip's frame.
    ASSERT_TRUE(SettleProgramWindow(main, 10000)) << "the program has painted";

    wchar_t folder[MAX_PATH];
    ASSERT_NE(GetTempPathW(MAX_PATH, folder), 0u);
    // The process id in the name keeps the files of two running programs apart. The temporary path
    // already ends with a backslash.
    const std::wstring raw = std::wstring(folder) + L"vitrelle_clip_" + std::to_wstring(pid) + L".raw";
    TestbedRequest request = {};
    // A window handle means the same in both processes, so it can be sent as a plain number.
    request.window = static_cast<ULONGLONG>(reinterpret_cast<ULONG_PTR>(main));
    // Checked before the copy, which has no limit of its own. The comparison is strict so that the
    // terminator is counted too.
    ASSERT_LT(raw.size(), size_t(MAX_PATH));
    wcscpy(request.rawPath, raw.c_str());
    // WM_COPYDATA carries the bytes themselves into the other process. A pointer to the request
    // would mean nothing there.
    COPYDATASTRUCT data = {TESTBED_COPYDATA_CAPTURE, sizeof(request), &request};
    DWORD_PTR captured = 0;
    // Two things are required: an answer within 30 seconds and a result other than zero in it. The
    // timeout keeps a hanging program from blocking the test.
    ASSERT_TRUE(SendMessageTimeoutW(server, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 30000,
                                    &captured) &&
                captured);
    std::vector<UINT32> pixels = glasstest::ReadRawPixels(raw.c_str(), true);
    RECT client;
    GetClientRect(main, &client);
    // The loop below uses the client width as the length of a row, so the pixel count has to fit
    // it exactly.
    ASSERT_EQ(pixels.size(), size_t(client.right) * size_t(client.bottom));

    // Inside the control: the clip's backdrop shows the glass behind the
    // window, the picture itself is drawn opaque.
    RECT clip = ChildRect(GetDlgItem(main, IDC_ANIMATE));
    POINT origin = {0, 0};
    // The expected backdrop is asked for in screen coordinates, so the client area's origin is
    // needed to convert each pixel.
    ClientToScreen(main, &origin);
    int glass = 0, white = 0;
    for (int y = clip.top; y < clip.bottom; y++) {
        for (int x = clip.left; x < clip.right; x++) {
            UINT32 pixel = pixels[size_t(y) * size_t(client.right) + size_t(x)] & 0xFFFFFF;
            // A pixel counts as glass when it equals the desktop pixel at the same place on the
            // screen, not just when it has some dark or clear colour.
            glass += pixel == (glasstest::BackdropPixel(origin.x + x, origin.y + y) & 0xFFFFFF);
            white += pixel == 0xFFFFFF;
        }
    }
    // For a clip of 80 by 50 the area is 4000: more than 1333 pixels must be glass and fewer than
    // 400 white. The rest is left for the picture.
    const int area = (clip.right - clip.left) * (clip.bottom - clip.top);
    EXPECT_GT(glass, area / 3) << "the backdrop of the clip is glass";
    EXPECT_LT(white, area / 10) << "no white box";

    PostMessageW(main, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_EQ(child.WaitForExit(), 0);
}

// ---- The backdrop menu --------------------------------------------------------
// The system menu's "Backdrop" entry chooses the backdrop and the mode for
// the main dialog and every dialog open or opened from it; its checks follow.
TEST_F(DemoGlassTest, BackdropMenuChoosesTheLookOfEveryDemoDialog)
{
    // Set before the main dialog opens, so the dialog works with this build from the start.
    ASSERT_TRUE(glasstest::SetSystemBuild(22621));
    RunModal(m_main, [&](HWND main) {
        HMENU systemMenu = GetSystemMenu(main, FALSE);
        HMENU backdrops = NULL;
        // The entry is a popup, which is looked up here by its text and position rather than by a
        // command. If it is not found, backdrops stays null and the check after the loop ends the
        // callback.
        for (int i = 0; i < GetMenuItemCount(systemMenu); ++i) {
            wchar_t text[64] = {};
            GetMenuStringW(systemMenu, i, text, 64, MF_BYPOSITION);
            if (wcscmp(text, L"Backdrop") == 0)
                backdrops = GetSubMenu(systemMenu, i);
        }
        ASSERT_TRUE(backdrops);
        // Preset to 99 so that a call which stored nothing would not leave a plausible 0 behind.
        DWORD shown = 99;
        BOOL dark = 99;
        ASSERT_TRUE(GetGlassBackdrop(main, &shown, &dark));
        EXPECT_EQ(GLASS_BACKDROP_GLASS, shown) << "classic glass until the user picks";
        // The menu starts with two checks, one for the backdrop and one for the mode, and the two
        // are chosen separately.
        EXPECT_TRUE(GetMenuState(backdrops, IDM_BACKDROP_GLASS, MF_BYCOMMAND) & MF_CHECKED);
        EXPECT_TRUE(GetMenuState(backdrops, IDM_MODE_SYSTEM, MF_BYCOMMAND) & MF_CHECKED);

        SendMessageW(main, WM_SYSCOMMAND, IDM_BACKDROP_ACRYLIC, 0);
        // The second command changes the mode only; the checks below require the acrylic choice
        // made just before to be kept.
        SendMessageW(main, WM_SYSCOMMAND, IDM_MODE_DARK, 0);
        ASSERT_TRUE(GetGlassBackdrop(main, &shown, &dark));
        EXPECT_EQ(GLASS_BACKDROP_ACRYLIC, shown);
        EXPECT_TRUE(dark);
        EXPECT_TRUE(GetMenuState(backdrops, IDM_BACKDROP_ACRYLIC, MF_BYCOMMAND) & MF_CHECKED);
        // Within the backdrop choices the check has to move: the earlier entry loses it when a new
        // one is picked.
        EXPECT_FALSE(GetMenuState(backdrops, IDM_BACKDROP_GLASS, MF_BYCOMMAND) & MF_CHECKED);
        EXPECT_TRUE(GetMenuState(backdrops, IDM_MODE_DARK, MF_BYCOMMAND) & MF_CHECKED);

        // A dialog opened now gets the choice; one open while the choice
        // changes follows it.
        int opened = 0;
        ModalWatcher watcher;
        watcher.When(DialogCaptioned(L"How to deal with the month cal control..."), [&](HWND window) {
            opened++;
            glasstest::PumpUntilIdle();
            DWORD calendarShown = 99;
            BOOL calendarDark = 99;
            // The new dialog was not told anything by the test, so acrylic and dark can only have
            // come from the choice made on the main dialog.
            EXPECT_TRUE(GetGlassBackdrop(window, &calendarShown, &calendarDark));
            EXPECT_EQ(GLASS_BACKDROP_ACRYLIC, calendarShown);
            EXPECT_TRUE(calendarDark);
            // The main dialog is disabled while the calendar is open, but that blocks the user's
            // input and not a sent message. The change therefore reaches the open dialog before
            // the next lines read it.
            SendMessageW(main, WM_SYSCOMMAND, IDM_BACKDROP_MICA_ALT, 0);
            SendMessageW(main, WM_SYSCOMMAND, IDM_MODE_LIGHT, 0);
            EXPECT_TRUE(GetGlassBackdrop(window, &calendarShown, &calendarDark));
            EXPECT_EQ(GLASS_BACKDROP_MICA_ALT, calendarShown);
            EXPECT_FALSE(calendarDark);
            PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
        });
        // Returns after the calendar dialog has closed, so its checks and its count are complete
        // by the next line.
        SendMessageW(main, WM_COMMAND, MAKEWPARAM(IDC_MONTHCAL, BN_CLICKED), LPARAM(GetDlgItem(main, IDC_MONTHCAL)));
        EXPECT_EQ(1, opened);
        // The change made while the other dialog was open must have reached the main dialog as
        // well.
        ASSERT_TRUE(GetGlassBackdrop(main, &shown, &dark));
        EXPECT_EQ(GLASS_BACKDROP_MICA_ALT, shown);
        EXPECT_FALSE(dark);
    });
}
