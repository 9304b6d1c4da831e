// List box renderer: pass-through while composition is off; on glass the
// opaque repaint, the themed border, the forced repaints after vertical
// scrolling and non-client painting, and the dialog's repaint on a selection
// change.
#include "rendered_controls.h"

#include <stdio.h>

using rendered::SentMessage;

namespace {

const int kListId = 100;
// A sunken list box as in the main demo dialog, with more items than fit.
const glasstest::ControlSpec kListBox = {L"ListBox", NULL,
                                         LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP,
                                         WS_EX_CLIENTEDGE, 10, 10, 114, 46, kListId};

void FillItems(HWND list)
{
    for (int i = 0; i < 20; i++) {
        wchar_t text[32];
        swprintf(text, 32, L"Item %d with a long tail of words", i);
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    SendMessageW(list, LB_SETHORIZONTALEXTENT, 600, 0);
}

void Smear(HWND control)
{
    RECT client;
    GetClientRect(control, &client);
    rendered::PaintMarker(control, &client);
}

class ListBoxTest : public rendered::RenderedControlTest {
protected:
    HWND MakeGlassListBox(const glasstest::ControlSpec &spec = kListBox)
    {
        m_dialog = Dialog({spec});
        m_list = GetDlgItem(m_dialog, kListId);
        FillItems(m_list);
        MakeGlass(m_dialog, GLASS_ALL_CONTROLS, &m_recorder, kListId);
        return m_list;
    }

    HWND m_dialog = NULL;
    HWND m_list = NULL;
    glasstest::MessageRecorder m_recorder;
};

TEST_F(ListBoxTest, CompositionOffPassesEveryMessageThrough)
{
    ASSERT_TRUE(glasstest::SetComposition(FALSE));
    MakeGlassListBox();
    ASSERT_EQ(GlassListBoxWndProc, reinterpret_cast<WNDPROC>(GetWindowLongPtrW(m_list, GWLP_WNDPROC)));
    ExpectPassedThrough(m_list, m_recorder,
                        {{"WM_PAINT", WM_PAINT, 0, 0},
                         {"WM_NCPAINT", WM_NCPAINT, 1, 0},
                         {"WM_VSCROLL", WM_VSCROLL, SB_LINEDOWN, 0},
                         {"WM_HSCROLL", WM_HSCROLL, SB_LINERIGHT, 0},
                         {"WM_KEYDOWN", WM_KEYDOWN, VK_DOWN, 0},
                         {"LB_SETCURSEL", LB_SETCURSEL, 3, 0}});
}

TEST_F(ListBoxTest, CompositionOffLooksAsWithoutTheLibrary)
{
    glasstest::Pixels plain, glass;
    CaptureWithAndWithoutLibrary({kListBox}, kListId, FillItems, &plain, &glass);
    ASSERT_FALSE(plain.Empty());
    EXPECT_EQ(plain.data, glass.data);
}

TEST_F(ListBoxTest, PaintIsOpaqueWithThemedBorder)
{
    MakeGlassListBox();
    glasstest::Pixels pixels = Painted(m_list);
    EXPECT_TRUE(rendered::AllOpaque(rendered::ClientPart(m_list, pixels)));
    EXPECT_EQ(0, rendered::RingPixelsOtherThanOpaque(pixels, rendered::EditBorderArgb(m_list)));
    // What shows is the list box as it prints itself: its items.
    glasstest::Pixels client = rendered::ClientPart(m_list, pixels);
    EXPECT_EQ(0, rendered::RowsDiffer(client, rendered::PrintedOverWhite(m_list), 0, client.height));
    // The control prints itself for the repaint; its own WM_PAINT never runs.
    EXPECT_GT(m_recorder.Count(WM_PRINTCLIENT), 0u);
    EXPECT_EQ(0u, m_recorder.Count(WM_PAINT));
}

TEST_F(ListBoxTest, NoBorderWithoutClientEdge)
{
    glasstest::ControlSpec flat = kListBox;
    flat.exStyle = 0;
    MakeGlassListBox(flat);
    glasstest::Pixels client = rendered::ClientPart(m_list, Painted(m_list));
    UINT32 border = rendered::EditBorderArgb(m_list);
    // Without a frame the client area starts at the window's corner; its top
    // row and left column would carry a border.
    int bordered = 0;
    for (int x = 0; x < client.width; x++)
        bordered += ((client.At(x, 0) ^ border) & 0x00FFFFFF) == 0;
    for (int y = 0; y < client.height; y++)
        bordered += ((client.At(0, y) ^ border) & 0x00FFFFFF) == 0;
    EXPECT_EQ(0, bordered);
    EXPECT_TRUE(rendered::AllOpaque(client));
}

// The list box draws its focused item straight onto its window when the
// focus comes or goes, also when the dialog gives it back after another
// program's activation: the client area is opaque again at once.
TEST_F(ListBoxTest, FocusComingAndGoingLeavesTheClientOpaque)
{
    MakeGlassListBox();
    SendMessageW(m_list, LB_SETCURSEL, 0, 0);
    const SentMessage cases[] = {
        {"focus comes", WM_SETFOCUS, 0, 0},
        {"focus goes", WM_KILLFOCUS, 0, 0},
        {"focus comes again", WM_SETFOCUS, 0, 0},
    };
    for (const SentMessage &sent : cases) {
        SCOPED_TRACE(sent.name);
        Painted(m_list);
        m_recorder.Clear();
        SendMessageW(m_list, sent.message, sent.wParam, sent.lParam);
        EXPECT_GT(m_recorder.Count(WM_PRINTCLIENT), 0u);
        EXPECT_TRUE(rendered::AllOpaque(glasstest::CaptureClient(m_list)));
    }
}

// Each of these is followed at once by a full repaint of the client area.
TEST_F(ListBoxTest, VerticalScrollAndFramePaintRepaintEverything)
{
    MakeGlassListBox();
    const SentMessage cases[] = {
        {"line down", WM_VSCROLL, SB_LINEDOWN, 0},
        {"page down", WM_VSCROLL, SB_PAGEDOWN, 0},
        {"line up", WM_VSCROLL, SB_LINEUP, 0},
        {"frame", WM_NCPAINT, 1, 0},
    };
    for (const SentMessage &sent : cases) {
        SCOPED_TRACE(sent.name);
        Painted(m_list);
        Smear(m_list);
        m_recorder.Clear();
        SendMessageW(m_list, sent.message, sent.wParam, sent.lParam);
        EXPECT_GT(m_recorder.Count(WM_PRINTCLIENT), 0u);
        glasstest::Pixels client = glasstest::CaptureClient(m_list);
        EXPECT_EQ(0, rendered::MarkerPixels(client));
        EXPECT_TRUE(rendered::AllOpaque(client));
    }
}

// The border and both scroll bars compose on glass as the plain list box
// shows them, on every path that paints them.
TEST_F(ListBoxTest, FrameComposesAsWithoutTheLibrary)
{
    ExpectFrameAsWithoutLibrary(
        {kListBox}, kListId, FillItems,
        {OwnPaintStep(),
         NonClientPaintStep(),
         PageDownStep(),
         PageRightStep(),
         {"wheel", [](HWND list) { SendMessageW(list, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0); }, false},
         {"scrolled by the program", [](HWND list) { SendMessageW(list, LB_SETTOPINDEX, 2, 0); }, true}});
}

// Neither a horizontal scroll nor the end of a vertical one (which moves
// nothing) is followed by a forced repaint.
TEST_F(ListBoxTest, HorizontalScrollAndEndOfScrollAreNotFollowedByAForcedRepaint)
{
    MakeGlassListBox();
    const struct {
        const char *name;
        UINT message;
        WPARAM code;
        bool leavesInvalidation;
    } cases[] = {
        {"line right", WM_HSCROLL, SB_LINERIGHT, true},
        {"end of a vertical scroll", WM_VSCROLL, SB_ENDSCROLL, false},
    };
    SendMessageW(m_list, WM_VSCROLL, SB_LINEDOWN, 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Painted(m_list);
        // Whatever is still pending is painted first (under load the pump in
        // Painted can stop at its time limit): what is pending after the
        // scroll is then the scroll's own invalidation.
        UpdateWindow(m_list);
        ASSERT_FALSE(GetUpdateRect(m_list, NULL, FALSE));
        m_recorder.Clear();
        SendMessageW(m_list, c.message, c.code, 0);
        ASSERT_EQ(1u, m_recorder.Count(c.message));
        EXPECT_EQ(0u, m_recorder.Count(WM_PRINTCLIENT));
        // The list box's own invalidation is left for later, and painted
        // opaque as well: painted here at once, not by a pump that can stop
        // at its time limit before the paint.
        EXPECT_EQ(c.leavesInvalidation, GetUpdateRect(m_list, NULL, FALSE) != FALSE);
        if (!c.leavesInvalidation)
            continue;
        UpdateWindow(m_list);
        EXPECT_GT(m_recorder.Count(WM_PRINTCLIENT), 0u);
        EXPECT_TRUE(rendered::AllOpaque(glasstest::CaptureClient(m_list)));
    }
}

TEST_F(ListBoxTest, SelectionChangeIsRepaintedByTheDialogAtOnce)
{
    MakeGlassListBox();
    Painted(m_list);
    Smear(m_list);
    m_recorder.Clear();
    int itemHeight = static_cast<int>(SendMessageW(m_list, LB_GETITEMHEIGHT, 0, 0));
    LPARAM point = MAKELPARAM(10, itemHeight + itemHeight / 2);
    SendMessageW(m_list, WM_LBUTTONDOWN, MK_LBUTTON, point);
    SendMessageW(m_list, WM_LBUTTONUP, 0, point);
    ASSERT_EQ(1, SendMessageW(m_list, LB_GETCURSEL, 0, 0));
    EXPECT_GT(m_recorder.Count(WM_PRINTCLIENT), 0u);
    glasstest::Pixels client = glasstest::CaptureClient(m_list);
    EXPECT_EQ(0, rendered::MarkerPixels(client));
    EXPECT_TRUE(rendered::AllOpaque(client));
}

}  // namespace
