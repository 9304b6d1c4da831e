/*
 * Reads a window's pixels, lays them over a synthetic blurred glass desktop and writes images as
 * raw BGRA or PNG. Composition works in place on a buffer of the layout that ReadWindowPixels
 * fills, and both writers take that same layout. The backdrop is computed from screen coordinates
 * alone, so it needs no real desktop and comes out the same each time. The functions that return
 * BOOL report failure as FALSE and order their cleanup so that it does not overwrite the last
 * error.
 */
#include "glasscomp.h"

#include <gdiplus.h>

#include "readback.h"

#include <stdlib.h>
#include <string.h>

#include <vector>

BOOL ReadWindowPixels(HWND window, int width, int height, UINT32 *pixels)
{
    HDC windowDC = GetDC(window);
    if (!windowDC)
        return FALSE;
    BOOL ok = ReadBackPixels(windowDC, 0, 0, width, height, pixels);
    // ReleaseDC may change the last error, so the one left by the read is carried across it.
    DWORD error = GetLastError();
    ReleaseDC(window, windowDC);
    SetLastError(error);
    return ok;
}

// ---------------------------------------------------------------------------
// The desktop picture: a diagonal blue gradient with light streaks and rows
// of coloured "icons" with labels, sharp-edged so that the blur shows.

namespace {

// Channels are ints because they also hold blur sums (up to 9 * 255) and may pass 255 before they
// are packed.
struct Rgb {
    int r, g, b;
};

const int TILE = 120;
// Each pass reaches 4 pixels to either side, so three passes spread a colour over at most 12.
// RenderBackdrop derives its padding from both constants.
const int BLUR_RADIUS = 4;
const int BLUR_PASSES = 3;
// Windows 7's default glass colour ("Sky"), and how much of it and of a
// white haze lies over the blurred desktop (weights out of 255).
const Rgb GLASS_TINT = { 116, 184, 252 };
// The two weights together must not exceed 255: the blurred desktop gets the rest, here 255 - 77 -
// 38 = 140.
const int TINT_WEIGHT = 77;
const int HAZE_WEIGHT = 38;

// Depends on the screen position only, so overlapping rectangles agree on shared pixels. Negative
// coordinates, as on a monitor left of the primary one, are valid.
Rgb DesktopPixel(int x, int y)
{
    static const Rgb palette[] = {
        { 230, 140, 40 }, { 80, 190, 70 }, { 200, 60, 120 },
        { 240, 210, 60 }, { 60, 120, 220 }, { 235, 235, 235 },
    };
    // The gradient runs up and back down every 4600 pixels, so that no part
    // of a large screen is flat.
    int u = ((x + y) % 4600 + 4600) % 4600;
    // Folds the ramp into a triangle: x + y = 3000 gives 1600, and -100 wraps to 4500 and gives
    // 100.
    if (u > 2300)
        u = 4600 - u;
    Rgb c = { 18 + (12 * u) / 2300, 52 + (78 * u) / 2300, 110 + (60 * u) / 2300 };
    int streak = ((x - y) % 400 + 400) % 400;
    // The brightest gradient colour plus a streak is (85, 195, 230), so no channel passes 255
    // here.
    if (streak < 50) {
        c.r += 55;
        c.g += 65;
        c.b += 60;
    }
    // Division rounding down, where plain division would round towards zero: x = -1 gives tile -1
    // and offset 119, not tile 0 and offset -1.
    int tx = (x >= 0 ? x : x - TILE + 1) / TILE;
    int ty = (y >= 0 ? y : y - TILE + 1) / TILE;
    int ox = x - tx * TILE;
    int oy = y - ty * TILE;
    if (ox >= 38 && ox < 82 && oy >= 26 && oy < 70) {
        // The second remainder keeps the index in 0..5 for tiles left of or above the origin: tx =
        // -1, ty = 0 gives -7, then -1, then 5.
        int index = ((tx * 7 + ty * 3) % 6 + 6) % 6;
        c = palette[index];
    } else if (ox >= 30 && ox < 90 && oy >= 80 && oy < 88) {
        c.r = 225;
        c.g = 230;
        c.b = 235;
    }
    return c;
}

// Repeats the edge element for indices outside the line; n must be at least 1.
int ClampIndex(int i, int n)
{
    return i < 0 ? 0 : (i >= n ? n - 1 : i);
}

// One box blur along rows or columns, with a running sum, so the cost per pixel does not grow with
// the radius.
void BoxPass(std::vector<Rgb> &image, int width, int height, bool horizontal)
{
    // Results wait here until the line is finished, because the sum still has to subtract original
    // pixels that lie behind the current one.
    std::vector<Rgb> line(size_t(horizontal ? width : height));
    int n = horizontal ? width : height;
    int lines = horizontal ? height : width;
    int window = 2 * BLUR_RADIUS + 1;
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> Rgb & {
            i = ClampIndex(i, n);
            return horizontal ? image[size_t(l) * size_t(width) + size_t(i)]
                              : image[size_t(i) * size_t(width) + size_t(l)];
        };
        Rgb sum = { 0, 0, 0 };
        // Sum for element 0. The four positions before the line clamp to it, so it counts five
        // times.
        for (int i = -BLUR_RADIUS; i <= BLUR_RADIUS; ++i) {
            const Rgb &p = at(i);
            sum.r += p.r;
            sum.g += p.g;
            sum.b += p.b;
        }
        for (int i = 0; i < n; ++i) {
            // Adding half the window rounds to nearest: with 9 samples, 40 gives 4 and 41 gives 5.
            line[size_t(i)] = { (sum.r + window / 2) / window, (sum.g + window / 2) / window,
                                (sum.b + window / 2) / window };
            // Both ends clamp as the first sum did, so what is subtracted is exactly what was
            // added earlier.
            const Rgb &out = at(i - BLUR_RADIUS);
            const Rgb &in = at(i + BLUR_RADIUS + 1);
            sum.r += in.r - out.r;
            sum.g += in.g - out.g;
            sum.b += in.b - out.b;
        }
        for (int i = 0; i < n; ++i)
            at(i) = line[size_t(i)];
    }
}

int Channel(int value)
{
    return value < 0 ? 0 : (value > 255 ? 255 : value);
}

}  // namespace

void RenderBackdrop(int x, int y, int width, int height, UINT32 *pixels)
{
    // One pixel more than the blur's reach of 12. The repeated edges thus never influence the
    // pixels kept, and neighbouring rectangles join without a seam.
    const int pad = BLUR_RADIUS * BLUR_PASSES + 1;
    int w = width + 2 * pad;
    int h = height + 2 * pad;
    std::vector<Rgb> image(size_t(w) * size_t(h));
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            image[size_t(j) * size_t(w) + size_t(i)] = DesktopPixel(x - pad + i, y - pad + j);
    for (int pass = 0; pass < BLUR_PASSES; ++pass) {
        // A row pass followed by a column pass acts as a square box; repeating the pair makes the
        // falloff smoother.
        BoxPass(image, w, h, true);
        BoxPass(image, w, h, false);
    }
    const int keep = 255 - TINT_WEIGHT - HAZE_WEIGHT;
    for (int j = 0; j < height; ++j) {
        for (int i = 0; i < width; ++i) {
            const Rgb &p = image[size_t(j + pad) * size_t(w) + size_t(i + pad)];
            // Weighted mean, rounded by the 127: a blurred red of 18 gives (2520 + 8932 + 9690 +
            // 127) / 255 = 83.
            int r = (p.r * keep + GLASS_TINT.r * TINT_WEIGHT + 255 * HAZE_WEIGHT + 127) / 255;
            int g = (p.g * keep + GLASS_TINT.g * TINT_WEIGHT + 255 * HAZE_WEIGHT + 127) / 255;
            int b = (p.b * keep + GLASS_TINT.b * TINT_WEIGHT + 255 * HAZE_WEIGHT + 127) / 255;
            pixels[size_t(j) * size_t(width) + size_t(i)] =
                0xFF000000u | UINT32(Channel(r)) << 16 | UINT32(Channel(g)) << 8 | UINT32(Channel(b));
        }
    }
}

void ComposeOverBackdrop(UINT32 *pixels, int width, int height, POINT origin, const MARGINS *margins)
{
    std::vector<UINT32> backdrop;
    if (margins) {
        backdrop.resize(size_t(width) * size_t(height));
        RenderBackdrop(origin.x, origin.y, width, height, backdrop.data());
    }
    // One negative margin is enough to make the whole client area glass.
    bool whole = margins && (margins->cxLeftWidth < 0 || margins->cxRightWidth < 0 ||
                             margins->cyTopHeight < 0 || margins->cyBottomHeight < 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            UINT32 &p = pixels[size_t(y) * size_t(width) + size_t(x)];
            bool glass = false;
            if (margins) {
                // With width 100 and a right margin of 8, columns 92 to 99 are glass. Zero margins
                // match no pixel, and margins larger than the window simply overlap.
                glass = whole || x < margins->cxLeftWidth || x >= width - margins->cxRightWidth ||
                        y < margins->cyTopHeight || y >= height - margins->cyBottomHeight;
            }
            if (!glass) {
                p |= 0xFF000000u;
                continue;
            }
            UINT32 a = p >> 24;
            UINT32 bg = backdrop[size_t(y) * size_t(width) + size_t(x)];
            UINT32 out = 0xFF000000u;
            for (int shift = 0; shift <= 16; shift += 8) {
                UINT32 s = (p >> shift) & 0xFF;
                UINT32 d = (bg >> shift) & 0xFF;
                // The source is already multiplied by its alpha, so only the backdrop is scaled: s
                // = 64, a = 128, d = 200 gives 64 + 100 = 164.
                UINT32 v = s + (d * (255 - a) + 127) / 255;
                // Pixels painted with colour but alpha 0 can add up to more than 255; without the
                // limit the excess would carry into the next channel.
                out |= (v > 255 ? 255 : v) << shift;
            }
            p = out;
        }
    }
}

BOOL WriteRawPixels(const WCHAR *path, const UINT32 *pixels, int width, int height)
{
    // An existing file is replaced.
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    // WriteFile takes a 32-bit length, so the image must stay below 4 GiB.
    DWORD size = DWORD(width) * DWORD(height) * 4;
    DWORD written = 0;
    // A short write counts as failure too.
    BOOL ok = WriteFile(file, pixels, size, &written, NULL) && written == size;
    DWORD error = GetLastError();
    CloseHandle(file);
    SetLastError(error);
    return ok;
}

// PNG through GDI+, loaded from the system directory when first needed and
// kept for the life of the process (the application may use it too).
BOOL WritePngPixels(const WCHAR *path, const UINT32 *pixels, int width, int height)
{
    // Doubles as the ready flag: it is set last, once the functions are found and GDI+ has
    // started, so a failed attempt is repeated on the next call.
    static HMODULE gdiplus;
    static decltype(&Gdiplus::GdiplusStartup) startup;
    static decltype(&Gdiplus::DllExports::GdipCreateBitmapFromScan0) createBitmap;
    static decltype(&Gdiplus::DllExports::GdipSaveImageToFile) saveImage;
    static decltype(&Gdiplus::DllExports::GdipDisposeImage) disposeImage;
    static ULONG_PTR token;
    if (!gdiplus) {
        HMODULE module = LoadLibraryExW(L"gdiplus.dll", NULL, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!module)
            return FALSE;
        startup = reinterpret_cast<decltype(&Gdiplus::GdiplusStartup)>(
            reinterpret_cast<void (*)()>(GetProcAddress(module, "GdiplusStartup")));
        createBitmap = reinterpret_cast<decltype(&Gdiplus::DllExports::GdipCreateBitmapFromScan0)>(
            reinterpret_cast<void (*)()>(GetProcAddress(module, "GdipCreateBitmapFromScan0")));
        saveImage = reinterpret_cast<decltype(&Gdiplus::DllExports::GdipSaveImageToFile)>(
            reinterpret_cast<void (*)()>(GetProcAddress(module, "GdipSaveImageToFile")));
        disposeImage = reinterpret_cast<decltype(&Gdiplus::DllExports::GdipDisposeImage)>(
            reinterpret_cast<void (*)()>(GetProcAddress(module, "GdipDisposeImage")));
        Gdiplus::GdiplusStartupInput input;
        if (!startup || !createBitmap || !saveImage || !disposeImage ||
            startup(&token, &input, NULL) != Gdiplus::Ok) {
            // Freed before the error is set, since FreeLibrary could change it. A failed startup
            // reports the same code as a missing function.
            FreeLibrary(module);
            SetLastError(ERROR_PROC_NOT_FOUND);
            return FALSE;
        }
        gdiplus = module;
    }
    // The image encoder for PNG.
    static const CLSID pngEncoder = { 0x557CF406, 0x1A04, 0x11D3,
                                      { 0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E } };
    // GDI+ uses this memory in place rather than copying it, so it must outlive the bitmap.
    std::vector<UINT32> copy(pixels, pixels + size_t(width) * size_t(height));
    Gdiplus::GpBitmap *bitmap = NULL;
    // This format means straight alpha, which equals premultiplied only where pixels are opaque or
    // fully clear; ComposeOverBackdrop leaves them opaque.
    if (createBitmap(width, height, width * 4, PixelFormat32bppARGB, reinterpret_cast<BYTE *>(copy.data()),
                     &bitmap) != Gdiplus::Ok) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    Gdiplus::GpStatus status = saveImage(bitmap, path, &pngEncoder, NULL);
    // Disposed before the status is checked, so the bitmap is released on both paths.
    disposeImage(bitmap);
    if (status != Gdiplus::Ok) {
        SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
    }
    return TRUE;
}
