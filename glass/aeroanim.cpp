// Animation control renderer. While composition is on, the renderer plays
// the control's clip itself: it decodes the AVI stream with AVIFile, keeps
// its own frame position, paces the frames with one worker thread per
// playing control, and draws every frame through a buffered paint with the
// clip's key colour turned transparent. Without a clip of its own it lets
// the stock control play and repaints what the control prints, with alpha.
#include "aeroanim.h"
#include "aerobufp.h"
#include "aerodraw.h"
#include "aerofram.h"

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

// At most one tick waits in the queue: while the last one has not been
// handled, the ticks that fall due are dropped, so that a frame that takes
// longer than its period slows the clip down and never the program.
unsigned WINAPI AnimationWorkerProc(void *parameter)
{
    AnimationState *state = static_cast<AnimationState *>(parameter);
    if (!state || !state->stopEvent)
        return ERROR_INVALID_PARAMETER;
    while (WaitForSingleObject(state->stopEvent, static_cast<DWORD>(state->frameTimeMs)) ==
           WAIT_TIMEOUT) {
        if (InterlockedCompareExchange(&state->tickQueued, 1, 0) == 0 &&
            !PostMessageW(state->hwnd, state->redrawMessage, ANIM_TICK, 0))
            InterlockedExchange(&state->tickQueued, 0);
    }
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

// Deletes the temporary copy of a clip, if there is one, and empties its
// path. A handle that another part of the program still holds for a moment
// (the platform's reader, closing) is waited for a little; FALSE with the
// last error when the copy could not be deleted.
static BOOL DeleteTempClipFile(AnimationState *state)
{
    if (!state->tempFilePath[0])
        return TRUE;
    BOOL deleted = FALSE;
    for (int attempt = 0; attempt < 10 && !deleted; attempt++) {
        deleted = DeleteFileW(state->tempFilePath) || GetLastError() == ERROR_FILE_NOT_FOUND;
        DWORD error = GetLastError();
        if (deleted || (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED))
            break;
        Sleep(10);
    }
    DWORD error = GetLastError();
    state->tempFilePath[0] = L'\0';
    if (!deleted)
        SetLastError(error);
    return deleted;
}

// The kept frame's surface freed (it is made again for the next frame).
static void FreeKeptFrame(KeptFrame *kept)
{
    if (kept->dc) {
        SelectObject(kept->dc, kept->previous);
        DeleteDC(kept->dc);
    }
    if (kept->bitmap)
        DeleteObject(kept->bitmap);
    ZeroMemory(kept, sizeof(*kept));
}

void CloseAnimationClip(AnimationState *state)
{
    FreeKeptFrame(&state->kept);
    if (state->getFrame) {
        AVIStreamGetFrameClose(state->getFrame);
        state->getFrame = NULL;
    }
    if (state->stream) {
        AVIStreamRelease(state->stream);
        state->stream = NULL;
    }
    DeleteTempClipFile(state);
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

SIZE_T FrameBlockSize(const void *frame)
{
    if (!frame)
        return 0;
    const BYTE *at = static_cast<const BYTE *>(frame);
    HGLOBAL block = GlobalHandle(frame);
    if (block) {
        SIZE_T size = GlobalSize(block);
        const BYTE *start = static_cast<const BYTE *>(GlobalLock(block));
        if (start)
            GlobalUnlock(block);
        if (start && size && at >= start && at < start + size)
            return size - SIZE_T(at - start);
    }
    MEMORY_BASIC_INFORMATION region;
    if (VirtualQuery(frame, &region, sizeof(region)) != sizeof(region) || region.State != MEM_COMMIT)
        return 0;
    const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                           PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    if (!(region.Protect & readable) || (region.Protect & (PAGE_GUARD | PAGE_NOACCESS)))
        return 0;
    return SIZE_T(static_cast<const BYTE *>(region.BaseAddress) + region.RegionSize - at);
}

// Where the pixels of a DIB with this header start (behind the header and
// its colour table, or the masks of a 40-byte BI_BITFIELDS header; larger
// headers hold their masks themselves), and how many bytes they take
// uncompressed. FALSE for a header the renderer does not draw: 1 to 4096
// pixels a side, BI_RGB, BI_BITFIELDS at 16 or 32 bits, or (with
// runLength) bottom-up BI_RLE8.
static BOOL LayOutFrameHeader(const BITMAPINFOHEADER *header, BOOL runLength,
                              ULONGLONG *bitsOffset, ULONGLONG *pixelBytes)
{
    if (header->biSize < sizeof(BITMAPINFOHEADER) || header->biPlanes != 1)
        return FALSE;
    WORD bits = header->biBitCount;
    BOOL known;
    switch (header->biCompression) {
    case BI_RGB:
        known = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
        break;
    case BI_BITFIELDS:
        // The masks follow a 40-byte header, or lie inside a larger one.
        known = (bits == 16 || bits == 32) &&
                (header->biSize == sizeof(BITMAPINFOHEADER) ||
                 header->biSize >= sizeof(BITMAPINFOHEADER) + 3 * sizeof(RGBQUAD));
        break;
    case BI_RLE8:
        known = runLength && bits == 8 && header->biHeight > 0;
        break;
    default:
        known = FALSE;
        break;
    }
    LONG width = header->biWidth;
    LONG height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    if (!known || width <= 0 || width > MAX_FRAME_EXTENT || height <= 0 ||
        height > MAX_FRAME_EXTENT)
        return FALSE;
    ULONGLONG entries = header->biClrUsed;
    if (bits <= 8 && entries == 0)
        entries = 1u << bits;
    if (entries > 256)
        return FALSE;
    ULONGLONG masks = header->biCompression == BI_BITFIELDS && header->biSize == 40 ? 3 : 0;
    *bitsOffset = header->biSize + 4 * (masks + entries);
    *pixelBytes = (ULONGLONG(width) * bits + 31) / 32 * 4 * ULONGLONG(height);
    return TRUE;
}

BOOL ReadDecodedFrame(const BITMAPINFOHEADER *frame, SIZE_T size, DecodedFrame *decoded)
{
    if (!frame || size < sizeof(BITMAPINFOHEADER))
        return FALSE;
    BITMAPINFOHEADER header = *frame;
    ULONGLONG bitsOffset, pixelBytes;
    if (header.biSize > size || !LayOutFrameHeader(&header, FALSE, &bitsOffset, &pixelBytes) ||
        bitsOffset + pixelBytes > size)
        return FALSE;

    const BYTE *bytes = reinterpret_cast<const BYTE *>(frame);
    ZeroMemory(decoded, sizeof(*decoded));
    decoded->header = header;
    decoded->header.biSize = sizeof(BITMAPINFOHEADER);
    decoded->header.biSizeImage = DWORD(pixelBytes);
    decoded->header.biClrUsed = 0;
    if (header.biCompression == BI_BITFIELDS) {
        // The masks, from behind a 40-byte header or from inside a larger one.
        CopyMemory(decoded->colors, bytes + sizeof(BITMAPINFOHEADER), 3 * sizeof(RGBQUAD));
    } else if (header.biBitCount <= 8) {
        DWORD entries = DWORD((bitsOffset - header.biSize) / 4);
        CopyMemory(decoded->colors, bytes + header.biSize, 4 * entries);
        decoded->header.biClrUsed = entries;
    }
    decoded->bits = bytes + bitsOffset;
    return TRUE;
}

BOOL ReadFrameKeyColor(const BITMAPINFOHEADER *frame, SIZE_T size, COLORREF *keyColor)
{
    DecodedFrame decoded;
    if (!ReadDecodedFrame(frame, size, &decoded))
        return FALSE;
    if (decoded.header.biBitCount != 8 || decoded.header.biCompression != BI_RGB)
        return FALSE;
    BYTE index = decoded.bits[0];
    if (index >= decoded.header.biClrUsed)
        return FALSE;
    const RGBQUAD &entry = decoded.colors[index];
    *keyColor = RGB(entry.rgbRed, entry.rgbGreen, entry.rgbBlue);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Checking a clip before the platform reads it
//
// The platform's AVI reader and its run-length decoder trust a clip's sizes
// and offsets: a chunk that claims more bytes than its list holds, or an
// index entry that points outside the frames, makes them read or write
// outside their buffers. The renderer hands a clip to them only when its
// structure agrees with its data and its video format is one the stock
// control plays (uncompressed, or RLE8); any other clip stays the stock
// control's, as without the library.

struct ClipFile {
    HANDLE file;
    ULONGLONG size;
};

static BOOL ReadClipBytes(const ClipFile *clip, ULONGLONG at, void *buffer, DWORD count)
{
    if (at > clip->size || count > clip->size - at)
        return FALSE;
    LARGE_INTEGER position;
    position.QuadPart = LONGLONG(at);
    DWORD done = 0;
    return SetFilePointerEx(clip->file, position, NULL, FILE_BEGIN) &&
           ReadFile(clip->file, buffer, count, &done, NULL) && done == count;
}

static DWORD Fourcc(const char *code)
{
    return mmioFOURCC(code[0], code[1], code[2], code[3]);
}

// The start of a stream header (strh), as stored.
struct StoredStreamHeader {
    DWORD fccType;
    DWORD fccHandler;
    DWORD dwFlags;
    WORD wPriority;
    WORD wLanguage;
    DWORD dwInitialFrames;
    DWORD dwScale;
    DWORD dwRate;
};

// What the walk of the clip's chunks found.
struct ClipLayout {
    ULONGLONG moviList;     // offset of the "movi" list's type code; 0: none
    ULONGLONG moviEnd;
    ULONGLONG index;        // offset of idx1's data; 0: none
    DWORD indexSize;
    BOOL inVideoList;       // walking the strl list of the first video stream
    BOOL videoSeen;
    DWORD streams;          // strl lists walked so far
    WORD videoStream;       // the video stream's two digits, as its frame codes start
    BOOL inMovi;
    BOOL framesFirst;       // the movi list came before the video stream's header
    StoredStreamHeader header;
    DWORD microSecPerFrame; // the main header's (avih) frame period
    BITMAPINFOHEADER format;
    DWORD formatSize;       // bytes of strf; 0: none
};

// An RLE8 frame of size bytes at offset at: every code and every pixel it
// writes lie inside the chunk and inside the frame of format.
static BOOL IsRunLengthFrameSound(const ClipFile *clip, ULONGLONG at, DWORD size,
                                  const BITMAPINFOHEADER *format)
{
    if (size > 0x4000000)
        return FALSE;
    BYTE *data = static_cast<BYTE *>(LocalAlloc(LMEM_FIXED, size ? size : 1));
    if (!data)
        return FALSE;
    BOOL sound = ReadClipBytes(clip, at, data, size);
    LONG width = format->biWidth, height = format->biHeight;
    LONG x = 0, y = 0;
    DWORD i = 0;
    while (sound && i + 2 <= size) {
        BYTE count = data[i], code = data[i + 1];
        i += 2;
        if (count) {                        // a run of one colour
            sound = y < height && x + count <= width;
            x += count;
        } else if (code == 0) {             // end of line
            x = 0;
            y++;
            sound = y <= height;
        } else if (code == 1) {             // end of frame
            break;
        } else if (code == 2) {             // move right and down
            sound = i + 2 <= size;
            if (sound) {
                x += data[i];
                y += data[i + 1];
                i += 2;
                sound = x <= width && y <= height;
            }
        } else {                            // code pixels as stored, word-aligned
            sound = y < height && x + code <= width && i + code <= size;
            x += code;
            i += code + (code & 1);
        }
    }
    LocalFree(data);
    return sound;
}

// Every chunk in [begin, end) lies inside it, its lists too (to depth 4).
static BOOL WalkClipChunks(const ClipFile *clip, ULONGLONG begin, ULONGLONG end, int depth,
                           ClipLayout *layout)
{
    if (depth > 4)
        return FALSE;
    ULONGLONG at = begin;
    while (at + 8 <= end) {
        DWORD head[3];
        if (!ReadClipBytes(clip, at, head, 8))
            return FALSE;
        ULONGLONG dataEnd = at + 8 + head[1];
        if (dataEnd > end)
            return FALSE;
        if (head[0] == Fourcc("LIST")) {
            if (head[1] < 4 || !ReadClipBytes(clip, at + 8, &head[2], 4))
                return FALSE;
            BOOL videoList = FALSE, movi = FALSE;
            if (head[2] == Fourcc("movi") && !layout->moviList) {
                movi = TRUE;
                layout->moviList = at + 8;
                layout->moviEnd = dataEnd;
                layout->inMovi = TRUE;
                layout->framesFirst = !layout->videoSeen;
            } else if (head[2] == Fourcc("strl") && !layout->videoSeen) {
                videoList = TRUE;
                layout->inVideoList = TRUE;
                ZeroMemory(&layout->header, sizeof(layout->header));
                layout->formatSize = 0;
            }
            if (head[2] == Fourcc("strl"))
                layout->streams++;
            if (!WalkClipChunks(clip, at + 12, dataEnd, depth + 1, layout))
                return FALSE;
            if (videoList) {
                layout->inVideoList = FALSE;
                if (layout->header.fccType == streamtypeVIDEO && layout->streams <= 100) {
                    layout->videoSeen = TRUE;
                    DWORD n = layout->streams - 1;
                    layout->videoStream = WORD(('0' + n / 10) | (('0' + n % 10) << 8));
                }
            }
            if (movi)
                layout->inMovi = FALSE;
        } else if (head[0] == Fourcc("avih") && depth == 2 && head[1] >= sizeof(DWORD)) {
            if (!ReadClipBytes(clip, at + 8, &layout->microSecPerFrame, sizeof(DWORD)))
                return FALSE;
        } else if (layout->inVideoList && head[0] == Fourcc("strh")) {
            DWORD count = head[1] < sizeof(layout->header) ? head[1] : sizeof(layout->header);
            if (!ReadClipBytes(clip, at + 8, &layout->header, count))
                return FALSE;
        } else if (layout->inVideoList && head[0] == Fourcc("strf")) {
            if (head[1] < sizeof(BITMAPINFOHEADER) ||
                !ReadClipBytes(clip, at + 8, &layout->format, sizeof(BITMAPINFOHEADER)))
                return FALSE;
            layout->formatSize = head[1];
        } else if (layout->inMovi && layout->videoSeen &&
                   layout->format.biCompression == BI_RLE8 &&
                   LOWORD(head[0]) == layout->videoStream) {
            if (!IsRunLengthFrameSound(clip, at + 8, head[1], &layout->format))
                return FALSE;
        } else if (head[0] == Fourcc("idx1") && depth == 1 && !layout->index) {
            layout->index = at + 8;
            layout->indexSize = head[1];
        }
        at = dataEnd + (head[1] & 1);
    }
    return TRUE;
}

// The video format is one the renderer decodes, and strf holds all of it.
static BOOL IsPlayableVideoFormat(const ClipLayout *layout)
{
    ULONGLONG bitsOffset, pixelBytes;
    return layout->videoSeen && layout->formatSize && layout->header.dwRate &&
           layout->header.dwScale &&
           LayOutFrameHeader(&layout->format, TRUE, &bitsOffset, &pixelBytes) &&
           bitsOffset <= layout->formatSize;
}

// Every index entry names a chunk of the movi list as it is stored there:
// its code and size as the entry says, relative to the list or to the file.
static BOOL IsIndexInsideFrames(const ClipFile *clip, const ClipLayout *layout)
{
    if (!layout->index)
        return TRUE;
    if (layout->indexSize % sizeof(AVIINDEXENTRY) != 0 || layout->indexSize > 0x1000000)
        return FALSE;
    DWORD count = layout->indexSize / sizeof(AVIINDEXENTRY);
    const ULONGLONG bases[2] = {layout->moviList, 0};
    for (int b = 0; b < 2; b++) {
        BOOL fits = TRUE;
        for (DWORD i = 0; i < count && fits; i++) {
            AVIINDEXENTRY entry;
            if (!ReadClipBytes(clip, layout->index + ULONGLONG(i) * sizeof(entry), &entry,
                               sizeof(entry)))
                return FALSE;
            ULONGLONG at = bases[b] + entry.dwChunkOffset;
            DWORD head[2];
            fits = at >= layout->moviList + 4 &&
                   at + 8 + ULONGLONG(entry.dwChunkLength) <= layout->moviEnd &&
                   ReadClipBytes(clip, at, head, sizeof(head)) && head[0] == entry.ckid &&
                   head[1] == entry.dwChunkLength;
        }
        if (fits)
            return TRUE;
    }
    return FALSE;
}

// The clip at path, opened to read and denying writes, when it can be
// handed to the platform's reader and decoder (see above); otherwise
// INVALID_HANDLE_VALUE. Kept open until the reader holds the file, so that
// no other program changes it between the checks and the decoding.
static HANDLE OpenClipSafeToDecode(const WCHAR *path, DWORD *microSecPerFrame)
{
    *microSecPerFrame = 0;
    ClipFile clip;
    clip.file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, NULL);
    if (clip.file == INVALID_HANDLE_VALUE)
        return INVALID_HANDLE_VALUE;
    LARGE_INTEGER size;
    BOOL safe = GetFileSizeEx(clip.file, &size);
    clip.size = safe ? ULONGLONG(size.QuadPart) : 0;
    DWORD riff[3];
    safe = safe && ReadClipBytes(&clip, 0, riff, sizeof(riff)) && riff[0] == Fourcc("RIFF") &&
           riff[2] == Fourcc("AVI ") && ULONGLONG(riff[1]) + 8 <= clip.size && riff[1] >= 4;
    ClipLayout layout;
    ZeroMemory(&layout, sizeof(layout));
    safe = safe && WalkClipChunks(&clip, 12, ULONGLONG(riff[1]) + 8, 1, &layout) &&
           layout.moviList && !layout.framesFirst && IsPlayableVideoFormat(&layout) && IsIndexInsideFrames(&clip, &layout);
    if (!safe) {
        CloseHandle(clip.file);
        return INVALID_HANDLE_VALUE;
    }
    *microSecPerFrame = layout.microSecPerFrame;
    return clip.file;
}

// ---------------------------------------------------------------------------
// Opening a clip and starting playback

// Copies AVI resource name (an id or a string) from module into a fresh
// "aer" temporary file whose path lands in state->tempFilePath. The file is
// closed again before the stream opens it. On failure no file is left
// behind and the path is empty.
static BOOL CopyClipResourceToTempFile(AnimationState *state, HMODULE module, LPCWSTR name)
{
    state->tempFilePath[0] = L'\0';
    HRSRC resource = FindResourceW(module, name, L"AVI");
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
    if (!written)
        DeleteTempClipFile(state);
    return written;
}

// A play request of the renderer alone: the stock control is not asked.
static void StartAnimationPlayback(AnimationState *state, WPARAM wParam, LPARAM lParam,
                                   BOOL startWorker);

static void OpenAnimationClip(HWND control, SubclassRecord *record, WPARAM wParam, LPARAM lParam)
{
    if (!(record->flags & SR_AVIFILE_INIT)) {
        AcquireDelayLoadedLibraries(DELAY_LOADED_VIDEO);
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

    // As the stock control reads ACM_OPEN: the module is wParam, or the
    // control's own instance; a name is an AVI resource of that module when
    // it has one of that name, and a file only otherwise.
    const WCHAR *path;
    HMODULE module = wParam ? reinterpret_cast<HMODULE>(wParam)
                            : reinterpret_cast<HMODULE>(GetWindowLongPtrW(control, GWLP_HINSTANCE));
    LPCWSTR name = reinterpret_cast<LPCWSTR>(lParam);
    if (IS_INTRESOURCE(lParam) || FindResourceW(module, name, L"AVI")) {
        if (!CopyClipResourceToTempFile(state, module, name))
            return;
        path = state->tempFilePath;
    } else {
        path = name;
    }

    // A clip the platform cannot be trusted with is the stock control's;
    // its copy goes at once.
    DWORD microSecPerFrame;
    HANDLE checked = OpenClipSafeToDecode(path, &microSecPerFrame);
    if (checked == INVALID_HANDLE_VALUE) {
        DeleteTempClipFile(state);
        return;
    }
    // Deny-write, so that the stock control can open the same file to read.
    // Nor does the copy outlive a stream that does not open.
    HRESULT opened = AVIStreamOpenFromFileW(&state->stream, path, streamtypeVIDEO, 0, OF_SHARE_DENY_WRITE, NULL);
    CloseHandle(checked);
    if (opened != AVIERR_OK) {
        state->stream = NULL;
        DeleteTempClipFile(state);
        return;
    }
    state->getFrame = AVIStreamGetFrameOpen(state->stream, NULL);

    AVIStreamInfoW(state->stream, &state->streamInfo, sizeof(state->streamInfo));

    // Frames are asked for only at positions 0 to length - 1 of a stream
    // that starts at 0: the platform may stop the program (Wine asserts) on
    // any other. Without a decoder, or without such frames, the renderer
    // takes no timing: the clip stays the stock control's, which may decode
    // it. Nor without a rate and scale, which the platform divides by.
    LONG length = AVIStreamLength(state->stream);
    BOOL framesKnown = state->getFrame && length > 0 && AVIStreamStart(state->stream) == 0;
    // The frame period is the main header's, as the stock control takes it;
    // the stream's rate only where the main header gives none.
    if (framesKnown && state->streamInfo.dwRate && state->streamInfo.dwScale) {
        LONG endTime = AVIStreamSampleToTime(state->stream, length);
        if (microSecPerFrame >= 1000) {
            state->frameCount = length;
            state->frameTimeMs = static_cast<INT32>(microSecPerFrame / 1000);
        } else if (endTime > 0) {
            state->frameCount = length;
            state->frameTimeMs = endTime / length;
        }
    }
    if (framesKnown) {
        const BITMAPINFOHEADER *frame =
            static_cast<const BITMAPINFOHEADER *>(AVIStreamGetFrame(state->getFrame, 0));
        ReadFrameKeyColor(frame, FrameBlockSize(frame), &state->keyColor);
    }

    // The renderer's first pass: endless with ACS_AUTOPLAY, else frame 0
    // once. The stock control starts its own from the open it is passed.
    if (GetWindowLongPtrW(control, GWL_STYLE) & ACS_AUTOPLAY)
        StartAnimationPlayback(state, static_cast<WPARAM>(-1), MAKELPARAM(0, 0xFFFF), TRUE);
    else
        StartAnimationPlayback(state, 0, 0, TRUE);
    record->flags |= SR_PLAYING;
}

static void StartAnimationPlayback(AnimationState *state, WPARAM wParam, LPARAM lParam,
                                   BOOL startWorker)
{
    StopAnimationWorker(state);
    state->fromFrame = state->currentFrame = LOWORD(lParam);
    state->repeatCount = static_cast<UINT32>(wParam);
    state->toFrame = HIWORD(lParam);
    state->loopCount = 0;
    InterlockedExchange(&state->tickQueued, 0);
    // Without clip timing a worker would post ticks without pause.
    if (!startWorker || state->frameTimeMs <= 0)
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

// ANIM_TICK and ANIM_DRAW_FRAME: the advance rule, then the draw. A range
// that starts at or past the end of the clip ends each pass at once.
static void AdvanceAndDraw(HWND control, const SubclassRecord *record, AnimationState *state,
                           BOOL step)
{
    if (state->currentFrame >= static_cast<UINT32>(state->frameCount) ||
        state->currentFrame > state->toFrame) {
        state->loopCount++;
        state->currentFrame = state->fromFrame;
    }
    // cRepeat is the number of passes (the platform's documentation; Wine's
    // control ends sooner); 0 shows one.
    UINT32 passes = state->repeatCount ? state->repeatCount : 1;
    if (state->loopCount >= passes) {
        SendMessageW(control, ACM_STOP, 0, 0);
        state->loopCount = 0;
        state->currentFrame = state->fromFrame;
        // A repaint that came before the tick ending the play still shows
        // the frame the clip now rests on.
        if (!step)
            DrawClipFrame(control, record, state);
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
        // Only now may the worker post the next one.
        InterlockedExchange(&state->tickQueued, 0);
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

// Passes ACM_OPENW or ACM_PLAY on to the stock control, which answers it,
// notifies its parent and keeps the request as it would without the
// library. While the renderer has a clip of its own, the stock control gets
// the message with ACS_TIMER set, so that it paces its frames with WM_TIMER
// instead of a thread that draws over the glass: the renderer keeps that
// timer from it while composition is on, and lets it through while it is
// off, when the control looks as without the library.
static LRESULT PassToStockOnTimer(const GlassMessageContext *ctx, UINT message, WPARAM wParam,
                                  LPARAM lParam)
{
    const AnimationState *state = static_cast<const AnimationState *>(ctx->record->rendererState);
    LONG_PTR style = GetWindowLongPtrW(ctx->window, GWL_STYLE);
    BOOL onTimer = state && state->frameTimeMs > 0 && !(style & ACS_TIMER);
    if (onTimer)
        SetWindowLongPtrW(ctx->window, GWL_STYLE, style | ACS_TIMER);
    LRESULT result = PassToPrevious(ctx, message, wParam, lParam);
    if (onTimer)
        SetWindowLongPtrW(ctx->window, GWL_STYLE, style);
    return result;
}

// Composition went off while the renderer played: the stock control, which
// holds the same request, goes on with it on its own timer; it repaints at
// once. No timer message of the renderer's making is sent to it: it may
// hold no clip (one it could not open), and without the library it gets a
// timer message only from its own timer.
static void HandPlaybackToStock(const GlassMessageContext *ctx, AnimationState *state)
{
    if (!state->workerThread)
        return;
    StopAnimationWorker(state);
    state->stockPlays = TRUE;
    RedrawWindow(ctx->window, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// Composition is back: the renderer plays the request on glass again,
// unless the stock control finished it meanwhile (its ACN_STOP cleared
// SR_PLAYING). The stock control's timer is kept from it again.
static void TakePlaybackFromStock(const GlassMessageContext *ctx, AnimationState *state)
{
    if (!state->stockPlays || state->frameTimeMs <= 0)
        return;
    state->stockPlays = FALSE;
    if (!(ctx->record->flags & SR_PLAYING))
        return;
    StartAnimationPlayback(state, RepeatArgument(state->repeatCount),
                           MAKELPARAM(state->fromFrame, state->toFrame), TRUE);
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
            if (state) {
                HandPlaybackToStock(ctx, state);
                if (wParam == ANIM_TICK)
                    InterlockedExchange(&state->tickQueued, 0);
            }
            return PassToPrevious(ctx, message, wParam, lParam);
        }
        if (state)
            RunAnimationCommand(ctx->window, record, state, wParam);
        return AnimateTimer(ctx, message, wParam, lParam);
    }
    switch (message) {
    case WM_TIMER:
        return AnimateTimer(ctx, message, wParam, lParam);
    case ACM_OPENW:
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
        return PassToStockOnTimer(ctx, message, wParam, lParam);
    case ACM_PLAY: {
        // The stock control's answer decides: a range it refuses is not
        // played on glass either.
        LRESULT result = PassToStockOnTimer(ctx, message, wParam, lParam);
        if (!result)
            return result;
        if (state) {
            BOOL onGlass = IsRecordCompositionEnabled(record);
            StartAnimationPlayback(state, wParam, lParam, onGlass);
            state->stockPlays = !onGlass && state->frameTimeMs > 0;
        }
        record->flags |= SR_PLAYING;
        return result;
    }
    case ACM_STOP:
        if (state) {
            StopAnimationWorker(state);
            state->stockPlays = FALSE;
        }
        record->flags &= ~SR_PLAYING;
        break;
    case WM_PAINT:
        AnimatePaint(ctx);
        return 0;
    case WM_NCPAINT:
        return 1;
    case WM_ERASEBKGND:
        // The renderer's frames fill the client area themselves; the stock
        // control's erase would paint its parent's brush over the glass
        // (after its ACN_START, say) where an undecodable frame leaves
        // the previous picture.
        if (state && state->frameTimeMs > 0)
            return 1;
        break;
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

// All of bitmap locked as 32-bit ARGB rows; FALSE when it cannot be.
static BOOL LockArgbBits(GpBitmap *bitmap, UINT width, UINT height, UINT mode, Gdiplus::BitmapData *data)
{
    Gdiplus::GpRect area(0, 0, static_cast<INT>(width), static_cast<INT>(height));
    return GdipBitmapLockBits(bitmap, &area, mode, PixelFormat32bppARGB, data) == Gdiplus::Ok;
}

static UINT32 *ArgbRow(const Gdiplus::BitmapData *data, UINT y)
{
    return reinterpret_cast<UINT32 *>(static_cast<BYTE *>(data->Scan0) + static_cast<INT>(y) * data->Stride);
}

static COLORREF ArgbToColorRef(Gdiplus::ARGB argb)
{
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

// The key of what the control shows for frame now: the kept frame is drawn
// again only while it matches.
static void GetFrameKey(HWND control, const SubclassRecord *record, const AnimationState *state,
                        const RECT *client, KeptFrame *key)
{
    ZeroMemory(key, sizeof(*key));
    key->frame = state->currentFrame;
    key->frameRect = state->streamInfo.rcFrame;
    key->keyColor = state->keyColor;
    key->width = client->right - client->left;
    key->height = client->bottom - client->top;
    key->style = GetWindowLongPtrW(control, GWL_STYLE) & (ACS_TRANSPARENT | ACS_CENTER);
    key->dpi = record->dpi;
}

static BOOL IsKeptFrame(const KeptFrame *kept, const KeptFrame *key)
{
    return kept->valid && kept->frame == key->frame && kept->width == key->width &&
           kept->height == key->height && kept->style == key->style && kept->dpi == key->dpi &&
           EqualRect(&kept->frameRect, &key->frameRect) && kept->keyColor == key->keyColor;
}

// What bufferDc holds over (0, 0, key's size) copied into the kept frame,
// its surface made (or made again at another size) first; on failure
// nothing is kept.
static void KeepFrame(KeptFrame *kept, HDC bufferDc, const KeptFrame *key)
{
    if (!kept->dc || kept->width != key->width || kept->height != key->height) {
        FreeKeptFrame(kept);
        void *bits = NULL;
        kept->dc = CreateCompatibleDC(bufferDc);
        kept->bitmap = kept->dc ? CreateArgbSection(kept->dc, key->width, key->height, &bits) : NULL;
        if (!kept->bitmap) {
            FreeKeptFrame(kept);
            return;
        }
        kept->previous = SelectObject(kept->dc, kept->bitmap);
    }
    HDC dc = kept->dc;
    HBITMAP bitmap = kept->bitmap;
    HGDIOBJ previous = kept->previous;
    *kept = *key;
    kept->dc = dc;
    kept->bitmap = bitmap;
    kept->previous = previous;
    kept->valid = BitBlt(dc, 0, 0, key->width, key->height, bufferDc, 0, 0, SRCCOPY);
}

// Draws image (may be NULL) at (x, y) through a buffered paint over client,
// erased to clear glass first. With keep, what the buffer then holds is
// kept for key.
static void DrawArgbOnGlass(const SubclassRecord *record, HDC dc, const RECT *client,
                            GpBitmap *image, INT x, INT y, KeptFrame *keep, const KeptFrame *key)
{
    GlassBuffer buffer;
    HDC bufferDc = BeginGlassBuffer(record->theme, dc, client, BPPF_ERASE, NULL, &buffer);
    if (!bufferDc)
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
    if (keep)
        KeepFrame(keep, bufferDc, key);
    EndGlassBuffer(&buffer, TRUE);
}

// The kept frame drawn through a buffered paint over client, as it was
// drawn first; FALSE when no buffer was had.
static BOOL DrawKeptFrame(const SubclassRecord *record, HDC dc, const RECT *client, const KeptFrame *kept)
{
    GlassBuffer buffer;
    HDC bufferDc = BeginGlassBuffer(record->theme, dc, client, BPPF_ERASE, NULL, &buffer);
    if (!bufferDc)
        return FALSE;
    BitBlt(bufferDc, 0, 0, kept->width, kept->height, kept->dc, 0, 0, SRCCOPY);
    EndGlassBuffer(&buffer, TRUE);
    return TRUE;
}

// Every pixel of the ARGB bitmap in the key colour made transparent, its
// colour kept.
static void KeyOutColor(GpBitmap *bitmap, UINT width, UINT height, COLORREF key)
{
    Gdiplus::BitmapData data;
    if (!LockArgbBits(bitmap, width, height, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeWrite, &data))
        return;
    for (UINT y = 0; y < height; y++) {
        UINT32 *row = ArgbRow(&data, y);
        for (UINT x = 0; x < width; x++) {
            if (ArgbToColorRef(row[x]) == key)
                row[x] &= 0x00FFFFFFu;
        }
    }
    GdipBitmapUnlockBits(bitmap, &data);
}

// The decoded frame drawn by DrawDib into a bitmap compatible with dc, as a
// GDI+ bitmap; NULL when any step fails.
static GpBitmap *RenderFrameBitmap(HDC dc, HDRAWDIB drawDib, const DecodedFrame *frame, int x, int y,
                                   int width, int height)
{
    GpBitmap *bitmap = NULL;
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP picture = memory ? CreateCompatibleBitmap(dc, width, height) : NULL;
    HGDIOBJ previous = picture ? SelectObject(memory, picture) : NULL;
    if (previous) {
        DrawDibDraw(drawDib, memory, x, y, -1, -1, const_cast<BITMAPINFOHEADER *>(&frame->header),
                    const_cast<BYTE *>(frame->bits), 0,
                    0, -1, -1, 0);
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
    // The frame drawn last is drawn again as it was, without decoding.
    KeptFrame key;
    GetFrameKey(control, record, state, &client, &key);
    if (IsKeptFrame(&state->kept, &key) && DrawKeptFrame(record, dc, &client, &state->kept)) {
        DrawClientEdgeBorder(control, record);
        ReleaseDC(control, dc);
        return;
    }
    // Whatever its header claims, a frame is drawn only from inside the
    // block the decoder returned; one that does not fit draws nothing.
    const BITMAPINFOHEADER *block =
        state->getFrame && state->currentFrame < static_cast<UINT32>(state->frameCount)
            ? static_cast<const BITMAPINFOHEADER *>(
                  AVIStreamGetFrame(state->getFrame, static_cast<LONG>(state->currentFrame)))
            : NULL;
    DecodedFrame frame;
    if (!block || !ReadDecodedFrame(block, FrameBlockSize(block), &frame)) {
        ReleaseDC(control, dc);
        return;
    }
    // The stream may report an empty frame rectangle; the frame knows its
    // size. Nor does a rectangle larger than the frame hold more of the
    // clip: the picture is cut to the frame, which bounds the work.
    const RECT &rcFrame = state->streamInfo.rcFrame;
    LONGLONG frameWidth = LONGLONG(rcFrame.right) - rcFrame.left;
    LONGLONG frameHeight = LONGLONG(rcFrame.bottom) - rcFrame.top;
    LONGLONG decodedWidth = frame.header.biWidth;
    LONGLONG decodedHeight = labs(frame.header.biHeight);
    if (frameWidth <= 0 || frameHeight <= 0) {
        frameWidth = decodedWidth;
        frameHeight = decodedHeight;
    }
    int width = int(frameWidth < decodedWidth ? frameWidth : decodedWidth);
    int height = int(frameHeight < decodedHeight ? frameHeight : decodedHeight);

    GpBitmap *bitmap =
        RenderFrameBitmap(dc, state->drawDib, &frame, client.left, client.top, width, height);
    UINT w = 0, h = 0;
    GpBitmap *copy = bitmap ? CloneAsArgb(bitmap, &w, &h) : NULL;
    if (copy) {
        LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
        if (style & ACS_TRANSPARENT)
            KeyOutColor(copy, w, h, state->keyColor);
        GdipDisposeImage(bitmap);
        bitmap = NULL;
        INT x = 0, y = 0;
        if (style & ACS_CENTER) {
            x = (client.right - client.left - width) / 2;
            y = (client.bottom - client.top - height) / 2;
        }
        DrawArgbOnGlass(record, dc, &client, copy, x, y, &state->kept, &key);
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
    Gdiplus::BitmapData white, out;
    if (!LockArgbBits(onWhite, w, h, Gdiplus::ImageLockModeRead, &white)) {
        GdipDisposeImage(copy);
        return NULL;
    }
    if (!LockArgbBits(copy, w, h, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeWrite, &out)) {
        GdipBitmapUnlockBits(onWhite, &white);
        GdipDisposeImage(copy);
        return NULL;
    }
    // The copy holds onBlack's pixels as they are.
    for (UINT y = 0; y < h; y++) {
        const UINT32 *whiteRow = ArgbRow(&white, y);
        UINT32 *row = ArgbRow(&out, y);
        for (UINT x = 0; x < w; x++) {
            if ((row[x] & 0x00FFFFFFu) != (whiteRow[x] & 0x00FFFFFFu))
                row[x] &= 0x00FFFFFFu;
        }
    }
    GdipBitmapUnlockBits(copy, &out);
    GdipBitmapUnlockBits(onWhite, &white);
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
    DrawArgbOnGlass(record, dc, &client, copy, 0, 0, NULL, NULL);
    if (copy)
        GdipDisposeImage(copy);
    ReleaseDC(control, dc);
    return result;
}
