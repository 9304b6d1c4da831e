// Theme completion for the testbed: forwards every export to the platform's
// own theme module (installed as uxtheme_wine.dll, see uxtheme.def) and
// supplies what it lacks: buffered paint as documented (paint parameters,
// alpha), theme parts and bitmaps with alpha, composited text with glow,
// the two theme classes of text on glass and dark variants of classes.
#include <windows.h>
#include <uxtheme.h>
#include <vssym32.h>

#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <wctype.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "ordinals.h"
#include "readback.h"
#include "testbed.h"

#define THEME_NOT_FOUND HRESULT_FROM_WIN32(ERROR_NOT_FOUND)

namespace {

CRITICAL_SECTION g_lock;

class Lock {
public:
    Lock() { EnterCriticalSection(&g_lock); }
    ~Lock() { LeaveCriticalSection(&g_lock); }
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;
};

// ---------------------------------------------------------------------------
// The platform's module.

HMODULE PlatformModule()
{
    static const HMODULE module = LoadLibraryExW(L"uxtheme_wine.dll", NULL, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return module;
}

template <typename T>
T Platform(const char *name)
{
    HMODULE module = PlatformModule();
    return module ? reinterpret_cast<T>(reinterpret_cast<void (*)()>(GetProcAddress(module, name))) : NULL;
}

#define PLATFORM(name) Platform<decltype(&::name)>(#name)

// ---------------------------------------------------------------------------
// Theme classes that the platform's visual style lacks. Each is opened as a
// class the style has and that nothing else in the system opens; the handle
// then answers the properties below and behaves as that class otherwise.

enum ExtraClass { EXTRA_NONE, EXTRA_COMPOSITED_WINDOW, EXTRA_CONTROL_PANEL };

struct ExtraClassInfo {
    ExtraClass kind;
    const wchar_t *name;
    const wchar_t *substitute;
};

const ExtraClassInfo EXTRA_CLASSES[] = {
    { EXTRA_COMPOSITED_WINDOW, L"CompositedWindow::Window", L"Globals" },
    { EXTRA_CONTROL_PANEL, L"ControlPanelStyle", L"Navigation" },
};

// Text on glass: black, as captions and labels on Windows 7 glass. The glow
// of composited window text is 10 pixels. The control panel's titles are
// dark blue and its links blue, as in Windows 7; it defines no glow size.
const int COMPOSITED_GLOW_SIZE = 10;

HRESULT ExtraColor(ExtraClass kind, int partId, int propId, COLORREF *color)
{
    if (propId != TMT_TEXTCOLOR)
        return THEME_NOT_FOUND;
    if (kind == EXTRA_CONTROL_PANEL) {
        switch (partId) {
        case CPANEL_TITLE:
        case CPANEL_BODYTITLE:
            *color = RGB(0, 51, 153);
            return S_OK;
        case CPANEL_HELPLINK:
        case CPANEL_TASKLINK:
        case CPANEL_CONTENTLINK:
        case CPANEL_SECTIONTITLELINK:
            *color = RGB(0, 102, 204);
            return S_OK;
        default:
            break;
        }
    }
    *color = RGB(0, 0, 0);
    return S_OK;
}

HRESULT ExtraInt(ExtraClass kind, int propId, int *value)
{
    if (kind == EXTRA_COMPOSITED_WINDOW && propId == TMT_TEXTGLOWSIZE) {
        *value = COMPOSITED_GLOW_SIZE;
        return S_OK;
    }
    return THEME_NOT_FOUND;
}

// A part drawn with its alpha recovered depends only on the theme class,
// the part, the state, the options and the geometry relative to the area
// drawn, so it is drawn once and kept while the handle is open (the
// platform draws parts far more slowly than Windows blits them).
struct PartKey {
    int call;           // 0 DrawThemeBackground, 1 DrawThemeBackgroundEx
    int partId;
    int stateId;
    DWORD optionFlags;
    RECT rect;          // relative to the area's top left corner
    RECT clip;          // the same; all zero without a clip rectangle
    bool hasClip;
    int width;          // the area
    int height;
    UINT dpi;           // the handle's DPI when drawn (OpenHandle::dpi)
    bool mirrored;      // drawn on a mirrored DC, kept in device order

    bool operator<(const PartKey &o) const
    {
        const int a[] = { call, partId, stateId, int(optionFlags), int(rect.left), int(rect.top), int(rect.right),
                          int(rect.bottom), int(clip.left), int(clip.top), int(clip.right), int(clip.bottom),
                          int(hasClip), width, height, int(dpi), int(mirrored) };
        const int b[] = { o.call, o.partId, o.stateId, int(o.optionFlags), int(o.rect.left), int(o.rect.top),
                          int(o.rect.right), int(o.rect.bottom), int(o.clip.left), int(o.clip.top),
                          int(o.clip.right), int(o.clip.bottom), int(o.hasClip), o.width, o.height, int(o.dpi),
                          int(o.mirrored) };
        return std::lexicographical_compare(a, a + 17, b, b + 17);
    }
};

struct CachedPart {
    HBITMAP bitmap;     // premultiplied, the area's size
    HRESULT result;
};

const size_t MAX_CACHED_PARTS = 64;  // per handle

struct OpenHandle {
    LONG opens = 0;
    LONG extraOpens[3] = { 0, 0, 0 };
    // Wine shares one handle per class and gives it the DPI of the latest
    // open that reached it: 0 for the window's or the system's, else the
    // DPI of OpenThemeDataForDpi. Parts kept are kept per DPI.
    UINT dpi = 0;
    std::map<unsigned long long, HBITMAP> bitmaps;  // GBF_DIRECT bitmaps by part, state and size
    std::map<PartKey, CachedPart> parts;   // parts drawn with alpha, see DrawPartKeepingAlpha
};

std::map<HTHEME, OpenHandle> *g_handles;

ExtraClass ExtraClassOf(HTHEME theme)
{
    Lock lock;
    if (!g_handles)
        return EXTRA_NONE;
    auto it = g_handles->find(theme);
    if (it == g_handles->end())
        return EXTRA_NONE;
    if (it->second.extraOpens[EXTRA_COMPOSITED_WINDOW])
        return EXTRA_COMPOSITED_WINDOW;
    if (it->second.extraOpens[EXTRA_CONTROL_PANEL])
        return EXTRA_CONTROL_PANEL;
    return EXTRA_NONE;
}

// dpi is NULL for an open served here without reaching the platform.
void NoteOpen(HTHEME theme, ExtraClass kind, const UINT *dpi)
{
    Lock lock;
    if (!theme || !g_handles)
        return;
    OpenHandle &h = (*g_handles)[theme];
    ++h.opens;
    if (dpi)
        h.dpi = *dpi == UINT(-1) ? 0 : *dpi;
    if (kind != EXTRA_NONE)
        ++h.extraOpens[kind];
}

// The DPI the platform's handle has now (OpenHandle::dpi).
UINT HandleDpi(HTHEME theme)
{
    Lock lock;
    if (!g_handles)
        return 0;
    auto it = g_handles->find(theme);
    return it == g_handles->end() ? 0 : it->second.dpi;
}

// The extra class named in a class list, if the list names one.
const ExtraClassInfo *FindExtraClass(LPCWSTR classList)
{
    if (!classList)
        return NULL;
    const wchar_t *p = classList;
    while (*p) {
        const wchar_t *end = wcschr(p, L';');
        size_t length = end ? size_t(end - p) : wcslen(p);
        for (const ExtraClassInfo &info : EXTRA_CLASSES)
            if (wcslen(info.name) == length && _wcsnicmp(p, info.name, length) == 0)
                return &info;
        if (!end)
            break;
        p = end + 1;
    }
    return NULL;
}

// Opens without a window: the platform takes far longer to open a class
// than Windows, and the library opens one for each paint. A class opened
// without a window is opened on the platform once, for the current theme,
// and that handle is handed out again; the platform then sees one close
// for each open it served.
struct WindowlessOpen {
    std::wstring classList;  // as asked, in lower case
    DWORD flags;
    UINT dpi;
    std::wstring themeFile;
    HTHEME theme;
    ExtraClass kind;
    DWORD lastError;  // as the platform's open left it
};

std::vector<WindowlessOpen> *g_windowlessOpens;
std::map<HTHEME, LONG> *g_servedOpens;  // opens served from g_windowlessOpens, by handle

std::wstring CurrentThemeFile()
{
    WCHAR file[MAX_PATH] = L"";
    auto name = PLATFORM(GetCurrentThemeName);
    if (!name || FAILED(name(file, MAX_PATH, NULL, 0, NULL, 0)))
        return std::wstring();
    return file;
}

std::wstring LowerCase(LPCWSTR text)
{
    std::wstring out(text ? text : L"");
    for (wchar_t &c : out)
        c = towlower(c);
    return out;
}

template <typename Open>
HTHEME OpenOnPlatform(LPCWSTR classList, Open open, ExtraClass *kind)
{
    *kind = EXTRA_NONE;
    HTHEME theme = open(classList);
    if (theme)
        return theme;
    DWORD error = GetLastError();
    const ExtraClassInfo *extra = FindExtraClass(classList);
    if (!extra) {
        SetLastError(error);
        return NULL;
    }
    theme = open(extra->substitute);
    if (!theme) {
        SetLastError(error);
        return NULL;
    }
    *kind = extra->kind;
    return theme;
}

template <typename Open>
HTHEME OpenWithExtras(HWND window, LPCWSTR classList, DWORD flags, UINT dpi, Open open)
{
    ExtraClass kind = EXTRA_NONE;
    if (window || !classList) {
        HTHEME theme = OpenOnPlatform(classList, open, &kind);
        NoteOpen(theme, kind, &dpi);
        return theme;
    }
    std::wstring key = LowerCase(classList);
    std::wstring themeFile = CurrentThemeFile();
    {
        Lock lock;  // NoteOpen takes it again on this thread
        if (g_windowlessOpens && g_servedOpens)
            for (const WindowlessOpen &o : *g_windowlessOpens)
                if (o.classList == key && o.flags == flags && o.dpi == dpi && o.themeFile == themeFile) {
                    ++(*g_servedOpens)[o.theme];
                    NoteOpen(o.theme, o.kind, NULL);
                    SetLastError(o.lastError);
                    return o.theme;
                }
    }
    HTHEME theme = OpenOnPlatform(classList, open, &kind);
    if (!theme)
        return NULL;
    DWORD error = GetLastError();
    if (!themeFile.empty()) {
        // A second open on the platform is the one kept for later opens.
        ExtraClass keptKind = EXTRA_NONE;
        HTHEME kept = OpenOnPlatform(classList, open, &keptKind);
        bool stored = false;
        if (kept == theme && keptKind == kind) {
            Lock lock;
            if (g_windowlessOpens) {
                g_windowlessOpens->push_back({ key, flags, dpi, themeFile, theme, kind, error });
                stored = true;
            }
        }
        auto close = PLATFORM(CloseThemeData);
        if (kept && !stored && close)
            close(kept);
    }
    NoteOpen(theme, kind, &dpi);
    SetLastError(error);
    return theme;
}

// ---------------------------------------------------------------------------
// Buffered paint with its paint parameters, which the platform ignores: the
// buffer's initial contents, its clipping and the exclusion rectangle, and
// how the target is updated. The platform's buffer is used as it is made.

// Whether drawing on dc is mirrored (LAYOUT_RTL).
bool IsMirrored(HDC dc)
{
    DWORD layout = GetLayout(dc);
    return layout != GDI_ERROR && (layout & LAYOUT_RTL);
}

// What a buffer not erased at its start holds: an earlier paint's pixels,
// here one colour, so that a paint that relies on an erased buffer shows.
const UINT32 STALE_PIXEL = 0xFFFF00FF;

struct PaintState {
    HDC target;
    RECT rect;                 // in the target's logical coordinates
    bool bottomUp;             // BPBF_DIB; the buffer bitmap does not tell
    bool mirrored;             // the target's layout is LAYOUT_RTL, and the buffer's
    bool excluded;
    RECT exclusion;            // in the target's logical coordinates
    bool blended;
    BLENDFUNCTION blend;
};

std::map<HPAINTBUFFER, PaintState> *g_paints;

// Fills the whole buffer with one 32-bit value; a buffer that is not a
// 32-bit DIB gets the nearest colour.
void FillBuffer(HPAINTBUFFER buffer, HDC dc, const RECT &rect, BP_BUFFERFORMAT format, UINT32 value)
{
    RGBQUAD *bits = NULL;
    int rowPixels = 0;
    int height = rect.bottom - rect.top;
    if ((format == BPBF_DIB || format == BPBF_TOPDOWNDIB) &&
        SUCCEEDED(PLATFORM(GetBufferedPaintBits)(buffer, &bits, &rowPixels)) && bits && rowPixels > 0) {
        GdiFlush();
        UINT32 *p = reinterpret_cast<UINT32 *>(bits);
        std::fill(p, p + size_t(rowPixels) * size_t(height), value);
        return;
    }
    HBRUSH brush = CreateSolidBrush(RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF));
    if (brush) {
        FillRect(dc, &rect, brush);
        DeleteObject(brush);
    }
}

// The top left corner of rect (the target's logical coordinates) in the
// target's device coordinates. A mirrored DC maps logical x to the device's
// width less one less x, so the rectangle's device left is its logical
// right's, plus one.
POINT DeviceCorner(HDC target, const RECT &rect)
{
    POINT corners[2] = { { rect.left, rect.top }, { rect.right, rect.bottom } };
    LPtoDP(target, corners, 2);
    POINT corner = { std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y) };
    if (IsMirrored(target))
        corner.x += 1;
    return corner;
}

// The target's clipping in the buffer's device coordinates (origin at the
// target rectangle's top left corner): the DC's clip region and, for a
// window's DC, the visible part of the window, only its client area unless
// the DC is a non-client one.
void ClipToTarget(HRGN clip, HDC target, const RECT &rect, bool nonClient)
{
    POINT corner = DeviceCorner(target, rect);
    HRGN part = CreateRectRgn(0, 0, 0, 0);
    if (!part)
        return;
    if (GetRandomRgn(target, part, 3) == 1) {  // APIRGN: clip and meta regions, device coordinates
        OffsetRgn(part, -corner.x, -corner.y);
        CombineRgn(clip, clip, part, RGN_AND);
    }
    HWND window = WindowFromDC(target);
    POINT origin = {};
    if (window && GetDCOrgEx(target, &origin) && GetRandomRgn(target, part, SYSRGN) == 1) {
        OffsetRgn(part, -origin.x, -origin.y);  // screen to the DC's device coordinates
        if (!nonClient) {
            RECT client = {};
            GetClientRect(window, &client);
            MapWindowPoints(window, NULL, reinterpret_cast<POINT *>(&client), 2);
            OffsetRect(&client, -origin.x, -origin.y);
            HRGN area = CreateRectRgnIndirect(&client);
            if (area) {
                CombineRgn(part, part, area, RGN_AND);
                DeleteObject(area);
            }
        }
        OffsetRgn(part, -corner.x, -corner.y);
        CombineRgn(clip, clip, part, RGN_AND);
    }
    DeleteObject(part);
}

// A rectangle of the target's logical coordinates in the buffer's device
// coordinates: offset to the target rectangle's corner, and mirrored within
// it when the target is.
RECT BufferColumns(const PaintState &state, const RECT &logical)
{
    RECT local = logical;
    OffsetRect(&local, -state.rect.left, -state.rect.top);
    if (state.mirrored) {
        int width = state.rect.right - state.rect.left;
        LONG left = local.left;
        local.left = width - local.right;
        local.right = width - left;
    }
    return local;
}

// Applies the paint parameters to a buffer the platform has just begun.
PaintState PreparePaint(HPAINTBUFFER buffer, HDC dc, HDC target, const RECT &rect, BP_BUFFERFORMAT format,
                        const BP_PAINTPARAMS *params)
{
    DWORD flags = params ? params->dwFlags : 0;
    PaintState state = { target, rect, format == BPBF_DIB, IsMirrored(target), false, {}, false, {} };
    FillBuffer(buffer, dc, rect, format, (flags & BPPF_ERASE) ? 0x00000000 : STALE_PIXEL);
    HRGN clip = CreateRectRgn(0, 0, rect.right - rect.left, rect.bottom - rect.top);
    if (!clip)
        return state;
    if (!(flags & BPPF_NOCLIP))
        ClipToTarget(clip, target, rect, (flags & BPPF_NONCLIENT) != 0);
    if (params && params->prcExclude) {
        state.excluded = true;
        state.exclusion = *params->prcExclude;
        RECT local = BufferColumns(state, state.exclusion);
        HRGN hole = CreateRectRgnIndirect(&local);
        if (hole) {
            CombineRgn(clip, clip, hole, RGN_DIFF);
            DeleteObject(hole);
        }
    }
    if (params && params->pBlendFunction) {
        state.blended = true;
        state.blend = *params->pBlendFunction;
    }
    SelectClipRgn(dc, clip);
    DeleteObject(clip);
    return state;
}

// The buffer is drawn into instead of the target: a mirrored target's
// buffer is mirrored like it, with the same bitmap orientation, the
// rectangle's logical left at the buffer's right edge. The clip region,
// selected before, stays where it is in device coordinates.
void MirrorBuffer(HDC dc, HDC target, const RECT &rect)
{
    SetLayout(dc, GetLayout(target));
    SetWindowOrgEx(dc, 0, 0, NULL);
    SetViewportOrgEx(dc, -rect.left, -rect.top, NULL);
}

// What BeginBufferedPaint noted of a buffer; false when it is not known.
bool FindPaint(HPAINTBUFFER buffer, PaintState *state)
{
    Lock lock;
    if (!g_paints)
        return false;
    auto it = g_paints->find(buffer);
    if (it == g_paints->end())
        return false;
    *state = it->second;
    return true;
}

// ---------------------------------------------------------------------------
// Recording of DrawThemeTextEx calls.

bool g_recording;
std::vector<TestbedThemeTextCall> *g_textCalls;

void RecordText(int partId, int stateId, LPCWSTR text, int length, DWORD flags, const RECT *rect,
                const DTTOPTS *options)
{
    Lock lock;
    if (!g_recording || !g_textCalls)
        return;
    TestbedThemeTextCall call = {};
    call.partId = partId;
    call.stateId = stateId;
    call.textFlags = flags;
    if (options) {
        call.optionFlags = options->dwFlags;
        if (options->dwFlags & DTT_GLOWSIZE)
            call.glowSize = options->iGlowSize;
    }
    if (rect)
        call.rect = *rect;
    if (text) {
        size_t n = length < 0 ? wcslen(text) : size_t(length);
        if (n > 255)
            n = 255;
        wmemcpy(call.text, text, n);
        call.text[n] = 0;
    }
    g_textCalls->push_back(call);
}

// ---------------------------------------------------------------------------
// Composited text: anti-aliased coverage becomes alpha, over a soft white
// glow, laid premultiplied over what the target already holds.

const int GLOW_GAIN = 3;          // how fast the glow saturates near the glyphs
const int GLOW_MAX_ALPHA = 216;   // the glow never hides the glass entirely

void BoxBlur(std::vector<int> &values, int width, int height, int radius)
{
    std::vector<int> line;
    for (int pass = 0; pass < 2; ++pass) {
        bool horizontal = pass == 0;
        int n = horizontal ? width : height;
        int lines = horizontal ? height : width;
        line.assign(size_t(n), 0);
        for (int l = 0; l < lines; ++l) {
            auto at = [&](int i) -> int & {
                return horizontal ? values[size_t(l) * size_t(width) + size_t(i)]
                                  : values[size_t(i) * size_t(width) + size_t(l)];
            };
            int sum = 0;
            for (int i = 0; i <= radius && i < n; ++i)
                sum += at(i);
            int window = 2 * radius + 1;
            for (int i = 0; i < n; ++i) {
                line[size_t(i)] = sum / window;
                if (i + radius + 1 < n)
                    sum += at(i + radius + 1);
                if (i - radius >= 0)
                    sum -= at(i - radius);
            }
            for (int i = 0; i < n; ++i)
                at(i) = line[size_t(i)];
        }
    }
}

HRESULT DrawCompositedText(HTHEME theme, HDC dc, int partId, int stateId, LPCWSTR text, int length,
                           DWORD flags, const RECT *rect, const DTTOPTS *options)
{
    // Colour: DTT_TEXTCOLOR, else the part's (or DTT_COLORPROP's) colour.
    COLORREF color = RGB(0, 0, 0);
    int colorProp = (options->dwFlags & DTT_COLORPROP) ? options->iColorPropId : TMT_TEXTCOLOR;
    if (options->dwFlags & DTT_TEXTCOLOR) {
        color = options->crText;
    } else {
        COLORREF themed;
        int state = (options->dwFlags & DTT_STATEID) ? options->iStateId : stateId;
        ExtraClass kind = ExtraClassOf(theme);
        HRESULT hr = kind != EXTRA_NONE ? ExtraColor(kind, partId, colorProp, &themed)
                                        : PLATFORM(GetThemeColor)(theme, partId, state, colorProp, &themed);
        if (SUCCEEDED(hr))
            color = themed;
    }
    int glow = (options->dwFlags & DTT_GLOWSIZE) && options->iGlowSize > 0 ? options->iGlowSize : 0;

    RECT area = *rect;
    InflateRect(&area, glow, glow);
    RECT clip;
    if (GetClipBox(dc, &clip) != ERROR && !IntersectRect(&area, &area, &clip))
        return S_OK;
    int width = area.right - area.left;
    int height = area.bottom - area.top;
    if (width <= 0 || height <= 0)
        return S_OK;

    LOGFONTW font = {};
    bool haveFont = false;
    if (options->dwFlags & DTT_FONTPROP)
        haveFont = SUCCEEDED(PLATFORM(GetThemeFont)(theme, dc, partId, stateId, options->iFontPropId, &font));
    if (!haveFont)
        haveFont = GetObjectW(GetCurrentObject(dc, OBJ_FONT), sizeof(font), &font) != 0;
    font.lfQuality = ANTIALIASED_QUALITY;
    HFONT smooth = haveFont ? CreateFontIndirectW(&font) : NULL;

    DWORD layout = GetLayout(dc);
    bool mirrored = IsMirrored(dc);
    UINT32 *maskBits = NULL, *targetBits = NULL;
    HBITMAP mask = CreateTopDownDib(dc, width, height, &maskBits);
    HBITMAP target = CreateTopDownDib(dc, width, height, &targetBits);
    HDC maskDC = CreateCompatibleDC(dc);
    HDC targetDC = CreateCompatibleDC(dc);
    HRESULT result = S_OK;
    if (!mask || !target || !maskDC || !targetDC) {
        result = E_OUTOFMEMORY;
    } else {
        HGDIOBJ oldMask = SelectObject(maskDC, mask);
        HGDIOBJ oldTarget = SelectObject(targetDC, target);
        // On a mirrored DC the text is drawn as there, readable and aligned
        // from the right, into scratch surfaces mirrored alike, so that no
        // copy between them and the DC reflects anything.
        if (mirrored) {
            SetLayout(dc, LAYOUT_RTL);
            SetLayout(maskDC, LAYOUT_RTL);
            SetLayout(targetDC, LAYOUT_RTL);
        }
        HGDIOBJ oldFont = smooth ? SelectObject(maskDC, smooth) : NULL;
        SetTextColor(maskDC, RGB(255, 255, 255));
        SetBkMode(maskDC, TRANSPARENT);
        RECT local = *rect;
        OffsetRect(&local, -area.left, -area.top);
        // DT_MODIFYSTRING writes into the caller's buffer, as documented.
        LPWSTR writable = const_cast<LPWSTR>(text);
        if (options->dwFlags & DTT_CALLBACK && options->pfnDrawTextCallback)
            options->pfnDrawTextCallback(maskDC, writable, length, &local, flags, options->lParam);
        else
            DrawTextW(maskDC, writable, length, &local, flags);
        GdiFlush();

        size_t count = size_t(width) * size_t(height);
        std::vector<int> coverage(count);
        for (size_t i = 0; i < count; ++i) {
            UINT32 p = maskBits[i];
            int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
            coverage[i] = r > g ? (r > b ? r : b) : (g > b ? g : b);
        }
        std::vector<int> halo;
        if (glow) {
            halo = coverage;
            int radius = glow / 3 > 0 ? glow / 3 : 1;
            for (int pass = 0; pass < 3; ++pass)
                BoxBlur(halo, width, height, radius);
        }

        BitBlt(targetDC, 0, 0, width, height, dc, area.left, area.top, SRCCOPY);
        GdiFlush();
        const int tr = GetRValue(color), tg = GetGValue(color), tb = GetBValue(color);
        for (size_t i = 0; i < count; ++i) {
            int ta = coverage[i];
            int ga = 0;
            if (glow) {
                ga = halo[i] * GLOW_GAIN;
                if (ga > GLOW_MAX_ALPHA)
                    ga = GLOW_MAX_ALPHA;
            }
            if (ta == 0 && ga == 0)
                continue;
            // Text over glow, premultiplied; then that over the target.
            int glowUnder = ga * (255 - ta) / 255;
            int sa = ta + glowUnder;
            int sr = (tr * ta + 255 * glowUnder) / 255;
            int sg = (tg * ta + 255 * glowUnder) / 255;
            int sb = (tb * ta + 255 * glowUnder) / 255;
            UINT32 d = targetBits[i];
            int keep = 255 - sa;
            int da = int(d >> 24), dr = int((d >> 16) & 0xFF), dg = int((d >> 8) & 0xFF), db = int(d & 0xFF);
            int oa = sa + (da * keep + 127) / 255;
            int orr = sr + (dr * keep + 127) / 255;
            int og = sg + (dg * keep + 127) / 255;
            int ob = sb + (db * keep + 127) / 255;
            targetBits[i] = UINT32(oa > 255 ? 255 : oa) << 24 | UINT32(orr > 255 ? 255 : orr) << 16 |
                            UINT32(og > 255 ? 255 : og) << 8 | UINT32(ob > 255 ? 255 : ob);
        }
        if (!BitBlt(dc, area.left, area.top, width, height, targetDC, 0, 0, SRCCOPY))
            result = HRESULT_FROM_WIN32(GetLastError());
        if (mirrored)
            SetLayout(dc, layout);
        if (oldFont)
            SelectObject(maskDC, oldFont);
        SelectObject(targetDC, oldTarget);
        SelectObject(maskDC, oldMask);
    }
    if (maskDC)
        DeleteDC(maskDC);
    if (targetDC)
        DeleteDC(targetDC);
    if (mask)
        DeleteObject(mask);
    if (target)
        DeleteObject(target);
    if (smooth)
        DeleteObject(smooth);
    return result;
}

// ---------------------------------------------------------------------------
// Parts with alpha. The platform draws some parts without alpha, so a part
// is drawn over black and over white: where the two differ the part is
// translucent, where they agree it is opaque.

// Runs draw on a 32-bit surface the size of area, whose logical coordinates
// are those of area, filled with background first.
template <typename Draw>
bool DrawOver(HDC reference, const RECT &area, UINT32 background, Draw draw, std::vector<UINT32> &pixels)
{
    int width = area.right - area.left;
    int height = area.bottom - area.top;
    UINT32 *bits = NULL;
    HBITMAP bitmap = CreateTopDownDib(reference, width, height, &bits);
    HDC dc = CreateCompatibleDC(reference);
    bool ok = false;
    if (bitmap && dc) {
        size_t count = size_t(width) * size_t(height);
        std::fill(bits, bits + count, background);
        HGDIOBJ old = SelectObject(dc, bitmap);
        // Mirrored like the reference, the area's logical left at the
        // surface's right edge: its pixels are in the reference's order.
        if (IsMirrored(reference))
            SetLayout(dc, LAYOUT_RTL);
        SetViewportOrgEx(dc, -area.left, -area.top, NULL);
        ok = draw(dc);
        GdiFlush();
        pixels.assign(bits, bits + count);
        SelectObject(dc, old);
    }
    if (dc)
        DeleteDC(dc);
    if (bitmap)
        DeleteObject(bitmap);
    return ok;
}

// Premultiplied pixels from the two passes: alpha from how much of the
// background shows through, colour from the pass over black.
void RecoverAlpha(const std::vector<UINT32> &overBlack, const std::vector<UINT32> &overWhite, UINT32 *out)
{
    for (size_t i = 0; i < overBlack.size(); ++i) {
        UINT32 b = overBlack[i], w = overWhite[i];
        int spread = 0;
        for (int shift = 0; shift <= 16; shift += 8)
            spread += int((w >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        int alpha = 255 - (spread + 1) / 3;
        alpha = alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha);
        UINT32 pixel = 0;
        if (alpha != 0) {
            pixel = UINT32(alpha) << 24;
            for (int shift = 0; shift <= 16; shift += 8)
                pixel |= UINT32(std::min(int((b >> shift) & 0xFF), alpha)) << shift;
        }
        out[i] = pixel;
    }
}

// Theme bitmaps: the part at its true size in a 32-bit DIB with
// premultiplied alpha.
HBITMAP RenderPartBitmap(HTHEME theme, int partId, int stateId)
{
    SIZE size = {};
    if (FAILED(PLATFORM(GetThemePartSize)(theme, NULL, partId, stateId, NULL, TS_TRUE, &size)) || size.cx <= 0 ||
        size.cy <= 0)
        return NULL;
    RECT rect = { 0, 0, size.cx, size.cy };
    auto draw = [&](HDC dc) {
        return SUCCEEDED(PLATFORM(DrawThemeBackground)(theme, dc, partId, stateId, &rect, NULL));
    };
    HDC screen = GetDC(NULL);
    std::vector<UINT32> overBlack, overWhite;
    bool drawn = DrawOver(screen, rect, 0x00000000, draw, overBlack) &&
                 DrawOver(screen, rect, 0x00FFFFFF, draw, overWhite);
    UINT32 *bits = NULL;
    HBITMAP bitmap = drawn ? CreateTopDownDib(screen, size.cx, size.cy, &bits) : NULL;
    ReleaseDC(NULL, screen);
    if (!bitmap)
        return NULL;
    RecoverAlpha(overBlack, overWhite, bits);
    GdiFlush();
    return bitmap;
}

// A DC that draws into a 32-bit DIB section in plain pixel coordinates, as
// a buffered paint's: alpha there is the picture's.
bool DrawsWithAlpha(HDC dc)
{
    HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
    DIBSECTION section = {};
    if (!bitmap || GetObjectW(bitmap, sizeof(section), &section) != int(sizeof(section)) ||
        section.dsBm.bmBitsPixel != 32)
        return false;
    XFORM transform = {};
    bool identity = GetGraphicsMode(dc) != GM_ADVANCED ||
                    (GetWorldTransform(dc, &transform) && transform.eM11 == 1.0f && transform.eM12 == 0.0f &&
                     transform.eM21 == 0.0f && transform.eM22 == 1.0f && transform.eDx == 0.0f &&
                     transform.eDy == 0.0f);
    if (!identity)
        return false;
    if (GetMapMode(dc) == MM_TEXT)
        return true;
    // A mirrored DC has a mapping of its layout's own: one logical unit is
    // still one pixel, x running from the right.
    POINT units[2] = { { 0, 0 }, { 1, 1 } };
    return IsMirrored(dc) && LPtoDP(dc, units, 2) && units[0].x - units[1].x == 1 && units[1].y - units[0].y == 1;
}

bool BlendPart(HDC dc, const RECT &area, HBITMAP bitmap)
{
    HDC source = CreateCompatibleDC(dc);
    if (!source)
        return false;
    HGDIOBJ old = SelectObject(source, bitmap);
    int width = area.right - area.left;
    int height = area.bottom - area.top;
    BLENDFUNCTION blend = { AC_SRC_OVER, 0, 255, AC_SRC_ALPHA };
    GdiAlphaBlend(dc, area.left, area.top, width, height, source, 0, 0, width, height, blend);
    SelectObject(source, old);
    DeleteDC(source);
    return true;
}

// The parts kept with theme, a light handle or a dark one (DrawPartKeepingAlpha,
// DrawDarkPart); NULL when it is neither. Called with the lock held.
std::map<PartKey, CachedPart> *KeptPartsOf(HTHEME theme);

// Blends the kept drawing for key, if there is one, and gives its result;
// FALSE when there is none or it could not be blended. The lock is held
// while the kept bitmap is used: a close on another thread may free it.
bool BlendKeptPart(HTHEME theme, const PartKey &key, HDC dc, const RECT &area, HRESULT *result)
{
    Lock lock;
    std::map<PartKey, CachedPart> *parts = KeptPartsOf(theme);
    if (!parts)
        return false;
    auto part = parts->find(key);
    if (part == parts->end())
        return false;
    if (!BlendPart(dc, area, part->second.bitmap))
        return false;
    *result = part->second.result;
    return true;
}

// Keeps bitmap for key while theme is open; FALSE when the caller keeps it.
bool CachePart(HTHEME theme, const PartKey &key, HBITMAP bitmap, HRESULT result)
{
    Lock lock;
    std::map<PartKey, CachedPart> *parts = KeptPartsOf(theme);
    if (!parts || parts->size() >= MAX_CACHED_PARTS)
        return false;
    return parts->insert({ key, CachedPart{ bitmap, result } }).second;
}

// The geometry of key: the drawing's rectangles relative to the area it
// covers on dc, the area's size, the DPI and the DC's layout.
void FillPartGeometry(PartKey *key, HDC dc, UINT dpi, const RECT &area, const RECT *rect, const RECT *clip)
{
    key->rect = *rect;
    OffsetRect(&key->rect, -area.left, -area.top);
    key->hasClip = clip != NULL;
    if (clip) {
        key->clip = *clip;
        OffsetRect(&key->clip, -area.left, -area.top);
    } else {
        SetRectEmpty(&key->clip);
    }
    key->width = area.right - area.left;
    key->height = area.bottom - area.top;
    key->dpi = dpi;
    key->mirrored = IsMirrored(dc);
}

// Draws a part onto a DC that keeps alpha: the part with the alpha recovered
// is blended over what the DC holds, inside rect, the clip rectangle and the
// DC's clipping. forward(dc) draws the part on a DC; it alone is used where
// alpha does not matter or nothing would show. call, partId, stateId and
// optionFlags of key name the drawing; the geometry is filled in here.
template <typename Draw>
HRESULT DrawPartKeepingAlpha(HDC dc, HTHEME theme, PartKey key, const RECT *rect, const RECT *clip, Draw forward)
{
    RECT area = {}, box = {};
    if (!dc || !rect || !DrawsWithAlpha(dc) || !IntersectRect(&area, rect, rect) ||
        (clip && !IntersectRect(&area, &area, clip)) || GetClipBox(dc, &box) == NULLREGION ||
        !IntersectRect(&area, &area, &box))
        return forward(dc);
    int width = area.right - area.left;
    int height = area.bottom - area.top;
    FillPartGeometry(&key, dc, HandleDpi(theme), area, rect, clip);
    HRESULT result = E_FAIL;
    if (BlendKeptPart(theme, key, dc, area, &result))
        return result;

    auto draw = [&](HDC surface) {
        result = forward(surface);
        return SUCCEEDED(result);
    };
    std::vector<UINT32> overBlack, overWhite;
    if (!DrawOver(dc, area, 0x00000000, draw, overBlack))
        return result;
    if (!DrawOver(dc, area, 0x00FFFFFF, draw, overWhite))
        return forward(dc);
    UINT32 *bits = NULL;
    HBITMAP bitmap = CreateTopDownDib(dc, width, height, &bits);
    if (!bitmap)
        return forward(dc);
    RecoverAlpha(overBlack, overWhite, bits);
    // A mirrored DC's part came out in device order (DrawOver); the blend
    // into that DC reflects it, so it is kept reflected.
    if (key.mirrored) {
        for (int y = 0; y < height; ++y)
            std::reverse(bits + size_t(y) * size_t(width), bits + size_t(y + 1) * size_t(width));
    }
    GdiFlush();
    if (!BlendPart(dc, area, bitmap)) {
        DeleteObject(bitmap);
        return forward(dc);
    }
    if (!CachePart(theme, key, bitmap, result))
        DeleteObject(bitmap);
    return result;
}


// ---------------------------------------------------------------------------
// Dark variants of classes: "DarkMode_Explorer::Button" and the like, which
// the platform's style lacks, asked for by name or, for a window given an
// application name with SetWindowTheme, as the window's class ("Edit" of a
// window named "DarkMode_CFD"). Such a class is opened as its light class and
// handed out as a handle of its own (a DarkHandle); every export that takes
// a handle answers for the light class through it, except what makes the
// variant dark: its parts are drawn and its colours given with their
// lightness inverted, hue kept, into [DARK_FLOOR, 255], so that the light
// face becomes a dark face, dark borders and glyphs light ones; text colour
// where the light class has none is DARK_TEXT.

struct DarkClassInfo {
    const wchar_t *name;     // as asked for
    const wchar_t *light;    // the class it is drawn from
};

const DarkClassInfo DARK_CLASSES[] = {
    { L"DarkMode_Explorer::Button", L"Button" },
    { L"DarkMode_Explorer::Tab", L"Tab" },
    { L"DarkMode_Explorer::ScrollBar", L"ScrollBar" },
    { L"DarkMode_Explorer::TreeView", L"TreeView" },
    { L"DarkMode_Explorer::ListView", L"ListView" },
    { L"DarkMode_CFD::Edit", L"Edit" },
    { L"DarkMode_CFD::Combobox", L"Combobox" },
    { L"DarkMode_ItemsView::Header", L"Header" },
};

const int DARK_FLOOR = 0x20;
const COLORREF DARK_TEXT = RGB(255, 255, 255);

struct DarkHandle {
    HTHEME light;
    const DarkClassInfo *info;
    LONG opens;
    std::map<unsigned long long, HBITMAP> bitmaps;  // GBF_DIRECT bitmaps
    std::map<PartKey, CachedPart> parts;            // parts drawn dark, see DrawDarkPart
};

std::map<HTHEME, DarkHandle *> *g_darkHandles;  // by the handle handed out
volatile LONG g_darkRefused;                     // TestbedRefuseDarkThemes

std::map<PartKey, CachedPart> *KeptPartsOf(HTHEME theme)
{
    if (g_handles) {
        auto h = g_handles->find(theme);
        if (h != g_handles->end())
            return &h->second.parts;
    }
    if (g_darkHandles) {
        auto d = g_darkHandles->find(theme);
        if (d != g_darkHandles->end())
            return &d->second->parts;
    }
    return NULL;
}

// What SetWindowTheme named for a window (its application name), and the
// dark handle a window's open gave it: the platform keeps the light handle
// as the window's theme, GetWindowTheme answers with the dark one.
std::map<HWND, std::wstring> *g_windowApps;
struct WindowDark {
    HTHEME light;
    HTHEME dark;
};
std::map<HWND, WindowDark> *g_windowDarks;

// The class a window's open of classList names under the window's
// application name ("DarkMode_CFD::Edit"), or an empty string.
std::wstring WindowAppClass(HWND window, LPCWSTR classList)
{
    if (!window || !classList || wcschr(classList, L';') || wcsstr(classList, L"::"))
        return std::wstring();
    Lock lock;
    if (!g_windowApps)
        return std::wstring();
    auto it = g_windowApps->find(window);
    if (it == g_windowApps->end())
        return std::wstring();
    return it->second + L"::" + classList;
}

void NoteWindowTheme(HWND window, HTHEME light, HTHEME dark)
{
    Lock lock;
    if (!window || !g_windowDarks)
        return;
    if (dark)
        (*g_windowDarks)[window] = { light, dark };
    else
        g_windowDarks->erase(window);
}

const DarkClassInfo *FindDarkClass(LPCWSTR classList)
{
    if (!classList || InterlockedCompareExchange(&g_darkRefused, 0, 0))
        return NULL;
    for (const DarkClassInfo &info : DARK_CLASSES)
        if (_wcsicmp(classList, info.name) == 0)
            return &info;
    return NULL;
}

DarkHandle *DarkOf(HTHEME theme)
{
    Lock lock;
    if (!theme || !g_darkHandles)
        return NULL;
    auto it = g_darkHandles->find(theme);
    return it == g_darkHandles->end() ? NULL : it->second;
}

// The handle the platform knows for theme.
HTHEME Light(HTHEME theme)
{
    DarkHandle *dark = DarkOf(theme);
    return dark ? dark->light : theme;
}

// One handle per light handle and class, as the platform shares its own.
HTHEME NoteDarkOpen(HTHEME light, const DarkClassInfo *info)
{
    if (!light)
        return NULL;
    Lock lock;
    if (!g_darkHandles)
        return NULL;
    for (auto &d : *g_darkHandles)
        if (d.second->light == light && d.second->info == info) {
            ++d.second->opens;
            return d.first;
        }
    DarkHandle *dark = new (std::nothrow) DarkHandle();
    if (!dark)
        return NULL;
    dark->light = light;
    dark->info = info;
    dark->opens = 1;
    HTHEME handle = reinterpret_cast<HTHEME>(dark);
    (*g_darkHandles)[handle] = dark;
    return handle;
}

// FALSE when theme is no dark handle. On the last close the handle goes;
// *light receives the platform's handle to close.
bool NoteDarkClose(HTHEME theme, HTHEME *light)
{
    DarkHandle *gone = NULL;
    {
        Lock lock;
        if (!theme || !g_darkHandles)
            return false;
        auto it = g_darkHandles->find(theme);
        if (it == g_darkHandles->end())
            return false;
        *light = it->second->light;
        if (--it->second->opens <= 0) {
            gone = it->second;
            g_darkHandles->erase(it);
            if (g_windowDarks)
                for (auto w = g_windowDarks->begin(); w != g_windowDarks->end();)
                    w = w->second.dark == theme ? g_windowDarks->erase(w) : std::next(w);
        }
    }
    if (gone) {
        for (auto &b : gone->bitmaps)
            DeleteObject(b.second);
        for (auto &p : gone->parts)
            DeleteObject(p.second.bitmap);
        delete gone;
    }
    return true;
}

BYTE DarkChannel(int value, int lightest, int darkest)
{
    int inverted = value + 255 - lightest - darkest;
    inverted = inverted < 0 ? 0 : (inverted > 255 ? 255 : inverted);
    return BYTE(DARK_FLOOR + inverted * (255 - DARK_FLOOR) / 255);
}

COLORREF DarkColor(COLORREF color)
{
    int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
    int lightest = std::max(r, std::max(g, b)), darkest = std::min(r, std::min(g, b));
    return RGB(DarkChannel(r, lightest, darkest), DarkChannel(g, lightest, darkest),
               DarkChannel(b, lightest, darkest));
}

// Premultiplied pixels made dark in place, alpha kept.
void MakeDark(UINT32 *pixels, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        UINT32 p = pixels[i];
        UINT32 alpha = p >> 24;
        if (!alpha)
            continue;
        COLORREF straight = RGB(std::min(255u, ((p >> 16) & 0xFF) * 255 / alpha),
                                std::min(255u, ((p >> 8) & 0xFF) * 255 / alpha), std::min(255u, (p & 0xFF) * 255 / alpha));
        COLORREF dark = DarkColor(straight);
        pixels[i] = alpha << 24 | UINT32(GetRValue(dark) * alpha / 255) << 16 |
                    UINT32(GetGValue(dark) * alpha / 255) << 8 | UINT32(GetBValue(dark) * alpha / 255);
    }
}

// The colours of a dark handle: the light class's made dark; a text colour
// the light class lacks is DARK_TEXT.
HRESULT DarkThemeColor(HTHEME light, int partId, int stateId, int propId, COLORREF *color)
{
    if (!color)
        return E_POINTER;
    COLORREF base = 0;
    HRESULT hr = PLATFORM(GetThemeColor)(light, partId, stateId, propId, &base);
    if (SUCCEEDED(hr)) {
        *color = DarkColor(base);
        return hr;
    }
    if (propId != TMT_TEXTCOLOR)
        return hr;
    *color = DARK_TEXT;
    return S_OK;
}

// A part of a dark handle: the light part drawn over black and over white
// into surfaces of the visible area, its alpha recovered, made dark, and
// blended over what the DC holds, whatever the DC. The result is kept with
// the handle for the same drawing (key: its call, part, state and options;
// the geometry is filled in here), as the light parts with alpha are.
template <typename Draw>
HRESULT DrawDarkPart(HDC dc, HTHEME theme, PartKey key, const RECT *rect, const RECT *clip, Draw forward)
{
    RECT area = {}, box = {};
    if (!dc || !rect)
        return forward(dc);
    if (!IntersectRect(&area, rect, rect) || (clip && !IntersectRect(&area, &area, clip)))
        return S_OK;
    int kind = GetClipBox(dc, &box);
    if (kind == NULLREGION || (kind != ERROR && !IntersectRect(&area, &area, &box)))
        return S_OK;
    DarkHandle *dark = DarkOf(theme);
    FillPartGeometry(&key, dc, dark ? HandleDpi(dark->light) : 0, area, rect, clip);
    HRESULT result = E_FAIL;
    if (BlendKeptPart(theme, key, dc, area, &result))
        return result;
    auto draw = [&](HDC surface) {
        result = forward(surface);
        return SUCCEEDED(result);
    };
    std::vector<UINT32> overBlack, overWhite;
    if (!DrawOver(dc, area, 0x00000000, draw, overBlack) || !DrawOver(dc, area, 0x00FFFFFF, draw, overWhite))
        return result;
    UINT32 *bits = NULL;
    HBITMAP bitmap = CreateTopDownDib(dc, area.right - area.left, area.bottom - area.top, &bits);
    if (!bitmap)
        return E_OUTOFMEMORY;
    RecoverAlpha(overBlack, overWhite, bits);
    MakeDark(bits, overBlack.size());
    GdiFlush();
    BlendPart(dc, area, bitmap);
    if (!CachePart(theme, key, bitmap, result))
        DeleteObject(bitmap);
    return result;
}

// A dark handle's part bitmap at its true size (GetThemeBitmap).
HBITMAP RenderDarkPartBitmap(HTHEME light, int partId, int stateId)
{
    HBITMAP bitmap = RenderPartBitmap(light, partId, stateId);
    DIBSECTION section = {};
    if (bitmap && GetObjectW(bitmap, sizeof(section), &section) == int(sizeof(section)) && section.dsBm.bmBits) {
        GdiFlush();
        MakeDark(static_cast<UINT32 *>(section.dsBm.bmBits),
                 size_t(section.dsBm.bmWidth) * size_t(abs(section.dsBm.bmHeight)));
    }
    return bitmap;
}

}  // namespace

// ---------------------------------------------------------------------------
// Exports.

// Set by TestbedStopThemes: every open fails, as while the themes service
// is stopped.
static volatile LONG g_themesStopped = 0;

extern "C" HRESULT WINAPI StandinCloseThemeData(HTHEME theme);

static bool ThemesStopped()
{
    if (!InterlockedCompareExchange(&g_themesStopped, 0, 0))
        return false;
    SetLastError(DWORD(HRESULT_FROM_WIN32(ERROR_NOT_FOUND)));
    return true;
}

// A dark variant is its light class opened, under a handle of its own; a
// window's open becomes the window's theme (GetWindowTheme).
template <typename Open>
static HTHEME OpenClass(HWND window, LPCWSTR classList, DWORD flags, UINT dpi, Open open)
{
    const DarkClassInfo *dark = FindDarkClass(classList);
    if (!dark)
        dark = FindDarkClass(WindowAppClass(window, classList).c_str());
    if (!dark) {
        HTHEME theme = OpenWithExtras(window, classList, flags, dpi, open);
        if (theme)
            NoteWindowTheme(window, theme, NULL);
        return theme;
    }
    HTHEME light = OpenWithExtras(window, dark->light, flags, dpi, open);
    if (!light)
        return NULL;
    HTHEME handle = NoteDarkOpen(light, dark);
    if (!handle) {
        StandinCloseThemeData(light);
        SetLastError(ERROR_OUTOFMEMORY);
        return NULL;
    }
    NoteWindowTheme(window, light, handle);
    return handle;
}

// The application name is kept for the window's later opens before the
// platform's function tells the window that its theme changed.
extern "C" HRESULT WINAPI StandinSetWindowTheme(HWND window, LPCWSTR appName, LPCWSTR idList)
{
    auto platform = PLATFORM(SetWindowTheme);
    if (!platform)
        return E_NOTIMPL;
    bool had = false;
    std::wstring before;
    if (IsWindow(window)) {
        Lock lock;
        if (g_windowApps) {
            auto it = g_windowApps->find(window);
            had = it != g_windowApps->end();
            if (had)
                before = it->second;
            if (appName && *appName)
                (*g_windowApps)[window] = appName;
            else
                g_windowApps->erase(window);
        }
    }
    HRESULT hr = platform(window, appName, idList);
    if (FAILED(hr)) {
        Lock lock;
        if (g_windowApps) {
            if (had)
                (*g_windowApps)[window] = before;
            else
                g_windowApps->erase(window);
        }
    }
    return hr;
}

extern "C" HTHEME WINAPI StandinGetWindowTheme(HWND window)
{
    auto platform = PLATFORM(GetWindowTheme);
    HTHEME theme = platform ? platform(window) : NULL;
    Lock lock;
    if (theme && g_windowDarks) {
        auto it = g_windowDarks->find(window);
        if (it != g_windowDarks->end() && it->second.light == theme && DarkOf(it->second.dark))
            return it->second.dark;
    }
    return theme;
}

extern "C" HTHEME WINAPI StandinOpenThemeData(HWND window, LPCWSTR classList)
{
    auto open = PLATFORM(OpenThemeData);
    if (!open || ThemesStopped())
        return NULL;
    return OpenClass(window, classList, 0, 0, [&](LPCWSTR list) { return open(window, list); });
}

extern "C" HTHEME WINAPI StandinOpenThemeDataEx(HWND window, LPCWSTR classList, DWORD flags)
{
    auto open = PLATFORM(OpenThemeDataEx);
    if (!open || ThemesStopped())
        return NULL;
    return OpenClass(window, classList, flags, 0, [&](LPCWSTR list) { return open(window, list, flags); });
}

typedef HTHEME(WINAPI *OpenThemeDataForDpiFn)(HWND, LPCWSTR, UINT);

extern "C" HTHEME WINAPI StandinOpenThemeDataForDpi(HWND window, LPCWSTR classList, UINT dpi)
{
    OpenThemeDataForDpiFn open = Platform<OpenThemeDataForDpiFn>("OpenThemeDataForDpi");
    if (!open || ThemesStopped())
        return NULL;
    return OpenClass(window, classList, 0, dpi ? dpi : UINT(-1), [&](LPCWSTR list) { return open(window, list, dpi); });
}

extern "C" HRESULT WINAPI StandinCloseThemeData(HTHEME theme)
{
    HTHEME light = NULL;
    if (NoteDarkClose(theme, &light))
        theme = light;
    std::vector<HBITMAP> released;
    bool served = false;
    {
        Lock lock;
        if (g_servedOpens) {
            auto s = g_servedOpens->find(theme);
            if (s != g_servedOpens->end() && s->second > 0) {
                served = true;
                if (--s->second == 0)
                    g_servedOpens->erase(s);
            }
        }
        auto it = g_handles ? g_handles->find(theme) : std::map<HTHEME, OpenHandle>::iterator();
        if (g_handles && it != g_handles->end()) {
            OpenHandle &h = it->second;
            // A substitute handle answers for one extra class only.
            for (int kind = EXTRA_CONTROL_PANEL; kind >= EXTRA_COMPOSITED_WINDOW; --kind)
                if (h.extraOpens[kind]) {
                    --h.extraOpens[kind];
                    break;
                }
            if (--h.opens <= 0) {
                for (auto &b : h.bitmaps)
                    released.push_back(b.second);
                for (auto &part : h.parts)
                    released.push_back(part.second.bitmap);
                g_handles->erase(it);
            }
        }
    }
    for (HBITMAP b : released)
        DeleteObject(b);
    if (served)
        return S_OK;
    auto close = PLATFORM(CloseThemeData);
    return close ? close(theme) : E_HANDLE;
}

extern "C" HRESULT WINAPI StandinGetThemeColor(HTHEME theme, int partId, int stateId, int propId, COLORREF *color)
{
    if (DarkHandle *dark = DarkOf(theme))
        return DarkThemeColor(dark->light, partId, stateId, propId, color);
    ExtraClass kind = ExtraClassOf(theme);
    if (kind != EXTRA_NONE && propId == TMT_TEXTCOLOR) {
        if (!color)
            return E_POINTER;
        return ExtraColor(kind, partId, propId, color);
    }
    return PLATFORM(GetThemeColor)(theme, partId, stateId, propId, color);
}

extern "C" HRESULT WINAPI StandinGetThemeInt(HTHEME theme, int partId, int stateId, int propId, int *value)
{
    theme = Light(theme);
    ExtraClass kind = ExtraClassOf(theme);
    if (kind != EXTRA_NONE && propId == TMT_TEXTGLOWSIZE) {
        if (!value)
            return E_POINTER;
        return ExtraInt(kind, propId, value);
    }
    return PLATFORM(GetThemeInt)(theme, partId, stateId, propId, value);
}

extern "C" HRESULT WINAPI StandinDrawThemeTextEx(HTHEME theme, HDC dc, int partId, int stateId, LPCWSTR text,
                                                int length, DWORD flags, LPRECT rect, const DTTOPTS *options)
{
    RecordText(partId, stateId, text, length, flags, rect, options);
    if (DarkHandle *dark = DarkOf(theme)) {
        // The variant's text colour unless the caller gives one.
        DTTOPTS colored = {};
        if (options)
            colored = *options;
        colored.dwSize = options ? options->dwSize : sizeof(colored);
        if (!(colored.dwFlags & DTT_TEXTCOLOR)) {
            int state = (colored.dwFlags & DTT_STATEID) ? colored.iStateId : stateId;
            DarkThemeColor(dark->light, partId, state,
                           (colored.dwFlags & DTT_COLORPROP) ? colored.iColorPropId : TMT_TEXTCOLOR, &colored.crText);
            colored.dwFlags = (colored.dwFlags & ~DWORD(DTT_COLORPROP)) | DTT_TEXTCOLOR;
        }
        return StandinDrawThemeTextEx(dark->light, dc, partId, stateId, text, length, flags, rect, &colored);
    }
    auto platform = PLATFORM(DrawThemeTextEx);
    bool valid = theme && dc && text && rect && (!options || options->dwSize == sizeof(DTTOPTS));
    bool measuring = (flags & DT_CALCRECT) || (options && (options->dwFlags & DTT_CALCRECT));
    if (!measuring && options && (options->dwFlags & DTT_COMPOSITED)) {
        // The platform would draw plain text, or nothing, and report success.
        if (!valid)
            return theme ? E_INVALIDARG : E_HANDLE;
        return DrawCompositedText(theme, dc, partId, stateId, text, length, flags, rect, options);
    }
    if (!platform)
        return E_NOTIMPL;
    ExtraClass kind = valid ? ExtraClassOf(theme) : EXTRA_NONE;
    if (kind != EXTRA_NONE && !(options && (options->dwFlags & DTT_TEXTCOLOR))) {
        DTTOPTS colored = {};
        if (options)
            colored = *options;
        colored.dwSize = sizeof(colored);
        ExtraColor(kind, partId, (colored.dwFlags & DTT_COLORPROP) ? colored.iColorPropId : TMT_TEXTCOLOR,
                   &colored.crText);
        colored.dwFlags |= DTT_TEXTCOLOR;
        return platform(theme, dc, partId, stateId, text, length, flags, rect, &colored);
    }
    // The platform's function reads the options without checking for NULL;
    // no options mean the defaults.
    DTTOPTS defaults = {};
    defaults.dwSize = sizeof(defaults);
    return platform(theme, dc, partId, stateId, text, length, flags, rect, options ? options : &defaults);
}

extern "C" HRESULT WINAPI StandinDrawThemeText(HTHEME theme, HDC dc, int partId, int stateId, LPCWSTR text,
                                              int length, DWORD flags, DWORD flags2, LPCRECT rect)
{
    if ((DarkOf(theme) || ExtraClassOf(theme) != EXTRA_NONE) && rect) {
        RECT copy = *rect;
        DTTOPTS options = {};
        options.dwSize = sizeof(options);
        return StandinDrawThemeTextEx(theme, dc, partId, stateId, text, length, flags, &copy, &options);
    }
    auto platform = PLATFORM(DrawThemeText);
    return platform ? platform(theme, dc, partId, stateId, text, length, flags, flags2, rect) : E_NOTIMPL;
}

extern "C" HRESULT WINAPI StandinDrawThemeBackground(HTHEME theme, HDC dc, int partId, int stateId, LPCRECT rect,
                                                    LPCRECT clip)
{
    auto platform = PLATFORM(DrawThemeBackground);
    if (!platform)
        return E_NOTIMPL;
    PartKey key = { 0, partId, stateId, 0, {}, {}, false, 0, 0, 0, false };
    if (DarkHandle *dark = DarkOf(theme))
        return DrawDarkPart(dc, theme, key, rect, clip, [&](HDC target) {
            return platform(dark->light, target, partId, stateId, rect, clip);
        });
    return DrawPartKeepingAlpha(dc, theme, key, theme ? rect : NULL, clip, [&](HDC target) {
        return platform(theme, target, partId, stateId, rect, clip);
    });
}

extern "C" HRESULT WINAPI StandinDrawThemeBackgroundEx(HTHEME theme, HDC dc, int partId, int stateId, LPCRECT rect,
                                                      const DTBGOPTS *options)
{
    auto platform = PLATFORM(DrawThemeBackgroundEx);
    if (!platform)
        return E_NOTIMPL;
    // Only plain drawing, with or without a clip rectangle, goes by way of
    // the alpha surfaces.
    bool plain = !options || (options->dwSize == sizeof(DTBGOPTS) && (options->dwFlags & ~DTBG_CLIPRECT) == 0);
    const RECT *clip = options && (options->dwFlags & DTBG_CLIPRECT) ? &options->rcClip : NULL;
    PartKey key = { 1, partId, stateId, options ? options->dwFlags : 0, {}, {}, false, 0, 0, 0, false };
    if (DarkHandle *dark = DarkOf(theme))
        return DrawDarkPart(dc, theme, key, plain ? rect : NULL, clip, [&](HDC target) {
            return platform(dark->light, target, partId, stateId, rect, options);
        });
    return DrawPartKeepingAlpha(dc, theme, key, theme && plain ? rect : NULL, clip, [&](HDC target) {
        return platform(theme, target, partId, stateId, rect, options);
    });
}

extern "C" HRESULT WINAPI StandinGetThemeBitmap(HTHEME theme, int partId, int stateId, int propId, ULONG flags,
                                               HBITMAP *bitmap)
{
    if (!bitmap)
        return E_POINTER;
    *bitmap = NULL;
    if (!theme)
        return E_HANDLE;
    if (flags != GBF_DIRECT && flags != GBF_COPY)
        return E_INVALIDARG;
    if (propId != 0 && propId != TMT_DIBDATA && propId != TMT_GLYPHDIBDATA)
        return THEME_NOT_FOUND;
    if (DarkHandle *dark = DarkOf(theme)) {
        // GBF_DIRECT bitmaps are kept with the handle, one a part and state.
        unsigned long long key = (static_cast<unsigned long long>(partId & 0xFFFF) << 16) | (stateId & 0xFFFF);
        if (flags == GBF_DIRECT) {
            Lock lock;
            auto kept = dark->bitmaps.find(key);
            if (kept != dark->bitmaps.end()) {
                *bitmap = kept->second;
                return S_OK;
            }
        }
        HBITMAP rendered = RenderDarkPartBitmap(dark->light, partId, stateId);
        if (!rendered)
            return THEME_NOT_FOUND;
        if (flags == GBF_DIRECT) {
            Lock lock;
            auto kept = dark->bitmaps.insert({ key, rendered });
            if (!kept.second) {
                DeleteObject(rendered);
                rendered = kept.first->second;
            }
        }
        *bitmap = rendered;
        return S_OK;
    }
    if (flags == GBF_COPY) {
        *bitmap = RenderPartBitmap(theme, partId, stateId);
        return *bitmap ? S_OK : THEME_NOT_FOUND;
    }
    // Wine shares one handle per class and gives it the DPI of its latest
    // open (OpenThemeDataForDpi included): the bitmap kept is the one of the
    // part's size now, as a handle of that DPI would have it.
    SIZE size = {};
    PLATFORM(GetThemePartSize)(theme, NULL, partId, stateId, NULL, TS_TRUE, &size);
    unsigned long long key = (static_cast<unsigned long long>(partId & 0xFFFF) << 48) |
                             (static_cast<unsigned long long>(stateId & 0xFFFF) << 32) |
                             (static_cast<unsigned long long>(size.cx & 0xFFFF) << 16) |
                             static_cast<unsigned long long>(size.cy & 0xFFFF);
    {
        Lock lock;
        if (g_handles) {
            auto it = g_handles->find(theme);
            if (it != g_handles->end()) {
                auto b = it->second.bitmaps.find(key);
                if (b != it->second.bitmaps.end()) {
                    *bitmap = b->second;
                    return S_OK;
                }
            }
        }
    }
    HBITMAP rendered = RenderPartBitmap(theme, partId, stateId);
    if (!rendered)
        return THEME_NOT_FOUND;
    Lock lock;
    if (!g_handles) {
        DeleteObject(rendered);
        return E_OUTOFMEMORY;
    }
    // A handle that did not come through OpenThemeData here keeps its
    // bitmaps for the life of the process.
    OpenHandle &h = (*g_handles)[theme];
    if (h.opens == 0)
        h.opens = 1;
    h.bitmaps[key] = rendered;
    *bitmap = rendered;
    return S_OK;
}

extern "C" HPAINTBUFFER WINAPI StandinBeginBufferedPaint(HDC target, const RECT *rect, BP_BUFFERFORMAT format,
                                                        BP_PAINTPARAMS *params, HDC *bufferDC)
{
    auto begin = PLATFORM(BeginBufferedPaint);
    if (!begin)
        return NULL;
    if (!bufferDC)
        return begin(target, rect, format, params, bufferDC);
    HDC dc = NULL;
    HPAINTBUFFER buffer = begin(target, rect, format, NULL, &dc);
    // On failure the DC is NULL, as documented.
    *bufferDC = buffer ? dc : NULL;
    if (!buffer || !dc)
        return buffer;
    PaintState state = PreparePaint(buffer, dc, target, *rect, format, params);
    if (IsMirrored(target))
        MirrorBuffer(dc, target, *rect);
    Lock lock;
    if (g_paints)
        (*g_paints)[buffer] = state;
    return buffer;
}

extern "C" HRESULT WINAPI StandinEndBufferedPaint(HPAINTBUFFER buffer, BOOL updateTarget)
{
    PaintState state = {};
    bool known = false;
    {
        Lock lock;
        auto it = g_paints ? g_paints->find(buffer) : std::map<HPAINTBUFFER, PaintState>::iterator();
        if (g_paints && it != g_paints->end()) {
            state = it->second;
            known = true;
            g_paints->erase(it);
        }
    }
    auto end = PLATFORM(EndBufferedPaint);
    if (!end)
        return E_NOTIMPL;
    if (!known || !updateTarget)
        return end(buffer, updateTarget);
    // The exclusion rectangle of the target keeps what it held; a blend
    // function blends the buffer over the target instead of copying it.
    int saved = SaveDC(state.target);
    if (state.excluded)
        ExcludeClipRect(state.target, state.exclusion.left, state.exclusion.top, state.exclusion.right,
                        state.exclusion.bottom);
    // The copy keeps the buffer's orientation: both are mirrored alike, and
    // the platform's copy between DCs that keep bitmaps unmirrored lands a
    // column off, so it is made without that flag.
    DWORD layout = GetLayout(state.target);
    bool kept = state.mirrored && layout != GDI_ERROR && (layout & LAYOUT_BITMAPORIENTATIONPRESERVED);
    HDC bufferDC = kept ? PLATFORM(GetBufferedPaintDC)(buffer) : NULL;
    if (bufferDC) {
        SetLayout(state.target, layout & ~LAYOUT_BITMAPORIENTATIONPRESERVED);
        SetLayout(bufferDC, layout & ~LAYOUT_BITMAPORIENTATIONPRESERVED);
    }
    HRESULT hr;
    if (state.blended) {
        HDC dc = PLATFORM(GetBufferedPaintDC)(buffer);
        int width = state.rect.right - state.rect.left;
        int height = state.rect.bottom - state.rect.top;
        GdiFlush();
        if (dc)
            GdiAlphaBlend(state.target, state.rect.left, state.rect.top, width, height, dc, state.rect.left,
                          state.rect.top, width, height, state.blend);
        hr = end(buffer, FALSE);
    } else {
        hr = end(buffer, TRUE);
    }
    if (bufferDC)
        SetLayout(state.target, layout);
    if (saved)
        RestoreDC(state.target, saved);
    return hr;
}

extern "C" HRESULT WINAPI StandinBufferedPaintSetAlpha(HPAINTBUFFER buffer, const RECT *rect, BYTE alpha)
{
    auto getBits = PLATFORM(GetBufferedPaintBits);
    auto getTarget = PLATFORM(GetBufferedPaintTargetRect);
    if (!getBits || !getTarget)
        return E_NOTIMPL;
    RGBQUAD *bits = NULL;
    int rowPixels = 0;
    HRESULT hr = getBits(buffer, &bits, &rowPixels);
    if (FAILED(hr))
        return hr;
    RECT target;
    hr = getTarget(buffer, &target);
    if (FAILED(hr))
        return hr;
    int width = target.right - target.left;
    int height = target.bottom - target.top;
    // A bottom-up buffer (BPBF_DIB) keeps its top row last. The platform
    // reports every buffer bitmap with a positive height, so the format is
    // remembered from BeginBufferedPaint, and so is a mirrored target.
    PaintState state = {};
    if (!FindPaint(buffer, &state))
        state.rect = target;
    bool bottomUp = state.bottomUp;
    if (width > rowPixels)
        width = rowPixels;
    RECT area = { 0, 0, width, height };
    if (rect) {
        RECT local = BufferColumns(state, *rect);
        if (!IntersectRect(&area, &area, &local))
            return S_OK;
    }
    GdiFlush();
    for (int y = area.top; y < area.bottom; ++y) {
        int row = bottomUp ? height - 1 - y : y;
        RGBQUAD *p = bits + size_t(row) * size_t(rowPixels);
        for (int x = area.left; x < area.right; ++x)
            p[x].rgbReserved = alpha;
    }
    return S_OK;
}

// Every other export that takes a handle answers for a dark handle's light
// class.
#define LIGHT(name) PLATFORM(name)
extern "C" HRESULT WINAPI StandinDrawThemeEdge(HTHEME t, HDC dc, int p, int s, const RECT *r, UINT e, UINT f, RECT *c)
{
    return LIGHT(DrawThemeEdge)(Light(t), dc, p, s, r, e, f, c);
}
extern "C" HRESULT WINAPI StandinDrawThemeIcon(HTHEME t, HDC dc, int p, int s, const RECT *r, HIMAGELIST l, int i)
{
    return LIGHT(DrawThemeIcon)(Light(t), dc, p, s, r, l, i);
}
extern "C" HRESULT WINAPI StandinGetThemeBackgroundContentRect(HTHEME t, HDC dc, int p, int s, const RECT *r,
                                                              RECT *c)
{
    return LIGHT(GetThemeBackgroundContentRect)(Light(t), dc, p, s, r, c);
}
extern "C" HRESULT WINAPI StandinGetThemeBackgroundExtent(HTHEME t, HDC dc, int p, int s, const RECT *r, RECT *e)
{
    return LIGHT(GetThemeBackgroundExtent)(Light(t), dc, p, s, r, e);
}
extern "C" HRESULT WINAPI StandinGetThemeBackgroundRegion(HTHEME t, HDC dc, int p, int s, const RECT *r, HRGN *g)
{
    return LIGHT(GetThemeBackgroundRegion)(Light(t), dc, p, s, r, g);
}
extern "C" HRESULT WINAPI StandinGetThemeBool(HTHEME t, int p, int s, int prop, BOOL *v)
{
    return LIGHT(GetThemeBool)(Light(t), p, s, prop, v);
}
extern "C" HRESULT WINAPI StandinGetThemeEnumValue(HTHEME t, int p, int s, int prop, int *v)
{
    return LIGHT(GetThemeEnumValue)(Light(t), p, s, prop, v);
}
extern "C" HRESULT WINAPI StandinGetThemeFilename(HTHEME t, int p, int s, int prop, LPWSTR b, int n)
{
    return LIGHT(GetThemeFilename)(Light(t), p, s, prop, b, n);
}
extern "C" HRESULT WINAPI StandinGetThemeFont(HTHEME t, HDC dc, int p, int s, int prop, LOGFONTW *f)
{
    return LIGHT(GetThemeFont)(Light(t), dc, p, s, prop, f);
}
extern "C" HRESULT WINAPI StandinGetThemeIntList(HTHEME t, int p, int s, int prop, INTLIST *l)
{
    return LIGHT(GetThemeIntList)(Light(t), p, s, prop, l);
}
extern "C" HRESULT WINAPI StandinGetThemeMargins(HTHEME t, HDC dc, int p, int s, int prop, RECT *r, MARGINS *m)
{
    return LIGHT(GetThemeMargins)(Light(t), dc, p, s, prop, r, m);
}
extern "C" HRESULT WINAPI StandinGetThemeMetric(HTHEME t, HDC dc, int p, int s, int prop, int *v)
{
    return LIGHT(GetThemeMetric)(Light(t), dc, p, s, prop, v);
}
extern "C" HRESULT WINAPI StandinGetThemePartSize(HTHEME t, HDC dc, int p, int s, RECT *r, THEMESIZE e, SIZE *z)
{
    return LIGHT(GetThemePartSize)(Light(t), dc, p, s, r, e, z);
}
extern "C" HRESULT WINAPI StandinGetThemePosition(HTHEME t, int p, int s, int prop, POINT *v)
{
    return LIGHT(GetThemePosition)(Light(t), p, s, prop, v);
}
extern "C" HRESULT WINAPI StandinGetThemePropertyOrigin(HTHEME t, int p, int s, int prop, PROPERTYORIGIN *o)
{
    return LIGHT(GetThemePropertyOrigin)(Light(t), p, s, prop, o);
}
extern "C" HRESULT WINAPI StandinGetThemeRect(HTHEME t, int p, int s, int prop, RECT *r)
{
    return LIGHT(GetThemeRect)(Light(t), p, s, prop, r);
}
extern "C" HRESULT WINAPI StandinGetThemeString(HTHEME t, int p, int s, int prop, LPWSTR b, int n)
{
    return LIGHT(GetThemeString)(Light(t), p, s, prop, b, n);
}
extern "C" BOOL WINAPI StandinGetThemeSysBool(HTHEME t, int id)
{
    return LIGHT(GetThemeSysBool)(Light(t), id);
}
extern "C" COLORREF WINAPI StandinGetThemeSysColor(HTHEME t, int id)
{
    return LIGHT(GetThemeSysColor)(Light(t), id);
}
extern "C" HBRUSH WINAPI StandinGetThemeSysColorBrush(HTHEME t, int id)
{
    return LIGHT(GetThemeSysColorBrush)(Light(t), id);
}
extern "C" HRESULT WINAPI StandinGetThemeSysFont(HTHEME t, int id, LOGFONTW *f)
{
    return LIGHT(GetThemeSysFont)(Light(t), id, f);
}
extern "C" HRESULT WINAPI StandinGetThemeSysInt(HTHEME t, int id, int *v)
{
    return LIGHT(GetThemeSysInt)(Light(t), id, v);
}
extern "C" int WINAPI StandinGetThemeSysSize(HTHEME t, int id)
{
    return LIGHT(GetThemeSysSize)(Light(t), id);
}
extern "C" HRESULT WINAPI StandinGetThemeSysString(HTHEME t, int id, LPWSTR b, int n)
{
    return LIGHT(GetThemeSysString)(Light(t), id, b, n);
}
extern "C" HRESULT WINAPI StandinGetThemeTextExtent(HTHEME t, HDC dc, int p, int s, LPCWSTR x, int n, DWORD f,
                                                   const RECT *r, RECT *e)
{
    return LIGHT(GetThemeTextExtent)(Light(t), dc, p, s, x, n, f, r, e);
}
extern "C" HRESULT WINAPI StandinGetThemeTextMetrics(HTHEME t, HDC dc, int p, int s, TEXTMETRICW *m)
{
    return LIGHT(GetThemeTextMetrics)(Light(t), dc, p, s, m);
}
extern "C" HRESULT WINAPI StandinGetThemeTransitionDuration(HTHEME t, int p, int from, int to, int prop, DWORD *d)
{
    return LIGHT(GetThemeTransitionDuration)(Light(t), p, from, to, prop, d);
}
extern "C" HRESULT WINAPI StandinHitTestThemeBackground(HTHEME t, HDC dc, int p, int s, DWORD o, const RECT *r,
                                                       HRGN g, POINT pt, WORD *code)
{
    return LIGHT(HitTestThemeBackground)(Light(t), dc, p, s, o, r, g, pt, code);
}
extern "C" BOOL WINAPI StandinIsThemeBackgroundPartiallyTransparent(HTHEME t, int p, int s)
{
    return LIGHT(IsThemeBackgroundPartiallyTransparent)(Light(t), p, s);
}
extern "C" BOOL WINAPI StandinIsThemePartDefined(HTHEME t, int p, int s)
{
    return LIGHT(IsThemePartDefined)(Light(t), p, s);
}
#undef LIGHT

// The platform's exports without a name, at their ordinals (see uxtheme.def).
#define ORDINAL(n) TESTBED_ORDINAL_THUNK(PlatformModule, n)
ORDINAL(1) ORDINAL(2) ORDINAL(3) ORDINAL(4) ORDINAL(7) ORDINAL(8) ORDINAL(9) ORDINAL(10)
ORDINAL(11) ORDINAL(13) ORDINAL(14) ORDINAL(15) ORDINAL(16) ORDINAL(17) ORDINAL(18) ORDINAL(19)
ORDINAL(20) ORDINAL(21) ORDINAL(22) ORDINAL(23) ORDINAL(24) ORDINAL(25) ORDINAL(26) ORDINAL(27)
ORDINAL(28) ORDINAL(29) ORDINAL(30) ORDINAL(31) ORDINAL(32) ORDINAL(33) ORDINAL(34) ORDINAL(35)
ORDINAL(36) ORDINAL(43) ORDINAL(44) ORDINAL(45) ORDINAL(46) ORDINAL(48) ORDINAL(60) ORDINAL(62)
ORDINAL(63)
#undef ORDINAL

extern "C" void WINAPI TestbedStopThemes(BOOL stopped)
{
    InterlockedExchange(&g_themesStopped, stopped ? 1 : 0);
}

extern "C" void WINAPI TestbedRefuseDarkThemes(BOOL refused)
{
    InterlockedExchange(&g_darkRefused, refused ? 1 : 0);
}

extern "C" void WINAPI TestbedRecordThemeText(BOOL enable)
{
    Lock lock;
    g_recording = enable != FALSE;
}

extern "C" UINT WINAPI TestbedGetThemeTextCalls(TestbedThemeTextCall *calls, UINT max)
{
    Lock lock;
    if (!g_textCalls)
        return 0;
    UINT count = UINT(g_textCalls->size());
    for (UINT i = 0; calls && i < count && i < max; ++i)
        calls[i] = (*g_textCalls)[i];
    return count;
}

extern "C" void WINAPI TestbedClearThemeTextCalls(void)
{
    Lock lock;
    if (g_textCalls)
        g_textCalls->clear();
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        InitializeCriticalSection(&g_lock);
        g_handles = new (std::nothrow) std::map<HTHEME, OpenHandle>();
        g_textCalls = new (std::nothrow) std::vector<TestbedThemeTextCall>();
        g_paints = new (std::nothrow) std::map<HPAINTBUFFER, PaintState>();
        g_windowlessOpens = new (std::nothrow) std::vector<WindowlessOpen>();
        g_servedOpens = new (std::nothrow) std::map<HTHEME, LONG>();
        g_darkHandles = new (std::nothrow) std::map<HTHEME, DarkHandle *>();
        g_windowApps = new (std::nothrow) std::map<HWND, std::wstring>();
        g_windowDarks = new (std::nothrow) std::map<HWND, WindowDark>();
    } else if (reason == DLL_PROCESS_DETACH && !reserved) {
        if (g_handles) {
            for (auto &h : *g_handles) {
                for (auto &b : h.second.bitmaps)
                    DeleteObject(b.second);
                for (auto &part : h.second.parts)
                    DeleteObject(part.second.bitmap);
            }
        }
        delete g_handles;
        delete g_textCalls;
        delete g_paints;
        g_paints = NULL;
        // The kept platform handles go with the process.
        delete g_windowlessOpens;
        delete g_servedOpens;
        if (g_darkHandles)
            for (auto &d : *g_darkHandles) {
                for (auto &b : d.second->bitmaps)
                    DeleteObject(b.second);
                delete d.second;
            }
        delete g_darkHandles;
        g_darkHandles = NULL;
        delete g_windowApps;
        g_windowApps = NULL;
        delete g_windowDarks;
        g_windowDarks = NULL;
        g_windowlessOpens = NULL;
        g_servedOpens = NULL;
        g_handles = NULL;
        g_textCalls = NULL;
        DeleteCriticalSection(&g_lock);
    }
    return TRUE;
}
