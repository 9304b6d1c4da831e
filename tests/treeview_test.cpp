// Tree view renderer: pass-through while composition is off; on glass the
// control's own paint first, then the full opaque overpaint on a window
// device context of the renderer's own, and the border after every paint.
#include "rendered_controls.h"

using rendered::SentMessage;

namespace {

const int kTreeId = 100;
const glasstest::ControlSpec kTree = {WC_TREEVIEWW, L"Tree", TVS_HASLINES | TVS_HASBUTTONS | WS_TABSTOP,
                                      WS_EX_CLIENTEDGE, 10, 10, 83, 104, kTreeId};

HTREEITEM Insert(HWND tree, HTREEITEM parent, const wchar_t *text)
{
    TVINSERTSTRUCTW insert = {};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = const_cast<wchar_t *>(text);
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

void FillTree(HWND tree)
{
    const wchar_t *categories[] = {L"Birds", L"Dogs", L"Fish"};
    const wchar_t *members[] = {L"Eagle", L"Dalmatian", L"Salmon"};
    for (int i = 0; i < 3; i++) {
        HTREEITEM category = Insert(tree, TVI_ROOT, categories[i]);
        Insert(tree, category, members[i]);
        Insert(tree, category, L"Another one");
    }
}

// The index of the first recorded message of the kind, or -1.
int IndexOf(const std::vector<glasstest::RecordedMessage> &messages, UINT message, size_t from = 0)
{
    for (size_t i = from; i < messages.size(); i++) {
        if (messages[i].message == message)
            return static_cast<int>(i);
    }
    return -1;
}

// Enough expanded nodes for both scroll bars.
void FillTreeAndExpand(HWND tree)
{
    FillTree(tree);
    for (HTREEITEM item = TreeView_GetRoot(tree); item; item = TreeView_GetNextSibling(tree, item)) {
        Insert(tree, item, L"A member with a long name that runs on");
        TreeView_Expand(tree, item, TVE_EXPAND);
    }
}

class TreeViewTest : public rendered::RenderedControlTest {
protected:
    void MakeGlassTree(const glasstest::ControlSpec &spec = kTree)
    {
        m_dialog = Dialog({spec});
        m_tree = GetDlgItem(m_dialog, kTreeId);
        FillTree(m_tree);
        MakeGlass(m_dialog, GLASS_ALL_CONTROLS, &m_recorder, kTreeId);
    }

    // Every WM_PAINT the control gets is followed by exactly one print into
    // the overpaint buffer, before the next paint; the first paint carries
    // firstPaintDc.
    void ExpectPaintThenPrint(WPARAM firstPaintDc)
    {
        const std::vector<glasstest::RecordedMessage> &seen = m_recorder.Messages();
        int paint = IndexOf(seen, WM_PAINT);
        ASSERT_GE(paint, 0);
        EXPECT_EQ(firstPaintDc, seen[paint].wParam);
        int paints = 0, prints = 0;
        bool painted = false;
        for (const glasstest::RecordedMessage &m : seen) {
            if (m.message == WM_PAINT) {
                EXPECT_FALSE(painted) << "a paint without its overpaint";
                painted = true;
                paints++;
            } else if (m.message == WM_PRINTCLIENT) {
                EXPECT_TRUE(painted) << "an overpaint without a paint";
                EXPECT_NE(firstPaintDc, m.wParam);
                EXPECT_EQ(static_cast<LPARAM>(PRF_CHECKVISIBLE | PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND),
                          m.lParam);
                painted = false;
                prints++;
            }
        }
        EXPECT_EQ(paints, prints);
    }

    HWND m_dialog = NULL;
    HWND m_tree = NULL;
    glasstest::MessageRecorder m_recorder;
};

TEST_F(TreeViewTest, CompositionOffPassesEveryMessageThrough)
{
    ASSERT_TRUE(glasstest::SetComposition(FALSE));
    MakeGlassTree();
    ASSERT_EQ(GlassTreeViewWndProc, reinterpret_cast<WNDPROC>(GetWindowLongPtrW(m_tree, GWLP_WNDPROC)));
    ExpectPassedThrough(m_tree, m_recorder,
                        {{"WM_PAINT", WM_PAINT, 0, 0},
                         {"WM_NCPAINT", WM_NCPAINT, 1, 0},
                         {"WM_KEYDOWN", WM_KEYDOWN, VK_DOWN, 0},
                         {"TVM_GETCOUNT", TVM_GETCOUNT, 0, 0}});
}

TEST_F(TreeViewTest, CompositionOffLooksAsWithoutTheLibrary)
{
    glasstest::Pixels plain, glass;
    CaptureWithAndWithoutLibrary({kTree}, kTreeId, FillTree, &plain, &glass);
    ASSERT_FALSE(plain.Empty());
    EXPECT_EQ(plain.data, glass.data);
}

// The border and both scroll bars compose on glass as the plain tree view
// shows them, on every path that paints them.
TEST_F(TreeViewTest, FrameComposesAsWithoutTheLibrary)
{
    glasstest::ControlSpec small = kTree;
    small.cx = 60;
    small.cy = 50;
    ExpectFrameAsWithoutLibrary(
        {small}, kTreeId, FillTreeAndExpand,
        {OwnPaintStep(),
         NonClientPaintStep(),
         PageDownStep(),
         PageRightStep(),
         {"scrolled by the program",
          [](HWND tree) { TreeView_EnsureVisible(tree, TreeView_GetRoot(tree)); }, true}});
}

TEST_F(TreeViewTest, OwnPaintFirstThenOpaqueOverpaintAndBorder)
{
    MakeGlassTree();
    glasstest::PumpUntilIdle();
    m_recorder.Clear();
    InvalidateRect(m_tree, NULL, TRUE);
    UpdateWindow(m_tree);
    ExpectPaintThenPrint(0);
    glasstest::Pixels pixels = glasstest::CaptureControl(m_tree);
    glasstest::Pixels client = rendered::ClientPart(m_tree, pixels);
    EXPECT_TRUE(rendered::AllOpaque(client));
    EXPECT_EQ(0, rendered::RingPixelsOtherThanOpaque(pixels, rendered::EditBorderArgb(m_tree)));
    // What shows is the tree as it prints itself, background first, made
    // opaque: its nodes and lines.
    glasstest::Pixels print = rendertest::PrintClient(
        m_tree, 0x00000000, PRF_CHECKVISIBLE | PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND, true);
    EXPECT_EQ(0, rendered::RowsDiffer(client, print, 0, client.height));
}

// Expanding and selecting invalidate the control; every resulting paint is
// overpainted whole, even where the update region was a single row.
TEST_F(TreeViewTest, ExpandAndSelectRepaintOpaque)
{
    MakeGlassTree();
    HTREEITEM first = reinterpret_cast<HTREEITEM>(SendMessageW(m_tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    HTREEITEM child = reinterpret_cast<HTREEITEM>(
        SendMessageW(m_tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(first)));
    // The first item may be selected already (a tree view selects it when it
    // gets the focus); its child is not.
    const SentMessage cases[] = {
        {"expand", TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(first)},
        {"select", TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(child)},
    };
    for (const SentMessage &sent : cases) {
        SCOPED_TRACE(sent.name);
        glasstest::PumpUntilIdle();
        m_recorder.Clear();
        SendMessageW(m_tree, sent.message, sent.wParam, sent.lParam);
        glasstest::PumpUntilIdle();
        ExpectPaintThenPrint(0);
        EXPECT_TRUE(rendered::AllOpaque(glasstest::CaptureClient(m_tree)));
    }
}

TEST_F(TreeViewTest, PaintWithDeviceContextIsOverpaintedOnTheWindow)
{
    MakeGlassTree();
    glasstest::PumpUntilIdle();
    // A memory surface for the control's own paint; the overpaint goes to
    // the window, not to it.
    HDC memory = CreateCompatibleDC(NULL);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = 200;
    info.bmiHeader.biHeight = -200;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void *bits = NULL;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, NULL, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);

    RECT client;
    GetClientRect(m_tree, &client);
    HDC dc = GetDC(m_tree);
    PatBlt(dc, 0, 0, client.right, client.bottom, BLACKNESS);
    ReleaseDC(m_tree, dc);
    ASSERT_FALSE(rendered::AllOpaque(glasstest::CaptureClient(m_tree)));

    m_recorder.Clear();
    SendMessageW(m_tree, WM_PAINT, reinterpret_cast<WPARAM>(memory), 0);
    ExpectPaintThenPrint(reinterpret_cast<WPARAM>(memory));
    EXPECT_TRUE(rendered::AllOpaque(glasstest::CaptureClient(m_tree)));

    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

}  // namespace
