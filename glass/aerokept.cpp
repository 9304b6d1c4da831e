// Pictures kept between paints. The picture is the buffer's own pixels,
// alpha included, read and written in the buffer's DIB section, so that a
// kept copy is the drawn picture exactly.
#include "aerokept.h"

#include "aerosubc.h"

#include <string.h>

struct KeptPicture {
    size_t keySize;   // the fields, then the text with its terminator
    int width;
    int height;
    BYTE *key;        // within the same allocation, after the pixels
    UINT32 pixels[1];
};

void DescribeKeptFont(HFONT font, KeptFont *kept)
{
    ZeroMemory(kept, sizeof(*kept));
    kept->handle = font;
    if (font)
        GetObjectW(font, sizeof(kept->described), &kept->described);
}

// The top-left pixel of client in bufferDc's 32-bit surface, top-down as
// every glass buffer is asked for (BPBF_TOPDOWNDIB), and the length of the
// surface's rows in pixels; NULL when the surface is not one or client does
// not lie within it (a mirrored buffer is left alone).
static UINT32 *LocateClientPixels(HDC bufferDc, const RECT *client, int *rowPixels)
{
    int width = client->right - client->left;
    int height = client->bottom - client->top;
    if (width <= 0 || height <= 0 || GetLayout(bufferDc) != 0)
        return NULL;
    HGDIOBJ bitmap = GetCurrentObject(bufferDc, OBJ_BITMAP);
    DIBSECTION section;
    if (!bitmap || GetObjectW(bitmap, sizeof(section), &section) != sizeof(section) || !section.dsBm.bmBits ||
        section.dsBm.bmBitsPixel != 32)
        return NULL;
    POINT origin = { client->left, client->top };
    POINT corner = { client->right, client->bottom };
    if (!LPtoDP(bufferDc, &origin, 1) || !LPtoDP(bufferDc, &corner, 1))
        return NULL;
    // One logical pixel a device pixel, inside the surface.
    if (corner.x - origin.x != width || corner.y - origin.y != height || origin.x < 0 || origin.y < 0 ||
        corner.x > section.dsBm.bmWidth || corner.y > section.dsBm.bmHeight)
        return NULL;
    *rowPixels = section.dsBm.bmWidthBytes / 4;
    return static_cast<UINT32 *>(section.dsBm.bmBits) + size_t(origin.y) * size_t(*rowPixels) + origin.x;
}

static size_t KeySize(const KeptPictureKey *key)
{
    return key->fieldsSize + (key->text ? (wcslen(key->text) + 1) * sizeof(WCHAR) : 0);
}

static BOOL KeyMatches(const KeptPicture *kept, const KeptPictureKey *key)
{
    if (kept->keySize != KeySize(key) || memcmp(kept->key, key->fields, key->fieldsSize) != 0)
        return FALSE;
    return !key->text || memcmp(kept->key + key->fieldsSize, key->text, kept->keySize - key->fieldsSize) == 0;
}

BOOL DrawKeptPicture(const SubclassRecord *record, HDC bufferDc, const RECT *client, const KeptPictureKey *key)
{
    const KeptPicture *kept = record ? static_cast<const KeptPicture *>(record->keptPicture) : NULL;
    int width = client->right - client->left;
    int height = client->bottom - client->top;
    if (!kept || kept->width != width || kept->height != height || !KeyMatches(kept, key))
        return FALSE;
    int rowPixels = 0;
    GdiFlush();
    UINT32 *target = LocateClientPixels(bufferDc, client, &rowPixels);
    if (!target)
        return FALSE;
    for (int y = 0; y < height; y++)
        memcpy(target + size_t(y) * rowPixels, kept->pixels + size_t(y) * width, size_t(width) * 4);
    return TRUE;
}

void KeepPicture(SubclassRecord *record, HDC bufferDc, const RECT *client, const KeptPictureKey *key)
{
    if (!record)
        return;
    ForgetKeptPicture(record);
    // Only a whole picture is kept: none drawn through a clip that left out
    // part of the client area (a paint of part of it, a window over it).
    RECT clip, whole;
    if (GetClipBox(bufferDc, &clip) != SIMPLEREGION || !UnionRect(&whole, &clip, client) || !EqualRect(&whole, &clip))
        return;
    int rowPixels = 0;
    GdiFlush();
    const UINT32 *source = LocateClientPixels(bufferDc, client, &rowPixels);
    if (!source)
        return;
    int width = client->right - client->left;
    int height = client->bottom - client->top;
    size_t pixelBytes = size_t(width) * size_t(height) * 4;
    size_t keySize = KeySize(key);
    KeptPicture *kept = static_cast<KeptPicture *>(LocalAlloc(LMEM_FIXED, sizeof(KeptPicture) + pixelBytes + keySize));
    if (!kept)
        return;
    kept->keySize = keySize;
    kept->width = width;
    kept->height = height;
    kept->key = reinterpret_cast<BYTE *>(kept->pixels) + pixelBytes;
    memcpy(kept->key, key->fields, key->fieldsSize);
    if (key->text)
        memcpy(kept->key + key->fieldsSize, key->text, keySize - key->fieldsSize);
    for (int y = 0; y < height; y++)
        memcpy(kept->pixels + size_t(y) * width, source + size_t(y) * rowPixels, size_t(width) * 4);
    record->keptPicture = kept;
}

void ForgetKeptPicture(SubclassRecord *record)
{
    if (!record || !record->keptPicture)
        return;
    LocalFree(record->keptPicture);
    record->keptPicture = NULL;
}
