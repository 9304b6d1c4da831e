// Buffered paints on glass. Internal to the library.
#pragma once

#include <windows.h>
#include <uxtheme.h>

#include "aerosubc.h"

// Buffered paint over rect on dc (BPBF_TOPDOWNDIB); flags are BP_PAINTPARAMS
// flags (BPPF_ERASE or 0), exclude may be NULL. Returns the buffer and sets
// *bufferDc, or NULL with *bufferDc NULL.
HPAINTBUFFER BeginGlassBuffer(const ThemeBinding *theme, HDC dc, const RECT *rect, DWORD paintFlags,
                              const RECT *exclude, HDC *bufferDc);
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
void ClearGlassBuffer(const ThemeBinding *theme, HPAINTBUFFER buffer, HDC bufferDc, const RECT *client,
                      const RECT *paintRect);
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
