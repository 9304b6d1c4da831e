// Toolbar renderer: pass-through while composition is off; on glass the
// buttons in each state read back with alpha (images with their own colours,
// dimmed when disabled, theme backgrounds behind hot, pressed and checked
// buttons, none behind normal ones, separators), text as glowing theme text,
// and an owner that customises the drawing: the same notifications as
// without the library, and its drawing shown.
#include "rendered_controls.h"
#include "renderer_fixture.h"

#include <vssym32.h>

#include <algorithm>
#include <string>

using rendered::SentMessage;

namespace {

const int kToolbarId = 100;
const glasstest::ControlSpec kToolbar = {TOOLBARCLASSNAMEW, NULL,
                                         TBSTYLE_FLAT | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER, 0,
                                         10, 10, 200, 30, kToolbarId};
const int kImageSize = 16;
// Opaque image colours, one per button (0xAARRGGBB).
const UINT32 kImageColors[] = {0xFFD02020, 0xFF20A020, 0xFF2040D0, 0xFFC0A000, 0xFF8020C0};

enum Button { kNormal, kChecked, kPressed, kDisabled, kHot, kButtonCount };
const BYTE kStates[] = {TBSTATE_ENABLED, TBSTATE_ENABLED | TBSTATE_CHECKED, TBSTATE_ENABLED | TBSTATE_PRESSED, 0,
                        TBSTATE_ENABLED};
const wchar_t *const kTexts[] = {L"Open", L"Bold", L"Down", L"Gone", L"Hot"};

HIMAGELIST MakeImages()
{
    HIMAGELIST images = ImageList_Create(kImageSize, kImageSize, ILC_COLOR32, 5, 0);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = kImageSize;
    info.bmiHeader.biHeight = -kImageSize;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    for (UINT32 color : kImageColors) {
        void *bits = NULL;
        HBITMAP bitmap = CreateDIBSection(NULL, &info, DIB_RGB_COLORS, &bits, NULL, 0);
        for (int i = 0; i < kImageSize * kImageSize; i++)
            static_cast<UINT32 *>(bits)[i] = color;
        ImageList_Add(images, bitmap, NULL);
        DeleteObject(bitmap);
    }
    return images;
}

// Five buttons (one per state) and a separator after the second; with text
// when withText.
void FillToolbar(HWND toolbar, bool withText)
{
    SendMessageW(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageW(toolbar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(MakeImages()));
    std::vector<TBBUTTON> buttons;
    for (int i = 0; i < kButtonCount; i++) {
        TBBUTTON button = {};
        button.iBitmap = i;
        button.idCommand = 200 + i;
        button.fsState = kStates[i];
        button.fsStyle = BTNS_BUTTON;
        button.iString = withText ? reinterpret_cast<INT_PTR>(kTexts[i]) : -1;
        buttons.push_back(button);
        if (i == 1) {
            TBBUTTON separator = {};
            separator.iBitmap = 8;
            separator.fsStyle = BTNS_SEP;
            buttons.push_back(separator);
        }
    }
    SendMessageW(toolbar, TB_ADDBUTTONSW, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
    SendMessageW(toolbar, TB_SETHOTITEM, kHot + 1, 0);
}

void FillWithText(HWND toolbar) { FillToolbar(toolbar, true); }

// A button's index among the toolbar's buttons (the separator is the third).
int IndexOf(int button)
{
    return button < 2 ? button : button + 1;
}

RECT ButtonRect(HWND toolbar, int index)
{
    RECT rect = {};
    SendMessageW(toolbar, TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&rect));
    return rect;
}

// Custom-draw notifications the dialog received, and what it answers.
std::vector<DWORD> g_drawStages;
LRESULT g_customDrawAnswer = CDRF_DODEFAULT;

INT_PTR CALLBACK CustomDrawOwner(HWND dialog, UINT message, WPARAM, LPARAM lParam)
{
    if (message != WM_NOTIFY || reinterpret_cast<NMHDR *>(lParam)->code != NM_CUSTOMDRAW)
        return FALSE;
    const NMCUSTOMDRAW *draw = reinterpret_cast<NMCUSTOMDRAW *>(lParam);
    g_drawStages.push_back(draw->dwDrawStage);
    LRESULT answer = draw->dwDrawStage == CDDS_PREPAINT ? g_customDrawAnswer : CDRF_DODEFAULT;
    if (draw->dwDrawStage == CDDS_ITEMPREPAINT) {
        // The owner paints its items itself, in a colour of its own.
        HBRUSH brush = CreateSolidBrush(RGB(0, 0xC0, 0xC0));
        FillRect(draw->hdc, &draw->rc, brush);
        DeleteObject(brush);
        answer = CDRF_SKIPDEFAULT;
    }
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, answer);
    return TRUE;
}

class ToolbarTest : public rendered::RenderedControlTest {
protected:
    HWND MakeGlassToolbar(const glasstest::ControlSpec &spec, bool withText,
                          glasstest::MessageRecorder *recorder = NULL, DLGPROC owner = NULL)
    {
        glasstest::DialogSpec dialogSpec;
        dialogSpec.cx = 240;
        dialogSpec.cy = 160;
        dialogSpec.style &= ~WS_VISIBLE;
        HWND dialog = Own(glasstest::CreateTestDialog({FocusButton(), spec}, dialogSpec, owner));
        rendertest::PlaceInOwnSlot(dialog, SWP_NOACTIVATE | SWP_SHOWWINDOW);
        HWND toolbar = GetDlgItem(dialog, spec.id);
        FillToolbar(toolbar, withText);
        MakeGlass(dialog, GLASS_EVERY_CLASS, recorder, spec.id);
        rendertest::Repaint(dialog);
        return toolbar;
    }
};

TEST_F(ToolbarTest, CompositionOffPassesEveryMessageThrough)
{
    ASSERT_TRUE(glasstest::SetComposition(FALSE));
    glasstest::MessageRecorder recorder;
    HWND toolbar = MakeGlassToolbar(kToolbar, true, &recorder);
    ASSERT_EQ(reinterpret_cast<LONG_PTR>(GlassToolbarWndProc), GetWindowLongPtrW(toolbar, GWLP_WNDPROC));
    HDC dc = GetDC(toolbar);
    const std::vector<SentMessage> messages = {
        {"WM_PAINT", WM_PAINT, 0, 0},
        {"WM_ERASEBKGND", WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0},
        {"TB_SETHOTITEM", TB_SETHOTITEM, 0, 0},
        {"WM_MOUSEMOVE", WM_MOUSEMOVE, 0, MAKELPARAM(5, 5)},
    };
    ExpectPassedThrough(toolbar, recorder, messages);
    ReleaseDC(toolbar, dc);
    EXPECT_EQ(6, SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0));
}

TEST_F(ToolbarTest, CompositionOffLooksAsWithoutTheLibrary)
{
    glasstest::Pixels plain, glass;
    CaptureWithAndWithoutLibrary({kToolbar}, kToolbarId, FillWithText, &plain, &glass);
    ASSERT_FALSE(plain.Empty());
    EXPECT_EQ(plain.data, glass.data);
}

TEST_F(ToolbarTest, ButtonsInEachStateOnGlass)
{
    glasstest::MessageRecorder recorder;
    HWND toolbar = MakeGlassToolbar(kToolbar, false, &recorder);
    recorder.Clear();
    glasstest::Pixels pixels = Painted(toolbar);
    ASSERT_FALSE(pixels.Empty());
    EXPECT_FALSE(recorder.Received(WM_ERASEBKGND));
    EXPECT_FALSE(recorder.Received(WM_PAINT));

    for (int b = 0; b < kButtonCount; b++) {
        SCOPED_TRACE(testing::Message() << "button " << b);
        RECT rect = ButtonRect(toolbar, IndexOf(b));
        int cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
        // The image, centred: its own colour, opaque; grey at half its alpha
        // when disabled.
        UINT32 image = pixels.At(cx, cy);
        if (b == kDisabled) {
            EXPECT_NEAR(0x7F, image >> 24, 1);
            EXPECT_EQ(image >> 16 & 0xFF, image & 0xFF);
            EXPECT_EQ(image >> 8 & 0xFF, image & 0xFF);
        } else {
            EXPECT_EQ(kImageColors[b], image);
        }
        // Around the image: a theme background for hot, pressed and checked
        // buttons, clear glass for the others.
        BYTE around = pixels.Alpha(rect.left + 2, cy);
        if (b == kNormal || b == kDisabled) {
            EXPECT_EQ(0, around);
        } else {
            EXPECT_GT(around, 0);
        }
    }
    // Between the buttons, glass; the separator is the theme's line, one
    // opaque grey column (where the plain control draws it: DpiTest), the
    // rest of its place clear.
    RECT separator = ButtonRect(toolbar, 2);
    int cy = (separator.top + separator.bottom) / 2;
    int lines = 0;
    for (int x = separator.left; x < separator.right; x++) {
        UINT32 pixel = pixels.At(x, cy);
        if (pixel == 0)
            continue;
        lines++;
        EXPECT_EQ(0xFFu, pixel >> 24) << "column " << x;
        EXPECT_EQ(pixel >> 16 & 0xFF, pixel & 0xFF) << "column " << x;
        EXPECT_EQ(pixel >> 8 & 0xFF, pixel & 0xFF) << "column " << x;
    }
    EXPECT_EQ(1, lines);
    RECT last = ButtonRect(toolbar, IndexOf(kButtonCount - 1));
    EXPECT_EQ(0u, pixels.At(last.right + 4, cy));
}

TEST_F(ToolbarTest, TextIsGlowingThemeTextInTheButtonsState)
{
    glasstest::RecordThemeText(TRUE);
    HWND toolbar = MakeGlassToolbar(kToolbar, true);
    glasstest::ClearThemeTextCalls();
    Painted(toolbar);
    std::vector<glasstest::ThemeTextCall> calls = glasstest::ThemeTextCalls();
    glasstest::RecordThemeText(FALSE);
    const int states[] = {TS_NORMAL, TS_CHECKED, TS_PRESSED, TS_DISABLED, TS_HOT};
    for (int b = 0; b < kButtonCount; b++) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(kTexts[b])));
        const glasstest::ThemeTextCall *call = rendertest::FindText(calls, kTexts[b]);
        ASSERT_NE(nullptr, call);
        EXPECT_EQ(TP_BUTTON, call->partId);
        EXPECT_EQ(states[b], call->stateId);
        EXPECT_EQ(DWORD(DTT_COMPOSITED | DTT_GLOWSIZE), call->optionFlags & (DTT_COMPOSITED | DTT_GLOWSIZE));
        EXPECT_EQ(rendertest::ExpectedGlowSize(), call->glowSize);
        // Below the image, inside the button.
        RECT rect = ButtonRect(toolbar, IndexOf(b));
        EXPECT_GE(call->rect.top, rect.top + kImageSize);
        EXPECT_LE(call->rect.bottom, rect.bottom);
    }
}

// A disabled button's label on the backdrop is grey, as the plain control's
// is: its darkest letters are far lighter than an enabled button's.
TEST_F(ToolbarTest, DisabledLabelIsGrey)
{
    HWND toolbar = MakeGlassToolbar(kToolbar, true);
    glasstest::Pixels pixels = Painted(toolbar);
    ASSERT_FALSE(pixels.Empty());
    int darkest[kButtonCount];
    for (int b : {kNormal, kDisabled}) {
        RECT rect = ButtonRect(toolbar, IndexOf(b));
        darkest[b] = 0xFF;
        // Below the image: the label, over its glow.
        for (int y = rect.top + kImageSize + 3; y < rect.bottom && y < pixels.height; y++) {
            for (int x = rect.left; x < rect.right; x++) {
                if (pixels.Alpha(x, y) == 0xFF)
                    darkest[b] = std::min(darkest[b], int(pixels.At(x, y) >> 16 & 0xFF));
            }
        }
    }
    EXPECT_LT(darkest[kNormal], 0x40) << "no dark letters on the enabled button";
    EXPECT_GT(darkest[kDisabled], darkest[kNormal] + 0x30);
}

// An owner that answers the first notification with the default sees just
// that one, as without the library; one that asks for more gets the
// toolbar's own drawing, with its colours, made opaque.
TEST_F(ToolbarTest, OwnerCustomDraw)
{
    g_drawStages.clear();
    g_customDrawAnswer = CDRF_DODEFAULT;
    HWND toolbar = MakeGlassToolbar(kToolbar, false, NULL, CustomDrawOwner);
    g_drawStages.clear();
    Painted(toolbar);
    EXPECT_EQ(std::vector<DWORD>{CDDS_PREPAINT}, g_drawStages);
    Close(GetParent(toolbar));

    g_customDrawAnswer = CDRF_NOTIFYITEMDRAW;
    toolbar = MakeGlassToolbar(kToolbar, false, NULL, CustomDrawOwner);
    glasstest::Pixels pixels = Painted(toolbar);
    EXPECT_TRUE(rendered::AllOpaque(pixels));
    RECT rect = ButtonRect(toolbar, IndexOf(kNormal));
    EXPECT_EQ(0xFF00C0C0u, pixels.At((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));
    g_customDrawAnswer = CDRF_DODEFAULT;
}

}  // namespace
