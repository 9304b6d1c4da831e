// Combo box renderers: what the attach takes over, opaque pixels, the colour
// request relay, and the pass-through while composition is off.
#include "renderer_fixture.h"
#include "rendered_controls.h"

#include <commctrl.h>

#include <string>

using namespace rendertest;
using glasstest::ControlSpec;
using glasstest::Pixels;

namespace {

// Dialogs with several controls number the further ones by adding to this, so ID_COMBO + 1 and
// ID_COMBO + 2 are taken in some tests.
const WORD ID_COMBO = 100;

class ComboTest : public RendererTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first. The common controls must then be registered before a dialog
        // names ComboBoxEx32, because creating a dialog with an unknown class fails.
        RendererTest::SetUp();
        INITCOMMONCONTROLSEX init = { sizeof(init), ICC_USEREX_CLASSES | ICC_STANDARD_CLASSES };
        InitCommonControlsEx(&init);
    }

    // Registering the same string again gives the same number for the whole session, so this can
    // be called afresh at each use.
    static UINT RedrawMessage() { return RegisterWindowMessageW(GLASS_REDRAW_MESSAGE); }

    static std::wstring ClassOf(HWND window)
    {
        // Zeroed, so a failed call yields an empty name. Names are cut at 63 characters, well
        // above the class names compared here.
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        return name;
    }

    static HWND FindChild(HWND parent, const wchar_t *className)
    {
        // Only direct children are searched. The edit of an extended combo box therefore takes two
        // steps: first its inner ComboBox, then the Edit in that.
        return FindWindowExW(parent, NULL, className, NULL);
    }

    // Lists are compared element by element, so the order of the windows counts as well as their
    // number.
    typedef std::vector<std::pair<std::wstring, WNDPROC>> TakenList;

    // The procedure is read from the window itself, so a record whose window runs some other
    // procedure shows up as a difference.
    static BOOL CALLBACK CollectTakenOver(HWND child, LPARAM lParam)
    {
        if (GetSubclassRecord(child)) {
            reinterpret_cast<TakenList *>(lParam)->push_back(
                { ClassOf(child), reinterpret_cast<WNDPROC>(GetWindowLongPtrW(child, GWLP_WNDPROC)) });
        }
        // Returning FALSE would end the enumeration at this child.
        return TRUE;
    }

    // Every descendant of window that carries a record, with its procedure.
    static TakenList TakenOver(HWND window)
    {
        TakenList found;
        // The enumeration also goes into grandchildren and ends before the call returns, so
        // passing the address of a local is sound. The window itself is not part of the result.
        EnumChildWindows(window, CollectTakenOver, reinterpret_cast<LPARAM>(&found));
        return found;
    }

    static void FillItems(HWND combo, UINT addMessage)
    {
        for (const wchar_t *item : { L"alpha", L"beta", L"gamma" })
            SendMessageW(combo, addMessage, 0, reinterpret_cast<LPARAM>(item));
        // The index counts from zero, so "beta" is selected.
        SendMessageW(combo, CB_SETCURSEL, 1, 0);
    }

    static void FillExItems(HWND comboEx)
    {
        for (const wchar_t *item : { L"one", L"two" }) {
            COMBOBOXEXITEMW entry = {};
            entry.mask = CBEIF_TEXT;
            // An index of -1 appends, which keeps the items in the order of the list above.
            entry.iItem = -1;
            entry.pszText = const_cast<LPWSTR>(item);
            SendMessageW(comboEx, CBEM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&entry));
        }
        SendMessageW(comboEx, CB_SETCURSEL, 0, 0);
    }
};

// ---- What is taken over ----------------------------------------------------------
struct TreeCase {
    const char *name;
    const wchar_t *className;
    DWORD style;
    // Must follow the enumeration order, each parent ahead of its own children.
    std::vector<std::pair<std::wstring, WNDPROC>> expected;   // the dialog's descendants with records
};

TEST_F(ComboTest, AttachTakesOverTheControlsTree)
{
    // The list of a dropping combo box is no child of it, so ComboLBox appears only in the simple
    // case. The drop-down list styles have no edit. An extended combo box adds one outer level
    // around an ordinary one.
    const TreeCase cases[] = {
        { "drop-down", L"ComboBox", CBS_DROPDOWN,
          { { L"ComboBox", GlassComboBoxWndProc }, { L"Edit", GlassEditWndProc } } },
        { "simple", L"ComboBox", CBS_SIMPLE,
          { { L"ComboBox", GlassComboBoxWndProc }, { L"ComboLBox", GlassListBoxWndProc },
            { L"Edit", GlassEditWndProc } } },
        { "drop-down list", L"ComboBox", CBS_DROPDOWNLIST, { { L"ComboBox", GlassComboBoxWndProc } } },
        { "extended", L"ComboBoxEx32", CBS_DROPDOWN,
          { { L"ComboBoxEx32", GlassComboBoxExWndProc },
            { L"ComboBox", GlassComboBoxWndProc },
            { L"Edit", GlassEditWndProc } } },
        { "extended list", L"ComboBoxEx32", CBS_DROPDOWNLIST,
          { { L"ComboBoxEx32", GlassComboBoxExWndProc }, { L"ComboBox", GlassComboBoxWndProc } } },
    };
    for (const TreeCase &c : cases) {
        HWND dialog = GlassDialog({ { c.className, NULL, c.style, 0, 10, 10, 80, 60, ID_COMBO } });
        ASSERT_NE(nullptr, dialog) << c.name;
        EXPECT_EQ(c.expected, TakenOver(dialog)) << c.name;
        Close(dialog);
    }
}

TEST_F(ComboTest, AttachResultsAndFailure)
{
    // Created plain, so that the failure without a parent record can be seen before the dialog is
    // subclassed further down.
    HWND dialog = Dialog({
        { L"ComboBox", NULL, CBS_DROPDOWNLIST, 0, 10, 10, 80, 60, ID_COMBO },
        { L"ComboBox", NULL, CBS_DROPDOWN, 0, 10, 30, 80, 60, ID_COMBO + 1 },
    });
    ASSERT_NE(nullptr, dialog);
    HWND list = GetDlgItem(dialog, ID_COMBO);
    HWND dropDown = GetDlgItem(dialog, ID_COMBO + 1);

    // The parent carries no record yet: nothing at all is taken over.
    SetLastError(0);
    EXPECT_FALSE(AttachComboBoxSubclass(dropDown));
    EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());
    EXPECT_TRUE(TakenOver(dialog).empty());

    // Entered without classes, single combo boxes are attached by hand.
    ASSERT_TRUE(SubclassDialogForGlass(dialog, GLASS_NO_FRAME_EXTENSION, 0));
    EXPECT_TRUE(AttachComboBoxSubclass(list));
    EXPECT_TRUE(AttachComboBoxSubclass(dropDown));
    // Only the combo box was named in the attach; its edit gets a record along with it.
    EXPECT_NE(nullptr, Record(FindChild(dropDown, L"Edit")));
    // A second attach is refused by the combo box's own record.
    SetLastError(0);
    // The last error is zeroed beforehand, so the code checked next must come from this call.
    EXPECT_FALSE(AttachComboBoxSubclass(list));
    EXPECT_EQ(DWORD(ERROR_ALREADY_INITIALIZED), GetLastError());
}

// ---- Pixels --------------------------------------------------------------------
TEST_F(ComboTest, ComboBoxesAndTheirEditsAreOpaque)
{
    HWND dialog = GlassDialog({
        { L"ComboBox", NULL, CBS_DROPDOWN, 0, 10, 10, 80, 60, ID_COMBO },
        { L"ComboBox", NULL, CBS_DROPDOWNLIST, 0, 10, 30, 80, 60, ID_COMBO + 1 },
        { L"ComboBoxEx32", NULL, CBS_DROPDOWN, 0, 10, 50, 80, 60, ID_COMBO + 2 },
    });
    ASSERT_NE(nullptr, dialog);
    FillItems(GetDlgItem(dialog, ID_COMBO), CB_ADDSTRING);
    FillItems(GetDlgItem(dialog, ID_COMBO + 1), CB_ADDSTRING);
    FillExItems(GetDlgItem(dialog, ID_COMBO + 2));

    HWND dropDown = GetDlgItem(dialog, ID_COMBO);
    EXPECT_TRUE(AllOpaque(Painted(dropDown)));
    HWND edit = FindChild(dropDown, L"Edit");
    ASSERT_NE(nullptr, edit);
    Pixels editPixels = glasstest::CaptureControl(edit);
    EXPECT_TRUE(AllOpaque(editPixels));
    // Two columns from the right edge at half height, for example (98, 10) in an edit of 100 by
    // 20. The short text starts at the left and does not reach there, so the pixel shows the plain
    // background.
    EXPECT_EQ(OpaqueSysColor(COLOR_WINDOW), editPixels.At(editPixels.width - 2, editPixels.height / 2));

    EXPECT_TRUE(AllOpaque(Painted(GetDlgItem(dialog, ID_COMBO + 1))));

    // The outer window only holds the real combo box, so the pixels are checked on the inner one
    // and its edit.
    HWND inner = FindChild(GetDlgItem(dialog, ID_COMBO + 2), L"ComboBox");
    ASSERT_NE(nullptr, inner);
    EXPECT_TRUE(AllOpaque(Painted(inner)));
    HWND innerEdit = FindChild(inner, L"Edit");
    ASSERT_NE(nullptr, innerEdit);
    EXPECT_TRUE(AllOpaque(glasstest::CaptureControl(innerEdit)));
}

// ---- Colour request relay ----------------------------------------------------------
TEST_F(ComboTest, ColourRequestsAreRelayedAsRedraws)
{
    HWND dialog = GlassDialog({
        { L"ComboBox", NULL, CBS_DROPDOWN, 0, 10, 10, 80, 60, ID_COMBO },
        { L"ComboBoxEx32", NULL, CBS_DROPDOWN, 0, 10, 40, 80, 60, ID_COMBO + 1 },
    });
    ASSERT_NE(nullptr, dialog);
    HWND combo = GetDlgItem(dialog, ID_COMBO);
    HWND comboEx = GetDlgItem(dialog, ID_COMBO + 1);
    HWND edit = FindChild(combo, L"Edit");
    ASSERT_NE(nullptr, edit);
    // Drains what creating the dialog left in the queue, so the steps below start from a settled
    // state.
    glasstest::PumpUntilIdle();

    // A window without a record still gets the redraw message posted.
    HWND stray = CreateWindowExW(0, L"Static", L"", WS_CHILD, 0, 0, 5, 5, dialog, NULL, NULL, NULL);
    ASSERT_EQ(nullptr, Record(stray));
    glasstest::MessageRecorder strayRecorder;
    ASSERT_TRUE(strayRecorder.Attach(stray));
    HDC dc = GetDC(stray);
    // The combo box's own procedure forwards the request to the glass
    // dialog, which posts once more; an extended combo box keeps it.
    const struct {
        HWND relay;
        // How often the redraw message reaches the stray window for a single colour request.
        size_t posts;
    } relays[] = { { combo, 2 }, { comboEx, 1 } };
    for (const auto &r : relays) {
        // Without this the second relay would be counted on top of the first, 2 + 1 = 3 instead of
        // 1.
        strayRecorder.Clear();
        SendMessageW(r.relay, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(stray));
        // A sent message would already be recorded here; a posted one arrives only once the queue
        // is pumped.
        EXPECT_EQ(0u, strayRecorder.Count(RedrawMessage())) << "posted, not sent";
        glasstest::PumpUntilIdle();
        EXPECT_EQ(r.posts, strayRecorder.Count(RedrawMessage()));
    }

    // A request naming no window posts nothing, not even to the thread.
    for (HWND relay : { combo, comboEx }) {
        SendMessageW(relay, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), 0);
        MSG msg;
        // Posting to a null window puts the message in the thread's own queue. The handle -1 makes
        // the peek look at such thread messages alone.
        EXPECT_FALSE(PeekMessageW(&msg, reinterpret_cast<HWND>(-1), RedrawMessage(), RedrawMessage(), PM_REMOVE));
    }

    // A window with a record is marked pending at once.
    Record(edit)->flags &= ~UINT32(SR_REDRAW_PENDING);
    // The flag was cleared just before and the queue is not pumped until after the next check, so
    // a set flag can only stem from this request.
    SendMessageW(combo, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(edit));
    EXPECT_NE(0u, Record(edit)->flags & SR_REDRAW_PENDING);
    glasstest::PumpUntilIdle();
    EXPECT_EQ(0u, Record(edit)->flags & SR_REDRAW_PENDING) << "the edit repainted and cleared it";

    // Composition off: nothing is relayed.
    ASSERT_TRUE(glasstest::SetComposition(FALSE));
    for (HWND relay : { combo, comboEx }) {
        strayRecorder.Clear();
        SendMessageW(relay, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(stray));
        glasstest::PumpUntilIdle();
        EXPECT_EQ(0u, strayRecorder.Count(RedrawMessage()));
    }
    ReleaseDC(stray, dc);
}

TEST_F(ComboTest, TypingIntoTheEditPaintsItOpaqueInOnePrint)
{
    HWND dialog = Dialog({ { L"ComboBox", NULL, CBS_DROPDOWN | WS_TABSTOP, 0, 10, 10, 80, 60, ID_COMBO } });
    ASSERT_NE(nullptr, dialog);
    HWND combo = GetDlgItem(dialog, ID_COMBO);
    HWND edit = FindChild(combo, L"Edit");
    ASSERT_NE(nullptr, edit);
    glasstest::MessageRecorder editRecorder;
    ASSERT_TRUE(editRecorder.Attach(edit));
    ASSERT_TRUE(SubclassDialogForGlass(dialog, GLASS_ALL_CONTROLS, 0));
    SetFocus(edit);
    glasstest::PumpUntilIdle();

    for (wchar_t ch : { L'a', L'b', L'c' }) {
        editRecorder.Clear();
        SendMessageW(edit, WM_CHAR, ch, 1);
        UpdateWindow(edit);
        glasstest::PumpUntilIdle();
        // The edit's paint is its print, once.
        EXPECT_LE(1u, editRecorder.Count(WM_PRINTCLIENT)) << "character " << char(ch);
        EXPECT_FALSE(editRecorder.Received(WM_PAINT)) << "character " << char(ch);
        EXPECT_TRUE(AllOpaque(glasstest::CaptureControl(edit)));
    }
}

// ---- Composition off ---------------------------------------------------------------
TEST_F(ComboTest, CompositionOffPassesEverythingAndPaintsAsWithoutTheLibrary)
{
    const ControlSpec cases[] = {
        { L"ComboBox", L"", CBS_DROPDOWN, 0, 10, 10, 80, 60, ID_COMBO },
        { L"ComboBox", L"", CBS_DROPDOWNLIST, 0, 10, 10, 80, 60, ID_COMBO },
        { L"ComboBoxEx32", L"", CBS_DROPDOWN, 0, 10, 10, 80, 60, ID_COMBO },
        { L"ComboBox", L"", CBS_SIMPLE, 0, 10, 10, 80, 60, ID_COMBO },
    };
    for (const ControlSpec &c : cases)
        ExpectLooksAsWithoutLibrary(c);

    // The drop-down kind is used because its edit makes the combo box receive WM_CTLCOLOREDIT,
    // which is required below.
    HWND dialog = Dialog({ cases[0] });
    HWND combo = GetDlgItem(dialog, ID_COMBO);
    glasstest::MessageRecorder inner;
    EntryRecorder outer;
    // One recorder lies on each side of the library, so comparing the two shows what was held back
    // or changed in between.
    AttachAroundLibrary(dialog, combo, &inner, &outer);
    FillItems(combo, CB_ADDSTRING);
    Painted(combo);
    // Moves the selection from index 1 to 2, so the second paint has a changed item to draw.
    SendMessageW(combo, CB_SETCURSEL, 2, 0);
    Painted(combo);
    // These two checks keep the comparison from passing merely because the messages of interest
    // never came.
    ASSERT_TRUE(outer.Received(WM_PAINT));
    ASSERT_TRUE(outer.Received(WM_CTLCOLOREDIT));
    ExpectAllPassed(outer, inner);
    DestroyWindow(dialog);
}

// ---- Frames ------------------------------------------------------------------------
class ComboFrameTest : public rendered::RenderedControlTest {};

// A simple combo box's list: its border and scroll bar compose on glass as
// on the plain dialog, on every path that paints them.
TEST_F(ComboFrameTest, SimpleListFrameComposesAsWithoutTheLibrary)
{
    const ControlSpec simple = { L"ComboBox", NULL, CBS_SIMPLE | WS_VSCROLL, 0, 10, 10, 80, 60, ID_COMBO };
    ExpectFrameAsWithoutLibrary(
        { simple }, ID_COMBO,
        [](HWND combo) {
            // Twenty items are meant to overflow the list, so that the scroll bar has something to
            // scroll.
            for (int i = 0; i < 20; i++)
                SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"item"));
        },
        { OwnPaintStep(), NonClientPaintStep(), PageDownStep(),
          { "combo box repainted", [](HWND list) {
                // The alpha is cleared first, so a right result must come from repainting the
                // parent and not be left over from an earlier step.
                rendered::ClearFrameAlpha(list);
                rendertest::Repaint(GetParent(list));
            }, true } },
        [](HWND combo) { return FindWindowExW(combo, NULL, L"ComboLBox", NULL); });
}

// Each kind of combo box composes as on the plain dialog: its selected
// item, its edit with the text and a simple combo box's list. The strip
// below a simple combo box's list, which the combo box prints nothing into,
// shows what the plain dialog shows there, its background: clear glass.
TEST_F(ComboFrameTest, ComboBoxesComposeAsWithoutTheLibrary)
{
    const auto fill = [](HWND combo) {
        for (const wchar_t *item : { L"alpha", L"beta" })
            SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        SendMessageW(combo, CB_SETCURSEL, 1, 0);
    };
    for (DWORD style : { DWORD(CBS_DROPDOWNLIST), DWORD(CBS_DROPDOWN) }) {
        SCOPED_TRACE(style == CBS_DROPDOWN ? "drop-down" : "drop-down list");
        EXPECT_EQ(0, ComposedDifferences({ { L"ComboBox", NULL, style, 0, 10, 10, 80, 60, ID_COMBO } }, ID_COMBO,
                                         fill));
    }
    // A simple combo box's list keeps to whole items: some heights leave a
    // strip below it.
    int strips = 0;
    for (short height = 60; height < 64; height++) {
        SCOPED_TRACE(height);
        const ControlSpec simple = { L"ComboBox", NULL, CBS_SIMPLE, 0, 10, 10, 80, height, ID_COMBO };
        LONG listBottom = 0;
        Pixels shown[2];
        UINT32 background = 0;
        for (int glass = 0; glass < 2; glass++) {
            HWND dialog = Dialog({ simple });
            HWND combo = GetDlgItem(dialog, ID_COMBO);
            fill(combo);
            if (glass)
                MakeGlass(dialog);
            rendertest::Repaint(dialog);
            RECT list;
            GetWindowRect(FindWindowExW(combo, NULL, L"ComboLBox", NULL), &list);
            MapWindowPoints(NULL, combo, reinterpret_cast<POINT *>(&list), 2);
            listBottom = list.bottom;
            shown[glass] = glasstest::CaptureClient(combo);
            RECT corner = { 0, 0, 1, 1 };
            if (!glass)
                background = glasstest::CaptureClient(dialog, &corner).At(0, 0);
            Close(dialog);
        }
        ASSERT_FALSE(shown[1].Empty());
        size_t stripPixels = 0, stripShown = 0, plainOther = 0, aboveSeeThrough = 0;
        for (int y = 0; y < shown[1].height; y++) {
            for (int x = 0; x < shown[1].width; x++) {
                if (y >= listBottom) {
                    stripPixels++;
                    stripShown += shown[1].Alpha(x, y) != 0;
                    plainOther += (shown[0].At(x, y) & 0xFFFFFF) != (background & 0xFFFFFF);
                } else {
                    aboveSeeThrough += shown[1].Alpha(x, y) != 0xFF;
                }
            }
        }
        strips += stripPixels > 0;
        EXPECT_EQ(0u, plainOther) << "the plain strip is not the dialog's background";
        EXPECT_EQ(0u, stripShown) << "the strip below the list is not clear glass";
        EXPECT_EQ(0u, aboveSeeThrough) << "the combo box above the strip is not opaque";
    }
    EXPECT_GT(strips, 0);
}

}  // namespace
