// Button renderer: theme states, text flags reaching DrawThemeTextEx, pixels
// read back with alpha, and the pass-through while composition is off.
#include "renderer_fixture.h"
#include "theme_part.h"

#include <vssym32.h>

#include <cmath>
#include <string>

using namespace rendertest;
using glasstest::ControlSpec;
using glasstest::Pixels;

namespace {

// ---- MapButtonThemeState --------------------------------------------------
struct StateCase {
    const char *name;
    // Window style of the button, with the BS_ type in its low bits and WS_DISABLED among the high
    // ones. The disabled look is derived from it, as there is no separate flag.
    LONG_PTR style;
    BOOL hot;
    BOOL pressed;   // BST_PUSHED: the mouse button or the space bar holds it down
    // As BM_GETCHECK reports it: 0 unchecked, 1 checked, 2 indeterminate. The table also has 3 and
    // -1 for values out of range.
    LRESULT checkState;
    int partId;
    // Whether the control holds the mouse capture. Rows for push buttons depend on it, while radio
    // and check rows must give the same result with or without it.
    BOOL captured;
    int expected;
};

const LONG_PTR DIS = WS_DISABLED;

// Radio and check states come in blocks of four, ordered normal, hot, pressed, disabled: unchecked
// 1 to 4, checked 5 to 8 and, for check boxes, mixed 9 to 12. So "check mixed pressed" is 8 + 3 =
// 11. An unknown check state gives 0 for a check box, but 1 for a radio button. A plain push
// button adds hot and captured to 1: one of them gives 2, both give 3, and disabled gives 4
// whatever else is set.
const StateCase g_stateCases[] = {
    // Push button: captured selects the pressed look, style bit 0 the default.
    { "push normal", BS_PUSHBUTTON, FALSE, FALSE, 0, 1, FALSE, 1 },
    { "push hot", BS_PUSHBUTTON, TRUE, FALSE, 0, 1, FALSE, 2 },
    { "push captured", BS_PUSHBUTTON, FALSE, FALSE, 0, 1, TRUE, 2 },
    { "push captured hot", BS_PUSHBUTTON, TRUE, FALSE, 0, 1, TRUE, 3 },
    { "push disabled wins", BS_PUSHBUTTON | DIS, TRUE, TRUE, 0, 1, TRUE, 4 },
    { "default push", BS_DEFPUSHBUTTON, FALSE, FALSE, 0, 1, FALSE, 5 },
    { "default push hot", BS_DEFPUSHBUTTON, TRUE, FALSE, 0, 1, FALSE, 2 },
    { "default push pressed", BS_DEFPUSHBUTTON, TRUE, FALSE, 0, 1, TRUE, 3 },
    { "default push dragged off", BS_DEFPUSHBUTTON, FALSE, FALSE, 0, 1, TRUE, 2 },
    { "push ignores pressed and check", BS_PUSHBUTTON, FALSE, TRUE, 1, 1, FALSE, 1 },
    // Push-like check boxes and radio buttons: push states, pressed while
    // checked; bit 0 of their type is not the default look.
    { "push-like checked", BS_AUTOCHECKBOX | BS_PUSHLIKE, FALSE, FALSE, 1, 1, FALSE, 3 },
    { "push-like checked hot", BS_AUTORADIOBUTTON | BS_PUSHLIKE, TRUE, FALSE, 1, 1, FALSE, 3 },
    { "push-like unchecked", BS_AUTOCHECKBOX | BS_PUSHLIKE, FALSE, FALSE, 0, 1, FALSE, 1 },
    { "push-like mixed", BS_AUTO3STATE | BS_PUSHLIKE, FALSE, FALSE, 2, 1, FALSE, 1 },
    { "push-like unchecked hot", BS_3STATE | BS_PUSHLIKE, TRUE, FALSE, 0, 1, FALSE, 2 },
    { "push-like checked disabled", BS_AUTOCHECKBOX | BS_PUSHLIKE | DIS, FALSE, FALSE, 1, 1, FALSE, 4 },
    // Radio button: pressed selects the pressed look, captured is unused.
    { "radio unchecked", BS_AUTORADIOBUTTON, FALSE, FALSE, 0, 2, FALSE, 1 },
    { "radio unchecked hot", BS_AUTORADIOBUTTON, TRUE, FALSE, 0, 2, FALSE, 2 },
    { "radio unchecked pressed", BS_AUTORADIOBUTTON, TRUE, TRUE, 0, 2, FALSE, 3 },
    { "radio unchecked disabled", BS_AUTORADIOBUTTON | DIS, TRUE, TRUE, 0, 2, FALSE, 4 },
    { "radio ignores capture", BS_AUTORADIOBUTTON, FALSE, FALSE, 0, 2, TRUE, 1 },
    { "radio checked", BS_AUTORADIOBUTTON, FALSE, FALSE, 1, 2, FALSE, 5 },
    { "radio checked hot", BS_AUTORADIOBUTTON, TRUE, FALSE, 1, 2, FALSE, 6 },
    { "radio checked pressed", BS_AUTORADIOBUTTON, FALSE, TRUE, 1, 2, FALSE, 7 },
    { "radio checked disabled", BS_AUTORADIOBUTTON | DIS, FALSE, TRUE, 1, 2, FALSE, 8 },
    { "radio indeterminate", BS_AUTORADIOBUTTON, TRUE, TRUE, 2, 2, FALSE, 1 },
    { "radio indeterminate disabled", BS_AUTORADIOBUTTON | DIS, FALSE, FALSE, 2, 2, FALSE, 1 },
    // Check box: the same rows, and the mixed states.
    { "check unchecked", BS_AUTOCHECKBOX, FALSE, FALSE, 0, 3, FALSE, 1 },
    { "check unchecked hot", BS_AUTOCHECKBOX, TRUE, FALSE, 0, 3, FALSE, 2 },
    { "check unchecked pressed", BS_AUTOCHECKBOX, FALSE, TRUE, 0, 3, FALSE, 3 },
    { "check unchecked disabled", BS_AUTOCHECKBOX | DIS, TRUE, TRUE, 0, 3, FALSE, 4 },
    { "check checked", BS_AUTOCHECKBOX, FALSE, FALSE, 1, 3, TRUE, 5 },
    { "check checked hot", BS_AUTOCHECKBOX, TRUE, FALSE, 1, 3, FALSE, 6 },
    { "check checked pressed", BS_AUTOCHECKBOX, TRUE, TRUE, 1, 3, FALSE, 7 },
    { "check checked disabled", BS_AUTOCHECKBOX | DIS, FALSE, FALSE, 1, 3, FALSE, 8 },
    { "check mixed", BS_AUTO3STATE, FALSE, FALSE, 2, 3, FALSE, 9 },
    { "check mixed hot", BS_AUTO3STATE, TRUE, FALSE, 2, 3, FALSE, 10 },
    { "check mixed pressed", BS_AUTO3STATE, TRUE, TRUE, 2, 3, FALSE, 11 },
    { "check mixed disabled", BS_AUTO3STATE | DIS, TRUE, TRUE, 2, 3, FALSE, 12 },
    { "check state 3", BS_AUTO3STATE, FALSE, FALSE, 3, 3, FALSE, 0 },
    { "check state -1", BS_AUTOCHECKBOX, FALSE, FALSE, -1, 3, FALSE, 0 },
    // Group box: the style alone.
    { "group", BS_GROUPBOX, TRUE, TRUE, 1, 4, TRUE, 1 },
    { "group disabled", BS_GROUPBOX | DIS, FALSE, FALSE, 0, 4, FALSE, 2 },
    // Parts without states.
    { "part 0", BS_PUSHBUTTON, TRUE, TRUE, 1, 0, TRUE, 0 },
    { "part 5", BS_PUSHBUTTON, FALSE, FALSE, 0, 5, FALSE, 0 },
};

// A plain TEST without the window fixture: the mapping works on its arguments alone, so no control
// or theme is needed.
TEST(MapButtonThemeState, EveryRowOfTheTable)
{
    for (const StateCase &c : g_stateCases) {
        EXPECT_EQ(c.expected, MapButtonThemeState(c.style, c.hot, c.pressed, c.checkState, c.partId, c.captured))
            << c.name;
    }
}

// ---- Fixture ----------------------------------------------------------------
const WORD ID_FIRST = 100;

class ButtonTest : public RendererTest {
protected:
    // The theme's content rectangle of a part for the control's client area.
    static RECT ContentRect(HWND control, int part, int state)
    {
        // Content starts empty and is returned that way when the module or the theme class cannot
        // be opened.
        RECT client, content = {};
        GetClientRect(control, &client);
        ThemeBinding theme;
        if (theme.Load()) {
            HTHEME hTheme = theme.OpenThemeData(control, L"Button");
            if (hTheme) {
                // The state matters as well as the part, so callers pass the state that was
                // recorded for the text they compare with.
                theme.GetThemeBackgroundContentRect(hTheme, NULL, part, state, &client, &content);
                theme.CloseThemeData(hTheme);
            }
        }
        return content;
    }

    static int GlyphSize(HWND control, int part) { return ThemePartTrueWidth(control, L"Button", part, 13); }

    // The pixel positions where two captures of one control differ.
    static std::vector<POINT> Differences(const Pixels &a, const Pixels &b)
    {
        std::vector<POINT> points;
        // Captures of different size also give an empty list. That fails callers that require a
        // difference, but a caller expecting none would have to compare the sizes itself.
        if (a.width != b.width || a.height != b.height)
            return points;
        for (int y = 0; y < a.height; y++) {
            for (int x = 0; x < a.width; x++) {
                if (a.At(x, y) != b.At(x, y))
                    points.push_back(POINT{ x, y });
            }
        }
        return points;
    }

    // A second control that can hold the focus.
    static ControlSpec FocusHolder()
    {
        // The id 99 lies below ID_FIRST and cannot collide with the controls under test, and y =
        // 120 puts the button below them.
        return ControlSpec{ L"Button", L"other", BS_PUSHBUTTON | WS_TABSTOP, 0, 5, 120, 60, 14, 99 };
    }
};

// ---- Text flags --------------------------------------------------------------
struct AlignCase {
    // Alignment bits alone. The test adds the button type and, for the second half of its cases,
    // BS_MULTILINE.
    DWORD style;
    DWORD singleLine;   // flags without BS_MULTILINE
    DWORD multiLine;    // flags with BS_MULTILINE
};

// The expected values are DrawText flags. BS_RIGHT | BS_BOTTOM gives DT_SINGLELINE 0x20 +
// DT_BOTTOM 0x08 + DT_RIGHT 0x02 = 0x2A. With BS_MULTILINE, DT_WORDBREAK 0x10 replaces
// DT_SINGLELINE, giving 0x1A. Without vertical bits the text is centred vertically, so style 0
// gives 0x24, the same as BS_VCENTER. BS_CENTER is BS_LEFT and BS_RIGHT together, so the mapping
// has to treat the pair as a value of its own.
const AlignCase g_alignCases[] = {
    { 0, 0x24, 0x14 },
    { BS_LEFT, 0x24, 0x14 },
    { BS_RIGHT, 0x26, 0x16 },
    { BS_CENTER, 0x25, 0x15 },
    { BS_TOP, 0x20, 0x10 },
    { BS_LEFT | BS_TOP, 0x20, 0x10 },
    { BS_RIGHT | BS_TOP, 0x22, 0x12 },
    { BS_CENTER | BS_TOP, 0x21, 0x11 },
    { BS_BOTTOM, 0x28, 0x18 },
    { BS_LEFT | BS_BOTTOM, 0x28, 0x18 },
    { BS_RIGHT | BS_BOTTOM, 0x2A, 0x1A },
    { BS_CENTER | BS_BOTTOM, 0x29, 0x19 },
    { BS_VCENTER, 0x24, 0x14 },
    { BS_LEFT | BS_VCENTER, 0x24, 0x14 },
    { BS_RIGHT | BS_VCENTER, 0x26, 0x16 },
    { BS_CENTER | BS_VCENTER, 0x25, 0x15 },
};

TEST_F(ButtonTest, CheckPathTextFlagsForEveryAlignment)
{
    std::vector<ControlSpec> controls;
    std::vector<std::wstring> captions;
    const size_t count = sizeof(g_alignCases) / sizeof(g_alignCases[0]);
    // All captions are stored before the next loop takes pointers into them. Filling both vectors
    // in one loop would let captions reallocate and leave earlier c_str() pointers dangling.
    for (size_t i = 0; i < 2 * count; i++)
        captions.push_back(L"align " + std::to_wstring(i));
    for (size_t i = 0; i < 2 * count; i++) {
        // The 16 rows are used twice: i = 2 is the BS_RIGHT row on one line, i = 18 the same row
        // with BS_MULTILINE.
        DWORD style = g_alignCases[i % count].style | (i >= count ? BS_MULTILINE : 0);
        // Radio buttons for half of the cases: the same path, another part.
        style |= (i % 2) ? BS_AUTORADIOBUTTON : BS_AUTOCHECKBOX;
        // Four columns and eight rows. The last control starts at (290, 159) and ends at (380,
        // 179), inside the 390 by 185 dialog, so none is clipped away.
        controls.push_back(ControlSpec{ L"Button", captions[i].c_str(), style, 0, short(5 + (i % 4) * 95),
                                        short(5 + (i / 4) * 22), 90, 20, WORD(ID_FIRST + i) });
    }
    glasstest::DialogSpec spec;
    spec.cx = 390;
    spec.cy = 185;
    HWND dialog = GlassDialog(controls, spec);
    ASSERT_NE(nullptr, dialog);

    // Recording starts after the dialog is made and covers the paints below. The calls are fetched
    // before it is switched off.
    glasstest::RecordThemeText(TRUE);
    for (size_t i = 0; i < 2 * count; i++)
        Painted(GetDlgItem(dialog, WORD(ID_FIRST + i)));
    std::vector<glasstest::ThemeTextCall> calls = glasstest::ThemeTextCalls();
    glasstest::RecordThemeText(FALSE);

    const int glow = ExpectedGlowSize();
    for (size_t i = 0; i < 2 * count; i++) {
        // The captions are unique, so the text alone ties a recorded call to its case, whatever
        // the order of painting.
        const glasstest::ThemeTextCall *call = FindText(calls, captions[i]);
        ASSERT_NE(nullptr, call) << "no theme text for case " << i;
        const AlignCase &c = g_alignCases[i % count];
        // The second half of the cases has BS_MULTILINE and therefore reads the other column of
        // the same row.
        EXPECT_EQ(i >= count ? c.multiLine : c.singleLine, call->textFlags) << "case " << i << " style " << std::hex
                                                                             << c.style;
        EXPECT_EQ((i % 2) ? BP_RADIOBUTTON : BP_CHECKBOX, call->partId) << "case " << i;
        // An exact comparison: the caption must be drawn for a composited surface with a glow, and
        // with no further option such as a text colour.
        EXPECT_EQ(DWORD(DTT_COMPOSITED | DTT_GLOWSIZE), call->optionFlags);
        EXPECT_EQ(glow, call->glowSize);
    }
}

TEST_F(ButtonTest, PushAndGroupBoxTextFlagsAndStates)
{
    HWND dialog = GlassDialog({
        { L"Button", L"push", BS_PUSHBUTTON | BS_LEFT | BS_TOP | BS_MULTILINE, 0, 5, 5, 60, 14, ID_FIRST },
        { L"Button", L"group", BS_GROUPBOX, 0, 5, 25, 80, 40, ID_FIRST + 1 },
        { L"Button", L"off group", BS_GROUPBOX | WS_DISABLED, 0, 90, 25, 80, 40, ID_FIRST + 2 },
        { L"Button", L"default", BS_DEFPUSHBUTTON, 0, 70, 5, 60, 14, IDOK },
    });
    ASSERT_NE(nullptr, dialog);
    glasstest::RecordThemeText(TRUE);
    // One control is asked for, yet the lookups below need the captions of all four, so its
    // siblings have to paint while recording is on as well.
    Painted(GetDlgItem(dialog, ID_FIRST));
    std::vector<glasstest::ThemeTextCall> calls = glasstest::ThemeTextCalls();
    glasstest::RecordThemeText(FALSE);

    // The push path ignores alignment and multi-line bits.
    const glasstest::ThemeTextCall *push = FindText(calls, L"push");
    ASSERT_NE(nullptr, push);
    // The style asks for left, top and several lines, and none of this may reach the text call.
    EXPECT_EQ(DWORD(DT_CENTER | DT_VCENTER | DT_SINGLELINE), push->textFlags);
    EXPECT_EQ(BP_PUSHBUTTON, push->partId);
    // Compared for the state in which the caption was really drawn, since a theme may define
    // different content margins per state.
    RECT content = ContentRect(GetDlgItem(dialog, ID_FIRST), BP_PUSHBUTTON, push->stateId);
    EXPECT_TRUE(EqualRect(&content, &push->rect));

    const glasstest::ThemeTextCall *def = FindText(calls, L"default");
    ASSERT_NE(nullptr, def);
    EXPECT_EQ(PBS_DEFAULTED, def->stateId);

    const glasstest::ThemeTextCall *group = FindText(calls, L"group");
    ASSERT_NE(nullptr, group);
    // No alignment flag at all: the caption stands at the left and top of its rectangle.
    EXPECT_EQ(DWORD(DT_SINGLELINE), group->textFlags);
    EXPECT_EQ(BP_GROUPBOX, group->partId);
    EXPECT_EQ(GBS_NORMAL, group->stateId);
    const glasstest::ThemeTextCall *disabled = FindText(calls, L"off group");
    ASSERT_NE(nullptr, disabled);
    EXPECT_EQ(GBS_DISABLED, disabled->stateId);
}

TEST_F(ButtonTest, LeftTextCheckBoxEndsItsTextBeforeTheGlyph)
{
    HWND dialog = GlassDialog({
        { L"Button", L"left text", BS_AUTOCHECKBOX | BS_LEFTTEXT, 0, 5, 5, 90, 12, ID_FIRST },
        { L"Button", L"right text", BS_AUTOCHECKBOX, 0, 5, 20, 90, 12, ID_FIRST + 1 },
    });
    ASSERT_NE(nullptr, dialog);
    glasstest::RecordThemeText(TRUE);
    Painted(GetDlgItem(dialog, ID_FIRST));
    std::vector<glasstest::ThemeTextCall> calls = glasstest::ThemeTextCalls();
    glasstest::RecordThemeText(FALSE);

    HWND left = GetDlgItem(dialog, ID_FIRST);
    int glyph = GlyphSize(left, BP_CHECKBOX);
    const glasstest::ThemeTextCall *leftText = FindText(calls, L"left text");
    ASSERT_NE(nullptr, leftText);
    RECT content = ContentRect(left, BP_CHECKBOX, leftText->stateId);
    EXPECT_EQ(content.left, leftText->rect.left);
    EXPECT_EQ(content.right - (glyph + glyph / 4 + 3), leftText->rect.right);

    const glasstest::ThemeTextCall *rightText = FindText(calls, L"right text");
    ASSERT_NE(nullptr, rightText);
    content = ContentRect(GetDlgItem(dialog, ID_FIRST + 1), BP_CHECKBOX, rightText->stateId);
    EXPECT_EQ(content.left + glyph + glyph / 4 + 3, rightText->rect.left);
    EXPECT_EQ(content.right, rightText->rect.right);
}

// ---- States drawn through a real paint -----------------------------------------
enum StateAction { NOTHING, PRESS, SPACE, FOCUS, HOVER, CAPTURE };

// One row sets up a real control, brings it into a condition with an action, and names the part,
// state and flags that its caption must be drawn with.
struct PaintedStateCase {
    const char *name;
    DWORD style;
    LRESULT check;      // set with BM_SETCHECK
    // Carried out by the test after the check state is set and before the capture is taken.
    StateAction action;
    int part;
    int state;
    DWORD flags;        // of the caption's theme text
};

const DWORD PUSH_FLAGS = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
// No horizontal flag, which means left-aligned: the rows of check boxes and radio buttons here set
// no alignment style.
const DWORD CHECK_FLAGS = DT_VCENTER | DT_SINGLELINE;

const PaintedStateCase g_paintedStates[] = {
    { "check box checked", BS_AUTOCHECKBOX, BST_CHECKED, NOTHING, BP_CHECKBOX, CBS_CHECKEDNORMAL, CHECK_FLAGS },
    { "three-state mixed", BS_AUTO3STATE, BST_INDETERMINATE, NOTHING, BP_CHECKBOX, CBS_MIXEDNORMAL, CHECK_FLAGS },
    { "radio checked", BS_AUTORADIOBUTTON, BST_CHECKED, NOTHING, BP_RADIOBUTTON, RBS_CHECKEDNORMAL, CHECK_FLAGS },
    { "disabled checked", BS_AUTOCHECKBOX | WS_DISABLED, BST_CHECKED, NOTHING, BP_CHECKBOX, CBS_CHECKEDDISABLED,
      CHECK_FLAGS },
    { "disabled unchecked", BS_AUTOCHECKBOX | WS_DISABLED, BST_UNCHECKED, NOTHING, BP_CHECKBOX,
      CBS_UNCHECKEDDISABLED, CHECK_FLAGS },
    { "disabled radio", BS_AUTORADIOBUTTON | WS_DISABLED, BST_UNCHECKED, NOTHING, BP_RADIOBUTTON,
      RBS_UNCHECKEDDISABLED, CHECK_FLAGS },
    // The focus alone is not the pressed look.
    { "focused check box", BS_AUTOCHECKBOX, BST_UNCHECKED, FOCUS, BP_CHECKBOX, CBS_UNCHECKEDNORMAL, CHECK_FLAGS },
    { "focused radio checked", BS_AUTORADIOBUTTON, BST_CHECKED, FOCUS, BP_RADIOBUTTON, RBS_CHECKEDNORMAL,
      CHECK_FLAGS },
    { "pressed check box", BS_AUTOCHECKBOX, BST_UNCHECKED, PRESS, BP_CHECKBOX, CBS_UNCHECKEDPRESSED, CHECK_FLAGS },
    { "pressed radio checked", BS_AUTORADIOBUTTON, BST_CHECKED, PRESS, BP_RADIOBUTTON, RBS_CHECKEDPRESSED,
      CHECK_FLAGS },
    { "pressed mixed", BS_3STATE, BST_INDETERMINATE, PRESS, BP_CHECKBOX, CBS_MIXEDPRESSED, CHECK_FLAGS },
    { "check box held by the space bar", BS_AUTOCHECKBOX, BST_CHECKED, SPACE, BP_CHECKBOX, CBS_CHECKEDPRESSED,
      CHECK_FLAGS },
    { "push held by the space bar", BS_PUSHBUTTON, BST_UNCHECKED, SPACE, BP_PUSHBUTTON, PBS_PRESSED, PUSH_FLAGS },
    { "hot check box", BS_AUTOCHECKBOX, BST_UNCHECKED, HOVER, BP_CHECKBOX, CBS_UNCHECKEDHOT, CHECK_FLAGS },
    { "hot push", BS_PUSHBUTTON, BST_UNCHECKED, HOVER, BP_PUSHBUTTON, PBS_HOT, PUSH_FLAGS },
    { "captured push", BS_PUSHBUTTON, BST_UNCHECKED, CAPTURE, BP_PUSHBUTTON, PBS_PRESSED, PUSH_FLAGS },
    { "default push", BS_DEFPUSHBUTTON, BST_UNCHECKED, NOTHING, BP_PUSHBUTTON, PBS_DEFAULTED, PUSH_FLAGS },
    { "disabled push", BS_PUSHBUTTON | WS_DISABLED, BST_UNCHECKED, NOTHING, BP_PUSHBUTTON, PBS_DISABLED, PUSH_FLAGS },
    // Push-like check boxes and radio buttons: push buttons, pressed while
    // checked, a narrow one with its caption centred on the button.
    { "push-like check box checked", BS_AUTOCHECKBOX | BS_PUSHLIKE, BST_CHECKED, NOTHING, BP_PUSHBUTTON,
      PBS_PRESSED, PUSH_FLAGS },
    { "push-like radio unchecked", BS_AUTORADIOBUTTON | BS_PUSHLIKE, BST_UNCHECKED, NOTHING, BP_PUSHBUTTON,
      PBS_NORMAL, PUSH_FLAGS },
    { "push-like three-state focused", BS_AUTO3STATE | BS_PUSHLIKE, BST_UNCHECKED, FOCUS, BP_PUSHBUTTON,
      PBS_NORMAL, PUSH_FLAGS },
    { "narrow push-like check box", BS_CHECKBOX | BS_PUSHLIKE, BST_CHECKED, NOTHING, BP_PUSHBUTTON, PBS_PRESSED,
      PUSH_FLAGS },
};

// A Button theme part drawn alone over clear pixels into a surface of size w x h.
Pixels PartAlone(HWND control, int part, int state, int w, int h)
{
    return ThemePartAlone(control, L"Button", part, state, w, h);
}

// Of the part's states, the one whose picture the capture shows at (x, y)
// most faithfully; pixels inside skip (the caption) do not count.
int PartStateShown(HWND control, const Pixels &capture, int part, int x, int y, int w, int h, const RECT &skip)
{
    // Starting at 0 with a strict comparison below, the function returns -1 when no pixel matches,
    // and the lowest state when several match equally well.
    int best = -1, bestScore = 0;
    // State numbers run from 1 without gaps: up to PBS_DEFAULTED for push buttons,
    // RBS_CHECKEDDISABLED for radio buttons and CBS_MIXEDDISABLED for check boxes.
    int last = PBS_DEFAULTED;
    if (part == BP_CHECKBOX)
        last = CBS_MIXEDDISABLED;
    else if (part == BP_RADIOBUTTON)
        last = RBS_CHECKEDDISABLED;
    for (int state = 1; state <= last; state++) {
        Pixels reference = PartAlone(control, part, state, w, h);
        int score = 0;
        for (int j = 0; j < reference.height; j++) {
            for (int i = 0; i < reference.width; i++) {
                // Reference pixel (i, j) lies over capture pixel (x + i, y + j). Positions beyond
                // the capture are skipped as well, since there is nothing to read there.
                POINT p = { x + i, y + j };
                if (PtInRect(&skip, p) || p.x >= capture.width || p.y >= capture.height)
                    continue;
                // A match needs equal colour and equal alpha. Counting matches, instead of
                // demanding a full match, lets a glow or a stray caption pixel differ without
                // spoiling the result.
                score += capture.At(p.x, p.y) == reference.At(i, j) ? 1 : 0;
            }
        }
        if (score > bestScore) {
            best = state;
            bestScore = score;
        }
    }
    return best;
}

// Whether two states of a part look alike in this theme (then a capture
// cannot tell them apart).
bool StatesLookAlike(HWND control, int part, int a, int b, int w, int h)
{
    // Needed because PartStateShown names the lowest of several identical states: if states 1 and
    // 5 look the same, a capture of 5 is reported as 1, which must not count as an error.
    return PartAlone(control, part, a, w, h).data == PartAlone(control, part, b, w, h).data;
}

TEST_F(ButtonTest, StatesAsTheControlHoldsThem)
{
    for (const PaintedStateCase &c : g_paintedStates) {
        SCOPED_TRACE(c.name);
        // The row's name selects the width: a name starting with "narrow" makes the button 10
        // dialog units wide instead of 70.
        bool narrow = std::string(c.name).find("narrow") == 0;
        HWND dialog = GlassDialog({ { L"Button", L"6", c.style | WS_TABSTOP, 0, 10, 10, short(narrow ? 10 : 70), 14,
                                      ID_FIRST },
                                    FocusHolder() });
        ASSERT_NE(nullptr, dialog);
        HWND control = GetDlgItem(dialog, ID_FIRST);
        // The focus starts on the other button, so the control under test has it only where the
        // FOCUS action asks for it.
        SetFocus(GetDlgItem(dialog, 99));
        SendMessageW(control, BM_SETCHECK, WPARAM(c.check), 0);
        RECT window;
        // In screen coordinates, as SetCursorPos needs them.
        GetWindowRect(control, &window);
        if (c.action == PRESS)
            SendMessageW(control, BM_SETSTATE, TRUE, 0);
        // No key-up follows, so the button stays pushed while it is painted.
        if (c.action == SPACE)
            SendMessageW(control, WM_KEYDOWN, VK_SPACE, 0x00390001);
        // CAPTURE moves the cursor too: a captured push button without the mouse over it maps to
        // the hot look, as "push captured" in the first table shows, not to PBS_PRESSED.
        if (c.action == HOVER || c.action == CAPTURE)
            SetCursorPos((window.left + window.right) / 2, (window.top + window.bottom) / 2);
        if (c.action == CAPTURE)
            SetCapture(control);

        glasstest::RecordThemeText(TRUE);
        Pixels pixels = c.action == FOCUS ? PaintedWithFocus(control) : Painted(control);
        std::vector<glasstest::ThemeTextCall> calls = glasstest::ThemeTextCalls();
        glasstest::RecordThemeText(FALSE);
        // Capture and cursor are put back before the first ASSERT, which may leave the test early
        // and would otherwise carry them over into other tests.
        if (GetCapture() == control)
            ReleaseCapture();
        ParkCursor();
        ASSERT_FALSE(pixels.Empty());

        const glasstest::ThemeTextCall *call = FindText(calls, L"6");
        ASSERT_NE(nullptr, call) << "no caption";
        EXPECT_EQ(c.part, call->partId);
        EXPECT_EQ(c.state, call->stateId);
        EXPECT_EQ(c.flags, call->textFlags);
        // The part itself is drawn in that state: the whole button (its
        // caption left out), or the glyph at the left edge.
        int x = 0, y = 0, w = pixels.width, h = pixels.height;
        // Passed on as the area to skip: caption pixels belong to no reference picture of the part
        // and would lower the score of the right state.
        RECT caption = call->rect;
        if (c.part == BP_PUSHBUTTON) {
            RECT content = ContentRect(control, BP_PUSHBUTTON, call->stateId);
            EXPECT_TRUE(EqualRect(&content, &call->rect)) << "the caption is not on the whole button";
        } else {
            // The glyph is compared as a square at the left edge, centred vertically: in a control
            // 23 pixels high a glyph of 13 starts at y = 5.
            w = h = GlyphSize(control, c.part);
            y = (pixels.height - h) / 2;
            // The caption lies beside the glyph. An empty rectangle contains no point, so every
            // glyph pixel counts.
            SetRectEmpty(&caption);
        }
        int shown = PartStateShown(control, pixels, c.part, x, y, w, h, caption);
        // Another state is accepted only if the theme draws it exactly like the expected one.
        if (shown != c.state) {
            EXPECT_TRUE(StatesLookAlike(control, c.part, shown, c.state, w, h))
                << "the part is drawn in state " << shown;
        }
        // Every row gets a dialog of its own, so no check, pushed or focus state is left over for
        // the next.
        Close(dialog);
    }
}

// ---- Images --------------------------------------------------------------------
// A solid bitmap, and an icon of one colour, for BM_SETIMAGE.
const COLORREF IMAGE_COLOR = RGB(0, 160, 0);

// The caller owns the bitmap and must delete it, after the last control showing it is gone.
HBITMAP SolidBitmap(int width, int height, COLORREF color)
{
    HDC screen = GetDC(NULL);
    HDC dc = CreateCompatibleDC(screen);
    // Made compatible with the screen and not with the memory DC: a new memory DC holds a
    // monochrome bitmap, and one compatible with it would lose the colour.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(color);
    RECT all = { 0, 0, width, height };
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    // The bitmap must be out of the DC before it is returned, because a bitmap can be selected
    // into just one DC at a time.
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(NULL, screen);
    return bitmap;
}

HICON SolidIcon(int size, COLORREF color)
{
    ICONINFO info = {};
    info.fIcon = TRUE;
    info.hbmColor = SolidBitmap(size, size, color);
    // Created without bits, so its contents are undefined until the PatBlt below fills them.
    info.hbmMask = CreateBitmap(size, size, 1, 1, NULL);
    HDC dc = CreateCompatibleDC(NULL);
    HGDIOBJ old = SelectObject(dc, info.hbmMask);
    PatBlt(dc, 0, 0, size, size, BLACKNESS);   // AND mask 0: the colour shows everywhere
    SelectObject(dc, old);
    DeleteDC(dc);
    // The icon gets copies of both bitmaps, so the originals are deleted right after. The caller
    // frees the icon with DestroyIcon.
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return icon;
}

// The bounding box of the pixels of one colour (alpha ignored).
RECT ColorBounds(const Pixels &pixels, COLORREF color)
{
    // The top byte is masked off here and in the comparison, because images painted by GDI do not
    // carry a dependable alpha.
    const UINT32 rgb = ColorRefToArgb(color) & 0x00FFFFFFu;
    return PixelBounds(pixels, [&](int x, int y) { return (pixels.At(x, y) & 0x00FFFFFFu) == rgb; });
}

TEST_F(ButtonTest, ImageButtonsShowTheirImageWhereThePlainControlDoes)
{
    struct ImageCase {
        const char *name;
        DWORD style;
    } cases[] = {
        { "bitmap push", BS_PUSHBUTTON | BS_BITMAP },
        { "icon push", BS_PUSHBUTTON | BS_ICON },
        { "bitmap push at the left top", BS_PUSHBUTTON | BS_BITMAP | BS_LEFT | BS_TOP },
        { "icon push-like radio", BS_AUTORADIOBUTTON | BS_PUSHLIKE | BS_ICON },
        { "bitmap check box", BS_AUTOCHECKBOX | BS_BITMAP },
        { "icon check box, centred", BS_AUTOCHECKBOX | BS_ICON | BS_CENTER },
    };
    // The images are made once and shared by all controls, so they are deleted after the loop,
    // when the dialogs are closed. Their sizes differ from each other and from the button's.
    HBITMAP bitmap = SolidBitmap(14, 9, IMAGE_COLOR);
    HICON icon = SolidIcon(16, IMAGE_COLOR);
    for (const ImageCase &c : cases) {
        SCOPED_TRACE(c.name);
        const ControlSpec spec = { L"Button", L"caption", c.style, 0, 10, 10, 80, 20, ID_FIRST };
        // Index 0 is the plain dialog, which serves as the reference, and index 1 the glass one.
        RECT where[2];
        for (int glass = 0; glass < 2; glass++) {
            HWND control = Alone(spec, glass != 0);
            ASSERT_NE(nullptr, control);
            bool isIcon = (c.style & BS_ICON) != 0;
            // The type in wParam must agree with the BS_BITMAP or BS_ICON style, and the handle
            // with the type.
            SendMessageW(control, BM_SETIMAGE, isIcon ? IMAGE_ICON : IMAGE_BITMAP,
                         isIcon ? reinterpret_cast<LPARAM>(icon) : reinterpret_cast<LPARAM>(bitmap));
            glasstest::RecordThemeText(TRUE);
            Pixels pixels = Painted(control);
            std::vector<glasstest::ThemeTextCall> calls = glasstest::ThemeTextCalls();
            glasstest::RecordThemeText(FALSE);
            ASSERT_FALSE(pixels.Empty());
            where[glass] = ColorBounds(pixels, IMAGE_COLOR);
            // Checked on glass only, where the caption would go through the recorded theme text.
            // The spec has a caption on purpose, so that drawing it would be noticed.
            if (glass) {
                EXPECT_EQ(nullptr, FindText(calls, L"caption")) << "the caption is drawn instead of the image";
            }
            Close(GetParent(control));
        }
        // An empty bounding box would make the comparisons below meaningless, so both captures
        // must contain the colour.
        ASSERT_GT(where[0].right, 0) << "the plain control shows no image";
        ASSERT_GT(where[1].right, 0) << "no image on glass";
        // A check box's image starts where its caption would, half a glyph
        // further from the glyph than the plain control puts it.
        const bool check = (c.style & BS_PUSHLIKE) == 0 && (c.style & BS_TYPEMASK) == BS_AUTOCHECKBOX;
        // For a check box 13 / 2 = 6 pixels of shift are allowed; push buttons and push-like ones
        // get 1 for rounding when centring.
        EXPECT_NEAR(where[0].left, where[1].left, check ? 13 / 2 : 1);
        EXPECT_NEAR(where[0].top, where[1].top, 1);
        // The size must be equal without tolerance: an image that is scaled or clipped fails here
        // even if its corner is right.
        EXPECT_EQ(where[0].right - where[0].left, where[1].right - where[1].left);
        EXPECT_EQ(where[0].bottom - where[0].top, where[1].bottom - where[1].top);
    }
    DeleteObject(bitmap);
    DestroyIcon(icon);
}

// ---- Pixels with composition on ---------------------------------------------
TEST_F(ButtonTest, PushButtonShowsItsPartAndCaptionOnClearGlass)
{
    HWND dialog = GlassDialog({ { L"Button", L"Push me", BS_DEFPUSHBUTTON, 0, 10, 10, 70, 20, IDOK } });
    ASSERT_NE(nullptr, dialog);
    Pixels pixels = Painted(GetDlgItem(dialog, IDOK));
    ASSERT_FALSE(pixels.Empty());
    // The theme part covers the middle of the button.
    EXPECT_GT(pixels.Alpha(pixels.width / 2, pixels.height / 2), 0);
    // A second sample away from the centre, since the one in the middle might be hit by the
    // caption alone.
    EXPECT_GT(pixels.Alpha(pixels.width / 4, pixels.height / 4), 0);

    // Without a caption the part alone is drawn: the caption's pixels differ.
    SetWindowTextW(GetDlgItem(dialog, IDOK), L"");
    Pixels bare = Painted(GetDlgItem(dialog, IDOK));
    // The caption is the one thing changed between the captures, so at least one pixel must differ
    // if it was drawn at all.
    EXPECT_FALSE(Differences(pixels, bare).empty());
}

// Every focused push button shows the dotted rectangle, as the plain control
// does: with a caption, with none (installer dialogs have such buttons) and
// with only an image. The focus changes nothing else: the default look stays
// BS_DEFPUSHBUTTON's.
TEST_F(ButtonTest, FocusedPushButtonGetsTheDottedRectangleInsetByThree)
{
    struct FocusCase {
        const char *name;
        const wchar_t *caption;
        DWORD style;
    } cases[] = {
        { "default, captioned", L"Push me", BS_DEFPUSHBUTTON },
        { "empty caption", L"", BS_PUSHBUTTON },
        { "empty caption, default", L"", BS_DEFPUSHBUTTON },
        { "bitmap only", L"", BS_PUSHBUTTON | BS_BITMAP },
    };
    HBITMAP bitmap = SolidBitmap(14, 9, IMAGE_COLOR);
    for (const FocusCase &c : cases) {
        SCOPED_TRACE(c.name);
        const ControlSpec spec = { L"Button", c.caption, c.style | WS_TABSTOP, 0, 10, 10, 70, 20, IDOK };
        for (int glass = 0; glass < 2; glass++) {
            HWND dialog = glass ? GlassDialog({ spec, FocusHolder() }) : Dialog({ spec, FocusHolder() });
            ASSERT_NE(nullptr, dialog);
            HWND button = GetDlgItem(dialog, IDOK);
            if (c.style & BS_BITMAP)
                SendMessageW(button, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
            SetFocus(GetDlgItem(dialog, 99));
            Pixels unfocused = Painted(button);
            Pixels focused = PaintedWithFocus(button);
            std::vector<POINT> changed = Differences(unfocused, focused);
            Close(dialog);
            const int w = focused.width, h = focused.height;
            if (!glass) {
                EXPECT_FALSE(changed.empty()) << "the plain control shows no focus cue";
                continue;
            }
            ASSERT_GT(changed.size(), size_t(w + h) / 2) << "no focus rectangle";
            for (const POINT &p : changed) {
                // The client area shrunk by 3, outlined on its outermost pixels.
                bool onOutline = ((p.x == 3 || p.x == w - 4) && p.y >= 3 && p.y <= h - 4) ||
                                 ((p.y == 3 || p.y == h - 4) && p.x >= 3 && p.x <= w - 4);
                EXPECT_TRUE(onOutline) << "changed pixel off the focus outline at " << p.x << "," << p.y;
                EXPECT_EQ(0xFF000000u, focused.At(p.x, p.y)) << p.x << "," << p.y;
            }
        }
    }
    DeleteObject(bitmap);
}

// One placement of the glyph: the style that asks for it and the edges it must touch.
struct GlyphCase {
    const char *name;
    DWORD style;
    bool glyphRight;   // flush with the right edge instead of the left
    int vertical;      // -1 top, 0 centred, 1 bottom
};

TEST_F(ButtonTest, GlyphIsFlushWithItsEdge)
{
    const GlyphCase cases[] = {
        { "check box", BS_AUTOCHECKBOX, false, 0 },
        { "left text", BS_AUTOCHECKBOX | BS_LEFTTEXT, true, 0 },
        { "radio", BS_AUTORADIOBUTTON, false, 0 },
        { "radio left text", BS_AUTORADIOBUTTON | BS_LEFTTEXT, true, 0 },
        { "top", BS_AUTOCHECKBOX | BS_TOP, false, -1 },
        { "bottom right", BS_AUTOCHECKBOX | BS_BOTTOM | BS_LEFTTEXT, true, 1 },
        { "vcenter", BS_3STATE | BS_VCENTER, false, 0 },
    };
    std::vector<ControlSpec> controls;
    // The controls have no caption, so anything drawn is the glyph. They are 20 units high and 22
    // apart, and the seventh ends at 157, within the 170 of the dialog.
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++)
        controls.push_back(ControlSpec{ L"Button", NULL, cases[i].style, 0, 5, short(5 + i * 22), 80, 20,
                                        WORD(ID_FIRST + i) });
    glasstest::DialogSpec spec;
    spec.cy = 170;
    HWND dialog = GlassDialog(controls, spec);
    ASSERT_NE(nullptr, dialog);

    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
        const GlyphCase &c = cases[i];
        HWND control = GetDlgItem(dialog, WORD(ID_FIRST + i));
        Pixels pixels = Painted(control);
        ASSERT_FALSE(pixels.Empty()) << c.name;
        // The bounding box of everything drawn on the cleared buffer: the
        // glyph alone (no caption). Wine's check-box parts keep alpha 0, so
        // colour counts as drawn too.
        RECT drawn = PixelBounds(pixels, [&](int x, int y) { return pixels.At(x, y) != 0; });
        // The right and bottom of the box are exclusive, so 1 is taken off to get the last drawn
        // column and row.
        const int left = drawn.left, right = drawn.right - 1, top = drawn.top, bottom = drawn.bottom - 1;
        // If nothing was drawn, right falls below 0 here, and the test stops before it compares
        // edges of an empty box.
        ASSERT_GE(right, 0) << c.name << ": nothing drawn";
        int glyph = GlyphSize(control, (c.style & 0xF) == BS_AUTORADIOBUTTON ? BP_RADIOBUTTON : BP_CHECKBOX);
        // Not an equality, because the theme's part size may include transparent pixels around the
        // visible glyph.
        EXPECT_LE(right - left + 1, glyph) << c.name;
        if (c.glyphRight) {
            // One blank column is tolerated at the edge. In a control 140 pixels wide with a glyph
            // of 13, the last drawn column must be at least 138 and the first at least 126.
            EXPECT_GE(right, pixels.width - 2) << c.name;
            EXPECT_GE(left, pixels.width - glyph - 1) << c.name;
        } else {
            EXPECT_LE(left, 1) << c.name;
            EXPECT_LE(right, glyph) << c.name;
        }
        // Halves are rounded down here and in the control's height, hence the tolerance of one
        // pixel for the centred cases.
        int middle = (top + bottom) / 2;
        if (c.vertical < 0)
            EXPECT_LE(bottom, glyph) << c.name;
        else if (c.vertical > 0)
            EXPECT_GE(top, pixels.height - glyph - 1) << c.name;
        else
            EXPECT_NEAR(pixels.height / 2, middle, 1) << c.name;
    }
}

// Where a focused control gained opaque black pixels, from column fromX on.
static RECT FocusBounds(const Pixels &unfocused, const Pixels &focused, int fromX)
{
    // Pixels that were opaque black before are left out, so a black caption does not count as part
    // of the focus rectangle, and fromX keeps the glyph out.
    return PixelBounds(focused, [&](int x, int y) {
        return x >= fromX && focused.At(x, y) == 0xFF000000u && unfocused.At(x, y) != 0xFF000000u;
    });
}

// Everything right of column fromX.
static RECT RightOf(const Pixels &pixels, int fromX)
{
    RECT area = { fromX, 0, pixels.width, pixels.height };
    return area;
}

// The focus rectangle surrounds the caption wherever the alignment puts it,
// reaching past the caption's ink to the left and right no further than the
// plain control's own focus rectangle does: both are placed by the measured
// caption, and Wine's Tahoma draws its small sizes from embedded bitmaps
// narrower than the advances every measuring function returns, so on the
// right both reach several pixels past the ink. The caption itself stands
// on the lines where the plain control has it.
TEST_F(ButtonTest, FocusRectangleSurroundsTheCaption)
{
    struct FocusCase {
        const char *name;
        DWORD style;
        const wchar_t *caption;
    } cases[] = {
        { "left", BS_AUTOCHECKBOX, L"Left aligned" },
        { "right and centred", BS_AUTORADIOBUTTON | BS_RIGHT | BS_VCENTER, L"Right and centred" },
        { "centred", BS_AUTOCHECKBOX | BS_CENTER, L"Centred" },
        { "bottom", BS_AUTOCHECKBOX | BS_BOTTOM, L"Bottom" },
        { "top", BS_AUTORADIOBUTTON | BS_TOP | BS_CENTER, L"Top" },
        { "multi-line", BS_AUTOCHECKBOX | BS_MULTILINE, L"A caption long enough for two lines" },
        { "multi-line centred", BS_AUTOCHECKBOX | BS_MULTILINE | BS_CENTER, L"A caption long enough for two lines" },
    };
    for (const FocusCase &c : cases) {
        SCOPED_TRACE(c.name);
        const ControlSpec spec = { L"Button", c.caption, c.style | WS_TABSTOP, 0, 5, 5, 100, 30, ID_FIRST };
        HWND plainControl = Alone(spec, false);
        ASSERT_NE(nullptr, plainControl);
        const int glyph = GlyphSize(plainControl, BP_CHECKBOX);
        Pixels plain = Painted(plainControl);
        RECT plainText = TextCoreBounds(plain, RightOf(plain, glyph + 1), false);
        Pixels plainFocused = PaintedWithFocus(plainControl);
        ASSERT_FALSE(plainFocused.Empty());
        // The plain control's focus rectangle: what focus changed beside the glyph.
        RECT plainFocus = PixelBounds(plainFocused, [&](int x, int y) {
            return x > glyph && plainFocused.At(x, y) != plain.At(x, y);
        });
        Close(GetParent(plainControl));
        ASSERT_GT(plainText.right, 0);
        ASSERT_GT(plainFocus.right, 0) << "no focus rectangle on the plain control";

        HWND dialog = GlassDialog({ spec, FocusHolder() });
        ASSERT_NE(nullptr, dialog);
        HWND control = GetDlgItem(dialog, ID_FIRST);
        SetFocus(GetDlgItem(dialog, 99));
        Pixels unfocused = Painted(control);
        Pixels focused = PaintedWithFocus(control);
        ASSERT_FALSE(focused.Empty());
        RECT text = TextCoreBounds(unfocused, RightOf(unfocused, glyph + 1), true);
        RECT focus = FocusBounds(unfocused, focused, glyph + 1);
        ASSERT_GT(text.right, 0) << "no caption";
        ASSERT_GT(focus.right, 0) << "no focus rectangle";
        EXPECT_LE(focus.left, text.left);
        EXPECT_GE(focus.right, text.right);
        EXPECT_LE(focus.top, text.top);
        EXPECT_GE(focus.bottom, text.bottom);
        EXPECT_LE(text.left - focus.left, plainText.left - plainFocus.left)
            << "focus rectangle wider than the caption on the left";
        EXPECT_LE(focus.right - text.right, plainFocus.right - plainText.right)
            << "focus rectangle wider than the caption on the right";
        EXPECT_LE(text.top - focus.top, 5) << "focus rectangle above the caption";
        EXPECT_LE(focus.bottom - text.bottom, 5) << "focus rectangle below the caption";

        EXPECT_NEAR(plainText.top, text.top, 2) << "caption on other lines than the plain control's";
        EXPECT_NEAR(plainText.bottom, text.bottom, 2) << "caption on other lines than the plain control's";
        Close(dialog);
    }
}

TEST_F(ButtonTest, GroupBoxFrameRunsThroughTheCaptionLineWithAGap)
{
    HWND dialog = GlassDialog({
        { L"Button", L"Group", BS_GROUPBOX, 0, 10, 10, 120, 60, ID_FIRST },
        { L"Button", NULL, BS_GROUPBOX, 0, 10, 75, 120, 40, ID_FIRST + 1 },
    });
    ASSERT_NE(nullptr, dialog);
    HWND group = GetDlgItem(dialog, ID_FIRST);
    COLORREF border = 0;
    ThemeBinding theme;
    ASSERT_TRUE(theme.Load());
    GetEditBorderColor(&theme, &border);
    const UINT32 frame = ColorRefToArgb(border);

    HDC dc = GetDC(group);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(group, WM_GETFONT, 0, 0)));
    RECT letter = {}, caption = {};
    DrawTextW(dc, L"A", 1, &letter, DT_CALCRECT | DT_SINGLELINE);
    DrawTextW(dc, L"Group", -1, &caption, DT_CALCRECT | DT_SINGLELINE);
    SelectObject(dc, old);
    ReleaseDC(group, dc);
    const int line = (letter.bottom - letter.top) / 2;
    const int gapFrom = letter.right - letter.left;
    const int gapTo = gapFrom + (caption.right - caption.left) + 3;
    // The caption's glow is laid over the frame near the caption.
    const int glow = ExpectedGlowSize();
    const int clearOfGlowX = gapTo + glow + 1;
    const int clearOfGlowY = (caption.bottom - caption.top) + glow + 1;

    Pixels pixels = Painted(group);
    ASSERT_FALSE(pixels.Empty());
    const int w = pixels.width, h = pixels.height;
    ASSERT_LT(clearOfGlowX, w);
    // Left, right and bottom edges, and the top edge on the caption line.
    for (int y = line; y < h; y++) {
        if (y >= clearOfGlowY) {
            EXPECT_EQ(frame, pixels.At(0, y)) << "left edge at " << y;
        }
        EXPECT_EQ(frame, pixels.At(w - 1, y)) << "right edge at " << y;
    }
    for (int x = 0; x < w; x++) {
        EXPECT_EQ(frame, pixels.At(x, h - 1)) << "bottom edge at " << x;
        if (x >= clearOfGlowX) {
            EXPECT_EQ(frame, pixels.At(x, line)) << "top edge at " << x;
        }
    }
    // Behind the caption the frame is cut out: no pixel of the gap has the
    // frame's colour, though the glow tints it.
    for (int x = gapFrom; x < gapTo; x++)
        EXPECT_NE(frame, pixels.At(x, line)) << "gap behind the caption at " << x;
    // Above the line, away from the caption, and the inside: clear glass.
    EXPECT_EQ(0, pixels.Alpha(w - 1, line - 1));
    EXPECT_EQ(0, pixels.Alpha(w / 2, h / 2));
    // The caption itself shows inside the gap.
    size_t captionPixels = 0;
    for (int y = 0; y < letter.bottom; y++) {
        for (int x = gapFrom; x < gapTo; x++)
            captionPixels += pixels.Alpha(x, y) != 0;
    }
    EXPECT_GT(captionPixels, size_t(10));

    // Without a caption the top edge is closed.
    Pixels bare = Painted(GetDlgItem(dialog, ID_FIRST + 1));
    ASSERT_FALSE(bare.Empty());
    for (int x = 0; x < bare.width; x++)
        EXPECT_EQ(frame, bare.At(x, line)) << "closed top edge at " << x;
}

// Controls inside a group box stand below it in the z-order, as in every
// dialog template: the box's paint must leave them alone, on its inside, in
// its bottom band and beside its caption, with or without WS_EX_TRANSPARENT.
TEST_F(ButtonTest, GroupBoxKeepsTheControlsInsideIt)
{
    const WORD GROUP = ID_FIRST;
    const ControlSpec contents[] = {
        { L"Static", L"Inside text", SS_LEFT, 0, 12, 20, 50, 9, ID_FIRST + 1 },
        { L"Edit", L"edit", ES_AUTOHSCROLL | WS_BORDER, 0, 12, 32, 50, 12, ID_FIRST + 2 },
        { L"Button", L"Check", BS_AUTOCHECKBOX, 0, 70, 20, 50, 10, ID_FIRST + 3 },
        { L"Button", L"Edge", BS_PUSHBUTTON, WS_EX_CLIENTEDGE, 70, 32, 40, 12, ID_FIRST + 4 },
        // Just above the bottom edge, and just below the top line beside the
        // caption: both within a letter's height of the frame.
        { L"Static", L"Bottom band", SS_LEFT, 0, 12, 56, 60, 8, ID_FIRST + 5 },
        { L"Static", L"Top band", SS_LEFT, 0, 80, 10, 40, 8, ID_FIRST + 6 },
    };
    const size_t count = sizeof(contents) / sizeof(contents[0]);
    for (DWORD exStyle : { DWORD(0), DWORD(WS_EX_TRANSPARENT) }) {
        SCOPED_TRACE(exStyle ? "WS_EX_TRANSPARENT" : "opaque group box");
        std::vector<ControlSpec> controls = { { L"Button", L"Group", BS_GROUPBOX, exStyle, 5, 5, 125, 60, GROUP } };
        controls.insert(controls.end(), contents, contents + count);
        HWND dialog = GlassDialog(controls);
        ASSERT_NE(nullptr, dialog);
        glasstest::KeepFocusOutOfDialog(dialog);
        HWND group = GetDlgItem(dialog, GROUP);

        std::vector<Pixels> before;
        for (size_t i = 0; i < count; i++) {
            before.push_back(Painted(GetDlgItem(dialog, contents[i].id)));
            EXPECT_GT(CountAlphaAbove(before.back(), 0), size_t(20)) << "control " << i << " missing on glass";
        }
        // The group box alone repainted, then given a new caption.
        InvalidateRect(group, NULL, TRUE);
        UpdateWindow(group);
        for (size_t i = 0; i < count; i++) {
            Pixels after = glasstest::CaptureControl(GetDlgItem(dialog, contents[i].id));
            EXPECT_TRUE(before[i].data == after.data) << "control " << i << " changed by the group box's repaint";
        }
        SetWindowTextW(group, L"Renamed");
        UpdateWindow(group);
        for (size_t i = 0; i < count; i++) {
            Pixels after = glasstest::CaptureControl(GetDlgItem(dialog, contents[i].id));
            EXPECT_TRUE(before[i].data == after.data) << "control " << i << " changed by the new caption";
        }
        Close(dialog);
    }
}

TEST_F(ButtonTest, OtherTypesAreRepaintedOpaque)
{
    // BS_USERBUTTON is not among them: the control turns it into
    // BS_PUSHBUTTON when it is created.
    const DWORD types[] = { BS_PUSHBOX, BS_OWNERDRAW, BS_SPLITBUTTON, BS_DEFSPLITBUTTON,
                            BS_COMMANDLINK, BS_DEFCOMMANDLINK, 0xF };
    std::vector<ControlSpec> controls;
    for (size_t i = 0; i < sizeof(types) / sizeof(types[0]); i++)
        controls.push_back(ControlSpec{ L"Button", L"other", types[i], 0, 5, short(5 + i * 16), 70, 14,
                                        WORD(ID_FIRST + i) });
    glasstest::DialogSpec spec;
    // Room for seven controls at 16 units each: the last one ends at 5 + 96 + 14 = 115.
    spec.cy = 140;
    HWND dialog = GlassDialog(controls, spec);
    ASSERT_NE(nullptr, dialog);
    for (size_t i = 0; i < sizeof(types) / sizeof(types[0]); i++) {
        Pixels pixels = Painted(GetDlgItem(dialog, WORD(ID_FIRST + i)));
        // GDI painting does not set alpha, so such a control would be see-through on glass. Full
        // alpha on each pixel shows that its own picture was made opaque.
        EXPECT_TRUE(AllOpaque(pixels)) << "type 0x" << std::hex << types[i];
    }
}

// Each caption in the control's font, on the lines where the plain control
// draws it (a check box's caption half a glyph further right), as wide as
// the plain one but for what the two ways of anti-aliasing it give
// (rendertest::HalfCoveredInk).
TEST_F(ButtonTest, CaptionsInTheControlsFontWhereThePlainControlHasThem)
{
    struct CaptionCase {
        const char *name;
        DWORD style;
        int inset;       // left out at the edges: the push part's border
        int tolerance;   // horizontal
    } cases[] = {
        { "push", BS_PUSHBUTTON, 3, 1 },
        { "default push", BS_DEFPUSHBUTTON, 3, 1 },
        { "push-like check box", BS_AUTOCHECKBOX | BS_PUSHLIKE, 3, 1 },
        { "check box", BS_AUTOCHECKBOX, 0, 4 },
        { "radio at the right", BS_AUTORADIOBUTTON | BS_RIGHT, 0, 1 },
        { "group box", BS_GROUPBOX, 0, 1 },
    };
    for (const CaptionCase &c : cases) {
        SCOPED_TRACE(c.name);
        const ControlSpec spec = { L"Button", L"Caption", c.style, 0, 10, 10, 80, 24, ID_FIRST };
        RECT ink[2];
        int smoothing = 0;
        CaptionCoreWithAndWithoutLibrary(spec, [&](HWND control, const Pixels &pixels) {
            HFONT font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
            rendertest::HalfCoveredText whiteOnBlack = rendertest::HalfCoveredInk(font, L"Caption", true);
            rendertest::HalfCoveredText blackOnWhite = rendertest::HalfCoveredInk(font, L"Caption", false);
            smoothing = (whiteOnBlack.last - whiteOnBlack.first) - (blackOnWhite.last - blackOnWhite.first);
            const bool check = (c.style & BS_TYPEMASK) != BS_GROUPBOX && !(c.style & BS_PUSHLIKE) &&
                               (c.style & BS_TYPEMASK) >= BS_CHECKBOX;
            const int fromX = check ? GlyphSize(control, BP_CHECKBOX) + 1 : c.inset;
            // The push part's border is left out on every side.
            RECT inner = { fromX, c.inset, pixels.width - c.inset, pixels.height - c.inset };
            return inner;
        }, ink);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(ink[0].right - ink[0].left + smoothing, ink[1].right - ink[1].left) << "caption of another width";
        EXPECT_EQ(ink[0].bottom - ink[0].top, ink[1].bottom - ink[1].top) << "caption of another height";
        EXPECT_NEAR(ink[0].left, ink[1].left, c.tolerance);
        EXPECT_NEAR(ink[0].top, ink[1].top, 1);
    }
}

// ---- Disabled captions over any backdrop ---------------------------------------
// WCAG's relative luminance of an opaque 0x00RRGGBB value.
static double Luminance(UINT32 rgb)
{
    auto linear = [](UINT32 v) {
        double c = (v & 0xFF) / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(rgb >> 16) + 0.7152 * linear(rgb >> 8) + 0.0722 * linear(rgb);
}

// The premultiplied pixel laid over an opaque backdrop, as the desktop
// composes glass.
static UINT32 OverBackdrop(UINT32 p, UINT32 backdrop)
{
    UINT32 a = p >> 24, out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        UINT32 c = ((p >> shift) & 0xFF) + ((backdrop >> shift) & 0xFF) * (255 - a) / 255;
        out |= std::min<UINT32>(c, 255) << shift;
    }
    return out;
}

// The contrast of a caption inside its ink box: the text's colour (the
// darkest ink pixel) against what lies around its strokes (the median of
// the other pixels of the box), over backdrop.
template <typename IsInk>
static double CaptionContrast(const Pixels &pixels, const RECT &box, UINT32 backdrop, IsInk isInk)
{
    double text = 2.0;
    std::vector<double> around;
    for (int y = box.top; y < box.bottom; y++) {
        for (int x = box.left; x < box.right; x++) {
            double l = Luminance(OverBackdrop(pixels.At(x, y), backdrop));
            if (isInk(x, y))
                text = std::min(text, l);
            else
                around.push_back(l);
        }
    }
    if (around.empty())
        return 0.0;
    std::nth_element(around.begin(), around.begin() + around.size() / 2, around.end());
    return (around[around.size() / 2] + 0.05) / (text + 0.05);
}

// A disabled caption on glass reads at least as well as the plain one over
// any desktop: the glass is tinted, so a black desktop shows as 0x495E72
// and a white one as white; between them the light and dark blues of the
// testbed's own backdrop.
TEST_F(ButtonTest, DisabledCaptionsReadAtLeastAsWellAsPlainOverAnyBackdrop)
{
    const ControlSpec cases[] = {
        { L"Button", L"Check2", BS_AUTOCHECKBOX | WS_DISABLED, 0, 10, 10, 80, 14, ID_FIRST },
        { L"Button", L"Radio", BS_AUTORADIOBUTTON | WS_DISABLED, 0, 10, 10, 80, 14, ID_FIRST },
        { L"Static", L"Label", SS_LEFT | WS_DISABLED, 0, 10, 10, 80, 14, ID_FIRST },
    };
    const UINT32 backdrops[] = { 0x495E72, 0xFFFFFF, 0xE1ECF6, 0x5380B3 };
    for (const ControlSpec &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.style);
        Pixels shown[2];
        for (int glass = 0; glass < 2; glass++) {
            HWND control = Alone(c, glass != 0);
            ASSERT_NE(nullptr, control);
            shown[glass] = Painted(control);
            Close(GetParent(control));
        }
        const Pixels &plain = shown[0], &onGlass = shown[1];
        ASSERT_FALSE(plain.Empty());
        ASSERT_FALSE(onGlass.Empty());
        const int fromX = wcscmp(c.className, L"Static") ? 16 : 0;   // past a glyph
        const UINT32 face = plain.At(plain.width - 1, 0) & 0xFFFFFF;
        auto plainIsInk = [&](int x, int y) { return (plain.At(x, y) & 0xFFFFFF) != face; };
        auto glassIsInk = [&](int x, int y) { return onGlass.Alpha(x, y) == 0xFF; };
        RECT plainInk = PixelBounds(plain, [&](int x, int y) { return x >= fromX && plainIsInk(x, y); });
        RECT glassInk = PixelBounds(onGlass, [&](int x, int y) { return x >= fromX && glassIsInk(x, y); });
        ASSERT_GT(plainInk.right, 0) << "no caption on the plain control";
        ASSERT_GT(glassInk.right, 0) << "no caption on glass";
        const double wanted = CaptionContrast(plain, plainInk, 0, plainIsInk);
        for (UINT32 backdrop : backdrops) {
            EXPECT_GE(CaptionContrast(onGlass, glassInk, backdrop, glassIsInk), wanted)
                << "over backdrop 0x" << std::hex << backdrop;
        }
    }
}

// A disabled glyph stands on the face colour as on the plain dialog: inside
// its outline no pixel is see-through, and an unchecked glyph's inside is
// the plain one's (the theme's disabled radio glyph is see-through inside,
// its faint outline alone on the glass otherwise). The checked mark stands
// a pixel aside of the plain one's, as every glyph on glass does.
TEST_F(ButtonTest, DisabledGlyphsStandOnTheFaceAsPlain)
{
    const struct {
        const char *name;
        ControlSpec spec;
        WPARAM check;
    } cases[] = {
        { "radio", { L"Button", L"Radio", BS_AUTORADIOBUTTON | WS_DISABLED, 0, 10, 10, 80, 14, ID_FIRST }, BST_UNCHECKED },
        { "radio checked", { L"Button", L"Radio", BS_AUTORADIOBUTTON | WS_DISABLED, 0, 10, 10, 80, 14, ID_FIRST },
          BST_CHECKED },
        { "check box", { L"Button", L"Check", BS_AUTOCHECKBOX | WS_DISABLED, 0, 10, 10, 80, 14, ID_FIRST }, BST_UNCHECKED },
        { "check box checked", { L"Button", L"Check", BS_AUTOCHECKBOX | WS_DISABLED, 0, 10, 10, 80, 14, ID_FIRST },
          BST_CHECKED },
    };
    auto alike = [](UINT32 a, UINT32 b) {
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 8)
                return false;
        return true;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Pixels shown[2];
        for (int glass = 0; glass < 2; glass++) {
            HWND control = Alone(c.spec, glass != 0);
            ASSERT_NE(nullptr, control);
            SendMessageW(control, BM_SETCHECK, c.check, 0);
            shown[glass] = Painted(control);
            Close(GetParent(control));
        }
        const Pixels &plain = shown[0], &onGlass = shown[1];
        ASSERT_FALSE(plain.Empty());
        ASSERT_EQ(plain.data.size(), onGlass.data.size());
        const UINT32 face = plain.At(plain.width - 1, 0) & 0xFFFFFF;
        RECT glyph = PixelBounds(plain, [&](int x, int y) { return x < 16 && (plain.At(x, y) & 0xFFFFFF) != face; });
        ASSERT_GT(glyph.right - glyph.left, 8) << "no glyph on the plain control";
        InflateRect(&glyph, -3, -3);
        int seeThrough = 0, unlike = 0;
        for (int y = glyph.top; y < glyph.bottom; y++) {
            for (int x = glyph.left; x < glyph.right; x++) {
                seeThrough += onGlass.Alpha(x, y) != 0xFF;
                unlike += !alike(onGlass.At(x, y), plain.At(x, y));
            }
        }
        EXPECT_EQ(0, seeThrough) << "of " << (glyph.right - glyph.left) * (glyph.bottom - glyph.top)
                                 << " pixels inside the glyph";
        if (c.check == BST_UNCHECKED) {
            EXPECT_EQ(0, unlike);
        }
    }
}

// ---- Message flow --------------------------------------------------------------
TEST_F(ButtonTest, OnlyPaintingIsTakenOverWhileCompositionIsOn)
{
    // Made as a plain dialog, because the library is attached further down, between the two
    // recorders.
    HWND dialog = Dialog({ { L"Button", L"Check", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 5, 5, 60, 14, ID_FIRST } });
    ASSERT_NE(nullptr, dialog);
    HWND button = GetDlgItem(dialog, ID_FIRST);
    glasstest::MessageRecorder inner;
    EntryRecorder outer;
    // The outer recorder sees messages as they enter and the inner one what the library hands on,
    // so a message missing from the inner one was handled by the library.
    AttachAroundLibrary(dialog, button, &inner, &outer);
    glasstest::PumpUntilIdle();
    // Both recorders are emptied after the pending messages have run, so the comparison starts
    // from the same point on both sides.
    inner.Clear();
    outer.Clear();

    SendMessageW(button, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    SendMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    SendMessageW(button, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Changed"));
    Painted(button);

    EXPECT_TRUE(outer.Received(WM_PAINT));
    EXPECT_FALSE(inner.Received(WM_PAINT));
    std::vector<UINT> passed, entered;
    // WM_PAINT is taken out of the entered list because it is the one message that must not be
    // passed on.
    for (const glasstest::RecordedMessage &m : outer.Messages()) {
        if (m.message != WM_PAINT)
            entered.push_back(m.message);
    }
    for (const glasstest::RecordedMessage &m : inner.Messages())
        passed.push_back(m.message);
    // Order and repetitions count too: a message that is swallowed, doubled or moved makes the
    // lists differ.
    EXPECT_EQ(entered, passed);
    // BM_SETCHECK checked the box and the click toggled it back, so unchecked shows that both
    // messages took effect.
    EXPECT_EQ(BST_UNCHECKED, SendMessageW(button, BM_GETCHECK, 0, 0)) << "the click reached the control";
    // Destroyed while the recorders still exist, since the window sends its last messages through
    // them.
    DestroyWindow(dialog);
}

TEST_F(ButtonTest, CompositionOffPassesEverythingAndPaintsAsWithoutTheLibrary)
{
    const ControlSpec cases[] = {
        { L"Button", L"Push", BS_PUSHBUTTON, 0, 10, 10, 60, 14, ID_FIRST },
        { L"Button", L"Default", BS_DEFPUSHBUTTON, 0, 10, 10, 60, 14, ID_FIRST },
        { L"Button", L"Check", BS_AUTOCHECKBOX, 0, 10, 10, 60, 14, ID_FIRST },
        { L"Button", L"Radio", BS_AUTORADIOBUTTON | BS_LEFTTEXT, 0, 10, 10, 60, 14, ID_FIRST },
        { L"Button", L"Group", BS_GROUPBOX, 0, 10, 10, 80, 40, ID_FIRST },
        { L"Button", L"Owner", BS_OWNERDRAW, 0, 10, 10, 60, 14, ID_FIRST },
    };
    for (const ControlSpec &c : cases)
        ExpectLooksAsWithoutLibrary(c);

    // The check box is used again, as clicking it changes its state and makes it repaint.
    HWND dialog = Dialog({ cases[2] });
    HWND button = GetDlgItem(dialog, ID_FIRST);
    glasstest::MessageRecorder inner;
    EntryRecorder outer;
    AttachAroundLibrary(dialog, button, &inner, &outer);
    // Painted before and after the click and the new caption, so that painting is covered in both
    // conditions.
    Painted(button);
    SendMessageW(button, BM_CLICK, 0, 0);
    SendMessageW(button, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Changed"));
    Painted(button);
    // Without a recorded WM_PAINT the next check could succeed without having tested painting at
    // all.
    ASSERT_TRUE(outer.Received(WM_PAINT));
    // Unlike the test with composition on, WM_PAINT is not exempt here: the control must receive
    // it and draw itself.
    ExpectAllPassed(outer, inner);
    DestroyWindow(dialog);
}

}  // namespace
