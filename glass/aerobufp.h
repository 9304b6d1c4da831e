// Buffered paints on glass. Internal to the library.
#pragma once

#include <windows.h>
#include <uxtheme.h>

#include "aerosubc.h"
#include "aerosurf.h"

// A buffered paint: a kept 32-bit surface (aerosurf) drawn into instead of
// the target, copied to it at the end. It acts as the platform's buffered
// paint documents: the buffer DC's logical coordinates are the target's
// (a mirrored target's buffer is mirrored like it), it is clipped to the
// target rectangle, the target DC's clip region and, on a window's DC, the
// visible part of the client area, less the exclusion rectangle; with
// BPPF_ERASE every pixel starts as ARGB 0, without it the buffer holds an
// earlier paint's pixels.
struct GlassBuffer {
    GlassSurface *surface;
    HDC target;
    RECT rect;       // target coordinates
    RECT exclusion;  // target coordinates, when excluded
    BOOL excluded;
    BOOL mirrored;
};

// Buffered paint over rect on dc; flags are BP_PAINTPARAMS flags (BPPF_ERASE
// or 0), exclude may be NULL. Returns the buffer's DC, or NULL without a
// theme binding (no buffered painting), an empty rectangle or a surface.
HDC BeginGlassBuffer(const ThemeBinding *theme, HDC dc, const RECT *rect, DWORD paintFlags,
                     const RECT *exclude, GlassBuffer *buffer);
// Copies the buffer to its target (unless update is FALSE) outside the
// exclusion rectangle, and gives the surface back.
void EndGlassBuffer(GlassBuffer *buffer, BOOL update);
// The alpha byte of every pixel of rect (target coordinates, clipped to the
// buffer; NULL = all of it) set to alpha, the colour bytes left alone.
void SetGlassBufferAlpha(const GlassBuffer *buffer, const RECT *rect, BYTE alpha);
void MakeGlassBufferOpaque(const GlassBuffer *buffer, const RECT *rect);
// The control printed (WM_PRINTCLIENT with printFlags) over background into
// a buffer over rect on dc, made opaque: what it prints of itself on glass,
// and background where it prints nothing. FALSE when no buffer was had.
BOOL PrintControlOpaque(HWND control, const SubclassRecord *record, HDC dc, const RECT *rect,
                        HBRUSH background, UINT printFlags);
// The same for a renderer's own control, printed by the procedure below the
// library's at once: the print passes neither through the procedures above
// the library's nor through the library's own again.
BOOL PrintPreviousOpaque(const GlassMessageContext *ctx, HDC dc, const RECT *rect, HBRUSH background,
                         UINT printFlags);
// A control left to its stock look on glass (no theme opens for it): its
// print over the face colour within rect, made opaque; the print's colour
// requests are marked as asked (SR_ASKING_COLORS), so that no redraw
// follows. FALSE when a handler destroyed the control meanwhile.
BOOL PrintStockControlOpaque(const GlassMessageContext *ctx, HDC dc, const RECT *rect);
// PatBlt BLACKNESS over (0, 0, width, height) of client, then alpha 0 over paintRect.
void ClearGlassBuffer(const GlassBuffer *buffer, HDC bufferDc, const RECT *client, const RECT *paintRect);
// The client area drawn by draw into a transparent buffer over dc, cleared
// over paintRect first; FALSE when no buffer was had.
typedef void (*GlassBufferDrawer)(const GlassMessageContext *ctx, HTHEME hTheme, HDC bufferDc,
                                  const RECT *client);
BOOL DrawInGlassBuffer(const GlassMessageContext *ctx, HDC dc, const RECT *paintRect, HTHEME hTheme,
                       GlassBufferDrawer draw);

// The control printed with its frame (PRF_NONCLIENT) over white into a
// buffer over rect on dc, made opaque. framed grows *rect by a pixel on every
// side (it stays grown) and outlines it in black. Nothing is drawn without
// the control's record or its theme binding.
void PaintControlWithAlpha(HWND control, HDC dc, RECT *rect, BOOL framed);
// A WM_PAINT answered with the control's print over the paint rectangle, on
// the face colour where it prints nothing, made opaque (PrintControlOpaque);
// with the record's SR_FRAMED, PaintControlWithAlpha framed. Returns whether
// BeginPaint gave a DC.
BOOL PaintWindowWithAlpha(HWND control, const SubclassRecord *record);
