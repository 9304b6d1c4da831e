// Drawing with alpha: colours, rectangle conversions, the theme's edit-border
// colour, and GDI+ outlines, lines, fills and dotted focus rectangles. GDI+
// writes real alpha on the 32-bit surfaces of buffered paints, which plain
// GDI does not; every colour these take is therefore an ARGB value.
// Internal to the library.
#pragma once

#include <windows.h>

#include "aeroglss.h"

// COLORREF 0x00BBGGRR to opaque ARGB 0xFFRRGGBB.
UINT32 ColorRefToArgb(COLORREF color);

// A top-down 32-bit DIB section of width by height pixels, its pixels at
// *bits; NULL (and *bits NULL) when it cannot be made.
HBITMAP CreateArgbSection(HDC dc, int width, int height, void **bits);

void ScreenRectToClient(HWND window, RECT *rect);
void ClientRectToScreen(HWND window, RECT *rect);

// The "Edit" theme's border colour; FALSE (color untouched) without the theme.
BOOL GetEditBorderColor(const ThemeBinding *theme, COLORREF *color);
// The same from classList, an edit's class ("Edit" or a variant of it),
// opened without a window.
BOOL GetThemeEditBorderColor(const ThemeBinding *theme, LPCWSTR classList, COLORREF *color);

// dashStyle is a Gdiplus::DashStyle.
void DrawRectOutline(const RECT *rect, HDC dc, int dashStyle, UINT32 argb, float width);
void DrawLine(const POINT *from, const POINT *to, HDC dc, int dashStyle, UINT32 argb, float width);
void DrawSolidLine(const POINT *from, const POINT *to, HDC dc, UINT32 argb);
void FillRectSolid(const RECT *rect, HDC dc, UINT32 argb);
// The ellipse inscribed in rect, filled with argb (straight alpha).
void FillEllipseSolid(const RECT *rect, HDC dc, UINT32 argb);
void DrawFocusRectDotted(const RECT *rect, HDC dc);
// The same dotted frame in another colour (a focus cue on a dark backdrop).
void DrawFocusRectDottedArgb(const RECT *rect, HDC dc, UINT32 argb);
