// Reading a window back with alpha and composing it over the testbed's
// glass backdrop, as the desktop would show it.
#pragma once

#include <windows.h>
#include <uxtheme.h>

// The client area's pixels, alpha included: width * height top-down BGRA.
BOOL ReadWindowPixels(HWND window, int width, int height, UINT32 *pixels);
// The glass backdrop (a blurred, tinted desktop picture) over the screen
// rectangle (x, y, width, height), opaque.
void RenderBackdrop(int x, int y, int width, int height, UINT32 *pixels);
// Inside the glass of margins (NULL: no glass) the premultiplied pixels are
// laid over the backdrop; elsewhere they are shown as painted. The result
// is opaque. origin is the client area's screen position.
void ComposeOverBackdrop(UINT32 *pixels, int width, int height, POINT origin, const MARGINS *margins);
BOOL WriteRawPixels(const WCHAR *path, const UINT32 *pixels, int width, int height);
BOOL WritePngPixels(const WCHAR *path, const UINT32 *pixels, int width, int height);
