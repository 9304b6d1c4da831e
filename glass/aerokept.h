// Pictures kept between paints: what a renderer drew into its buffer over
// the whole client area, kept in the control's record with everything it was
// drawn from, and copied into the next buffer while that stays the same.
// Internal to the library.
#pragma once

#include <windows.h>

struct SubclassRecord;

// What a picture is drawn from, compared byte for byte: a renderer's own
// structure (zero-filled first, so that padding compares too) and a text.
struct KeptPictureKey {
    const void *fields;
    size_t fieldsSize;
    LPCWSTR text;   // may be NULL
};

// The font selected into dc, for a key: its handle and what it describes.
struct KeptFont {
    HFONT handle;
    LOGFONTW described;
};
void DescribeKeptFont(HFONT font, KeptFont *kept);

// Copies the picture kept under key into bufferDc's surface over client,
// which must be all clear (alpha 0, black); FALSE when none is kept under
// that key or the surface cannot be reached, and then nothing is written.
BOOL DrawKeptPicture(const SubclassRecord *record, HDC bufferDc, const RECT *client, const KeptPictureKey *key);
// Keeps what bufferDc's surface holds over client under key; a picture kept
// before is dropped. Nothing is kept when bufferDc's clip leaves out part of
// client, or when memory or the surface fails.
void KeepPicture(SubclassRecord *record, HDC bufferDc, const RECT *client, const KeptPictureKey *key);
// Frees the kept picture (a theme or colour change, the record's end).
void ForgetKeptPicture(SubclassRecord *record);
