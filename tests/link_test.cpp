// Link control renderer: pass-through while composition is off; on glass the
// plain text and the links as glowing theme text in their colours, laid out
// where the control itself hit-tests them, with and without LWS_TRANSPARENT;
// the focused link's rectangle, the hot link under the cursor and disabled
// links.
#include "rendered_controls.h"
#include "renderer_fixture.h"

#include <vssym32.h>

#include <string>

using rendered::SentMessage;

namespace {

const int kLinkId = 100;
const wchar_t kMarkup[] = L"Read the <a href=\"terms\">licence terms</a> or <A id=\"help\">ask for help</A> today.";
const glasstest::ControlSpec kLink = {WC_LINK, kMarkup, WS_TABSTOP, 0, 10, 10, 200, 20, kLinkId};
// What the markup shows, cut where a link starts or ends.
const wchar_t *const kPieces[] = {L"Read the ", L"licence terms", L" or ", L"ask for help", L" today."};
const int kPieceLink[] = {-1, 0, -1, 1, -1};

class LinkTest : public rendered::RenderedControlTest {
protected:
    void SetUp() override
    {
        rendered::RenderedControlTest::SetUp();
        INITCOMMONCONTROLSEX init = {sizeof(init), ICC_LINK_CLASS};
        InitCommonControlsEx(&init);
    }

    HWND MakeGlassLink(const glasstest::ControlSpec &spec, glasstest::MessageRecorder *recorder = NULL)
    {
        HWND dialog = Dialog({FocusButton(), spec});
        MakeGlass(dialog, GLASS_EVERY_CLASS, recorder, spec.id);
        SetFocus(GetDlgItem(dialog, IDOK));
        rendertest::Repaint(dialog);
        return GetDlgItem(dialog, spec.id);
    }

    // The theme text calls of one paint of the control (its dialog's button's
    // left out).
    static std::vector<glasstest::ThemeTextCall> TextOfOnePaint(HWND link, glasstest::Pixels *pixels = NULL)
    {
        glasstest::RecordThemeText(TRUE);
        glasstest::ClearThemeTextCalls();
        glasstest::Pixels painted = Painted(link);
        std::vector<glasstest::ThemeTextCall> calls;
        for (const glasstest::ThemeTextCall &call : glasstest::ThemeTextCalls()) {
            if (call.text != L"OK")   // the dialog's button
                calls.push_back(call);
        }
        glasstest::RecordThemeText(FALSE);
        if (pixels)
            *pixels = painted;
        return calls;
    }
};

TEST_F(LinkTest, CompositionOffPassesEveryMessageThrough)
{
    ASSERT_TRUE(glasstest::SetComposition(FALSE));
    glasstest::MessageRecorder recorder;
    HWND link = MakeGlassLink(kLink, &recorder);
    ASSERT_EQ(reinterpret_cast<LONG_PTR>(GlassLinkWndProc), GetWindowLongPtrW(link, GWLP_WNDPROC));
    HDC dc = GetDC(link);
    const std::vector<SentMessage> messages = {
        {"WM_PAINT", WM_PAINT, 0, 0},
        {"WM_ERASEBKGND", WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0},
        {"WM_MOUSEMOVE", WM_MOUSEMOVE, 0, MAKELPARAM(5, 5)},
        {"WM_MOUSELEAVE", WM_MOUSELEAVE, 0, 0},
        {"WM_SETFOCUS", WM_SETFOCUS, 0, 0},
    };
    ExpectPassedThrough(link, recorder, messages);
    ReleaseDC(link, dc);
}

TEST_F(LinkTest, CompositionOffLooksAsWithoutTheLibrary)
{
    for (DWORD style : {DWORD(WS_TABSTOP), DWORD(WS_TABSTOP | LWS_TRANSPARENT)}) {
        glasstest::ControlSpec spec = kLink;
        spec.style = style;
        glasstest::Pixels plain, glass;
        CaptureWithAndWithoutLibrary({spec}, kLinkId, NULL, &plain, &glass);
        ASSERT_FALSE(plain.Empty());
        EXPECT_EQ(plain.data, glass.data) << "style 0x" << std::hex << style;
    }
}

// The text in five pieces: plain text as static text is drawn, the links in
// the theme's link part, each where the control hit-tests it; the same with
// LWS_TRANSPARENT; nothing but text on glass.
TEST_F(LinkTest, TextAndLinksAsGlowingThemeText)
{
    const int glow = rendertest::ExpectedGlowSize();
    for (DWORD style : {DWORD(WS_TABSTOP), DWORD(WS_TABSTOP | LWS_TRANSPARENT)}) {
        SCOPED_TRACE(testing::Message() << "style 0x" << std::hex << style);
        glasstest::ControlSpec spec = kLink;
        spec.style = style;
        glasstest::MessageRecorder recorder;
        HWND link = MakeGlassLink(spec, &recorder);
        recorder.Clear();
        glasstest::Pixels pixels;
        std::vector<glasstest::ThemeTextCall> calls = TextOfOnePaint(link, &pixels);
        EXPECT_FALSE(recorder.Received(WM_PAINT));
        EXPECT_FALSE(recorder.Received(WM_ERASEBKGND));
        ASSERT_EQ(5u, calls.size());
        for (size_t i = 0; i < calls.size(); i++) {
            SCOPED_TRACE(testing::PrintToString(std::wstring(kPieces[i])));
            const glasstest::ThemeTextCall &call = calls[i];
            EXPECT_EQ(std::wstring(kPieces[i]), call.text);
            EXPECT_EQ(kPieceLink[i] >= 0 ? CPANEL_CONTENTLINK : 0, call.partId);
            EXPECT_EQ(kPieceLink[i] >= 0 ? CPCL_NORMAL : 0, call.stateId);
            EXPECT_EQ(DWORD(DTT_COMPOSITED | DTT_GLOWSIZE), call.optionFlags);
            EXPECT_EQ(glow, call.glowSize);
            if (i > 0) {
                EXPECT_EQ(calls[i - 1].rect.right, call.rect.left);
                EXPECT_EQ(calls[i - 1].rect.top, call.rect.top);
            }
            if (kPieceLink[i] >= 0) {
                LHITTESTINFO hit = {};
                hit.pt.x = (call.rect.left + call.rect.right) / 2;
                hit.pt.y = (call.rect.top + call.rect.bottom) / 2;
                EXPECT_TRUE(SendMessageW(link, LM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
                EXPECT_EQ(kPieceLink[i], hit.item.iLink);
            }
        }
        // Below the text and its glow the control is clear glass.
        for (int y = calls[0].rect.bottom + glow; y < pixels.height; y++) {
            for (int x = 0; x < pixels.width; x++)
                ASSERT_EQ(0u, pixels.At(x, y)) << x << ", " << y;
        }
        Close(GetParent(link));
    }
}

// The links drawn are the links the control reads, for every markup it
// accepts and every one it does not (read as text): quoted attribute values
// may hold '>', tag and attribute names in any case, a link that is never
// closed runs to the end. Each drawn link's centre
// hit-tests as that link (a click there is the control's NM_CLICK for it),
// each stretch of plain text's as no link, and the control has as many links
// as are drawn.
TEST_F(LinkTest, MarkupReadAsTheControlReadsIt)
{
    const struct {
        const wchar_t *markup;
        std::vector<std::wstring> links;   // the link texts drawn, in order
        bool plainChecked = true;          // plain text hit-tests as no link
    } cases[] = {
        {L"<a href=\"x>y\">odd</a> text", {L"odd"}},
        {L"go <A HREF=\"a>b\" ID=\"c>d\">there</A> now", {L"there"}},
        {L"<a id=\"u\" href=\"t\">ordered</a> x", {L"ordered"}},
        {L"<A>up</a> <a>lo</A> x", {L"up", L"lo"}},
        {L"<a>in<a>ner</a> x", {L"in<a>ner"}},
        // Wine's control also takes the text before a link that is never
        // closed into it; the link itself is the same.
        {L"open <a>never closed", {L"never closed"}, false},
        // Not tags: the control shows them as text.
        {L"tag <a href=\"unterminated>text</a>", {}},
        {L"<a id='q>r'>single</a> quotes", {}},
        {L"<ab>b</ab> <a\thref=\"t\">tab</a>", {}},
        {L"<a foo=\"z\">foo</a> x", {}},
        {L"<a href=x>unq</a> x", {}},
        {L"<a  href=\"t\">two spaces</a> x", {}},
        {L"<a href = \"t\">eq</a> x", {}},
        {L"<a href=\"q\"x>adj</a> x", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.markup)));
        glasstest::ControlSpec spec = kLink;
        spec.text = c.markup;
        spec.cx = 300;
        HWND link = MakeGlassLink(spec);
        std::vector<glasstest::ThemeTextCall> calls = TextOfOnePaint(link);
        std::vector<std::wstring> drawn;
        for (const glasstest::ThemeTextCall &call : calls) {
            LHITTESTINFO hit = {};
            hit.pt.x = (call.rect.left + call.rect.right) / 2;
            hit.pt.y = (call.rect.top + call.rect.bottom) / 2;
            BOOL found = BOOL(SendMessageW(link, LM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
            if (call.partId == CPANEL_CONTENTLINK) {
                drawn.push_back(call.text);
                EXPECT_TRUE(found) << "link " << testing::PrintToString(call.text);
                EXPECT_EQ(int(drawn.size()) - 1, hit.item.iLink);
            } else if (c.plainChecked) {
                EXPECT_FALSE(found) << "text " << testing::PrintToString(call.text);
            }
        }
        EXPECT_EQ(c.links, drawn);
        int controlLinks = 0;
        for (;; controlLinks++) {
            LITEM item = {};
            item.mask = LIF_ITEMINDEX | LIF_URL;
            item.iLink = controlLinks;
            if (!SendMessageW(link, LM_GETITEM, 0, reinterpret_cast<LPARAM>(&item)))
                break;
        }
        EXPECT_EQ(int(c.links.size()), controlLinks);
        Close(GetParent(link));
    }
}

// Hostile markup does not freeze the paint: 64 K characters of start tags
// that are never closed, and of many small links, are read in time linear in
// their length. The bound is far above the time a linear reading takes and
// far below the minutes a quadratic one took.
TEST_F(LinkTest, LargeMarkupPaintsInBoundedTime)
{
    std::wstring unclosed, many;
    while (unclosed.size() < 65536)
        unclosed += L"<a>";
    while (many.size() < 65536)
        many += L"x <a href=\"h\">y</a> ";
    for (const std::wstring *markup : {&unclosed, &many}) {
        glasstest::ControlSpec spec = kLink;
        spec.text = markup->c_str();
        HWND link = MakeGlassLink(spec);
        ASSERT_NE(nullptr, link);
        DWORD start = GetTickCount();
        glasstest::Pixels pixels = Painted(link);
        EXPECT_LT(GetTickCount() - start, 20000u);
        EXPECT_FALSE(pixels.Empty());
        Close(GetParent(link));
    }
}

// A narrow control: the text wraps between words at the client width, each
// line starting at the left edge, or with LWS_RIGHT ending at the right one
// (its trailing space not counted).
TEST_F(LinkTest, WrappedBetweenWordsAndAligned)
{
    for (DWORD style : {DWORD(WS_TABSTOP), DWORD(WS_TABSTOP | LWS_RIGHT)}) {
        SCOPED_TRACE(testing::Message() << "style 0x" << std::hex << style);
        glasstest::ControlSpec spec = kLink;
        spec.style = style;
        spec.cx = 60;
        spec.cy = 50;
        HWND link = MakeGlassLink(spec);
        std::vector<glasstest::ThemeTextCall> calls = TextOfOnePaint(link);
        RECT client;
        GetClientRect(link, &client);
        HDC dc = GetDC(link);
        HFONT previous = static_cast<HFONT>(SelectObject(dc, reinterpret_cast<HFONT>(
                                                             SendMessageW(link, WM_GETFONT, 0, 0))));
        // The pieces of each line, in order.
        std::vector<std::vector<glasstest::ThemeTextCall>> lines;
        std::wstring shown;
        for (const glasstest::ThemeTextCall &call : calls) {
            shown += call.text;
            if (lines.empty() || call.rect.top != lines.back().back().rect.top)
                lines.push_back({});
            else
                EXPECT_EQ(lines.back().back().rect.right, call.rect.left) << testing::PrintToString(call.text);
            lines.back().push_back(call);
        }
        EXPECT_EQ(L"Read the licence terms or ask for help today.", shown);
        ASSERT_GE(lines.size(), 3u);
        for (size_t i = 0; i < lines.size(); i++) {
            std::wstring text;
            for (const glasstest::ThemeTextCall &call : lines[i])
                text += call.text;
            SCOPED_TRACE(testing::PrintToString(text));
            EXPECT_NE(L' ', text.front());
            if (i + 1 < lines.size()) {
                EXPECT_EQ(L' ', text.back());
            }
            // Where the line's last character that is not a space ends.
            std::wstring last = lines[i].back().text;
            std::wstring trimmed = last.substr(0, last.find_last_not_of(L' ') + 1);
            SIZE size = {};
            GetTextExtentPoint32W(dc, trimmed.c_str(), int(trimmed.size()), &size);
            int inkRight = lines[i].back().rect.left + size.cx;
            if (style & LWS_RIGHT) {
                EXPECT_EQ(client.right, inkRight);
            } else {
                EXPECT_EQ(0, lines[i].front().rect.left);
                EXPECT_LE(inkRight, client.right);
            }
            // The next line's first word did not fit on this one.
            if (i + 1 < lines.size()) {
                std::wstring next = lines[i + 1].front().text;
                std::wstring word = next.substr(0, next.find(L' '));
                GetTextExtentPoint32W(dc, word.c_str(), int(word.size()), &size);
                int used = lines[i].back().rect.right - lines[i].front().rect.left;
                EXPECT_GT(used + size.cx, client.right) << testing::PrintToString(word);
            }
        }
        SelectObject(dc, previous);
        ReleaseDC(link, dc);
        Close(GetParent(link));
    }
}

// The ink of the text in rect: the pixels not of the background's colour
// (on glass: the opaque ones) that are blue or dark.
struct Ink {
    int columns;        // columns with ink
    int first, last;    // the first and last of them, -1 when none
    int blue;           // ink pixels in a blue clearly stronger than red
    int dark;           // ink pixels that are dark grey or black
};

// Where the letters cover a pixel at least half, read the same way on both
// sides, since the anti-aliased edges of a letter read back differently
// plain and on glass: the text's colours (black, the links' blue) have no
// red, so on the plain control its coverage is 1 - red / the background's
// red, and on glass, where the text lies premultiplied over the white glow,
// alpha - red.
Ink InkIn(const glasstest::Pixels &pixels, const RECT &rect, bool onGlass, UINT32 background = 0)
{
    Ink ink = {0, -1, -1, 0, 0};
    const int backgroundRed = int((background >> 16) & 0xFF);
    for (int x = rect.left; x < rect.right && x < pixels.width; x++) {
        bool any = false;
        for (int y = rect.top; y < rect.bottom && y < pixels.height; y++) {
            UINT32 p = pixels.At(x, y);
            int r = (p >> 16) & 0xFF, b = p & 0xFF;
            bool covered = onGlass ? 2 * (pixels.Alpha(x, y) - r) >= 255 : 2 * r <= backgroundRed;
            if (!covered)
                continue;
            if (b > r + 80)
                ink.blue++;
            else
                ink.dark++;
            any = true;
        }
        if (any) {
            ink.columns++;
            if (ink.first < 0)
                ink.first = x;
            ink.last = x;
        }
    }
    return ink;
}

// Read back with alpha, glass beside the plain control: each piece's letters
// are opaque where the control itself draws them (within a pixel), in as
// many columns as the two ways of anti-aliasing the piece give, the links
// blue and the rest dark.
TEST_F(LinkTest, LettersOpaqueWhereThePlainControlDrawsThem)
{
    for (DWORD style : {DWORD(WS_TABSTOP), DWORD(WS_TABSTOP | LWS_TRANSPARENT)}) {
        SCOPED_TRACE(testing::Message() << "style 0x" << std::hex << style);
        glasstest::ControlSpec spec = kLink;
        spec.style = style;
        // The control as it paints itself, opaque, with composition off.
        ASSERT_TRUE(glasstest::SetComposition(FALSE));
        HWND plainDialog = Dialog({FocusButton(), spec});
        rendertest::Repaint(plainDialog);
        glasstest::Pixels plain = Painted(GetDlgItem(plainDialog, kLinkId));
        Close(plainDialog);
        ASSERT_TRUE(glasstest::SetComposition(TRUE));

        HWND link = MakeGlassLink(spec);
        glasstest::Pixels glass;
        std::vector<glasstest::ThemeTextCall> calls = TextOfOnePaint(link, &glass);
        ASSERT_EQ(5u, calls.size());
        ASSERT_EQ(plain.width, glass.width);
        UINT32 face = plain.At(plain.width - 1, plain.height - 1);
        Ink plainAll = InkIn(plain, {0, 0, plain.width, plain.height}, false, face);
        ASSERT_GT(plainAll.columns, 0);
        HFONT font = reinterpret_cast<HFONT>(SendMessageW(link, WM_GETFONT, 0, 0));
        LOGFONTW underlined = {};
        ASSERT_NE(0, GetObjectW(font, sizeof(underlined), &underlined));
        underlined.lfUnderline = TRUE;
        HFONT linkFont = CreateFontIndirectW(&underlined);
        for (size_t i = 0; i < calls.size(); i++) {
            SCOPED_TRACE(testing::PrintToString(calls[i].text));
            RECT piece = calls[i].rect;
            Ink mine = InkIn(glass, piece, true);
            Ink theirs = InkIn(plain, piece, false, face);
            ASSERT_GT(theirs.columns, 0);
            EXPECT_NEAR(theirs.first, mine.first, 1);
            EXPECT_NEAR(theirs.last, mine.last, 1);
            HFONT pieceFont = kPieceLink[i] >= 0 ? linkFont : font;
            int smoothing = rendertest::HalfCoveredInk(pieceFont, calls[i].text.c_str(), true).columns -
                            rendertest::HalfCoveredInk(pieceFont, calls[i].text.c_str(), false).columns;
            EXPECT_EQ(theirs.columns + smoothing, mine.columns);
            bool isLink = kPieceLink[i] >= 0;
            EXPECT_EQ(isLink, theirs.blue > theirs.dark);
            EXPECT_EQ(isLink, mine.blue > mine.dark) << mine.blue << " blue, " << mine.dark << " dark";
        }
        DeleteObject(linkFont);
        Close(GetParent(link));
    }
}

// The link under the cursor is repainted in its hot colour as the cursor
// moves onto it, and in its normal one when the cursor leaves; the focused
// link gets a dotted rectangle; a disabled control greys everything.
TEST_F(LinkTest, HoverFocusAndDisabled)
{
    HWND link = MakeGlassLink(kLink);
    std::vector<glasstest::ThemeTextCall> calls = TextOfOnePaint(link);
    ASSERT_EQ(5u, calls.size());
    RECT first = calls[1].rect, second = calls[3].rect;

    // What the control repaints by itself, waited for up to a second.
    auto repainted = [&](void (*act)(HWND, const RECT &), const RECT &target) {
        glasstest::PumpUntilIdle();
        glasstest::RecordThemeText(TRUE);
        glasstest::ClearThemeTextCalls();
        act(link, target);
        std::vector<glasstest::ThemeTextCall> seen;
        glasstest::PumpUntil(
            [&] {
                for (const glasstest::ThemeTextCall &call : glasstest::ThemeTextCalls()) {
                    if (call.text != L"OK")
                        seen.push_back(call);
                }
                return !seen.empty();
            },
            1000);
        glasstest::RecordThemeText(FALSE);
        return seen;
    };
    auto moveOver = [](HWND window, const RECT &r) {
        POINT over = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(window, &over);
        SetCursorPos(over.x, over.y);
    };
    calls = repainted(moveOver, second);
    ASSERT_EQ(5u, calls.size()) << "no repaint on entering the link";
    EXPECT_EQ(CPCL_NORMAL, calls[1].stateId);
    EXPECT_EQ(CPCL_HOT, calls[3].stateId);
    calls = repainted([](HWND, const RECT &) { ParkCursor(); }, second);
    ASSERT_EQ(5u, calls.size()) << "no repaint on leaving the control";
    EXPECT_EQ(CPCL_NORMAL, calls[3].stateId);

    // Focus: the first link is the focused one.
    glasstest::Pixels pixels = PaintedWithFocus(link);
    ASSERT_FALSE(pixels.Empty());
    int dots = 0;
    for (int x = first.left; x < first.right; x++)
        dots += pixels.At(x, first.top) == 0xFF000000u;
    EXPECT_GT(dots, (first.right - first.left) / 3);
    int dotsOutside = 0;
    for (int x = second.left; x < second.right; x++)
        dotsOutside += pixels.At(x, second.top) == 0xFF000000u;
    EXPECT_EQ(0, dotsOutside);

    EnableWindow(link, FALSE);
    calls = TextOfOnePaint(link);
    ASSERT_EQ(5u, calls.size());
    for (size_t i = 0; i < calls.size(); i++) {
        EXPECT_NE(0u, calls[i].optionFlags & DTT_TEXTCOLOR) << i;
        if (kPieceLink[i] >= 0) {
            EXPECT_EQ(CPCL_DISABLED, calls[i].stateId) << i;
        }
    }
}

}  // namespace
