// IP address renderer: the plain control's picture made opaque, its border
// and separator marks included, the fields repainting themselves through the edit renderer, the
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

    // The same control on a dialog the library never saw, changed by change
    // (may be NULL) as the glass one was: its client area as it shows.
    glasstest::Pixels PlainAddress(void (*change)(HWND control))
    {
        HWND dialog = MakeDialog(AddressSpec(WS_EX_CLIENTEDGE));
        if (!dialog)
            return glasstest::Pixels();
        HWND control = GetDlgItem(dialog, kAddressId);
        SetAddressContent(control);
        if (change)
            change(control);
        printed::Repaint(dialog);
        glasstest::Pixels shown = glasstest::CaptureClient(control);
        DestroyWindow(dialog);
        return shown;
    }

    // The glass control's client area: opaque everywhere, and outside the
    // fields the plain control's picture (background, border, separator
    // marks); each field as the edit renderer draws it.
    void ExpectOpaqueAsPlain(HWND control, void (*change)(HWND control))
    {
        std::vector<Field> fields = FieldsOf(control);
        ASSERT_EQ(4u, fields.size());
        glasstest::Pixels shown = glasstest::CaptureClient(control);
        glasstest::Pixels plain = PlainAddress(change);
        ASSERT_FALSE(shown.Empty());
        ASSERT_EQ(plain.width, shown.width);
        ASSERT_EQ(plain.height, shown.height);

        size_t transparent = 0, differences = 0, marks = 0;
        const UINT32 background = plain.At(plain.width / 2, 1);
        for (int y = 0; y < shown.height; ++y) {
            for (int x = 0; x < shown.width; ++x) {
                UINT32 pixel = shown.At(x, y);
                transparent += (pixel >> 24) != 0xFF;
                bool inField = false;
                for (const Field &field : fields)
                    inField = inField || Inside(field.rect, x, y);
                if (inField)
                    continue;
                differences += (pixel & 0xFFFFFF) != (plain.At(x, y) & 0xFFFFFF);
                marks += y > 1 && y < shown.height - 2 && x > 1 && x < shown.width - 2 &&
                         (plain.At(x, y) & 0xFFFFFF) != (background & 0xFFFFFF);
            }
        }
        EXPECT_EQ(0u, transparent);
        EXPECT_EQ(0u, differences) << "pixels outside the fields differ from the plain control's";
        EXPECT_GT(marks, 0u) << "the plain control shows no separator marks";

        // Each field repainted itself opaque through the edit renderer.
        for (const Field &field : fields) {
            glasstest::Pixels printedField = printed::PrintClient(field.window, 0x00000000, PRF_CLIENT, true);
            size_t fieldDifferences = 0;
            for (int y = 0; y < printedField.height; ++y) {
                for (int x = 0; x < printedField.width; ++x) {
                    fieldDifferences += shown.At(field.rect.left + x, field.rect.top + y) != printedField.At(x, y);
                }
            }
            EXPECT_EQ(0u, fieldDifferences) << "field at " << field.rect.left;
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

TEST_F(IPAddressTest, OpaqueAsThePlainControlWithItsBorderAndMarks)
{
    HWND control = MakeGlassAddress(NULL);
    ASSERT_NE(nullptr, control);
    ExpectOpaqueAsPlain(control, NULL);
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
    ExpectOpaqueAsPlain(control, [](HWND plain) { EnableWindow(plain, FALSE); });
}

// Whatever order the fields are enumerated in, or without a font, the
// marks stand where the plain control draws them.
TEST_F(IPAddressTest, MarksAsThePlainControlInAnyChildOrderAndWithoutFont)
{
    struct Case {
        const char *name;
        void (*change)(HWND control);
    } cases[] = {
        { "reversed order",
          [](HWND control) {
              // The rightmost field comes first.
              for (const Field &field : FieldsOf(control))
                  SetWindowPos(field.window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
          } },
        { "first field without font",
          [](HWND control) { SendMessageW(FieldsOf(control)[0].window, WM_SETFONT, 0, FALSE); } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HWND control = MakeGlassAddress(NULL);
        ASSERT_NE(nullptr, control);
        ASSERT_EQ(4u, FieldsOf(control).size());
        c.change(control);
        printed::Repaint(GetParent(control));
        ExpectOpaqueAsPlain(control, c.change);
        DestroyWindow(GetParent(control));
    }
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
    // the repaint that asks meets that request itself, and nothing more is
    // posted. So a field sees one request, and so does a stranger.
    struct Case {
        HWND child;
        UINT message;
        bool hasRecord;
        size_t requests;
    } cases[] = {{fields[1].window, WM_CTLCOLOREDIT, true, 1},
                 {stranger, WM_CTLCOLOREDIT, false, 1},
                 {fields[2].window, WM_CTLCOLORSTATIC, true, 1},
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
    ExpectOpaqueAsPlain(control, NULL);
}

}  // namespace
