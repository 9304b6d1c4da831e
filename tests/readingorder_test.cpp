// Reading order on glass: a control that reads right to left
// (WS_EX_RTLREADING) has its caption drawn with DT_RTLREADING, as the
// platform documents for its controls; one that does not, without. Wine 8's
// plain button, static and link controls draw a mixed Hebrew and Latin
// caption the same with and without the style (while its DrawTextW orders
// it differently with DT_RTLREADING), so the reference is the documented
// flag on the caption's theme text call.
#include "renderer_fixture.h"

#include <commctrl.h>

using namespace rendertest;
using glasstest::ControlSpec;

namespace {

const WORD ID_CONTROL = 100;
#define MIXED_CAPTION L"\x05E9\x05DC\x05D5\x05DD abc 123"

void AddTab(HWND tab)
{
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<wchar_t *>(MIXED_CAPTION);
    SendMessageW(tab, TCM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

void AddToolbarButton(HWND toolbar)
{
    SendMessageW(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    TBBUTTON button = {};
    button.iBitmap = I_IMAGENONE;
    button.idCommand = 1;
    button.fsState = TBSTATE_ENABLED;
    button.fsStyle = BTNS_BUTTON | BTNS_SHOWTEXT | BTNS_AUTOSIZE;
    button.iString = reinterpret_cast<INT_PTR>(MIXED_CAPTION);
    SendMessageW(toolbar, TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&button));
    SendMessageW(toolbar, TB_AUTOSIZE, 0, 0);
}

struct ReadingCase {
    const char *name;
    ControlSpec spec;   // exStyle is set by the test
    const wchar_t *caption;
    void (*prepare)(HWND control);
};

const ReadingCase g_cases[] = {
    { "push button", { L"Button", MIXED_CAPTION, BS_PUSHBUTTON, 0, 10, 10, 100, 16, ID_CONTROL }, MIXED_CAPTION, NULL },
    { "check box", { L"Button", MIXED_CAPTION, BS_AUTOCHECKBOX, 0, 10, 10, 100, 12, ID_CONTROL }, MIXED_CAPTION, NULL },
    { "group box", { L"Button", MIXED_CAPTION, BS_GROUPBOX, 0, 10, 10, 100, 30, ID_CONTROL }, MIXED_CAPTION, NULL },
    { "static", { L"Static", MIXED_CAPTION, SS_LEFT, 0, 10, 10, 100, 10, ID_CONTROL }, MIXED_CAPTION, NULL },
    { "tab", { WC_TABCONTROLW, L"", 0, 0, 10, 10, 120, 40, ID_CONTROL }, MIXED_CAPTION, AddTab },
    { "link", { WC_LINK, L"<a>" MIXED_CAPTION L"</a>", 0, 0, 10, 10, 120, 12, ID_CONTROL }, MIXED_CAPTION, NULL },
    { "toolbar", { TOOLBARCLASSNAMEW, L"", TBSTYLE_FLAT | TBSTYLE_LIST | CCS_NORESIZE | CCS_NODIVIDER, 0, 10, 10,
                   150, 20, ID_CONTROL }, MIXED_CAPTION, AddToolbarButton },
};

class ReadingOrderTest : public RendererTest {};

TEST_F(ReadingOrderTest, CaptionReadsAsTheWindowReads)
{
    for (const ReadingCase &c : g_cases) {
        SCOPED_TRACE(c.name);
        for (DWORD exStyle : { DWORD(0), DWORD(WS_EX_RTLREADING) }) {
            SCOPED_TRACE(testing::Message() << "exStyle 0x" << std::hex << exStyle);
            ControlSpec spec = c.spec;
            spec.exStyle = exStyle;
            HWND dialog = Dialog({ spec });
            ASSERT_NE(nullptr, dialog);
            HWND control = GetDlgItem(dialog, ID_CONTROL);
            ASSERT_EQ(exStyle, DWORD(GetWindowLongW(control, GWL_EXSTYLE) & WS_EX_RTLREADING));
            if (c.prepare)
                c.prepare(control);
            ASSERT_TRUE(SubclassDialogForGlass(dialog, GLASS_EVERY_CLASS, 0));
            glasstest::RecordThemeText(TRUE);
            Painted(control);
            std::vector<glasstest::ThemeTextCall> calls = glasstest::ThemeTextCalls();
            glasstest::RecordThemeText(FALSE);
            Close(dialog);
            const glasstest::ThemeTextCall *call = FindText(calls, c.caption);
            ASSERT_NE(nullptr, call) << "the caption was not drawn";
            EXPECT_EQ(exStyle != 0, (call->textFlags & DT_RTLREADING) != 0);
        }
    }
}

}  // namespace
