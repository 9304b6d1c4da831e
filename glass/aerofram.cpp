// Frames on glass, and client areas made opaque as they are.
//
// A control draws its border and scroll bars with GDI, which leaves alpha 0
// on glass, and GDI+ on a window's device context does not write alpha
// either. The frame helpers therefore read the control's window area back
// into a 32-bit surface, set the pixels they own there and copy them back
// with alpha, clipped to what they own.
#include "aerofram.h"

#include "aerodpi.h"
#include "aerodraw.h"
#include "aerosurf.h"
#include "aerowthm.h"

struct FrameSurface {
    HDC windowDc;
    DWORD layout;  // the window DC's own, put back before it is released
    GlassSurface *kept;
    HDC memoryDc;
    UINT32 *bits;
    int width;
    int height;
};

// The control's window rectangle as it is on screen now, in a top-down
// 32-bit surface (window coordinates, left to right as on the screen: a
// mirrored window's DC is read and written with its layout off, so that no
// copy reflects it). FALSE when any step fails.
static void ReleaseWindowDc(HWND control, FrameSurface *surface)
{
    if (surface->layout != GDI_ERROR && surface->layout != 0)
        SetLayout(surface->windowDc, surface->layout);
    ReleaseDC(control, surface->windowDc);
}

static BOOL OpenFrameSurface(HWND control, FrameSurface *surface)
{
    ZeroMemory(surface, sizeof(*surface));
    RECT window;
    if (!GetWindowRect(control, &window))
        return FALSE;
    surface->width = window.right - window.left;
    surface->height = window.bottom - window.top;
    if (surface->width <= 0 || surface->height <= 0)
        return FALSE;
    surface->windowDc = GetWindowDC(control);
    if (!surface->windowDc)
        return FALSE;
    surface->layout = GetLayout(surface->windowDc);
    if (surface->layout != GDI_ERROR && surface->layout != 0)
        SetLayout(surface->windowDc, 0);
    surface->kept = TakeGlassSurface(surface->width, surface->height);
    if (!surface->kept) {
        ReleaseWindowDc(control, surface);
        return FALSE;
    }
    surface->memoryDc = surface->kept->dc;
    surface->bits = surface->kept->bits;
    BitBlt(surface->memoryDc, 0, 0, surface->width, surface->height, surface->windowDc, 0, 0, SRCCOPY);
    GdiFlush();
    return TRUE;
}

// Copies the surface back onto the window where clip (window coordinates;
// consumed) allows, and gives it back.
static void CloseFrameSurface(HWND control, FrameSurface *surface, HRGN clip)
{
    GdiFlush();
    if (clip) {
        SelectClipRgn(surface->windowDc, clip);
        BitBlt(surface->windowDc, 0, 0, surface->width, surface->height, surface->memoryDc, 0, 0, SRCCOPY);
        DeleteObject(clip);
    }
    GiveBackGlassSurface(surface->kept);
    ReleaseWindowDc(control, surface);
}

// The region of a rectangle less an inner one, or NULL.
static HRGN CreateRingRegion(const RECT *outer, const RECT *inner)
{
    HRGN ring = CreateRectRgnIndirect(outer);
    HRGN hole = CreateRectRgnIndirect(inner);
    if (ring && hole)
        CombineRgn(ring, ring, hole, RGN_DIFF);
    if (hole)
        DeleteObject(hole);
    return ring;
}

// argb (straight alpha) laid over a premultiplied pixel.
static UINT32 BlendOver(UINT32 pixel, UINT32 argb)
{
    UINT32 alpha = argb >> 24;
    UINT32 result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        UINT32 source = shift == 24 ? alpha : (((argb >> shift) & 0xFF) * alpha + 127) / 255;
        UINT32 target = (pixel >> shift) & 0xFF;
        result |= (source + (target * (255 - alpha) + 127) / 255) << shift;
    }
    return result;
}

// The rings of the surface's edge, width pixels deep, blended with argb.
static void OutlineSurface(FrameSurface *surface, UINT32 argb, int width)
{
    int w = surface->width, h = surface->height;
    for (int y = 0; y < h; y++) {
        UINT32 *row = surface->bits + size_t(y) * w;
        BOOL edgeRow = y < width || y >= h - width;
        for (int x = 0; x < w; x++) {
            if (edgeRow || x < width || x >= w - width)
                row[x] = BlendOver(row[x], argb);
        }
    }
}

// How deep the library's border ring is: the platform's border width at the
// control's DPI.
static int GetBorderRingWidth(HWND control, const SubclassRecord *record)
{
    int width = GetGlassSystemMetric(SM_CXBORDER, GetGlassWindowDpi(control, record));
    return width > 0 ? width : 1;
}

// The theme's edit-border colour for a client-edge control, opaque (black
// without an "Edit" theme); FALSE without WS_EX_CLIENTEDGE. Asked of the
// theme once and kept in the record until the theme changes.
static BOOL GetClientEdgeArgb(HWND control, const SubclassRecord *record, UINT32 *argb)
{
    if (!(GetWindowLongPtrW(control, GWL_EXSTYLE) & WS_EX_CLIENTEDGE))
        return FALSE;
    if (record && record->edgeArgbKnown) {
        *argb = record->edgeArgb;
        return TRUE;
    }
    COLORREF color = 0;
    const ThemeBinding *theme = record ? record->theme : NULL;
    LPCWSTR edgeClass = GetClientEdgeThemeClass(record);
    if (!GetThemeEditBorderColor(theme, edgeClass, &color) && edgeClass != GetClientEdgeThemeClass(NULL))
        GetEditBorderColor(theme, &color);
    *argb = ColorRefToArgb(color);
    if (record) {
        record->edgeArgb = *argb;
        record->edgeArgbKnown = TRUE;
    }
    return TRUE;
}

void DrawControlBorder(HWND control, UINT32 argb)
{
    if (!GetParent(control))
        return;
    FrameSurface surface;
    if (!OpenFrameSurface(control, &surface))
        return;
    int ring = GetBorderRingWidth(control, GetSubclassRecord(control));
    OutlineSurface(&surface, argb, ring);
    RECT outer = {0, 0, surface.width, surface.height};
    RECT inner = outer;
    InflateRect(&inner, -ring, -ring);
    CloseFrameSurface(control, &surface, CreateRingRegion(&outer, &inner));
}

void DrawClientEdgeBorder(HWND control, const SubclassRecord *record)
{
    UINT32 argb;
    if (GetClientEdgeArgb(control, record, &argb))
        DrawControlBorder(control, argb);
}

// The window rectangle and the client rectangle within it, both in window
// coordinates as on the screen (the window's top left is 0, 0; a mirrored
// window's scroll bar on the left is left of its client area).
static BOOL GetClientRectInWindow(HWND control, RECT *window, RECT *client)
{
    // Two points mapped from a mirrored window are taken as a rectangle and
    // kept left of right: the client rectangle on the screen either way.
    // (GetWindowInfo gives the same, and under Wine asks the server for the
    // active window too.)
    if (!GetWindowRect(control, window) || !GetClientRect(control, client))
        return FALSE;
    SetLastError(ERROR_SUCCESS);
    if (!MapWindowPoints(control, NULL, reinterpret_cast<POINT *>(client), 2) && GetLastError() != ERROR_SUCCESS)
        return FALSE;
    OffsetRect(client, -window->left, -window->top);
    OffsetRect(window, -window->left, -window->top);
    return TRUE;
}

void DrawGlassFrame(HWND control, const SubclassRecord *record)
{
    if (!IsRecordCompositionEnabled(record) || !IsWindowVisible(control))
        return;
    // A client area as large as the window leaves no frame; this is known
    // without the window information (under Wine a focus query).
    RECT window, client;
    if (!GetWindowRect(control, &window) || !GetClientRect(control, &client) ||
        (window.right - window.left == client.right && window.bottom - window.top == client.bottom))
        return;
    if (!GetClientRectInWindow(control, &window, &client) || EqualRect(&client, &window))
        return;
    FrameSurface surface;
    if (!OpenFrameSurface(control, &surface))
        return;
    for (int y = 0; y < surface.height; y++) {
        UINT32 *row = surface.bits + size_t(y) * surface.width;
        BOOL clientRow = y >= client.top && y < client.bottom;
        for (int x = 0; x < surface.width; x++) {
            // A client row's pixels between its edges are the client's.
            if (clientRow && x == client.left && client.right > x)
                x = client.right;
            if (x < surface.width)
                row[x] |= 0xFF000000u;
        }
    }
    UINT32 edge;
    if (GetClientEdgeArgb(control, record, &edge))
        OutlineSurface(&surface, edge, GetBorderRingWidth(control, record));
    CloseFrameSurface(control, &surface, CreateRingRegion(&window, &client));
}

BOOL PaintsControlFrame(UINT message)
{
    switch (message) {
    case WM_NCPAINT:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
    case WM_NCMOUSEMOVE:
    case WM_NCMOUSELEAVE:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONUP:
    case WM_NCLBUTTONDBLCLK:
    case WM_ENABLE:
        return TRUE;
    default:
        return FALSE;
    }
}

LRESULT PassWithGlassFrame(const GlassMessageContext *ctx, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = PassToPrevious(ctx, message, wParam, lParam);
    if (PaintsControlFrame(message) && IsWindow(ctx->window))
        DrawGlassFrame(ctx->window, GetSubclassRecord(ctx->window));
    return result;
}

void MakeClientOpaque(HWND window)
{
    MakeClientPartOpaque(window, NULL);
}

void MakeClientPartOpaque(HWND window, const RECT *part)
{
    RECT area, client;
    if (!IsWindowVisible(window) || !GetClientRectInWindow(window, &area, &client) || IsRectEmpty(&client))
        return;
    if (part) {
        // Client coordinates run from the right edge in a mirrored window.
        RECT inWindow = *part;
        if (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) {
            LONG width = client.right - client.left;
            inWindow.left = width - part->right;
            inWindow.right = width - part->left;
        }
        OffsetRect(&inWindow, client.left, client.top);
        if (!IntersectRect(&client, &client, &inWindow))
            return;
    }
    BOOL caretHidden = HideCaret(window);
    FrameSurface surface;
    if (OpenFrameSurface(window, &surface)) {
        for (int y = client.top; y < client.bottom && y < surface.height; y++) {
            UINT32 *row = surface.bits + size_t(y) * surface.width;
            for (int x = client.left; x < client.right && x < surface.width; x++)
                row[x] |= 0xFF000000u;
        }
        CloseFrameSurface(window, &surface, CreateRectRgnIndirect(&client));
    }
    if (caretHidden)
        ShowCaret(window);
}
