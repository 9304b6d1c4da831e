// Animation control renderer: the per-control playback state, the commands
// carried by the redraw message, and the functions of playback and drawing.
// Internal to the library (and its tests).
#pragma once

#include <windows.h>
#include <vfw.h>

#include "aerosubc.h"

// Commands in wParam of the redraw message (lParam 0); 0 is no command.
#define ANIM_STOP_WORKER 2   // StopAnimationWorker
#define ANIM_TICK        4   // advance, draw currentFrame, step to the next
#define ANIM_DRAW_FRAME  8   // advance, draw currentFrame
#define ANIM_CLOSE_CLIP  16  // CloseAnimationClip

// keyColor when the clip gives none: no pixel colour ever equals it.
#define ANIM_NO_KEY_COLOR CLR_INVALID

// The last frame the renderer drew, as its buffer held it (the frame keyed
// over clear glass, client-sized): drawn again as it is while the clip, the
// frame, the client size, the style bits that place and key it, the frame
// rectangle, the key colour and the DPI stay the same. Freed with the clip.
struct KeptFrame {
    HDC dc;                     // a memory DC holding bitmap, or NULL
    HBITMAP bitmap;
    HGDIOBJ previous;
    BOOL valid;
    UINT32 frame;
    LONG width;
    LONG height;
    LONG_PTR style;             // ACS_TRANSPARENT | ACS_CENTER
    UINT32 dpi;
    RECT frameRect;             // the clip's facts that place and key it
    COLORREF keyColor;
};

// Per-control state, LocalAlloc'd zero-filled on the first ACM_OPENW and
// stored in the record's rendererState.
struct AnimationState {
    HDRAWDIB drawDib;
    PAVISTREAM stream;
    PGETFRAME getFrame;
    INT32 frameTimeMs;          // 0: the renderer has no clip timing of its own
    AVISTREAMINFOW streamInfo;
    COLORREF keyColor;          // ANIM_NO_KEY_COLOR when there is none
    HANDLE workerThread;
    HANDLE stopEvent;
    HWND hwnd;
    INT32 frameCount;
    UINT32 currentFrame;
    UINT32 loopCount;
    UINT32 redrawMessage;
    UINT32 fromFrame;
    UINT32 toFrame;
    UINT32 repeatCount;         // 0xFFFFFFFF: endless
    WCHAR tempFilePath[MAX_PATH];
    BOOL stockPlays;            // composition is off: the stock control advances the request
    volatile LONG tickQueued;   // 1 from the worker's post of a tick until the tick is handled
    KeptFrame kept;             // the last frame drawn, as the buffer held it
};

// The control's state, or NULL (no record, or no clip opened yet).
AnimationState *GetAnimationState(HWND control);

unsigned WINAPI AnimationWorkerProc(void *state);
void StopAnimationWorker(AnimationState *state);
void CloseAnimationClip(AnimationState *state);

// A decoded frame as the renderer draws it: a header that describes exactly
// the pixels, which lie inside the block the decoder returned.
struct DecodedFrame {
    BITMAPINFOHEADER header;    // biSize 40, biClrUsed and biSizeImage as laid out
    RGBQUAD colors[256];        // colour table, or the three BI_BITFIELDS masks
    const BYTE *bits;
};

// Bytes that can be read from frame on, inside the block that holds it: the
// global memory block AVIFile hands out, or else the committed pages from
// frame to the end of their region. 0 when neither is known.
SIZE_T FrameBlockSize(const void *frame);

// Lays out frame, of which size bytes can be read: an uncompressed DIB
// (BI_RGB, or BI_BITFIELDS at 16 or 32 bits) of 1 to 4096 pixels a side
// whose header, table and pixels all fit in size. FALSE (and *decoded
// untouched) for any other frame; nothing outside the size bytes is read.
BOOL ReadDecodedFrame(const BITMAPINFOHEADER *frame, SIZE_T size, DecodedFrame *decoded);

// Key colour of a decoded frame: the colour-table entry of its first stored
// pixel. Only an 8-bit BI_RGB frame that ReadDecodedFrame accepts and whose
// table holds that index has one. FALSE (and *keyColor untouched) for any
// other frame.
BOOL ReadFrameKeyColor(const BITMAPINFOHEADER *frame, SIZE_T size, COLORREF *keyColor);

// Draws state->currentFrame of the renderer's own clip onto the control.
void DrawClipFrame(HWND control, const SubclassRecord *record, AnimationState *state);
// Prints the control on black and on white, passes the message to the
// previous procedure, then draws the print with every differing pixel
// transparent. Returns the previous procedure's result.
LRESULT DrawPrintedControl(HWND control, SubclassRecord *record, UINT message, WPARAM wParam,
                           LPARAM lParam);
