// Static renderer: the text flags of every style row, text, image, rectangle
// and frame pixels with alpha, and the pass-through while composition is off.
#include "renderer_fixture.h"
#include "rendered_controls.h"
#include "aerotext.h"

#include <algorithm>
#include <string>

using namespace rendertest;
using glasstest::ControlSpec;
using glasstest::Pixels;

namespace {

// Controls in a test's dialog are numbered upwards from here. The text flags test relies on this:
// row i of its table becomes the control with id ID_FIRST + i.
const WORD ID_FIRST = 100;

class StaticTest : public RendererTest {
protected:
    // An icon of size x size whose every pixel is the given BGRA value
    // (straight alpha, as icons store it), from a 32-bit colour bitmap.
    static HICON MakeIcon(int size, UINT32 pixel)
    {
        // At 32 bits a pixel a row needs no padding, so the pixels form one run of size * size
        // values. The negative height orders the rows from the top down.
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = size;
        info.bmiHeader.biHeight = -size;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void *bits = NULL;
        // The pixel memory belongs to the bitmap and goes with it, so bits must not be used after
        // the bitmap is deleted.
        HBITMAP color = CreateDIBSection(NULL, &info, DIB_RGB_COLORS, &bits, NULL, 0);
        if (!color)
            return NULL;
        for (int i = 0; i < size * size; i++)
            static_cast<UINT32 *>(bits)[i] = pixel;
        HBITMAP mask = CreateBitmap(size, size, 1, 1, NULL);
        ICONINFO iconInfo = {};
        iconInfo.fIcon = TRUE;
        iconInfo.hbmColor = color;
        iconInfo.hbmMask = mask;
        HICON icon = CreateIconIndirect(&iconInfo);
        // CreateIconIndirect copies both bitmaps, so they are released here. The icon itself
        // passes to the caller, who must destroy it.
        DeleteObject(color);
        DeleteObject(mask);
        return icon;
    }
};

// ---- Text flags --------------------------------------------------------------
struct FlagCase {
    DWORD style;
    DWORD exStyle;
    // The whole DrawText flag word, compared for equality, so one bit too many fails as surely as
    // one missing.
    DWORD expected;
};

// Each expected value is a sum of DT_ bits. Plain left text is DT_WORDBREAK, 0x10; SS_CENTERIMAGE
// replaces that with DT_SINGLELINE | DT_VCENTER, 0x24; WS_EX_RIGHT adds DT_RIGHT, so centred text
// goes from 0x11 to 0x13. An ellipsis style brings DT_MODIFYSTRING with it: SS_ENDELLIPSIS gives
// 0x8000 + 0x10000 + 0x10 = 0x18010.
const FlagCase g_flagCases[] = {
    // The type's base flags.
    { SS_LEFT, 0, 0x10 },
    { SS_CENTER, 0, 0x11 },
    { SS_RIGHT, 0, 0x12 },
    { SS_USERITEM, 0, 0x10 },
    { SS_SIMPLE, 0, 0x10 },
    { SS_LEFTNOWORDWRAP, 0, 0x00 },
    { 0x13, 0, 0x10 },
    { 0x1F, 0, 0x10 },
    // The modifying bits, alone and together.
    // SS_CENTERIMAGE: one line, centred vertically.
    { SS_LEFT | SS_CENTERIMAGE, 0, 0x24 },
    { SS_LEFTNOWORDWRAP | SS_CENTERIMAGE, 0, 0x24 },
    { SS_CENTER | SS_CENTERIMAGE, 0, 0x25 },
    { SS_LEFT | SS_ENDELLIPSIS, 0, 0x18010 },
    { SS_LEFT | SS_PATHELLIPSIS, 0, 0x14010 },
    { SS_LEFT | SS_WORDELLIPSIS, 0, 0x50010 },
    { SS_LEFT, WS_EX_RIGHT, 0x12 },
    { SS_CENTER, WS_EX_RIGHT, 0x13 },
    { SS_LEFT | SS_NOPREFIX, 0, 0x810 },
    { SS_RIGHT | SS_CENTERIMAGE | SS_WORDELLIPSIS | SS_NOPREFIX, WS_EX_RIGHT, 0x50826 },
    // Bits that change nothing on the text path.
    { SS_LEFT | SS_SUNKEN | WS_BORDER | SS_REALSIZEIMAGE, 0, 0x10 },
};

TEST_F(StaticTest, TextFlagsForEveryStyleRow)
{
    const size_t count = sizeof(g_flagCases) / sizeof(g_flagCases[0]);
    // The texts are all built before a pointer into one is taken. Growing the vector may move its
    // strings, and a short string keeps its characters inside itself, so a c_str() taken earlier
    // could dangle. The vector must also outlive the creation of the dialog.
    std::vector<std::wstring> texts;
    for (size_t i = 0; i < count; i++)
        texts.push_back(L"text " + std::to_wstring(i));
    std::vector<ControlSpec> controls;
    // Four columns, 70 units apart, in rows 16 units apart. Control 18 stands at x = 5 + 2 * 70 =
    // 145 and y = 5 + 4 * 16 = 69. With a dialog height of 110 there is room for six rows, 24
    // controls; a longer table needs a taller dialog.
    for (size_t i = 0; i < count; i++)
        controls.push_back(ControlSpec{ L"Static", texts[i].c_str(), g_flagCases[i].style, g_flagCases[i].exStyle,
                                        short(5 + (i % 4) * 70), short(5 + (i / 4) * 16), 65, 14,
                                        WORD(ID_FIRST + i) });
    glasstest::DialogSpec spec;
    spec.cx = 290;
    spec.cy = 110;
    HWND dialog = GlassDialog(controls, spec);
    ASSERT_NE(nullptr, dialog);
    // Recording covers only the paints asked for below. Calls are matched to table rows by their
    // text, which is why each control has a text of its own.
    glasstest::RecordThemeText(TRUE);
    for (size_t i = 0; i < count; i++)
        Painted(GetDlgItem(dialog, WORD(ID_FIRST + i)));
    std::vector<glasstest::ThemeTextCall> calls = glasstest::ThemeTextCalls();
    glasstest::RecordThemeText(FALSE);

    for (size_t i = 0; i < count; i++) {
        const glasstest::ThemeTextCall *call = FindText(calls, texts[i]);
        EXPECT_NE(nullptr, call) << "no theme text for style 0x" << std::hex << g_flagCases[i].style;
        // A missing call fails its own row only; the remaining rows are still checked, and the
        // null pointer is not followed.
        if (!call)
            continue;
        EXPECT_EQ(g_flagCases[i].expected, call->textFlags)
            << "style 0x" << std::hex << g_flagCases[i].style << " ex 0x" << g_flagCases[i].exStyle;
        EXPECT_EQ(0, call->partId);
        EXPECT_EQ(0, call->stateId);
        // Compared for equality as well: an added option such as DTT_TEXTCOLOR would fail here.
        EXPECT_EQ(DWORD(DTT_COMPOSITED | DTT_GLOWSIZE), call->optionFlags);
        EXPECT_EQ(ExpectedGlowSize(), call->glowSize);
        RECT client;
        GetClientRect(GetDlgItem(dialog, WORD(ID_FIRST + i)), &client);
        // The text rectangle is the full client area in every row, also in the last one, whose
        // border does not inset the text.
        EXPECT_TRUE(EqualRect(&client, &call->rect));
    }
}

// ---- Pixels ------------------------------------------------------------------
TEST_F(StaticTest, LabelGlyphsAndGlowOnClearGlass)
{
    // Two letters in a control far larger than they need, so that there is room for the glow to
    // the right and for untouched glass in the far corner.
    HWND dialog = GlassDialog({ { L"Static", L"Ig", SS_LEFT, 0, 10, 10, 100, 30, ID_FIRST } });
    ASSERT_NE(nullptr, dialog);
    Pixels pixels = Painted(GetDlgItem(dialog, ID_FIRST));
    ASSERT_FALSE(pixels.Empty());

    // The glyphs show with alpha, and the glow reaches beyond them.
    size_t drawn = CountAlphaAbove(pixels, 0);
    EXPECT_GT(drawn, size_t(20));
    HWND label = GetDlgItem(dialog, ID_FIRST);
    HDC dc = GetDC(label);
    // The DC starts with the system font, so the control's own font has to be selected for the
    // measured width to match what was painted.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
    RECT ink = {};
    // DT_CALCRECT draws nothing; it only sets ink to the extent of the text. The label is
    // left-aligned without a border, so ink.right is also the first column of the picture beyond
    // the text.
    DrawTextW(dc, L"Ig", -1, &ink, DT_CALCRECT | DT_SINGLELINE);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    size_t beyond = 0;
    for (int y = 0; y < pixels.height; y++) {
        for (int x = ink.right; x < pixels.width; x++)
            beyond += pixels.Alpha(x, y) != 0;
    }
    EXPECT_GT(beyond, size_t(0)) << "no glow right of the text";
    // Far from the text: clear glass.
    EXPECT_EQ(0u, pixels.At(pixels.width - 1, pixels.height - 1));
}

TEST_F(StaticTest, EmptyTextLeavesClearGlassWithoutBorder)
{
    HWND dialog = GlassDialog({
        { L"Static", L"", SS_LEFT | SS_SUNKEN | WS_BORDER, 0, 10, 10, 60, 20, ID_FIRST },
        { L"Static", L"Bordered", SS_LEFT | SS_SUNKEN, 0, 10, 40, 60, 20, ID_FIRST + 1 },
        { L"Static", L"Framed", SS_LEFT, 0, 10, 70, 60, 20, ID_FIRST + 2 },
    });
    ASSERT_NE(nullptr, dialog);
    // The control's own frame is not the text path's outline: read the
    // client area.
    Painted(GetDlgItem(dialog, ID_FIRST));
    // This control has both SS_SUNKEN and WS_BORDER, the styles that outline a text below, so a
    // clear client area shows that the outline is left out when there is no text.
    EXPECT_TRUE(AllClear(glasstest::CaptureClient(GetDlgItem(dialog, ID_FIRST))));

    // With text, SS_SUNKEN and WS_BORDER outline the client area in opaque
    // black.
    HWND framed = GetDlgItem(dialog, ID_FIRST + 2);
    SetWindowLongPtrW(framed, GWL_STYLE, GetWindowLongPtrW(framed, GWL_STYLE) | WS_BORDER);
    // A changed WS_BORDER has no effect on the size of the client area until SWP_FRAMECHANGED
    // makes the window compute its frame again. The zero position and size are ignored because of
    // the other flags.
    SetWindowPos(framed, NULL, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    for (HWND bordered : { GetDlgItem(dialog, ID_FIRST + 1), framed }) {
        RECT client;
        GetClientRect(bordered, &client);
        RECT window;
        GetWindowRect(bordered, &window);
        // In client coordinates the window's corner is negative by the width of the edge. With an
        // edge of one pixel window.left is -1, and the offset ox below becomes 0 - (-1) = 1.
        MapWindowPoints(NULL, bordered, reinterpret_cast<POINT *>(&window), 2);
        Pixels pixels = Painted(bordered);
        ASSERT_FALSE(pixels.Empty());
        // The client area starts inside the control's own non-client edge.
        int ox = client.left - window.left, oy = client.top - window.top;
        // The sides are followed down to the row above the last; the bottom line is sampled at its
        // middle after the loop.
        for (int y = 0; y < client.bottom - 1; y++) {
            EXPECT_EQ(0xFF000000u, pixels.At(ox, oy + y)) << "left " << y;
            EXPECT_EQ(0xFF000000u, pixels.At(ox + client.right - 1, oy + y)) << "right " << y;
        }
        EXPECT_EQ(0xFF000000u, pixels.At(ox + client.right / 2, oy + client.bottom - 1));
        // One pixel in from the bottom right corner is no longer black, so the outline is one
        // pixel thick and the area is not filled.
        EXPECT_NE(0xFF000000u, pixels.At(ox + client.right - 2, oy + client.bottom - 2));
    }
}

TEST_F(StaticTest, IconKeepsItsAlphaAndIsClippedAtTheEdge)
{
    HWND dialog = GlassDialog({
        { L"Static", NULL, SS_ICON, 0, 10, 10, 20, 20, ID_FIRST },
        { L"Static", NULL, SS_ICON, 0, 60, 10, 20, 20, ID_FIRST + 1 },
    });
    ASSERT_NE(nullptr, dialog);
    // Half-transparent red; it reads back premultiplied.
    HICON icon = MakeIcon(48, 0x80FF0000);
    ASSERT_NE(nullptr, icon);
    HWND control = GetDlgItem(dialog, ID_FIRST);
    // A static without SS_CENTERIMAGE takes the size of the image it is given. The smaller size
    // therefore has to be set after the icon; set before, it would be lost and nothing would be
    // clipped.
    SendMessageW(control, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    // Smaller than the icon: the icon is clipped at the right and bottom.
    SetWindowPos(control, NULL, 0, 0, 30, 20, SWP_NOMOVE | SWP_NOZORDER);

    Pixels pixels = Painted(control);
    ASSERT_EQ(30, pixels.width);
    ASSERT_EQ(20, pixels.height);
    // Every third pixel is enough, as the icon has one colour throughout. Premultiplied, its red
    // is 0xFF * 0x80 / 0xFF = 0x80, the same as its alpha; the tolerance of 1 allows for rounding.
    for (int y = 0; y < pixels.height; y += 3) {
        for (int x = 0; x < pixels.width; x += 3) {
            EXPECT_NEAR(0x80, pixels.Alpha(x, y), 1) << x << "," << y;
            EXPECT_NEAR(0x80, (pixels.At(x, y) >> 16) & 0xFF, 1) << x << "," << y;
        }
    }
    // Right of and below the control: no icon pixel.
    RECT around;
    GetWindowRect(control, &around);
    // The strips are captured from the dialog, so the control's rectangle is needed in the
    // dialog's client coordinates. Unclipped, the 48 pixel icon would reach 18 pixels past the
    // right edge of the 30 x 20 control and 28 past its bottom, well into both strips.
    MapWindowPoints(NULL, dialog, reinterpret_cast<POINT *>(&around), 2);
    RECT right = { around.right, around.top, around.right + 4, around.bottom };
    RECT below = { around.left, around.bottom, around.right, around.bottom + 4 };
    EXPECT_TRUE(AllClear(glasstest::CaptureClient(dialog, &right)));
    EXPECT_TRUE(AllClear(glasstest::CaptureClient(dialog, &below)));

    // No icon: clear glass.
    EXPECT_TRUE(AllClear(Painted(GetDlgItem(dialog, ID_FIRST + 1))));
    // The control still refers to the icon, so the window goes first.
    DestroyWindow(dialog);
    DestroyIcon(icon);
}

TEST_F(StaticTest, BitmapIsDrawnOpaqueAtTheTopLeft)
{
    HWND dialog = GlassDialog({ { L"Static", NULL, SS_BITMAP, 0, 10, 10, 40, 40, ID_FIRST } });
    ASSERT_NE(nullptr, dialog);
    HWND control = GetDlgItem(dialog, ID_FIRST);
    // The bitmap is made compatible with the screen and not with the memory DC, which starts out
    // holding a monochrome bitmap and would give a monochrome one.
    HDC screen = GetDC(NULL);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 12);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    RECT all = { 0, 0, 16, 12 };
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(memory, &all, blue);
    DeleteObject(blue);
    // A bitmap can be selected into one DC at a time, so it must leave this one before the control
    // can draw it.
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(NULL, screen);
    SendMessageW(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
    SetWindowPos(control, NULL, 0, 0, 40, 40, SWP_NOMOVE | SWP_NOZORDER);

    Pixels pixels = Painted(control);
    ASSERT_FALSE(pixels.Empty());
    // The two opposite corners of the 16 x 12 bitmap, opaque although GDI drew it without alpha.
    // In this 40 x 40 control a centred bitmap would start at (12, 14) and leave the first of them
    // clear.
    EXPECT_EQ(0xFF0000FFu, pixels.At(0, 0));
    EXPECT_EQ(0xFF0000FFu, pixels.At(15, 11));
    // Neither centred nor stretched.
    EXPECT_EQ(0, pixels.Alpha(16, 0));
    EXPECT_EQ(0, pixels.Alpha(0, 12));
    EXPECT_EQ(0, pixels.Alpha(pixels.width - 1, pixels.height - 1));
    DestroyWindow(dialog);
    DeleteObject(bitmap);
}

// ---- What the plain control shows, on glass -------------------------------
// A blue bitmap of 16 x 12 with a red first row.
static HBITMAP MakeBitmap()
{
    HDC screen = GetDC(NULL);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 12);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // The odd row makes the picture asymmetric, so an upside-down drawing is told from a correct
    // one.
    RECT all = { 0, 0, 16, 12 }, first = { 0, 0, 16, 1 };
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(memory, &all, blue);
    FillRect(memory, &first, red);
    DeleteObject(blue);
    DeleteObject(red);
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(NULL, screen);
    // The bitmap is in no DC any more and belongs to the caller, who must delete it.
    return bitmap;
}

// A metafile of a black frame around a green square.
static HENHMETAFILE MakeMetafile()
{
    // The given frame is 10 mm square and wider than the drawing on its left and top. Playing the
    // metafile maps this frame, not the drawing's bounds, to the target, so the margin shows
    // whether place and scale are right.
    RECT frame = { 0, 0, 1000, 1000 };  // 0.01 mm
    HDC dc = CreateEnhMetaFileW(NULL, NULL, &frame, NULL);
    HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
    HGDIOBJ oldBrush = SelectObject(dc, green);
    // The outline comes from the DC's default black pen, the inside from the selected brush.
    Rectangle(dc, 5, 5, 30, 30);
    SelectObject(dc, oldBrush);
    DeleteObject(green);
    // Closing ends the DC and yields the metafile, which the caller must release with
    // DeleteEnhMetaFile.
    return CloseEnhMetaFile(dc);
}

struct LookCase {
    const char *name;
    DWORD style;
    short cx, cy;        // dialog units
    UINT imageType;      // STM_SETIMAGE type, or ~0u for none
    bool exactColours;   // opaque drawing: glass shows the plain control's colours
};

// Where the plain control draws (everything but its background) and where
// the glass one does (alpha), and their colours.
static void ExpectDrawnAsPlain(const LookCase &c, const Pixels &plain, UINT32 background, const Pixels &glass)
{
    // A failed ASSERT leaves this helper only; the calling test goes on with its next case.
    ASSERT_EQ(plain.width, glass.width) << c.name;
    ASSERT_EQ(plain.height, glass.height) << c.name;
    // Both boxes start inside out so that the first drawn pixel sets every edge. Right and bottom
    // are exclusive: a single pixel at (3, 4) gives 3, 4, 4, 5. With nothing drawn the right edge
    // stays at -1, which the assertion after the loop catches.
    RECT plainBox = { plain.width, plain.height, -1, -1 }, glassBox = plainBox;
    auto grow = [](RECT *box, int x, int y) {
        box->left = std::min<LONG>(box->left, x);
        box->top = std::min<LONG>(box->top, y);
        box->right = std::max<LONG>(box->right, x + 1);
        box->bottom = std::max<LONG>(box->bottom, y + 1);
    };
    size_t wrong = 0;
    for (int y = 0; y < plain.height; y++) {
        for (int x = 0; x < plain.width; x++) {
            // GDI drawing carries no usable alpha, so on the plain dialog a pixel counts as drawn
            // when its colour differs from the background; the top byte is masked off on both
            // sides.
            bool plainDrawn = (plain.At(x, y) & 0xFFFFFF) != (background & 0xFFFFFF);
            bool glassDrawn = glass.Alpha(x, y) != 0;
            if (plainDrawn)
                grow(&plainBox, x, y);
            if (glassDrawn)
                grow(&glassBox, x, y);
            // A pixel is wrong when only one of the two controls drew it, or when both did and the
            // glass one is not the plain colour at full alpha: plain 0x00A0A0A0 requires glass
            // 0xFFA0A0A0.
            if (c.exactColours && (plainDrawn != glassDrawn ||
                                   (plainDrawn && glass.At(x, y) != (0xFF000000u | (plain.At(x, y) & 0xFFFFFF)))))
                wrong++;
        }
    }
    ASSERT_GT(plainBox.right, 0) << c.name << ": the plain control draws nothing";
    EXPECT_EQ(0u, wrong) << c.name << ": pixels differ from the plain control's (plain 0x" << std::hex
                         << plain.At(plainBox.left, plainBox.top) << ", glass 0x"
                         << glass.At(plainBox.left, plainBox.top) << ")";
    // For a case without exactColours, the icon, these edges are the only comparison, as wrong
    // stays 0 there.
    EXPECT_NEAR(plainBox.left, glassBox.left, 1) << c.name;
    EXPECT_NEAR(plainBox.top, glassBox.top, 1) << c.name;
    EXPECT_NEAR(plainBox.right, glassBox.right, 1) << c.name;
    EXPECT_NEAR(plainBox.bottom, glassBox.bottom, 1) << c.name;
}

// Rectangles and frames in the plain control's colours, every pixel of them.
TEST_F(StaticTest, ShapesImagesMetafilesAndEtchedLinesWhereThePlainControlDrawsThem)
{
    const UINT NONE = ~0u;
    const LookCase cases[] = {
        { "black rectangle", SS_BLACKRECT, 40, 25, NONE, true },
        { "grey rectangle", SS_GRAYRECT, 40, 25, NONE, true },
        { "white rectangle", SS_WHITERECT, 40, 25, NONE, true },
        { "black frame", SS_BLACKFRAME, 40, 25, NONE, true },
        { "grey frame", SS_GRAYFRAME, 40, 25, NONE, true },
        { "white frame", SS_WHITEFRAME, 40, 25, NONE, true },
        { "etched line", SS_ETCHEDHORZ, 60, 10, NONE, true },
        { "etched line, text ignored", SS_ETCHEDVERT, 10, 30, NONE, true },
        { "etched frame", SS_ETCHEDFRAME, 40, 25, NONE, true },
        { "centred bitmap", SS_BITMAP | SS_CENTERIMAGE, 40, 30, IMAGE_BITMAP, true },
        { "centred icon", SS_ICON | SS_CENTERIMAGE, 40, 30, IMAGE_ICON, false },
        { "metafile", SS_ENHMETAFILE, 40, 30, IMAGE_ENHMETAFILE, true },
    };
    HBITMAP bitmap = MakeBitmap();
    HENHMETAFILE metafile = MakeMetafile();
    // This is a shared system icon, which must not be destroyed; the cleanup at the end therefore
    // leaves it out.
    HICON icon = LoadIconW(NULL, MAKEINTRESOURCEW(32515));  // IDI_WARNING
    ASSERT_TRUE(bitmap && metafile && icon);
    for (const LookCase &c : cases) {
        ControlSpec spec = { L"Static", L"text", c.style, 0, 10, 10, c.cx, c.cy, ID_FIRST };
        Pixels shown[2];
        UINT32 background = 0;
        for (int glass = 0; glass < 2; glass++) {
            HWND dialog = glass ? GlassDialog({ spec }) : Dialog({ spec });
            ASSERT_NE(nullptr, dialog);
            HWND control = GetDlgItem(dialog, ID_FIRST);
            // Cases without an image also end up with the metafile here, but the check below keeps
            // it from being sent.
            HANDLE image = c.imageType == IMAGE_BITMAP ? HANDLE(bitmap)
                           : c.imageType == IMAGE_ICON ? HANDLE(icon)
                                                       : HANDLE(metafile);
            if (c.imageType != NONE)
                SendMessageW(control, STM_SETIMAGE, c.imageType, reinterpret_cast<LPARAM>(image));
            shown[glass] = Painted(control);
            // The dialog's first pixel lies outside the control, which starts at 10, 10, so it
            // gives the background colour. It is read from the plain dialog only, as the glass one
            // is judged by alpha.
            if (!glass) {
                RECT corner = { 0, 0, 1, 1 };
                background = glasstest::CaptureClient(dialog, &corner).At(0, 0);
            }
            Close(dialog);
        }
        ExpectDrawnAsPlain(c, shown[0], background, shown[1]);
    }
    // The images are shared by all cases and are released only once every dialog that showed them
    // is closed.
    DeleteObject(bitmap);
    DeleteEnhMetaFile(metafile);
}

// Ink: text pixels well darker than the background and, on glass, above the
// glow's alpha.
static bool IsInk(UINT32 v, bool onGlass)
{
    // The limit is an average channel of 0xD0, a sum of 624: grey 0xCF adds up to 621 and is ink,
    // grey 0xD0 is not. On glass the alpha check is essential, as clear glass is 0 in all channels
    // and would otherwise pass for the darkest ink.
    int sum = int(v & 0xFF) + int((v >> 8) & 0xFF) + int((v >> 16) & 0xFF);
    return sum < 3 * 0xD0 && (!onGlass || (v >> 24) > 0xE0);
}

// The darkest ink: the text colour where the coverage is full.
static UINT32 Darkest(const Pixels &pixels, bool onGlass)
{
    UINT32 darkest = 0;
    // One above the largest possible sum per channel, so the first ink pixel found always replaces
    // it. Without any ink the result is 0, the same as for black text.
    int best = 3 * 256;
    for (UINT32 v : pixels.data) {
        int sum = int(v & 0xFF) + int((v >> 8) & 0xFF) + int((v >> 16) & 0xFF);
        // On glass only fully opaque pixels count, since a partly covered one is premultiplied and
        // mixed with the glow and no longer has the text's colour.
        if (IsInk(v, onGlass) && (!onGlass || (v >> 24) == 0xFF) && sum < best) {
            best = sum;
            darkest = v & 0xFFFFFF;
        }
    }
    return darkest;
}

// Callers take a right edge above 0 as the sign that ink was found.
static RECT InkBounds(const Pixels &pixels, bool onGlass)
{
    return PixelBounds(pixels, [&](int x, int y) { return IsInk(pixels.At(x, y), onGlass); });
}

// Glow: light, partly transparent pixels outside the box of the ink.
static size_t GlowAroundInk(const Pixels &pixels, const RECT &ink)
{
    size_t glow = 0;
    for (int y = 0; y < pixels.height; y++) {
        for (int x = 0; x < pixels.width; x++) {
            if (x >= ink.left && x < ink.right && y >= ink.top && y < ink.bottom)
                continue;
            UINT32 v = pixels.At(x, y);
            int a = int(v >> 24);
            // Despite its name this is the smallest of the three channels. Channels are
            // premultiplied, so white glow has all of them near its alpha: 0x80808080 passes, as
            // 0x80 + 0x20 >= 0x80, while a dark edge pixel 0x80000000 fails, as 0x20 is below
            // 0x80.
            int lightest = std::min({ int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF) });
            glow += a > 0x10 && a < 0xF0 && lightest + 0x20 >= a;
        }
    }
    return glow;
}

TEST_F(StaticTest, TextColourPlaceAndGlowAsThePlainControl)
{
    struct TextCase {
        const char *name;
        DWORD style;
        bool disabledWhileShown;
    } cases[] = {
        { "enabled", SS_LEFT, false },
        { "disabled", SS_LEFT | WS_DISABLED, false },
        // The control paints itself at once when disabled, outside WM_PAINT.
        { "disabled while shown", SS_LEFT, true },
        { "centred vertically", SS_LEFT | SS_CENTERIMAGE, false },
        { "centred both ways", SS_CENTER | SS_CENTERIMAGE, false },
    };
    for (const TextCase &c : cases) {
        ControlSpec spec = { L"Static", L"Desktop", c.style, 0, 10, 10, 70, 24, ID_FIRST };
        Pixels plain, glass;
        for (int onGlass = 0; onGlass < 2; onGlass++) {
            HWND dialog = onGlass ? GlassDialog({ spec }) : Dialog({ spec });
            ASSERT_NE(nullptr, dialog);
            HWND label = GetDlgItem(dialog, ID_FIRST);
            Pixels shown = Painted(label);
            if (c.disabledWhileShown) {
                // The result is captured as it stands and not through Painted, whose fresh paint
                // would replace what the control drew on being disabled.
                EnableWindow(label, FALSE);
                glasstest::PumpUntilIdle();
                shown = glasstest::CaptureControl(label);
            }
            (onGlass ? glass : plain) = shown;
            Close(dialog);
        }
        bool disabled = (c.style & WS_DISABLED) || c.disabledWhileShown;
        // Disabled text is the plain grey darkened for the glow (the button
        // tests measure that it reads as well as plain).
        const COLORREF expected = disabled ? GetGlassDisabledTextColor() : GetSysColor(COLOR_WINDOWTEXT);
        // Only enabled text must match the plain control's colour; disabled text has its own
        // colour on glass.
        if (!disabled) {
            EXPECT_EQ(Darkest(plain, false), Darkest(glass, true)) << c.name << ": text colour";
        }
        // A COLORREF keeps red in its lowest byte and the captured pixels keep blue there, so the
        // expected colour is converted before the comparison.
        EXPECT_EQ(ColorRefToArgb(expected) & 0xFFFFFF, Darkest(glass, true)) << c.name << ": text colour";
        if (disabled) {
            // Black is also what Darkest returns when it finds no ink, so this rules out both
            // black text and missing text.
            EXPECT_NE(0u, Darkest(glass, true)) << c.name;
        }
        RECT plainInk = InkBounds(plain, false), glassInk = InkBounds(glass, true);
        ASSERT_GT(glassInk.right, 0) << c.name;
        EXPECT_GT(GlowAroundInk(glass, glassInk), size_t(20)) << c.name << ": no glow around the text";
        EXPECT_NEAR(plainInk.top, glassInk.top, 1) << c.name;
        EXPECT_NEAR(plainInk.bottom, glassInk.bottom, 1) << c.name;
        EXPECT_NEAR(plainInk.left, glassInk.left, 1) << c.name;
    }
}

// A text too long for the control shows dots: columns with ink on the
// baseline only (capitals and digits reach higher everywhere else), at
// the end or, for a path, inside.
TEST_F(StaticTest, EllipsisIsDrawn)
{
    const wchar_t *text = L"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    struct EllipsisCase {
        DWORD style;
        // Whether a run of low columns is expected at all; atEnd is looked at only when it is.
        bool dots;
        bool atEnd;
    } cases[] = {
        { SS_ENDELLIPSIS, true, true },
        { SS_WORDELLIPSIS, true, true },
        { SS_PATHELLIPSIS, true, false },
        { 0, false, false },
    };
    for (const EllipsisCase &c : cases) {
        // SS_LEFTNOWORDWRAP keeps the text on one line, so that it overflows to the right instead
        // of wrapping and each column holds one character's ink at most from top to bottom.
        HWND dialog = GlassDialog({ { L"Static", text, SS_LEFTNOWORDWRAP | c.style, 0, 10, 10, 60, 10, ID_FIRST } });
        ASSERT_NE(nullptr, dialog);
        Pixels pixels = Painted(GetDlgItem(dialog, ID_FIRST));
        RECT ink = InkBounds(pixels, true);
        ASSERT_GT(ink.right, 0);
        // Each column's highest ink.
        std::vector<int> highest;
        for (int x = ink.left; x < ink.right; x++) {
            // A column without ink keeps ink.bottom and so counts as low, which lets the gaps
            // between the dots continue a run.
            int top = ink.bottom;
            for (int y = ink.top; y < ink.bottom; y++) {
                if (IsInk(pixels.At(x, y), true)) {
                    top = y;
                    break;
                }
            }
            highest.push_back(top);
        }
        // A run of 6 columns with ink only in the bottom half (or none).
        const int low = ink.top + (ink.bottom - ink.top) / 2;
        int run = 0, runEnd = -1;
        for (size_t i = 0; i < highest.size(); i++) {
            // A column reaching into the upper half ends the run. From the sixth low column on,
            // runEnd follows the run: if columns 40 to 49 of 50 are low, it moves from 45 to 49,
            // the last index, which means dots at the end. Dots inside a path leave it at a
            // smaller index, and no dots leave it at -1.
            run = highest[i] >= low ? run + 1 : 0;
            if (run >= 6)
                runEnd = int(i);
        }
        EXPECT_EQ(c.dots, runEnd >= 0) << "style 0x" << std::hex << c.style;
        if (c.dots) {
            EXPECT_EQ(c.atEnd, runEnd == int(highest.size()) - 1) << "style 0x" << std::hex << c.style;
        }
        Close(dialog);
    }
}

// ---- Messages ------------------------------------------------------------------
class StaticFrameTest : public rendered::RenderedControlTest {};

// A static's own frame (sunken, a static edge) composes on glass as the plain
// control shows it, after its own paint and after a frame paint; so does an
// etched line drawn as a static edge, which has no client area to paint.
TEST_F(StaticFrameTest, FramesComposeAsWithoutTheLibrary)
{
    const struct {
        ControlSpec spec;
        // False for a control without a client area, which has no paint of its own to compare.
        bool ownPaint;
    } cases[] = {
        { { L"Static", L"Sunken", SS_LEFT | SS_SUNKEN, 0, 10, 10, 60, 14, ID_FIRST }, true },
        { { L"Static", L"Static edge", SS_CENTER, WS_EX_STATICEDGE, 10, 10, 60, 14, ID_FIRST }, true },
        { { L"Static", NULL, SS_ETCHEDHORZ, WS_EX_STATICEDGE, 10, 10, 60, 2, ID_FIRST }, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "style 0x" << std::hex << c.spec.style << " ex 0x" << c.spec.exStyle);
        // The frame paint is tested in every case. The control's own paint, where there is one, is
        // put in front of it, so the frame is compared after each of the two.
        std::vector<FrameStep> steps = { NonClientPaintStep() };
        if (c.ownPaint)
            steps.insert(steps.begin(), OwnPaintStep());
        ExpectFrameAsWithoutLibrary({ c.spec }, ID_FIRST, NULL, steps);
    }
}

// The owner draws an owner-drawn static, once a paint, into an opaque buffer;
// no text of the library's is drawn over it.
TEST_F(StaticTest, OwnerDrawStaticIsTheOwnersDrawingMadeOpaque)
{
    HWND dialog = GlassDialog({ { L"Static", L"owner", SS_OWNERDRAW, 0, 10, 10, 60, 14, ID_FIRST } });
    ASSERT_NE(nullptr, dialog);
    HWND control = GetDlgItem(dialog, ID_FIRST);
    // WM_DRAWITEM goes to the parent of an owner-drawn control, so the recorder is attached to the
    // dialog and not to the static.
    glasstest::MessageRecorder parent;
    ASSERT_TRUE(parent.Attach(dialog));
    glasstest::RecordThemeText(TRUE);
    Pixels pixels = Painted(control);
    std::vector<glasstest::ThemeTextCall> calls = glasstest::ThemeTextCalls();
    glasstest::RecordThemeText(FALSE);
    EXPECT_EQ(1u, parent.Count(WM_DRAWITEM));
    EXPECT_EQ(nullptr, FindText(calls, L"owner"));
    ASSERT_FALSE(pixels.Empty());
    // The ASSERT stops at the first pixel that is not opaque, so a failure reports one position
    // and not hundreds.
    for (int y = 0; y < pixels.height; y++) {
        for (int x = 0; x < pixels.width; x++)
            ASSERT_EQ(255, pixels.Alpha(x, y)) << "at " << x << "," << y;
    }
}

TEST_F(StaticTest, CompositionOffPassesEverythingAndPaintsAsWithoutTheLibrary)
{
    const ControlSpec cases[] = {
        { L"Static", L"Label &text", SS_LEFT, 0, 10, 10, 80, 20, ID_FIRST },
        { L"Static", L"Centred", SS_CENTER | SS_SUNKEN, 0, 10, 10, 80, 20, ID_FIRST },
        { L"Static", NULL, SS_GRAYFRAME, 0, 10, 10, 40, 20, ID_FIRST },
        { L"Static", NULL, SS_BLACKRECT, 0, 10, 10, 40, 20, ID_FIRST },
        { L"Static", NULL, SS_ETCHEDHORZ, 0, 10, 10, 40, 20, ID_FIRST },
    };
    for (const ControlSpec &c : cases)
        ExpectLooksAsWithoutLibrary(c);

    // Switched off while the dialog runs: the next paint is the control's own.
    Pixels plain, glass;
    // Fetches the plain picture as the reference for the running dialog below.
    CaptureWithAndWithoutLibrary(cases[0], &plain, &glass);
    ASSERT_TRUE(glasstest::SetComposition(TRUE));
    HWND running = GlassDialog({ cases[0] });
    glasstest::KeepFocusOutOfDialog(running);
    Pixels onGlass = Painted(GetDlgItem(running, ID_FIRST));
    // The glass look has to differ from the plain one first; otherwise the equality after the
    // switch would prove nothing.
    EXPECT_FALSE(onGlass.data == plain.data);
    ASSERT_TRUE(glasstest::SetComposition(FALSE));
    SetFocus(NULL);
    EXPECT_TRUE(Painted(GetDlgItem(running, ID_FIRST)).data == plain.data);
    Close(running);

    // This dialog is created while composition is still off from the switch above, so everything
    // sent to the label should pass.
    HWND dialog = Dialog({ cases[0] });
    HWND label = GetDlgItem(dialog, ID_FIRST);
    glasstest::MessageRecorder inner;
    EntryRecorder outer;
    AttachAroundLibrary(dialog, label, &inner, &outer);
    Painted(label);
    SendMessageW(label, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Changed"));
    SendMessageW(label, STM_GETIMAGE, IMAGE_ICON, 0);
    Painted(label);
    // Makes sure that a paint was recorded at all, since two empty recordings would agree as well.
    ASSERT_TRUE(outer.Received(WM_PAINT));
    ExpectAllPassed(outer, inner);
    DestroyWindow(dialog);
}

}  // namespace
