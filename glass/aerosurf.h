// 32-bit surfaces kept between paints: a few a thread, while the thread has
// a glass dialog. Internal to the library.
#pragma once

#include <windows.h>

// A top-down 32-bit DIB section selected into a memory DC of its own.
struct GlassSurface {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ previous;  // the DC's own bitmap, put back before the DC is deleted
    UINT32 *bits;      // width pixels a row, no padding
    int width;
    int height;
    int savedState;    // SaveDC of the DC while the surface is taken
    BOOL taken;
    BOOL kept;         // one of the thread's kept surfaces, not freed when given back
    UINT32 lastUse;
};

// A surface of exactly width x height for the caller alone until it gives
// it back; its pixels are what its last user left (not cleared). The DC's
// state at the taking (no clip, origins 0, layout 0, stock objects) is
// restored when it is given back. NULL when none can be made.
GlassSurface *TakeGlassSurface(int width, int height);
// Gives the surface back: kept for the next caller of its size while the
// thread holds its surfaces, freed otherwise.
void GiveBackGlassSurface(GlassSurface *surface);

// A glass dialog of this thread begins (its buffered painting starts) or
// ends; surfaces are kept while at least one holds them, and freed with the
// last release.
void HoldGlassSurfaces();
void ReleaseGlassSurfaces();
// The surfaces this thread keeps, taken or not (for tests).
int CountKeptGlassSurfaces();
