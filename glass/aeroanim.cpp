// Animation control renderer. While composition is on, the renderer plays
// the control's clip itself: it decodes the AVI stream with AVIFile, keeps
// its own frame position, paces the frames with one worker thread per
// playing control, and draws every frame through a buffered paint with the
// clip's key colour turned transparent. Without a clip of its own it lets
// the stock control play and repaints what the control prints, with alpha.
#include "aeroanim.h"

#include <commctrl.h>
#include <gdiplus.h>
#include <process.h>
#include <stdlib.h>

using namespace Gdiplus::DllExports;
using Gdiplus::GpBitmap;
using Gdiplus::GpCachedBitmap;
using Gdiplus::GpGraphics;

// Frames larger than this on either side are not drawn.
#define MAX_FRAME_EXTENT 4096

static LRESULT AnimateMessage(const GlassMessageContext *ctx, UINT message, WPARAM wParam,
                              LPARAM lParam);
static void AnimateTeardown(const GlassMessageContext *ctx);

// ACM_OPENW and the redraw message are taken whatever composition says, so
// that the renderer can hand playback over to the stock control when
// composition goes off; the registered message joins at the first attach.
static UINT g_animateAlwaysTaken[] = {ACM_PLAY, ACM_STOP, ACM_OPENW, 0};

static const GlassRendererClass g_animateClass = {
    GlassAnimateWndProc, g_animateAlwaysTaken,
    sizeof(g_animateAlwaysTaken) / sizeof(g_animateAlwaysTaken[0]), AnimateMessage,
    AnimateTeardown};

BOOL AttachAnimateSubclass(HWND control)
{
    if (!g_animateAlwaysTaken[3])
        g_animateAlwaysTaken[3] = RegisterWindowMessageW(GLASS_REDRAW_MESSAGE);
    return AttachControlSubclass(control, GlassAnimateWndProc, 0);
}

LRESULT CALLBACK GlassAnimateWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return RunRendererSkeleton(&g_animateClass, window, message, wParam, lParam);
}

AnimationState *GetAnimationState(HWND control)
{
    const SubclassRecord *record = GetSubclassRecord(control);
    return record ? static_cast<AnimationState *>(record->rendererState) : NULL;
}

// ---------------------------------------------------------------------------
// Worker thread and clip lifetime

unsigned WINAPI AnimationWorkerProc(void *parameter)
{
    const AnimationState *state = static_cast<const AnimationState *>(parameter);
    if (!state || !state->stopEvent)
        return ERROR_INVALID_PARAMETER;
    while (WaitForSingleObject(state->stopEvent, static_cast<DWORD>(state->frameTimeMs)) ==
           WAIT_TIMEOUT)
        PostMessageW(state->hwnd, state->redrawMessage, ANIM_TICK, 0);
    return 0;
}

void StopAnimationWorker(AnimationState *state)
{
    if (state->stopEvent)
        SetEvent(state->stopEvent);
    if (state->workerThread) {
        WaitForSingleObject(state->workerThread, INFINITE);
        CloseHandle(state->workerThread);
        state->workerThread = NULL;
    }
    if (state->stopEvent) {
        CloseHandle(state->stopEvent);
        state->stopEvent = NULL;
    }
}

void CloseAnimationClip(AnimationState *state)
{
    if (state->getFrame) {
        AVIStreamGetFrameClose(state->getFrame);
        state->getFrame = NULL;
    }
    if (state->stream) {
        AVIStreamRelease(state->stream);
        state->stream = NULL;
    }
    if (state->tempFilePath[0]) {
        DeleteFileW(state->tempFilePath);
        state->tempFilePath[0] = L'\0';
    }
}

// Forgets what the closed clip told about itself, so that a clip that
// fails to open leaves the control to the stock control again.
static void ResetClipFacts(AnimationState *state)
{
    state->frameTimeMs = 0;
    state->frameCount = 0;
    state->currentFrame = 0;
    state->loopCount = 0;
    state->fromFrame = 0;
    state->toFrame = 0;
    state->repeatCount = 0;
    state->keyColor = ANIM_NO_KEY_COLOR;
    state->stockPlays = FALSE;
    ZeroMemory(&state->streamInfo, sizeof(state->streamInfo));
}

// ---------------------------------------------------------------------------
// Decoded frames

// Colour-table entries of a DIB header: biClrUsed, or the full table of a
// palettised depth; bit-field masks count as three entries.
static DWORD FrameTableEntries(const BITMAPINFOHEADER *frame)
{
    if (frame->biClrUsed)
        return frame->biClrUsed;
    if (frame->biBitCount <= 8)
        return 1u << frame->biBitCount;
    if (frame->biCompression == BI_BITFIELDS && frame->biSize == sizeof(BITMAPINFOHEADER))
        return 3;
    return 0;
}

BOOL ReadFrameKeyColor(const BITMAPINFOHEADER *frame, COLORREF *keyColor)
{
    if (!frame || frame->biSize < sizeof(BITMAPINFOHEADER) || frame->biSize > 0x10000)
        return FALSE;
    if (frame->biBitCount != 8 || frame->biCompression != BI_RGB || frame->biPlanes != 1)
        return FALSE;
    LONG width = frame->biWidth;
    LONG height = frame->biHeight;
    if (width <= 0 || width > 0x8000 || height == 0 || height < -0x8000 || height > 0x8000)
        return FALSE;
    DWORD entries = FrameTableEntries(frame);
    if (entries == 0 || entries > 256)
        return FALSE;

    // The frame as its header describes it: header, table, pixels.
    ULONGLONG stride = ((ULONGLONG(width) * 8 + 31) / 32) * 4;
    ULONGLONG pixelBytes = stride * ULONGLONG(height < 0 ? -height : height);
    if (frame->biSizeImage != 0 && frame->biSizeImage < pixelBytes)
        return FALSE;
    ULONGLONG tableOffset = frame->biSize;
    ULONGLONG pixelOffset = tableOffset + 4ull * entries;
    ULONGLONG frameSize = pixelOffset + pixelBytes;
    if (pixelOffset >= frameSize)
        return FALSE;

    const BYTE *bytes = reinterpret_cast<const BYTE *>(frame);
    BYTE index = bytes[pixelOffset];
    if (index >= entries || tableOffset + 4ull * index + 4 > pixelOffset)
        return FALSE;
    const RGBQUAD *entry = reinterpret_cast<const RGBQUAD *>(bytes + tableOffset + 4ull * index);
    *keyColor = RGB(entry->rgbRed, entry->rgbGreen, entry->rgbBlue);
    return TRUE;
}

// The pixels of a packed DIB follow its header and colour table.
static void *FrameBits(BITMAPINFOHEADER *frame)
{
    return reinterpret_cast<BYTE *>(frame) + frame->biSize + 4ull * FrameTableEntries(frame);
}

static BOOL IsDrawableFrame(const BITMAPINFOHEADER *frame)
{
    return frame->biSize >= sizeof(BITMAPINFOHEADER) && frame->biSize <= 0x10000 &&
           frame->biWidth > 0 && frame->biWidth <= MAX_FRAME_EXTENT && frame->biHeight != 0 &&
           labs(frame->biHeight) <= MAX_FRAME_EXTENT && FrameTableEntries(frame) <= 256;
}

// ---------------------------------------------------------------------------
// Opening a clip and starting playback

// Copies AVI resource id from module into a fresh "aer" temporary file whose
// path lands in state->tempFilePath. The file is closed again, so that the
// stream can be opened share-exclusive. On failure no file is left behind
// and the path is empty.
static BOOL CopyClipResourceToTempFile(AnimationState *state, HMODULE module, WORD id)
{
    state->tempFilePath[0] = L'\0';
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), L"AVI");
    if (!resource)
        return FALSE;
    HGLOBAL loaded = LoadResource(module, resource);
    DWORD size = SizeofResource(module, resource);
    const void *data = loaded ? LockResource(loaded) : NULL;
    if (!data || size == 0)
        return FALSE;

    WCHAR directory[MAX_PATH];
    DWORD length = GetTempPathW(MAX_PATH, directory);
    if (length == 0 || length >= MAX_PATH)
        return FALSE;
    if (GetTempFileNameW(directory, L"aer", 0, state->tempFilePath) == 0) {
        state->tempFilePath[0] = L'\0';
        return FALSE;
    }
    HANDLE file = CreateFileW(state->tempFilePath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                              NULL, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED, NULL);
    BOOL written = FALSE;
    if (file != INVALID_HANDLE_VALUE) {
        DWORD done = 0;
        written = WriteFile(file, data, size, &done, NULL) && done == size;
        CloseHandle(file);
    }
    if (!written) {
        DeleteFileW(state->tempFilePath);
        state->tempFilePath[0] = L'\0';
    }
    return written;
}

static void OpenAnimationClip(HWND control, SubclassRecord *record, WPARAM wParam, LPARAM lParam)
{
    if (!(record->flags & SR_AVIFILE_INIT)) {
        AVIFileInit();
        record->flags |= SR_AVIFILE_INIT;
    }
    AnimationState *state = static_cast<AnimationState *>(record->rendererState);
    if (!state) {
        state = static_cast<AnimationState *>(LocalAlloc(LMEM_ZEROINIT, sizeof(AnimationState)));
        if (!state)
            return;
        record->rendererState = state;
    } else {
        StopAnimationWorker(state);
        CloseAnimationClip(state);
    }
    ResetClipFacts(state);
    state->hwnd = control;
    state->redrawMessage = record->redrawMessage;
    if (!state->drawDib) {
        state->drawDib = DrawDibOpen();
        if (!state->drawDib)
            return;
    }

    const WCHAR *path;
    if (IS_INTRESOURCE(lParam)) {
        HMODULE module = wParam ? reinterpret_cast<HMODULE>(wParam) : GetModuleHandleW(NULL);
        if (!CopyClipResourceToTempFile(state, module, LOWORD(lParam)))
            return;
        path = state->tempFilePath;
    } else {
        path = reinterpret_cast<const WCHAR *>(lParam);
    }

    if (AVIStreamOpenFromFileW(&state->stream, path, streamtypeVIDEO, 0, OF_SHARE_EXCLUSIVE, NULL) !=
        AVIERR_OK) {
        state->stream = NULL;
        return;
    }
    state->getFrame = AVIStreamGetFrameOpen(state->stream, NULL);

    // Without a decoder the renderer takes no timing: the clip stays the
    // stock control's, which may decode it.
    if (state->getFrame) {
        LONG length = AVIStreamLength(state->stream);
        LONG start = AVIStreamStart(state->stream);
        LONG endTime = AVIStreamSampleToTime(state->stream, start + length);
        if (length > 0 && endTime > 0) {
            state->frameCount = length;
            state->frameTimeMs = endTime / length;
        }
    }
    AVIStreamInfoW(state->stream, &state->streamInfo, sizeof(state->streamInfo));

    if (state->getFrame) {
        const BITMAPINFOHEADER *frame =
            static_cast<const BITMAPINFOHEADER *>(AVIStreamGetFrame(state->getFrame, 0));
        ReadFrameKeyColor(frame, &state->keyColor);
    }

    if (GetWindowLongPtrW(control, GWL_STYLE) & ACS_AUTOPLAY)
        SendMessageW(control, ACM_PLAY, static_cast<WPARAM>(-1), MAKELPARAM(0, 0xFFFF));
    else
        SendMessageW(control, ACM_PLAY, 0, 0);
}

static void StartAnimationPlayback(AnimationState *state, WPARAM wParam, LPARAM lParam)
{
    StopAnimationWorker(state);
    state->fromFrame = state->currentFrame = LOWORD(lParam);
    state->repeatCount = static_cast<UINT32>(wParam);
    state->toFrame = HIWORD(lParam);
    state->loopCount = 0;
    // Without clip timing a worker would post ticks without pause.
    if (state->frameTimeMs <= 0)
        return;
    state->stopEvent = CreateEventW(NULL, TRUE, FALSE, NULL);
    if (!state->stopEvent)
        return;
    state->workerThread = reinterpret_cast<HANDLE>(
        _beginthreadex(NULL, 0, AnimationWorkerProc, state, 0, NULL));
    if (!state->workerThread) {
        CloseHandle(state->stopEvent);
        state->stopEvent = NULL;
    }
}

// ANIM_TICK and ANIM_DRAW_FRAME: the advance rule, then the draw.
static void AdvanceAndDraw(HWND control, const SubclassRecord *record, AnimationState *state,
                           BOOL step)
{
    if (state->currentFrame == static_cast<UINT32>(state->frameCount) ||
        state->currentFrame > state->toFrame) {
        state->loopCount++;
        state->currentFrame = state->fromFrame;
    }
    if (state->loopCount > state->repeatCount) {
        SendMessageW(control, ACM_STOP, 0, 0);
        state->loopCount = 0;
        state->currentFrame = state->fromFrame;
        return;
    }
    DrawClipFrame(control, record, state);
    if (step)
        state->currentFrame++;
}

static void RunAnimationCommand(HWND control, const SubclassRecord *record, AnimationState *state,
                                WPARAM command)
{
    switch (command) {
    case ANIM_STOP_WORKER:
        StopAnimationWorker(state);
        break;
    case ANIM_CLOSE_CLIP:
        CloseAnimationClip(state);
        break;
    case ANIM_TICK:
        // A tick still queued when its worker was stopped would move the
        // position the stop left for the next repaint.
        if (state->frameTimeMs > 0 && state->workerThread)
            AdvanceAndDraw(control, record, state, TRUE);
        break;
    case ANIM_DRAW_FRAME:
        // Frames are the renderer's only while it has a clip of its own.
        if (state->frameTimeMs > 0)
            AdvanceAndDraw(control, record, state, FALSE);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// The window procedure's own messages

// WM_TIMER, and the redraw message after its command: the renderer's own
// timing swallows it; otherwise the control prints itself onto the glass.
static LRESULT AnimateTimer(const GlassMessageContext *ctx, UINT message, WPARAM wParam,
                            LPARAM lParam)
{
    const AnimationState *state = static_cast<const AnimationState *>(ctx->record->rendererState);
    if (state && state->frameTimeMs != 0)
        return 1;
    return DrawPrintedControl(ctx->window, ctx->record, message, wParam, lParam);
}

// The stock control paces its frames on a thread of its own and draws them
// straight onto the window, over the glass frames; while the renderer plays
// its own clip on glass, the stock control is kept from playing.
static BOOL PlaysOwnClipOnGlass(const SubclassRecord *record)
{
    const AnimationState *state = static_cast<const AnimationState *>(record->rendererState);
    return state && state->frameTimeMs > 0 && IsRecordCompositionEnabled(record);
}

// A message that reached the handler only because its class always takes
// it: the parent is glass but composition is off.
static BOOL IsPassedThrough(const GlassMessageContext *ctx)
{
    return GetSubclassRecord(GetParent(ctx->window)) && !IsRecordCompositionEnabled(ctx->record);
}

static WPARAM RepeatArgument(UINT32 repeatCount)
{
    return repeatCount == 0xFFFFFFFFu ? static_cast<WPARAM>(-1) : repeatCount;
}

// Composition went off while the renderer played: the stock control takes
// the play request over, so that the control looks as without the library.
static void HandPlaybackToStock(const GlassMessageContext *ctx, AnimationState *state)
{
    if (!state->workerThread)
        return;
    StopAnimationWorker(state);
    if (!state->stockPlays) {
        PassToPrevious(ctx, ACM_PLAY, RepeatArgument(state->repeatCount),
                       MAKELPARAM(state->fromFrame, state->toFrame));
        state->stockPlays = TRUE;
    }
}

// Composition is back: the renderer plays the request on glass again.
static void TakePlaybackFromStock(const GlassMessageContext *ctx, AnimationState *state)
{
    if (!state->stockPlays || state->frameTimeMs <= 0)
        return;
    state->stockPlays = FALSE;
    PassToPrevious(ctx, ACM_STOP, 0, 0);
    StartAnimationPlayback(state, RepeatArgument(state->repeatCount),
                           MAKELPARAM(state->fromFrame, state->toFrame));
    ctx->record->flags |= SR_PLAYING;
}

static void AnimatePaint(const GlassMessageContext *ctx)
{
    LONG_PTR style = GetWindowLongPtrW(ctx->window, GWL_STYLE);
    PAINTSTRUCT ps;
    BeginPaint(ctx->window, &ps);
    if (ctx->record->rendererState) {
        TakePlaybackFromStock(ctx, static_cast<AnimationState *>(ctx->record->rendererState));
        PostMessageW(ctx->window, ctx->record->redrawMessage, ANIM_DRAW_FRAME, 0);
    } else if (!(style & ACS_AUTOPLAY) && !(ctx->record->flags & SR_PLAYING))
        SendMessageW(ctx->window, ctx->record->redrawMessage, 0, 0);
    EndPaint(ctx->window, &ps);
}

static LRESULT AnimateMessage(const GlassMessageContext *ctx, UINT message, WPARAM wParam,
                              LPARAM lParam)
{
    SubclassRecord *record = ctx->record;
    AnimationState *state = static_cast<AnimationState *>(record->rendererState);

    BOOL passedThrough = IsPassedThrough(ctx);
    if (record->redrawMessage != 0 && message == record->redrawMessage) {
        if (passedThrough) {
            if (state)
                HandPlaybackToStock(ctx, state);
            return PassToPrevious(ctx, message, wParam, lParam);
        }
        if (state)
            RunAnimationCommand(ctx->window, record, state, wParam);
        return AnimateTimer(ctx, message, wParam, lParam);
    }
    switch (message) {
    case WM_TIMER:
        return AnimateTimer(ctx, message, wParam, lParam);
    case ACM_OPENW: {
        // The stock control opens this clip alone; the renderer's own one
        // would be stale when composition comes back.
        if (passedThrough) {
            if (state) {
                StopAnimationWorker(state);
                CloseAnimationClip(state);
                ResetClipFacts(state);
            }
            break;
        }
        OpenAnimationClip(ctx->window, record, wParam, lParam);
        // The stock control keeps its copy of the clip, but must not start
        // playing it on its own while the renderer does.
        LONG_PTR style = GetWindowLongPtrW(ctx->window, GWL_STYLE);
        BOOL holdBack = PlaysOwnClipOnGlass(record) && (style & ACS_AUTOPLAY);
        if (holdBack)
            SetWindowLongPtrW(ctx->window, GWL_STYLE, style & ~static_cast<LONG_PTR>(ACS_AUTOPLAY));
        LRESULT result = PassToPrevious(ctx, message, wParam, lParam);
        if (holdBack)
            SetWindowLongPtrW(ctx->window, GWL_STYLE, style);
        return result;
    }
    case ACM_PLAY:
        if (state)
            StartAnimationPlayback(state, wParam, lParam);
        record->flags |= SR_PLAYING;
        if (PlaysOwnClipOnGlass(record))
            return TRUE;
        if (state && state->frameTimeMs > 0)
            state->stockPlays = TRUE;
        break;
    case ACM_STOP:
        if (state) {
            StopAnimationWorker(state);
            state->stockPlays = FALSE;
        }
        record->flags &= ~SR_PLAYING;
        break;
    case WM_PAINT:
        AnimatePaint(ctx);
        return 1;
    case WM_NCPAINT:
        return 1;
    default:
        break;
    }
    return PassToPrevious(ctx, message, wParam, lParam);
}

static void AnimateTeardown(const GlassMessageContext *ctx)
{
    SubclassRecord *record = ctx->record;
    AnimationState *state = static_cast<AnimationState *>(record->rendererState);
    if (state) {
        StopAnimationWorker(state);
        CloseAnimationClip(state);
        if (state->drawDib)
            DrawDibClose(state->drawDib);
        LocalFree(state);
        record->rendererState = NULL;
    }
    if (record->flags & SR_AVIFILE_INIT) {
        AVIFileExit();
        record->flags &= ~SR_AVIFILE_INIT;
    }
}

// ---------------------------------------------------------------------------
// Drawing with alpha

// A 32-bit ARGB copy of bitmap, every pixel opaque; NULL on failure.
static GpBitmap *CloneAsArgb(GpBitmap *bitmap, UINT *width, UINT *height)
{
    *width = *height = 0;
    GpBitmap *copy = NULL;
    if (GdipGetImageWidth(bitmap, width) != Gdiplus::Ok ||
        GdipGetImageHeight(bitmap, height) != Gdiplus::Ok)
        return NULL;
    if (GdipCloneBitmapAreaI(0, 0, static_cast<INT>(*width), static_cast<INT>(*height),
                             PixelFormat32bppARGB, bitmap, &copy) != Gdiplus::Ok)
        return NULL;
    return copy;
}

static Gdiplus::ARGB ReadPixel(GpBitmap *bitmap, UINT x, UINT y)
{
    Gdiplus::ARGB argb = 0;
    if (GdipBitmapGetPixel(bitmap, static_cast<INT>(x), static_cast<INT>(y), &argb) != Gdiplus::Ok)
        return 0xFF000000u;
    return argb;
}

static COLORREF ArgbToColorRef(Gdiplus::ARGB argb)
{
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

// Draws image (may be NULL) at (x, y) through a buffered paint over client,
// erased to clear glass first.
static void DrawArgbOnGlass(const SubclassRecord *record, HDC dc, const RECT *client,
                            GpBitmap *image, INT x, INT y)
{
    HDC bufferDc = NULL;
    HPAINTBUFFER buffer = BeginGlassBuffer(record->theme, dc, client, BPPF_ERASE, NULL, &bufferDc);
    if (!buffer)
        return;
    GpGraphics *graphics = NULL;
    if (image && GdipCreateFromHDC(bufferDc, &graphics) == Gdiplus::Ok && graphics) {
        GpCachedBitmap *cached = NULL;
        if (GdipCreateCachedBitmap(image, graphics, &cached) == Gdiplus::Ok && cached) {
            GdipDrawCachedBitmap(graphics, cached, x, y);
            GdipDeleteCachedBitmap(cached);
        }
        GdipDeleteGraphics(graphics);
    }
    record->theme->EndBufferedPaint(buffer, TRUE);
}

// The decoded frame drawn by DrawDib into a bitmap compatible with dc, as a
// GDI+ bitmap; NULL when any step fails.
static GpBitmap *RenderFrameBitmap(HDC dc, HDRAWDIB drawDib, BITMAPINFOHEADER *frame, int x, int y,
                                   int width, int height)
{
    GpBitmap *bitmap = NULL;
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP picture = memory ? CreateCompatibleBitmap(dc, width, height) : NULL;
    HGDIOBJ previous = picture ? SelectObject(memory, picture) : NULL;
    if (previous) {
        DrawDibDraw(drawDib, memory, x, y, -1, -1, frame, FrameBits(frame), 0, 0, -1, -1, 0);
        if (GdipCreateBitmapFromHBITMAP(picture, NULL, &bitmap) != Gdiplus::Ok)
            bitmap = NULL;
        SelectObject(memory, previous);
    }
    if (picture)
        DeleteObject(picture);
    if (memory)
        DeleteDC(memory);
    return bitmap;
}

void DrawClipFrame(HWND control, const SubclassRecord *record, AnimationState *state)
{
    RECT client;
    GetClientRect(control, &client);
    HDC dc = GetDC(control);
    if (!dc)
        return;
    BITMAPINFOHEADER *frame =
        state->getFrame ? static_cast<BITMAPINFOHEADER *>(
                              AVIStreamGetFrame(state->getFrame, static_cast<LONG>(state->currentFrame)))
                        : NULL;
    if (!frame || !IsDrawableFrame(frame)) {
        ReleaseDC(control, dc);
        return;
    }
    // The stream may report an empty frame rectangle; the frame knows its size.
    const RECT &rcFrame = state->streamInfo.rcFrame;
    int width = rcFrame.right - rcFrame.left;
    int height = rcFrame.bottom - rcFrame.top;
    if (width <= 0 || height <= 0) {
        width = frame->biWidth;
        height = labs(frame->biHeight);
    }
    if (width > MAX_FRAME_EXTENT || height > MAX_FRAME_EXTENT) {
        ReleaseDC(control, dc);
        return;
    }

    GpBitmap *bitmap =
        RenderFrameBitmap(dc, state->drawDib, frame, client.left, client.top, width, height);
    UINT w = 0, h = 0;
    GpBitmap *copy = bitmap ? CloneAsArgb(bitmap, &w, &h) : NULL;
    if (copy) {
        LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
        if (style & ACS_TRANSPARENT) {
            for (UINT x = 0; x < w; x++) {
                for (UINT y = 0; y < h; y++) {
                    Gdiplus::ARGB pixel = ReadPixel(bitmap, x, y);
                    if (ArgbToColorRef(pixel) == state->keyColor)
                        GdipBitmapSetPixel(copy, static_cast<INT>(x), static_cast<INT>(y),
                                           pixel & 0x00FFFFFFu);
                }
            }
        }
        GdipDisposeImage(bitmap);
        bitmap = NULL;
        INT x = 0, y = 0;
        if (style & ACS_CENTER) {
            x = (client.right - client.left - width) / 2;
            y = (client.bottom - client.top - height) / 2;
        }
        DrawArgbOnGlass(record, dc, &client, copy, x, y);
        GdipDisposeImage(copy);
        DrawClientEdgeBorder(control, record);
    }
    if (bitmap)
        GdipDisposeImage(bitmap);
    ReleaseDC(control, dc);
}

// The control printed into memory (which holds bitmap) over a background of
// its own colour, with the background bit set while it prints; as a GDI+
// bitmap, or NULL.
static GpBitmap *PrintOnBackground(HWND control, SubclassRecord *record, HDC memory,
                                   HBITMAP bitmap, const RECT *client, UINT32 backgroundBit)
{
    // The stock control leaves what it does not draw untouched: those
    // pixels take the background too, so that they differ between prints.
    PatBlt(memory, 0, 0, client->right - client->left, client->bottom - client->top,
           backgroundBit == SR_BLACK_BACKGROUND ? BLACKNESS : WHITENESS);
    record->flags |= backgroundBit;
    SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
    record->flags &= ~backgroundBit;
    GpBitmap *print = NULL;
    if (GdipCreateBitmapFromHBITMAP(bitmap, NULL, &print) != Gdiplus::Ok)
        return NULL;
    return print;
}

// A copy of onBlack in which every pixel that differs from onWhite is
// transparent; NULL on failure.
static GpBitmap *KeyOutBackground(GpBitmap *onBlack, GpBitmap *onWhite)
{
    UINT w = 0, h = 0;
    GpBitmap *copy = CloneAsArgb(onBlack, &w, &h);
    if (!copy)
        return NULL;
    for (UINT x = 0; x < w; x++) {
        for (UINT y = 0; y < h; y++) {
            Gdiplus::ARGB black = ReadPixel(onBlack, x, y);
            Gdiplus::ARGB white = ReadPixel(onWhite, x, y);
            if ((black & 0x00FFFFFFu) != (white & 0x00FFFFFFu))
                GdipBitmapSetPixel(copy, static_cast<INT>(x), static_cast<INT>(y),
                                   black & 0x00FFFFFFu);
        }
    }
    return copy;
}

LRESULT DrawPrintedControl(HWND control, SubclassRecord *record, UINT message, WPARAM wParam,
                           LPARAM lParam)
{
    WNDPROC previous = record->prevWndProc;
    RECT client;
    GetClientRect(control, &client);
    HDC dc = GetDC(control);
    if (!dc)
        return 1;

    GpBitmap *copy = NULL;
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap =
        memory ? CreateCompatibleBitmap(dc, client.right - client.left, client.bottom - client.top)
               : NULL;
    HGDIOBJ old = bitmap ? SelectObject(memory, bitmap) : NULL;
    if (old) {
        GpBitmap *onBlack =
            PrintOnBackground(control, record, memory, bitmap, &client, SR_BLACK_BACKGROUND);
        GpBitmap *onWhite =
            PrintOnBackground(control, record, memory, bitmap, &client, SR_WHITE_BACKGROUND);
        if (onBlack && onWhite)
            copy = KeyOutBackground(onBlack, onWhite);
        if (onBlack)
            GdipDisposeImage(onBlack);
        if (onWhite)
            GdipDisposeImage(onWhite);
        SelectObject(memory, old);
    }
    if (bitmap)
        DeleteObject(bitmap);
    if (memory)
        DeleteDC(memory);

    LRESULT result = CallWindowProcW(previous, control, message, wParam, lParam);
    DrawArgbOnGlass(record, dc, &client, copy, 0, 0);
    if (copy)
        GdipDisposeImage(copy);
    ReleaseDC(control, dc);
    return result;
}
