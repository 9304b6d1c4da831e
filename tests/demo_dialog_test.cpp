// The main demo dialog, run modally in the test process with the program's
// resources: its controls as the template lists them, the sample content,
// the progress timer, the system menu and the minimised icon.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "aerosubc.h"
#include "demo_support.h"
#include "demo_templates.h"
#include "demodlg.h"
#include "glasstest.h"
#include "readback.h"

using namespace demotest;

// The dialog with its members in reach of the tests.
class ProbeDemoDlg : public CDemoDlg {
public:
    using CDemoDlg::m_combo;
    using CDemoDlg::m_comboEx;
    using CDemoDlg::m_hIcon;
    using CDemoDlg::m_ipAddress;
    using CDemoDlg::m_list1;
    using CDemoDlg::m_list2;
    using CDemoDlg::m_listBox;
    using CDemoDlg::m_animate;
    using CDemoDlg::m_pImageList;
    using CDemoDlg::m_progress;
    using CDemoDlg::m_slider1;
    using CDemoDlg::m_slider2;
    using CDemoDlg::m_tree;
    using CDemoDlg::m_treeItems;
};

// The program's resources for every dialog the test constructs.
struct DemoResourceScope {
    // Dialog templates and strings are looked up in the module set here, so this has to happen
    // before a dialog window is created. Without it MFC would search the test executable, which is
    // a different module from the program's.
    DemoResourceScope() { AfxSetResourceHandle(DemoResources()); }
    ~DemoResourceScope() { AfxSetResourceHandle(NULL); }
};

// As in the program: an application object whose main window is the
// dialog.
class DemoDialogTest : public ::testing::Test {
protected:
    // This stores just the address. The dialog has no window yet; one exists only while RunModal
    // is running.
    DemoDialogTest() { m_app.m_pMainWnd = &m_dialog; }
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so without the resources no
        // dialog is created.
        ASSERT_NE(DemoResources(), nullptr) << "vitrelle.exe not built";
        glasstest::ResetTestbed();
    }

    // The order of these members matters. The resource handle is set before the application object
    // and the dialog are constructed, and it is cleared after both are destroyed.
    DemoResourceScope m_resources;
    CWinApp m_app;
    ProbeDemoDlg m_dialog;
};

// Used for failure messages, which are narrow text. A character of 128 or above becomes '?', so
// the result has the same length as the input but is no use for comparisons.
static std::string Narrow(const std::wstring &text)
{
    std::string out;
    for (wchar_t c : text)
        out += c < 128 ? char(c) : '?';
    return out;
}

// ---- Controls ---------------------------------------------------------------
TEST_F(DemoDialogTest, ControlsMatchTheTemplateTable)
{
    const TemplateDialog &table = MainDialogTemplate();
    // The callback runs while the dialog is open, so window handles and bound members are examined
    // inside it. A failing ASSERT leaves just the callback; the test function goes on after
    // RunModal.
    RunModal(m_dialog, [&](HWND dialog) {
        std::vector<HWND> children;
        // GetWindow steps through siblings, so windows nested inside a control, such as the edit
        // in a combo box, are not collected. The dialog manager creates the controls in template
        // order, which is why index i can pair a child with its table entry.
        for (HWND c = GetWindow(dialog, GW_CHILD); c != NULL; c = GetWindow(c, GW_HWNDNEXT))
            children.push_back(c);
        // Fatal because the loop below uses the child's index in the table as well. With unequal
        // counts the pairs would be wrong or the index could run past the end.
        ASSERT_EQ(children.size(), table.controls.size()) << "direct children in Z order";

        for (size_t i = 0; i < children.size(); i++) {
            const TemplateControl &e = table.controls[i];
            HWND control = children[i];
            SCOPED_TRACE("control " + std::to_string(i) + " id " + std::to_string(e.id));
            EXPECT_EQ(GetDlgCtrlID(control), e.id);
            EXPECT_EQ(ClassOf(control), e.className);

            DWORD style = DWORD(GetWindowLongPtrW(control, GWL_STYLE));
            DWORD exStyle = DWORD(GetWindowLongPtrW(control, GWL_EXSTYLE));
            // Controls turn WS_BORDER into an edge of their own; a combo box
            // hands WS_VSCROLL to its list.
            bool comboBox = ClassOf(control).find(L"ComboBox") == 0;
            // The prefix test above matches ComboBoxEx32 as well as ComboBox, so WS_VSCROLL is
            // left out of the comparison for both classes.
            DWORD ownBits = WS_BORDER | (comboBox ? WS_VSCROLL : 0);
            // The check goes one way: a control may have gained bits, but the template's bits
            // outside ownBits must still be there. A template style of 0x50800000, which is
            // WS_CHILD, WS_VISIBLE and WS_BORDER, requires 0x50000000 to remain.
            EXPECT_EQ(style & e.style & ~ownBits, e.style & ~ownBits)
                << std::hex << style << " lacks bits of " << e.style;
            // A themed progress bar draws its own frame instead.
            if ((e.style & WS_BORDER) && e.id != IDC_PROGRESS) {
                // WS_BORDER was masked out above, so it is checked here by effect: the plain
                // border, a client edge or a static edge will do.
                EXPECT_TRUE((style & WS_BORDER) || (exStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE)));
            }
            EXPECT_EQ(exStyle & e.exStyle, e.exStyle);

            // The dialog manager converts position and size separately.
            RECT expected = {e.x, e.y, e.cx, e.cy};
            // The rectangle holds x, y, width and height, so each is rounded by itself, and the
            // two additions then turn the sizes into edges. With 6 pixels to 4 units, x = 1 and cx
            // = 1 each round from 1.5 to 2, which puts the right edge at 4; converting 2 units at
            // once would give 3.
            ASSERT_TRUE(MapDialogRect(dialog, &expected));
            expected.right += expected.left;
            expected.bottom += expected.top;
            RECT actual;
            GetWindowRect(control, &actual);
            // GetWindowRect answers in screen coordinates. Mapping the two corners as two points
            // brings them into the dialog's client area, where the template's positions are
            // measured.
            MapWindowPoints(NULL, dialog, reinterpret_cast<POINT *>(&actual), 2);
            EXPECT_EQ(actual.left, expected.left);
            EXPECT_EQ(actual.top, expected.top);
            // Image statics take their picture's size, the animation control
            // its clip's frame size; a drop-down combo box's window is its
            // selection field (the template height is the dropped list's).
            // Wine's vertical up-down control without a buddy narrows itself.
            bool image = e.text[0] == L'#';
            bool sizedByContent = image || e.id == IDC_ANIMATE || e.id == IDC_SPIN_VERT;
            if (!sizedByContent) {
                EXPECT_EQ(actual.right, expected.right);
            }
            // A combo box has had its width compared above; here its height is left out too. Left
            // and top were compared for the whole list of controls.
            if (!sizedByContent && !comboBox) {
                EXPECT_EQ(actual.bottom, expected.bottom);
            }

            std::wstring text = WindowText(control);
            // For an image static the table text names the picture and is not a caption, so it is
            // left out. The edits have a test of their own below.
            if (ClassOf(control) == L"Button" || (ClassOf(control) == L"Static" && !image)) {
                EXPECT_EQ(text, e.text) << Narrow(text);
            }
        }
    });
}

TEST_F(DemoDialogTest, EditsHoldTheirSampleTexts)
{
    struct EditText {
        int id;
        const wchar_t *text;
    };
    // A multi-line edit separates its lines with CR LF and returns both characters in its window
    // text. Six lines of four letters and five breaks make 34 characters.
    const wchar_t *sixLines = L"ABCD\r\nEFGH\r\nIJKL\r\nMNOP\r\nQRST\r\nUVWX";
    const EditText edits[] = {
        {IDC_EDIT_NORMAL, L"normal"},
        {IDC_EDIT_READONLY, L"read only"},
        {IDC_EDIT_DISABLED, L"This is a disabled edit control"},
        {IDC_EDIT_MULTILINE, sixLines},
        {IDC_EDIT_MULTILINE_DISABLED, sixLines},
    };
    RunModal(m_dialog, [&](HWND dialog) {
        // Being disabled or read only stops the user's input but not the reading of the text, so
        // the same check serves all five edits.
        for (const EditText &e : edits)
            EXPECT_EQ(WindowText(GetDlgItem(dialog, e.id)), e.text) << e.id;
    });
}

// Two layers sit on each bound control: the framework's wrapper, attached first, and the renderer
// on top of it. The window property VitrelleSubclass leads to the renderer's record, whose
// prevWndProc is the procedure beneath.
TEST_F(DemoDialogTest, BoundControlsSitBehindTheGlassSubclass)
{
    RunModal(m_dialog, [&](HWND dialog) {
        const struct {
            int id;
            CWnd *wrapper;
        } bound[] = {
            {IDC_COMBOBOXEX, &m_dialog.m_comboEx}, {IDC_TREE, &m_dialog.m_tree},
            {IDC_IPADDRESS, &m_dialog.m_ipAddress}, {IDC_SLIDER2, &m_dialog.m_slider2},
            {IDC_SLIDER1, &m_dialog.m_slider1},   {IDC_ANIMATE, &m_dialog.m_animate},
            {IDC_PROGRESS, &m_dialog.m_progress}, {IDC_LIST2, &m_dialog.m_list2},
            {IDC_LIST1, &m_dialog.m_list1},       {IDC_COMBO, &m_dialog.m_combo},
            {IDC_LISTBOX, &m_dialog.m_listBox},
        };
        for (const auto &b : bound) {
            SCOPED_TRACE(b.id);
            HWND control = GetDlgItem(dialog, b.id);
            EXPECT_EQ(b.wrapper->m_hWnd, control);
            // FromHandlePermanent finds just those wrappers that are attached to the handle, not
            // temporary ones made for a lookup. Equality therefore shows that the dialog's own
            // member is bound.
            EXPECT_EQ(CWnd::FromHandlePermanent(control), b.wrapper);
            // Every bound class has a renderer: the framework's procedure is
            // the one the renderer's record passes on to.
            const SubclassRecord *record = static_cast<const SubclassRecord *>(GetPropW(control, L"VitrelleSubclass"));
            // Fatal because the record is dereferenced in the next check.
            ASSERT_NE(record, nullptr) << "taken over";
            EXPECT_EQ(record->prevWndProc, FrameworkWndProc);
            // Messages go from the renderer to the framework and then to the control's own
            // procedure. If the framework's next procedure were itself, a message passed down
            // would come back to it without end.
            EXPECT_NE(b.wrapper->GetSuperWndProc(), FrameworkWndProc);
        }
        // The dialog itself: the glass dialog procedure, then the framework.
        const SubclassRecord *record = static_cast<const SubclassRecord *>(GetPropW(dialog, L"VitrelleSubclass"));
        ASSERT_NE(record, nullptr) << "the dialog entry succeeded";
        EXPECT_EQ(record->prevWndProc, FrameworkWndProc);
    });
    // The C++ object outlives its window. Its members must be unbound again, since some tests
    // below run the same m_dialog a second time.
    EXPECT_EQ(m_dialog.m_tree.m_hWnd, nullptr) << "unbound when its window went";
    EXPECT_EQ(m_dialog.m_pImageList, nullptr) << "deleted on WM_DESTROY";
}

// ---- Sample content -------------------------------------------------------
static std::vector<std::wstring> SortedItemTexts()
{
    std::vector<std::wstring> order;
    // The controls sort by characters, not by value: "Item 10" comes before "Item 2" because '1'
    // is less than '2'. That gives 0, 1, then 10 to 19, then 2 to 9.
    for (int n : {0, 1, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 2, 3, 4, 5, 6, 7, 8, 9})
        order.push_back(L"Item " + std::to_wstring(n));
    return order;
}

TEST_F(DemoDialogTest, ListBoxAndComboBoxSortTheirItems)
{
    RunModal(m_dialog, [&](HWND dialog) {
        const std::vector<std::wstring> expected = SortedItemTexts();
        HWND listBox = GetDlgItem(dialog, IDC_LISTBOX);
        HWND combo = GetDlgItem(dialog, IDC_COMBO);
        ASSERT_EQ(SendMessageW(listBox, LB_GETCOUNT, 0, 0), 20);
        ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 20);
        for (int i = 0; i < 20; i++) {
            wchar_t text[32] = {};
            // LB_GETTEXT takes no buffer size, so the buffer has to be large enough for the
            // longest item. "Item 19" needs 8 of the 32 characters, terminator included.
            SendMessageW(listBox, LB_GETTEXT, i, LPARAM(text));
            EXPECT_EQ(text, expected[i]) << "list box row " << i;
            SendMessageW(combo, CB_GETLBTEXT, i, LPARAM(text));
            EXPECT_EQ(text, expected[i]) << "combo box row " << i;
        }
    });
}

TEST_F(DemoDialogTest, ListViewsShowTwentyRowsWithSubItems)
{
    RunModal(m_dialog, [&](HWND dialog) {
        for (int id : {IDC_LIST1, IDC_LIST2}) {
            SCOPED_TRACE(id);
            HWND list = GetDlgItem(dialog, id);
            const struct {
                const wchar_t *heading;
                int width;
            } columns[] = {{L"Column 0", 50}, {L"Column 1", 80}};
            for (int c = 0; c < 2; c++) {
                wchar_t heading[32] = {};
                LVCOLUMNW column = {};
                // The mask chooses what is read back. The text also needs a buffer and its size,
                // while width and format are stored in the structure itself.
                column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
                column.pszText = heading;
                column.cchTextMax = 32;
                ASSERT_TRUE(SendMessageW(list, LVM_GETCOLUMNW, c, LPARAM(&column)));
                EXPECT_STREQ(heading, columns[c].heading);
                EXPECT_EQ(column.cx, columns[c].width);
                // The format field can carry flags other than the alignment, so those are masked
                // off before the comparison.
                EXPECT_EQ(column.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_LEFT);
            }
            ASSERT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 20);
            // The rows are in numeric order here, unlike the sorted list box: row 2 is "Item 2",
            // not "Item 10".
            for (int i = 0; i < 20; i++) {
                for (int sub = 0; sub < 2; sub++) {
                    wchar_t text[32] = {};
                    LVITEMW item = {};
                    // The message takes the row in wParam but the column from iSubItem, where 0 is
                    // the item itself. Row 3 is therefore read as "Item 3" and then as "SubItem
                    // 3".
                    item.iSubItem = sub;
                    item.pszText = text;
                    item.cchTextMax = 32;
                    SendMessageW(list, LVM_GETITEMTEXTW, i, LPARAM(&item));
                    std::wstring expected = (sub ? L"SubItem " : L"Item ") + std::to_wstring(i);
                    EXPECT_EQ(text, expected);
                }
            }
        }
    });
}

// Returns an item's text and stores its two image indices through the pointers, both of which must
// be valid. The buffer leaves room for 63 characters and the terminator.
static std::wstring TreeText(HWND tree, HTREEITEM item, int *image, int *selectedImage)
{
    wchar_t text[64] = {};
    TVITEMW info = {};
    // TVIF_HANDLE says that hItem names the item to read; the other flags name the fields to fill
    // in.
    info.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
    info.hItem = item;
    info.pszText = text;
    info.cchTextMax = 64;
    SendMessageW(tree, TVM_GETITEMW, 0, LPARAM(&info));
    *image = info.iImage;
    *selectedImage = info.iSelectedImage;
    return text;
}

// The tree is walked as it is displayed: the first root item, its children, then the next root
// item. The expected table is in that same order.
TEST_F(DemoDialogTest, TreeShowsSortedCategoriesWithTheirImages)
{
    struct Category {
        const wchar_t *name;
        int image;
        std::vector<std::wstring> members;
    };
    // Images come in pairs, an even index for the normal picture and the next one for the selected
    // picture, so Fish uses 4 and 5. The order by name does not follow the image numbers, which
    // run 2, 0, 4.
    const Category expected[] = {
        {L"Birds", 2, {L"Eagle", L"Hummingbird", L"Pigeon"}},
        {L"Dogs", 0, {L"Dalmatian", L"German Shepherd", L"Great Dane"}},
        {L"Fish", 4, {L"Salmon", L"Snapper", L"Sole"}},
    };
    RunModal(m_dialog, [&](HWND dialog) {
        HWND tree = GetDlgItem(dialog, IDC_TREE);
        // The handle is borrowed from the tree and stays the dialog's to delete, so the test must
        // not destroy it.
        HIMAGELIST images = HIMAGELIST(SendMessageW(tree, TVM_GETIMAGELIST, TVSIL_NORMAL, 0));
        ASSERT_NE(images, nullptr);
        EXPECT_EQ(ImageList_GetImageCount(images), 6);
        int cx = 0, cy = 0;
        ImageList_GetIconSize(images, &cx, &cy);
        EXPECT_EQ(cx, 32);
        EXPECT_EQ(cy, 16);
        // Three categories with three members each make 3 + 9 = 12 items.
        EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 12);

        HTREEITEM category = HTREEITEM(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
        for (const Category &c : expected) {
            ASSERT_NE(category, nullptr);
            int image = -1, selected = -1;
            EXPECT_EQ(TreeText(tree, category, &image, &selected), c.name);
            EXPECT_EQ(image, c.image);
            EXPECT_EQ(selected, c.image + 1);
            HTREEITEM member = HTREEITEM(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, LPARAM(category)));
            for (const std::wstring &name : c.members) {
                ASSERT_NE(member, nullptr);
                EXPECT_EQ(TreeText(tree, member, &image, &selected), name);
                EXPECT_EQ(image, c.image) << Narrow(name);
                EXPECT_EQ(selected, c.image + 1) << Narrow(name);
                member = HTREEITEM(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, LPARAM(member)));
            }
            // The walk has passed the third member, so a further sibling would mean that the
            // category holds more than the table lists.
            EXPECT_EQ(member, nullptr) << "three members";
            category = HTREEITEM(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, LPARAM(category)));
        }
        EXPECT_EQ(category, nullptr) << "three categories";

        // The handles kept are those of the table's order.
        int image = 0, selected = 0;
        // m_treeItems and kTreeNames share one index, although the tree shows the items in another
        // order. The handles belong to the tree, so they can be used only while the dialog is
        // open.
        for (int i = 0; i < 12; i++)
            EXPECT_EQ(TreeText(tree, m_dialog.m_treeItems[i], &image, &selected), CDemoDlg::kTreeNames[i]);
    });
}

TEST_F(DemoDialogTest, ExtendedComboBoxKeepsInsertionOrderWithIndentsAndImages)
{
    RunModal(m_dialog, [&](HWND dialog) {
        HWND comboEx = GetDlgItem(dialog, IDC_COMBOBOXEX);
        HIMAGELIST images = HIMAGELIST(SendMessageW(comboEx, CBEM_GETIMAGELIST, 0, 0));
        EXPECT_NE(images, nullptr);
        // Equal handles mean that both controls draw from the same list, so it must not be deleted
        // for one while the other still uses it.
        EXPECT_EQ(images, HIMAGELIST(SendDlgItemMessageW(dialog, IDC_TREE, TVM_GETIMAGELIST, TVSIL_NORMAL, 0)))
            << "one list shared with the tree";
        ASSERT_EQ(SendMessageW(comboEx, CB_GETCOUNT, 0, 0), 12);
        for (int j = 0; j < 12; j++) {
            SCOPED_TRACE(j);
            wchar_t text[64] = {};
            COMBOBOXEXITEMW item = {};
            item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_INDENT | CBEIF_OVERLAY;
            item.iItem = j;
            item.pszText = text;
            item.cchTextMax = 64;
            ASSERT_TRUE(SendMessageW(comboEx, CBEM_GETITEMW, 0, LPARAM(&item)));
            EXPECT_STREQ(text, CDemoDlg::kTreeNames[j]);
            // Four entries form a group: a category and its three members. For j = 6, j / 4 is 1,
            // which gives images 2 and 3, and j % 4 is 2, which gives an indent of 1. For j = 4
            // the images are the same but the indent is 0.
            EXPECT_EQ(item.iImage, 2 * (j / 4));
            EXPECT_EQ(item.iSelectedImage, 2 * (j / 4) + 1);
            EXPECT_EQ(item.iIndent, j % 4 == 0 ? 0 : 1);
            EXPECT_EQ(item.iOverlay, 0);
        }
    });
}

TEST_F(DemoDialogTest, IpAddressTrackbarsClipAndIconsAreSet)
{
    RunModal(m_dialog, [&](HWND dialog) {
        DWORD address = 0;
        // The return value is the number of fields that are filled in, so 4 means a complete
        // address. The first field is in the highest byte: 0x7F is 127, and the last field is 1.
        EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_IPADDRESS, IPM_GETADDRESS, 0, LPARAM(&address)), 4);
        EXPECT_EQ(address, 0x7F000001u);

        const struct {
            int id;
            LRESULT minimum, maximum, selStart, selEnd;
        } sliders[] = {{IDC_SLIDER1, 10, 15, 12, 14}, {IDC_SLIDER2, 0, 8, 5, 7}};
        // Each selection lies inside its slider's range, 12 to 14 in 10 to 15 and 5 to 7 in 0 to
        // 8, so the values can be read back as they were set.
        for (const auto &s : sliders) {
            SCOPED_TRACE(s.id);
            HWND slider = GetDlgItem(dialog, s.id);
            EXPECT_EQ(SendMessageW(slider, TBM_GETRANGEMIN, 0, 0), s.minimum);
            EXPECT_EQ(SendMessageW(slider, TBM_GETRANGEMAX, 0, 0), s.maximum);
            EXPECT_EQ(SendMessageW(slider, TBM_GETSELSTART, 0, 0), s.selStart);
            EXPECT_EQ(SendMessageW(slider, TBM_GETSELEND, 0, 0), s.selEnd);
        }

        // Clip 130 is open: the control took its 80 x 50 frame size.
        RECT animate;
        // These are screen coordinates; just the differences are used, so the dialog's place on
        // the screen does not matter.
        GetWindowRect(GetDlgItem(dialog, IDC_ANIMATE), &animate);
        EXPECT_EQ(animate.right - animate.left, 80);
        EXPECT_EQ(animate.bottom - animate.top, 50);

        // Fatal, since with a null icon the comparisons below would also hold for a dialog that
        // had set no icon.
        ASSERT_NE(m_dialog.m_hIcon, nullptr);
        EXPECT_EQ(HICON(SendMessageW(dialog, WM_GETICON, ICON_BIG, 0)), m_dialog.m_hIcon);
        EXPECT_EQ(HICON(SendMessageW(dialog, WM_GETICON, ICON_SMALL, 0)), m_dialog.m_hIcon);
        // This is the query for a minimised window's drag picture, which the dialog must answer
        // with the same icon handle.
        EXPECT_EQ(HICON(SendMessageW(dialog, WM_QUERYDRAGICON, 0, 0)), m_dialog.m_hIcon);
    });
}

// ---- Timer ------------------------------------------------------------------
TEST_F(DemoDialogTest, ProgressStepsByTenOnEveryTickOfTimer100)
{
    RunModal(m_dialog, [&](HWND dialog) {
        HWND progress = GetDlgItem(dialog, IDC_PROGRESS);
        // FALSE asks for the upper limit of the range; TRUE would ask for the lower one.
        EXPECT_EQ(SendMessageW(progress, PBM_GETRANGE, FALSE, 0), 100) << "default range";
        // The position is read rather than taken as 0, because a tick may have arrived before the
        // callback started.
        LRESULT start = SendMessageW(progress, PBM_GETPOS, 0, 0);

        // The dialog's own timer: 100, every second.
        glasstest::MessageRecorder recorder;
        // No message loop runs between reading the position and attaching the recorder, so no tick
        // can step the bar without being counted.
        ASSERT_TRUE(recorder.Attach(dialog));
        // The timer's phase at this moment is unknown. In 1300 ms ticks may fall at 200 and 1200,
        // or just once at 600, which is why one or two are accepted.
        PumpMessages(1300);
        std::vector<glasstest::RecordedMessage> ticks = recorder.Of(WM_TIMER);
        ASSERT_GE(ticks.size(), 1u);
        ASSERT_LE(ticks.size(), 2u) << "one a second";
        for (const glasstest::RecordedMessage &tick : ticks)
            EXPECT_EQ(tick.wParam, 100u);
        // The expected position follows the number of ticks recorded, so it holds for either
        // count: two ticks from 0 give 20.
        LRESULT position = start + 10 * LRESULT(ticks.size());
        EXPECT_EQ(SendMessageW(progress, PBM_GETPOS, 0, 0), position);

        // Any timer id steps the bar.
        SendMessageW(dialog, WM_TIMER, 7, 0);
        EXPECT_EQ(SendMessageW(progress, PBM_GETPOS, 0, 0), position + 10);
    });
}

// ---- System menu ------------------------------------------------------------
TEST_F(DemoDialogTest, SystemMenuEndsWithTheAboutEntry)
{
    RunModal(m_dialog, [&](HWND dialog) {
        // FALSE returns this window's own copy of the menu, with the entries added to it. TRUE
        // would set the menu back to the standard one.
        HMENU menu = GetSystemMenu(dialog, FALSE);
        ASSERT_NE(menu, nullptr);
        int count = GetMenuItemCount(menu);
        // The last two positions are read below, so there must be at least two entries.
        ASSERT_GE(count, 2);
        EXPECT_EQ(GetMenuState(menu, count - 2, MF_BYPOSITION) & MF_SEPARATOR, UINT(MF_SEPARATOR));
        // 16 is 0x10, whose low four bits are clear, as an identifier for WM_SYSCOMMAND needs to
        // be.
        EXPECT_EQ(GetMenuItemID(menu, count - 1), 16u);
        wchar_t text[64] = {};
        GetMenuStringW(menu, count - 1, text, 64, MF_BYPOSITION);
        EXPECT_STREQ(text, L"&About vitrelle...");
    });
}

TEST_F(DemoDialogTest, AboutCommandOpensTheAboutBoxOwnedByTheDialog)
{
    // The low four bits of a system command are the system's own.
    for (WPARAM command : {WPARAM(0x10), WPARAM(0x13)}) {
        // With its low four bits cleared 0x13 becomes 0x10, so both values must open the box.
        SCOPED_TRACE(command);
        m_app.m_pMainWnd = &m_dialog;  // cleared when the last run's window went
        int aboutBoxes = 0;
        RunModal(m_dialog, [&](HWND dialog) {
            // The handler has to be in place before the command is sent. SendMessage returns only
            // after the About box has closed, so the box can be examined only from the callback.
            ModalWatcher watcher;
            watcher.When(DialogCaptioned(L"About vitrelle"), [&](HWND about) {
                aboutBoxes++;
                EXPECT_EQ(GetWindow(about, GW_OWNER), dialog);
                EXPECT_FALSE(IsWindowEnabled(dialog)) << "modal to the main dialog";
                EXPECT_EQ(GetPropW(about, L"VitrelleSubclass"), nullptr) << "the About box keeps its plain look";
                EXPECT_EQ(WindowText(GetDlgItem(about, IDOK)), L"OK");
                // Posted rather than sent, so that the box closes after this callback has returned
                // and not underneath it.
                PostMessageW(about, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            });
            SendMessageW(dialog, WM_SYSCOMMAND, command, 0);
            EXPECT_TRUE(IsWindowEnabled(dialog));
        });
        // Checked outside the callback: if the box never opened, the checks inside would never run
        // and so could not fail.
        EXPECT_EQ(aboutBoxes, 1);
    }
}

TEST_F(DemoDialogTest, ButtonsRunTheOtherDialogsModally)
{
    const struct {
        int button;
        const wchar_t *caption;
    } cases[] = {
        {IDC_MONTHCAL, L"How to deal with the month cal control..."},
        {IDC_RICHEDIT_BUTTON, L"Working with rich edit"},
        {IDC_MIXED_CONTROLS, L"Dialog with mixed controls"},
    };
    // This registers the rich edit window class. Without it the template of the rich edit dialog
    // could not create its control.
    AfxInitRichEdit();
    RunModal(m_dialog, [&](HWND dialog) {
        for (const auto &c : cases) {
            SCOPED_TRACE(c.button);
            int opened = 0;
            // One watcher for each case, so a handler for one caption is gone before the next
            // dialog opens.
            ModalWatcher watcher;
            watcher.When(DialogCaptioned(c.caption), [&](HWND nested) {
                opened++;
                EXPECT_EQ(GetWindow(nested, GW_OWNER), dialog);
                EXPECT_FALSE(IsWindowEnabled(dialog));
                PostMessageW(nested, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            });
            // The message carries what a real click carries: id and notification code in wParam,
            // the button's window in lParam. It returns once the nested dialog has closed, so the
            // counter can be read directly after it.
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED), LPARAM(GetDlgItem(dialog, c.button)));
            EXPECT_EQ(opened, 1);
            EXPECT_TRUE(IsWindowEnabled(dialog));
        }
    });
}

TEST_F(DemoDialogTest, OtherSystemCommandsKeepTheirUsualEffect)
{
    RunModal(m_dialog, [&](HWND dialog) {
        // The dialog handles some system commands itself and must pass on the others. If it
        // swallowed this one, the window would not become iconic.
        SendMessageW(dialog, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        EXPECT_TRUE(IsIconic(dialog));
        SendMessageW(dialog, WM_SYSCOMMAND, SC_RESTORE, 0);
        EXPECT_FALSE(IsIconic(dialog));
        EXPECT_TRUE(IsWindow(dialog));
    });
    // The close box ends the dialog as Cancel does.
    INT_PTR result = RunModal(m_dialog, [&](HWND dialog) {
        // Posted, so the command is handled by the pumping in the next line while this callback is
        // still active.
        PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        // Ending a dialog hides its window at once, but the window is destroyed later by the modal
        // loop, which cannot go on until this callback returns. The wait is therefore for
        // invisibility, not for destruction.
        EXPECT_TRUE(glasstest::PumpUntil([dialog] { return !IsWindowVisible(dialog); }, 5000)) << "ended";
    });
    EXPECT_EQ(result, IDCANCEL);
}

// ---- Minimised --------------------------------------------------------------
// Wine gives a minimised window an empty client area. This procedure, put
// on top of the dialog, keeps the whole window rectangle as client area
// while the dialog is minimised, so that its painting can be read back.
static WNDPROC g_beneathIconic;

static LRESULT CALLBACK IconicClientProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Returning 0 with the rectangle untouched makes the whole proposed window rectangle the
    // client area. While the window is not minimised, this message takes the usual way down.
    if (message == WM_NCCALCSIZE && IsIconic(window))
        return 0;
    // One global holds the procedure beneath, so this can sit on only one window at a time.
    return CallWindowProcW(g_beneathIconic, window, message, wParam, lParam);
}

// The icon's opaque pixels: drawn on black and on white, the pixels that
// come out the same.
struct IconPixels {
    // size is the length of an edge. Both vectors hold size * size entries row by row, pixel (ix,
    // iy) at iy * size + ix, and colour is meaningful only where opaque is true.
    int size = 0;
    std::vector<UINT32> colour;
    std::vector<bool> opaque;
};

static IconPixels ReadIcon(HICON icon, int size)
{
    IconPixels result;
    result.size = size;
    std::vector<UINT32> onBlack(size_t(size * size)), onWhite(size_t(size * size));
    HDC screen = GetDC(NULL);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen's device context, because a new memory context holds a monochrome
    // bitmap and one made from that would be monochrome too.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, size, size);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all = {0, 0, size, size};
    for (int pass = 0; pass < 2; pass++) {
        FillRect(dc, &all, HBRUSH(GetStockObject(pass == 0 ? BLACK_BRUSH : WHITE_BRUSH)));
        // DrawIcon draws at the system's icon size, so size should be SM_CXICON, as the caller
        // passes it.
        DrawIcon(dc, 0, 0, icon);
        ReadBackPixels(dc, 0, 0, size, size, (pass == 0 ? onBlack : onWhite).data());
    }
    // The bitmap has to be selected out of the device context before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(NULL, screen);
    for (size_t i = 0; i < onBlack.size(); i++) {
        result.colour.push_back(onBlack[i] & 0xFFFFFF);
        // Where the icon is transparent the brush shows through, 0x000000 in one pass and 0xFFFFFF
        // in the other, so the values differ. A partly transparent pixel differs too and does not
        // count as opaque.
        result.opaque.push_back((onBlack[i] & 0xFFFFFF) == (onWhite[i] & 0xFFFFFF));
    }
    return result;
}

// How many of the icon's opaque pixels drawn at (x, y) the capture shows;
// *opaque counts those that fall inside the capture.
static int MatchingIconPixels(const glasstest::Pixels &pixels, const IconPixels &icon, int x, int y, int *opaque)
{
    int matches = 0;
    *opaque = 0;
    for (int iy = 0; iy < icon.size; iy++) {
        for (int ix = 0; ix < icon.size; ix++) {
            if (!icon.opaque[size_t(iy * icon.size + ix)])
                continue;
            int px = x + ix, py = y + iy;
            // The icon may reach past the capture, for example with a negative y. Such pixels are
            // left out of both counts, so the two stay comparable.
            if (px < 0 || py < 0 || px >= pixels.width || py >= pixels.height)
                continue;
            (*opaque)++;
            if ((pixels.At(px, py) & 0xFFFFFF) == icon.colour[size_t(iy * icon.size + ix)])
                matches++;
        }
    }
    return matches;
}

TEST_F(DemoDialogTest, MinimisedDialogDrawsItsIconCentred)
{
    RunModal(m_dialog, [&](HWND dialog) {
        g_beneathIconic = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(IconicClientProc)));
        // The procedure is already in place here, because the client area is computed while the
        // window is being minimised.
        ShowWindow(dialog, SW_MINIMIZE);
        ASSERT_TRUE(IsIconic(dialog));
        RECT client;
        GetClientRect(dialog, &client);
        ASSERT_GT(client.right, 0);
        ASSERT_GT(client.bottom, 0);

        glasstest::Pixels pixels = glasstest::RepaintAndCapture(dialog);
        // The capture is complete, so the extra procedure comes off and the window is restored
        // before further checks. What follows works on stored pixels alone.
        SetWindowLongPtrW(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_beneathIconic));
        ShowWindow(dialog, SW_RESTORE);
        ASSERT_EQ(pixels.width, client.right);
        ASSERT_EQ(pixels.height, client.bottom);

        int size = GetSystemMetrics(SM_CXICON);
        IconPixels icon = ReadIcon(m_dialog.m_hIcon, size);
        // Rounded up, with the division's truncation: for a client area
        // lower than the icon the offset is negative.
        int x = (client.right - size + 1) / 2, y = (client.bottom - size + 1) / 2;
        // With a client area of 160 by 24 and an icon of 32, x is 129 / 2 = 64 and y is -7 / 2,
        // which truncates towards zero to -3.
        int opaque = 0;
        // The assertion takes opaque by reference, so it compares with the count that this very
        // call has just stored. The lines below rely on the same thing.
        EXPECT_EQ(MatchingIconPixels(pixels, icon, x, y, &opaque), opaque) << "icon at " << x << ", " << y;
        // Without this an icon with no opaque pixels would match everywhere, since 0 equals 0.
        EXPECT_GT(opaque, 40);
        // A shift by a single pixel must lose matches. This and the next line pin the position
        // exactly, and the last one rules out an icon drawn in the corner.
        EXPECT_LT(MatchingIconPixels(pixels, icon, x, y - 1, &opaque), opaque);
        EXPECT_LT(MatchingIconPixels(pixels, icon, x + 1, y, &opaque), opaque);
        EXPECT_LT(MatchingIconPixels(pixels, icon, 0, 0, &opaque), opaque);
    });
}
