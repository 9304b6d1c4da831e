// Images on glass with their own alpha. Internal to the library.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "aeroglss.h"

// Image index of an image list at (x, y) with its own alpha (its mask for
// images without one); dimmed draws it grey at half its alpha.
void DrawImageListImage(HIMAGELIST images, int index, HDC dc, int x, int y, BOOL dimmed);

// A button's or static's image (an icon, or a bitmap drawn opaque): its size,
// and the image drawn at its own size with its top-left corner at (x, y).
BOOL GetControlImageSize(HANDLE image, BOOL icon, SIZE *size);
void DrawControlImage(HDC dc, HANDLE image, BOOL icon, int x, int y);

// The shape a theme part draws centred in rect, in argb: its coverage
// doubled, so that a glyph the theme draws partly transparent (its core
// included) comes out opaque, with soft edges. The part is drawn into a
// surface spill pixels wider than rect on each side, for a glyph wider than
// rect. FALSE, nothing drawn, when the part inks nothing.
BOOL DrawThemePartShape(const ThemeBinding *theme, HTHEME hTheme, HDC dc, int partId, int stateId, const RECT *rect,
                        int spill, UINT32 argb);
