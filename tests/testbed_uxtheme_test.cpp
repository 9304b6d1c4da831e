// The testbed's theme completion, checked against what the platform
// documents for BufferedPaintSetAlpha, GetThemeBitmap, DrawThemeTextEx with
// composited text and glow, the theme classes of text on glass, and
// buffered paints on mirrored (right-to-left) targets.
#include <gtest/gtest.h>

#include "glasstest.h"
#include "readback.h"

#include <vssym32.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

namespace {

// Finds an export of the uxtheme module by its name and gives it the caller's type. Nothing here
// checks that T matches the function, so a wrong signature compiles and goes wrong at the call. It
// serves for functions whose types the tests declare themselves, such as GetThemeBitmap, and for
// the testbed's own exports.
template <typename T>
T Ux(const char *name)
{
    return glasstest::UxthemeExport<T>(name);
}

#define UX(name) GLASSTEST_UX(name)

// A 32-bit top-down DIB selected into a memory DC, filled with one value.
class Surface {
public:
    // The fill runs over width * height values in one go, which works because rows of 32-bit
    // pixels need no padding. The default of 0 is transparent black, on which an alpha or a colour
    // left by a drawing call shows at once.
    Surface(int width, int height, UINT32 fill = 0) : m_width(width), m_height(height)
    {
        m_bitmap = CreateTopDownDib(NULL, width, height, &m_bits);
        m_dc = CreateCompatibleDC(NULL);
        m_old = SelectObject(m_dc, m_bitmap);
        std::fill(m_bits, m_bits + size_t(width) * size_t(height), fill);
    }
    // The order is fixed: a bitmap must not be deleted while it is selected into a DC, so the DC
    // gets its first bitmap back before the DC and then the DIB are deleted. m_bits points into
    // the DIB and ends with it.
    ~Surface()
    {
        SelectObject(m_dc, m_old);
        DeleteDC(m_dc);
        DeleteObject(m_bitmap);
    }
    // The DC and the bitmap belong to this object, so a copy would release them twice.
    Surface(const Surface &) = delete;
    Surface &operator=(const Surface &) = delete;
    HDC dc() const { return m_dc; }
    // GDI may batch its calls, so GdiFlush has to finish them before the memory is read directly.
    // The coordinates are pixels of the bitmap from the top left: neither a viewport origin nor a
    // mirrored layout of the DC affects them, and callers that set one convert for themselves.
    // Nothing checks the range.
    UINT32 At(int x, int y) const
    {
        GdiFlush();
        return m_bits[size_t(y) * size_t(m_width) + size_t(x)];
    }
    BYTE Alpha(int x, int y) const { return BYTE(At(x, y) >> 24); }
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    int m_width, m_height;
    HBITMAP m_bitmap;
    UINT32 *m_bits;
    HDC m_dc;
    HGDIOBJ m_old;
};

class TestbedTheme : public ::testing::Test {
protected:
    // The testbed's module exports TestbedRecordThemeText and Wine's own does not, so finding it
    // shows which uxtheme.dll was loaded before anything is tested against it. ResetTestbed drops
    // the text calls an earlier test recorded, and the buffered paint initialisation is paired
    // with the release in TearDown.
    void SetUp() override
    {
        ASSERT_TRUE(glasstest::UxthemeModule());
        ASSERT_TRUE(Ux<PFN_TestbedRecordThemeText>("TestbedRecordThemeText"))
            << "uxtheme.dll is not the testbed's";
        glasstest::ResetTestbed();
        ASSERT_EQ(S_OK, UX(BufferedPaintInit)());
    }
    void TearDown() override { UX(BufferedPaintUnInit)(); }
};

// ---- BufferedPaintSetAlpha -------------------------------------------------

TEST_F(TestbedTheme, SetAlphaWritesExactlyTheClippedRectangle)
{
    struct Case {
        const char *name;
        BP_BUFFERFORMAT format;
        RECT target;      // in the target DC
        bool whole;       // NULL rectangle
        RECT rect;        // in target coordinates
        RECT expected;    // pixels of the target that get the alpha
    };
    // The expected rectangle is the intersection of rect with the buffered target: { -5, 20, 60,
    // 50 } within { 0, 0, 40, 30 } leaves { 0, 20, 40, 30 }. The offset case shows that the
    // rectangle is given in the target's coordinates, not counted from the buffer's corner, and
    // the bottom-up case that row 1 is the second row from the top in either format.
    const Case cases[] = {
        { "inside", BPBF_TOPDOWNDIB, { 0, 0, 40, 30 }, false, { 5, 6, 15, 20 }, { 5, 6, 15, 20 } },
        { "clipped to the buffer", BPBF_TOPDOWNDIB, { 0, 0, 40, 30 }, false, { -5, 20, 60, 50 }, { 0, 20, 40, 30 } },
        { "whole buffer", BPBF_TOPDOWNDIB, { 0, 0, 40, 30 }, true, {}, { 0, 0, 40, 30 } },
        { "offset target", BPBF_TOPDOWNDIB, { 10, 8, 50, 38 }, false, { 12, 10, 20, 14 }, { 12, 10, 20, 14 } },
        { "outside", BPBF_TOPDOWNDIB, { 0, 0, 40, 30 }, false, { 50, 50, 60, 60 }, { 0, 0, 0, 0 } },
        { "bottom-up buffer", BPBF_DIB, { 0, 0, 40, 30 }, false, { 2, 1, 9, 4 }, { 2, 1, 9, 4 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Surface target(64, 48, 0x00000000);
        HDC bufferDC = NULL;
        HPAINTBUFFER buffer = UX(BeginBufferedPaint)(target.dc(), &c.target, c.format, NULL, &bufferDC);
        ASSERT_TRUE(buffer && bufferDC);
        // Colour without alpha, as GDI leaves it.
        RECT fill = c.target;
        // RGB puts red in the lowest byte, while a pixel of the DIB has blue there, so this brush
        // reads back as 0x306090. The fill leaves alpha at 0, so that the alpha found later is the
        // work of BufferedPaintSetAlpha.
        HBRUSH brush = CreateSolidBrush(RGB(0x30, 0x60, 0x90));
        FillRect(bufferDC, &fill, brush);
        DeleteObject(brush);
        ASSERT_EQ(S_OK, UX(BufferedPaintSetAlpha)(buffer, c.whole ? NULL : &c.rect, 0x80));
        ASSERT_EQ(S_OK, UX(EndBufferedPaint)(buffer, TRUE));

        int wrong = 0;
        for (int y = c.target.top; y < c.target.bottom; ++y) {
            for (int x = c.target.left; x < c.target.right; ++x) {
                POINT pt = { x, y };
                // PtInRect leaves out the right and bottom edges, as the fill does, so an alpha
                // rectangle one pixel too wide or too narrow counts as wrong. The empty rectangle
                // of the outside case contains no point and demands alpha 0 over the entire
                // target.
                BYTE expected = PtInRect(&c.expected, pt) ? 0x80 : 0x00;
                UINT32 p = target.At(x, y);
                if (BYTE(p >> 24) != expected || (p & 0xFFFFFF) != 0x306090)
                    ++wrong;
            }
        }
        EXPECT_EQ(0, wrong) << "pixels with the wrong alpha or a changed colour";
    }
}

TEST_F(TestbedTheme, SetAlphaRejectsWhatIsNotABuffer)
{
    RECT r = { 0, 0, 4, 4 };
    EXPECT_TRUE(FAILED(UX(BufferedPaintSetAlpha)(NULL, &r, 255)));
}

// ---- BeginBufferedPaint's paint parameters ----------------------------------
// BP_PAINTPARAMS: BPPF_ERASE initialises the buffer to ARGB 0 (else it holds
// an earlier paint's pixels); the target DC's clipping applies to the buffer
// unless BPPF_NOCLIP; prcExclude is left out of the clipping, and so of the
// update; pBlendFunction blends the buffer over the target instead of
// copying it.

const UINT32 TARGET_PIXEL = 0x11223344;  // what the target held
const UINT32 PAINTED_PIXEL = 0x00306090; // GDI's fill: colour, alpha 0

// The paint covers columns 8 to 39 and leaves 40 to 55 untouched, so one buffer shows both what
// was drawn and what it held at its start.
struct BufferScene {
    RECT target = { 8, 6, 56, 42 };   // the buffered rectangle
    RECT painted = { 8, 6, 40, 42 };  // what the paint fills: the right part stays as the buffer began
};

// The buffer's pixel at target coordinates (x, y), top-down buffers only.
UINT32 BufferPixel(HPAINTBUFFER buffer, const RECT &target, int x, int y)
{
    // Turns target coordinates into an index: with target.left 8 and target.top 6, the point (12,
    // 10) is row 4, column 4. The variable row is the buffer's line length in pixels and may be
    // greater than the rectangle's width, so the width can't stand in for it. The 0xDEADBEEF
    // returned on failure equals neither 0 nor one of the pixel values the tests expect.
    RGBQUAD *bits = NULL;
    int row = 0;
    if (FAILED(UX(GetBufferedPaintBits)(buffer, &bits, &row)) || !bits)
        return 0xDEADBEEF;
    GdiFlush();
    return reinterpret_cast<UINT32 *>(bits)[size_t(y - target.top) * size_t(row) + size_t(x - target.left)];
}

TEST_F(TestbedTheme, PaintParametersShapeTheBufferAndTheUpdate)
{
    struct Case {
        const char *name;
        bool params;      // NULL parameters otherwise
        DWORD flags;
        bool exclude;
        RECT exclusion;   // target coordinates
        bool clip;
        RECT targetClip;  // IntersectClipRect on the target, logical coordinates
        POINT viewport;   // the target's viewport origin
    };
    const RECT none = {};
    const RECT hole = { 16, 14, 32, 30 };
    const RECT right = { 24, 0, 64, 48 };
    const Case cases[] = {
        { "no parameters", false, 0, false, none, false, none, { 0, 0 } },
        { "no flags", true, 0, false, none, false, none, { 0, 0 } },
        { "erase", true, BPPF_ERASE, false, none, false, none, { 0, 0 } },
        { "exclusion", true, BPPF_ERASE, true, hole, false, none, { 0, 0 } },
        { "exclusion, not erased", true, 0, true, hole, false, none, { 0, 0 } },
        { "target clipped", true, BPPF_ERASE, false, none, true, right, { 0, 0 } },
        { "no clip", true, BPPF_ERASE | BPPF_NOCLIP, false, none, true, right, { 0, 0 } },
        { "no clip keeps the exclusion", true, BPPF_ERASE | BPPF_NOCLIP, true, hole, true, right, { 0, 0 } },
        { "target viewport moved", true, BPPF_ERASE, true, hole, true, right, { 5, -3 } },
    };
    const BufferScene scene;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Surface target(72, 56, TARGET_PIXEL);
        // The viewport is moved before the clip is set, because IntersectClipRect takes logical
        // coordinates: { 24, 0, 64, 48 } then means the same area of the scene whatever the
        // origin. With the origin at (5, -3) that area starts at pixel (29, -3).
        SetViewportOrgEx(target.dc(), c.viewport.x, c.viewport.y, NULL);
        if (c.clip)
            IntersectClipRect(target.dc(), c.targetClip.left, c.targetClip.top, c.targetClip.right,
                              c.targetClip.bottom);
        // A NULL exclusion leaves nothing out. The last NULL is the blend function: without one,
        // ending the paint copies the buffer's pixels as they are, alpha included, which is what
        // the exact comparison with the target relies on.
        BP_PAINTPARAMS params = { sizeof(params), c.flags, c.exclude ? &c.exclusion : NULL, NULL };
        HDC bufferDC = NULL;
        HPAINTBUFFER buffer =
            UX(BeginBufferedPaint)(target.dc(), &scene.target, BPBF_TOPDOWNDIB, c.params ? &params : NULL, &bufferDC);
        ASSERT_TRUE(buffer && bufferDC);
        HBRUSH brush = CreateSolidBrush(RGB(0x30, 0x60, 0x90));
        FillRect(bufferDC, &scene.painted, brush);
        DeleteObject(brush);

        // Where the target is clipped in and not excluded; where the paint
        // reaches the buffer.
        auto updated = [&](int x, int y) {
            POINT pt = { x, y };
            return (!c.clip || PtInRect(&c.targetClip, pt)) && !(c.exclude && PtInRect(&c.exclusion, pt));
        };
        auto drawn = [&](int x, int y) {
            POINT pt = { x, y };
            // BPPF_NOCLIP lifts the target's clip from the drawing but not from the update, which
            // is why this predicate looks at the flag and updated does not. In the no clip case
            // the point (10, 10) lies left of the clip's edge at 24: the buffer must hold the
            // painted colour there, while the target must keep its own pixel. The exclusion counts
            // in both predicates, whatever the flags.
            bool clipped = c.clip && !(c.flags & BPPF_NOCLIP) && !PtInRect(&c.targetClip, pt);
            return PtInRect(&scene.painted, pt) && !clipped && !(c.exclude && PtInRect(&c.exclusion, pt));
        };
        int wrongBuffer = 0, wrongTarget = 0;
        std::vector<UINT32> initial;
        for (int y = scene.target.top; y < scene.target.bottom; ++y) {
            for (int x = scene.target.left; x < scene.target.right; ++x) {
                bool painted = drawn(x, y);
                UINT32 p = BufferPixel(buffer, scene.target, x, y);
                // A pixel the paint reached must have exactly its colour, and a pixel it did not
                // reach must not have it. The branches below split the unreached ones by
                // BPPF_ERASE: 0 with the flag, something else without it. As one chain of else-ifs
                // they count a pixel once at most.
                if (painted ? p != PAINTED_PIXEL : p == PAINTED_PIXEL)
                    ++wrongBuffer;
                else if (!painted && (c.flags & BPPF_ERASE) && p != 0)
                    ++wrongBuffer;
                else if (!painted && !(c.flags & BPPF_ERASE) && p == 0)
                    ++wrongBuffer;  // not erased: an earlier paint's pixels, not zeros
                // What the buffer held where nothing was drawn is saved now, because the buffer
                // can't be read after EndBufferedPaint. For a buffer that was not erased those
                // values can't be computed, yet the update must carry them to the target.
                if (!painted)
                    initial.push_back(p);
            }
        }
        ASSERT_EQ(S_OK, UX(EndBufferedPaint)(buffer, TRUE));
        // The target: the buffer where it is clipped in and not excluded,
        // untouched elsewhere.
        size_t next = 0;
        // This loop must visit the pixels in the same order as the one above: initial holds no
        // coordinates, and next moves on just for pixels that were not drawn, the same condition
        // under which they were saved. Changing one loop alone would pair values with the wrong
        // pixels.
        for (int y = scene.target.top; y < scene.target.bottom; ++y) {
            for (int x = scene.target.left; x < scene.target.right; ++x) {
                UINT32 bufferValue = drawn(x, y) ? PAINTED_PIXEL : initial[next++];
                UINT32 expected = updated(x, y) ? bufferValue : TARGET_PIXEL;
                // At counts bitmap pixels and the loop logical ones, so the viewport origin is
                // added: with (5, -3) the scene's corner (8, 6) is found at pixel (13, 3).
                if (target.At(x + c.viewport.x, y + c.viewport.y) != expected)
                    ++wrongTarget;
            }
        }
        EXPECT_EQ(0, wrongBuffer) << "buffer pixels drawn where clipped out, or not as the buffer began";
        EXPECT_EQ(0, wrongTarget) << "target pixels updated where excluded or clipped, or not updated";
        int outside = 0;
        for (int y = 0; y < target.height(); ++y)
            for (int x = 0; x < target.width(); ++x) {
                // The opposite conversion, from bitmap pixel back to logical point, so that the
                // entire surface can be walked. With the origin at (5, -3) column 0 is logical -5,
                // a margin that a loop over logical coordinates from 0 would miss.
                POINT pt = { x - c.viewport.x, y - c.viewport.y };
                if (!PtInRect(&scene.target, pt) && target.At(x, y) != TARGET_PIXEL)
                    ++outside;
            }
        EXPECT_EQ(0, outside) << "target pixels changed outside the buffered rectangle";
    }
}

TEST_F(TestbedTheme, BlendFunctionBlendsTheBufferOverTheTarget)
{
    struct Case {
        const char *name;
        BLENDFUNCTION blend;
        UINT32 bufferPixel;  // premultiplied
        // Each channel, alpha too, is source + target * (255 - alpha) / 255. In the constant case
        // red is 255 * 128 / 255 + 0x22 * 127 / 255 = 128 + 17 = 145, or 0x91, and alpha is 128 +
        // 0x11 * 127 / 255 = 128 + 8 = 136, or 0x88. The per-pixel case adds the premultiplied
        // 0x40 as it is, so green is 64 + 0x33 * 127 / 255 = 89, or 0x59.
        UINT32 expected;     // over TARGET_PIXEL
    };
    // Constant alpha 128 of white over 0x11223344; per-pixel alpha: half
    // transparent grey (premultiplied 0x80404040) over the same.
    const Case cases[] = {
        { "constant alpha", { AC_SRC_OVER, 0, 128, 0 }, 0xFFFFFFFF, 0x889199A1 },
        { "per-pixel alpha", { AC_SRC_OVER, 0, 255, AC_SRC_ALPHA }, 0x80404040, 0x88505962 },
    };
    const RECT rect = { 4, 4, 28, 20 };
    const RECT hole = { 10, 8, 14, 12 };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Surface target(32, 24, TARGET_PIXEL);
        BP_PAINTPARAMS params = { sizeof(params), BPPF_ERASE, &hole, &c.blend };
        HDC bufferDC = NULL;
        HPAINTBUFFER buffer = UX(BeginBufferedPaint)(target.dc(), &rect, BPBF_TOPDOWNDIB, &params, &bufferDC);
        ASSERT_TRUE(buffer && bufferDC);
        RGBQUAD *bits = NULL;
        int row = 0;
        ASSERT_EQ(S_OK, UX(GetBufferedPaintBits)(buffer, &bits, &row));
        GdiFlush();
        // The rows are filled in memory, one by one since the line length may exceed the
        // rectangle's width. Writing past GDI also bypasses the buffer DC's clipping, so the
        // excluded hole holds source pixels as well, and it is the blend at the end that has to
        // leave the target alone there.
        for (int y = 0; y < rect.bottom - rect.top; ++y)
            std::fill(reinterpret_cast<UINT32 *>(bits) + size_t(y) * size_t(row),
                      reinterpret_cast<UINT32 *>(bits) + size_t(y) * size_t(row) + size_t(rect.right - rect.left),
                      c.bufferPixel);
        ASSERT_EQ(S_OK, UX(EndBufferedPaint)(buffer, TRUE));
        int wrong = 0;
        for (int y = 0; y < target.height(); ++y)
            for (int x = 0; x < target.width(); ++x) {
                POINT pt = { x, y };
                UINT32 p = target.At(x, y);
                if (!PtInRect(&rect, pt) || PtInRect(&hole, pt)) {
                    wrong += p != TARGET_PIXEL;
                    continue;
                }
                // Two units of tolerance per channel allow for different rounding in the blend:
                // red in the per-pixel case works out at 64 + 34 * 127 / 255 = 80.9, and 80 is
                // expected. The break counts a pixel once however many of its channels are off.
                for (int shift = 0; shift < 32; shift += 8)
                    if (abs(int((p >> shift) & 0xFF) - int((c.expected >> shift) & 0xFF)) > 2) {
                        ++wrong;
                        break;
                    }
            }
        EXPECT_EQ(0, wrong) << "pixels not blended as the blend function says, or blended where excluded";
    }
}

TEST_F(TestbedTheme, BeginBufferedPaintFailsWithoutAWindowOrArea)
{
    Surface target(16, 16);
    struct Case {
        const char *name;
        HDC dc;
        RECT rect;
    };
    const Case cases[] = {
        { "no target DC", NULL, { 0, 0, 8, 8 } },
        { "empty rectangle", target.dc(), { 4, 4, 4, 9 } },
        { "inverted rectangle", target.dc(), { 8, 8, 2, 2 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The handle starts as a non-NULL dummy, so that the NULL expected afterwards shows that
        // the failing call wrote it. A width of 0, as in { 4, 4, 4, 9 }, and edges in reverse
        // order must both count as no area.
        HDC bufferDC = reinterpret_cast<HDC>(1);
        EXPECT_EQ(NULL, UX(BeginBufferedPaint)(c.dc, &c.rect, BPBF_TOPDOWNDIB, NULL, &bufferDC));
        EXPECT_EQ(NULL, bufferDC) << "a failed begin leaves no DC";
    }
    EXPECT_EQ(E_INVALIDARG, UX(EndBufferedPaint)(NULL, TRUE));
}

// BufferedPaintSetAlpha replaces the alpha byte, whatever it held, and
// leaves the colour bytes alone; an empty rectangle changes nothing.
TEST_F(TestbedTheme, SetAlphaReplacesOnlyTheAlphaByte)
{
    struct Case {
        const char *name;
        UINT32 before;
        BYTE alpha;
        RECT rect;
        UINT32 after;   // at (12, 10), inside every non-empty rectangle
    };
    const Case cases[] = {
        { "opaque made clear", 0xFF306090, 0, { 8, 6, 56, 42 }, 0x00306090 },
        { "clear made opaque", 0x00306090, 255, { 10, 8, 20, 20 }, 0xFF306090 },
        { "partly to partly", 0x40FFFFFF, 0xC0, { 12, 10, 13, 11 }, 0xC0FFFFFF },
        { "empty rectangle", 0x80306090, 255, { 12, 10, 12, 30 }, 0x80306090 },
        { "inverted rectangle", 0x80306090, 255, { 30, 30, 10, 8 }, 0x80306090 },
    };
    BufferScene scene;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Surface target(64, 48);
        HDC bufferDC = NULL;
        HPAINTBUFFER buffer = UX(BeginBufferedPaint)(target.dc(), &scene.target, BPBF_TOPDOWNDIB, NULL, &bufferDC);
        ASSERT_TRUE(buffer);
        RGBQUAD *bits = NULL;
        int row = 0;
        ASSERT_EQ(S_OK, UX(GetBufferedPaintBits)(buffer, &bits, &row));
        GdiFlush();
        int height = scene.target.bottom - scene.target.top;
        // Padding at the ends of the rows is filled too, since row * height counts entire lines,
        // and that memory belongs to the buffer. Setting the pixels directly gives alpha bytes
        // other than the 0 of a GDI fill, so the test can see old values replaced: 0x40FFFFFF with
        // alpha 0xC0 becomes 0xC0FFFFFF.
        std::fill(reinterpret_cast<UINT32 *>(bits), reinterpret_cast<UINT32 *>(bits) + size_t(row) * size_t(height),
                  c.before);
        EXPECT_EQ(S_OK, UX(BufferedPaintSetAlpha)(buffer, &c.rect, c.alpha));
        EXPECT_EQ(c.after, BufferPixel(buffer, scene.target, 12, 10));
        POINT outside = { 50, 40 };
        // The point (50, 40) checks that nothing outside the rectangle changed. The first case
        // covers it with { 8, 6, 56, 42 } and is left out; the empty and the inverted rectangle
        // contain no point, so for them it must keep its value.
        if (!PtInRect(&c.rect, outside)) {
            EXPECT_EQ(c.before, BufferPixel(buffer, scene.target, outside.x, outside.y)) << "outside the rectangle";
        }
        // FALSE drops the buffer without updating the target, since what the test needs was read
        // from the buffer itself.
        UX(EndBufferedPaint)(buffer, FALSE);
    }
    // Not a buffer: a failure, with or without a rectangle.
    EXPECT_TRUE(FAILED(UX(BufferedPaintSetAlpha)(NULL, NULL, 0)));
}

// A window DC clips the buffer to the window's visible part: siblings above
// it are left out, and so is the frame unless the DC is a non-client one.
LRESULT CALLBACK PlainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Reporting the background as erased keeps the default procedure from filling it, so no fill
    // but the tests' own gets into the pixels they compare.
    if (message == WM_ERASEBKGND)
        return 1;
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(TestbedTheme, WindowDCsClipTheBufferToWhatIsVisible)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = PlainWndProc;
    wc.hInstance = GetModuleHandleW(NULL);
    wc.lpszClassName = L"VitrelleTestPlain";
    RegisterClassW(&wc);
    HWND top = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 160, 120, NULL, NULL,
                               wc.hInstance, NULL);
    ASSERT_TRUE(top);
    const int B = GetSystemMetrics(SM_CXBORDER);
    HWND child = CreateWindowExW(0, wc.lpszClassName, L"", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_CLIPSIBLINGS,
                                 10, 10, 100, 80, top, NULL, wc.hInstance, NULL);
    HWND cover = CreateWindowExW(0, wc.lpszClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 70, 50, 60, 60,
                                 top, NULL, wc.hInstance, NULL);
    ASSERT_TRUE(child && cover);
    // The cover has to be above the child in the z-order, because WS_CLIPSIBLINGS leaves just the
    // siblings above a window out of its DC. The window is shown after that and before the DCs are
    // taken, because a hidden window's DC has no visible part to clip to.
    SetWindowPos(cover, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    glasstest::PlaceInReservedSlot(top, 0, 0, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    glasstest::PumpUntilIdle();
    // The covered corner in the child's window coordinates.
    RECT covered = { 60, 40, 100, 80 };

    struct Case {
        const char *name;
        bool windowDC;
        DWORD flags;
        bool frameDrawn;
        bool coveredDrawn;
    };
    const Case cases[] = {
        { "client DC", false, 0, false, false },
        { "client DC, no clip", false, BPPF_NOCLIP, true, true },
        { "window DC", true, 0, false, false },
        { "window DC, non-client", true, BPPF_NONCLIENT, true, false },
        { "window DC, no clip", true, BPPF_NOCLIP, true, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HDC dc = c.windowDC ? GetWindowDC(child) : GetDC(child);
        ASSERT_TRUE(dc);
        // Window coordinates to the DC's.
        int shift = c.windowDC ? 0 : -B;
        // A client DC has its origin inside the border, so the window's corner is at (-B, -B)
        // there, while a window DC starts at the corner itself. shift brings both to one picture
        // of 100 by 80 in window coordinates, which the loops below and covered use.
        RECT rect = { shift, shift, 100 + shift, 80 + shift };
        BP_PAINTPARAMS params = { sizeof(params), BPPF_ERASE | c.flags, NULL, NULL };
        HDC bufferDC = NULL;
        HPAINTBUFFER buffer = UX(BeginBufferedPaint)(dc, &rect, BPBF_TOPDOWNDIB, &params, &bufferDC);
        ASSERT_TRUE(buffer && bufferDC);
        HBRUSH brush = CreateSolidBrush(RGB(0x30, 0x60, 0x90));
        FillRect(bufferDC, &rect, brush);
        DeleteObject(brush);
        int wrong = 0;
        for (int y = 0; y < 80; ++y) {
            for (int x = 0; x < 100; ++x) {
                POINT pt = { x, y };
                bool frame = x < B || y < B || x >= 100 - B || y >= 80 - B;
                // The cover starts at (70, 50) in the parent and the child at (10, 10), so in the
                // child it begins at (60, 40) and runs past the child's edge at (100, 80). A pixel
                // must be painted if neither the frame nor the cover keeps it back; the others
                // must still be 0 from BPPF_ERASE, which is added to the flags of each case.
                bool drawn = (!frame || c.frameDrawn) && (!PtInRect(&covered, pt) || c.coveredDrawn);
                UINT32 p = BufferPixel(buffer, rect, x + shift, y + shift);
                if (p != (drawn ? PAINTED_PIXEL : 0))
                    ++wrong;
            }
        }
        EXPECT_EQ(0, wrong) << "buffer pixels drawn outside the visible part, or not drawn inside it";
        UX(EndBufferedPaint)(buffer, FALSE);
        ReleaseDC(child, dc);
    }
    DestroyWindow(top);
}

// ---- Mirrored targets --------------------------------------------------------
// What is drawn into the buffer of a mirrored target reaches the target as
// the same drawing made on the target itself, text, bitmaps and clipping
// included.

const int kMirrorWidth = 96, kMirrorHeight = 40;
const UINT32 kMirrorRed = 0xFF0000, kMirrorBlue = 0x0000FF;

// A window of the test's size, mirrored when asked, with a bordered child
// (its own size less a margin) when asked.
struct MirrorScene {
    HWND top = NULL;
    HWND child = NULL;
    MirrorScene(bool mirrored, bool withChild)
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = PlainWndProc;
        wc.hInstance = GetModuleHandleW(NULL);
        wc.lpszClassName = L"VitrelleMirrorTest";
        RegisterClassW(&wc);
        // Children created in a mirrored window inherit its layout, so the style is given to the
        // top window alone and the child's DC comes out mirrored too.
        DWORD exStyle = mirrored ? WS_EX_LAYOUTRTL : 0;
        top = CreateWindowExW(exStyle, wc.lpszClassName, L"", WS_POPUP | WS_CLIPCHILDREN, 0, 0, kMirrorWidth, kMirrorHeight,
                              NULL, NULL, wc.hInstance, NULL);
        if (withChild && top) {
            child = CreateWindowExW(0, wc.lpszClassName, L"", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_CLIPSIBLINGS,
                                    8, 4, kMirrorWidth - 24, kMirrorHeight - 8, top, NULL, wc.hInstance, NULL);
            // A sibling over the child's far corner.
            HWND cover = CreateWindowExW(0, wc.lpszClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 50,
                                         20, 30, 30, top, NULL, wc.hInstance, NULL);
            // The cover starts at (50, 20) and the child at (8, 4) with a size of 72 by 32, so the
            // child loses the part from (42, 16) on, counted from its corner. In a mirrored window
            // the columns count from the right, which moves the hole to the other side on the
            // screen.
            SetWindowPos(cover, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
        glasstest::PlaceInReservedSlot(top, 0, 0, SWP_NOACTIVATE | SWP_SHOWWINDOW);
        glasstest::PumpUntilIdle();
    }
    // Destroying the top window takes its children with it, so the child and the cover need no
    // call of their own.
    ~MirrorScene() { DestroyWindow(top); }
    HWND painted() const { return child ? child : top; }
};

// The top window's pixels as they are on the device, left to right.
std::vector<UINT32> DevicePixels(HWND top)
{
    std::vector<UINT32> pixels(size_t(kMirrorWidth) * kMirrorHeight, 0xDEADBEEF);
    HDC dc = GetDC(top);
    // With layout 0, column 0 is the leftmost on the screen even for a mirrored window. Read
    // through the mirrored layout the pictures would come out in logical order, and the test could
    // not tell that the red block really lies at the right.
    SetLayout(dc, 0);
    ReadBackPixels(dc, 0, 0, kMirrorWidth, kMirrorHeight, pixels.data());
    ReleaseDC(top, dc);
    // The top byte is no part of the colour on a window's surface, so it is dropped before two
    // pictures are compared.
    for (UINT32 &p : pixels)
        p &= 0x00FFFFFF;
    return pixels;
}

// A 10 x 10 bitmap blue but for its three leftmost columns, black.
void BlitStripedBitmap(HDC dc, int x, int y)
{
    UINT32 *bits = NULL;
    HBITMAP bitmap = CreateTopDownDib(dc, 10, 10, &bits);
    // The stripe on one side makes the bitmap asymmetric, so that its columns tell whether a blit
    // reflected it. A plain block would look alike both ways.
    for (int row = 0; row < 10; row++)
        for (int column = 0; column < 10; column++)
            bits[row * 10 + column] = column < 3 ? 0 : kMirrorBlue;
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(dc, x, y, 10, 10, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
}

// White, a red block at the logical left, the bitmap and a word of text.
void DrawScene(HDC dc)
{
    // The fill reaches 20 pixels past the scene on each side, so that the DC's clipping decides
    // where the white ends. Clipping that is missing or misplaced then shows as white over the
    // black prepared before.
    RECT all = { -20, -20, kMirrorWidth + 20, kMirrorHeight + 20 };
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT block = { 2, 2, 20, 26 };
    FillRect(dc, &block, red);
    DeleteObject(red);
    BlitStripedBitmap(dc, 30, 4);
    SetBkMode(dc, TRANSPARENT);
    RECT text = { 26, 16, 80, 34 };
    DrawTextW(dc, L"Abc", -1, &text, DT_LEFT | DT_TOP | DT_SINGLELINE);
}

int CountDifferences(const std::vector<UINT32> &a, const std::vector<UINT32> &b)
{
    // Pairs are compared up to the shorter length, so a difference in size would go uncounted.
    // Both vectors come from DevicePixels, which gives them the same size.
    int count = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); i++)
        count += a[i] != b[i];
    return count;
}

TEST_F(TestbedTheme, MirroredBufferShowsWhatTheSameDrawingOnTheTargetShows)
{
    struct Case {
        const char *name;
        DWORD layout;        // the window's DC layout, set when it differs
        bool child;          // a bordered child, partly covered, is painted
        RECT rect;           // the buffer's target rectangle
        bool clipTarget;     // the target DC has a clip rectangle of its own
        bool exclude;        // an exclusion rectangle
    };
    const RECT whole = { 0, 0, kMirrorWidth, kMirrorHeight };
    const RECT part = { 10, 4, 60, 30 };
    const DWORD rtl = LAYOUT_RTL, rtlKept = LAYOUT_RTL | LAYOUT_BITMAPORIENTATIONPRESERVED;
    const Case cases[] = {
        { "left to right, whole", 0, false, whole, false, false },
        { "left to right, part", 0, false, part, false, false },
        { "left to right, child", 0, true, whole, false, false },
        { "mirrored, whole", rtl, false, whole, false, false },
        { "mirrored, part", rtl, false, part, false, false },
        { "mirrored, target clipped", rtl, false, whole, true, false },
        { "mirrored, exclusion", rtl, false, whole, false, true },
        { "mirrored, child covered", rtl, true, whole, false, false },
        { "mirrored, child, part", rtl, true, part, true, false },
        { "mirrored, bitmaps kept", rtlKept, false, part, false, false },
        { "mirrored, bitmaps kept, clipped", rtlKept, true, whole, true, true },
    };
    const RECT clip = { 5, 5, 50, 35 };
    const RECT exclusion = { 40, 10, 70, 20 };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MirrorScene scene(c.layout != 0, c.child);
        ASSERT_TRUE(scene.top && (!c.child || scene.child));
        HWND window = scene.painted();
        auto prepare = [&](HDC dc) {
            // The DC of a mirrored window has LAYOUT_RTL from the window already. The call is
            // needed for the cases that add LAYOUT_BITMAPORIENTATIONPRESERVED, which no window
            // style supplies.
            if (GetLayout(dc) != c.layout)
                SetLayout(dc, c.layout);
            RECT all = { -20, -20, kMirrorWidth + 20, kMirrorHeight + 20 };
            // The black fill comes before the clip is narrowed, so that it covers the window's
            // whole visible area. The second run would otherwise begin on the first one's picture,
            // and a buffer that updated nothing would still compare as equal.
            FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            if (c.clipTarget)
                IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
        };

        HDC dc = GetDC(window);
        ASSERT_TRUE(dc);
        prepare(dc);
        // The direct drawing gets by hand what a buffered paint does by itself: it is confined to
        // the buffer's rectangle and kept out of the exclusion. Both are given in the DC's logical
        // coordinates, as BeginBufferedPaint takes them.
        IntersectClipRect(dc, c.rect.left, c.rect.top, c.rect.right, c.rect.bottom);
        if (c.exclude)
            ExcludeClipRect(dc, exclusion.left, exclusion.top, exclusion.right, exclusion.bottom);
        DrawScene(dc);
        ReleaseDC(window, dc);
        std::vector<UINT32> direct = DevicePixels(scene.top);

        dc = GetDC(window);
        prepare(dc);
        BP_PAINTPARAMS params = { sizeof(params), BPPF_ERASE, c.exclude ? &exclusion : NULL, NULL };
        HDC bufferDC = NULL;
        HPAINTBUFFER buffer = UX(BeginBufferedPaint)(dc, &c.rect, BPBF_TOPDOWNDIB, &params, &bufferDC);
        ASSERT_TRUE(buffer && bufferDC);
        EXPECT_EQ(c.layout, GetLayout(bufferDC)) << "the buffer is laid out as its target";
        DrawScene(bufferDC);
        EXPECT_EQ(S_OK, UX(EndBufferedPaint)(buffer, TRUE));
        ReleaseDC(window, dc);
        std::vector<UINT32> buffered = DevicePixels(scene.top);

        EXPECT_EQ(0, CountDifferences(direct, buffered)) << "pixels where the buffered paint differs";
        // Two of the cases pass this condition, the whole window left to right and the whole
        // window mirrored. They guard against a comparison that agrees because neither drawing was
        // mirrored.
        if (!c.child && !c.clipTarget && !c.exclude && c.rect.left == 0) {
            // The premise: a mirrored DC shows the red block at its right,
            // and the bitmap mirrored unless its orientation is kept.
            int blockX = c.layout ? kMirrorWidth - 3 : 2;
            // The block covers logical columns 2 to 19. Mirrored, logical column x lies at 95 - x,
            // so column 2 lands at 93, which is kMirrorWidth - 3. Row 12 lies within the block's
            // rows 2 to 25.
            EXPECT_EQ(kMirrorRed, direct[size_t(12) * kMirrorWidth + blockX]);
            int stripeX = c.layout ? kMirrorWidth - 31 : 30;
            bool stripeOnLeft = !(c.layout & LAYOUT_RTL) || (c.layout & LAYOUT_BITMAPORIENTATIONPRESERVED);
            // The bitmap's logical columns 30 to 39 land on 65 down to 56, so its leftmost column
            // on the screen is 65 - 9 = 56. A reflected bitmap shows blue there, since its black
            // stripe went to the right; one drawn left to right shows black. Row 8 is above the
            // text, whose rectangle starts at 16.
            int firstColumn = c.layout ? stripeX - 9 : stripeX;
            EXPECT_EQ(stripeOnLeft ? 0u : kMirrorBlue, direct[size_t(8) * kMirrorWidth + firstColumn]);
        }
    }
}

TEST_F(TestbedTheme, SetAlphaCoversWhatAFillCoversInAMirroredBuffer)
{
    const DWORD layouts[] = { 0, LAYOUT_RTL };
    const RECT target = { 10, 4, 70, 34 };
    const RECT area = { 14, 8, 30, 20 };  // at the logical left of the target
    for (DWORD layout : layouts) {
        SCOPED_TRACE(layout ? "mirrored" : "left to right");
        MirrorScene scene(layout != 0, false);
        HDC dc = GetDC(scene.top);
        BP_PAINTPARAMS params = { sizeof(params), BPPF_ERASE, NULL, NULL };
        HDC bufferDC = NULL;
        HPAINTBUFFER buffer = UX(BeginBufferedPaint)(dc, &target, BPBF_TOPDOWNDIB, &params, &bufferDC);
        ASSERT_TRUE(buffer && bufferDC);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(bufferDC, &area, red);
        DeleteObject(red);
        EXPECT_EQ(S_OK, UX(BufferedPaintSetAlpha)(buffer, &area, 255));
        int wrong = 0, filled = 0;
        for (int y = 0; y < target.bottom - target.top; y++) {
            for (int x = 0; x < target.right - target.left; x++) {
                UINT32 p = BufferPixel(buffer, target, target.left + x, target.top + y);  // device columns
                bool red = (p & 0xFFFFFF) == kMirrorRed;
                filled += red;
                // A disagreement counts both ways, alpha 255 without the fill as well as the fill
                // without alpha. The area takes buffer columns 4 to 19 left to right but 40 to 55
                // mirrored, so an alpha rectangle placed by unmirrored columns would miss the
                // fill.
                wrong += red != ((p >> 24) == 255);
            }
        }
        // The area has 16 columns and 12 rows, 192 pixels. The count makes sure that the fill
        // reached the buffer in full, since two empty results would agree as well.
        EXPECT_EQ((area.right - area.left) * (area.bottom - area.top), filled);
        EXPECT_EQ(0, wrong) << "pixels whose alpha was set where the fill is not, or not set where it is";
        UX(EndBufferedPaint)(buffer, FALSE);
        ReleaseDC(scene.top, dc);
    }
}

// ---- DrawThemeTextEx, composited ------------------------------------------

struct TextScene {
    static const int W = 200, H = 70;
    Surface surface;
    // Plain white GDI text, anti-aliased as the composited text is: where
    // the glyphs are (any coverage) and where they cover a pixel fully.
    Surface mask{ W, H, 0 };
    RECT rect = { 30, 15, 170, 55 };
    HFONT font = CreateFontW(-28, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0,
                             L"Tahoma");

    // The mask is drawn with the same font, rectangle, text and flags as Draw uses, so that its
    // glyphs cover the same pixels. White on 0 makes a colour byte the coverage itself, from 0
    // outside to 255 inside, which is what Glyph and Core read. A change of text or flags in one
    // place has to be made in the other.
    explicit TextScene(UINT32 background = 0) : surface(W, H, background)
    {
        SelectObject(mask.dc(), font);
        SetTextColor(mask.dc(), RGB(255, 255, 255));
        SetBkMode(mask.dc(), TRANSPARENT);
        RECT r = rect;
        DrawTextW(mask.dc(), L"Glass", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    ~TextScene() { DeleteObject(font); }
    // DrawThemeTextEx gets a copy of the rectangle, because it may write to it and rect must stay
    // what the mask was drawn with. The glow size and the colour are stored whatever the flags,
    // but they count just when optionFlags has DTT_GLOWSIZE or DTT_TEXTCOLOR.
    HRESULT Draw(HTHEME theme, DWORD optionFlags, int glow, COLORREF color = 0)
    {
        DTTOPTS options = {};
        options.dwSize = sizeof(options);
        options.dwFlags = optionFlags;
        options.iGlowSize = glow;
        options.crText = color;
        HGDIOBJ old = SelectObject(surface.dc(), font);
        RECT r = rect;
        HRESULT hr = UX(DrawThemeTextEx)(theme, surface.dc(), BP_PUSHBUTTON, PBS_NORMAL, L"Glass", -1,
                                         DT_CENTER | DT_VCENTER | DT_SINGLELINE, &r, &options);
        SelectObject(surface.dc(), old);
        return hr;
    }
    bool Glyph(int x, int y) const { return (mask.At(x, y) & 0xFF) != 0; }
    // Inside a glyph: the pixel fully covered.
    bool Core(int x, int y) const { return (mask.At(x, y) & 0xFF) == 0xFF; }
    // Distance in pixels (chessboard) to the nearest glyph pixel, up to limit.
    int Distance(int x, int y, int limit)
    {
        // The map is built at the first call and kept, which holds because the mask doesn't change
        // after the constructor. limit caps the answer, not the map: with a limit of 13 a distance
        // of 40 is returned as 14, so callers must pass a limit no smaller than the largest
        // distance they need to tell apart.
        if (m_distance.empty()) {
            // Two-pass distance transform over the mask.
            const int unreached = W + H;
            // The start value, 200 + 70 = 270, is larger than the greatest distance possible on
            // the surface, 199 across its width, so a real distance replaces it.
            m_distance.assign(size_t(W) * size_t(H), unreached);
            auto d = [&](int i, int j) -> int & { return m_distance[size_t(j) * size_t(W) + size_t(i)]; };
            for (int j = 0; j < H; ++j)
                for (int i = 0; i < W; ++i) {
                    if (Glyph(i, j)) {
                        d(i, j) = 0;
                        continue;
                    }
                    // The first pass takes the neighbours already visited, the three in the row
                    // above and the one to the left; the condition drops the pixel itself and the
                    // one to its right. A diagonal step costs 1 like a straight one, which makes
                    // the result a chessboard distance.
                    for (int dj = -1; dj <= 0; ++dj)
                        for (int di = -1; di <= 1; ++di)
                            if ((dj < 0 || di < 0) && i + di >= 0 && i + di < W && j + dj >= 0)
                                d(i, j) = (std::min)(d(i, j), d(i + di, j + dj) + 1);
                }
            // The second pass runs backwards and takes the row below and the right neighbour,
            // which brings in the glyphs that lie that way. It builds on the first pass's values
            // and must come after it. Glyph pixels stay at 0, since a neighbour plus 1 is not
            // less.
            for (int j = H - 1; j >= 0; --j)
                for (int i = W - 1; i >= 0; --i)
                    for (int dj = 0; dj <= 1; ++dj)
                        for (int di = -1; di <= 1; ++di)
                            if ((dj > 0 || di > 0) && i + di >= 0 && i + di < W && j + dj < H)
                                d(i, j) = (std::min)(d(i, j), d(i + di, j + dj) + 1);
        }
        int value = m_distance[size_t(y) * size_t(W) + size_t(x)];
        return value > limit ? limit + 1 : value;
    }

private:
    std::vector<int> m_distance;

public:
};

TEST_F(TestbedTheme, CompositedTextHasAlphaOnItsGlyphsAndAPartlyTransparentGlow)
{
    HTHEME theme = UX(OpenThemeData)(NULL, L"Button");
    ASSERT_TRUE(theme);
    TextScene scene;
    const int glow = 10;
    ASSERT_EQ(S_OK, scene.Draw(theme, DTT_COMPOSITED | DTT_GLOWSIZE, glow));

    int glyphs = 0, glyphsWithAlpha = 0, glowPixels = 0, glowPartly = 0, glowWhite = 0, distant = 0, distantClear = 0;
    for (int y = 0; y < TextScene::H; ++y) {
        for (int x = 0; x < TextScene::W; ++x) {
            UINT32 p = scene.surface.At(x, y);
            BYTE a = BYTE(p >> 24);
            // The limit of 13 keeps apart the ranges used here: 0 is glyph, 3 to 5 is glow close
            // to the text, more than 12 is beyond the glow. Distances 1, 2 and 6 to 12 fall in no
            // group, so the test makes no demand on the glow's inner edge or on how it fades out.
            int d = scene.Distance(x, y, glow + 3);
            if (d == 0) {
                ++glyphs;
                glyphsWithAlpha += a > 0;
            } else if (d >= 3 && d <= 5) {
                ++glowPixels;
                glowPartly += a > 0 && a < 255;
                // A light glow: premultiplied near-white, all channels alike.
                int r = int((p >> 16) & 0xFF), b = int(p & 0xFF);
                // Premultiplied white has its colour channels equal to its alpha, for example
                // 0x60606060, with 2 units left for rounding. Red and blue are compared here; a
                // tinted glow would pull at least one of them away from alpha unless the tint were
                // in green alone.
                glowWhite += a > 0 && abs(r - a) <= 2 && abs(b - a) <= 2;
            } else if (d > glow + 2) {
                ++distant;
                distantClear += p == 0;
            }
        }
    }
    ASSERT_GT(glyphs, 50);
    EXPECT_EQ(glyphs, glyphsWithAlpha) << "every glyph pixel carries alpha";
    ASSERT_GT(glowPixels, 50);
    EXPECT_EQ(glowPixels, glowPartly) << "the glow around the glyphs is partly transparent";
    EXPECT_EQ(glowPixels, glowWhite);
    ASSERT_GT(distant, 100);
    EXPECT_EQ(distant, distantClear) << "alpha 0 away from text and glow";

    // The text's colour is the part's (black for a push button on Wine's style).
    COLORREF partColor = 0x123456;
    // A COLORREF has red in its low byte, so its three parts are put into the order of a 32-bit
    // pixel before they are compared below. The comparison is exact and takes in the alpha byte,
    // which is why it is made on glyph cores: edge pixels hold a scaled colour.
    UX(GetThemeColor)(theme, BP_PUSHBUTTON, PBS_NORMAL, TMT_TEXTCOLOR, &partColor);
    int cores = 0, coresInColor = 0;
    for (int y = 0; y < TextScene::H; ++y)
        for (int x = 0; x < TextScene::W; ++x)
            if (scene.Core(x, y)) {
                UINT32 p = scene.surface.At(x, y);
                ++cores;
                coresInColor += p == (0xFF000000u | UINT32(GetRValue(partColor)) << 16 |
                                      UINT32(GetGValue(partColor)) << 8 | GetBValue(partColor));
            }
    ASSERT_GT(cores, 10);
    EXPECT_EQ(cores, coresInColor) << "glyph cores are opaque, in the part's text colour";
    UX(CloseThemeData)(theme);
}

// Composited text on a mirrored DC is drawn as GDI text on it: readable,
// and aligned from the right; its glyphs have alpha exactly where plain
// white text, anti-aliased alike, covers the same DC.
TEST_F(TestbedTheme, CompositedTextOnAMirroredDCLiesWhereGdiTextDoes)
{
    HTHEME theme = UX(OpenThemeData)(NULL, L"Button");
    ASSERT_TRUE(theme);
    const DWORD layouts[] = { 0, LAYOUT_RTL };
    for (DWORD layout : layouts) {
        SCOPED_TRACE(layout ? "mirrored" : "left to right");
        TextScene scene;
        // scene.mask can't serve here: it is centred and drawn left to right, and centred text
        // lies in about the same place either way. This mask is aligned left, which a mirrored DC
        // turns into alignment from the right, so that misplaced text does not match it.
        Surface mask(TextScene::W, TextScene::H, 0);
        SetLayout(scene.surface.dc(), layout);
        SetLayout(mask.dc(), layout);
        HGDIOBJ old = SelectObject(mask.dc(), scene.font);
        SetTextColor(mask.dc(), RGB(255, 255, 255));
        SetBkMode(mask.dc(), TRANSPARENT);
        RECT r = scene.rect;
        DrawTextW(mask.dc(), L"Glass", -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        SelectObject(mask.dc(), old);
        DTTOPTS options = {};
        options.dwSize = sizeof(options);
        options.dwFlags = DTT_COMPOSITED;
        old = SelectObject(scene.surface.dc(), scene.font);
        r = scene.rect;
        ASSERT_EQ(S_OK, UX(DrawThemeTextEx)(theme, scene.surface.dc(), BP_PUSHBUTTON, PBS_NORMAL, L"Glass", -1,
                                            DT_LEFT | DT_VCENTER | DT_SINGLELINE, &r, &options));
        SelectObject(scene.surface.dc(), old);
        int glyphs = 0, wrong = 0;
        for (int y = 0; y < TextScene::H; ++y) {
            for (int x = 0; x < TextScene::W; ++x) {
                bool glyph = (mask.At(x, y) & 0xFF) != 0;
                glyphs += glyph;
                // The comparison runs both ways, so alpha without text and text without alpha
                // count alike. At reads the bitmap's own pixels whatever the layout, which is why
                // both surfaces can be walked with the same plain coordinates.
                wrong += glyph != (scene.surface.Alpha(x, y) != 0);
            }
        }
        EXPECT_GT(glyphs, 50);
        EXPECT_EQ(0, wrong) << "pixels with alpha where the text is not, or none where it is";
    }
    UX(CloseThemeData)(theme);
}

TEST_F(TestbedTheme, CompositedTextTakesItsColourAndHasNoGlowUnlessAsked)
{
    HTHEME theme = UX(OpenThemeData)(NULL, L"Button");
    ASSERT_TRUE(theme);
    TextScene scene;
    ASSERT_EQ(S_OK, scene.Draw(theme, DTT_COMPOSITED | DTT_TEXTCOLOR, 0, RGB(255, 0, 0)));
    int red = 0, glyphs = 0, halo = 0;
    for (int y = 0; y < TextScene::H; ++y)
        for (int x = 0; x < TextScene::W; ++x) {
            UINT32 p = scene.surface.At(x, y);
            int d = scene.Distance(x, y, 3);
            // Edge pixels are partly transparent and their red is scaled down by alpha, so the
            // colour is checked on opaque pixels. RGB(255, 0, 0) must come out there as
            // 0xFFFF0000.
            if (d == 0 && (p >> 24) == 255) {
                ++glyphs;
                red += ((p >> 16) & 0xFF) == 255 && (p & 0xFFFF) == 0;
            }
            // Nothing beyond the glyphs' own coverage.
            if (d >= 1)
                halo += p != 0;
        }
    ASSERT_GT(glyphs, 10);
    EXPECT_EQ(glyphs, red) << "opaque glyph pixels are DTT_TEXTCOLOR";
    EXPECT_EQ(0, halo) << "no glow without DTT_GLOWSIZE";
    UX(CloseThemeData)(theme);
}

TEST_F(TestbedTheme, CompositedTextBlendsOverWhatIsThere)
{
    HTHEME theme = UX(OpenThemeData)(NULL, L"Button");
    ASSERT_TRUE(theme);
    // Over opaque blue the result stays opaque, and blue away from the text.
    TextScene scene(0xFF0000FF);
    ASSERT_EQ(S_OK, scene.Draw(theme, DTT_COMPOSITED | DTT_GLOWSIZE, 8));
    int notOpaque = 0, changed = 0;
    for (int y = 0; y < TextScene::H; ++y)
        for (int x = 0; x < TextScene::W; ++x) {
            UINT32 p = scene.surface.At(x, y);
            // Blending a source of alpha a over an opaque pixel gives a + 255 - a = 255, whatever
            // the strength of the glow, so a pixel below 255 means that alpha was overwritten
            // rather than blended.
            notOpaque += (p >> 24) != 255;
            changed += p != 0xFF0000FF;
        }
    EXPECT_EQ(0, notOpaque);
    EXPECT_GT(changed, 100);
    EXPECT_EQ(0xFF0000FFu, scene.surface.At(1, 1)) << "distant from the text the background is untouched";
    UX(CloseThemeData)(theme);
}

TEST_F(TestbedTheme, OtherTextOptionsBehaveAsBefore)
{
    HTHEME theme = UX(OpenThemeData)(NULL, L"Button");
    ASSERT_TRUE(theme);
    Surface surface(160, 40, 0);
    // DT_CALCRECT measures and draws nothing, composited or not.
    DTTOPTS options = {};
    options.dwSize = sizeof(options);
    options.dwFlags = DTT_COMPOSITED | DTT_GLOWSIZE;
    options.iGlowSize = 10;
    RECT measured = { 0, 0, 160, 40 };
    ASSERT_EQ(S_OK, UX(DrawThemeTextEx)(theme, surface.dc(), BP_PUSHBUTTON, PBS_NORMAL, L"Measure me", -1,
                                        DT_SINGLELINE | DT_CALCRECT, &measured, &options));
    RECT expected = { 0, 0, 160, 40 };
    // DrawTextW on the same DC, with the same font selected, gives the size to compare with. Both
    // rectangles begin alike, because DT_CALCRECT works from the one passed in.
    DrawTextW(surface.dc(), L"Measure me", -1, &expected, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(expected.right, measured.right);
    EXPECT_EQ(expected.bottom, measured.bottom);
    // Text drawn at the top of the rectangle would cross row 8, so a row still at 0 shows that the
    // call measured without drawing, glow included.
    for (int x = 0; x < 160; ++x)
        ASSERT_EQ(0u, surface.At(x, 8));

    // Without DTT_COMPOSITED: plain text that leaves alpha as it was.
    RECT r = { 0, 0, 160, 40 };
    ASSERT_EQ(S_OK, UX(DrawThemeTextEx)(theme, surface.dc(), BP_PUSHBUTTON, PBS_NORMAL, L"Plain", -1,
                                        DT_SINGLELINE, &r, NULL));
    ASSERT_EQ(S_OK, UX(DrawThemeText)(theme, surface.dc(), BP_PUSHBUTTON, PBS_NORMAL, L"Plain", -1, DT_SINGLELINE, 0,
                                      &r));
    // The surface began at 0, so a non-zero alpha byte could come just from the two calls above,
    // one without options and one through DrawThemeText. The colours may have changed; they are
    // not looked at.
    int alpha = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 160; ++x)
            alpha += surface.Alpha(x, y) != 0;
    EXPECT_EQ(0, alpha);
    UX(CloseThemeData)(theme);
}

TEST_F(TestbedTheme, TextCallsAreRecordedWhileAsked)
{
    HTHEME theme = UX(OpenThemeData)(NULL, L"Button");
    ASSERT_TRUE(theme);
    Surface surface(100, 30);
    DTTOPTS options = {};
    options.dwSize = sizeof(options);
    options.dwFlags = DTT_COMPOSITED | DTT_GLOWSIZE;
    options.iGlowSize = 12;
    RECT r = { 1, 2, 99, 28 };
    UX(DrawThemeTextEx)(theme, surface.dc(), BP_PUSHBUTTON, PBS_NORMAL, L"before", -1, 0, &r, &options);

    // The drawings before and after this pair must leave no trace, so four calls give two records.
    // They are read when recording has already ended, which shows that switching it off keeps
    // them; ResetTestbed is what empties the list.
    glasstest::RecordThemeText(TRUE);
    UX(DrawThemeTextEx)(theme, surface.dc(), BP_CHECKBOX, CBS_CHECKEDHOT, L"Checked", -1, DT_SINGLELINE, &r, &options);
    // A count of 5 cuts the string after its first word, and without options the record must show
    // option flags and glow size as 0 rather than those of the call before.
    UX(DrawThemeTextEx)(theme, surface.dc(), BP_PUSHBUTTON, PBS_PRESSED, L"plain text", 5, DT_CENTER, &r, NULL);
    glasstest::RecordThemeText(FALSE);
    UX(DrawThemeTextEx)(theme, surface.dc(), BP_PUSHBUTTON, PBS_NORMAL, L"after", -1, 0, &r, &options);

    std::vector<glasstest::ThemeTextCall> calls = glasstest::ThemeTextCalls();
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ(BP_CHECKBOX, calls[0].partId);
    EXPECT_EQ(CBS_CHECKEDHOT, calls[0].stateId);
    EXPECT_EQ(DWORD(DT_SINGLELINE), calls[0].textFlags);
    EXPECT_EQ(DWORD(DTT_COMPOSITED | DTT_GLOWSIZE), calls[0].optionFlags);
    EXPECT_EQ(12, calls[0].glowSize);
    EXPECT_EQ(L"Checked", calls[0].text);
    EXPECT_EQ(1, calls[0].rect.left);
    EXPECT_EQ(28, calls[0].rect.bottom);
    EXPECT_EQ(L"plain", calls[1].text) << "the character count is honoured";
    EXPECT_EQ(0u, calls[1].optionFlags);
    EXPECT_EQ(0, calls[1].glowSize);
    glasstest::ResetTestbed();
    EXPECT_TRUE(glasstest::ThemeTextCalls().empty());
    UX(CloseThemeData)(theme);
}

// Composited drawing needs a theme, a DC, text, a rectangle and options of
// the right size: without any of them the call fails and draws nothing.
TEST_F(TestbedTheme, CompositedTextFailsOnBadArgumentsAndDrawsNothing)
{
    HTHEME theme = UX(OpenThemeData)(NULL, L"Button");
    ASSERT_TRUE(theme);
    Surface surface(120, 30, 0x00000000);
    struct Case {
        const char *name;
        bool theme, dc, text, rect;
        DWORD size;
    };
    const Case cases[] = {
        { "no theme", false, true, true, true, sizeof(DTTOPTS) },
        { "no DC", true, false, true, true, sizeof(DTTOPTS) },
        { "no text", true, true, false, true, sizeof(DTTOPTS) },
        { "no rectangle", true, true, true, false, sizeof(DTTOPTS) },
        { "options of size 0", true, true, true, true, 0 },
        { "options too large", true, true, true, true, sizeof(DTTOPTS) + 4 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // There are two elements, though the call is about the first: in the case that claims
        // sizeof(DTTOPTS) + 4 bytes, a callee that reads that far still stays within this array.
        DTTOPTS options[2] = {};
        options[0].dwSize = c.size;
        options[0].dwFlags = DTT_COMPOSITED | DTT_GLOWSIZE;
        options[0].iGlowSize = 8;
        RECT r = { 2, 2, 118, 28 };
        EXPECT_TRUE(FAILED(UX(DrawThemeTextEx)(c.theme ? theme : NULL, c.dc ? surface.dc() : NULL, BP_PUSHBUTTON,
                                               PBS_NORMAL, c.text ? L"Glass" : NULL, -1, DT_SINGLELINE,
                                               c.rect ? &r : NULL, options)));
        int drawn = 0;
        // The surface is shared by the cases and not cleared between them, so a pixel drawn by one
        // call also fails the cases after it; the first trace reported is the one to look at.
        for (int y = 0; y < surface.height(); ++y)
            for (int x = 0; x < surface.width(); ++x)
                drawn += surface.At(x, y) != 0;
        EXPECT_EQ(0, drawn);
    }
    UX(CloseThemeData)(theme);
}

// ---- GetThemeBitmap --------------------------------------------------------

// The "Button" class open, GetThemeBitmap and glyphs of both kinds.
class TestbedThemeBitmap : public TestbedTheme {
protected:
    typedef HRESULT(WINAPI *GetThemeBitmapFn)(HTHEME, int, int, int, ULONG, HBITMAP *);
    struct Glyph {
        int part, state;
    };
    void SetUp() override
    {
        TestbedTheme::SetUp();
        getBitmap = Ux<GetThemeBitmapFn>("GetThemeBitmap");
        ASSERT_TRUE(getBitmap);
        theme = UX(OpenThemeData)(NULL, L"Button");
        ASSERT_TRUE(theme);
    }
    // A test that closes the theme itself sets it to NULL, and the check keeps it from being
    // closed twice. The theme goes first and the base class ends buffered painting after it, the
    // reverse of SetUp.
    void TearDown() override
    {
        if (theme)
            UX(CloseThemeData)(theme);
        TestbedTheme::TearDown();
    }
    GetThemeBitmapFn getBitmap = NULL;
    HTHEME theme = NULL;
};

TEST_F(TestbedThemeBitmap, GlyphBitmapsHaveTheTrueSizeOfTheirPart)
{
    const Glyph cases[] = { { BP_CHECKBOX, CBS_UNCHECKEDNORMAL }, { BP_CHECKBOX, CBS_CHECKEDHOT },
                            { BP_RADIOBUTTON, RBS_CHECKEDNORMAL }, { BP_RADIOBUTTON, RBS_UNCHECKEDDISABLED } };
    std::vector<HBITMAP> direct;
    for (const Glyph &c : cases) {
        SCOPED_TRACE(c.part * 100 + c.state);
        SIZE size = {};
        ASSERT_EQ(S_OK, UX(GetThemePartSize)(theme, NULL, c.part, c.state, NULL, TS_TRUE, &size));
        HBITMAP bitmap = NULL;
        ASSERT_EQ(S_OK, getBitmap(theme, c.part, c.state, 0, GBF_DIRECT, &bitmap));
        BITMAP info = {};
        ASSERT_EQ(int(sizeof(info)), GetObjectW(bitmap, sizeof(info), &info));
        EXPECT_EQ(size.cx, info.bmWidth);
        EXPECT_EQ(size.cy, info.bmHeight);
        EXPECT_EQ(32, info.bmBitsPixel);
        ASSERT_TRUE(info.bmBits);
        // The glyph is drawn: some pixels carry alpha.
        const UINT32 *bits = static_cast<const UINT32 *>(info.bmBits);
        int opaque = 0;
        // The loop treats the pixels as one run without row padding, which holds for the 32 bits
        // per pixel expected above. The threshold is two rows' worth: for a bitmap 13 pixels wide,
        // more than 26 pixels must carry alpha.
        for (int i = 0; i < info.bmWidth * info.bmHeight; ++i)
            opaque += (bits[i] >> 24) != 0;
        EXPECT_GT(opaque, info.bmWidth * 2);

        HBITMAP again = NULL;
        // Bitmaps from GBF_DIRECT belong to the theme: a second request must give the same handle,
        // and the test collects them in direct without deleting them. GBF_COPY must give another
        // handle with equal bytes, and that one the caller deletes.
        ASSERT_EQ(S_OK, getBitmap(theme, c.part, c.state, 0, GBF_DIRECT, &again));
        EXPECT_EQ(bitmap, again) << "GBF_DIRECT hands out the theme's own bitmap";
        HBITMAP copy = NULL;
        ASSERT_EQ(S_OK, getBitmap(theme, c.part, c.state, 0, GBF_COPY, &copy));
        EXPECT_NE(bitmap, copy);
        BITMAP copyInfo = {};
        ASSERT_TRUE(GetObjectW(copy, sizeof(copyInfo), &copyInfo));
        EXPECT_EQ(0, memcmp(info.bmBits, copyInfo.bmBits, size_t(info.bmWidthBytes) * size_t(info.bmHeight)));
        EXPECT_TRUE(DeleteObject(copy)) << "a copy belongs to the caller";
        direct.push_back(bitmap);
    }
    HBITMAP bitmap = reinterpret_cast<HBITMAP>(1);
    // GBF_VALIDBITS asks for both forms at once and 0 for neither, so the first two requests do
    // not name exactly one. The other two lack a place for the result and name a property that is
    // a colour, not a bitmap.
    EXPECT_EQ(E_INVALIDARG, getBitmap(theme, BP_CHECKBOX, 1, 0, GBF_VALIDBITS, &bitmap));
    EXPECT_EQ(E_INVALIDARG, getBitmap(theme, BP_CHECKBOX, 1, 0, 0, &bitmap));
    EXPECT_TRUE(FAILED(getBitmap(theme, BP_CHECKBOX, 1, 0, GBF_DIRECT, NULL)));
    EXPECT_TRUE(FAILED(getBitmap(theme, BP_CHECKBOX, 1, TMT_TEXTCOLOR, GBF_DIRECT, &bitmap)));

    // The theme's bitmaps live until its handle is closed.
    UX(CloseThemeData)(theme);
    // Set to NULL so that TearDown does not close the handle again. GetObjectW returns 0 for a
    // handle that no longer names an object, which is how the loop sees that the bitmaps went with
    // the theme.
    theme = NULL;
    BITMAP info;
    for (HBITMAP b : direct)
        EXPECT_EQ(0, GetObjectW(b, sizeof(info), &info));
}

// The part as the platform draws it onto a 24-bit surface filled with
// background (a DC without alpha, which the completion leaves alone).
std::vector<UINT32> PartOn24BitSurface(HTHEME theme, int part, int state, SIZE size, BYTE background)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = size.cx;
    // A negative height makes the DIB top-down, so that the first row in memory is the top one and
    // the vector runs in the order in which the caller compares it with a theme bitmap.
    info.bmiHeader.biHeight = -size.cy;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void *bits = NULL;
    HBITMAP bitmap = CreateDIBSection(NULL, &info, DIB_RGB_COLORS, &bits, NULL, 0);
    std::vector<UINT32> pixels;
    if (!bitmap || !bits)
        return pixels;
    HDC dc = CreateCompatibleDC(NULL);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // Rows of 24-bit pixels are padded to a multiple of four bytes: a width of 13 takes 39 bytes
    // and a stride of 40. memset can prepare the background because black and white both repeat
    // one byte value.
    size_t stride = (size_t(size.cx) * 3 + 3) & ~size_t(3);
    memset(bits, background, stride * size_t(size.cy));
    RECT rect = { 0, 0, size.cx, size.cy };
    // If the drawing fails, the vector stays empty and the size check in the caller reports it.
    // The bytes lie as blue, green, red and are put together in the order of a 32-bit pixel, so
    // that the same shifts pick the same channel in both.
    if (SUCCEEDED(UX(DrawThemeBackground)(theme, dc, part, state, &rect, NULL))) {
        GdiFlush();
        const BYTE *row = static_cast<const BYTE *>(bits);
        for (int y = 0; y < size.cy; ++y, row += stride)
            for (int x = 0; x < size.cx; ++x)
                pixels.push_back(UINT32(row[x * 3 + 2]) << 16 | UINT32(row[x * 3 + 1]) << 8 | row[x * 3]);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
    return pixels;
}

// A theme bitmap holds premultiplied pixels: laid over black it shows what
// the part shows drawn over black, over white what it shows over white.
TEST_F(TestbedThemeBitmap, GlyphBitmapsArePremultipliedAndShowAsThePartDrawn)
{
    const Glyph cases[] = { { BP_CHECKBOX, CBS_CHECKEDNORMAL }, { BP_CHECKBOX, CBS_UNCHECKEDPRESSED },
                            { BP_RADIOBUTTON, RBS_CHECKEDHOT }, { BP_RADIOBUTTON, RBS_UNCHECKEDNORMAL } };
    for (const Glyph &c : cases) {
        SCOPED_TRACE(c.part * 100 + c.state);
        SIZE size = {};
        ASSERT_EQ(S_OK, UX(GetThemePartSize)(theme, NULL, c.part, c.state, NULL, TS_TRUE, &size));
        // Over black a premultiplied channel c with alpha a shows as c, over white as c + 255 - a.
        // For c = 64 and a = 128 that is 64 and 191. Two backgrounds are needed because over black
        // alone a wrong alpha would go unnoticed, as it does not enter the sum.
        std::vector<UINT32> overBlack = PartOn24BitSurface(theme, c.part, c.state, size, 0x00);
        std::vector<UINT32> overWhite = PartOn24BitSurface(theme, c.part, c.state, size, 0xFF);
        ASSERT_EQ(size_t(size.cx) * size_t(size.cy), overBlack.size());
        ASSERT_EQ(overBlack.size(), overWhite.size());
        HBITMAP bitmap = NULL;
        ASSERT_EQ(S_OK, getBitmap(theme, c.part, c.state, 0, GBF_COPY, &bitmap));
        BITMAP info = {};
        ASSERT_TRUE(GetObjectW(bitmap, sizeof(info), &info));
        ASSERT_TRUE(info.bmBits);
        const UINT32 *bits = static_cast<const UINT32 *>(info.bmBits);
        int notPremultiplied = 0, unlikeBlack = 0, unlikeWhite = 0, opaque = 0, clear = 0;
        for (size_t i = 0; i < overBlack.size(); ++i) {
            UINT32 p = bits[i];
            int a = int(p >> 24);
            opaque += a == 255;
            clear += a == 0;
            for (int shift = 0; shift <= 16; shift += 8) {
                int colour = int((p >> shift) & 0xFF);
                // A premultiplied channel can't be greater than its alpha. The tolerances below
                // allow for rounding, with one unit more over white, where the rounding of alpha
                // comes in as well.
                notPremultiplied += colour > a;
                unlikeBlack += abs(colour - int((overBlack[i] >> shift) & 0xFF)) > 2;
                unlikeWhite += abs(colour + 255 - a - int((overWhite[i] >> shift) & 0xFF)) > 3;
            }
        }
        EXPECT_EQ(0, notPremultiplied);
        EXPECT_EQ(0, unlikeBlack) << "channels that differ from the part over black";
        EXPECT_EQ(0, unlikeWhite) << "channels that differ from the part over white";
        EXPECT_GT(opaque, 0) << "the glyph has opaque pixels";
        DeleteObject(bitmap);
    }
    HBITMAP bitmap = NULL;
    EXPECT_EQ(E_HANDLE, getBitmap(NULL, BP_CHECKBOX, CBS_CHECKEDNORMAL, 0, GBF_DIRECT, &bitmap));
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_NOT_FOUND), getBitmap(theme, 99, 1, 0, GBF_DIRECT, &bitmap))
        << "a part the class does not have";
}

// ---- Theme classes of text on glass -------------------------------------------

TEST_F(TestbedTheme, GlassTextClassesOpenInEveryFormWithTheirValues)
{
    typedef HTHEME(WINAPI * ForDpiFn)(HWND, LPCWSTR, UINT);
    ForDpiFn forDpi = Ux<ForDpiFn>("OpenThemeDataForDpi");
    ASSERT_TRUE(forDpi);
    struct Case {
        const wchar_t *classList;
        int part;
        COLORREF color;
        bool hasGlow;
        int glow;
    };
    const Case cases[] = {
        { L"CompositedWindow::Window", 0, RGB(0, 0, 0), true, 10 },
        { L"NoSuchClass;CompositedWindow::Window", 0, RGB(0, 0, 0), true, 10 },
        { L"ControlPanelStyle", 0, RGB(0, 0, 0), false, 0 },
        { L"controlpanelstyle", CPANEL_TITLE, RGB(0, 51, 153), false, 0 },
    };
    for (const Case &c : cases) {
        // form selects how the class is opened: OpenThemeData, OpenThemeDataEx or
        // OpenThemeDataForDpi at 96. The three must answer alike. The list that begins with
        // NoSuchClass checks that the search goes on to the next name, and the lower-case entry
        // that the case of a class name does not matter.
        for (int form = 0; form < 3; ++form) {
            SCOPED_TRACE(testing::Message() << form << " " << c.classList);
            HTHEME theme = form == 0   ? UX(OpenThemeData)(NULL, c.classList)
                           : form == 1 ? UX(OpenThemeDataEx)(NULL, c.classList, 0)
                                       : forDpi(NULL, c.classList, 96);
            ASSERT_TRUE(theme);
            COLORREF color = 0x123456;
            EXPECT_EQ(S_OK, UX(GetThemeColor)(theme, c.part, 0, TMT_TEXTCOLOR, &color));
            EXPECT_EQ(c.color, color);
            // A class without a glow must both fail and leave the variable as it was, which the -1
            // shows. The colour above starts from 0x123456 for a like reason: none of the expected
            // colours equals it, so a call that reports success without writing is noticed.
            int glow = -1;
            HRESULT hr = UX(GetThemeInt)(theme, 0, 0, TMT_TEXTGLOWSIZE, &glow);
            if (c.hasGlow) {
                EXPECT_EQ(S_OK, hr);
                EXPECT_EQ(c.glow, glow);
            } else {
                EXPECT_TRUE(FAILED(hr));
                EXPECT_EQ(-1, glow);
            }
            EXPECT_TRUE(FAILED(UX(GetThemeColor)(theme, c.part, 0, TMT_TEXTCOLOR, NULL)));
            EXPECT_TRUE(FAILED(UX(GetThemeInt)(theme, 0, 0, TMT_TEXTGLOWSIZE, NULL)));
            // Other theme functions accept the handle.
            Surface s(4, 4);
            RECT bound = { 0, 0, 100, 100 }, extent = {};
            // Measuring text is an ordinary theme call with no value of the class to look up, so a
            // positive width shows that the handle is usable beyond the two queries above.
            EXPECT_EQ(S_OK, UX(GetThemeTextExtent)(theme, s.dc(), c.part, 0, L"abc", -1, 0, &bound, &extent));
            EXPECT_GT(extent.right, 0);
            EXPECT_EQ(S_OK, UX(CloseThemeData)(theme));
        }
    }
    EXPECT_EQ(NULL, UX(OpenThemeData)(NULL, L"NoSuchClass"));
    // Cleared first, so that the E_POINTER read below is known to come from the open without a
    // class list and not from the failed open before it.
    SetLastError(0);
    EXPECT_EQ(NULL, UX(OpenThemeData)(NULL, NULL));
    EXPECT_EQ(DWORD(E_POINTER), GetLastError());
}

// A class opened without a window is opened on the platform once and its
// handle handed out again: nested opens and closes must stay balanced, so
// that the handle keeps answering as its class after all of them.
TEST_F(TestbedTheme, WindowlessOpensKeepAnsweringAfterTheirCloses)
{
    struct Case {
        const wchar_t *classList;
        int part;
        int prop;
    };
    const Case cases[] = {
        { L"Edit", EP_BACKGROUNDWITHBORDER, TMT_BORDERCOLOR },
        { L"ControlPanelStyle", CPANEL_TITLE, TMT_TEXTCOLOR },
        { L"CompositedWindow::Window", 0, TMT_TEXTCOLOR },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.classList);
        HTHEME reference = UX(OpenThemeData)(NULL, c.classList);
        ASSERT_TRUE(reference);
        COLORREF expected = 0x123456;
        ASSERT_EQ(S_OK, UX(GetThemeColor)(reference, c.part, 0, c.prop, &expected));
        // The reference handle is closed before the nested opens begin, so they can't lean on it.
        // Each round closes its three handles, and the second round then shows whether a close too
        // many has ended the handle that is given out again.
        ASSERT_EQ(S_OK, UX(CloseThemeData)(reference));
        for (int round = 0; round < 2; ++round) {
            HTHEME nested[3] = {};
            for (HTHEME &theme : nested) {
                theme = UX(OpenThemeData)(NULL, c.classList);
                ASSERT_TRUE(theme);
                COLORREF color = 0x123456;
                EXPECT_EQ(S_OK, UX(GetThemeColor)(theme, c.part, 0, c.prop, &color));
                EXPECT_EQ(expected, color);
            }
            for (HTHEME theme : nested)
                EXPECT_EQ(S_OK, UX(CloseThemeData)(theme));
        }
        int glow = -1;
        HTHEME last = UX(OpenThemeData)(NULL, c.classList);
        ASSERT_TRUE(last);
        HRESULT hr = UX(GetThemeInt)(last, 0, 0, TMT_TEXTGLOWSIZE, &glow);
        // Of the three classes just CompositedWindow::Window has a glow size, so this query also
        // tells whether the reused handle still stands for its own class and not for one of the
        // others.
        if (wcscmp(c.classList, L"CompositedWindow::Window") == 0)
            EXPECT_EQ(10, glow);
        else
            EXPECT_TRUE(FAILED(hr));
        EXPECT_EQ(S_OK, UX(CloseThemeData)(last));
    }
}

TEST_F(TestbedTheme, GlassTextClassDrawsCompositedTextInItsColour)
{
    struct Case {
        const wchar_t *classList;
        int part;
        // Written as a pixel, with red in the high byte, and not as a COLORREF: the title colour
        // RGB(0, 51, 153) of the test above is 0x003399 here.
        UINT32 colour;  // of the opaque glyph pixels
    };
    const Case cases[] = {
        { L"ControlPanelStyle", CPANEL_TITLE, 0x003399 },
        { L"ControlPanelStyle", CPANEL_CONTENTLINK, 0x0066CC },
        { L"CompositedWindow::Window", 0, 0x000000 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.classList << " " << c.part);
        HTHEME theme = UX(OpenThemeData)(NULL, c.classList);
        ASSERT_TRUE(theme);
        TextScene scene;
        DTTOPTS options = {};
        options.dwSize = sizeof(options);
        options.dwFlags = DTT_COMPOSITED;
        HGDIOBJ old = SelectObject(scene.surface.dc(), scene.font);
        RECT r = scene.rect;
        ASSERT_EQ(S_OK, UX(DrawThemeTextEx)(theme, scene.surface.dc(), c.part, 0, L"Glass", -1,
                                            DT_CENTER | DT_VCENTER | DT_SINGLELINE, &r, &options));
        SelectObject(scene.surface.dc(), old);
        int opaque = 0, inColour = 0, away = 0;
        for (int y = 0; y < TextScene::H; ++y)
            for (int x = 0; x < TextScene::W; ++x) {
                UINT32 p = scene.surface.At(x, y);
                if ((p >> 24) == 255) {
                    ++opaque;
                    inColour += (p & 0xFFFFFF) == c.colour;
                }
                // Distances of 1 and 2 are tolerated, as the theme's anti-aliased edges may reach
                // past those of the mask. Farther out a single non-zero pixel means a glow that
                // was not asked for.
                away += scene.Distance(x, y, 3) > 2 && p != 0;
            }
        ASSERT_GT(opaque, 10);
        EXPECT_EQ(opaque, inColour);
        EXPECT_EQ(0, away) << "clear away from the glyphs: no glow unless asked";
        UX(CloseThemeData)(theme);
    }
}

// ---- Theme parts keep their alpha on 32-bit surfaces ---------------------

// The check box glyph drawn into a cleared 32-bit surface: where it shows,
// its pixels carry alpha (premultiplied colour); everywhere else the surface
// stays clear, whatever the viewport, clip rectangle or clipping region.
TEST_F(TestbedTheme, CheckBoxGlyphKeepsItsAlphaOnA32BitSurface)
{
    HTHEME theme = UX(OpenThemeData)(NULL, L"Button");
    ASSERT_TRUE(theme);
    SIZE size = {};
    ASSERT_EQ(S_OK, UX(GetThemePartSize)(theme, NULL, BP_CHECKBOX, CBS_UNCHECKEDNORMAL, NULL, TS_TRUE, &size));
    // The checks below take halves and thirds of the glyph, which need more than a few pixels to
    // fall on different places.
    ASSERT_GT(size.cx, 4);
    ASSERT_GT(size.cy, 4);
    const RECT glyph = { 10, 12, 10 + size.cx, 12 + size.cy };  // in the surface's pixels
    const RECT upperLeft = { 0, 0, 10 + size.cx / 2, 12 + size.cy / 2 };
    struct Case {
        const char *name;
        POINT origin;     // viewport origin
        bool clipRect;    // upperLeft as the clip rectangle
        bool clipRegion;  // upperLeft as the clipping region
    };
    const Case cases[] = {
        { "plain", { 0, 0 }, false, false },
        { "viewport origin", { 7, -5 }, false, false },
        { "clip rectangle", { 3, 4 }, true, false },
        { "clipping region", { 0, 0 }, false, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Surface surface(48, 40, 0);
        SetViewportOrgEx(surface.dc(), c.origin.x, c.origin.y, NULL);
        RECT rect = glyph, clip = upperLeft;
        // The rectangles are moved against the viewport origin so that each case lands on the same
        // pixels: with the origin at (7, -5) the glyph at pixel (10, 12) is drawn at logical (3,
        // 17). glyph itself stays in pixels, for reading back.
        OffsetRect(&rect, -c.origin.x, -c.origin.y);
        OffsetRect(&clip, -c.origin.x, -c.origin.y);
        if (c.clipRegion) {
            // A clip region is not moved by the viewport, so upperLeft is used as it is.
            // SelectClipRgn copies the region, which may therefore be deleted at once.
            HRGN region = CreateRectRgnIndirect(&upperLeft);  // device coordinates
            SelectClipRgn(surface.dc(), region);
            DeleteObject(region);
        }
        ASSERT_EQ(S_OK, UX(DrawThemeBackground)(theme, surface.dc(), BP_CHECKBOX, CBS_UNCHECKEDNORMAL, &rect,
                                                 c.clipRect ? &clip : NULL));
        RECT shown = glyph;
        // upperLeft ends in the middle of the glyph, so either kind of clip leaves its upper left
        // quarter: 6 by 6 pixels of a glyph of 13 by 13. Everything else on the surface must then
        // stay 0.
        if (c.clipRect || c.clipRegion)
            IntersectRect(&shown, &glyph, &upperLeft);
        int outside = 0, translucentOrOpaque = 0, notPremultiplied = 0;
        for (int y = 0; y < surface.height(); ++y)
            for (int x = 0; x < surface.width(); ++x) {
                UINT32 p = surface.At(x, y);
                POINT at = { x, y };
                if (!PtInRect(&shown, at)) {
                    outside += p != 0;
                    continue;
                }
                BYTE a = BYTE(p >> 24);
                translucentOrOpaque += a > 0;
                for (int shift = 0; shift <= 16; shift += 8)
                    notPremultiplied += BYTE(p >> shift) > a;
            }
        EXPECT_EQ(0, outside) << "pixels outside the glyph's shown part";
        EXPECT_EQ(0, notPremultiplied);
        int area = (shown.right - shown.left) * (shown.bottom - shown.top);
        // More than three quarters of the shown area must carry alpha. A glyph with a few clear
        // pixels passes, while one that has alpha on its border alone does not: for 13 by 13
        // pixels the border makes 48 of 169.
        EXPECT_GT(translucentOrOpaque, area * 3 / 4);
        // The border, on the left and the top edge (a third along, inside
        // every case's shown part).
        EXPECT_GT(surface.Alpha(glyph.left, glyph.top + size.cy / 3), 0);
        EXPECT_GT(surface.Alpha(glyph.left + size.cx / 3, glyph.top), 0);
    }
    UX(CloseThemeData)(theme);
}

// On a mirrored DC a part Wine draws without alpha comes out as Wine draws
// it there (reflected like any bitmap blitted into such a DC), with alpha
// where it drew: drawn twice, so that the kept drawing is checked too.
TEST_F(TestbedTheme, PartsOnAMirroredDCKeepTheirAlphaWhereWineDrawsThem)
{
    typedef HRESULT(WINAPI *DrawFn)(HTHEME, HDC, int, int, const RECT *, const RECT *);
    // The platform's own module is loaded under this name beside the testbed's. Calling its
    // DrawThemeBackground directly gives the picture to compare with; a reference drawn through UX
    // would test the completion against itself.
    HMODULE platform = GetModuleHandleW(L"uxtheme_wine.dll");
    ASSERT_TRUE(platform);
    DrawFn wineDraw = reinterpret_cast<DrawFn>(reinterpret_cast<void (*)()>(GetProcAddress(platform, "DrawThemeBackground")));
    ASSERT_TRUE(wineDraw);
    struct Case {
        const wchar_t *className;
        int partId, stateId;
    };
    const Case cases[] = {
        { L"Button", BP_CHECKBOX, CBS_UNCHECKEDNORMAL },
        { L"Trackbar", TKP_THUMBLEFT, TUS_NORMAL },
    };
    for (const Case &c : cases) {
        HTHEME theme = UX(OpenThemeData)(NULL, c.className);
        ASSERT_TRUE(theme);
        for (DWORD layout : { DWORD(0), DWORD(LAYOUT_RTL) }) {
            SCOPED_TRACE(testing::Message() << testing::PrintToString(std::wstring(c.className)) << " part "
                                            << c.partId << (layout ? ", mirrored" : ""));
            RECT r = { 2, 1, 15, 22 };
            Surface reference(24, 24, 0);
            SetLayout(reference.dc(), layout);
            ASSERT_EQ(S_OK, wineDraw(theme, reference.dc(), c.partId, c.stateId, &r, NULL));
            for (int pass = 0; pass < 2; pass++) {
                Surface drawn(24, 24, 0);
                SetLayout(drawn.dc(), layout);
                ASSERT_EQ(S_OK, UX(DrawThemeBackground)(theme, drawn.dc(), c.partId, c.stateId, &r, NULL));
                int inked = 0, wrong = 0;
                for (int y = 0; y < 24; y++) {
                    for (int x = 0; x < 24; x++) {
                        // The reference's alpha is masked off, and a non-zero colour stands for a
                        // drawn pixel. That presumes that Wine draws no pure black in these two
                        // parts, since such a pixel would pass for untouched. The minimum of 40
                        // inked pixels keeps two empty surfaces from agreeing.
                        UINT32 wine = reference.At(x, y) & 0xFFFFFF, p = drawn.At(x, y);
                        inked += wine != 0;
                        // Wine's colour, with alpha where it drew (its edges
                        // are partly covered).
                        wrong += (p & 0xFFFFFF) != wine || ((p >> 24) != 0) != (wine != 0);
                    }
                }
                EXPECT_GT(inked, 40);
                EXPECT_EQ(0, wrong) << "pixels other than Wine's, or without their alpha, pass " << pass;
            }
        }
        UX(CloseThemeData)(theme);
    }
}

// A part is drawn with its alpha once and then kept while its theme is
// open: drawn again, with the same or another geometry, state or clip, it
// must come out exactly as a first drawing of that request would. The same
// for a dark variant's parts, which are kept as drawn dark.
TEST_F(TestbedTheme, PartsDrawnAgainComeOutAsDrawnFirst)
{
    for (const wchar_t *themeClass : { L"Button", L"DarkMode_Explorer::Button" }) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(themeClass)));
        HTHEME theme = UX(OpenThemeData)(NULL, themeClass);
        ASSERT_TRUE(theme);
        struct Request {
            const char *name;
            int stateId;
            RECT rect;
            bool clipped;  // clip rectangle: the left half of rect
        };
        const Request requests[] = {
            { "unchecked", CBS_UNCHECKEDNORMAL, { 4, 4, 17, 17 }, false },
            { "checked, same place", CBS_CHECKEDNORMAL, { 4, 4, 17, 17 }, false },
            { "unchecked, moved", CBS_UNCHECKEDNORMAL, { 20, 9, 33, 22 }, false },
            { "unchecked, clipped", CBS_UNCHECKEDNORMAL, { 4, 4, 17, 17 }, true },
            { "unchecked, half off the surface", CBS_UNCHECKEDNORMAL, { -6, 4, 7, 17 }, false },
        };
        auto draw = [&](const Request &r) {
            std::vector<UINT32> pixels;
            Surface surface(40, 30, 0);
            RECT clip = r.rect;
            // The clip keeps the full height and ends in the middle: for { 4, 4, 17, 17 } at (4 +
            // 17) / 2 = 10, so columns 4 to 9 remain.
            clip.right = (r.rect.left + r.rect.right) / 2;
            EXPECT_EQ(S_OK, UX(DrawThemeBackground)(theme, surface.dc(), BP_CHECKBOX, r.stateId, &r.rect,
                                                     r.clipped ? &clip : NULL));
            for (int y = 0; y < surface.height(); ++y)
                for (int x = 0; x < surface.width(); ++x)
                    pixels.push_back(surface.At(x, y));
            return pixels;
        };
        // The requests are drawn once through before the first is repeated, so that most
        // repetitions follow a drawing with another state, place or clip. A kept part handed out
        // for the wrong request, or kept clipped, then shows as a difference.
        std::vector<std::vector<UINT32>> first;
        for (const Request &r : requests)
            first.push_back(draw(r));
        for (size_t i = 0; i < sizeof(requests) / sizeof(requests[0]); ++i) {
            SCOPED_TRACE(requests[i].name);
            EXPECT_TRUE(draw(requests[i]) == first[i]) << "drawn again, the part differs";
        }
        // Each request drew something of its own.
        EXPECT_TRUE(first[0] != first[1]) << "the state was not drawn";
        EXPECT_TRUE(first[0] != first[2]) << "the place was not drawn";
        EXPECT_TRUE(first[0] != first[3]) << "the clip was not drawn";
        EXPECT_TRUE(first[0] != first[4]) << "the surface's edge was not drawn";
        // The moved part is the first one shifted.
        std::vector<UINT32> shifted(first[0].size(), 0);
        // The third request lies 16 to the right and 5 down from the first, (20, 9) instead of (4,
        // 4). The first picture copied by that offset onto a clear surface must equal the third;
        // the loop bounds keep the copy inside 40 by 30.
        for (int y = 0; y + 5 < 30; ++y)
            for (int x = 0; x + 16 < 40; ++x)
                shifted[size_t(y + 5) * 40 + size_t(x + 16)] = first[0][size_t(y) * 40 + size_t(x)];
        EXPECT_TRUE(shifted == first[2]);
        UX(CloseThemeData)(theme);
    }
}

// ---- Wine's controls keep their look ------------------------------------

const wchar_t BUTTON_PIXELS_VARIABLE[] = L"VITRELLE_TESTBED_PIXELS";

// A push button and a check box printed by their own procedures, their
// colours (into a 32-bit surface the completion adds the parts' alpha). The edit
// takes the focus, so that neither button's look depends on which window of
// the parallel tests is active or where the cursor is.
glasstest::Pixels PushButtonPixels()
{
    HWND dialog = glasstest::CreateTestDialog({ { L"Edit", L"", WS_TABSTOP, 0, 80, 10, 40, 12, 99 },
                                                { L"Button", L"Push me", BS_PUSHBUTTON, 0, 10, 10, 60, 16, 100 },
                                                { L"Button", L"Check", BS_CHECKBOX, 0, 10, 30, 60, 12, 101 } });
    EXPECT_TRUE(dialog);
    glasstest::PumpUntilIdle();
    glasstest::Pixels all;
    for (int id : { 100, 101 }) {
        HWND button = GetDlgItem(dialog, id);
        RECT client;
        GetClientRect(button, &client);
        // The surface starts in magenta with alpha 0, so a pixel the control leaves unpainted has
        // a known value that is the same in both processes.
        Surface surface(client.right, client.bottom, 0x00FF00FF);
        // WM_PRINTCLIENT makes the control paint into the DC handed over, so the result does not
        // depend on what covers the window on the screen.
        SendMessageW(button, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(surface.dc()), PRF_CLIENT | PRF_ERASEBKGND);
        for (int y = 0; y < client.bottom; ++y)
            for (int x = 0; x < client.right; ++x)
                all.data.push_back(surface.At(x, y) & 0x00FFFFFF);
        all.width += client.right;
    }
    // The pixels of the two controls lie one after the other in data, which is what the tests
    // compare and write to the file. Width and height do not describe a picture here.
    all.height = 1;
    DestroyWindow(dialog);
    return all;
}

TEST(TestbedThemeChild, PushButtonWithBuiltInTheme)
{
    if (!glasstest::IsTestChild(L"TestbedThemeChild.PushButtonWithBuiltInTheme"))
        GTEST_SKIP() << "runs as a child of TestbedThemeControls.PaintAsWithoutTheCompletion";
    ASSERT_TRUE(GetModuleHandleW(L"uxtheme.dll"));
    // An export of the testbed's own must be missing, which shows that the child really runs on
    // the built-in module. Otherwise both processes would paint with the completion and agree for
    // the wrong reason.
    EXPECT_EQ(NULL, GetProcAddress(GetModuleHandleW(L"uxtheme.dll"), "TestbedRecordThemeText"))
        << "the child must use Wine's own module";
    glasstest::Pixels pixels = PushButtonPixels();
    ASSERT_FALSE(pixels.Empty());
    WCHAR path[MAX_PATH];
    // The parent passes the file's path in this variable and reads the pixels from there after
    // this process has ended.
    ASSERT_TRUE(GetEnvironmentVariableW(BUTTON_PIXELS_VARIABLE, path, MAX_PATH));
    ASSERT_TRUE(glasstest::WriteRawPixels(pixels.data, path));
}

TEST(TestbedThemeControls, PaintAsWithoutTheCompletion)
{
    ASSERT_TRUE(GetProcAddress(glasstest::UxthemeModule(), "TestbedRecordThemeText"));
    glasstest::Pixels with = PushButtonPixels();
    ASSERT_FALSE(with.Empty());

    WCHAR directory[MAX_PATH], path[MAX_PATH];
    GetTempPathW(MAX_PATH, directory);
    swprintf(path, MAX_PATH, L"%lsvitrelle_button_%lu.raw", directory, static_cast<unsigned long>(GetCurrentProcessId()));
    // The child paints the same dialog with uxtheme set to builtin and leaves its pixels at path.
    // Its exit code is asserted before the file is read, so a child that failed is reported as
    // such and not as a difference in the look.
    ASSERT_EQ(0u, glasstest::RunTestInChild(L"TestbedThemeChild.PushButtonWithBuiltInTheme", L"uxtheme", L"builtin",
                                            BUTTON_PIXELS_VARIABLE, path));
    std::vector<UINT32> without = glasstest::ReadRawPixels(path, true);
    ASSERT_EQ(with.data.size(), without.size());
    // Themed: the button is not plain grey, so the comparison means something.
    std::vector<UINT32> distinct(with.data.begin(), with.data.end());
    // std::unique drops equal neighbours only, so the values are sorted first. That is done on a
    // copy, since with.data must keep its order for the comparison below.
    std::sort(distinct.begin(), distinct.end());
    EXPECT_GT(std::unique(distinct.begin(), distinct.end()) - distinct.begin(), 4);
    EXPECT_TRUE(with.data == without) << "the push button and check box paint the same pixels with and without";
}

}  // namespace

namespace {

typedef HRESULT(WINAPI *SetWindowThemeFn)(HWND, LPCWSTR, LPCWSTR);
typedef HTHEME(WINAPI *OpenThemeDataExFn)(HWND, LPCWSTR, DWORD);
typedef HTHEME(WINAPI *OpenThemeDataForDpiFn2)(HWND, LPCWSTR, UINT);

// SetWindowTheme(window, L" ", L" ") keeps visual styles off the window, as
// documented: every open for it fails, for any class, in each form, while
// windows beside it and opens without a window still get their theme; NULL
// names give the window its theme back.
TEST(TestbedUxtheme, WindowThemeOfASpaceRefusesEveryClassForThatWindow)
{
    SetWindowThemeFn setTheme = Ux<SetWindowThemeFn>("SetWindowTheme");
    OpenThemeDataExFn openEx = Ux<OpenThemeDataExFn>("OpenThemeDataEx");
    OpenThemeDataForDpiFn2 forDpi = Ux<OpenThemeDataForDpiFn2>("OpenThemeDataForDpi");
    ASSERT_TRUE(setTheme && openEx && forDpi);
    HWND refused = CreateWindowExW(0, L"Button", L"a", WS_POPUP, 0, 0, 40, 20, NULL, NULL, NULL, NULL);
    HWND other = CreateWindowExW(0, L"Button", L"b", WS_POPUP, 0, 0, 40, 20, NULL, NULL, NULL, NULL);
    ASSERT_TRUE(refused && other);
    EXPECT_EQ(S_OK, setTheme(refused, L" ", L" "));
    for (const wchar_t *classList : { L"Button", L"Edit", L"CompositedWindow::Window" }) {
        // Cleared before the open, so that a non-zero value afterwards comes from the refused
        // call.
        SetLastError(0);
        EXPECT_EQ(NULL, UX(OpenThemeData)(refused, classList));
        EXPECT_NE(0u, GetLastError());
        EXPECT_EQ(NULL, openEx(refused, classList, 0));
        EXPECT_EQ(NULL, forDpi(refused, classList, 96));
        // The refusal belongs to the one window: another window and an open without a window,
        // tried right after the refused opens of the same class, must still succeed.
        for (HWND window : { other, HWND(NULL) }) {
            HTHEME theme = UX(OpenThemeData)(window, classList);
            EXPECT_NE(nullptr, theme);
            if (theme)
                UX(CloseThemeData)(theme);
        }
    }
    EXPECT_EQ(S_OK, setTheme(refused, NULL, NULL));
    HTHEME back = UX(OpenThemeData)(refused, L"Button");
    EXPECT_NE(nullptr, back);
    if (back)
        UX(CloseThemeData)(back);
    DestroyWindow(refused);
    DestroyWindow(other);
}

// A stopped themes service: every open fails, with or without a window,
// until the service runs again; a handle already open keeps working.
TEST(TestbedUxtheme, StoppedThemesOpenNothing)
{
    // Opened before the stop, so that the part size asked for later shows that stopping themes
    // ends new opens and not the handles already given out.
    HTHEME open = UX(OpenThemeData)(NULL, L"Button");
    ASSERT_NE(nullptr, open);
    // Stopping themes outlasts this test unless it is taken back. From here to the call with FALSE
    // there are EXPECTs only, which go on after a failure; an ASSERT would leave the function with
    // themes still stopped.
    glasstest::StopThemes(TRUE);
    HWND window = CreateWindowExW(0, L"Button", L"a", WS_POPUP, 0, 0, 40, 20, NULL, NULL, NULL, NULL);
    SetLastError(0);
    EXPECT_EQ(NULL, UX(OpenThemeData)(NULL, L"Button"));
    // The system error arrives wrapped as an HRESULT in the last error, which is why a plain
    // ERROR_NOT_FOUND would not match.
    EXPECT_EQ(DWORD(HRESULT_FROM_WIN32(ERROR_NOT_FOUND)), GetLastError());
    EXPECT_EQ(NULL, UX(OpenThemeData)(window, L"Edit"));
    EXPECT_EQ(NULL, UX(OpenThemeData)(NULL, L"CompositedWindow::Window"));
    SIZE size = {};
    EXPECT_EQ(S_OK, UX(GetThemePartSize)(open, NULL, BP_CHECKBOX, 1, NULL, TS_TRUE, &size));
    glasstest::StopThemes(FALSE);
    HTHEME again = UX(OpenThemeData)(window, L"Edit");
    EXPECT_NE(nullptr, again);
    if (again)
        UX(CloseThemeData)(again);
    UX(CloseThemeData)(open);
    DestroyWindow(window);
}

// ---- Dark variants -------------------------------------------------------

// The median luminance (Rec. 709 weights on the sRGB values, enough to
// tell dark from light) of the opaque pixels, and their count.
double MedianLightness(const Surface &surface, size_t *opaque)
{
    std::vector<double> values;
    for (int y = 0; y < surface.height(); ++y)
        for (int x = 0; x < surface.width(); ++x) {
            UINT32 p = surface.At(x, y);
            if ((p >> 24) == 0xFF)
                values.push_back((0.2126 * ((p >> 16) & 0xFF) + 0.7152 * ((p >> 8) & 0xFF) + 0.0722 * (p & 0xFF)) /
                                 255.0);
        }
    *opaque = values.size();
    // -1 marks a surface without opaque pixels. It would pass the upper limit set for dark parts,
    // but the count returned beside it must equal the light part's, and that part's own median has
    // to be above 0.6.
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    // A median is hardly moved by a few border or arrow pixels, where a mean would shift. For an
    // even count this is the upper of the two in the middle. A part mostly in grey 0x20 gives 32 /
    // 255 = 0.125, below the dark limit of 0.2.
    return values[values.size() / 2];
}

// Each dark class the stand-in supplies opens in every form as a handle of
// its own; its parts are dark where the light class's are light, its text
// colour light, and everything else is the light class's. Refused, the
// class is asked of the platform's module as it is.
TEST_F(TestbedTheme, DarkVariantsDrawDarkAndAnswerAsTheLightClass)
{
    struct Case {
        const wchar_t *dark;
        const wchar_t *light;
        int partId;
        int stateId;
        SIZE size;
    };
    const Case cases[] = {
        { L"DarkMode_Explorer::Button", L"Button", BP_PUSHBUTTON, PBS_NORMAL, { 60, 22 } },
        { L"DarkMode_Explorer::Button", L"Button", BP_CHECKBOX, CBS_UNCHECKEDNORMAL, { 13, 13 } },
        { L"DarkMode_Explorer::Tab", L"Tab", TABP_TABITEM, TIS_NORMAL, { 40, 20 } },
        { L"DarkMode_Explorer::Tab", L"Tab", TABP_TABITEM, TIS_SELECTED, { 40, 20 } },
        { L"DarkMode_Explorer::ScrollBar", L"ScrollBar", SBP_ARROWBTN, ABS_UPNORMAL, { 17, 17 } },
        { L"DarkMode_CFD::Combobox", L"Combobox", CP_DROPDOWNBUTTON, CBXS_NORMAL, { 17, 20 } },
        { L"DarkMode_ItemsView::Header", L"Header", HP_HEADERITEM, HIS_NORMAL, { 60, 20 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.partId << "/" << c.stateId);
        HTHEME light = UX(OpenThemeData)(NULL, c.light);
        HTHEME dark = UX(OpenThemeData)(NULL, c.dark);
        HTHEME forDpi = Ux<HTHEME(WINAPI *)(HWND, LPCWSTR, UINT)>("OpenThemeDataForDpi")(NULL, c.dark, 96);
        ASSERT_TRUE(light && dark && forDpi);
        EXPECT_NE(light, dark);
        RECT rect = { 0, 0, c.size.cx, c.size.cy };
        // Both surfaces start clear and receive the part at the same rectangle, so the opaque
        // pixels counted are those the part drew itself.
        Surface lit(c.size.cx, c.size.cy, 0), darkened(c.size.cx, c.size.cy, 0);
        ASSERT_EQ(S_OK, UX(DrawThemeBackground)(light, lit.dc(), c.partId, c.stateId, &rect, NULL));
        ASSERT_EQ(S_OK, UX(DrawThemeBackground)(dark, darkened.dc(), c.partId, c.stateId, &rect, NULL));
        size_t litOpaque = 0, darkOpaque = 0;
        EXPECT_GT(MedianLightness(lit, &litOpaque), 0.6);
        EXPECT_LT(MedianLightness(darkened, &darkOpaque), 0.2);
        EXPECT_EQ(litOpaque, darkOpaque) << "the dark part covers another area";
        COLORREF text = 0;
        ASSERT_EQ(S_OK, UX(GetThemeColor)(dark, c.partId, c.stateId, TMT_TEXTCOLOR, &text));
        // The three channels together must exceed 600, an average above 200 out of 255.
        EXPECT_GT(GetRValue(text) + GetGValue(text) + GetBValue(text), 3 * 200);
        SIZE lightSize = {}, darkSize = {};
        // The results are compared and not just the sizes, so where the light class fails for a
        // part the dark one has to fail in the same way. The same goes for the content rectangles
        // below, which start empty on both sides.
        EXPECT_EQ(UX(GetThemePartSize)(light, NULL, c.partId, c.stateId, &rect, TS_TRUE, &lightSize),
                  UX(GetThemePartSize)(dark, NULL, c.partId, c.stateId, &rect, TS_TRUE, &darkSize));
        EXPECT_EQ(lightSize.cx, darkSize.cx);
        EXPECT_EQ(lightSize.cy, darkSize.cy);
        RECT lightContent = {}, darkContent = {};
        UX(GetThemeBackgroundContentRect)(light, NULL, c.partId, c.stateId, &rect, &lightContent);
        UX(GetThemeBackgroundContentRect)(dark, NULL, c.partId, c.stateId, &rect, &darkContent);
        EXPECT_TRUE(EqualRect(&lightContent, &darkContent));
        EXPECT_EQ(S_OK, UX(CloseThemeData)(forDpi));
        EXPECT_EQ(S_OK, UX(CloseThemeData)(dark));
        // Still open once: it draws.
        EXPECT_EQ(S_OK, UX(CloseThemeData)(light));
    }
    // Wine's style has no such class.
    glasstest::RefuseDarkThemes(TRUE);
    // With the variants refused the name goes to Wine's own style, and the failure must be the one
    // that style gives. Just EXPECTs stand between the refusal and its end, so a failure here does
    // not carry the refusal into later tests.
    SetLastError(0);
    EXPECT_EQ(NULL, UX(OpenThemeData)(NULL, L"DarkMode_Explorer::Button"));
    EXPECT_EQ(DWORD(HRESULT_FROM_WIN32(ERROR_NOT_FOUND)), GetLastError());
    glasstest::RefuseDarkThemes(FALSE);
}

// A window given an application name with SetWindowTheme opens its class
// as that application's dark variant where the stand-in has one, and
// GetWindowTheme answers with it; no name (NULL, NULL) or the variants
// refused, the light class again.
TEST_F(TestbedTheme, WindowApplicationNameOpensTheDarkVariant)
{
    HWND edit = CreateWindowExW(0, L"Edit", L"x", WS_POPUP | WS_BORDER, 0, 0, 60, 20, NULL, NULL, NULL, NULL);
    ASSERT_TRUE(edit);
    auto setTheme = Ux<HRESULT(WINAPI *)(HWND, LPCWSTR, LPCWSTR)>("SetWindowTheme");
    auto windowTheme = Ux<HTHEME(WINAPI *)(HWND)>("GetWindowTheme");
    ASSERT_TRUE(setTheme && windowTheme);
    // The text colour of the edit's class for the window: opened by the
    // test, and as the window's own theme.
    auto textColors = [&](COLORREF *opened, COLORREF *own) {
        // Reads one value, TMT_BORDERCOLOR of the edit's text part, through two handles: a fresh
        // one from OpenThemeData and the one the window holds itself. The second is not closed,
        // because GetWindowTheme gives out the window's handle without a new reference. Both
        // results are set to 0 before their query, so a failed one does not leave an earlier
        // colour.
        HTHEME theme = UX(OpenThemeData)(edit, L"Edit");
        ASSERT_TRUE(theme);
        *opened = 0;
        UX(GetThemeColor)(theme, EP_EDITTEXT, ETS_NORMAL, TMT_BORDERCOLOR, opened);
        *own = 0;
        UX(GetThemeColor)(windowTheme(edit), EP_EDITTEXT, ETS_NORMAL, TMT_BORDERCOLOR, own);
        UX(CloseThemeData)(theme);
    };
    COLORREF lightOpened, lightOwn, darkOpened, darkOwn, againOpened, againOwn;
    textColors(&lightOpened, &lightOwn);
    ASSERT_EQ(S_OK, setTheme(edit, L"DarkMode_CFD", NULL));
    textColors(&darkOpened, &darkOwn);
    // The colour must change with the name, and the window's own theme must follow it as the fresh
    // open does. After the name is taken back, each of the two is compared with its own earlier
    // value, so the test does not require them to agree in the light state.
    EXPECT_NE(lightOpened, darkOpened);
    EXPECT_EQ(darkOpened, darkOwn);
    ASSERT_EQ(S_OK, setTheme(edit, NULL, NULL));
    textColors(&againOpened, &againOwn);
    EXPECT_EQ(lightOpened, againOpened);
    EXPECT_EQ(lightOwn, againOwn);
    // An application name the stand-in has no variant for, and refused.
    ASSERT_EQ(S_OK, setTheme(edit, L"DarkMode_Explorer", NULL));
    textColors(&againOpened, &againOwn);
    // The testbed has DarkMode_Explorer variants of other classes but none of Edit, so the open
    // must fall back to the light class instead of failing.
    EXPECT_EQ(lightOpened, againOpened);
    glasstest::RefuseDarkThemes(TRUE);
    ASSERT_EQ(S_OK, setTheme(edit, L"DarkMode_CFD", NULL));
    textColors(&againOpened, &againOwn);
    // The window has the name DarkMode_CFD again, which gave the dark colour earlier in this test.
    // With the variants refused the same name must lead to the light colours, for a fresh open and
    // for the window's own theme alike.
    EXPECT_EQ(lightOpened, againOpened);
    EXPECT_EQ(lightOwn, againOwn);
    glasstest::RefuseDarkThemes(FALSE);
    DestroyWindow(edit);
}

}  // namespace

