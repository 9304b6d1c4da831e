// Tab control renderer: pass-through while composition is off; on glass the
// page frame, the tabs with their glowing labels and the clear page read
// back with alpha, controls placed over the tab control left as they paint
// themselves, and the opaque print of the tab styles it does not draw.
#include "rendered_controls.h"
#include "renderer_fixture.h"

#include <vssym32.h>

#include <string>

using rendered::SentMessage;

namespace {

const int kTabId = 100;
const int kStaticId = 101;
const int kListId = 102;
const glasstest::ControlSpec kTab = {WC_TABCONTROLW, NULL, WS_TABSTOP, 0, 10, 10, 150, 100, kTabId};
const wchar_t *const kLabels[] = {L"General", L"Details", L"Security"};

void FillTabs(HWND tab)
{
    for (int i = 0; i < 3; i++) {
        TCITEMW item = {};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<wchar_t *>(kLabels[i]);
        SendMessageW(tab, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
    }
    SendMessageW(tab, TCM_SETCURSEL, 1, 0);
}

RECT ItemRect(HWND tab, int index)
{
    RECT rect = {};
    SendMessageW(tab, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&rect));
    return rect;
}

class TabTest : public rendered::RenderedControlTest {
protected:
    HWND MakeGlassTab(const glasstest::ControlSpec &spec, glasstest::MessageRecorder *recorder = NULL,
                      UINT32 flags = GLASS_EVERY_CLASS)
    {
        HWND dialog = Dialog({FocusButton(), spec});
        HWND tab = GetDlgItem(dialog, spec.id);
        FillTabs(tab);
        MakeGlass(dialog, flags, recorder, spec.id);
        SetFocus(GetDlgItem(dialog, IDOK));
        rendertest::Repaint(dialog);
        return tab;
    }
};

TEST_F(TabTest, CompositionOffPassesEveryMessageThrough)
{
    ASSERT_TRUE(glasstest::SetComposition(FALSE));
    glasstest::MessageRecorder recorder;
    HWND tab = MakeGlassTab(kTab, &recorder);
    ASSERT_EQ(reinterpret_cast<LONG_PTR>(GlassTabWndProc), GetWindowLongPtrW(tab, GWLP_WNDPROC));
    HDC dc = GetDC(tab);
    const std::vector<SentMessage> messages = {
        {"WM_PAINT", WM_PAINT, 0, 0},
        {"WM_ERASEBKGND", WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0},
        {"TCM_SETCURSEL", TCM_SETCURSEL, 2, 0},
        {"WM_MOUSEMOVE", WM_MOUSEMOVE, 0, MAKELPARAM(5, 5)},
    };
    ExpectPassedThrough(tab, recorder, messages);
    ReleaseDC(tab, dc);
    // What the control answers reaches the caller unchanged.
    EXPECT_EQ(2, SendMessageW(tab, TCM_GETCURSEL, 0, 0));
    EXPECT_EQ(3, SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0));
}

TEST_F(TabTest, CompositionOffLooksAsWithoutTheLibrary)
{
    glasstest::Pixels plain, glass;
    for (DWORD style : {DWORD(WS_TABSTOP), DWORD(TCS_BUTTONS)}) {
        glasstest::ControlSpec spec = kTab;
        spec.style = style;
        CaptureWithAndWithoutLibrary({spec}, kTabId, FillTabs, &plain, &glass);
        ASSERT_FALSE(plain.Empty());
        EXPECT_EQ(plain.data, glass.data) << "style 0x" << std::hex << style;
    }
}

TEST_F(TabTest, OnlyAskedForByItsOwnFlag)
{
    struct Case {
        const char *name;
        UINT32 flags;
        bool taken;
    } cases[] = {
        {"GLASS_ALL_CONTROLS", GLASS_ALL_CONTROLS, false},
        {"GLASS_TAB", GLASS_TAB, true},
        {"GLASS_EVERY_CLASS", GLASS_EVERY_CLASS, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HWND dialog = Dialog({kTab});
        HWND tab = GetDlgItem(dialog, kTabId);
        MakeGlass(dialog, c.flags);
        EXPECT_EQ(c.taken, GetSubclassRecord(tab) != NULL);
        Close(dialog);
    }
}

// Frame and tabs opaque, the page inside the frame clear glass, each label
// drawn once as glowing theme text in its tab's state.
TEST_F(TabTest, FrameTabsAndLabelsOnClearGlass)
{
    glasstest::RecordThemeText(TRUE);
    glasstest::MessageRecorder recorder;
    HWND tab = MakeGlassTab(kTab, &recorder);
    glasstest::ClearThemeTextCalls();
    recorder.Clear();
    glasstest::Pixels pixels = Painted(tab);
    std::vector<glasstest::ThemeTextCall> calls = glasstest::ThemeTextCalls();
    glasstest::RecordThemeText(FALSE);
    ASSERT_FALSE(pixels.Empty());

    // The control's own erase never runs: it would paint over the controls
    // placed on it.
    EXPECT_FALSE(recorder.Received(WM_ERASEBKGND));
    EXPECT_FALSE(recorder.Received(WM_PAINT));

    RECT item = ItemRect(tab, 0);
    int frameTop = item.bottom;
    const int glow = rendertest::ExpectedGlowSize();
    // The page: clear glass inside the frame, below the labels' glow.
    for (int y = frameTop + glow; y < pixels.height - 2; y++) {
        for (int x = 2; x < pixels.width - 2; x++)
            ASSERT_EQ(0u, pixels.At(x, y)) << "at " << x << ", " << y;
    }
    // The frame: opaque in the edit-border colour, the selected tab's stretch
    // of its top line covered by the tab.
    UINT32 border = rendered::EditBorderArgb(tab);
    RECT selected = ItemRect(tab, 1);
    for (int y = frameTop + 1; y < pixels.height - 1; y++) {
        EXPECT_EQ(border, pixels.At(0, y)) << y;
        EXPECT_EQ(border, pixels.At(pixels.width - 1, y)) << y;
    }
    // (Near the labels their glow lightens the line.)
    RECT last = ItemRect(tab, 2);
    for (int x = 0; x < pixels.width; x++) {
        EXPECT_EQ(border, pixels.At(x, pixels.height - 1)) << x;
        if (x > last.right + glow) {
            EXPECT_EQ(border, pixels.At(x, frameTop)) << x;
        } else if (x > selected.left && x < selected.right - 1) {
            EXPECT_NE(border, pixels.At(x, frameTop) | 0x0F0F0F) << x;
        }
    }
    // The tabs are theme parts with alpha.
    for (int i = 0; i < 3; i++) {
        RECT r = ItemRect(tab, i);
        EXPECT_GT(pixels.Alpha((r.left + r.right) / 2, r.top + 2), 0) << "tab " << i;
    }

    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(kLabels[i])));
        int count = 0;
        for (const glasstest::ThemeTextCall &call : calls)
            count += call.text == kLabels[i];
        EXPECT_EQ(1, count);
        const glasstest::ThemeTextCall *call = rendertest::FindText(calls, kLabels[i]);
        ASSERT_NE(nullptr, call);
        EXPECT_EQ(TABP_TABITEM, call->partId);
        EXPECT_EQ(i == 1 ? TIS_SELECTED : TIS_NORMAL, call->stateId);
        EXPECT_EQ(DWORD(DTT_COMPOSITED | DTT_GLOWSIZE), call->optionFlags & (DTT_COMPOSITED | DTT_GLOWSIZE));
        EXPECT_EQ(glow, call->glowSize);
    }
}

// A static and a list view placed on the page paint as they would without
// the tab control under them, also when the tab control alone repaints.
TEST_F(TabTest, ControlsOverTheTabKeepTheirLook)
{
    const glasstest::ControlSpec text = {L"Static", L"Placed on the page", SS_LEFT, 0, 20, 40, 100, 10, kStaticId};
    const glasstest::ControlSpec list = {WC_LISTBOXW, NULL, WS_BORDER, 0, 20, 56, 100, 40, kListId};
    // The reference: the same two controls on a glass dialog without a tab.
    HWND reference = Dialog({FocusButton(), text, list});
    MakeGlass(reference);
    SetFocus(GetDlgItem(reference, IDOK));
    rendertest::Repaint(reference);
    glasstest::Pixels staticAlone = glasstest::CaptureControl(GetDlgItem(reference, kStaticId));
    glasstest::Pixels listAlone = glasstest::CaptureControl(GetDlgItem(reference, kListId));

    HWND dialog = Dialog({FocusButton(), kTab, text, list});
    HWND tab = GetDlgItem(dialog, kTabId);
    FillTabs(tab);
    MakeGlass(dialog, GLASS_EVERY_CLASS);
    SetFocus(GetDlgItem(dialog, IDOK));
    rendertest::Repaint(dialog);
    // The tab control repaints by itself, as when the cursor moves over it.
    InvalidateRect(tab, NULL, TRUE);
    UpdateWindow(tab);
    glasstest::PumpUntilIdle();
    glasstest::Pixels staticOver = glasstest::CaptureControl(GetDlgItem(dialog, kStaticId));
    glasstest::Pixels listOver = glasstest::CaptureControl(GetDlgItem(dialog, kListId));
    ASSERT_FALSE(staticAlone.Empty());
    EXPECT_EQ(staticAlone.data, staticOver.data);
    EXPECT_EQ(listAlone.data, listOver.data);
}

// Tabs the renderer does not draw print themselves, made opaque.
TEST_F(TabTest, OtherTabStylesPrintOpaque)
{
    for (DWORD style : {DWORD(TCS_BUTTONS), DWORD(TCS_BOTTOM), DWORD(TCS_VERTICAL | TCS_MULTILINE)}) {
        SCOPED_TRACE(testing::Message() << "style 0x" << std::hex << style);
        glasstest::ControlSpec spec = kTab;
        spec.style = style;
        HWND tab = MakeGlassTab(spec);
        glasstest::Pixels pixels = Painted(tab);
        EXPECT_TRUE(rendered::AllOpaque(pixels));
        EXPECT_EQ(0, rendered::RowsDiffer(pixels, rendered::PrintedOverWhite(tab), 0, pixels.height));
        Close(GetParent(tab));
    }
}

}  // namespace
