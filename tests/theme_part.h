// A theme part drawn alone, for tests that tell from a capture which part and
// state a renderer drew.
#pragma once

#include <windows.h>

#include "aerosubc.h"
#include "glasstest.h"

// The part of themeClass in state, drawn over clear pixels into a 32-bit
// surface of w x h; empty when the theme or the surface is missing.
inline glasstest::Pixels ThemePartAlone(HWND control, const wchar_t *themeClass, int part, int state, int w,
                                        int h)
{
    glasstest::Pixels pixels;
    ThemeBinding theme;
    if (!theme.Load())
        return pixels;
    HTHEME hTheme = theme.OpenThemeData(control, themeClass);
    if (!hTheme)
        return pixels;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void *bits = NULL;
    HDC dc = CreateCompatibleDC(NULL);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, NULL, 0);
    if (bitmap) {
        HGDIOBJ old = SelectObject(dc, bitmap);
        ZeroMemory(bits, size_t(w) * size_t(h) * 4);
        RECT rect = { 0, 0, w, h };
        theme.DrawThemeBackground(hTheme, dc, part, state, &rect, NULL);
        GdiFlush();
        pixels.width = w;
        pixels.height = h;
        const UINT32 *p = static_cast<const UINT32 *>(bits);
        pixels.data.assign(p, p + size_t(w) * size_t(h));
        SelectObject(dc, old);
        DeleteObject(bitmap);
    }
    DeleteDC(dc);
    theme.CloseThemeData(hTheme);
    return pixels;
}

// The true width of a part of themeClass for control (state 1); fallback
// when the theme gives none.
inline int ThemePartTrueWidth(HWND control, const wchar_t *themeClass, int part, int fallback)
{
    SIZE size = { fallback, fallback };
    ThemeBinding theme;
    if (theme.Load()) {
        HTHEME hTheme = theme.OpenThemeData(control, themeClass);
        if (hTheme) {
            theme.GetThemePartSize(hTheme, NULL, part, 1, NULL, TS_TRUE, &size);
            theme.CloseThemeData(hTheme);
        }
    }
    return int(size.cx);
}
