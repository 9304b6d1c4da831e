// Images on glass with their own alpha. Internal to the library.
#pragma once

#include <windows.h>
#include <commctrl.h>

// Image index of an image list at (x, y) with its own alpha (its mask for
// images without one); dimmed draws it grey at half its alpha.
void DrawImageListImage(HIMAGELIST images, int index, HDC dc, int x, int y, BOOL dimmed);

// A button's or static's image (an icon, or a bitmap drawn opaque): its size,
// and the image drawn at its own size with its top-left corner at (x, y).
BOOL GetControlImageSize(HANDLE image, BOOL icon, SIZE *size);
void DrawControlImage(HDC dc, HANDLE image, BOOL icon, int x, int y);
