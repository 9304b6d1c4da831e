// Rich edit renderer: dispatch by every rich edit class name and only with
// its own flag, pass-through while composition is off, and on glass an
// opaque client area after the control's paint and after every path on
// which it draws outside its paint.
#include "rendered_controls.h"

#include <richedit.h>

using glasstest::ControlSpec;
using glasstest::Pixels;
using rendered::ClearPixels;
using rendered::DifferFromOpaque;
using rendered::SentMessage;

namespace {

const WORD kEditId = 100;
const wchar_t kText[] = L"First line of rich text\r\nsecond line\r\nthird line\r\nfourth line\r\n"
                        L"fifth line\r\nsixth line\r\nseventh line\r\neighth line";

ControlSpec RichEdit(const wchar_t *className = L"RichEdit20W")
{
    return {className, kText, ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE,
            10, 10, 120, 40, kEditId};
}

UINT RedrawMessage()
{
    return RegisterWindowMessageW(GLASS_REDRAW_MESSAGE);
}

class RichEditTest : public rendered::RenderedControlTest {
protected:
    static void SetUpTestSuite()
    {
        // Each version registers its own classes.
        LoadLibraryExW(L"riched32.dll", NULL, LOAD_LIBRARY_SEARCH_SYSTEM32);
        LoadLibraryExW(L"riched20.dll", NULL, LOAD_LIBRARY_SEARCH_SYSTEM32);
        LoadLibraryExW(L"msftedit.dll", NULL, LOAD_LIBRARY_SEARCH_SYSTEM32);
    }

    HWND GlassRichEdit(const ControlSpec &spec = RichEdit(), glasstest::MessageRecorder *recorder = NULL)
    {
        HWND dialog = Dialog({FocusButton(), spec});
        MakeGlass(dialog, GLASS_EVERY_CLASS, recorder, kEditId);
        return GetDlgItem(dialog, kEditId);
    }

    // The client area as the control paints it on a dialog the library never
    // saw, and on a glass dialog; composition is on for both.
    void PlainAndGlass(const ControlSpec &spec, Pixels *plain, Pixels *glass)
    {
        for (bool onGlass : {false, true}) {
            HWND dialog = Dialog({FocusButton(), spec});
            if (onGlass)
                MakeGlass(dialog, GLASS_EVERY_CLASS);
            SetFocus(GetDlgItem(dialog, IDOK));
            rendertest::Repaint(dialog);
            *(onGlass ? glass : plain) = glasstest::CaptureClient(GetDlgItem(dialog, kEditId));
            Close(dialog);
        }
    }
};

TEST_F(RichEditTest, EveryClassNameIsTakenOverOnlyWithItsFlag)
{
    const wchar_t *const names[] = {L"RichEdit20W", L"RichEdit20A", L"RICHEDIT50W", L"RICHEDIT"};
    const struct {
        UINT32 flags;
        bool taken;
    } cases[] = {{GLASS_RICHEDIT, true}, {GLASS_EVERY_CLASS, true}, {GLASS_ALL_CONTROLS, false}};
    for (const wchar_t *name : names) {
        for (const auto &c : cases) {
            SCOPED_TRACE(::testing::Message() << "class " << name << " flags 0x" << std::hex << c.flags);
            HWND dialog = Dialog({RichEdit(name)});
            HWND edit = GetDlgItem(dialog, kEditId);
            ASSERT_NE(nullptr, edit);
            MakeGlass(dialog, c.flags);
            EXPECT_EQ(c.taken, GetWindowLongPtrW(edit, GWLP_WNDPROC) ==
                                   reinterpret_cast<LONG_PTR>(GlassRichEditWndProc));
            EXPECT_EQ(c.taken, GetSubclassRecord(edit) != NULL);
            Close(dialog);
        }
    }
}

TEST_F(RichEditTest, CompositionOffPassesEveryMessageThrough)
{
    ASSERT_TRUE(glasstest::SetComposition(FALSE));
    glasstest::MessageRecorder recorder;
    HWND edit = GlassRichEdit(RichEdit(), &recorder);
    ASSERT_EQ(GlassRichEditWndProc, reinterpret_cast<WNDPROC>(GetWindowLongPtrW(edit, GWLP_WNDPROC)));
    ExpectPassedThrough(edit, recorder,
                        {{"WM_PAINT", WM_PAINT, 0, 0},
                         {"WM_NCPAINT", WM_NCPAINT, 1, 0},
                         {"WM_CHAR", WM_CHAR, 'x', 1},
                         {"WM_VSCROLL", WM_VSCROLL, SB_LINEDOWN, 0},
                         {"EM_SETSEL", EM_SETSEL, 0, 5},
                         {"EM_SETBKGNDCOLOR", EM_SETBKGNDCOLOR, 0, RGB(255, 255, 200)}});
    // Nothing was asked of the control afterwards either.
    glasstest::PumpUntilIdle();
    EXPECT_EQ(0u, recorder.Count(RedrawMessage()));
}

TEST_F(RichEditTest, CompositionOffLooksAsWithoutTheLibrary)
{
    for (const wchar_t *name : {L"RichEdit20W", L"RICHEDIT"}) {
        Pixels plain, glass;
        GlassDialogTest::CaptureWithAndWithoutLibrary(
            kEditId,
            [&](bool onGlass) {
                HWND dialog = Dialog({FocusButton(), RichEdit(name)});
                if (onGlass)
                    MakeGlass(dialog, GLASS_EVERY_CLASS);
                // No caret in the rich edit, whatever activation comes.
                glasstest::KeepFocusOutOfDialog(dialog);
                return dialog;
            },
            &plain, &glass);
        ASSERT_FALSE(plain.Empty());
        EXPECT_TRUE(plain.data == glass.data) << "class " << name;
    }
}

TEST_F(RichEditTest, PaintIsTheControlsOwnMadeOpaque)
{
    const COLORREF tint = RGB(255, 250, 200);
    for (const wchar_t *name : {L"RichEdit20W", L"RICHEDIT50W", L"RICHEDIT"}) {
        SCOPED_TRACE(::testing::Message() << "class " << name);
        Pixels plain, glass;
        PlainAndGlass(RichEdit(name), &plain, &glass);
        ASSERT_FALSE(plain.Empty());
        // Without the library the text is see-through on glass.
        EXPECT_GT(ClearPixels(plain), plain.data.size() / 2);
        EXPECT_EQ(0u, ClearPixels(glass));
        EXPECT_EQ(0u, DifferFromOpaque(glass, plain));
    }
    // A background colour of the program's choice stays.
    HWND edit = GlassRichEdit();
    SendMessageW(edit, EM_SETBKGNDCOLOR, 0, tint);
    Pixels tinted = Painted(edit);
    Pixels client = rendered::ClientPart(edit, tinted);
    EXPECT_TRUE(rendered::AllOpaque(client));
    EXPECT_EQ(ColorRefToArgb(tint), client.At(client.width - 2, client.height - 2));
}

// What the control draws while it handles these messages, on its paint or
// straight onto its window, ends up opaque.
TEST_F(RichEditTest, EveryPaintAndScrollPathEndsOpaque)
{
    const SentMessage paths[] = {
        {"WM_CHAR", WM_CHAR, 'x', 1},
        {"WM_KEYDOWN", WM_KEYDOWN, VK_DOWN, 1},
        {"EM_SETSEL", EM_SETSEL, 3, 20},
        {"EM_REPLACESEL", EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"new words ")},
        {"WM_VSCROLL", WM_VSCROLL, SB_LINEDOWN, 0},
        {"WM_VSCROLL page", WM_VSCROLL, SB_PAGEDOWN, 0},
        {"EM_LINESCROLL", EM_LINESCROLL, 0, -1},
        {"EM_SCROLL", EM_SCROLL, SB_PAGEDOWN, 0},
        {"WM_MOUSEWHEEL", WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0},
        {"WM_LBUTTONDOWN", WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4)},
        {"WM_MOUSEMOVE dragging", WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(60, 20)},
        {"WM_LBUTTONUP", WM_LBUTTONUP, 0, MAKELPARAM(60, 20)},
        {"WM_SETTEXT", WM_SETTEXT, 0, reinterpret_cast<LPARAM>(kText)},
        {"EM_SETBKGNDCOLOR", EM_SETBKGNDCOLOR, 0, RGB(200, 230, 255)},
    };
    HWND edit = GlassRichEdit();
    SetFocus(edit);
    for (const SentMessage &path : paths) {
        SCOPED_TRACE(path.name);
        glasstest::PumpUntilIdle();
        SendMessageW(edit, path.message, path.wParam, path.lParam);
        glasstest::PumpUntilIdle();
        Pixels client = glasstest::CaptureClient(edit);
        EXPECT_EQ(0u, ClearPixels(client));
    }
    ReleaseCapture();
}

// Drawing straight onto the window, as the control does while it handles
// input, is made opaque once the queue reaches the redraw it asked for.
TEST_F(RichEditTest, DrawingOutsidePaintIsMadeOpaqueAfterwards)
{
    const SentMessage paths[] = {
        {"EM_SETSEL", EM_SETSEL, 0, 0},
        {"WM_KEYUP", WM_KEYUP, VK_SHIFT, 0xC0000001},
        {"WM_MOUSEMOVE dragging", WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, 10)},
        {"WM_TIMER", WM_TIMER, 0, 0},
        {"WM_KILLFOCUS", WM_KILLFOCUS, 0, 0},
    };
    glasstest::MessageRecorder recorder;
    HWND edit = GlassRichEdit(RichEdit(), &recorder);
    RECT client;
    GetClientRect(edit, &client);
    for (const SentMessage &path : paths) {
        SCOPED_TRACE(path.name);
        glasstest::PumpUntilIdle();
        // GDI output on the window leaves alpha 0.
        rendered::PaintMarker(edit, &client);
        ASSERT_EQ(client.right * client.bottom, int(ClearPixels(glasstest::CaptureClient(edit))));
        recorder.Clear();
        SendMessageW(edit, path.message, path.wParam, path.lParam);
        glasstest::PumpUntilIdle();
        EXPECT_EQ(0u, ClearPixels(glasstest::CaptureClient(edit)));
        // The request was the library's own: the control never saw it.
        EXPECT_EQ(0u, recorder.Count(RedrawMessage()));
    }
    // A message that draws nothing asks for nothing.
    recorder.Clear();
    rendered::PaintMarker(edit, &client);
    SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0);
    glasstest::PumpUntilIdle();
    EXPECT_EQ(size_t(client.right * client.bottom), ClearPixels(glasstest::CaptureClient(edit)));
}

TEST_F(RichEditTest, RedrawRequestNotPendingIsPassedOn)
{
    glasstest::MessageRecorder recorder;
    HWND edit = GlassRichEdit(RichEdit(), &recorder);
    recorder.Clear();
    ASSERT_EQ(0u, GetSubclassRecord(edit)->flags & SR_REDRAW_PENDING);
    SendMessageW(edit, RedrawMessage(), 0, 0);
    EXPECT_EQ(1u, recorder.Count(RedrawMessage()));
}

// Alpha-0 pixels of a capture of the control's window rectangle outside its
// client area: border and scroll bar.
size_t ClearFramePixels(HWND control, const Pixels &window)
{
    RECT windowRect, client;
    GetWindowRect(control, &windowRect);
    GetClientRect(control, &client);
    MapWindowPoints(control, NULL, reinterpret_cast<POINT *>(&client), 2);
    OffsetRect(&client, -windowRect.left, -windowRect.top);
    size_t clear = 0;
    for (int y = 0; y < window.height; y++) {
        for (int x = 0; x < window.width; x++) {
            POINT p = {x, y};
            clear += !PtInRect(&client, p) && window.Alpha(x, y) == 0;
        }
    }
    return clear;
}

TEST_F(RichEditTest, ScrollBarAndBorderAreOpaqueAfterPaintTypingAndScrolling)
{
    HWND edit = GlassRichEdit();
    Pixels painted = Painted(edit);
    ASSERT_FALSE(painted.Empty());
    EXPECT_EQ(0u, ClearFramePixels(edit, painted));
    // Text added at the end and scrolled to: the thumb moves.
    const SentMessage paths[] = {
        {"EM_SETSEL end", EM_SETSEL, 0x7FFFFFFF, 0x7FFFFFFF},
        {"EM_REPLACESEL", EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"\r\nmore\r\nand more\r\nlast")},
        {"WM_VSCROLL top", WM_VSCROLL, SB_TOP, 0},
        {"WM_MOUSEWHEEL", WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0},
    };
    for (const SentMessage &path : paths) {
        SCOPED_TRACE(path.name);
        SendMessageW(edit, path.message, path.wParam, path.lParam);
        glasstest::PumpUntilIdle();
        EXPECT_EQ(0u, ClearFramePixels(edit, glasstest::CaptureControl(edit)));
    }
}

TEST_F(RichEditTest, ClientEdgeGetsTheThemeBorder)
{
    HWND edit = GlassRichEdit();
    Pixels pixels = rendered::SmearedAndRepainted(edit);
    ASSERT_FALSE(pixels.Empty());
    EXPECT_EQ(0, rendered::RingPixelsOtherThan(pixels, rendered::EditBorderArgb(edit)));
}

}  // namespace
