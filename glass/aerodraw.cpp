// Drawing with alpha: colours, rectangle conversions, the theme's edit-border
// colour, and GDI+ outlines, lines, fills and dotted focus rectangles, which
// write real alpha on the 32-bit surfaces of buffered paints.
#include "aerodraw.h"

#include <objidl.h>
#include <gdiplus.h>

using namespace Gdiplus::DllExports;
using Gdiplus::GpGraphics;
using Gdiplus::GpPen;
using Gdiplus::GpSolidFill;

UINT32 ColorRefToArgb(COLORREF color)
{
    return 0xFF000000u | (UINT32(GetRValue(color)) << 16) | (UINT32(GetGValue(color)) << 8) |
           UINT32(GetBValue(color));
}

HBITMAP CreateArgbSection(HDC dc, int width, int height, void **bits)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    *bits = NULL;
    return CreateDIBSection(dc, &info, DIB_RGB_COLORS, bits, NULL, 0);
}

void ScreenRectToClient(HWND window, RECT *rect)
{
    POINT corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
    ScreenToClient(window, &corners[0]);
    ScreenToClient(window, &corners[1]);
    SetRect(rect, corners[0].x, corners[0].y, corners[1].x, corners[1].y);
}

void ClientRectToScreen(HWND window, RECT *rect)
{
    POINT corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
    ClientToScreen(window, &corners[0]);
    ClientToScreen(window, &corners[1]);
    SetRect(rect, corners[0].x, corners[0].y, corners[1].x, corners[1].y);
}

BOOL GetEditBorderColor(const ThemeBinding *theme, COLORREF *color)
{
    return GetThemeEditBorderColor(theme, L"Edit", color);
}

BOOL GetThemeEditBorderColor(const ThemeBinding *theme, LPCWSTR classList, COLORREF *color)
{
    // Opened on no window: opened on one, the "Edit" theme would become that
    // window's own (GetWindowTheme), which a control of another class then
    // draws its parts with (a date-time picker's button lost its arrow).
    HTHEME hTheme = theme ? theme->OpenThemeData(NULL, classList) : NULL;
    if (!hTheme)
        return FALSE;
    theme->GetThemeColor(hTheme, 5 /* EP_BACKGROUNDWITHBORDER */, 1 /* EBWBS_NORMAL */,
                         3801 /* TMT_BORDERCOLOR */, color);
    theme->CloseThemeData(hTheme);
    return TRUE;
}

// GDI+ takes a DC's coordinates without its layout. On a mirrored DC
// (LAYOUT_RTL, every DC of a WS_EX_LAYOUTRTL window and the buffers over
// them) the shape's points are therefore mapped to device pixels first, as
// GDI maps them, and the DC draws in device pixels until the matching
// EndDevicePixels. A rectangle's points are its two corners, right and
// bottom outside it. Returns the saved state, 0 when dc is not mirrored.
static int BeginDevicePixels(HDC dc, POINT *points, int count, BOOL rectangle)
{
    DWORD layout = GetLayout(dc);
    if (layout == GDI_ERROR || !(layout & LAYOUT_RTL))
        return 0;
    LPtoDP(dc, points, count);
    if (rectangle) {
        // Mirrored, logical x is device width - 1 - x: a rectangle's device
        // left is its right edge's point plus one.
        LONG left = points[1].x + 1;
        points[1].x = points[0].x + 1;
        points[0].x = left;
    }
    int saved = SaveDC(dc);
    SetLayout(dc, 0);
    SetMapMode(dc, MM_TEXT);
    SetWindowOrgEx(dc, 0, 0, NULL);
    SetViewportOrgEx(dc, 0, 0, NULL);
    return saved;
}

static void EndDevicePixels(HDC dc, int saved)
{
    if (saved)
        RestoreDC(dc, saved);
}

// A pen and a graphics object on dc for one stroke; FALSE when either
// cannot be created (nothing is then left to delete).
struct PenCanvas {
    GpPen *pen;
    GpGraphics *graphics;
};

static BOOL OpenPenCanvas(HDC dc, int dashStyle, UINT32 argb, float width, PenCanvas *canvas)
{
    canvas->pen = NULL;
    canvas->graphics = NULL;
    if (GdipCreatePen1(argb, width, Gdiplus::UnitWorld, &canvas->pen) != Gdiplus::Ok || !canvas->pen)
        return FALSE;
    GdipSetPenDashStyle(canvas->pen, static_cast<Gdiplus::DashStyle>(dashStyle));
    if (GdipCreateFromHDC(dc, &canvas->graphics) != Gdiplus::Ok || !canvas->graphics) {
        GdipDeletePen(canvas->pen);
        return FALSE;
    }
    return TRUE;
}

static void ClosePenCanvas(PenCanvas *canvas)
{
    GdipDeleteGraphics(canvas->graphics);
    GdipDeletePen(canvas->pen);
}

void DrawRectOutline(const RECT *rect, HDC dc, int dashStyle, UINT32 argb, float width)
{
    POINT corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
    int saved = BeginDevicePixels(dc, corners, 2, TRUE);
    PenCanvas canvas;
    if (OpenPenCanvas(dc, dashStyle, argb, width, &canvas)) {
        GdipDrawRectangleI(canvas.graphics, canvas.pen, corners[0].x, corners[0].y,
                           corners[1].x - corners[0].x - 1, corners[1].y - corners[0].y - 1);
        ClosePenCanvas(&canvas);
    }
    EndDevicePixels(dc, saved);
}

void DrawLine(const POINT *from, const POINT *to, HDC dc, int dashStyle, UINT32 argb, float width)
{
    POINT ends[2] = {*from, *to};
    int saved = BeginDevicePixels(dc, ends, 2, FALSE);
    PenCanvas canvas;
    if (OpenPenCanvas(dc, dashStyle, argb, width, &canvas)) {
        GdipDrawLineI(canvas.graphics, canvas.pen, ends[0].x, ends[0].y, ends[1].x, ends[1].y);
        ClosePenCanvas(&canvas);
    }
    EndDevicePixels(dc, saved);
}

void DrawSolidLine(const POINT *from, const POINT *to, HDC dc, UINT32 argb)
{
    DrawLine(from, to, dc, Gdiplus::DashStyleSolid, argb, 1.0f);
}

// A rectangle or the ellipse inscribed in it, filled with argb.
static void FillShapeSolid(const RECT *rect, HDC dc, UINT32 argb, BOOL ellipse)
{
    GpSolidFill *brush = NULL;
    if (GdipCreateSolidFill(argb, &brush) != Gdiplus::Ok || !brush)
        return;
    POINT corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
    int saved = BeginDevicePixels(dc, corners, 2, TRUE);
    GpGraphics *graphics = NULL;
    if (GdipCreateFromHDC(dc, &graphics) == Gdiplus::Ok && graphics) {
        INT width = corners[1].x - corners[0].x - 1, height = corners[1].y - corners[0].y - 1;
        if (ellipse)
            GdipFillEllipseI(graphics, brush, corners[0].x, corners[0].y, width, height);
        else
            GdipFillRectangleI(graphics, brush, corners[0].x, corners[0].y, width, height);
        GdipDeleteGraphics(graphics);
    }
    EndDevicePixels(dc, saved);
    GdipDeleteBrush(brush);
}

void FillRectSolid(const RECT *rect, HDC dc, UINT32 argb)
{
    FillShapeSolid(rect, dc, argb, FALSE);
}

void FillEllipseSolid(const RECT *rect, HDC dc, UINT32 argb)
{
    FillShapeSolid(rect, dc, argb, TRUE);
}

void DrawFocusRectDotted(const RECT *rect, HDC dc)
{
    DrawFocusRectDottedArgb(rect, dc, 0xFF000000u);
}

void DrawFocusRectDottedArgb(const RECT *rect, HDC dc, UINT32 argb)
{
    DrawRectOutline(rect, dc, Gdiplus::DashStyleDot, argb, 1.0f);
}
