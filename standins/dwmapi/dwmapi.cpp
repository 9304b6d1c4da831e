// Desktop composition for the testbed: composition that can be switched,
// frame margins remembered per window, the attributes and timing of a
// composed desktop, faults on request, and a capture of windows as the
// desktop would compose them. Every other export of the
// module is forwarded to the platform's own copy (see dwmapi.def).
#include <windows.h>
#include <dwmapi.h>
#include <uxtheme.h>

#include <stdlib.h>
#include <wchar.h>

#include <deque>
#include <new>

#include "glasscomp.h"
#include "ordinals.h"
#include "testbed.h"

#define WM_DWMCOMPOSITIONCHANGED_ID 0x031E
#define WM_DWMCOLORIZATIONCOLORCHANGED_ID 0x0320
#define DWM_E_COMPOSITIONDISABLED_ID static_cast<HRESULT>(0x80263001)
#define MILERR_MISMATCHED_SIZE_ID static_cast<HRESULT>(0x88980090)
// Upper bound of the call log; beyond it the oldest entry makes room for the newest.
#define MAX_RECORDED_CALLS 20000

static const WCHAR FRAMED_PROP[] = L"VitrelleTestbedFramed";
static const WCHAR FRAME_LR_PROP[] = L"VitrelleTestbedFrameLR";
static const WCHAR FRAME_TB_PROP[] = L"VitrelleTestbedFrameTB";
static const WCHAR BACKDROP_PROP[] = L"VitrelleTestbedBackdrop";
static const WCHAR DARK_PROP[] = L"VitrelleTestbedDark";

// The attributes of later systems, and the first build that has each.
#define DWMWA_USE_IMMERSIVE_DARK_MODE_ID 20
#define DWMWA_SYSTEMBACKDROP_TYPE_ID 38
#define DARK_MODE_BUILD 18985
#define SYSTEM_BACKDROP_BUILD 22621
// From Windows 8 on composition is always on.
#define ALWAYS_COMPOSED_BUILD 9200
#define DEFAULT_BUILD 7601

static CRITICAL_SECTION g_lock;
static HINSTANCE g_instance;
static BOOL g_defaultComposition = TRUE;
static UINT g_defaultBuild = DEFAULT_BUILD;
static UINT g_build = DEFAULT_BUILD;
static int g_defaultWallpaper = TESTBED_WALLPAPER_BLUE;
static COLORREF g_defaultTint = RGB(116, 184, 252);
static UINT g_defaultIntensity = 30;
static COLORREF g_tint = RGB(116, 184, 252);
static UINT g_intensity = 30;
static BOOL g_composition = TRUE;
static HRESULT g_faults[TESTBED_DWM_FUNCTION_COUNT];
static std::deque<TestbedDwmCall> *g_calls;
static BOOL g_serverWanted;
static volatile LONG g_serverStarted;

// Holds g_lock for the enclosing scope. The scopes are kept small so that no window message is
// sent while the lock is held.
class Lock {
public:
    Lock() { EnterCriticalSection(&g_lock); }
    ~Lock() { LeaveCriticalSection(&g_lock); }
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;
};

static void StartServer();

// First step of the functions that can be made to fail. The index is not checked here, so callers
// pass one of the TESTBED_DWM_ constants. The server is started before the lock is taken.
static HRESULT EnterCall(int function)
{
    StartServer();
    Lock lock;
    return g_faults[function];
}

// Hands result back unchanged, so that a caller can log and return in one expression on each of
// its exits.
static HRESULT RecordCall(int function, HWND window, UINT argument, HRESULT result)
{
    Lock lock;
    if (g_calls) {
        TestbedDwmCall call = { function, window, argument, result };
        g_calls->push_back(call);
        // Runs after the insertion: entry 20001 pushes out the first, and the log stays at 20000.
        if (g_calls->size() > MAX_RECORDED_CALLS)
            g_calls->pop_front();
    }
    return result;
}

// ---------------------------------------------------------------------------
// Frame margins live in properties of the window itself, so that they die
// with it and a new window that reuses a handle starts without glass.

static ULONG_PTR PackPair(int low, int high)
{
    // Going through UINT32 keeps a negative low value from spreading its sign into the upper half:
    // in a 64-bit handle, low -1 and high 2 pack to 0x00000002FFFFFFFF, and UnpackPair gets -1 and
    // 2 back.
    return static_cast<ULONG_PTR>(static_cast<ULONGLONG>(static_cast<UINT32>(low)) |
                                  (static_cast<ULONGLONG>(static_cast<UINT32>(high)) << 32));
}

static void UnpackPair(ULONG_PTR value, int *low, int *high)
{
    ULONGLONG v = static_cast<ULONGLONG>(value);
    *low = static_cast<int>(static_cast<UINT32>(v & 0xFFFFFFFFu));
    *high = static_cast<int>(static_cast<UINT32>(v >> 32));
}

static void StoreMargins(HWND window, const MARGINS *margins)
{
    SetPropW(window, FRAME_LR_PROP,
             reinterpret_cast<HANDLE>(PackPair(margins->cxLeftWidth, margins->cxRightWidth)));
    SetPropW(window, FRAME_TB_PROP,
             reinterpret_cast<HANDLE>(PackPair(margins->cyTopHeight, margins->cyBottomHeight)));
    // Set last, so that on a window's first call LoadMargins finds nothing until both pairs are
    // stored.
    SetPropW(window, FRAMED_PROP, reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(1)));
}

static void ForgetMargins(HWND window)
{
    // The marker goes first: from here on LoadMargins reports no glass, even with the pairs still
    // in place.
    RemovePropW(window, FRAMED_PROP);
    RemovePropW(window, FRAME_LR_PROP);
    RemovePropW(window, FRAME_TB_PROP);
}

static BOOL LoadMargins(HWND window, MARGINS *margins)
{
    // The marker alone decides. A window whose margins are all zero still returns TRUE; on FALSE
    // *margins is left untouched.
    if (!IsWindow(window) || !GetPropW(window, FRAMED_PROP))
        return FALSE;
    int a, b;
    UnpackPair(reinterpret_cast<ULONG_PTR>(GetPropW(window, FRAME_LR_PROP)), &a, &b);
    margins->cxLeftWidth = a;
    margins->cxRightWidth = b;
    UnpackPair(reinterpret_cast<ULONG_PTR>(GetPropW(window, FRAME_TB_PROP)), &a, &b);
    margins->cyTopHeight = a;
    margins->cyBottomHeight = b;
    return TRUE;
}

// ---------------------------------------------------------------------------
// The documented functions.

extern "C" HRESULT WINAPI StandinDwmIsCompositionEnabled(BOOL *enabled)
{
    // A requested fault wins over the argument checks, so it is returned even for a NULL pointer,
    // and it is logged like any other result.
    HRESULT fault = EnterCall(TESTBED_DWM_IS_COMPOSITION_ENABLED);
    if (FAILED(fault))
        return RecordCall(TESTBED_DWM_IS_COMPOSITION_ENABLED, NULL, 0, fault);
    if (!enabled)
        return RecordCall(TESTBED_DWM_IS_COMPOSITION_ENABLED, NULL, 0, E_INVALIDARG);
    {
        Lock lock;
        *enabled = g_composition;
    }
    return RecordCall(TESTBED_DWM_IS_COMPOSITION_ENABLED, NULL, 0, S_OK);
}

// A growing array filled by CollectTopLevel and freed by NotifyCompositionChanged; capacity 0
// means nothing is allocated yet.
struct WindowList {
    DWORD process;
    HWND *windows;
    size_t count;
    size_t capacity;
};

static BOOL CALLBACK CollectTopLevel(HWND window, LPARAM param)
{
    WindowList *list = reinterpret_cast<WindowList *>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    // Returning TRUE for a foreign window keeps the enumeration going.
    if (process != list->process)
        return TRUE;
    if (list->count == list->capacity) {
        // Grows 32, 64, 128 and so on.
        size_t capacity = list->capacity ? list->capacity * 2 : 32;
        HWND *grown = static_cast<HWND *>(realloc(list->windows, capacity * sizeof(HWND)));
        // FALSE ends the enumeration. A failed realloc leaves the old block alone, so the windows
        // gathered so far are still told and the block is still freed.
        if (!grown)
            return FALSE;
        list->windows = grown;
        list->capacity = capacity;
    }
    list->windows[list->count++] = window;
    return TRUE;
}

// As the desktop does after a switch: every top-level window hears of it and
// is redrawn whole. Composition is a per-process state here, so only this
// process's windows are told.
static void NotifyCompositionChanged(BOOL enabled)
{
    // The windows are gathered before any of them is told, because a handler may create or destroy
    // windows; hence also the IsWindow test for each one below.
    WindowList list = { GetCurrentProcessId(), NULL, 0, 0 };
    EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&list));
    for (size_t i = 0; i < list.count; ++i) {
        HWND window = list.windows[i];
        if (!IsWindow(window))
            continue;
        // Done before the message goes out, so that a handler no longer finds the old margins.
        // Once composition is back, a window has to extend its frame again to get glass.
        if (!enabled)
            ForgetMargins(window);
        DWORD_PTR result = 0;
        // The timeout keeps a window of another thread that does not answer from blocking the
        // switch for good; the loop goes on with the next window whatever the outcome.
        SendMessageTimeoutW(window, WM_DWMCOMPOSITIONCHANGED_ID, 0, 0, SMTO_NORMAL | SMTO_ABORTIFHUNG,
                            5000, &result);
        // RDW_UPDATENOW makes the window and its children paint before the call returns, so a
        // capture taken after the switch does not meet stale pixels.
        RedrawWindow(window, NULL, NULL,
                     RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
    free(list.windows);
}

extern "C" HRESULT WINAPI StandinDwmEnableComposition(UINT action)
{
    HRESULT fault = EnterCall(TESTBED_DWM_ENABLE_COMPOSITION);
    if (FAILED(fault))
        return RecordCall(TESTBED_DWM_ENABLE_COMPOSITION, NULL, action, fault);
    if (action > 1)
        return RecordCall(TESTBED_DWM_ENABLE_COMPOSITION, NULL, action, E_INVALIDARG);
    BOOL enabled = action != 0;
    BOOL changed;
    {
        Lock lock;
        // Later systems accept the call and change nothing.
        if (g_build >= ALWAYS_COMPOSED_BUILD)
            enabled = TRUE;
        changed = g_composition != enabled;
        g_composition = enabled;
    }
    RecordCall(TESTBED_DWM_ENABLE_COMPOSITION, NULL, action, S_OK);
    if (changed)
        NotifyCompositionChanged(enabled);
    return S_OK;
}

extern "C" HRESULT WINAPI StandinDwmExtendFrameIntoClientArea(HWND window, const MARGINS *margins)
{
    HRESULT fault = EnterCall(TESTBED_DWM_EXTEND_FRAME);
    if (FAILED(fault))
        return RecordCall(TESTBED_DWM_EXTEND_FRAME, window, 0, fault);
    if (!margins)
        return RecordCall(TESTBED_DWM_EXTEND_FRAME, window, 0, E_INVALIDARG);
    // The argument checks come before the composition check, so a dead window gives E_HANDLE even
    // while composition is off.
    if (!IsWindow(window))
        return RecordCall(TESTBED_DWM_EXTEND_FRAME, window, 0, E_HANDLE);
    BOOL enabled;
    {
        Lock lock;
        enabled = g_composition;
    }
    if (!enabled)
        return RecordCall(TESTBED_DWM_EXTEND_FRAME, window, 0, DWM_E_COMPOSITIONDISABLED_ID);
    // Replaces earlier margins. Zero margins are stored as well and leave the window marked as
    // framed.
    StoreMargins(window, margins);
    return RecordCall(TESTBED_DWM_EXTEND_FRAME, window, 0, S_OK);
}

// ---------------------------------------------------------------------------
// The platform's module, installed as dwmapi_wine.dll, and its exports
// without a name, at their ordinals (see dwmapi.def).

static HMODULE PlatformModule()
{
    // Loaded on first use and then kept; a failed load is remembered as NULL and not tried again.
    // The flag limits the search to the system directory.
    static const HMODULE module = LoadLibraryExW(L"dwmapi_wine.dll", NULL, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return module;
}

#define ORDINAL(n) TESTBED_ORDINAL_THUNK(PlatformModule, n)
ORDINAL(103) ORDINAL(104) ORDINAL(105) ORDINAL(106) ORDINAL(107) ORDINAL(108) ORDINAL(109)
ORDINAL(110) ORDINAL(112) ORDINAL(113) ORDINAL(114) ORDINAL(115) ORDINAL(118) ORDINAL(119)
ORDINAL(120) ORDINAL(121) ORDINAL(124) ORDINAL(127) ORDINAL(129) ORDINAL(130) ORDINAL(131)
ORDINAL(132) ORDINAL(134) ORDINAL(138) ORDINAL(139) ORDINAL(140) ORDINAL(141) ORDINAL(142)
ORDINAL(144) ORDINAL(145) ORDINAL(146) ORDINAL(147) ORDINAL(148) ORDINAL(150) ORDINAL(151)
ORDINAL(152) ORDINAL(153) ORDINAL(154) ORDINAL(155) ORDINAL(157) ORDINAL(158) ORDINAL(159)
ORDINAL(160) ORDINAL(161) ORDINAL(162) ORDINAL(163) ORDINAL(164)
#undef ORDINAL

// What a composed desktop answers about a window and about its timing; with
// composition off both fail with DWM_E_COMPOSITIONDISABLED.

typedef HRESULT(WINAPI *GetWindowAttributeFn)(HWND, DWORD, PVOID, DWORD);

// A snapshot: another thread may switch composition as soon as the lock is released.
static BOOL CompositionOn()
{
    Lock lock;
    return g_composition;
}

static UINT SystemBuild()
{
    Lock lock;
    return g_build;
}

// Earlier systems do not know the attribute: E_INVALIDARG, as for any
// attribute they lack.
static BOOL AttributeExists(DWORD attribute)
{
    UINT build = SystemBuild();
    if (attribute == DWMWA_USE_IMMERSIVE_DARK_MODE_ID)
        return build >= DARK_MODE_BUILD;
    if (attribute == DWMWA_SYSTEMBACKDROP_TYPE_ID)
        return build >= SYSTEM_BACKDROP_BUILD;
    return TRUE;
}

typedef HRESULT(WINAPI *SetWindowAttributeFn)(HWND, DWORD, LPCVOID, DWORD);

// The two attributes of later systems; every other goes to Wine's function.
// The value lives in a property of the window, so it dies with it.
static HRESULT SetLaterAttribute(HWND window, DWORD attribute, LPCVOID value, DWORD size)
{
    if (!AttributeExists(attribute))
        return E_INVALIDARG;
    if (!IsWindow(window) || (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD))
        return E_HANDLE;
    if (!value || size != sizeof(DWORD))
        return E_INVALIDARG;
    DWORD v;
    memcpy(&v, value, sizeof(v));
    if (attribute == DWMWA_SYSTEMBACKDROP_TYPE_ID && v > 4)
        return E_INVALIDARG;
    if (attribute == DWMWA_USE_IMMERSIVE_DARK_MODE_ID)
        v = v != 0;
    if (!CompositionOn())
        return DWM_E_COMPOSITIONDISABLED_ID;
    const WCHAR *prop = attribute == DWMWA_SYSTEMBACKDROP_TYPE_ID ? BACKDROP_PROP : DARK_PROP;
    if (v)
        SetPropW(window, prop, reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(v)));
    else
        RemovePropW(window, prop);
    return S_OK;
}

extern "C" HRESULT WINAPI StandinDwmSetWindowAttribute(HWND window, DWORD attribute, LPCVOID value, DWORD size)
{
    HRESULT fault = EnterCall(TESTBED_DWM_SET_WINDOW_ATTRIBUTE);
    if (FAILED(fault))
        return RecordCall(TESTBED_DWM_SET_WINDOW_ATTRIBUTE, window, attribute, fault);
    if (attribute == DWMWA_USE_IMMERSIVE_DARK_MODE_ID || attribute == DWMWA_SYSTEMBACKDROP_TYPE_ID)
        return RecordCall(TESTBED_DWM_SET_WINDOW_ATTRIBUTE, window, attribute,
                          SetLaterAttribute(window, attribute, value, size));
    SetWindowAttributeFn platform = reinterpret_cast<SetWindowAttributeFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(PlatformModule(), "DwmSetWindowAttribute")));
    HRESULT hr = platform ? platform(window, attribute, value, size) : E_NOTIMPL;
    return RecordCall(TESTBED_DWM_SET_WINDOW_ATTRIBUTE, window, attribute, hr);
}

extern "C" HRESULT WINAPI StandinDwmGetWindowAttribute(HWND window, DWORD attribute, PVOID value, DWORD size)
{
    DWORD needed;
    switch (attribute) {
    case DWMWA_NCRENDERING_ENABLED:
        needed = sizeof(BOOL);
        break;
    case DWMWA_EXTENDED_FRAME_BOUNDS:
        needed = sizeof(RECT);
        break;
    case DWMWA_USE_IMMERSIVE_DARK_MODE_ID:
    case DWMWA_SYSTEMBACKDROP_TYPE_ID:
        needed = sizeof(DWORD);
        if (!AttributeExists(attribute))
            return E_INVALIDARG;
        break;
    default: {
        GetWindowAttributeFn platform = reinterpret_cast<GetWindowAttributeFn>(
            reinterpret_cast<void (*)()>(GetProcAddress(PlatformModule(), "DwmGetWindowAttribute")));
        return platform ? platform(window, attribute, value, size) : E_NOTIMPL;
    }
    }
    // Only top-level windows are composed.
    if (!IsWindow(window) || (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD))
        return E_HANDLE;
    if (!value)
        return E_INVALIDARG;
    if (size < needed)
        return E_NOT_SUFFICIENT_BUFFER;
    if (!CompositionOn())
        return DWM_E_COMPOSITIONDISABLED_ID;
    if (attribute == DWMWA_USE_IMMERSIVE_DARK_MODE_ID || attribute == DWMWA_SYSTEMBACKDROP_TYPE_ID) {
        DWORD stored = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(
            GetPropW(window, attribute == DWMWA_SYSTEMBACKDROP_TYPE_ID ? BACKDROP_PROP : DARK_PROP)));
        memcpy(value, &stored, sizeof(stored));
        return S_OK;
    }
    if (attribute == DWMWA_EXTENDED_FRAME_BOUNDS) {
        RECT bounds;
        if (!GetWindowRect(window, &bounds))
            return E_HANDLE;
        memcpy(value, &bounds, sizeof(bounds));
        return S_OK;
    }
    // The desktop draws the frame of windows that have one.
    LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    BOOL enabled = (style & WS_CAPTION) == WS_CAPTION || (style & WS_THICKFRAME) != 0;
    memcpy(value, &enabled, sizeof(enabled));
    return S_OK;
}

// The desktop composes at the display's refresh rate; a display that
// reports none (0 or 1 Hz, "the hardware's default") is taken as 60 Hz.
static UINT32 RefreshRate()
{
    DEVMODEW mode = {};
    // EnumDisplaySettingsW needs the structure's size set before the call. If the call fails, the
    // fallback below applies.
    mode.dmSize = sizeof(mode);
    if (EnumDisplaySettingsW(NULL, ENUM_CURRENT_SETTINGS, &mode) && mode.dmDisplayFrequency > 1)
        return mode.dmDisplayFrequency;
    return 60;
}

extern "C" HRESULT WINAPI StandinDwmGetCompositionTimingInfo(HWND window, DWM_TIMING_INFO *info)
{
    if (!info)
        return E_INVALIDARG;
    // The caller has to fill in cbSize beforehand; it is checked before the window and the
    // composition state. A NULL window is accepted.
    if (info->cbSize != sizeof(DWM_TIMING_INFO))
        return MILERR_MISMATCHED_SIZE_ID;
    if (window && !IsWindow(window))
        return E_INVALIDARG;
    if (!CompositionOn())
        return DWM_E_COMPOSITIONDISABLED_ID;
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    UINT32 rate = RefreshRate();
    // With a counter of 10,000,000 ticks a second and 60 Hz this is 166,666 ticks, rounded down.
    QPC_TIME period = QPC_TIME(frequency.QuadPart) / rate;
    // A counter slower than the refresh rate would give 0, and the next step divides by the
    // period.
    if (period == 0)
        period = 1;
    // A refresh, and a composed frame, at every multiple of the period.
    DWM_FRAME_COUNT refresh = QPC_TIME(now.QuadPart) / period;
    // The latest multiple of the period not after now: at tick 1,000,000,000 with a period of
    // 166,666, refresh is 6000 and vblank 999,996,000.
    QPC_TIME vblank = refresh * period;
    DWM_TIMING_INFO t;
    // Fields not set below stay zero. The caller's structure is written in one copy at the end, so
    // the failures above leave it unchanged.
    memset(&t, 0, sizeof(t));
    t.cbSize = sizeof(t);
    t.rateRefresh.uiNumerator = rate;
    t.rateRefresh.uiDenominator = 1;
    t.qpcRefreshPeriod = period;
    t.rateCompose = t.rateRefresh;
    t.qpcVBlank = vblank;
    t.cRefresh = refresh;
    t.qpcCompose = vblank;
    t.cFrame = refresh;
    t.cRefreshFrame = refresh;
    t.cFrameSubmitted = refresh;
    t.cFrameConfirmed = refresh;
    t.cRefreshConfirmed = refresh;
    t.cFrameDisplayed = refresh;
    t.qpcFrameDisplayed = vblank;
    t.cRefreshFrameDisplayed = refresh;
    t.cFrameComplete = refresh;
    t.qpcFrameComplete = vblank;
    t.cFramePending = refresh;
    t.qpcFramePending = vblank;
    // The next refresh is one past the current one; the other counters all name the current
    // refresh, as if no frame were ever late.
    t.cRefreshNextDisplayed = refresh + 1;
    t.cRefreshNextPresented = refresh + 1;
    t.cRefreshStarted = refresh;
    memcpy(info, &t, sizeof(t));
    return S_OK;
}

// ---------------------------------------------------------------------------
// Testbed controls.

extern "C" BOOL WINAPI TestbedIsComposition(void)
{
    // Asking for the state also starts the server where one is wanted, but unlike
    // StandinDwmIsCompositionEnabled it takes no fault and logs nothing.
    StartServer();
    Lock lock;
    return g_composition;
}

extern "C" BOOL WINAPI TestbedSetSystemBuild(UINT build)
{
    if (build < 7600) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    BOOL switchOn;
    {
        Lock lock;
        g_build = build;
        switchOn = build >= ALWAYS_COMPOSED_BUILD && !g_composition;
    }
    if (switchOn)
        StandinDwmEnableComposition(1);
    return TRUE;
}

extern "C" UINT WINAPI TestbedGetSystemBuild(void)
{
    return SystemBuild();
}

extern "C" BOOL WINAPI TestbedSetWallpaper(int wallpaper)
{
    if (wallpaper < 0 || wallpaper >= TESTBED_WALLPAPER_COUNT) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SetDesktopWallpaper(wallpaper);
    return TRUE;
}

// The colour as DwmGetColorizationColor gives it: 0xAARRGGBB, the
// intensity as the alpha.
static DWORD ColorizationArgb()
{
    Lock lock;
    return static_cast<DWORD>((g_intensity * 255 + 50) / 100) << 24 | DWORD(GetRValue(g_tint)) << 16 |
           DWORD(GetGValue(g_tint)) << 8 | DWORD(GetBValue(g_tint));
}

extern "C" HRESULT WINAPI StandinDwmGetColorizationColor(DWORD *color, BOOL *opaqueBlend)
{
    if (!color || !opaqueBlend)
        return E_INVALIDARG;
    *color = ColorizationArgb();
    *opaqueBlend = FALSE;
    return S_OK;
}

// As the desktop does when the user picks another colour: every top-level
// window of the process hears of it and is redrawn.
static void NotifyColorizationChanged()
{
    WindowList list = { GetCurrentProcessId(), NULL, 0, 0 };
    EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&list));
    DWORD argb = ColorizationArgb();
    for (size_t i = 0; i < list.count; ++i) {
        HWND window = list.windows[i];
        if (!IsWindow(window))
            continue;
        DWORD_PTR result = 0;
        SendMessageTimeoutW(window, WM_DWMCOLORIZATIONCOLORCHANGED_ID, argb, FALSE, SMTO_NORMAL | SMTO_ABORTIFHUNG,
                            5000, &result);
        RedrawWindow(window, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
    free(list.windows);
}

static void SetColorization(COLORREF color, UINT intensity)
{
    BOOL changed;
    {
        Lock lock;
        changed = g_tint != color || g_intensity != intensity;
        g_tint = color;
        g_intensity = intensity;
    }
    SetGlassColorization(color, intensity);
    if (changed)
        NotifyColorizationChanged();
}

extern "C" BOOL WINAPI TestbedSetColorization(COLORREF color, UINT intensity)
{
    if (intensity > 100 || (color & 0xFF000000u)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SetColorization(color, intensity);
    return TRUE;
}

extern "C" BOOL WINAPI TestbedGetWindowLook(HWND window, DWORD *backdropType, BOOL *dark)
{
    if (!IsWindow(window) || !backdropType || !dark) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *backdropType = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(GetPropW(window, BACKDROP_PROP)));
    *dark = GetPropW(window, DARK_PROP) != NULL;
    return TRUE;
}

extern "C" BOOL WINAPI TestbedSetFault(int function, HRESULT hr)
{
    // The index goes straight into g_faults, so the valid range is 0 to TESTBED_DWM_FUNCTION_COUNT
    // - 1.
    if (function < 0 || function >= TESTBED_DWM_FUNCTION_COUNT) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Lock lock;
    // Any success code clears the fault: S_FALSE is stored as S_OK.
    g_faults[function] = SUCCEEDED(hr) ? S_OK : hr;
    return TRUE;
}

extern "C" BOOL WINAPI TestbedGetMargins(HWND window, MARGINS *margins)
{
    if (!margins) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Reads what is stored on the window whatever the composition state. A dead window and one
    // without margins both end in ERROR_NOT_FOUND.
    if (!LoadMargins(window, margins)) {
        SetLastError(ERROR_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

extern "C" UINT WINAPI TestbedGetCalls(TestbedDwmCall *calls, UINT max)
{
    Lock lock;
    if (!g_calls)
        return 0;
    // The result is the full count, not the number copied: with 5 calls logged and max 3, the
    // three oldest are copied and 5 is returned. A NULL calls asks for the count alone.
    UINT count = static_cast<UINT>(g_calls->size());
    for (UINT i = 0; calls && i < count && i < max; ++i)
        calls[i] = (*g_calls)[i];
    return count;
}

extern "C" void WINAPI TestbedClearCalls(void)
{
    Lock lock;
    if (g_calls)
        g_calls->clear();
}

extern "C" void WINAPI TestbedReset(void)
{
    BOOL changed;
    BOOL enabled;
    {
        Lock lock;
        for (int i = 0; i < TESTBED_DWM_FUNCTION_COUNT; ++i)
            g_faults[i] = S_OK;
        g_build = g_defaultBuild;
        BOOL composition = g_build >= ALWAYS_COMPOSED_BUILD ? TRUE : g_defaultComposition;
        changed = g_composition != composition;
        g_composition = composition;
        enabled = g_composition;
        if (g_calls)
            g_calls->clear();
    }
    SetDesktopWallpaper(g_defaultWallpaper);
    SetColorization(g_defaultTint, g_defaultIntensity);
    if (changed)
        NotifyCompositionChanged(enabled);
}

extern "C" UINT32 WINAPI TestbedBackdropPixel(int x, int y)
{
    UINT32 pixel = 0;
    // Renders a single pixel through the shared routine, so that the value matches what
    // RenderBackdrop gives for larger areas.
    RenderBackdrop(x, y, 1, 1, &pixel);
    return pixel;
}

// The material behind a top-level window (the glass of its child windows
// is their root's): a system backdrop where the system has the attribute,
// dark with the immersive dark mode; otherwise classic glass.
static int WindowMaterial(HWND window, BOOL *dark)
{
    *dark = FALSE;
    HWND root = GetAncestor(window, GA_ROOT);
    if (!root)
        root = window;
    if (SystemBuild() < SYSTEM_BACKDROP_BUILD)
        return MATERIAL_GLASS;
    ULONG_PTR type = reinterpret_cast<ULONG_PTR>(GetPropW(root, BACKDROP_PROP));
    *dark = GetPropW(root, DARK_PROP) != NULL;
    switch (type) {
    case 2:
        return MATERIAL_MICA;
    case 3:
        return MATERIAL_ACRYLIC;
    case 4:
        return MATERIAL_MICA_ALT;
    default:
        return MATERIAL_GLASS;
    }
}

static BOOL WindowGlass(HWND window, MARGINS *margins)
{
    BOOL enabled;
    {
        Lock lock;
        enabled = g_composition;
    }
    // Both are needed: stored margins count as glass just while composition is on. margins is
    // filled in on TRUE alone.
    return enabled && LoadMargins(window, margins);
}

extern "C" BOOL WINAPI TestbedComposeWindow(HWND window, UINT32 *pixels, UINT32 *captured, UINT count,
                                           int *width, int *height)
{
    if (!IsWindow(window) || !width || !height) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RECT client;
    if (!GetClientRect(window, &client))
        return FALSE;
    *width = client.right;
    *height = client.bottom;
    size_t needed = static_cast<size_t>(client.right) * static_cast<size_t>(client.bottom);
    if (!pixels || needed > count) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    if (!ReadWindowPixels(window, client.right, client.bottom, pixels))
        return FALSE;
    if (captured)
        memcpy(captured, pixels, needed * sizeof(UINT32));
    MARGINS margins;
    BOOL glass = WindowGlass(window, &margins);
    POINT origin = { 0, 0 };
    ClientToScreen(window, &origin);
    BOOL dark = FALSE;
    int material = WindowMaterial(window, &dark);
    ComposeOverBackdrop(pixels, client.right, client.bottom, origin, glass ? &margins : NULL, material, dark);
    return TRUE;
}

extern "C" BOOL WINAPI TestbedRenderWindowBackdrop(HWND window, UINT32 *pixels, UINT count, int *width,
                                                  int *height)
{
    RECT client;
    if (!IsWindow(window) || !width || !height || !GetClientRect(window, &client)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *width = client.right;
    *height = client.bottom;
    size_t needed = static_cast<size_t>(client.right) * static_cast<size_t>(client.bottom);
    if (!pixels || needed > count) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    POINT origin = { 0, 0 };
    ClientToScreen(window, &origin);
    BOOL dark = FALSE;
    int material = WindowMaterial(window, &dark);
    RenderMaterial(material, dark, origin.x, origin.y, client.right, client.bottom, pixels);
    return TRUE;
}

extern "C" BOOL WINAPI TestbedCaptureWindow(HWND window, const WCHAR *pngPath, const WCHAR *rawPath)
{
    int width = 0, height = 0;
    // Meant to fail: without a buffer it just delivers the size. For an invalid window both values
    // stay 0 and the next test catches it.
    TestbedComposeWindow(window, NULL, NULL, 0, &width, &height);
    if (width <= 0 || height <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    UINT count = static_cast<UINT>(width) * static_cast<UINT>(height);
    UINT32 *pixels = static_cast<UINT32 *>(malloc(count * sizeof(UINT32)));
    if (!pixels) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    // The window may have been resized since it was measured. If it grew, this fails with
    // ERROR_INSUFFICIENT_BUFFER; if it shrank, the new size is the one written to the files.
    BOOL ok = TestbedComposeWindow(window, pixels, NULL, count, &width, &height);
    if (ok && rawPath)
        ok = WriteRawPixels(rawPath, pixels, width, height);
    // Skipped once an earlier step has failed. With both paths NULL the capture succeeds and
    // writes nothing.
    if (ok && pngPath)
        ok = WritePngPixels(pngPath, pixels, width, height);
    // Kept across free, which may change the last error the caller is to see.
    DWORD error = GetLastError();
    free(pixels);
    SetLastError(error);
    return ok;
}

// ---------------------------------------------------------------------------
// Requests from other processes: a message-only window per process, found
// by class and by the process id as its title.

// Settling: a probe posted to the window is seen by a hook on its thread
// when the thread takes it from its queue, after everything posted before
// it; the thread has nothing left when nothing else is queued or due then.
// Otherwise the hook posts the probe again with the next message the thread
// takes (a paint or a timer comes only once nothing is posted), so that the
// probe follows it; a thread that took none within a while (what was due
// went without its queue) is probed afresh. The window itself never sees
// the probe.
static struct {
    HWND window;
    UINT probe;
    HANDLE idle;
    volatile LONG again;
} g_settle;

static LRESULT CALLBACK SettleHook(int code, WPARAM wParam, LPARAM lParam)
{
    MSG *msg = reinterpret_cast<MSG *>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && msg) {
        if (msg->message == g_settle.probe && msg->hwnd == g_settle.window) {
            msg->message = WM_NULL;
            if (HIWORD(GetQueueStatus(QS_ALLINPUT & ~QS_SENDMESSAGE)) == 0)
                SetEvent(g_settle.idle);
            else
                InterlockedExchange(&g_settle.again, 1);
        } else if (InterlockedExchange(&g_settle.again, 0)) {
            PostMessageW(g_settle.window, g_settle.probe, 0, 0);
        }
    }
    return CallNextHookEx(NULL, code, wParam, lParam);
}

static BOOL SettleWindow(HWND window, DWORD timeoutMs)
{
    DWORD thread = GetWindowThreadProcessId(window, NULL);
    if (!thread || thread == GetCurrentThreadId())
        return FALSE;
    if (!g_settle.probe)
        g_settle.probe = RegisterWindowMessageW(L"VitrelleTestbedSettle");
    if (!g_settle.idle)
        g_settle.idle = CreateEventW(NULL, FALSE, FALSE, NULL);
    if (!g_settle.probe || !g_settle.idle)
        return FALSE;
    ResetEvent(g_settle.idle);
    g_settle.window = window;
    g_settle.again = 0;
    HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, SettleHook, g_instance, thread);
    if (!hook)
        return FALSE;
    DWORD start = GetTickCount();
    DWORD limit = timeoutMs ? timeoutMs : 10000;
    BOOL settled = FALSE;
    while (!settled && GetTickCount() - start < limit && PostMessageW(window, g_settle.probe, 0, 0))
        settled = WaitForSingleObject(g_settle.idle, 250) == WAIT_OBJECT_0;
    UnhookWindowsHookEx(hook);
    g_settle.window = NULL;
    return settled;
}

static LRESULT CALLBACK ServerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA) {
        const COPYDATASTRUCT *data = reinterpret_cast<const COPYDATASTRUCT *>(lParam);
        if (!data || data->cbData < sizeof(TestbedRequest) || !data->lpData)
            return FALSE;
        TestbedRequest request;
        memcpy(&request, data->lpData, sizeof(request));
        request.pngPath[MAX_PATH - 1] = 0;
        request.rawPath[MAX_PATH - 1] = 0;
        HWND target = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(request.window));
        if (data->dwData == TESTBED_COPYDATA_CAPTURE)
            return TestbedCaptureWindow(target, request.pngPath[0] ? request.pngPath : NULL,
                                        request.rawPath[0] ? request.rawPath : NULL);
        if (data->dwData == TESTBED_COPYDATA_COMPOSITION)
            return SUCCEEDED(StandinDwmEnableComposition(request.value ? 1 : 0));
        if (data->dwData == TESTBED_COPYDATA_SETTLE)
            return SettleWindow(target, request.value);
        return FALSE;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

static DWORD WINAPI ServerThread(void *)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = ServerWndProc;
    wc.hInstance = g_instance;
    wc.lpszClassName = TESTBED_SERVER_CLASS;
    RegisterClassW(&wc);
    WCHAR title[32];
    // The process id in decimal; process 1234 gets the title "1234".
    swprintf(title, 32, L"%lu", static_cast<unsigned long>(GetCurrentProcessId()));
    // A message-only window is not reported by EnumWindows, so NotifyCompositionChanged does not
    // send to it. It has to be created on this thread, whose loop serves it.
    HWND server = CreateWindowExW(0, TESTBED_SERVER_CLASS, title, 0, 0, 0, 0, 0, HWND_MESSAGE, NULL,
                                  g_instance, NULL);
    if (!server)
        return 1;
    MSG msg;
    // Requests arrive as sent messages, which are delivered inside GetMessageW without being
    // returned. The > 0 also ends the loop on its error value -1.
    while (GetMessageW(&msg, NULL, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}

// Only processes started with VITRELLE_TESTBED_SERVER=1 serve requests; the
// module then stays loaded for good, since the server thread runs its code.
static void StartServer()
{
    // The thread that turns the flag from 0 to 1 goes on and all others return. The flag stays set
    // even if no thread can be created, so there is no second attempt.
    if (!g_serverWanted || InterlockedCompareExchange(&g_serverStarted, 1, 0) != 0)
        return;
    HMODULE pinned;
    // With the FROM_ADDRESS flag the second argument is an address inside the module, not a name.
    // Pinning comes before the thread exists, so its code cannot be unloaded under it.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&StartServer), &pinned);
    HANDLE thread = CreateThread(NULL, 0, ServerThread, NULL, 0, NULL);
    if (thread)
        CloseHandle(thread);
}

// The start-up settings from the environment: VITRELLE_TESTBED_BUILD (a
// build number), VITRELLE_TESTBED_WALLPAPER (blue, dark, light, busy) and
// VITRELLE_TESTBED_COLORIZATION (RRGGBB or RRGGBB:intensity). A value that
// does not parse leaves the default.
static void ReadSystemSettings()
{
    WCHAR value[32];
    DWORD length = GetEnvironmentVariableW(L"VITRELLE_TESTBED_BUILD", value, 32);
    if (length > 0 && length < 32) {
        unsigned long build = wcstoul(value, NULL, 10);
        if (build >= 7600 && build < 100000)
            g_defaultBuild = static_cast<UINT>(build);
    }
    length = GetEnvironmentVariableW(L"VITRELLE_TESTBED_WALLPAPER", value, 32);
    if (length > 0 && length < 32) {
        static const WCHAR *const names[TESTBED_WALLPAPER_COUNT] = { L"blue", L"dark", L"light", L"busy" };
        for (int i = 0; i < TESTBED_WALLPAPER_COUNT; ++i)
            if (_wcsicmp(value, names[i]) == 0)
                g_defaultWallpaper = i;
    }
    length = GetEnvironmentVariableW(L"VITRELLE_TESTBED_COLORIZATION", value, 32);
    if (length >= 6 && length < 32) {
        WCHAR *end = NULL;
        unsigned long rgb = wcstoul(value, &end, 16);
        unsigned long intensity = g_defaultIntensity;
        if (end == value + 6 && *end == L':')
            intensity = wcstoul(end + 1, &end, 10);
        if (end && *end == 0 && rgb <= 0xFFFFFF && intensity <= 100) {
            g_defaultTint = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
            g_defaultIntensity = static_cast<UINT>(intensity);
        }
    }
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        g_instance = instance;
        DisableThreadLibraryCalls(instance);
        InitializeCriticalSection(&g_lock);
        g_calls = new (std::nothrow) std::deque<TestbedDwmCall>();
        WCHAR setting[16];
        DWORD length = GetEnvironmentVariableW(L"VITRELLE_TESTBED_COMPOSITION", setting, 16);
        if (length > 0 && length < 16 && _wcsicmp(setting, L"off") == 0)
            g_defaultComposition = FALSE;
        ReadSystemSettings();
        g_build = g_defaultBuild;
        if (g_build >= ALWAYS_COMPOSED_BUILD)
            g_defaultComposition = TRUE;
        g_composition = g_defaultComposition;
        SetDesktopWallpaper(g_defaultWallpaper);
        g_tint = g_defaultTint;
        g_intensity = g_defaultIntensity;
        SetGlassColorization(g_defaultTint, g_defaultIntensity);
        length = GetEnvironmentVariableW(L"VITRELLE_TESTBED_SERVER", setting, 16);
        g_serverWanted = length > 0 && length < 16 && wcscmp(setting, L"1") == 0;
    } else if (reason == DLL_PROCESS_DETACH && !reserved) {
        delete g_calls;
        g_calls = NULL;
        DeleteCriticalSection(&g_lock);
    }
    return TRUE;
}
