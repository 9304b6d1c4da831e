// List view and header renderers: pass-through while composition is off; on
// glass the opaque repaint of both, the header repainted at once after the
// list view scrolls sideways, paints its frame or reports a changed item and
// left alone by a vertical scroll step, the border
// of a list view without a header, and which headers are taken over.
#include "rendered_controls.h"

#include <stdio.h>

using rendered::SentMessage;

namespace {

const int kListId = 100;
const int kHeaderId = 101;
const glasstest::ControlSpec kReport = {WC_LISTVIEWW, L"List", LVS_REPORT | WS_BORDER | WS_TABSTOP, 0,
                                        10, 10, 73, 50, kListId};

void FillReport(HWND list)
{
    const wchar_t *titles[] = {L"Column 0", L"Column 1"};
    for (int c = 0; c < 2; c++) {
        LVCOLUMNW column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        column.fmt = LVCFMT_LEFT;
        column.cx = c ? 80 : 50;
        column.pszText = const_cast<wchar_t *>(titles[c]);
        SendMessageW(list, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&column));
    }
    for (int i = 0; i < 20; i++) {
        wchar_t text[32];
        swprintf(text, 32, L"Item %d", i);
        LVITEMW item = {};
        item.mask = LVIF_TEXT;
        item.iItem = i;
        item.pszText = text;
        SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
}

// Two columns narrower than a wide list, and rows.
void NarrowColumns(HWND list)
{
    FillReport(list);
    SendMessageW(list, LVM_SETCOLUMNWIDTH, 1, 20);
}

// One row and no column.
void OneItem(HWND list)
{
    LVITEMW item = {};
    item.mask = LVIF_TEXT;
    item.pszText = const_cast<wchar_t *>(L"Item");
    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

HWND HeaderOf(HWND list)
{
    return reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
}

WNDPROC ProcedureOf(HWND window)
{
    return reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
}

class ListViewTest : public rendered::RenderedControlTest {
protected:
    // A filled report list view on a glass dialog; the recorder sits under
    // the library on both the list view and its header.
    void MakeGlassReport(const glasstest::ControlSpec &spec = kReport)
    {
        m_dialog = Dialog({spec});
        m_list = GetDlgItem(m_dialog, kListId);
        FillReport(m_list);
        m_header = HeaderOf(m_list);
        if (m_header) {
            ASSERT_TRUE(m_recorder.Attach(m_header));
        }
        MakeGlass(m_dialog, GLASS_ALL_CONTROLS, &m_recorder, kListId);
    }

    size_t HeaderPrints() const
    {
        size_t n = 0;
        for (const glasstest::RecordedMessage &m : m_recorder.Messages())
            n += m.window == m_header && m.message == WM_PRINTCLIENT;
        return n;
    }

    HWND m_dialog = NULL;
    HWND m_list = NULL;
    HWND m_header = NULL;
    glasstest::MessageRecorder m_recorder;
};

TEST_F(ListViewTest, CompositionOffPassesEveryMessageThrough)
{
    ASSERT_TRUE(glasstest::SetComposition(FALSE));
    MakeGlassReport();
    ASSERT_EQ(GlassListViewWndProc, ProcedureOf(m_list));
    ASSERT_EQ(GlassHeaderWndProc, ProcedureOf(m_header));
    const std::vector<SentMessage> messages = {
        {"WM_PAINT", WM_PAINT, 0, 0},
        {"WM_NCPAINT", WM_NCPAINT, 1, 0},
        {"WM_HSCROLL", WM_HSCROLL, SB_LINERIGHT, 0},
        {"WM_VSCROLL", WM_VSCROLL, SB_LINEDOWN, 0},
    };
    ExpectPassedThrough(m_list, m_recorder, messages);
    ExpectPassedThrough(m_header, m_recorder, {{"WM_PAINT", WM_PAINT, 0, 0}, {"HDM_GETITEMCOUNT", HDM_GETITEMCOUNT, 0, 0}});
}

TEST_F(ListViewTest, CompositionOffLooksAsWithoutTheLibrary)
{
    glasstest::Pixels plain, glass;
    CaptureWithAndWithoutLibrary({kReport}, kListId, FillReport, &plain, &glass);
    ASSERT_FALSE(plain.Empty());
    EXPECT_EQ(plain.data, glass.data);
}

TEST_F(ListViewTest, ListViewAndHeaderPaintOpaque)
{
    MakeGlassReport();
    ASSERT_TRUE(m_header != NULL);
    glasstest::Pixels list = Painted(m_list);
    EXPECT_TRUE(rendered::AllOpaque(rendered::ClientPart(m_list, list)));
    glasstest::Pixels header = glasstest::CaptureControl(m_header);
    EXPECT_TRUE(rendered::AllOpaque(header));
    // Each looks as it prints itself: the header with its titles, the list
    // view with its rows below the header.
    glasstest::Pixels headerPrint = rendered::PrintedOverWhite(m_header);
    EXPECT_EQ(0, rendered::RowsDiffer(header, headerPrint, 0, header.height));
    glasstest::Pixels rows = rendered::ClientPart(m_list, list);
    EXPECT_EQ(0, rendered::RowsDiffer(rows, rendered::PrintedOverWhite(m_list), header.height, rows.height));
    // Both print themselves for it; neither's own WM_PAINT runs.
    EXPECT_GT(HeaderPrints(), 0u);
    EXPECT_GT(m_recorder.Count(WM_PRINTCLIENT), HeaderPrints());
    EXPECT_EQ(0u, m_recorder.Count(WM_PAINT));
}

TEST_F(ListViewTest, HeaderRepaintedAtOnceAfterHorizontalScrollFrameAndItemChange)
{
    MakeGlassReport();
    ASSERT_TRUE(m_header != NULL);
    const SentMessage cases[] = {
        {"WM_HSCROLL", WM_HSCROLL, SB_LINERIGHT, 0},
        {"WM_NCPAINT", WM_NCPAINT, 1, 0},
    };
    for (const SentMessage &sent : cases) {
        SCOPED_TRACE(sent.name);
        glasstest::PumpUntilIdle();
        m_recorder.Clear();
        SendMessageW(m_list, sent.message, sent.wParam, sent.lParam);
        EXPECT_GT(HeaderPrints(), 0u);
    }

    // A changed item reaches the dialog as LVN_ITEMCHANGED, which repaints
    // the header.
    glasstest::PumpUntilIdle();
    m_recorder.Clear();
    LVITEMW state = {};
    state.stateMask = LVIS_SELECTED;
    state.state = LVIS_SELECTED;
    SendMessageW(m_list, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&state));
    EXPECT_GT(HeaderPrints(), 0u);
}

// One vertical scroll step, as a click on the scroll bar sends it, paints
// the list view once, at once, and only the rows it uncovered: the header,
// which the step neither moves nor paints over, is left as it was and still
// looks as it prints itself. The end of the scroll, which moves nothing,
// paints nothing.
TEST_F(ListViewTest, VerticalScrollStepPaintsTheListViewOnceAndLeavesItsHeader)
{
    MakeGlassReport();
    ASSERT_TRUE(m_header != NULL);
    for (WPARAM code : {WPARAM(SB_LINEDOWN), WPARAM(SB_PAGEDOWN), WPARAM(SB_LINEUP)}) {
        SCOPED_TRACE(code);
        glasstest::PumpUntilIdle();
        UpdateWindow(m_list);
        m_recorder.Clear();
        SendMessageW(m_list, WM_VSCROLL, code, 0);
        SendMessageW(m_list, WM_VSCROLL, SB_ENDSCROLL, 0);
        size_t listPrints = 0;
        for (const glasstest::RecordedMessage &m : m_recorder.Messages())
            listPrints += m.window == m_list && m.message == WM_PRINTCLIENT;
        EXPECT_EQ(1u, listPrints);
        EXPECT_FALSE(GetUpdateRect(m_list, NULL, FALSE));
        EXPECT_EQ(0u, HeaderPrints());
        glasstest::Pixels header = glasstest::CaptureControl(m_header);
        EXPECT_TRUE(rendered::AllOpaque(header));
        EXPECT_EQ(0, rendered::RowsDiffer(header, rendered::PrintedOverWhite(m_header), 0, header.height));
    }
}

TEST_F(ListViewTest, OtherMessagesDoNotRepaintTheHeader)
{
    MakeGlassReport();
    glasstest::PumpUntilIdle();
    m_recorder.Clear();
    SendMessageW(m_list, WM_MOUSEMOVE, 0, MAKELPARAM(5, 30));
    SendMessageW(m_list, LVM_GETITEMCOUNT, 0, 0);
    SendMessageW(m_list, LVM_SETCOLUMNWIDTH, 1, 90);
    EXPECT_EQ(0u, HeaderPrints());
}

// The border and both scroll bars compose on glass as the plain list view
// shows them, on every path that paints them; a client edge and a plain
// border alike.
TEST_F(ListViewTest, FrameComposesAsWithoutTheLibrary)
{
    glasstest::ControlSpec edged = kReport;
    edged.style &= ~WS_BORDER;
    edged.exStyle = WS_EX_CLIENTEDGE;
    for (const glasstest::ControlSpec &spec : {kReport, edged}) {
        SCOPED_TRACE(spec.exStyle ? "client edge" : "border");
        ExpectFrameAsWithoutLibrary(
            {spec}, kListId, FillReport,
            {OwnPaintStep(),
             NonClientPaintStep(),
             PageDownStep(),
             PageRightStep(),
             {"scrolled by the program", [](HWND list) { SendMessageW(list, LVM_SCROLL, 0, 30); }, true}});
    }
}

TEST_F(ListViewTest, ListViewWithoutHeaderStillBorderedAndOpaque)
{
    glasstest::ControlSpec icons = {WC_LISTVIEWW, L"List", LVS_LIST | WS_TABSTOP, WS_EX_CLIENTEDGE,
                                    10, 10, 73, 50, kListId};
    MakeGlassReport(icons);
    EXPECT_EQ(GlassListViewWndProc, ProcedureOf(m_list));
    glasstest::Pixels pixels = Painted(m_list);
    EXPECT_TRUE(rendered::AllOpaque(rendered::ClientPart(m_list, pixels)));
    EXPECT_EQ(0, rendered::RingPixelsOtherThanOpaque(pixels, rendered::EditBorderArgb(m_list)));
}

// A control of spec, filled by prepare (or not), and the part of it looked at
// (the control itself when NULL).
struct HeaderCase {
    const char *name;
    glasstest::ControlSpec spec;
    void (*prepare)(HWND list);
    HWND (*part)(HWND list);
};

// A list view's header composes on glass as on the plain dialog: its
// titles, and the strip right of the last column as the header draws it;
// a list view without a header (LVS_NOCOLUMNHEADER) likewise.
TEST_F(ListViewTest, HeaderComposesAsWithoutTheLibrary)
{
    glasstest::ControlSpec wide = kReport;
    wide.cx = 140;
    glasstest::ControlSpec headless = wide;
    headless.style |= LVS_NOCOLUMNHEADER;
    const HeaderCase cases[] = {
        {"columns narrower than the list", wide, NarrowColumns, HeaderOf},
        {"LVS_NOCOLUMNHEADER, the whole list view", headless, FillReport, NULL},
        {"LVS_NOCOLUMNHEADER without columns", headless, NULL, NULL},
    };
    for (const auto &c : cases)
        EXPECT_EQ(0, ComposedDifferences({c.spec}, kListId, c.prepare, c.part)) << c.name;
}

// A header without items shows, opaque, what the plain header draws right
// of its last item (the theme's normal item) over its whole width, as
// Windows draws an empty header; Wine's own paint of it leaves the face
// colour, a grey bar on glass where the plain dialog shows nothing.
TEST_F(ListViewTest, HeaderWithoutItemsShowsAnEmptyItemNotTheFace)
{
    glasstest::ControlSpec wide = kReport;
    wide.cx = 140;
    HWND plainDialog = Dialog({wide});
    HWND plainList = GetDlgItem(plainDialog, kListId);
    NarrowColumns(plainList);
    rendertest::Repaint(plainDialog);
    glasstest::Pixels plain = glasstest::CaptureControl(HeaderOf(plainList));
    Close(plainDialog);
    ASSERT_FALSE(plain.Empty());
    const UINT32 rest = plain.At(plain.width * 3 / 4, plain.height / 2) & 0xFFFFFF;
    const UINT32 face = GetSysColor(COLOR_BTNFACE);
    const UINT32 faceRgb = (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face);
    ASSERT_NE(faceRgb, rest) << "the plain header draws the face colour right of its last item";

    const glasstest::ControlSpec alone = {WC_HEADERW, NULL, HDS_BUTTONS, 0, 10, 10, 100, 12, kListId};
    const HeaderCase cases[] = {
        {"a report without columns", wide, NULL, HeaderOf},
        {"a report with an item and no columns", wide, OneItem, HeaderOf},
        {"a stand-alone header without items", alone, NULL, NULL},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HWND dialog = Dialog({c.spec});
        HWND control = GetDlgItem(dialog, kListId);
        if (c.prepare)
            c.prepare(control);
        HWND header = c.part ? c.part(control) : control;
        ASSERT_NE(nullptr, header);
        MakeGlass(dialog);
        glasstest::Pixels shown = Painted(header);
        ASSERT_FALSE(shown.Empty());
        size_t seeThrough = 0, asRest = 0, asFace = 0;
        for (UINT32 p : shown.data) {
            seeThrough += (p >> 24) != 0xFF;
            asRest += (p & 0xFFFFFF) == rest;
            asFace += (p & 0xFFFFFF) == faceRgb;
        }
        EXPECT_EQ(size_t(0), seeThrough);
        EXPECT_GT(asRest, shown.data.size() / 2);
        EXPECT_EQ(size_t(0), asFace);
        Close(dialog);
    }
}

// The header in a list view comes with the list view; one that is the
// dialog's own child is taken over only under GLASS_HEADER.
TEST_F(ListViewTest, WhichHeadersAreTakenOver)
{
    const glasstest::ControlSpec header = {WC_HEADERW, NULL, HDS_BUTTONS, 0, 100, 10, 100, 12, kHeaderId};
    struct Case {
        const char *name;
        UINT32 flags;
        bool listViewHeader;
        bool ownHeader;
    } cases[] = {
        {"all", GLASS_ALL_CONTROLS, true, true},
        {"without GLASS_HEADER", GLASS_ALL_CONTROLS & ~GLASS_HEADER, true, false},
        {"only GLASS_HEADER", GLASS_HEADER, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HWND dialog = Dialog({kReport, header});
        HWND list = GetDlgItem(dialog, kListId);
        HWND inner = HeaderOf(list);
        HWND own = GetDlgItem(dialog, kHeaderId);
        ASSERT_TRUE(inner && own);
        MakeGlass(dialog, c.flags);
        EXPECT_EQ(c.listViewHeader, ProcedureOf(inner) == GlassHeaderWndProc);
        EXPECT_EQ(c.listViewHeader, GetSubclassRecord(inner) != NULL);
        EXPECT_EQ(c.ownHeader, ProcedureOf(own) == GlassHeaderWndProc);
        EXPECT_EQ(c.ownHeader, GetSubclassRecord(own) != NULL);
        Close(dialog);
    }
}

TEST_F(ListViewTest, StandAloneHeaderPaintsOpaque)
{
    const glasstest::ControlSpec header = {WC_HEADERW, NULL, HDS_BUTTONS, 0, 10, 10, 100, 12, kHeaderId};
    HWND dialog = Dialog({header});
    HWND own = GetDlgItem(dialog, kHeaderId);
    HDITEMW item = {};
    item.mask = HDI_TEXT | HDI_WIDTH;
    item.cxy = 60;
    item.pszText = const_cast<wchar_t *>(L"Name");
    SendMessageW(own, HDM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    MakeGlass(dialog, GLASS_HEADER);
    EXPECT_TRUE(rendered::AllOpaque(Painted(own)));
}

TEST_F(ListViewTest, AttachReportsTheHeadersResult)
{
    // Without a parent record neither attaches; with one the result is the
    // header's.
    HWND dialog = Dialog({kReport});
    HWND list = GetDlgItem(dialog, kListId);
    SetLastError(0);
    EXPECT_FALSE(AttachListViewSubclass(list));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
    EXPECT_EQ(NULL, GetSubclassRecord(HeaderOf(list)));

    MakeGlass(dialog, GLASS_NO_FRAME_EXTENSION);
    // The header already carries a record: the list view attaches, the
    // header's attach fails, and that is the result.
    ASSERT_TRUE(AttachSubclassRecord(HeaderOf(list), GlassHeaderWndProc, 0, GetSubclassRecord(dialog)));
    SetLastError(0);
    EXPECT_FALSE(AttachListViewSubclass(list));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_INITIALIZED), GetLastError());
    EXPECT_EQ(GlassListViewWndProc, ProcedureOf(list));
}

}  // namespace
