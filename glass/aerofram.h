// Frames on glass: a control's border, scroll bars and client edge made
// opaque after the control's own GDI painting, and a client area made opaque
// as it is. Internal to the library.
#pragma once

#include <windows.h>

#include "aerosubc.h"

// argb (straight alpha) laid over the control's outermost ring of pixels
// (as deep as the platform's border, SM_CXBORDER at the control's DPI), on
// its window; DrawClientEdgeBorder is it in the theme's edit-border
// colour, for WS_EX_CLIENTEDGE controls only.
void DrawControlBorder(HWND control, UINT32 argb);
void DrawClientEdgeBorder(HWND control, const SubclassRecord *record);

// The frame of a taken-over control on glass, while composition is on: what
// the control's own non-client painting left on screen (borders, scroll
// bars, size box) made opaque as it is, and a client edge's outermost ring
// in the theme's edit-border colour. Renderers call it after every paint
// path that can draw the frame: their own paint, the non-client paint,
// scrolling and deferred redraws.
void DrawGlassFrame(HWND control, const SubclassRecord *record);
// Whether the control's own handling of message may draw its frame: the
// non-client paint, scrolling, the scroll bars' mouse tracking, enabling.
BOOL PaintsControlFrame(UINT message);
// The message to the previous procedure; then, when it may have drawn the
// frame, DrawGlassFrame.
LRESULT PassWithGlassFrame(const GlassMessageContext *ctx, UINT message, WPARAM wParam, LPARAM lParam);

// For controls that paint with GDI and cannot be printed, or paint outside
// WM_PAINT: what the visible window shows in its client area, read back as
// DrawGlassFrame reads its frame and written again with alpha 255. The
// caret, when the window has it, is hidden meanwhile.
void MakeClientOpaque(HWND window);
// The same for part of the client area (client coordinates).
void MakeClientPartOpaque(HWND window, const RECT *part);
