// 32-bit surfaces kept between paints.
//
// Each buffered paint and each frame read back wants a fresh memory DC and
// DIB section of the window's size; making them (and touching the new
// pages) costs more than most of what is drawn into them. A thread with a
// glass dialog therefore keeps a few, matched by exact size, the least
// recently used given up first, at most KEPT_PIXEL_LIMIT pixels in all.
// Nothing is shared between threads, and a thread without a glass dialog
// keeps nothing.
#include "aerosurf.h"

#include "aerodraw.h"

static const int KEPT_SURFACES = 4;
static const long long KEPT_PIXEL_LIMIT = 1024 * 1024;  // 4 MB a thread

struct KeptSurfaces {
    GlassSurface slots[KEPT_SURFACES];
    int holders;
    UINT32 clock;
};

static thread_local KeptSurfaces t_kept;

static BOOL CreateSurface(GlassSurface *surface, int width, int height)
{
    ZeroMemory(surface, sizeof(*surface));
    surface->dc = CreateCompatibleDC(NULL);
    if (!surface->dc)
        return FALSE;
    void *bits = NULL;
    surface->bitmap = CreateArgbSection(surface->dc, width, height, &bits);
    if (!surface->bitmap || !bits) {
        if (surface->bitmap)
            DeleteObject(surface->bitmap);
        DeleteDC(surface->dc);
        ZeroMemory(surface, sizeof(*surface));
        return FALSE;
    }
    surface->previous = SelectObject(surface->dc, surface->bitmap);
    surface->bits = static_cast<UINT32 *>(bits);
    surface->width = width;
    surface->height = height;
    return TRUE;
}

static void DestroySurface(GlassSurface *surface)
{
    if (!surface->dc)
        return;
    SelectObject(surface->dc, surface->previous);
    DeleteObject(surface->bitmap);
    DeleteDC(surface->dc);
    ZeroMemory(surface, sizeof(*surface));
}

static long long KeptPixels()
{
    long long pixels = 0;
    for (const GlassSurface &slot : t_kept.slots)
        pixels += (long long)slot.width * slot.height;
    return pixels;
}

// An empty slot for a surface of pixels more, the least recently used idle
// surfaces freed to make room; NULL when the taken ones leave none.
static GlassSurface *MakeRoom(long long pixels)
{
    if (pixels > KEPT_PIXEL_LIMIT)
        return NULL;
    for (;;) {
        GlassSurface *empty = NULL;
        GlassSurface *oldest = NULL;
        for (GlassSurface &slot : t_kept.slots) {
            if (!slot.dc && !empty)
                empty = &slot;
            else if (slot.dc && !slot.taken && (!oldest || slot.lastUse < oldest->lastUse))
                oldest = &slot;
        }
        if (empty && KeptPixels() + pixels <= KEPT_PIXEL_LIMIT)
            return empty;
        if (!oldest)
            return NULL;
        DestroySurface(oldest);
    }
}

static GlassSurface *Take(GlassSurface *surface)
{
    surface->taken = TRUE;
    surface->lastUse = ++t_kept.clock;
    surface->savedState = SaveDC(surface->dc);
    return surface;
}

GlassSurface *TakeGlassSurface(int width, int height)
{
    if (width <= 0 || height <= 0)
        return NULL;
    if (t_kept.holders > 0) {
        for (GlassSurface &slot : t_kept.slots) {
            if (slot.dc && !slot.taken && slot.width == width && slot.height == height)
                return Take(&slot);
        }
        GlassSurface *slot = MakeRoom((long long)width * height);
        if (slot && CreateSurface(slot, width, height)) {
            slot->kept = TRUE;
            return Take(slot);
        }
    }
    // Not kept: made for this use alone.
    GlassSurface *single = static_cast<GlassSurface *>(LocalAlloc(LPTR, sizeof(GlassSurface)));
    if (!single)
        return NULL;
    if (!CreateSurface(single, width, height)) {
        LocalFree(single);
        return NULL;
    }
    return Take(single);
}

void GiveBackGlassSurface(GlassSurface *surface)
{
    if (!surface)
        return;
    if (surface->savedState)
        RestoreDC(surface->dc, surface->savedState);
    surface->savedState = 0;
    surface->taken = FALSE;
    if (!surface->kept) {
        DestroySurface(surface);
        LocalFree(surface);
    } else if (t_kept.holders <= 0) {
        DestroySurface(surface);
    }
}

void HoldGlassSurfaces()
{
    t_kept.holders++;
}

void ReleaseGlassSurfaces()
{
    if (t_kept.holders > 0)
        t_kept.holders--;
    if (t_kept.holders > 0)
        return;
    // A surface taken now (a paint under way) is freed when given back.
    for (GlassSurface &slot : t_kept.slots) {
        if (slot.dc && !slot.taken)
            DestroySurface(&slot);
    }
}

int CountKeptGlassSurfaces()
{
    int count = 0;
    for (const GlassSurface &slot : t_kept.slots)
        count += slot.dc != NULL;
    return count;
}
