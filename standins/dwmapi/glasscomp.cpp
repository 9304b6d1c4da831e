#include "glasscomp.h"

#include <gdiplus.h>

#include "readback.h"
#include "testbed.h"

#include <stdlib.h>
#include <string.h>

#include <vector>

BOOL ReadWindowPixels(HWND window, int width, int height, UINT32 *pixels)
{
    HDC windowDC = GetDC(window);
    if (!windowDC)
        return FALSE;
    // As the screen shows them: a mirrored window's DC would reflect the
    // copy into the left-to-right surface.
    DWORD layout = GetLayout(windowDC);
    if (layout != GDI_ERROR && layout != 0)
        SetLayout(windowDC, 0);
    BOOL ok = ReadBackPixels(windowDC, 0, 0, width, height, pixels);
    DWORD error = GetLastError();
    ReleaseDC(window, windowDC);
    SetLastError(error);
    return ok;
}

// ---------------------------------------------------------------------------
// The desktop picture, one of four: blue (a diagonal gradient with light
// streaks and rows of coloured "icons" with labels, sharp-edged so that the
// blur shows), dark and light variants of it, and a busy one.

namespace {

// Channels are ints because they also hold blur sums (up to 9 * 255) and may pass 255 before they
// are packed.
struct Rgb {
    int r, g, b;
};

const int TILE = 120;
// Classic glass: three box passes of radius 4 each way, then the
// colorization colour (Windows 7's default, "Sky") at its intensity and a
// white haze over the blurred desktop (weights out of 255).
const int GLASS_BLUR_RADIUS = 4;
const int BLUR_PASSES = 3;
const int HAZE_WEIGHT = 38;

volatile LONG g_wallpaper = TESTBED_WALLPAPER_BLUE;
volatile LONG g_glassTint = 0x74B8FC;   // 0xRRGGBB
volatile LONG g_glassIntensity = 30;    // per cent

// Windows 11's materials: the blur, then a luminosity layer and a colour
// (tint) layer, each at its opacity, and Acrylic's noise.
struct MaterialRecipe {
    int blurRadius;          // of each of three box passes
    Rgb tint;
    int tintOpacity;         // per cent
    int luminosityOpacity;   // per cent
    int noise;               // per cent of full scale, either way
};

const MaterialRecipe RECIPES[3][2] = {
    // Mica: the wallpaper, heavily blurred, opaque.
    { { 60, { 0xF3, 0xF3, 0xF3 }, 50, 100, 0 }, { 60, { 0x20, 0x20, 0x20 }, 80, 100, 0 } },
    // Mica Alt: the same with the stronger tint.
    { { 60, { 0xDA, 0xDA, 0xDA }, 50, 100, 0 }, { 60, { 0x0A, 0x0A, 0x0A }, 0, 100, 0 } },
    // Acrylic: what lies behind, blurred less, the luminosity layer not
    // quite opaque, and noise.
    { { 10, { 0xFC, 0xFC, 0xFC }, 0, 85, 2 }, { 10, { 0x2C, 0x2C, 0x2C }, 15, 96, 2 } },
};

Rgb Scale(Rgb c, int towards, int weight)   // weight out of 100
{
    Rgb out = { c.r + (towards - c.r) * weight / 100, c.g + (towards - c.g) * weight / 100,
                c.b + (towards - c.b) * weight / 100 };
    return out;
}

Rgb BlueDesktopPixel(int x, int y, bool *icon)
{
    static const Rgb palette[] = {
        { 230, 140, 40 }, { 80, 190, 70 }, { 200, 60, 120 },
        { 240, 210, 60 }, { 60, 120, 220 }, { 235, 235, 235 },
    };
    // The gradient runs up and back down every 4600 pixels, so that no part
    // of a large screen is flat.
    int u = ((x + y) % 4600 + 4600) % 4600;
    if (u > 2300)
        u = 4600 - u;
    Rgb c = { 18 + (12 * u) / 2300, 52 + (78 * u) / 2300, 110 + (60 * u) / 2300 };
    int streak = ((x - y) % 400 + 400) % 400;
    if (streak < 50) {
        c.r += 55;
        c.g += 65;
        c.b += 60;
    }
    int tx = (x >= 0 ? x : x - TILE + 1) / TILE;
    int ty = (y >= 0 ? y : y - TILE + 1) / TILE;
    int ox = x - tx * TILE;
    int oy = y - ty * TILE;
    *icon = false;
    if (ox >= 38 && ox < 82 && oy >= 26 && oy < 70) {
        int index = ((tx * 7 + ty * 3) % 6 + 6) % 6;
        c = palette[index];
        *icon = true;
    } else if (ox >= 30 && ox < 90 && oy >= 80 && oy < 88) {
        c.r = 225;
        c.g = 230;
        c.b = 235;
        *icon = true;
    }
    return c;
}

Rgb BusyDesktopPixel(int x, int y)
{
    static const Rgb stripes[] = {
        { 255, 0, 0 }, { 255, 255, 0 }, { 0, 200, 0 }, { 0, 255, 255 }, { 0, 0, 255 }, { 255, 0, 255 },
    };
    int tx = (x >= 0 ? x : x - 48 + 1) / 48;
    int ty = (y >= 0 ? y : y - 48 + 1) / 48;
    int ox = x - tx * 48;
    int oy = y - ty * 48;
    if (ox >= 12 && ox < 36 && oy >= 12 && oy < 36) {
        Rgb square = ((tx + ty) & 1) ? Rgb{ 255, 255, 255 } : Rgb{ 0, 0, 0 };
        return square;
    }
    int band = (((x + 2 * y) / 16) % 6 + 6) % 6;
    return stripes[band];
}

Rgb DesktopPixel(int x, int y)
{
    bool icon = false;
    switch (g_wallpaper) {
    case TESTBED_WALLPAPER_DARK: {
        Rgb c = BlueDesktopPixel(x, y, &icon);
        return Scale(c, 0, icon ? 60 : 80);
    }
    case TESTBED_WALLPAPER_LIGHT: {
        Rgb c = BlueDesktopPixel(x, y, &icon);
        return Scale(c, 255, icon ? 50 : 85);
    }
    case TESTBED_WALLPAPER_BUSY:
        return BusyDesktopPixel(x, y);
    default:
        return BlueDesktopPixel(x, y, &icon);
    }
}

// Repeats the edge element for indices outside the line; n must be at least 1.
int ClampIndex(int i, int n)
{
    return i < 0 ? 0 : (i >= n ? n - 1 : i);
}

void BoxPass(std::vector<Rgb> &image, int width, int height, bool horizontal, int radius)
{
    std::vector<Rgb> line(size_t(horizontal ? width : height));
    int n = horizontal ? width : height;
    int lines = horizontal ? height : width;
    int window = 2 * radius + 1;
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> Rgb & {
            i = ClampIndex(i, n);
            return horizontal ? image[size_t(l) * size_t(width) + size_t(i)]
                              : image[size_t(i) * size_t(width) + size_t(l)];
        };
        Rgb sum = { 0, 0, 0 };
        for (int i = -radius; i <= radius; ++i) {
            const Rgb &p = at(i);
            sum.r += p.r;
            sum.g += p.g;
            sum.b += p.b;
        }
        for (int i = 0; i < n; ++i) {
            line[size_t(i)] = { (sum.r + window / 2) / window, (sum.g + window / 2) / window,
                                (sum.b + window / 2) / window };
            const Rgb &out = at(i - radius);
            const Rgb &in = at(i + radius + 1);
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

UINT32 Opaque(Rgb c)
{
    return 0xFF000000u | UINT32(Channel(c.r)) << 16 | UINT32(Channel(c.g)) << 8 | UINT32(Channel(c.b));
}

// The desktop picture over (x, y, width, height), blurred with three box
// passes of radius each way; the result has width * height pixels.
std::vector<Rgb> BlurredDesktop(int x, int y, int width, int height, int radius)
{
    const int pad = radius * BLUR_PASSES + 1;
    int w = width + 2 * pad;
    int h = height + 2 * pad;
    std::vector<Rgb> image(size_t(w) * size_t(h));
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            image[size_t(j) * size_t(w) + size_t(i)] = DesktopPixel(x - pad + i, y - pad + j);
    for (int pass = 0; pass < BLUR_PASSES; ++pass) {
        BoxPass(image, w, h, true, radius);
        BoxPass(image, w, h, false, radius);
    }
    std::vector<Rgb> out(size_t(width) * size_t(height));
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
            out[size_t(j) * size_t(width) + size_t(i)] = image[size_t(j + pad) * size_t(w) + size_t(i + pad)];
    return out;
}

// The non-separable blend modes' luminosity and its setting, on 0..255
// channels (the compositing pages' Lum, ClipColor and SetLum).
double Lum(double r, double g, double b)
{
    return 0.3 * r + 0.59 * g + 0.11 * b;
}

void SetLum(double *r, double *g, double *b, double l)
{
    double d = l - Lum(*r, *g, *b);
    *r += d;
    *g += d;
    *b += d;
    double lum = Lum(*r, *g, *b);
    double n = *r < *g ? (*r < *b ? *r : *b) : (*g < *b ? *g : *b);
    double x = *r > *g ? (*r > *b ? *r : *b) : (*g > *b ? *g : *b);
    if (n < 0) {
        *r = lum + (*r - lum) * lum / (lum - n);
        *g = lum + (*g - lum) * lum / (lum - n);
        *b = lum + (*b - lum) * lum / (lum - n);
    }
    if (x > 255) {
        *r = lum + (*r - lum) * (255 - lum) / (x - lum);
        *g = lum + (*g - lum) * (255 - lum) / (x - lum);
        *b = lum + (*b - lum) * (255 - lum) / (x - lum);
    }
}

// A small hash of the screen position: Acrylic's noise is fixed to the
// screen, as a texture is.
int Noise(int x, int y, int amplitude)
{
    UINT32 h = UINT32(x) * 374761393u + UINT32(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return int(h % UINT32(2 * amplitude + 1)) - amplitude;
}

}  // namespace

void SetDesktopWallpaper(int wallpaper)
{
    InterlockedExchange(&g_wallpaper, wallpaper);
}

void SetGlassColorization(COLORREF color, UINT intensity)
{
    InterlockedExchange(&g_glassTint, LONG(GetRValue(color)) << 16 | LONG(GetGValue(color)) << 8 |
                                          LONG(GetBValue(color)));
    InterlockedExchange(&g_glassIntensity, LONG(intensity > 100 ? 100 : intensity));
}

void RenderBackdrop(int x, int y, int width, int height, UINT32 *pixels)
{
    std::vector<Rgb> blurred = BlurredDesktop(x, y, width, height, GLASS_BLUR_RADIUS);
    LONG tint = g_glassTint;
    Rgb glassTint = { int((tint >> 16) & 0xFF), int((tint >> 8) & 0xFF), int(tint & 0xFF) };
    const int tintWeight = (int(g_glassIntensity) * 255 + 50) / 100;
    const int keep = 255 - tintWeight - HAZE_WEIGHT > 0 ? 255 - tintWeight - HAZE_WEIGHT : 0;
    const int haze = 255 - tintWeight - keep;
    for (size_t i = 0; i < blurred.size(); ++i) {
        const Rgb &p = blurred[i];
        Rgb c = { (p.r * keep + glassTint.r * tintWeight + 255 * haze + 127) / 255,
                  (p.g * keep + glassTint.g * tintWeight + 255 * haze + 127) / 255,
                  (p.b * keep + glassTint.b * tintWeight + 255 * haze + 127) / 255 };
        pixels[i] = Opaque(c);
    }
}

void RenderMaterial(int material, BOOL dark, int x, int y, int width, int height, UINT32 *pixels)
{
    if (material < MATERIAL_MICA || material > MATERIAL_ACRYLIC) {
        RenderBackdrop(x, y, width, height, pixels);
        return;
    }
    const MaterialRecipe &recipe = RECIPES[material - MATERIAL_MICA][dark ? 1 : 0];
    std::vector<Rgb> blurred = BlurredDesktop(x, y, width, height, recipe.blurRadius);
    const double tr = recipe.tint.r, tg = recipe.tint.g, tb = recipe.tint.b;
    const double tintLum = Lum(tr, tg, tb);
    const double lumOpacity = recipe.luminosityOpacity / 100.0;
    const double tintOpacity = recipe.tintOpacity / 100.0;
    const int amplitude = recipe.noise * 255 / 100;
    for (int j = 0; j < height; ++j) {
        for (int i = 0; i < width; ++i) {
            const Rgb &p = blurred[size_t(j) * size_t(width) + size_t(i)];
            // Luminosity layer: the tint's luminosity with the hue and
            // saturation of the blurred picture, at its opacity.
            double r = p.r, g = p.g, b = p.b;
            SetLum(&r, &g, &b, tintLum);
            r = p.r + (r - p.r) * lumOpacity;
            g = p.g + (g - p.g) * lumOpacity;
            b = p.b + (b - p.b) * lumOpacity;
            // Colour layer: the tint's hue and saturation with the
            // luminosity below, at its opacity.
            double cr = tr, cg = tg, cb = tb;
            SetLum(&cr, &cg, &cb, Lum(r, g, b));
            r += (cr - r) * tintOpacity;
            g += (cg - g) * tintOpacity;
            b += (cb - b) * tintOpacity;
            int n = amplitude ? Noise(x + i, y + j, amplitude) : 0;
            Rgb c = { int(r + 0.5) + n, int(g + 0.5) + n, int(b + 0.5) + n };
            pixels[size_t(j) * size_t(width) + size_t(i)] = Opaque(c);
        }
    }
}

void ComposeOverBackdrop(UINT32 *pixels, int width, int height, POINT origin, const MARGINS *margins,
                         int material, BOOL dark)
{
    std::vector<UINT32> backdrop;
    if (margins) {
        backdrop.resize(size_t(width) * size_t(height));
        RenderMaterial(material, dark, origin.x, origin.y, width, height, backdrop.data());
    }
    bool whole = margins && (margins->cxLeftWidth < 0 || margins->cxRightWidth < 0 ||
                             margins->cyTopHeight < 0 || margins->cyBottomHeight < 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            UINT32 &p = pixels[size_t(y) * size_t(width) + size_t(x)];
            bool glass = false;
            if (margins) {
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
                UINT32 v = s + (d * (255 - a) + 127) / 255;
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
