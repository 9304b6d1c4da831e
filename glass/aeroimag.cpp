// Images on glass with their own alpha: an image list's images (dimmed for
// a disabled item) and the icons and bitmaps of buttons and statics, drawn
// through GDI+ cached bitmaps.
#include "aeroimag.h"

#include "aerodraw.h"

#include <objidl.h>
#include <gdiplus.h>

using namespace Gdiplus::DllExports;
using Gdiplus::GpBitmap;
using Gdiplus::GpCachedBitmap;
using Gdiplus::GpGraphics;

// Grey at half its alpha, as a disabled control shows an image.
static void DimBitmap(GpBitmap *bitmap)
{
    // The sizes start at zero so that a failed query leaves an empty area instead of random
    // bounds.
    UINT width = 0, height = 0;
    GdipGetImageWidth(bitmap, &width);
    GdipGetImageHeight(bitmap, &height);
    Gdiplus::GpRect area(0, 0, static_cast<INT>(width), static_cast<INT>(height));
    Gdiplus::BitmapData data;
    // If the lock fails, the bitmap stays as it was and the caller still draws it, undimmed.
    if (GdipBitmapLockBits(bitmap, &area, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeWrite,
                           PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        return;
    for (UINT y = 0; y < height; y++) {
        // Stride counts bytes, so the row is found on a byte pointer before the cast to pixels.
        UINT32 *row = reinterpret_cast<UINT32 *>(static_cast<BYTE *>(data.Scan0) + y * data.Stride);
        for (UINT x = 0; x < width; x++) {
            UINT32 p = row[x];
            // The weights add up to 100, so white stays 255 and pure red becomes 7650 / 100 = 76.
            UINT32 grey = ((p >> 16 & 0xFF) * 30 + (p >> 8 & 0xFF) * 59 + (p & 0xFF) * 11) / 100;
            // Shifting by 25 drops the lowest alpha bit and so halves it: 255 becomes 127. This
            // format holds straight alpha, so the grey need not be scaled to match.
            row[x] = ((p >> 25) << 24) | grey << 16 | grey << 8 | grey;
        }
    }
    // Unlocking is what commits the changed pixels to the bitmap.
    GdipBitmapUnlockBits(bitmap, &data);
}

// Draws bitmap at its own size with its alpha, then disposes of it.
static void DrawAndDisposeBitmap(HDC dc, GpBitmap *bitmap, int x, int y)
{
    GpGraphics *graphics = NULL;
    if (GdipCreateFromHDC(dc, &graphics) == Gdiplus::Ok && graphics) {
        // Stays NULL when the cached bitmap cannot be made; the image is then skipped, but the
        // clean-up below still runs.
        GpCachedBitmap *cached = NULL;
        GdipCreateCachedBitmap(bitmap, graphics, &cached);
        if (cached) {
            GdipDrawCachedBitmap(graphics, cached, x, y);
            GdipDeleteCachedBitmap(cached);
        }
        GdipDeleteGraphics(graphics);
    }
    // Runs on every path, so callers hand the bitmap over and must not use it afterwards.
    GdipDisposeImage(bitmap);
}

// GDI+ must be running already. Without it no bitmap is created, and the function returns with
// nothing drawn.
void DrawImageListImage(HIMAGELIST images, int index, HDC dc, int x, int y, BOOL dimmed)
{
    HICON icon = ImageList_GetIcon(images, index, ILD_NORMAL);
    if (!icon)
        return;
    GpBitmap *bitmap = NULL;
    GdipCreateBitmapFromHICON(icon, &bitmap);
    // ImageList_GetIcon makes a new icon that belongs to the caller. The bitmap has its own
    // pixels, so the icon can go before the drawing.
    DestroyIcon(icon);
    if (!bitmap)
        return;
    if (dimmed)
        DimBitmap(bitmap);
    DrawAndDisposeBitmap(dc, bitmap, x, y);
}

BOOL GetControlImageSize(HANDLE image, BOOL icon, SIZE *size)
{
    BITMAP info;
    if (!icon) {
        if (!GetObjectW(image, sizeof(info), &info))
            return FALSE;
        size->cx = info.bmWidth;
        // A negative height marks a top-down bitmap; callers get the plain size.
        size->cy = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
        return TRUE;
    }
    ICONINFO iconInfo;
    if (!GetIconInfo(static_cast<HICON>(image), &iconInfo))
        return FALSE;
    BOOL known = FALSE;
    // A colour bitmap has the icon's real height, so it is preferred to the mask.
    if (iconInfo.hbmColor && GetObjectW(iconInfo.hbmColor, sizeof(info), &info)) {
        size->cx = info.bmWidth;
        size->cy = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
        known = TRUE;
    } else if (iconInfo.hbmMask && GetObjectW(iconInfo.hbmMask, sizeof(info), &info)) {
        // A monochrome icon's mask holds the AND and XOR halves.
        size->cx = info.bmWidth;
        // A 32 by 32 monochrome icon has a mask 64 rows high, which gives 32.
        size->cy = (info.bmHeight < 0 ? -info.bmHeight : info.bmHeight) / 2;
        known = TRUE;
    }
    // GetIconInfo creates both bitmaps for the caller, so they are deleted even when no size was
    // found. The icon itself is left alone.
    if (iconInfo.hbmColor)
        DeleteObject(iconInfo.hbmColor);
    if (iconInfo.hbmMask)
        DeleteObject(iconInfo.hbmMask);
    return known;
}

// The image stays the caller's; only the GDI+ bitmap made from it is disposed of.
void DrawControlImage(HDC dc, HANDLE image, BOOL icon, int x, int y)
{
    GpBitmap *bitmap = NULL;
    if (icon)
        GdipCreateBitmapFromHICON(static_cast<HICON>(image), &bitmap);
    else
        GdipCreateBitmapFromHBITMAP(static_cast<HBITMAP>(image), NULL, &bitmap);
    if (!bitmap)
        return;
    DrawAndDisposeBitmap(dc, bitmap, x, y);
}

// One channel of argb, premultiplied by alpha.
static UINT32 PremultipliedChannel(UINT32 argb, int shift, UINT32 alpha)
{
    // A channel of 200 at alpha 128 gives 200 * 128 / 255 = 100, put back at its own place in the
    // pixel.
    return ((argb >> shift & 0xFF) * alpha / 255) << shift;
}

BOOL DrawThemePartShape(const ThemeBinding *theme, HTHEME hTheme, HDC dc, int partId, int stateId, const RECT *rect,
                        int spill, UINT32 argb)
{
    // Only the width grows: a rect 10 wide with a spill of 3 gives a surface 16 wide, blended from
    // 3 pixels left of rect.
    int width = rect->right - rect->left + 2 * spill;
    int height = rect->bottom - rect->top;
    if (width <= 0 || height <= 0)
        return FALSE;
    HDC memory = CreateCompatibleDC(dc);
    void *bits = NULL;
    HBITMAP section = memory ? CreateArgbSection(dc, width, height, &bits) : NULL;
    BOOL inked = FALSE;
    if (section) {
        HGDIOBJ previous = SelectObject(memory, section);
        const RECT surface = {0, 0, width, height};
        theme->DrawThemeBackground(hTheme, memory, partId, stateId, &surface, NULL);
        // GDI may batch its drawing, so it has to be finished before the section's bits are read
        // directly.
        GdiFlush();
        UINT32 *pixels = static_cast<UINT32 *>(bits);
        for (size_t i = 0; i < size_t(width) * size_t(height); i++) {
            UINT32 alpha = pixels[i] >> 24;
            if (!alpha)
                continue;
            inked = TRUE;
            // Alpha 60 becomes 120 and 127 becomes 254; from 128 on it is held at 255, so it
            // cannot overflow into the colour. The theme's own colours are discarded, and only its
            // coverage is used.
            alpha = alpha >= 128 ? 255 : 2 * alpha;
            pixels[i] = alpha << 24 | PremultipliedChannel(argb, 16, alpha) | PremultipliedChannel(argb, 8, alpha) |
                        PremultipliedChannel(argb, 0, alpha);
        }
        if (inked) {
            // AC_SRC_ALPHA expects premultiplied colour, which is why the loop scales each channel
            // by the new alpha.
            BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
            GdiAlphaBlend(dc, rect->left - spill, rect->top, width, height, memory, 0, 0, width, height, blend);
        }
        // A bitmap still selected into a device context cannot be deleted, so the previous one
        // goes back first.
        SelectObject(memory, previous);
        DeleteObject(section);
    }
    if (memory)
        DeleteDC(memory);
    // Also FALSE when the memory context or the surface could not be created.
    return inked;
}
