// IP address renderer: opaque white with three black dots between the four
// fields, the fields repainting themselves through the edit renderer, the
// fields' colour requests relayed as redraw requests, and plain pass-through
// while composition is off.
#include "printed_controls.h"

#include <algorithm>

#include "aerosubc.h"

namespace {

const WORD kAddressId = 100;

glasstest::ControlSpec AddressSpec(DWORD exStyle)
{
    return {WC_IPADDRESSW, NULL, 0, exStyle, 10, 10, 100, 14, kAddressId};
}

void SetAddressContent(HWND control)
{
    SendMessageW(control, IPM_SETADDRESS, 0, MAKEIPADDRESS(192, 168, 10, 7));
}

struct Field {
    HWND window;
    RECT rect;  // client rectangle in the address control's client coordinates
};

BOOL CALLBACK CollectField(HWND window, LPARAM param)
{
    std::vector<Field> *fields = reinterpret_cast<std::vector<Field> *>(param);
    Field field = {window, {}};
    GetClientRect(window, &field.rect);
    MapWindowPoints(window, GetParent(window), reinterpret_cast<POINT *>(&field.rect), 2);
    fields->push_back(field);
    return TRUE;
}

// The fields from left to right.
std::vector<Field> FieldsOf(HWND control)
{
    std::vector<Field> fields;
    EnumChildWindows(control, CollectField, reinterpret_cast<LPARAM>(&fields));
    std::sort(fields.begin(), fields.end(), [](const Field &a, const Field &b) { return a.rect.left < b.rect.left; });
    return fields;
}

// Where the dot right of a field goes: two pixels wide, two high, ending at
// the font's ascent plus internal leading, or at the field's bottom when the
// field has no font.
RECT DotRect(const Field &field)
{
    RECT dot = {field.rect.right, 0, field.rect.right + 2, field.rect.bottom};
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(field.window, WM_GETFONT, 0, 0));
    if (font) {
        HDC dc = GetDC(field.window);
        HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRICW metrics;
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, old);
        ReleaseDC(field.window, dc);
        dot.bottom = field.rect.top + metrics.tmAscent + metrics.tmInternalLeading;
    }
    dot.top = dot.bottom - 2;
    return dot;
}

bool Inside(const RECT &rect, int x, int y)
{
    POINT point = {x, y};
    return PtInRect(&rect, point) != FALSE;
}

class IPAddressTest : public printed::GlassControlTest {
protected:
    HWND MakeGlassAddress(glasstest::MessageRecorder *recorder)
    {
        return MakeGlassControl(AddressSpec(WS_EX_CLIENTEDGE), SetAddressContent, recorder);
    }

    // Checks the picture of the control's client area: opaque everywhere,
    // white outside the fields except one black dot right of each field
    // but the rightmost, and each field as the edit renderer draws it.
    void ExpectWhiteWithDots(HWND control)
    {
        std::vector<Field> fields = FieldsOf(control);
        ASSERT_EQ(4u, fields.size());
        glasstest::Pixels shown = glasstest::CaptureClient(control);
        ASSERT_FALSE(shown.Empty());

        std::vector<RECT> dots;
        for (size_t i = 0; i + 1 < fields.size(); ++i)
            dots.push_back(DotRect(fields[i]));
        std::vector<size_t> dotPixels(dots.size(), 0);
        size_t transparent = 0, stray = 0;
        for (int y = 0; y < shown.height; ++y) {
            for (int x = 0; x < shown.width; ++x) {
                UINT32 pixel = shown.At(x, y);
                transparent += (pixel >> 24) != 0xFF;
                bool inField = false;
                for (const Field &field : fields)
                    inField = inField || Inside(field.rect, x, y);
                if (inField || pixel == 0xFFFFFFFFu)
                    continue;
                bool inDot = false;
                for (size_t i = 0; i < dots.size(); ++i) {
                    if (Inside(dots[i], x, y) && pixel == 0xFF000000u) {
                        ++dotPixels[i];
                        inDot = true;
                    }
                }
                stray += !inDot;
            }
        }
        EXPECT_EQ(0u, transparent);
        EXPECT_EQ(0u, stray) << "pixels outside the fields that are neither white nor a dot";
        for (size_t i = 0; i < dots.size(); ++i)
            EXPECT_GT(dotPixels[i], 0u) << "no dot right of field " << i;

        // Each field repainted itself opaque through the edit renderer.
        for (const Field &field : fields) {
            glasstest::Pixels printedField = printed::PrintClient(field.window, 0x00000000, PRF_CLIENT, true);
            size_t differences = 0;
            for (int y = 0; y < printedField.height; ++y) {
                for (int x = 0; x < printedField.width; ++x) {
                    differences += shown.At(field.rect.left + x, field.rect.top + y) != printedField.At(x, y);
                }
            }
            EXPECT_EQ(0u, differences) << "field at " << field.rect.left;
        }
    }
};

TEST_F(IPAddressTest, CompositionOffPassesEverythingThrough)
{
    DWORD address = 0;
    for (DWORD exStyle : {DWORD(0), DWORD(WS_EX_CLIENTEDGE)}) {
        SCOPED_TRACE(exStyle);
        printed::ExpectPassThroughWithCompositionOff(AddressSpec(exStyle), GlassIPAddressWndProc,
                                                     {{IPM_SETADDRESS, 0, LPARAM(MAKEIPADDRESS(10, 0, 0, 1))},
                                                      {IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address)},
                                                      {WM_NCPAINT, 1, 0}},
                                                     SetAddressContent);
    }
}

TEST_F(IPAddressTest, AttachTakesOverTheFourFields)
{
    HWND control = MakeGlassAddress(NULL);
    ASSERT_NE(nullptr, control);
    std::vector<Field> fields = FieldsOf(control);
    ASSERT_EQ(4u, fields.size());
    for (const Field &field : fields) {
        EXPECT_EQ(reinterpret_cast<LONG_PTR>(GlassEditWndProc), GetWindowLongPtrW(field.window, GWLP_WNDPROC));
        SubclassRecord *record = GetSubclassRecord(field.window);
        ASSERT_NE(nullptr, record);
        EXPECT_EQ(GetSubclassRecord(control)->theme, record->theme);
    }
}

BOOL CALLBACK CollectChild(HWND window, LPARAM param)
{
    reinterpret_cast<std::vector<HWND> *>(param)->push_back(window);
    return TRUE;
}

// The attach reports the last field's attach: a field that cannot be taken
// over (it already carries a record) fails the call only when it is the
// last one enumerated, and never stops the others. A control that cannot be
// taken over itself leaves its fields alone.
TEST_F(IPAddressTest, AttachReportsTheLastFieldsResult)
{
    HWND plainDialog = MakeDialog(AddressSpec(0));
    ASSERT_NE(nullptr, plainDialog);
    HWND plainControl = GetDlgItem(plainDialog, kAddressId);
    SetLastError(0);
    EXPECT_FALSE(AttachIPAddressSubclass(plainControl));
    EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());
    for (const Field &field : FieldsOf(plainControl))
        EXPECT_EQ(nullptr, GetSubclassRecord(field.window));

    struct Case {
        bool keepFirst;  // which enumerated field keeps its record from before
        BOOL result;
    } cases[] = {{true, TRUE}, {false, FALSE}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keepFirst ? "first field taken over before" : "last field taken over before");
        HWND dialog = MakeDialog(AddressSpec(0));
        ASSERT_NE(nullptr, dialog);
        // The dialog takes no class over by itself.
        ASSERT_TRUE(SubclassDialogForGlass(dialog, GLASS_NO_FRAME_EXTENSION, 0));
        HWND control = GetDlgItem(dialog, kAddressId);
        ASSERT_TRUE(AttachIPAddressSubclass(control));
        std::vector<HWND> order;
        EnumChildWindows(control, CollectChild, reinterpret_cast<LPARAM>(&order));
        ASSERT_EQ(4u, order.size());
        HWND kept = c.keepFirst ? order.front() : order.back();
        for (HWND field : order) {
            if (field != kept) {
                ASSERT_TRUE(DetachSubclassRecord(field, GlassEditWndProc, GetSubclassRecord(field)));
            }
        }
        ASSERT_TRUE(DetachSubclassRecord(control, GlassIPAddressWndProc, GetSubclassRecord(control)));

        SetLastError(0);
        EXPECT_EQ(c.result, AttachIPAddressSubclass(control));
        if (!c.result) {
            EXPECT_EQ(DWORD(ERROR_ALREADY_INITIALIZED), GetLastError());
        }
        EXPECT_EQ(reinterpret_cast<LONG_PTR>(GlassIPAddressWndProc), GetWindowLongPtrW(control, GWLP_WNDPROC));
        for (HWND field : order) {
            EXPECT_EQ(reinterpret_cast<LONG_PTR>(GlassEditWndProc), GetWindowLongPtrW(field, GWLP_WNDPROC));
            EXPECT_NE(nullptr, GetSubclassRecord(field));
        }
    }
}

TEST_F(IPAddressTest, OpaqueWhiteWithThreeDotsBetweenFields)
{
    HWND control = MakeGlassAddress(NULL);
    ASSERT_NE(nullptr, control);
    ExpectWhiteWithDots(control);
}

// The client edge on glass: its outermost ring one opaque colour, the
// theme's border, where the platform's sunken edge has two.
TEST_F(IPAddressTest, ClientEdgeIsOneOpaqueRing)
{
    HWND control = MakeGlassAddress(NULL);
    ASSERT_NE(nullptr, control);
    glasstest::Pixels shown = glasstest::CaptureControl(control);
    ASSERT_FALSE(shown.Empty());
    const UINT32 corner = shown.At(0, 0);
    EXPECT_EQ(0xFFu, corner >> 24);
    size_t others = 0;
    for (int x = 0; x < shown.width; ++x)
        others += (shown.At(x, 0) != corner) + (shown.At(x, shown.height - 1) != corner);
    for (int y = 0; y < shown.height; ++y)
        others += (shown.At(0, y) != corner) + (shown.At(shown.width - 1, y) != corner);
    EXPECT_EQ(0u, others) << "the ring is not one colour";
}

// Disabled fields ask for colours with WM_CTLCOLORSTATIC; they repaint
// themselves for glass all the same.
TEST_F(IPAddressTest, DisabledFieldsRepaintThemselvesToo)
{
    HWND control = MakeGlassAddress(NULL);
    ASSERT_NE(nullptr, control);
    EnableWindow(control, FALSE);
    std::vector<Field> fields = FieldsOf(control);
    ASSERT_EQ(4u, fields.size());
    for (const Field &field : fields)
        ASSERT_FALSE(IsWindowEnabled(field.window)) << "the platform leaves the fields enabled";
    printed::Repaint(GetParent(control));
    ExpectWhiteWithDots(control);
}

// Whatever order the fields are enumerated in, the dots stand between them.
TEST_F(IPAddressTest, DotsStayBetweenFieldsInAnyChildOrder)
{
    HWND control = MakeGlassAddress(NULL);
    ASSERT_NE(nullptr, control);
    std::vector<Field> fields = FieldsOf(control);
    ASSERT_EQ(4u, fields.size());
    // Reverse the z-order: the rightmost field comes first.
    for (const Field &field : fields)
        SetWindowPos(field.window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ASSERT_EQ(fields.back().window, GetWindow(control, GW_CHILD));
    printed::Repaint(GetParent(control));
    ExpectWhiteWithDots(control);
}

TEST_F(IPAddressTest, FieldWithoutFontGetsDotAtItsBottom)
{
    HWND control = MakeGlassAddress(NULL);
    ASSERT_NE(nullptr, control);
    std::vector<Field> fields = FieldsOf(control);
    ASSERT_EQ(4u, fields.size());
    RECT withFont = DotRect(fields[0]);
    SendMessageW(fields[0].window, WM_SETFONT, 0, FALSE);
    ASSERT_EQ(0, SendMessageW(fields[0].window, WM_GETFONT, 0, 0));
    RECT bottom = DotRect(fields[0]);
    ASSERT_EQ(fields[0].rect.bottom, bottom.bottom);
    ASSERT_NE(withFont.bottom, bottom.bottom) << "the font puts the dot at the bottom already";
    printed::Repaint(GetParent(control));

    glasstest::Pixels shown = glasstest::CaptureClient(control);
    ASSERT_FALSE(shown.Empty());
    size_t atBottom = 0, atFont = 0;
    for (int y = 0; y < shown.height; ++y) {
        for (int x = 0; x < shown.width; ++x) {
            if (shown.At(x, y) != 0xFF000000u)
                continue;
            atBottom += Inside(bottom, x, y);
            atFont += Inside(withFont, x, y) && !Inside(bottom, x, y);
        }
    }
    EXPECT_GT(atBottom, 0u);
    EXPECT_EQ(0u, atFont);
    ExpectWhiteWithDots(control);
}

// A field's colour request marks it pending and posts it the redraw
// request. WM_CTLCOLOREDIT from a child without a record posts it all the
// same; WM_CTLCOLORSTATIC (disabled fields) only to children with a record.
// The control's own procedure still answers every colour request.
TEST_F(IPAddressTest, ColourRequestsBecomeRedrawRequests)
{
    glasstest::MessageRecorder controlRecorder;
    HWND control = MakeGlassAddress(&controlRecorder);
    ASSERT_NE(nullptr, control);
    UINT redraw = RegisterWindowMessageW(L"VitrelleSubclassRedraw");
    std::vector<Field> fields = FieldsOf(control);
    ASSERT_EQ(4u, fields.size());
    HWND stranger = CreateWindowExW(0, L"Static", L"", WS_CHILD, 0, 0, 1, 1, control, NULL, NULL, NULL);
    ASSERT_NE(nullptr, stranger);

    // A field's redraw prints it, and the print asks for colours once more:
    // that second request arrives with nothing pending and ends the
    // exchange. So a field sees two requests, a stranger one.
    struct Case {
        HWND child;
        UINT message;
        bool hasRecord;
        size_t requests;
    } cases[] = {{fields[1].window, WM_CTLCOLOREDIT, true, 2},
                 {stranger, WM_CTLCOLOREDIT, false, 1},
                 {fields[2].window, WM_CTLCOLORSTATIC, true, 2},
                 {stranger, WM_CTLCOLORSTATIC, false, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "message 0x" << std::hex << c.message << " record " << c.hasRecord);
        glasstest::PumpUntilIdle();
        SubclassRecord *record = GetSubclassRecord(c.child);
        ASSERT_EQ(c.hasRecord, record != nullptr);
        if (record)
            record->flags &= ~SR_REDRAW_PENDING;
        glasstest::MessageRecorder childRecorder;
        ASSERT_TRUE(childRecorder.Attach(c.child));
        controlRecorder.Clear();

        HDC dc = GetDC(c.child);
        SendMessageW(control, c.message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(c.child));
        ReleaseDC(c.child, dc);
        EXPECT_EQ(1u, controlRecorder.Count(c.message)) << "not passed to the control's own procedure";
        if (record) {
            EXPECT_NE(0u, record->flags & SR_REDRAW_PENDING);
        }
        EXPECT_FALSE(childRecorder.Received(redraw)) << "sent instead of posted";
        glasstest::PumpUntilIdle();
        std::vector<glasstest::RecordedMessage> requests = childRecorder.Of(redraw);
        EXPECT_EQ(c.requests, requests.size());
        if (record) {
            EXPECT_EQ(0u, record->flags & SR_REDRAW_PENDING);
        }
        for (const glasstest::RecordedMessage &request : requests) {
            EXPECT_EQ(0u, request.wParam);
            EXPECT_EQ(0, request.lParam);
        }
    }
    DestroyWindow(stranger);
}

// Painting stays the control's own; the overlay and the border come after.
TEST_F(IPAddressTest, PaintAndFrameArePassedOnFirst)
{
    glasstest::MessageRecorder recorder;
    HWND control = MakeGlassAddress(&recorder);
    ASSERT_NE(nullptr, control);
    recorder.Clear();
    // Invalidating the control alone repaints its fields too (it does not
    // clip its children), after the overlay.
    RedrawWindow(control, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
    UpdateWindow(control);
    glasstest::PumpUntilIdle();
    EXPECT_TRUE(recorder.Received(WM_PAINT));
    EXPECT_TRUE(recorder.Received(WM_NCPAINT));
    EXPECT_FALSE(recorder.Received(WM_PRINTCLIENT));
    ExpectWhiteWithDots(control);
}

}  // namespace
