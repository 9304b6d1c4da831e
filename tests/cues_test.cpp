// Keyboard cues on glass: focus rectangles and accelerator underlines follow
// the window's UI state (WM_UPDATEUISTATE, WM_QUERYUISTATE), as the
// platform documents for its controls. Wine 8 keeps no UI state (its
// WM_QUERYUISTATE answers 0 whatever was set) and its controls draw both
// cues whatever the state, so each control here gets the documented state
// keeping from a subclass under the library, and the reference is the state
// itself.
#include "renderer_fixture.h"

#include <commctrl.h>

#include <string>

using namespace rendertest;
using glasstest::ControlSpec;
using glasstest::Pixels;

namespace {

const WORD ID_CONTROL = 100;
const WORD ID_HOLDER = 99;

struct CueCase {
    const char *name;
    ControlSpec spec;
    const wchar_t *caption;   // the theme text that carries the accelerator, or NULL
    bool focusable;
    void (*prepare)(HWND control);
};

void AddTabs(HWND tab)
{
    for (const wchar_t *label : { L"&One", L"&Two" }) {
        TCITEMW item = {};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<wchar_t *>(label);
        SendMessageW(tab, TCM_INSERTITEMW, SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0), reinterpret_cast<LPARAM>(&item));
    }
}

const CueCase g_cases[] = {
    { "push button", { L"Button", L"&Save", BS_PUSHBUTTON | WS_TABSTOP, 0, 10, 10, 60, 16, ID_CONTROL }, L"&Save",
      true, NULL },
    { "check box", { L"Button", L"&Check", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 10, 10, 70, 12, ID_CONTROL },
      L"&Check", true, NULL },
    { "group box", { L"Button", L"&Group", BS_GROUPBOX, 0, 10, 10, 80, 30, ID_CONTROL }, L"&Group", false, NULL },
    { "static", { L"Static", L"&Label", SS_LEFT, 0, 10, 10, 60, 10, ID_CONTROL }, L"&Label", false, NULL },
    { "tab", { WC_TABCONTROLW, L"", WS_TABSTOP, 0, 10, 10, 100, 40, ID_CONTROL }, L"&One", true, AddTabs },
    { "link", { WC_LINK, L"<a>Open</a> here", WS_TABSTOP, 0, 10, 10, 80, 12, ID_CONTROL }, NULL, true, NULL },
};

const WPARAM g_states[] = { 0, UISF_HIDEFOCUS, UISF_HIDEACCEL, UISF_HIDEFOCUS | UISF_HIDEACCEL };

// The window's UI state as the platform keeps it: WM_UPDATEUISTATE sets
// (UIS_SET) or clears (UIS_CLEAR) the UISF_ bits in its high word, and
// WM_QUERYUISTATE answers them. Installed under the library, it answers the
// library's queries as the system would.
LRESULT CALLBACK UiStateProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
{
    WPARAM *state = reinterpret_cast<WPARAM *>(data);
    if (message == WM_QUERYUISTATE)
        return LRESULT(*state);
    if (message == WM_UPDATEUISTATE) {
        if (LOWORD(wParam) == UIS_SET)
            *state |= HIWORD(wParam);
        else if (LOWORD(wParam) == UIS_CLEAR)
            *state &= ~WPARAM(HIWORD(wParam));
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

class CuesTest : public RendererTest {
protected:
    // A glass dialog with the control and a button to hold the focus, every
    // class taken over.
    HWND CueDialog(const CueCase &c)
    {
        ControlSpec holder = { L"Button", L"other", BS_PUSHBUTTON | WS_TABSTOP, 0, 10, 70, 50, 14, ID_HOLDER };
        HWND dialog = Dialog({ c.spec, holder });
        if (!dialog)
            return NULL;
        HWND control = GetDlgItem(dialog, ID_CONTROL);
        if (c.prepare)
            c.prepare(control);
        m_state = 0;
        if (!SetWindowSubclass(control, UiStateProc, 1, reinterpret_cast<DWORD_PTR>(&m_state)))
            ADD_FAILURE() << "no UI state for the control";
        if (!SubclassDialogForGlass(dialog, GLASS_EVERY_CLASS, 0))
            ADD_FAILURE() << "SubclassDialogForGlass failed, error " << GetLastError();
        return dialog;
    }

    // The control's UI state set to hidden (UISF_ bits), the rest shown, as
    // the system hands a change down to every child.
    static void SetCues(HWND control, WPARAM hidden)
    {
        const WPARAM all = UISF_HIDEFOCUS | UISF_HIDEACCEL;
        if (all & ~hidden)
            SendMessageW(control, WM_UPDATEUISTATE, MAKEWPARAM(UIS_CLEAR, all & ~hidden), 0);
        if (hidden)
            SendMessageW(control, WM_UPDATEUISTATE, MAKEWPARAM(UIS_SET, hidden), 0);
    }

    WPARAM m_state = 0;
};

// For each control and each state: the accelerator's underline is drawn
// exactly while UISF_HIDEACCEL is clear (else the caption's theme text asks
// for DT_HIDEPREFIX), the focus rectangle exactly while UISF_HIDEFOCUS is
// clear.
TEST_F(CuesTest, FocusAndUnderlinesFollowTheUiState)
{
    for (const CueCase &c : g_cases) {
        SCOPED_TRACE(c.name);
        Pixels unfocused[4], focused[4];
        for (size_t s = 0; s < 4; s++) {
            SCOPED_TRACE(testing::Message() << "hidden 0x" << std::hex << g_states[s]);
            HWND dialog = CueDialog(c);
            ASSERT_NE(nullptr, dialog);
            HWND control = GetDlgItem(dialog, ID_CONTROL);
            SetCues(control, g_states[s]);
            ASSERT_EQ(LRESULT(g_states[s]), SendMessageW(control, WM_QUERYUISTATE, 0, 0))
                << "the state did not reach the control";
            SetFocus(GetDlgItem(dialog, ID_HOLDER));
            glasstest::RecordThemeText(TRUE);
            unfocused[s] = Painted(control);
            std::vector<glasstest::ThemeTextCall> calls = glasstest::ThemeTextCalls();
            glasstest::RecordThemeText(FALSE);
            if (c.focusable)
                focused[s] = PaintedWithFocus(control);
            Close(dialog);
            ASSERT_FALSE(unfocused[s].Empty());
            if (c.caption) {
                const glasstest::ThemeTextCall *call = FindText(calls, c.caption);
                ASSERT_NE(nullptr, call) << "the caption was not drawn";
                EXPECT_EQ((g_states[s] & UISF_HIDEACCEL) != 0, (call->textFlags & DT_HIDEPREFIX) != 0);
            }
            if (c.focusable) {
                ASSERT_FALSE(focused[s].Empty());
                EXPECT_EQ(!(g_states[s] & UISF_HIDEFOCUS), focused[s].data != unfocused[s].data)
                    << "focus rectangle shown against the state";
            }
        }
        // Wine's DrawTextW draws the underline whatever DT_HIDEPREFIX says,
        // so the text call's flags are what tells; hiding the focus changes
        // nothing while the control has none.
        EXPECT_TRUE(unfocused[0].data == unfocused[1].data) << "hiding focus changes an unfocused control";
    }
}

// Alt or Tab shows the cues again: the change reaches each control as
// WM_UPDATEUISTATE, and the control repaints with them at once.
TEST_F(CuesTest, ShownAgainAtOnceWhenTheStateChanges)
{
    for (const CueCase &c : g_cases) {
        if (!c.focusable)
            continue;
        SCOPED_TRACE(c.name);
        HWND dialog = CueDialog(c);
        ASSERT_NE(nullptr, dialog);
        HWND control = GetDlgItem(dialog, ID_CONTROL);
        // Another program may take the activation, and the focus with it,
        // at any pump: then the round is taken again. With the suite's
        // programs showing dialogs side by side that happened five times
        // running (within half a second).
        Pixels hidden, shown;
        for (int attempt = 0; attempt < 40; attempt++) {
            SetCues(control, UISF_HIDEFOCUS | UISF_HIDEACCEL);
            hidden = PaintedWithFocus(control);
            ASSERT_FALSE(hidden.Empty());
            SendMessageW(control, WM_UPDATEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
            glasstest::PumpUntilIdle();
            shown = glasstest::CaptureControl(control);
            if (GetFocus() == control)
                break;
        }
        ASSERT_EQ(control, GetFocus());
        EXPECT_TRUE(shown.data != hidden.data) << "the cues did not appear";
        Close(dialog);
    }
}

}  // namespace
