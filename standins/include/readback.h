// 32-bit top-down DIBs, and reading a rectangle of a device context back
// into 32-bit top-down BGRA, alpha included where the surface carries it.
#pragma once

#include <windows.h>
#include <string.h>

// A 32-bit top-down DIB section; *bits receives its pixels.
inline HBITMAP CreateTopDownDib(HDC reference, int width, int height, UINT32 **bits)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void *p = NULL;
    HBITMAP bitmap = CreateDIBSection(reference, &info, DIB_RGB_COLORS, &p, NULL, 0);
    *bits = static_cast<UINT32 *>(p);
    return bitmap;
}

inline BOOL ReadBackPixels(HDC source, int x, int y, int width, int height, UINT32 *pixels)
{
    if (!source || width <= 0 || height <= 0 || !pixels) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    UINT32 *bits = NULL;
    HBITMAP bitmap = CreateTopDownDib(source, width, height, &bits);
    HDC memoryDC = CreateCompatibleDC(source);
    BOOL ok = FALSE;
    if (bitmap && memoryDC) {
        HGDIOBJ old = SelectObject(memoryDC, bitmap);
        ok = BitBlt(memoryDC, 0, 0, width, height, source, x, y, SRCCOPY);
        GdiFlush();
        if (ok)
            memcpy(pixels, bits, size_t(width) * size_t(height) * sizeof(UINT32));
        SelectObject(memoryDC, old);
    }
    DWORD error = GetLastError();
    if (memoryDC)
        DeleteDC(memoryDC);
    if (bitmap)
        DeleteObject(bitmap);
    SetLastError(error);
    return ok;
}
