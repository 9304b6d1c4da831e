// Reading a window back with alpha and composing it over the testbed's
// glass backdrop, as the desktop would show it.
#pragma once

#include <windows.h>
#include <uxtheme.h>

// The client area's pixels, alpha included: width * height top-down BGRA.
BOOL ReadWindowPixels(HWND window, int width, int height, UINT32 *pixels);
// What a window's transparent pixels show: classic glass, or one of
// Windows 11's materials (the window's system backdrop type, where the
// system has it).
enum BackdropMaterial {
    MATERIAL_GLASS = 0,
    MATERIAL_MICA = 1,
    MATERIAL_MICA_ALT = 2,
    MATERIAL_ACRYLIC = 3
};
// The desktop picture (a TestbedWallpaper) and classic glass's colour and
// intensity (per cent), for every later composition.
void SetDesktopWallpaper(int wallpaper);
void SetGlassColorization(COLORREF color, UINT intensity);
// The glass backdrop (a blurred, tinted desktop picture) over the screen
// rectangle (x, y, width, height), opaque.
void RenderBackdrop(int x, int y, int width, int height, UINT32 *pixels);
// A material in its light or dark variant over the screen rectangle,
// opaque; MATERIAL_GLASS is RenderBackdrop.
void RenderMaterial(int material, BOOL dark, int x, int y, int width, int height, UINT32 *pixels);
// Inside the glass of margins (NULL: no glass) the premultiplied pixels are
// laid over the material; elsewhere they are shown as painted. The result
// is opaque. origin is the client area's screen position.
void ComposeOverBackdrop(UINT32 *pixels, int width, int height, POINT origin, const MARGINS *margins,
                         int material, BOOL dark);
BOOL WriteRawPixels(const WCHAR *path, const UINT32 *pixels, int width, int height);
BOOL WritePngPixels(const WCHAR *path, const UINT32 *pixels, int width, int height);
