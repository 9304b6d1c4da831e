// Edit renderer: the deferred opaque redraw and its background, the client
// edge, caret hiding and the selection check, and the pass-through while
// composition is off.
#include "renderer_fixture.h"
#include "rendered_controls.h"

#include <functional>
#include <string>

using namespace rendertest;
using glasstest::ControlSpec;
using glasstest::Pixels;

namespace {

const WORD ID_EDIT = 100;

// Counts HideCaret and ShowCaret calls made anywhere in this program (the
// library is linked in) by pointing its import table entries at counters for
// the life of the object.
class CaretCalls {
public:
    CaretCalls()
    {
        s_hides = s_shows = 0;
        m_hide = Patch("HideCaret", reinterpret_cast<void *>(&CountHide), &s_hide);
        m_show = Patch("ShowCaret", reinterpret_cast<void *>(&CountShow), &s_show);
    }
    ~CaretCalls()
    {
        Restore(m_hide, reinterpret_cast<void *>(s_hide));
        Restore(m_show, reinterpret_cast<void *>(s_show));
    }
    CaretCalls(const CaretCalls &) = delete;
    CaretCalls &operator=(const CaretCalls &) = delete;

    bool Installed() const { return m_hide && m_show; }
    int Hides() const { return s_hides; }
    int Shows() const { return s_shows; }

private:
    typedef BOOL(WINAPI *CaretFn)(HWND);

    static BOOL WINAPI CountHide(HWND window)
    {
        ++s_hides;
        return s_hide(window);
    }
    static BOOL WINAPI CountShow(HWND window)
    {
        ++s_shows;
        return s_show(window);
    }

    static void **Patch(const char *name, void *replacement, CaretFn *original)
    {
        BYTE *base = reinterpret_cast<BYTE *>(GetModuleHandleW(NULL));
        const IMAGE_NT_HEADERS *nt =
            reinterpret_cast<const IMAGE_NT_HEADERS *>(base + reinterpret_cast<IMAGE_DOS_HEADER *>(base)->e_lfanew);
        const IMAGE_DATA_DIRECTORY &imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        void *target = reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name));
        for (const IMAGE_IMPORT_DESCRIPTOR *d =
                 reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR *>(base + imports.VirtualAddress);
             target && d->Name; d++) {
            for (void **slot = reinterpret_cast<void **>(base + d->FirstThunk); *slot; slot++) {
                if (*slot != target)
                    continue;
                *original = reinterpret_cast<CaretFn>(reinterpret_cast<void (*)()>(target));
                Restore(slot, replacement);
                return slot;
            }
        }
        return NULL;
    }

    static void Restore(void **slot, void *value)
    {
        DWORD protect;
        if (slot && VirtualProtect(slot, sizeof(*slot), PAGE_READWRITE, &protect)) {
            *slot = value;
            VirtualProtect(slot, sizeof(*slot), protect, &protect);
        }
    }

    void **m_hide = NULL;
    void **m_show = NULL;
    static CaretFn s_hide, s_show;
    static int s_hides, s_shows;
};

CaretCalls::CaretFn CaretCalls::s_hide = NULL;
CaretCalls::CaretFn CaretCalls::s_show = NULL;
int CaretCalls::s_hides = 0;
int CaretCalls::s_shows = 0;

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

};

struct BackgroundCase {
    const char *name;
    DWORD style;
    int colorIndex;
};

// A dialog procedure that answers every colour request with the hollow
// brush: the edit then fills nothing itself, and the background the renderer
// laid under its print shows.
INT_PTR CALLBACK HollowBrushDialogProc(HWND, UINT message, WPARAM wParam, LPARAM)
{
    if (message != WM_CTLCOLOREDIT && message != WM_CTLCOLORSTATIC)
        return FALSE;
    SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
    return reinterpret_cast<INT_PTR>(GetStockObject(HOLLOW_BRUSH));
}

TEST_F(EditTest, DeferredRedrawIsOpaqueOnTheSystemColour)
{
    const BackgroundCase cases[] = {
        { "writable", ES_LEFT | ES_AUTOHSCROLL, COLOR_WINDOW },
        { "multi-line", ES_MULTILINE | WS_VSCROLL, COLOR_WINDOW },
        { "read-only", ES_READONLY, COLOR_BTNFACE },
        { "disabled", WS_DISABLED, COLOR_BTNFACE },
    };
    for (const BackgroundCase &c : cases) {
        for (DLGPROC procedure : { DLGPROC(NULL), HollowBrushDialogProc }) {
            SCOPED_TRACE(procedure ? "hollow parent brush" : "parent's own brush");
            const std::vector<ControlSpec> controls = {
                { L"Edit", L"text", c.style, WS_EX_CLIENTEDGE, 10, 10, 80, 30, ID_EDIT }
            };
            HWND dialog = Own(glasstest::CreateTestDialog(controls, glasstest::DialogSpec(), procedure));
            ASSERT_NE(nullptr, dialog);
            ASSERT_TRUE(SubclassDialogForGlass(dialog, GLASS_ALL_CONTROLS, 0));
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
}

// A read-only edit without a frame shows a value as a label: on glass its
// text glows on clear glass, as a static's does, and no grey bar shows, also
// while it holds the focus; its selection then shows opaque, in the
// highlight colour, and nothing else. Every other edit is opaque.
TEST_F(EditTest, ReadOnlyEditWithoutFrameIsALabelOnGlass)
{
    const struct {
        const char *name;
        DWORD style, exStyle;
        bool label;
    } cases[] = {
        { "read-only", ES_READONLY, 0, true },
        { "read-only, disabled", ES_READONLY | WS_DISABLED, 0, true },
        { "read-only, centred", ES_READONLY | ES_CENTER | ES_MULTILINE, 0, true },
        { "read-only with a border", ES_READONLY | WS_BORDER, 0, false },
        { "read-only with a static edge", ES_READONLY, WS_EX_STATICEDGE, false },
        { "writable", 0, 0, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HWND dialog = GlassDialog({
            { L"Button", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 10, 40, 50, 14, IDOK },
            { L"Edit", L"Value", c.style, c.exStyle, 10, 10, 80, 12, ID_EDIT },
        });
        ASSERT_NE(nullptr, dialog);
        HWND edit = GetDlgItem(dialog, ID_EDIT);
        SetFocus(GetDlgItem(dialog, IDOK));
        Painted(edit);
        Pixels inside = glasstest::CaptureClient(edit);
        ASSERT_FALSE(inside.Empty());
        size_t clear = inside.data.size() - CountAlphaAbove(inside, 0);
        if (!c.label) {
            EXPECT_TRUE(AllOpaque(inside));
            Close(dialog);
            continue;
        }
        // Clear glass around the text, and the text itself drawn with alpha.
        EXPECT_GT(clear, inside.data.size() / 2);
        EXPECT_GT(CountAlphaAbove(inside, 0), size_t(10));
        // Where the text is: the left half, or the middle when centred.
        size_t leftText = 0, rightText = 0;
        for (int y = 0; y < inside.height; y++) {
            for (int x = 0; x < inside.width; x++) {
                bool text = inside.Alpha(x, y) != 0;
                (x < inside.width / 2 ? leftText : rightText) += text;
            }
        }
        if (c.style & ES_CENTER) {
            EXPECT_GT(rightText, size_t(0));
            EXPECT_GT(leftText, size_t(0));
        } else {
            EXPECT_EQ(size_t(0), rightText);
        }

        // Focused, nothing and then all selected; a label again once the
        // focus has gone. A window of another test program can take the
        // activation, and the focus with it, meanwhile: then the edit is
        // focused again.
        if (!(c.style & WS_DISABLED)) {
            const UINT32 highlight = OpaqueSysColor(COLOR_HIGHLIGHT);
            for (int selectAll = 0; selectAll < 2; selectAll++) {
                Pixels focused;
                for (int attempt = 0; attempt < 5; attempt++) {
                    SetFocus(edit);
                    SendMessageW(edit, EM_SETSEL, 0, selectAll ? -1 : 0);
                    RedrawWindow(edit, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
                    glasstest::PumpUntilIdle();
                    focused = glasstest::CaptureClient(edit);
                    if (GetFocus() == edit)
                        break;
                }
                ASSERT_EQ(edit, GetFocus());
                size_t focusedClear = focused.data.size() - CountAlphaAbove(focused, 0);
                size_t highlighted = size_t(std::count(focused.data.begin(), focused.data.end(), highlight));
                EXPECT_GT(focusedClear, inside.data.size() / 3) << "focused: a bar instead of a label";
                if (selectAll) {
                    EXPECT_GT(highlighted, size_t(20)) << "no selection shown";
                } else {
                    EXPECT_EQ(clear, focusedClear) << "focused, nothing selected";
                    EXPECT_EQ(size_t(0), highlighted);
                }
            }
            SetFocus(GetDlgItem(dialog, IDOK));
            glasstest::PumpUntilIdle();
            Pixels again = glasstest::CaptureClient(edit);
            EXPECT_EQ(clear, again.data.size() - CountAlphaAbove(again, 0)) << "focus gone";
        }
        Close(dialog);
    }
}

TEST_F(EditTest, ClientEdgeGetsTheThemeBorderAfterNonClientPaint)
{
    HWND dialog = GlassDialog({
        { L"Edit", L"edge", 0, WS_EX_CLIENTEDGE, 10, 10, 80, 14, ID_EDIT },
        { L"Edit", L"plain", 0, 0, 10, 30, 80, 14, ID_EDIT + 1 },
    });
    ASSERT_NE(nullptr, dialog);
    HWND edit = GetDlgItem(dialog, ID_EDIT);
    const UINT32 frame = rendered::EditBorderArgb(edit);

    // The theme's border, opaque, on the outermost pixels, after the
    // control's own non-client paint.
    Painted(edit);
    rendered::ClearFrameAlpha(edit);
    SendMessageW(edit, WM_NCPAINT, 1, 0);
    Pixels edge = glasstest::CaptureControl(edit);
    ASSERT_FALSE(edge.Empty());
    EXPECT_EQ(0, rendered::RingPixelsOtherThanOpaque(edge, frame));
    // Without the client edge nothing is drawn around the control.
    Pixels plain = Painted(GetDlgItem(dialog, ID_EDIT + 1));
    ASSERT_FALSE(plain.Empty());
    EXPECT_NE(frame & 0x00FFFFFF, plain.At(plain.width / 2, 0) & 0x00FFFFFF);
}

// A client edge's border colour is asked of the theme once and kept, until
// the control's theme changes.
TEST_F(EditTest, ClientEdgeColourKeptUntilTheThemeChanges)
{
    HWND dialog = GlassDialog({ { L"Edit", L"text", 0, WS_EX_CLIENTEDGE, 10, 10, 80, 14, ID_EDIT } });
    ASSERT_NE(nullptr, dialog);
    HWND edit = GetDlgItem(dialog, ID_EDIT);
    ASSERT_NE(nullptr, Record(edit));
    Painted(edit);
    const UINT32 themeColour = rendered::EditBorderArgb(edit);
    EXPECT_EQ(0, rendered::RingPixelsOtherThanOpaque(glasstest::CaptureControl(edit), themeColour));

    // As if kept from an earlier theme: drawn as kept, the theme not asked.
    const UINT32 kept = 0xFF123456u;
    ASSERT_NE(kept, themeColour);
    Record(edit)->edgeArgb = kept;
    SendMessageW(edit, WM_NCPAINT, 1, 0);
    EXPECT_EQ(0, rendered::RingPixelsOtherThanOpaque(glasstest::CaptureControl(edit), kept));

    SendMessageW(edit, WM_THEMECHANGED, 0, 0);
    SendMessageW(edit, WM_NCPAINT, 1, 0);
    EXPECT_EQ(0, rendered::RingPixelsOtherThanOpaque(glasstest::CaptureControl(edit), themeColour));
    DestroyWindow(dialog);
}

TEST_F(EditTest, RedrawRequestOnlyWhilePending)
{
    HWND dialog = Dialog({ { L"Edit", L"text", 0, WS_EX_CLIENTEDGE, 10, 10, 80, 14, ID_EDIT } });
    ASSERT_NE(nullptr, dialog);
    HWND edit = GetDlgItem(dialog, ID_EDIT);
    glasstest::MessageRecorder inner;
    EntryRecorder outer;
    AttachAroundLibrary(dialog, edit, &inner, &outer);
    glasstest::PumpUntilIdle();
    SubclassRecord *record = Record(edit);
    ASSERT_NE(nullptr, record);

    // Pending: the renderer repaints and clears the bit; the control never
    // sees the request.
    inner.Clear();
    record->flags |= SR_REDRAW_PENDING;
    EXPECT_EQ(1, SendMessageW(edit, RedrawMessage(), 0, 0));
    EXPECT_EQ(0u, record->flags & SR_REDRAW_PENDING);
    EXPECT_EQ(1u, inner.Count(WM_PRINTCLIENT));
    EXPECT_EQ(0u, inner.Count(RedrawMessage()));
    // The print asked for colours again, and no request was posted for
    // that: the repaint serving the request met it. (Other programs' windows
    // may make the edit paint again meanwhile; each such paint brings one
    // request, which the renderer takes, and one print.)
    EXPECT_TRUE(glasstest::PumpUntilIdle());
    EXPECT_LE(1u, inner.Count(WM_PRINTCLIENT));
    EXPECT_EQ(0u, inner.Count(RedrawMessage()));
    EXPECT_EQ(0u, record->flags & SR_REDRAW_PENDING);

    // Not pending: passed on, nothing printed.
    inner.Clear();
    SendMessageW(edit, RedrawMessage(), 0, 0);
    EXPECT_EQ(1u, inner.Count(RedrawMessage()));
    EXPECT_FALSE(inner.Received(WM_PRINTCLIENT));
    DestroyWindow(dialog);
}

// On glass an edit's paint is its print, made opaque at once: the control
// gets WM_PRINTCLIENT instead of WM_PAINT, its parent as many colour
// requests as the plain edit's parent gets, and no redraw request is left
// to follow. Nothing is pumped after the paint, so that only its own work
// counts.
TEST_F(EditTest, PaintIsOnePrintWithThePlainEditsColourRequests)
{
    const struct {
        const char *name;
        DWORD style;
        UINT colourMessage;
    } cases[] = {
        { "writable", WS_BORDER | ES_AUTOHSCROLL, WM_CTLCOLOREDIT },
        { "multi-line", ES_MULTILINE | WS_VSCROLL, WM_CTLCOLOREDIT },
        { "read-only", ES_READONLY | WS_BORDER, WM_CTLCOLORSTATIC },
    };
    for (const auto &c : cases) {
        size_t colours[2] = {};
        for (int glass = 0; glass < 2; glass++) {
            SCOPED_TRACE(glass ? "glass" : "plain");
            HWND dialog = Dialog({ { L"Edit", L"text", c.style, 0, 10, 10, 80, 30, ID_EDIT } });
            ASSERT_NE(nullptr, dialog);
            HWND edit = GetDlgItem(dialog, ID_EDIT);
            glasstest::MessageRecorder parent, inner;
            EntryRecorder outer;
            ASSERT_TRUE(parent.Attach(dialog));
            if (glass)
                AttachAroundLibrary(dialog, edit, &inner, &outer);
            else
                ASSERT_TRUE(inner.Attach(edit));
            SetFocus(NULL);
            glasstest::PumpUntilIdle();
            parent.Clear();
            inner.Clear();
            RedrawWindow(edit, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
            colours[glass] = parent.Count(c.colourMessage);
            MSG request;
            EXPECT_FALSE(PeekMessageW(&request, edit, RedrawMessage(), RedrawMessage(), PM_NOREMOVE)) << c.name;
            if (glass) {
                EXPECT_EQ(1u, inner.Count(WM_PRINTCLIENT)) << c.name;
                EXPECT_FALSE(inner.Received(WM_PAINT)) << c.name;
                EXPECT_TRUE(AllOpaque(glasstest::CaptureClient(edit))) << c.name;
            } else {
                EXPECT_EQ(1u, inner.Count(WM_PAINT)) << c.name;
            }
            DestroyWindow(dialog);
        }
        EXPECT_NE(0u, colours[0]) << c.name;
        EXPECT_EQ(colours[0], colours[1]) << c.name;
    }
}

TEST_F(EditTest, CaretHiddenOnceWhileAKeyIsHeld)
{
    HWND dialog = GlassDialog({
        { L"Edit", L"line one\r\nline two", ES_MULTILINE | WS_VSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, 10, 10, 100, 40,
          ID_EDIT },
        { L"Edit", L"scrolling", WS_VSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, 10, 60, 100, 20, ID_EDIT + 1 },
        { L"Edit", L"single", WS_TABSTOP, WS_EX_CLIENTEDGE, 10, 90, 100, 14, ID_EDIT + 2 },
    });
    ASSERT_NE(nullptr, dialog);
    const struct {
        WORD id;
        int hidden;   // hides not yet undone while the key is held
    } cases[] = { { ID_EDIT, 1 }, { ID_EDIT + 1, 1 }, { WORD(ID_EDIT + 2), 0 } };
    for (const auto &c : cases) {
        HWND edit = GetDlgItem(dialog, c.id);
        SetFocus(edit);
        glasstest::PumpUntilIdle();
        SubclassRecord *record = Record(edit);
        CaretCalls calls;
        ASSERT_TRUE(calls.Installed());

        // A held key repeats WM_KEYDOWN; the caret is hidden once.
        for (int i = 0; i < 3; i++)
            SendMessageW(edit, WM_KEYDOWN, VK_SHIFT, 1 | (i ? 0x40000000 : 0));
        EXPECT_EQ(c.hidden, calls.Hides() - calls.Shows()) << c.id;
        EXPECT_EQ(c.hidden ? UINT32(SR_CARET_HIDDEN) : 0u, record->flags & SR_CARET_HIDDEN) << c.id;
        // One key-up shows it again; a second changes nothing.
        SendMessageW(edit, WM_KEYUP, VK_SHIFT, 0xC0000001);
        SendMessageW(edit, WM_KEYUP, VK_SHIFT, 0xC0000001);
        EXPECT_EQ(0, calls.Hides() - calls.Shows()) << c.id;
        EXPECT_EQ(0u, record->flags & SR_CARET_HIDDEN) << c.id;
    }
}

TEST_F(EditTest, CaretIsShownAgainByTheMouse)
{
    HWND dialog = GlassDialog({ { L"Edit", L"text", ES_MULTILINE | WS_TABSTOP, WS_EX_CLIENTEDGE, 10, 10, 100, 40,
                                  ID_EDIT } });
    ASSERT_NE(nullptr, dialog);
    HWND edit = GetDlgItem(dialog, ID_EDIT);
    SetFocus(edit);
    glasstest::PumpUntilIdle();
    for (UINT message : { WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSELEAVE }) {
        CaretCalls calls;
        ASSERT_TRUE(calls.Installed());
        SendMessageW(edit, WM_KEYDOWN, VK_SHIFT, 1);
        EXPECT_NE(0u, Record(edit)->flags & SR_CARET_HIDDEN) << message;
        SendMessageW(edit, message, 0, MAKELPARAM(2, 2));
        EXPECT_EQ(0u, Record(edit)->flags & SR_CARET_HIDDEN) << message;
        EXPECT_EQ(calls.Hides(), calls.Shows()) << message;
        SendMessageW(edit, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    }
}

// The check paints what the control left invalid at once, before the
// control sees the message, when the selection moved; otherwise it leaves
// it to the next paint.
TEST_F(EditTest, SelectionCheckPaintsWhatIsInvalidOnlyWhenTheSelectionMoved)
{
    HWND dialog = Dialog({ { L"Edit", L"some text here", ES_MULTILINE, WS_EX_CLIENTEDGE, 10, 10, 100, 40, ID_EDIT } });
    ASSERT_NE(nullptr, dialog);
    HWND edit = GetDlgItem(dialog, ID_EDIT);
    glasstest::MessageRecorder inner;
    EntryRecorder outer;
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
    const RECT line = { 0, 0, 40, 6 };
    for (const Step &s : steps) {
        if (s.selStart != -2)
            SendMessageW(edit, EM_SETSEL, s.selStart, s.selEnd);
        glasstest::PumpUntilIdle();
        // What a key would have invalidated.
        InvalidateRect(edit, &line, TRUE);
        inner.Clear();
        LPARAM lParam = s.message == WM_KEYUP ? 0xC0000001 : MAKELPARAM(1, 1);
        SendMessageW(edit, s.message, s.message == WM_KEYUP ? VK_RIGHT : 0, lParam);
        // The paint (the control's print) happens before the control sees
        // the message.
        EXPECT_EQ(s.repaint ? 1u : 0u, CountBefore(inner, WM_PRINTCLIENT, s.message)) << s.name;
        EXPECT_EQ(1u, inner.Count(s.message)) << s.name;
        // Left to the next paint. (After a repaint the message itself may
        // have invalidated more: a click focuses the edit when it can.)
        RECT update;
        if (!s.repaint) {
            EXPECT_TRUE(GetUpdateRect(edit, &update, FALSE)) << s.name;
        }
        SendMessageW(edit, WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
    }
    DestroyWindow(dialog);
}

// Typing as the keyboard sends it, moving the selection and clicking: after
// each step the glass edit (its frame included) shows what a repaint of all
// of it shows, though only what the control invalidated was painted.
TEST_F(EditTest, EveryKeyLeavesWhatAFullRepaintShows)
{
    std::wstring text;
    while (text.size() < 300)
        text += (text.size() % 30 == 28) ? L"\r\n" : L"w";
    HWND dialog = GlassDialog({ { L"Edit", text.c_str(),
                                  ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | ES_NOHIDESEL | WS_VSCROLL | WS_BORDER,
                                  0, 10, 10, 120, 50, ID_EDIT } });
    ASSERT_NE(nullptr, dialog);
    HWND edit = GetDlgItem(dialog, ID_EDIT);
    glasstest::KeepFocusOutOfDialog(dialog);
    SendMessageW(edit, EM_SETSEL, 300, 300);
    SendMessageW(edit, EM_SCROLLCARET, 0, 0);
    Repaint(dialog);

    auto key = [edit](WPARAM virtualKey, WPARAM character) {
        SendMessageW(edit, WM_KEYDOWN, virtualKey, 1);
        if (character)
            SendMessageW(edit, WM_CHAR, character, 1);
        SendMessageW(edit, WM_KEYUP, virtualKey, 0xC0000001);
    };
    struct Step {
        const char *name;
        std::function<void()> act;
        bool changes;  // the picture differs from the step before
    };
    const Step steps[] = {
        { "a letter at the end", [&] { key('X', 'x'); }, true },
        { "backspace", [&] { key(VK_BACK, 8); }, true },
        { "a new line, scrolling", [&] { key(VK_RETURN, '\r'); }, true },
        { "a letter on the new line", [&] { key('Y', 'y'); }, true },
        { "a selection", [&] { SendMessageW(edit, EM_SETSEL, 250, 275); key(VK_SHIFT, 0); }, true },
        { "typed over the selection", [&] { key('Z', 'z'); }, true },
        { "delete forward", [&] { SendMessageW(edit, EM_SETSEL, 240, 240); key(VK_DELETE, 0); }, true },
        { "a click", [&] {
              SendMessageW(edit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 8));
              SendMessageW(edit, WM_LBUTTONUP, 0, MAKELPARAM(30, 8));
              // The click focuses the edit; its caret would blink into the
              // pictures.
              glasstest::KeepFocusOutOfDialog(dialog);
              key('Q', 'q');
          }, true },
    };
    Pixels before = glasstest::CaptureControl(edit);
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        UpdateWindow(edit);
        glasstest::PumpUntilIdle();
        Pixels typed = glasstest::CaptureControl(edit);
        InvalidateRect(edit, NULL, TRUE);
        UpdateWindow(edit);
        glasstest::PumpUntilIdle();
        Pixels repainted = glasstest::CaptureControl(edit);
        ASSERT_FALSE(typed.Empty());
        ASSERT_EQ(typed.data.size(), repainted.data.size());
        int stale = 0;
        for (size_t i = 0; i < typed.data.size(); i++)
            stale += typed.data[i] != repainted.data[i];
        EXPECT_EQ(0, stale) << "pixels a full repaint changes";
        EXPECT_EQ(s.changes, typed.data != before.data) << "the step shows";
        before = repainted;
    }
}

TEST_F(EditTest, CompositionOffPassesEverythingAndPaintsAsWithoutTheLibrary)
{
    const ControlSpec cases[] = {
        { L"Edit", L"writable", 0, WS_EX_CLIENTEDGE, 10, 10, 80, 14, ID_EDIT },
        { L"Edit", L"read-only", ES_READONLY, WS_EX_CLIENTEDGE, 10, 10, 80, 14, ID_EDIT },
        { L"Edit", L"multi\r\nline", ES_MULTILINE | WS_VSCROLL, WS_EX_CLIENTEDGE, 10, 10, 80, 30, ID_EDIT },
    };
    for (const ControlSpec &c : cases)
        ExpectLooksAsWithoutLibrary(c);

    HWND dialog = Dialog({ cases[2] });
    HWND edit = GetDlgItem(dialog, ID_EDIT);
    glasstest::MessageRecorder inner;
    EntryRecorder outer;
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

class EditFrameTest : public rendered::RenderedControlTest {};

// The border and scroll bar of a multi-line edit compose on glass as the
// plain edit shows them, on every path that paints them.
TEST_F(EditFrameTest, FrameComposesAsWithoutTheLibrary)
{
    const ControlSpec edit = {L"Edit",
                              L"one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nsix\r\nseven\r\neight\r\nnine\r\nten",
                              ES_MULTILINE | WS_VSCROLL,
                              WS_EX_CLIENTEDGE,
                              10, 10, 80, 30, ID_EDIT};
    ExpectFrameAsWithoutLibrary(
        {edit}, ID_EDIT, NULL,
        {{"deferred redraw",
          [](HWND control) {
              rendered::ClearFrameAlpha(control);
              InvalidateRect(control, NULL, TRUE);
          },
          true},
         NonClientPaintStep(),
         PageDownStep(),
         {"wheel", [](HWND control) { SendMessageW(control, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0); }, false},
         {"scrolled by the program", [](HWND control) { SendMessageW(control, EM_LINESCROLL, 0, 2); }, true}});
}

// Each kind of edit composes on glass as on the plain dialog: its text, its
// background (the window colour, or the face colour when read-only or
// disabled), its border and scroll bar.
TEST_F(EditFrameTest, EditsComposeAsWithoutTheLibrary)
{
    const struct {
        const char *name;
        DWORD style, exStyle;
    } cases[] = {
        {"writable", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE},
        {"multi-line", ES_MULTILINE | WS_VSCROLL, WS_EX_CLIENTEDGE},
        {"read-only", ES_READONLY, WS_EX_CLIENTEDGE},
        {"disabled", WS_DISABLED, WS_EX_CLIENTEDGE},
        {"plain border", ES_AUTOHSCROLL | WS_BORDER, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(0, ComposedDifferences({{L"Edit", L"one\r\ntwo\r\nthree\r\nfour", c.style, c.exStyle,
                                           10, 10, 80, 30, ID_EDIT}},
                                         ID_EDIT, NULL))
            << c.name;
    }
}

}  // namespace
