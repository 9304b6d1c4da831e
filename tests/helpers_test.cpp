// Shared painting helpers, checked on the pixels of real 32-bit buffers.
#include <gtest/gtest.h>

#include <vector>

#include "aerobufp.h"
#include "aerodraw.h"
#include "aerofram.h"
#include "aerosubc.h"
#include "aerosurf.h"
#include "aerotext.h"
#include "readback.h"
#include "glasstest.h"
#include "leakcount.h"
#include "rendertest.h"
#include "rendered_controls.h"

namespace {

// A memory DC on a top-down 32-bit DIB section, every pixel preset.
class Surface {
public:
    // The bitmap's memory is reached in two ways: GDI draws through the DC, while the constructor
    // and At use the pointer CreateTopDownDib returns in m_bits. The object that was selected
    // before is kept, because the destructor has to put it back.
    Surface(int width, int height, UINT32 fill) : m_width(width), m_height(height)
    {
        m_dc = CreateCompatibleDC(NULL);
        m_bitmap = CreateTopDownDib(m_dc, width, height, &m_bits);
        m_old = SelectObject(m_dc, m_bitmap);
        for (int i = 0; i < width * height; i++)
            m_bits[i] = fill;
    }
    ~Surface()
    {
        // The order matters: a bitmap must not be deleted while it is selected into a DC, so the
        // old object goes back in first, then the bitmap and last the DC are deleted.
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    HDC Dc() const { return m_dc; }
    UINT32 At(int x, int y) const
    {
        // GDI may batch drawing calls, so memory read directly could still lack the latest ones;
        // the flush makes them land first.
        GdiFlush();
        // Rows run from the top and 32-bit pixels need no row padding, so pixel (3, 2) of a 16
        // wide surface is element 2 * 16 + 3 = 35. Nothing checks the range; callers stay within
        // the size they gave.
        return m_bits[y * m_width + x];
    }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    int m_width, m_height;
    HDC m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_old;
    UINT32 *m_bits = nullptr;
};

const UINT32 kBackground = 0x00000000;

TEST(HelpersTest, ColorRefBecomesOpaqueArgb)
{
    // A COLORREF holds red in its lowest byte, ARGB holds blue there, so the outer two colour
    // bytes change places and alpha becomes 0xFF: 0x00336699 has red 0x99, green 0x66 and blue
    // 0x33, giving 0xFF996633. The grey, black and white rows read the same either way round; the
    // first and last rows are the ones that show the swap.
    struct { COLORREF in; UINT32 out; } cases[] = {
        {0x00336699, 0xFF996633},
        {0x00000000, 0xFF000000},
        {0x00FFFFFF, 0xFFFFFFFF},
        {0x00AEAEAE, 0xFFAEAEAE},
        {0x000000FF, 0xFFFF0000},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.out, ColorRefToArgb(c.in)) << std::hex << c.in;
}

TEST(HelpersTest, OutlineLiesOnTheOutermostPixels)
{
    Surface s(16, 16, kBackground);
    RECT rect = {0, 0, 10, 10};
    DrawRectOutline(&rect, s.Dc(), 0, 0xFF112233, 1.0f);
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 16; x++) {
            // The right and bottom of a RECT are exclusive, so a 10 by 10 rectangle ends at pixel
            // 9, and a one pixel wide outline must lie on columns and rows 0 and 9 with nothing
            // outside or inside touched.
            bool onOutline = x <= 9 && y <= 9 && (x == 0 || x == 9 || y == 0 || y == 9);
            EXPECT_EQ(onOutline ? 0xFF112233u : kBackground, s.At(x, y)) << x << "," << y;
        }
    }
}

TEST(HelpersTest, FillLeavesTheLastColumnAndRow)
{
    Surface s(16, 16, kBackground);
    RECT rect = {0, 0, 10, 10};
    FillRectSolid(&rect, s.Dc(), 0x80FF0000);
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 16; x++) {
            // The fill stops one pixel short of what the RECT covers: with right and bottom at 10
            // it reaches 0 to 8, not 9. Code that needs the last column and row filled must pass a
            // larger rectangle. Only alpha is compared for the filled pixels, while those outside
            // must keep the background exactly.
            bool inside = x <= 8 && y <= 8;
            UINT32 pixel = s.At(x, y);
            if (inside) {
                EXPECT_EQ(0x80u, pixel >> 24) << x << "," << y;
            } else {
                EXPECT_EQ(kBackground, pixel) << x << "," << y;
            }
        }
    }
}

TEST(HelpersTest, OffsetRectanglesKeepTheirPlace)
{
    Surface s(20, 20, kBackground);
    RECT rect = {3, 4, 8, 12};
    // The outline of {3, 4, 8, 12} spans columns 3 to 7 and rows 4 to 11. The checks take its
    // first and last corner, the pixels just right of and below the last corner, and one pixel of
    // the interior.
    DrawRectOutline(&rect, s.Dc(), 0, 0xFF00FF00, 1.0f);
    EXPECT_EQ(0xFF00FF00u, s.At(3, 4));
    EXPECT_EQ(0xFF00FF00u, s.At(7, 11));
    EXPECT_EQ(kBackground, s.At(8, 11));
    EXPECT_EQ(kBackground, s.At(7, 12));
    EXPECT_EQ(kBackground, s.At(5, 7));
}

TEST(HelpersTest, LinesAndDottedFocusFrame)
{
    Surface s(20, 20, kBackground);
    POINT from = {2, 5}, to = {12, 5};
    DrawSolidLine(&from, &to, s.Dc(), 0xFF0000FF);
    // The line must cover columns 2 to 11 and stay one pixel thick. Column 12, the end point
    // itself, is left out of the check, so this test does not settle whether it is drawn.
    for (int x = 2; x <= 11; x++)
        EXPECT_EQ(0xFF0000FFu, s.At(x, 5)) << x;
    EXPECT_EQ(kBackground, s.At(1, 5));
    EXPECT_EQ(kBackground, s.At(6, 4));
    EXPECT_EQ(kBackground, s.At(6, 6));

    Surface f(20, 20, kBackground);
    RECT rect = {0, 0, 16, 16};
    DrawFocusRectDotted(&rect, f.Dc());
    // The exact dot pattern is not prescribed: along the top row each pixel is either untouched or
    // opaque black, and both kinds must occur. Row 7 stands for the inside of the frame, without
    // its two side columns.
    int set = 0, gaps = 0;
    for (int x = 0; x <= 15; x++) {
        UINT32 pixel = f.At(x, 0);
        if (pixel == kBackground)
            gaps++;
        else {
            EXPECT_EQ(0xFF000000u, pixel) << x;
            set++;
        }
        if (x > 0 && x < 15) {
            EXPECT_EQ(kBackground, f.At(x, 7)) << "inside must stay untouched";
        }
    }
    EXPECT_GT(set, 0);
    EXPECT_GT(gaps, 0) << "a dotted line has gaps";
}

TEST(HelpersTest, ButtonThemeStates)
{
    const LONG_PTR off = WS_DISABLED;
    // Check box states run in blocks of four, check * 4 plus 1 for normal, 2 for hot, 3 for
    // focused and 4 for disabled, so a mixed box (check 2) that is hot gives 2 * 4 + 2 = 10.
    // Disabled wins over focused, and focused over hot. Radio buttons follow the same scheme for
    // check 0 and 1. A check value outside the scheme falls back to 1 for a radio button and to 0
    // for a check box, and an unknown part gives 0.
    struct { LONG_PTR style; BOOL hot, focused; LRESULT check; int part; BOOL captured; int state; } cases[] = {
        // push button: disabled, captured+hot, captured, hot, default, normal
        {off, TRUE, TRUE, 0, 1, TRUE, 4},
        {0, TRUE, FALSE, 0, 1, TRUE, 3},
        {0, FALSE, FALSE, 0, 1, TRUE, 2},
        {0, TRUE, TRUE, 0, 1, FALSE, 2},
        {BS_DEFPUSHBUTTON, FALSE, TRUE, 1, 1, FALSE, 5},
        {0, FALSE, TRUE, 1, 1, FALSE, 1},
        // radio button
        {off, TRUE, TRUE, 0, 2, FALSE, 4},
        {0, TRUE, TRUE, 0, 2, FALSE, 3},
        {0, TRUE, FALSE, 0, 2, TRUE, 2},
        {0, FALSE, FALSE, 0, 2, TRUE, 1},
        {off, FALSE, FALSE, 1, 2, FALSE, 8},
        {0, FALSE, TRUE, 1, 2, FALSE, 7},
        {0, TRUE, FALSE, 1, 2, FALSE, 6},
        {0, FALSE, FALSE, 1, 2, FALSE, 5},
        {0, TRUE, TRUE, 2, 2, FALSE, 1},
        // check box, including the mixed state
        {off, FALSE, FALSE, 0, 3, FALSE, 4},
        {0, FALSE, TRUE, 0, 3, FALSE, 3},
        {0, TRUE, FALSE, 0, 3, FALSE, 2},
        {0, FALSE, FALSE, 0, 3, FALSE, 1},
        {off, TRUE, TRUE, 1, 3, FALSE, 8},
        {0, TRUE, TRUE, 1, 3, FALSE, 7},
        {0, TRUE, FALSE, 1, 3, FALSE, 6},
        {0, FALSE, FALSE, 1, 3, FALSE, 5},
        {off, FALSE, FALSE, 2, 3, FALSE, 12},
        {0, FALSE, TRUE, 2, 3, FALSE, 11},
        {0, TRUE, FALSE, 2, 3, FALSE, 10},
        {0, FALSE, FALSE, 2, 3, FALSE, 9},
        {0, FALSE, FALSE, 3, 3, FALSE, 0},
        // group box and unknown parts
        {off | BS_GROUPBOX, TRUE, TRUE, 0, 4, TRUE, 2},
        {BS_GROUPBOX, TRUE, TRUE, 1, 4, TRUE, 1},
        {0, FALSE, FALSE, 0, 5, FALSE, 0},
        {0, FALSE, FALSE, 0, 0, FALSE, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.state, MapButtonThemeState(c.style, c.hot, c.focused, c.check, c.part, c.captured))
            << "part " << c.part << " check " << c.check << " style " << std::hex << c.style << " hot " << c.hot
            << " focused " << c.focused << " captured " << c.captured;
    }
}

// ---------------------------------------------------------------------------
// Helpers that work on windows

const wchar_t kHostClass[] = L"VitrelleHelpersHost";

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

// Gives each test a visible white host window for its controls and a set of bindings with the
// theme loaded. Google Test runs TearDown even after a failed assertion in SetUp, which is why
// both members have empty initial values.
class WindowHelpersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = HostProc;
        wc.hInstance = GetModuleHandleW(NULL);
        wc.lpszClassName = kHostClass;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        // This runs for each test, but the class stays registered in the process, so later calls
        // fail because the name exists. The result is ignored for that reason; a real failure
        // shows up when the window cannot be created.
        RegisterClassW(&wc);
        host = CreateWindowExW(0, kHostClass, L"host", WS_POPUP | WS_VISIBLE, 40, 30, 200, 120, NULL, NULL,
                               GetModuleHandleW(NULL), NULL);
        ASSERT_NE(HWND(NULL), host);
        ASSERT_TRUE(CreateRecordBindings(&bindings));
        ASSERT_TRUE(bindings.theme->Load());
    }
    void TearDown() override
    {
        // Destroying the host also destroys the child controls that tests left on it, so the
        // windows are gone before the bindings are released.
        DestroyWindow(host);
        ReleaseRecordBindings(&bindings);
    }

    // Gives a control a record naming the test's bindings.
    SubclassRecord *GiveRecord(HWND control)
    {
        // The record is a shallow copy: it shares the theme and other objects with the fixture's
        // bindings, which go on owning them. Only the block itself belongs to the control, and
        // DropRecord frees it.
        SubclassRecord *record = static_cast<SubclassRecord *>(LocalAlloc(LMEM_ZEROINIT, sizeof(SubclassRecord)));
        *record = bindings;
        // PaintControlWithAlpha is handed a window and no bindings, so the record hung on the
        // control under this property is the way to supply them.
        SetPropW(control, GLASS_RECORD_PROPERTY, record);
        return record;
    }
    void DropRecord(HWND control)
    {
        // RemovePropW hands back the stored pointer as it unlinks it, so one call serves both
        // steps. It has to run while the window still exists; once the control is destroyed the
        // pointer can no longer be fetched and the block would leak.
        LocalFree(RemovePropW(control, GLASS_RECORD_PROPERTY));
    }

    HWND host = NULL;
    SubclassRecord bindings = {};
};

TEST_F(WindowHelpersTest, RectanglesConvertBetweenScreenAndClient)
{
    RECT client = {1, 2, 30, 40};
    RECT r = client;
    ClientRectToScreen(host, &r);
    // The expected offset is asked from the system, so the test holds wherever the host really
    // stands. With the client origin at (40, 30), {1, 2, 30, 40} becomes {41, 32, 70, 70}, and
    // converting back must give the first rectangle again.
    POINT origin = {0, 0};
    ClientToScreen(host, &origin);
    EXPECT_EQ(client.left + origin.x, r.left);
    EXPECT_EQ(client.top + origin.y, r.top);
    EXPECT_EQ(client.right + origin.x, r.right);
    EXPECT_EQ(client.bottom + origin.y, r.bottom);
    ScreenRectToClient(host, &r);
    EXPECT_TRUE(EqualRect(&client, &r));
}

TEST_F(WindowHelpersTest, FramedRepaintInflatesEvenWhenNoBufferComes)
{
    HWND control = CreateWindowExW(0, L"Static", L"x", WS_CHILD | WS_VISIBLE, 5, 5, 40, 20, host, NULL, NULL, NULL);
    SubclassRecord *record = GiveRecord(control);
    ThemeBinding empty;
    record->theme = &empty;   // BeginBufferedPaint fails
    Surface s(60, 40, 0x12345678);
    RECT r = {0, 0, 40, 20};
    // With the frame flag set, the caller's own rectangle is grown by one pixel on each side, and
    // it stays grown although no buffer came and nothing was painted: {0, 0, 40, 20} turns into
    // {-1, -1, 41, 21}. A caller that uses the rectangle afterwards must expect that. Without the
    // flag it is left alone.
    PaintControlWithAlpha(control, s.Dc(), &r, TRUE);
    EXPECT_EQ(-1, r.left);
    EXPECT_EQ(-1, r.top);
    EXPECT_EQ(41, r.right);
    EXPECT_EQ(21, r.bottom);
    EXPECT_EQ(0x12345678u, s.At(3, 3)) << "nothing may be drawn";

    RECT unframed = {0, 0, 40, 20};
    PaintControlWithAlpha(control, s.Dc(), &unframed, FALSE);
    EXPECT_EQ(0, unframed.left);
    EXPECT_EQ(40, unframed.right);
    // The framed call below needs a loaded theme; with the empty binding still in place it would
    // take the path without a buffer again.
    record->theme = bindings.theme;

    // The framed path with a buffer: black frame just outside the caller's area.
    RECT framed = {1, 1, 39, 19};
    // {1, 1, 39, 19} grows to {0, 0, 40, 20}, so the frame falls on columns 0 and 39, both inside
    // the surface. The masks drop alpha because only the colour of the frame is of interest here.
    PaintControlWithAlpha(control, s.Dc(), &framed, TRUE);
    EXPECT_EQ(0, framed.left);
    EXPECT_EQ(40, framed.right);
    EXPECT_EQ(0u, s.At(0, 5) & 0x00FFFFFF);
    EXPECT_EQ(0u, s.At(39, 5) & 0x00FFFFFF);
    EXPECT_NE(0u, s.At(20, 18) & 0x00FFFFFF) << "printed over white inside the frame";
    DropRecord(control);
}

TEST_F(WindowHelpersTest, RepaintWithAlphaLeavesEveryPixelOpaque)
{
    const wchar_t *classes[] = {L"Static", L"Edit", L"ListBox", L"Button"};
    for (const wchar_t *cls : classes) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(cls)));
        HWND control = CreateWindowExW(0, cls, L"Text", WS_CHILD | WS_VISIBLE, 5, 5, 60, 30, host, NULL, NULL, NULL);
        ASSERT_NE(HWND(NULL), control);
        GiveRecord(control);
        // The surface starts with alpha 0, and ordinary GDI drawing into 32-bit pixels does not
        // set alpha. A control that merely printed itself would therefore stay transparent; the
        // count of pixels with an alpha other than 0xFF must come to 0 for each class.
        Surface s(60, 30, 0x00000000);
        RECT r = {0, 0, 60, 30};
        PaintControlWithAlpha(control, s.Dc(), &r, FALSE);
        int transparent = 0;
        for (int y = 0; y < 30; y++) {
            for (int x = 0; x < 60; x++) {
                UINT32 p = s.At(x, y);
                transparent += (p >> 24) != 0xFF;
            }
        }
        EXPECT_EQ(0, transparent);
        DropRecord(control);
        DestroyWindow(control);
    }
}

TEST_F(WindowHelpersTest, GlassBufferClearsToTransparentBlack)
{
    Surface s(20, 20, 0xFFFFFFFF);
    RECT r = {0, 0, 20, 20};
    GlassBuffer buffer;
    HDC bufferDc = BeginGlassBuffer(bindings.theme, s.Dc(), &r, BPPF_ERASE, NULL, &buffer);
    ASSERT_NE(HDC(NULL), bufferDc);
    FillRectSolid(&r, bufferDc, 0xFF00FF00);
    ClearGlassBuffer(&buffer, bufferDc, &r, &r);
    // The target was opaque white, yet each pixel must end as 0. That holds only if ending the
    // buffer copies its pixels, alpha included: blending a fully transparent buffer over white
    // would leave the white.
    EndGlassBuffer(&buffer, TRUE);
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 20; x++)
            ASSERT_EQ(0u, s.At(x, y)) << x << "," << y;
}

TEST_F(WindowHelpersTest, GlassBufferWithoutThemeGivesNothing)
{
    Surface s(4, 4, 0);
    RECT r = {0, 0, 4, 4};
    GlassBuffer buffer;
    // Three things make the buffer fail to begin: no binding, a binding that was not loaded, and
    // an empty rectangle such as {2, 2, 2, 4}, whose width is 0. A failed begin returns NULL, and
    // ending that buffer even with TRUE must leave the target alone.
    EXPECT_EQ(HDC(NULL), BeginGlassBuffer(NULL, s.Dc(), &r, 0, NULL, &buffer));
    EndGlassBuffer(&buffer, TRUE);  // nothing to end
    ThemeBinding empty;
    EXPECT_EQ(HDC(NULL), BeginGlassBuffer(&empty, s.Dc(), &r, 0, NULL, &buffer));
    RECT none = {2, 2, 2, 4};
    EXPECT_EQ(HDC(NULL), BeginGlassBuffer(bindings.theme, s.Dc(), &none, 0, NULL, &buffer));
    EXPECT_EQ(0u, s.At(1, 1));
}

// ---- Glass buffers against the platform's buffered paint ---------------------
// The library's buffer stands in for the platform's (whose buffers Wine
// makes afresh each time): the same drawing through either, on the same
// target, leaves the same pixels, clip and layout, also when a kept surface
// is drawn into again.

const int kSceneWidth = 96, kSceneHeight = 40;

LRESULT CALLBACK UnerasedWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Returning nonzero says the background is already erased, so the system paints none and the
    // window keeps just what the test draws into it.
    if (message == WM_ERASEBKGND)
        return 1;
    return DefWindowProcW(window, message, wParam, lParam);
}

// A window in this program's screen slot, mirrored when asked, with a
// bordered child partly covered by a sibling when asked.
struct BufferScene {
    HWND top = NULL;
    HWND child = NULL;
    // The child covers x 8 to 80 and y 4 to 36, the covering sibling starts at (50, 20), so the
    // child's lower right part is hidden. Painting the child then meets a visible region that is
    // not a plain rectangle, which the buffer has to respect.
    BufferScene(bool mirrored, bool withChild)
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = UnerasedWndProc;
        wc.hInstance = GetModuleHandleW(NULL);
        wc.lpszClassName = L"VitrelleBufferScene";
        RegisterClassW(&wc);
        top = CreateWindowExW(mirrored ? WS_EX_LAYOUTRTL : 0, wc.lpszClassName, L"", WS_POPUP | WS_CLIPCHILDREN, 0,
                              0, kSceneWidth, kSceneHeight, NULL, NULL, wc.hInstance, NULL);
        if (withChild && top) {
            child = CreateWindowExW(0, wc.lpszClassName, L"", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_CLIPSIBLINGS, 8,
                                    4, kSceneWidth - 24, kSceneHeight - 8, top, NULL, wc.hInstance, NULL);
            HWND cover = CreateWindowExW(0, wc.lpszClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 50, 20, 30,
                                         30, top, NULL, wc.hInstance, NULL);
            // WS_CLIPSIBLINGS only cuts out siblings that lie above, so the cover must be at the
            // top of the order for the child's DC to lose that part.
            SetWindowPos(cover, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
        // The window is shown once its children are in place, and waiting messages are handled
        // before any test drawing, so that a late paint does not come in between.
        glasstest::PlaceInReservedSlot(top, 0, 0, SWP_NOACTIVATE | SWP_SHOWWINDOW);
        glasstest::PumpUntilIdle();
    }
    ~BufferScene() { DestroyWindow(top); }
};

enum BufferTarget { TARGET_MEMORY, TARGET_CLIENT_DC, TARGET_WINDOW_DC };

struct BufferCase {
    const char *name;
    BufferTarget target;
    bool mirrored;    // a WS_EX_LAYOUTRTL window
    DWORD layout;     // the DC's layout, set where it differs
    bool child;       // the bordered, partly covered child is painted
    RECT rect;        // the buffer's target rectangle
    DWORD flags;
    bool exclude;
    bool clip;        // the target DC has a clip rectangle of its own
    POINT viewport;   // the target DC's viewport origin
};

// What a buffered paint left: the target's pixels (alpha included) and the
// buffer DC's clip and layout.
struct BufferOutcome {
    std::vector<UINT32> pixels;
    // Whoever receives the outcome owns this region. The struct has no destructor and copies share
    // the handle, so the test deletes it itself, once.
    HRGN clip = NULL;  // NULL: none
    RECT clipBox = {};
    DWORD layout = 0;
    bool began = false;
};

std::vector<UINT32> TargetPixels(const BufferScene *scene, const Surface *memory)
{
    std::vector<UINT32> pixels(size_t(kSceneWidth) * kSceneHeight, 0xDEADBEEF);
    if (memory) {
        for (int y = 0; y < kSceneHeight; y++)
            for (int x = 0; x < kSceneWidth; x++)
                pixels[size_t(y) * kSceneWidth + x] = memory->At(x, y);
        return pixels;
    }
    HDC dc = GetDC(scene->top);
    // A mirrored window's DC counts x from the right. Resetting the layout makes column 0 the left
    // edge for each target, so the pixels are compared as they lie on the screen.
    SetLayout(dc, 0);
    ReadBackPixels(dc, 0, 0, kSceneWidth, kSceneHeight, pixels.data());
    ReleaseDC(scene->top, dc);
    return pixels;
}

// A red block, a striped bitmap, GDI text and glowing theme text across
// the target's clip edge; a part of it made opaque.
void DrawBufferScene(const ThemeBinding *theme, HTHEME textTheme, HDC dc)
{
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT block = {2, 2, 20, 26};
    FillRect(dc, &block, red);
    DeleteObject(red);
    UINT32 *bits = NULL;
    HBITMAP bitmap = CreateTopDownDib(dc, 10, 10, &bits);
    // Each row has three transparent black pixels followed by seven opaque blue ones. The uneven
    // split makes a flipped copy differ from an unflipped one, which is what tells the mirrored
    // cases with and without preserved bitmaps apart.
    for (int i = 0; i < 100; i++)
        bits[i] = i % 10 < 3 ? 0 : 0xFF0000FF;
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(dc, 30, 4, 10, 10, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
    SetBkMode(dc, TRANSPARENT);
    RECT text = {26, 16, 80, 34};
    DrawTextW(dc, L"Abc", -1, &text, DT_LEFT | DT_TOP | DT_SINGLELINE);
    // Opening the theme may have failed; the glowing text is then left out of both the platform's
    // and the library's paint, and the rest is still compared.
    if (textTheme) {
        DTTOPTS options = {};
        options.dwSize = sizeof(options);
        options.dwFlags = DTT_COMPOSITED | DTT_GLOWSIZE | DTT_TEXTCOLOR;
        options.iGlowSize = 8;
        RECT glowing = {34, 6, 90, 30};
        theme->DrawThemeTextEx(textTheme, dc, 0, 0, L"Glow", -1, DT_LEFT | DT_SINGLELINE, &glowing, &options);
    }
}

// Makes one complete run: a fresh target, the case's layout, origin and clip, a buffered paint
// through either the platform or the library, then the pixels read back. Apart from the calls that
// begin, make opaque and end the buffer, both ways share the same code, so a difference in the
// outcome comes from the buffer.
BufferOutcome PaintThroughBuffer(bool platform, const BufferCase &c, const ThemeBinding *theme, HTHEME textTheme)
{
    static const RECT kClip = {5, 5, 50, 35};
    static const RECT kExclusion = {40, 10, 70, 20};
    BufferOutcome outcome;
    BufferScene *scene = c.target == TARGET_MEMORY ? NULL : new BufferScene(c.mirrored, c.child);
    Surface *memory = c.target == TARGET_MEMORY ? new Surface(kSceneWidth, kSceneHeight, 0xFF102030) : NULL;
    HWND window = scene ? (scene->child ? scene->child : scene->top) : NULL;
    HDC dc = memory ? memory->Dc() : c.target == TARGET_WINDOW_DC ? GetWindowDC(window) : GetDC(window);
    // Layout, viewport origin and clip are changed below for this case only. The matching
    // RestoreDC undoes them all before the DC is released.
    int saved = SaveDC(dc);
    if (GetLayout(dc) != c.layout)
        SetLayout(dc, c.layout);
    RECT all = {-20, -20, kSceneWidth + 20, kSceneHeight + 20};
    // The windows do not erase themselves, so they need a known starting colour. This happens
    // before the origin and the clip are set, and the rectangle reaches 20 units beyond the scene
    // on each side, so that it also covers a child's border. The memory surface already has its
    // fill.
    if (!memory)
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SetViewportOrgEx(dc, c.viewport.x, c.viewport.y, NULL);
    if (c.clip)
        IntersectClipRect(dc, kClip.left, kClip.top, kClip.right, kClip.bottom);

    BP_PAINTPARAMS params = {sizeof(params), c.flags, c.exclude ? &kExclusion : NULL, NULL};
    HPAINTBUFFER handle = NULL;
    GlassBuffer buffer;
    HDC bufferDc = NULL;
    if (platform)
        handle = theme->BeginBufferedPaint(dc, &c.rect, BPBF_TOPDOWNDIB, &params, &bufferDc);
    else
        bufferDc = BeginGlassBuffer(theme, dc, &c.rect, c.flags, c.exclude ? &kExclusion : NULL, &buffer);
    if (bufferDc) {
        outcome.began = true;
        outcome.layout = GetLayout(bufferDc);
        GetClipBox(bufferDc, &outcome.clipBox);
        outcome.clip = CreateRectRgn(0, 0, 0, 0);
        // GetClipRgn needs an existing region to write to and returns 1 only if the DC has a clip.
        // Any other result is recorded as NULL, which keeps "no clip" distinct from an empty clip.
        if (GetClipRgn(bufferDc, outcome.clip) != 1) {
            DeleteObject(outcome.clip);
            outcome.clip = NULL;
        }
        // An unerased buffer holds what an earlier paint left; a paint that
        // does not ask for it erased covers it.
        if (!(c.flags & BPPF_ERASE))
            FillRect(bufferDc, &all, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
        DrawBufferScene(theme, textTheme, bufferDc);
        // The area is placed relative to the buffer's target rectangle: for {10, 4, 60, 30} it is
        // {14, 6, 50, 24}, so some of the drawing lies inside it and some keeps the alpha it was
        // painted with.
        RECT opaque = {c.rect.left + 4, c.rect.top + 2, c.rect.left + 40, c.rect.top + 20};
        if (platform) {
            theme->BufferedPaintMakeOpaque(handle, &opaque);
            theme->EndBufferedPaint(handle, TRUE);
        } else {
            MakeGlassBufferOpaque(&buffer, &opaque);
            EndGlassBuffer(&buffer, TRUE);
        }
    }
    RestoreDC(dc, saved);
    if (!memory)
        ReleaseDC(window, dc);
    // The pixels must be read before the scene is deleted, since its windows go with it. One of
    // the two pointers is NULL, which delete accepts.
    outcome.pixels = TargetPixels(scene, memory);
    delete scene;
    delete memory;
    return outcome;
}

TEST_F(WindowHelpersTest, GlassBufferPaintsAsThePlatformBuffer)
{
    const RECT whole = {0, 0, kSceneWidth, kSceneHeight};
    const RECT part = {10, 4, 60, 30};
    const DWORD rtl = LAYOUT_RTL, rtlKept = LAYOUT_RTL | LAYOUT_BITMAPORIENTATIONPRESERVED;
    const BufferCase cases[] = {
        {"memory, erased", TARGET_MEMORY, false, 0, false, whole, BPPF_ERASE, false, false, {0, 0}},
        {"memory, moved viewport, clipped, excluded", TARGET_MEMORY, false, 0, false, part, 0, true, true, {5, -3}},
        {"window, erased", TARGET_CLIENT_DC, false, 0, false, whole, BPPF_ERASE, false, false, {0, 0}},
        {"covered child, part, clipped", TARGET_CLIENT_DC, false, 0, true, part, BPPF_ERASE, false, true, {0, 0}},
        {"covered child, no clip", TARGET_CLIENT_DC, false, 0, true, whole, BPPF_ERASE | BPPF_NOCLIP, false, false,
         {0, 0}},
        {"child's window DC", TARGET_WINDOW_DC, false, 0, true, whole, BPPF_ERASE, true, false, {0, 0}},
        {"child's window DC, non-client", TARGET_WINDOW_DC, false, 0, true, whole, BPPF_NONCLIENT, false, false,
         {0, 0}},
        {"mirrored, erased", TARGET_CLIENT_DC, true, rtl, false, whole, BPPF_ERASE, false, false, {0, 0}},
        {"mirrored, part, clipped, excluded", TARGET_CLIENT_DC, true, rtl, false, part, 0, true, true, {0, 0}},
        {"mirrored, covered child, part", TARGET_CLIENT_DC, true, rtl, true, part, BPPF_ERASE, false, false, {0, 0}},
        {"mirrored, bitmaps kept", TARGET_CLIENT_DC, true, rtlKept, false, part, BPPF_ERASE, false, false, {0, 0}},
        {"mirrored, bitmaps kept, child, clipped, excluded", TARGET_CLIENT_DC, true, rtlKept, true, whole, BPPF_ERASE,
         true, true, {0, 0}},
    };
    HTHEME textTheme = bindings.theme->OpenThemeData(NULL, L"ControlPanelStyle");
    // As a glass dialog of this thread does, so that the second glass paint
    // draws into the surface the first kept.
    HoldGlassSurfaces();
    for (const BufferCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The platform paints once as the reference, and the library paints twice against it.
        // Surfaces are kept by size, so one left by an earlier case may already serve round 0;
        // round 1 is the one meant to meet a used surface, and leftovers in it would show as
        // differing pixels.
        BufferOutcome platform = PaintThroughBuffer(true, c, bindings.theme, textTheme);
        ASSERT_TRUE(platform.began);
        for (int round = 0; round < 2; round++) {
            SCOPED_TRACE(round ? "kept surface" : "first surface");
            BufferOutcome glass = PaintThroughBuffer(false, c, bindings.theme, textTheme);
            ASSERT_TRUE(glass.began);
            EXPECT_EQ(platform.layout, glass.layout);
            EXPECT_TRUE(EqualRect(&platform.clipBox, &glass.clipBox))
                << glass.clipBox.left << "," << glass.clipBox.top << "," << glass.clipBox.right << ","
                << glass.clipBox.bottom;
            // EqualRgn needs two regions, so it is first settled that both paints have a clip or
            // neither has.
            ASSERT_EQ(platform.clip != NULL, glass.clip != NULL);
            if (platform.clip) {
                EXPECT_TRUE(EqualRgn(platform.clip, glass.clip)) << "the buffers are clipped alike";
            }
            int differing = 0;
            for (size_t i = 0; i < platform.pixels.size(); i++)
                differing += platform.pixels[i] != glass.pixels[i];
            EXPECT_EQ(0, differing) << "target pixels where the glass buffer's paint differs";
            if (glass.clip)
                DeleteObject(glass.clip);
        }
        if (platform.clip)
            DeleteObject(platform.clip);
    }
    ReleaseGlassSurfaces();
    EXPECT_EQ(0, CountKeptGlassSurfaces());
    if (textTheme)
        bindings.theme->CloseThemeData(textTheme);
}

// ---- Kept surfaces ---------------------------------------------------------------

// A surface given back is taken again by the next caller of its size only,
// never by one of another size or while it is taken; what its user changed
// in its DC is undone; a thread keeps at most a few, and none once its last
// glass dialog has gone.
TEST(KeptSurfacesTest, ServeOneSizeAndGoWithTheLastHolder)
{
    // The count taken here is the leak check: it must be reached again both after a surface that
    // was not kept and at the end, so whatever the test itself creates has to be deleted on the
    // way.
    long objectsBefore = glasstest::CountGdiObjects();
    ASSERT_EQ(0, CountKeptGlassSurfaces());
    // Without a glass dialog on the thread nothing is kept.
    GlassSurface *single = TakeGlassSurface(30, 20);
    ASSERT_NE(nullptr, single);
    GiveBackGlassSurface(single);
    EXPECT_EQ(0, CountKeptGlassSurfaces());
    EXPECT_EQ(objectsBefore, glasstest::CountGdiObjects());

    // Holds are counted. Two are taken here, so the first release further down must leave the kept
    // surfaces alone and the second must free them.
    HoldGlassSurfaces();
    HoldGlassSurfaces();  // two glass dialogs
    GlassSurface *first = TakeGlassSurface(30, 20);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(30, first->width);
    EXPECT_EQ(20, first->height);
    // What a paint leaves in the DC.
    HRGN clip = CreateRectRgn(1, 1, 5, 5);
    // SelectClipRgn works on a copy of the region, so the handle can be deleted right away while
    // the clip stays in force.
    SelectClipRgn(first->dc, clip);
    DeleteObject(clip);
    SetWindowOrgEx(first->dc, 7, 3, NULL);
    SetLayout(first->dc, LAYOUT_RTL);
    SelectObject(first->dc, GetStockObject(DEFAULT_GUI_FONT));
    GlassSurface *nested = TakeGlassSurface(30, 20);
    ASSERT_NE(nullptr, nested);
    EXPECT_NE(first, nested) << "a taken surface is nobody else's";
    GiveBackGlassSurface(nested);
    GiveBackGlassSurface(first);

    GlassSurface *again = TakeGlassSurface(30, 20);
    // Both 30 by 20 surfaces are kept by now, and which one comes back is not prescribed; only
    // that no third one is made.
    EXPECT_TRUE(again == first || again == nested) << "a kept surface of the size serves";
    HRGN probe = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(0, GetClipRgn(again->dc, probe)) << "no clip left";
    DeleteObject(probe);
    POINT origin = {-1, -1};
    GetWindowOrgEx(again->dc, &origin);
    EXPECT_EQ(0, origin.x);
    EXPECT_EQ(0, origin.y);
    EXPECT_EQ(0u, GetLayout(again->dc));
    // SYSTEM_FONT is the font a newly created DC starts with, so finding it shows that the font
    // selected earlier has been taken out.
    EXPECT_EQ(GetStockObject(SYSTEM_FONT), GetCurrentObject(again->dc, OBJ_FONT));
    GiveBackGlassSurface(again);

    // Near misses of 30 by 20: one row more, one column more, and the sides exchanged with the
    // same area. Each must get a bitmap of exactly its own size, checked on the bitmap as well as
    // on the surface's fields.
    const SIZE others[] = {{30, 21}, {31, 20}, {20, 30}};
    for (const SIZE &size : others) {
        GlassSurface *other = TakeGlassSurface(size.cx, size.cy);
        ASSERT_NE(nullptr, other);
        EXPECT_EQ(size.cx, other->width);
        EXPECT_EQ(size.cy, other->height);
        BITMAP bitmap = {};
        GetObjectW(GetCurrentObject(other->dc, OBJ_BITMAP), sizeof(bitmap), &bitmap);
        EXPECT_EQ(size.cx, bitmap.bmWidth);
        EXPECT_EQ(size.cy, bitmap.bmHeight);
        GiveBackGlassSurface(other);
    }
    // Five surfaces have been given back under the hold by now, two of 30 by 20 and three of the
    // other sizes, so a limit of four means that one of them was not kept.
    EXPECT_LE(CountKeptGlassSurfaces(), 4) << "a few a thread";
    // Larger than a thread keeps: made and freed.
    int kept = CountKeptGlassSurfaces();
    GlassSurface *large = TakeGlassSurface(2000, 1000);
    ASSERT_NE(nullptr, large);
    GiveBackGlassSurface(large);
    EXPECT_EQ(kept, CountKeptGlassSurfaces());

    ReleaseGlassSurfaces();
    EXPECT_GT(CountKeptGlassSurfaces(), 0) << "one glass dialog remains";
    ReleaseGlassSurfaces();
    EXPECT_EQ(0, CountKeptGlassSurfaces());
    EXPECT_EQ(objectsBefore, glasstest::CountGdiObjects());
}

// Each thread keeps its own: another thread's glass dialogs coming and
// going leave this thread's surfaces as they are, and free their own.
TEST(KeptSurfacesTest, EachThreadKeepsItsOwn)
{
    long objectsBefore = glasstest::CountGdiObjects();
    HoldGlassSurfaces();
    GlassSurface *mine = TakeGlassSurface(40, 16);
    ASSERT_NE(nullptr, mine);
    GiveBackGlassSurface(mine);
    ASSERT_EQ(1, CountKeptGlassSurfaces());

    // The starting values are ones the checks below reject, so a thread that ends before filling
    // in the report cannot pass as a success.
    struct Report {
        int keptAtStart = -1, keptWhileHeld = -1, keptAfter = -1;
        bool sameSurfaceAsOther = true;
        GlassSurface *other = nullptr;
    } report;
    report.other = mine;
    // The lambda captures nothing, as it must to become a plain function pointer, so its data
    // travels through the parameter. That points to this function's stack, which is why the test
    // waits for the thread without a time limit before it reads the report or returns.
    HANDLE thread = CreateThread(
        NULL, 0,
        [](LPVOID parameter) -> DWORD {
            Report *r = static_cast<Report *>(parameter);
            r->keptAtStart = CountKeptGlassSurfaces();
            HoldGlassSurfaces();
            GlassSurface *surface = TakeGlassSurface(40, 16);
            // Comparing addresses is sound because the first thread still keeps its surface: its
            // memory is in use, so a new surface cannot happen to get the same address.
            r->sameSurfaceAsOther = surface == r->other;
            GiveBackGlassSurface(surface);
            r->keptWhileHeld = CountKeptGlassSurfaces();
            // The hold belongs to the thread that took it, so it is released here and not by the
            // thread that waits.
            ReleaseGlassSurfaces();
            r->keptAfter = CountKeptGlassSurfaces();
            return 0;
        },
        &report, 0, NULL);
    ASSERT_NE(HANDLE(NULL), thread);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    EXPECT_EQ(0, report.keptAtStart);
    EXPECT_FALSE(report.sameSurfaceAsOther) << "no surface crosses threads";
    EXPECT_EQ(1, report.keptWhileHeld);
    EXPECT_EQ(0, report.keptAfter);
    EXPECT_EQ(1, CountKeptGlassSurfaces()) << "this thread's surface stays";
    ReleaseGlassSurfaces();
    EXPECT_EQ(objectsBefore, glasstest::CountGdiObjects());
}

// Pixels of the outermost ring of a capture other than argb (alpha included).
int RingOtherThan(const glasstest::Pixels &pixels, UINT32 argb)
{
    int other = 0;
    for (int y = 0; y < pixels.height; y++) {
        for (int x = 0; x < pixels.width; x++) {
            bool ring = x == 0 || y == 0 || x == pixels.width - 1 || y == pixels.height - 1;
            // Each matching pixel adds one, and corners count once because the ring is a single
            // condition. A 40 by 20 capture has 2 * 40 + 2 * 18 = 116 ring pixels; 0 as the result
            // means that each of them has the colour.
            other += ring && pixels.At(x, y) != argb;
        }
    }
    return other;
}

TEST_F(WindowHelpersTest, ClientEdgeBorderIsOpaqueInTheEditBorderColour)
{
    HWND plain = CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE, 10, 10, 40, 20, host, NULL, NULL, NULL);
    HWND edged = CreateWindowExW(WS_EX_CLIENTEDGE, L"Static", L"", WS_CHILD | WS_VISIBLE, 80, 10, 40, 20, host,
                                 NULL, NULL, NULL);
    // Pending paints are carried out now, the host before its children, so that none of them later
    // overwrites the border or alters a capture.
    UpdateWindow(host);
    UpdateWindow(plain);
    UpdateWindow(edged);
    glasstest::Pixels plainBefore = glasstest::CaptureControl(plain);
    DrawClientEdgeBorder(plain, &bindings);
    EXPECT_EQ(plainBefore.data, glasstest::CaptureControl(plain).data) << "no client edge, no border";

    glasstest::Pixels before = glasstest::CaptureControl(edged);
    DrawClientEdgeBorder(edged, &bindings);
    glasstest::Pixels after = glasstest::CaptureControl(edged);
    EXPECT_EQ(0, RingOtherThan(after, rendered::EditBorderArgb(edged)));
    for (int y = 1; y < after.height - 1; y++) {
        for (int x = 1; x < after.width - 1; x++)
            ASSERT_EQ(before.At(x, y), after.At(x, y)) << "inside the ring at " << x << "," << y;
    }

    // Without an "Edit" theme the border is opaque black.
    SubclassRecord noTheme = {};
    DrawClientEdgeBorder(edged, &noTheme);
    EXPECT_EQ(0, RingOtherThan(glasstest::CaptureControl(edged), 0xFF000000u));
}

TEST_F(WindowHelpersTest, ControlBorderLaysItsColourOverTheOutermostPixels)
{
    HWND control = CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE, 10, 10, 30, 20, host, NULL, NULL, NULL);
    UpdateWindow(host);
    UpdateWindow(control);
    DrawControlBorder(control, 0xFF336699);
    EXPECT_EQ(0, RingOtherThan(glasstest::CaptureControl(control), 0xFF336699u));
    // Half-transparent: laid over what is there, premultiplied.
    DrawControlBorder(control, 0x80000000);
    // Premultiplied black with alpha 0x80 leaves 127/255 of what lies below: 0x33 (51) becomes 25
    // or 0x19, 0x66 (102) becomes 51 or 0x33, and 0x99 (153) becomes 76 or 0x4C. Alpha adds up to
    // 128 + 127 = 255, so the border stays opaque.
    EXPECT_EQ(0, RingOtherThan(glasstest::CaptureControl(control), 0xFF19334Cu));

    HWND top = CreateWindowExW(0, L"Static", L"", WS_POPUP | WS_VISIBLE, 300, 30, 30, 20, NULL, NULL, NULL, NULL);
    UpdateWindow(top);
    glasstest::Pixels before = glasstest::CaptureClient(top);
    DrawControlBorder(top, 0xFF336699);
    EXPECT_EQ(before.data, glasstest::CaptureClient(top).data) << "a window without a parent gets no border";
    DestroyWindow(top);
}

// The frame helper on controls as their own non-client painting left them:
// that area opaque with its colours kept, a client edge's outermost ring in
// the theme's colour, the client area untouched; nothing at all with
// composition off, or without a frame.
TEST_F(WindowHelpersTest, GlassFrameMakesTheNonClientAreaOpaque)
{
    // The binding may have been loaded before in this process, which is reported as an error but
    // serves just as well.
    ASSERT_TRUE(bindings.dwm->Load() || GetLastError() == ERROR_ALREADY_INITIALIZED);
    const struct {
        const char *name;
        DWORD style, exStyle;
        bool edge;
    } cases[] = {
        {"client edge and scroll bar", WS_VSCROLL | ES_MULTILINE, WS_EX_CLIENTEDGE, true},
        {"plain border and both scroll bars", WS_BORDER | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE, 0, false},
        {"static edge", 0, WS_EX_STATICEDGE, false},
        {"no frame", 0, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HWND edit = CreateWindowExW(c.exStyle, L"Edit", L"one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nsix",
                                    WS_CHILD | WS_VISIBLE | c.style, 10, 40, 90, 50, host, NULL, NULL, NULL);
        ASSERT_NE(HWND(NULL), edit);
        // Paints frame and client area before returning, so the capture shows the control's own
        // look and no later paint replaces what the helper draws.
        RedrawWindow(edit, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
        glasstest::Pixels before = glasstest::CaptureControl(edit);
        RECT window, client;
        GetWindowRect(edit, &window);
        GetClientRect(edit, &client);
        MapWindowPoints(edit, NULL, reinterpret_cast<POINT *>(&client), 2);
        // Both rectangles are made relative to the window's corner, matching the coordinates of
        // the capture. The client rectangle has to be shifted first, because the next line sets
        // the window's own left and top to 0.
        OffsetRect(&client, -window.left, -window.top);
        OffsetRect(&window, -window.left, -window.top);

        ASSERT_TRUE(glasstest::SetComposition(FALSE));
        DrawGlassFrame(edit, &bindings);
        EXPECT_EQ(before.data, glasstest::CaptureControl(edit).data) << "composition off";
        ASSERT_TRUE(glasstest::SetComposition(TRUE));
        // Switching composition may change how things look, so the control is painted afresh and
        // the baseline captured again before the remaining comparisons.
        RedrawWindow(edit, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
        before = glasstest::CaptureControl(edit);
        DrawGlassFrame(edit, NULL);
        EXPECT_EQ(before.data, glasstest::CaptureControl(edit).data) << "no record";

        DrawGlassFrame(edit, &bindings);
        glasstest::Pixels after = glasstest::CaptureControl(edit);
        const UINT32 edge = rendered::EditBorderArgb(edit);
        int wrong = 0, transparentBefore = 0;
        for (int y = 0; y < after.height; y++) {
            for (int x = 0; x < after.width; x++) {
                POINT point = {x, y};
                UINT32 want = before.At(x, y);
                if (!PtInRect(&client, point)) {
                    transparentBefore += (want >> 24) == 0;
                    bool ring = x == 0 || y == 0 || x == after.width - 1 || y == after.height - 1;
                    // In the non-client area only alpha changes, 0x00A0A0A0 becoming 0xFFA0A0A0,
                    // except on the outermost ring of a client edge, which takes the theme's
                    // border colour. Client pixels must stay exactly as they were.
                    want = c.edge && ring ? edge : want | 0xFF000000u;
                }
                wrong += after.At(x, y) != want;
            }
        }
        EXPECT_EQ(0, wrong);
        // With a frame there must have been transparent pixels to begin with; otherwise the
        // comparison above would pass without the helper having anything to do.
        if (!EqualRect(&client, &window)) {
            EXPECT_GT(transparentBefore, 0) << "the control's own frame left alpha 0";
        }
        DestroyWindow(edit);
    }
}

TEST_F(WindowHelpersTest, EditBorderColourComesFromTheTheme)
{
    // An arbitrary value that serves as a marker: it must survive the failing call, so callers may
    // preset a default colour and ignore a failure.
    COLORREF color = 0x00010203;
    ThemeBinding empty;
    EXPECT_FALSE(GetEditBorderColor(&empty, &color));
    EXPECT_EQ(COLORREF(0x00010203), color) << "not written on failure";
    HTHEME edit = bindings.theme->OpenThemeData(host, L"Edit");
    if (!edit)
        GTEST_SKIP() << "no Edit theme";
    COLORREF direct = 0;
    // The helper is held to what the theme itself answers for this part, state and property, not
    // to a fixed colour, so the test fits whichever theme is in use.
    bindings.theme->GetThemeColor(edit, 5, 1, 3801, &direct);
    bindings.theme->CloseThemeData(edit);
    EXPECT_TRUE(GetEditBorderColor(bindings.theme, &color));
    EXPECT_EQ(direct, color);
}

TEST_F(WindowHelpersTest, CaptionBufferHasRoomToSpare)
{
    HWND empty = CreateWindowExW(0, L"Static", L"", WS_CHILD, 0, 0, 5, 5, host, NULL, NULL, NULL);
    EXPECT_EQ(nullptr, AllocWindowCaption(empty));
    HWND named = CreateWindowExW(0, L"Static", L"Caption", WS_CHILD, 0, 0, 5, 5, host, NULL, NULL, NULL);
    LPWSTR text = AllocWindowCaption(named);
    ASSERT_NE(nullptr, text);
    EXPECT_STREQ(L"Caption", text);
    // The buffer must hold at least the 7 characters plus 5 more, the terminator among them: (7 +
    // 5) * 2 = 24 bytes. An empty caption or a NULL window gives a null pointer instead of an
    // empty buffer, and a buffer that is returned is the caller's to free with LocalFree.
    EXPECT_GE(LocalSize(text), (7 + 5) * sizeof(WCHAR));
    LocalFree(text);
    EXPECT_EQ(nullptr, AllocWindowCaption(NULL));
}

TEST_F(WindowHelpersTest, ControlFontIsSelectedAndRestored)
{
    HWND control = CreateWindowExW(0, L"Static", L"x", WS_CHILD, 0, 0, 5, 5, host, NULL, NULL, NULL);
    HDC dc = GetDC(host);
    HGDIOBJ original = GetCurrentObject(dc, OBJ_FONT);
    // Until WM_SETFONT is sent the control has no font of its own; NULL then means that the DC was
    // left alone and there is nothing to restore.
    EXPECT_EQ(HFONT(NULL), SelectControlFont(control, dc)) << "a control without a font selects nothing";
    EXPECT_EQ(original, GetCurrentObject(dc, OBJ_FONT));

    HFONT font = CreateFontW(-13, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial");
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    HFONT previous = SelectControlFont(control, dc);
    EXPECT_EQ(original, previous);
    EXPECT_EQ(font, GetCurrentObject(dc, OBJ_FONT));
    RestoreControlFont(dc, previous);
    EXPECT_EQ(original, GetCurrentObject(dc, OBJ_FONT));
    ReleaseDC(host, dc);
    DestroyWindow(control);
    // The font may only go once neither the DC nor the control uses it, so it is deleted after the
    // restore and the control's destruction.
    DeleteObject(font);
}

TEST_F(WindowHelpersTest, GlowTextOptions)
{
    DTTOPTS options;
    // Filling the struct with 0xCC first makes a field the function forgets visible; the zero
    // checks on colour, border size and callback rely on it.
    memset(&options, 0xCC, sizeof(options));
    PrepareGlowTextOptions(NULL, 96, &options);
    EXPECT_EQ(sizeof(DTTOPTS), options.dwSize);
    EXPECT_EQ(DWORD(DTT_COMPOSITED | DTT_GLOWSIZE), options.dwFlags);
    EXPECT_EQ(0x2800u, options.dwFlags);
    // Without a theme to ask, the glow size falls back to 12 at 96 DPI.
    EXPECT_EQ(12, options.iGlowSize);
    EXPECT_EQ(COLORREF(0), options.crText);
    EXPECT_EQ(0, options.iBorderSize);
    EXPECT_EQ(nullptr, options.pfnDrawTextCallback);

    // Starts at the fallback, so if the theme supplies no glow size and leaves the variable alone,
    // 12 is still what the options must hold.
    int expected = 12;
    bindings.theme->GetTextGlowSize(&expected, NULL);
    PrepareGlowTextOptions(bindings.theme, 96, &options);
    EXPECT_EQ(expected, options.iGlowSize);
}

}  // namespace
