// Edit renderer: the deferred opaque redraw and its background, the client
// edge, caret hiding and the selection check, and the pass-through while
// composition is off.
#include "renderer_fixture.h"

using namespace rendertest;
using glasstest::ControlSpec;
using glasstest::Pixels;

namespace {

const WORD ID_EDIT = 100;

class EditTest : public RendererTest {
protected:
    static UINT RedrawMessage() { return RegisterWindowMessageW(GLASS_REDRAW_MESSAGE); }

    static size_t CountBefore(const glasstest::MessageRecorder &recorder, UINT message, UINT before)
    {
        size_t count = 0;
        for (const glasstest::RecordedMessage &m : recorder.Messages()) {
            if (m.message == before)
                break;
            count += m.message == message;
        }
        return count;
    }

    static bool CaretShown(HWND edit)
    {
        GUITHREADINFO info = {};
        info.cbSize = sizeof(info);
        return GetGUIThreadInfo(GetCurrentThreadId(), &info) && info.hwndCaret == edit &&
               (info.flags & GUI_CARETBLINKING) != 0;
    }
};

struct BackgroundCase {
    const char *name;
    DWORD style;
    int colorIndex;
};

TEST_F(EditTest, DeferredRedrawIsOpaqueOnTheSystemColour)
{
    const BackgroundCase cases[] = {
        { "writable", ES_LEFT | ES_AUTOHSCROLL, COLOR_WINDOW },
        { "multi-line", ES_MULTILINE | WS_VSCROLL, COLOR_WINDOW },
        { "read-only", ES_READONLY, COLOR_BTNFACE },
        { "disabled", WS_DISABLED, COLOR_BTNFACE },
    };
    for (const BackgroundCase &c : cases) {
        HWND dialog = GlassDialog({ { L"Edit", L"text", c.style, WS_EX_CLIENTEDGE, 10, 10, 80, 30, ID_EDIT } });
        ASSERT_NE(nullptr, dialog);
        HWND edit = GetDlgItem(dialog, ID_EDIT);
        Painted(edit);
        Pixels inside = glasstest::CaptureClient(edit);
        ASSERT_FALSE(inside.Empty()) << c.name;
        EXPECT_TRUE(AllOpaque(inside)) << c.name;
        // Right of the text (and clear of a scroll bar): the background.
        EXPECT_EQ(OpaqueSysColor(c.colorIndex), inside.At(inside.width - 3, inside.height - 3)) << c.name;
        EXPECT_EQ(0, Record(edit)->flags & SR_REDRAW_PENDING) << c.name;
        // The text is there too: something differs from the background.
        size_t text = 0;
        for (UINT32 pixel : inside.data)
            text += pixel != OpaqueSysColor(c.colorIndex);
        EXPECT_GT(text, size_t(5)) << c.name;
        Close(dialog);
    }
}

TEST_F(EditTest, ClientEdgeGetsTheThemeBorderAfterNonClientPaint)
{
    HWND dialog = GlassDialog({
        { L"Edit", L"edge", 0, WS_EX_CLIENTEDGE, 10, 10, 80, 14, ID_EDIT },
        { L"Edit", L"plain", WS_BORDER, 0, 10, 30, 80, 14, ID_EDIT + 1 },
    });
    ASSERT_NE(nullptr, dialog);
    COLORREF border = 0;
    ThemeBinding theme;
    ASSERT_TRUE(theme.Load());
    GetEditBorderColor(GetDlgItem(dialog, ID_EDIT), &theme, &border);
    const UINT32 frame = ColorRefToArgb(border);

    Pixels edge = Painted(GetDlgItem(dialog, ID_EDIT));
    ASSERT_FALSE(edge.Empty());
    for (int x = 0; x < edge.width; x++) {
        EXPECT_EQ(frame, edge.At(x, 0)) << x;
        EXPECT_EQ(frame, edge.At(x, edge.height - 1)) << x;
    }
    for (int y = 0; y < edge.height; y++) {
        EXPECT_EQ(frame, edge.At(0, y)) << y;
        EXPECT_EQ(frame, edge.At(edge.width - 1, y)) << y;
    }
    // Without the client edge the control's own border stays.
    Pixels plain = Painted(GetDlgItem(dialog, ID_EDIT + 1));
    ASSERT_FALSE(plain.Empty());
    EXPECT_NE(frame, plain.At(plain.width / 2, 0));
}

TEST_F(EditTest, RedrawRequestOnlyWhilePending)
{
    HWND dialog = Dialog({ { L"Edit", L"text", 0, WS_EX_CLIENTEDGE, 10, 10, 80, 14, ID_EDIT } });
    ASSERT_NE(nullptr, dialog);
    HWND edit = GetDlgItem(dialog, ID_EDIT);
    glasstest::MessageRecorder inner, outer;
    AttachAroundLibrary(dialog, edit, &inner, &outer);
    glasstest::PumpUntilIdle();
    SubclassRecord *record = Record(edit);
    ASSERT_NE(nullptr, record);

    // Pending: the renderer repaints and clears the bit; the control never
    // sees the request, and the colour request its print makes finds nothing
    // pending.
    inner.Clear();
    record->flags |= SR_REDRAW_PENDING;
    EXPECT_EQ(1, SendMessageW(edit, RedrawMessage(), 0, 0));
    EXPECT_EQ(0u, record->flags & SR_REDRAW_PENDING);
    EXPECT_TRUE(inner.Received(WM_PRINTCLIENT));
    EXPECT_EQ(0u, inner.Count(RedrawMessage()));
    glasstest::PumpUntilIdle();
    EXPECT_EQ(1u, inner.Count(RedrawMessage())) << "the print's own request must reach the control";
    EXPECT_EQ(1u, inner.Count(WM_PRINTCLIENT)) << "no endless redraw";

    // Not pending: passed on, nothing printed.
    inner.Clear();
    SendMessageW(edit, RedrawMessage(), 0, 0);
    EXPECT_EQ(1u, inner.Count(RedrawMessage()));
    EXPECT_FALSE(inner.Received(WM_PRINTCLIENT));
    DestroyWindow(dialog);
}

TEST_F(EditTest, CaretHiddenOnceWhileAKeyIsHeld)
{
    HWND dialog = GlassDialog({ { L"Edit", L"line one\r\nline two", ES_MULTILINE | WS_VSCROLL | WS_TABSTOP,
                                  WS_EX_CLIENTEDGE, 10, 10, 100, 40, ID_EDIT } });
    ASSERT_NE(nullptr, dialog);
    HWND edit = GetDlgItem(dialog, ID_EDIT);
    SetFocus(edit);
    glasstest::PumpUntilIdle();
    ASSERT_TRUE(CaretShown(edit));
    SubclassRecord *record = Record(edit);

    // A held key repeats WM_KEYDOWN; the caret is hidden once.
    for (int i = 0; i < 3; i++)
        SendMessageW(edit, WM_KEYDOWN, VK_SHIFT, 1 | (i ? 0x40000000 : 0));
    EXPECT_FALSE(CaretShown(edit));
    EXPECT_NE(0u, record->flags & SR_CARET_HIDDEN);
    SendMessageW(edit, WM_KEYUP, VK_SHIFT, 0xC0000001);
    EXPECT_EQ(0u, record->flags & SR_CARET_HIDDEN);
    EXPECT_TRUE(CaretShown(edit)) << "one key-up must show the caret again";
}

TEST_F(EditTest, SingleLineEditKeepsItsCaret)
{
    HWND dialog = GlassDialog({ { L"Edit", L"single", WS_TABSTOP, WS_EX_CLIENTEDGE, 10, 10, 100, 14, ID_EDIT } });
    ASSERT_NE(nullptr, dialog);
    HWND edit = GetDlgItem(dialog, ID_EDIT);
    SetFocus(edit);
    glasstest::PumpUntilIdle();
    glasstest::MessageRecorder outer;
    ASSERT_TRUE(outer.Attach(edit));
    SendMessageW(edit, WM_KEYDOWN, VK_SHIFT, 1);
    EXPECT_TRUE(CaretShown(edit));
    EXPECT_EQ(0u, Record(edit)->flags & SR_CARET_HIDDEN);
    // No selection check either: no repaint before the key-up.
    outer.Clear();
    SendMessageW(edit, WM_KEYUP, VK_SHIFT, 0xC0000001);
    EXPECT_FALSE(outer.Received(WM_PAINT));
}

TEST_F(EditTest, SelectionCheckRepaintsOnlyWhenTheSelectionMoved)
{
    HWND dialog = Dialog({ { L"Edit", L"some text here", ES_MULTILINE, WS_EX_CLIENTEDGE, 10, 10, 100, 40, ID_EDIT } });
    ASSERT_NE(nullptr, dialog);
    HWND edit = GetDlgItem(dialog, ID_EDIT);
    glasstest::MessageRecorder inner, outer;
    AttachAroundLibrary(dialog, edit, &inner, &outer);
    glasstest::PumpUntilIdle();

    struct Step {
        const char *name;
        UINT message;
        int selStart, selEnd;   // EM_SETSEL before the message; -2 leaves it
        bool repaint;
    };
    const Step steps[] = {
        { "first check", WM_KEYUP, -2, -2, true },
        { "unchanged", WM_KEYUP, -2, -2, false },
        { "moved", WM_LBUTTONDOWN, 2, 2, true },
        { "unchanged again", WM_LBUTTONUP, -2, -2, false },
        { "end moved", WM_MOUSELEAVE, 2, 5, true },
        { "start moved", WM_KEYUP, 3, 5, true },
    };
    for (const Step &s : steps) {
        if (s.selStart != -2)
            SendMessageW(edit, EM_SETSEL, s.selStart, s.selEnd);
        glasstest::PumpUntilIdle();
        inner.Clear();
        LPARAM lParam = s.message == WM_KEYUP ? 0xC0000001 : MAKELPARAM(1, 1);
        SendMessageW(edit, s.message, s.message == WM_KEYUP ? VK_RIGHT : 0, lParam);
        // The repaint happens before the control sees the message.
        EXPECT_EQ(s.repaint ? 1u : 0u, CountBefore(inner, WM_PAINT, s.message)) << s.name;
        EXPECT_EQ(1u, inner.Count(s.message)) << s.name;
        SendMessageW(edit, WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
    }
    DestroyWindow(dialog);
}

TEST_F(EditTest, CompositionOffPassesEverythingAndPaintsAsWithoutTheLibrary)
{
    const ControlSpec cases[] = {
        { L"Edit", L"writable", 0, WS_EX_CLIENTEDGE, 10, 10, 80, 14, ID_EDIT },
        { L"Edit", L"read-only", ES_READONLY, WS_EX_CLIENTEDGE, 10, 10, 80, 14, ID_EDIT },
        { L"Edit", L"multi\r\nline", ES_MULTILINE | WS_VSCROLL, WS_EX_CLIENTEDGE, 10, 10, 80, 30, ID_EDIT },
    };
    for (const ControlSpec &c : cases) {
        Pixels plain, glass;
        CaptureWithAndWithoutLibrary(c, &plain, &glass);
        ASSERT_FALSE(plain.Empty());
        EXPECT_TRUE(plain.data == glass.data) << "pixels differ for style 0x" << std::hex << c.style;
    }

    HWND dialog = Dialog({ cases[2] });
    HWND edit = GetDlgItem(dialog, ID_EDIT);
    glasstest::MessageRecorder inner, outer;
    AttachAroundLibrary(dialog, edit, &inner, &outer);
    Painted(edit);
    SendMessageW(edit, WM_KEYDOWN, VK_RIGHT, 1);
    SendMessageW(edit, WM_KEYUP, VK_RIGHT, 0xC0000001);
    SendMessageW(edit, RedrawMessage(), 0, 0);
    SendMessageW(edit, WM_DWMCOMPOSITIONCHANGED, 0, 0);
    Painted(edit);
    EXPECT_TRUE(inner.Received(RedrawMessage()));
    EXPECT_EQ(0u, Record(edit)->flags & SR_CARET_HIDDEN);
    ExpectAllPassed(outer, inner);
    DestroyWindow(dialog);
}

}  // namespace
