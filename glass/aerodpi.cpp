// DPI of a window and scaling of the library's own metrics. The functions
// of later systems are looked up at run time, so that the library loads
// where they are missing.
#include "aerodpi.h"

typedef UINT(WINAPI *GetDpiForWindowFn)(HWND);
typedef int(WINAPI *GetSystemMetricsForDpiFn)(int, UINT);

// A user32 function found once (NULL when the system lacks it); user32
// stays loaded for the life of the process.
struct LateFunction {
    const char *name;
    FARPROC proc;
    volatile LONG resolved;
};

static LateFunction g_getDpiForWindow = { "GetDpiForWindow", NULL, 0 };
static LateFunction g_getSystemMetricsForDpi = { "GetSystemMetricsForDpi", NULL, 0 };
static volatile LONG g_systemDpi = 0;

static FARPROC ResolveUser32Function(LateFunction *function)
{
    if (InterlockedCompareExchange(&function->resolved, 0, 0) == 0) {
        HMODULE user32 = GetModuleHandleW(L"user32.dll");
        function->proc = user32 ? GetProcAddress(user32, function->name) : NULL;
        InterlockedExchange(&function->resolved, 1);
    }
    return function->proc;
}

// The system DPI is fixed for the life of a process.
static UINT GetSystemDpi(void)
{
    LONG dpi = InterlockedCompareExchange(&g_systemDpi, 0, 0);
    if (dpi == 0) {
        HDC screen = GetDC(NULL);
        dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
        if (screen)
            ReleaseDC(NULL, screen);
        if (dpi <= 0)
            dpi = GLASS_BASE_DPI;
        InterlockedExchange(&g_systemDpi, dpi);
    }
    return UINT(dpi);
}

UINT GetGlassWindowDpi(HWND window, const SubclassRecord *record)
{
    if (record && record->dpi)
        return record->dpi;
    GetDpiForWindowFn getDpiForWindow =
        reinterpret_cast<GetDpiForWindowFn>(reinterpret_cast<void *>(ResolveUser32Function(&g_getDpiForWindow)));
    if (getDpiForWindow && window) {
        UINT dpi = getDpiForWindow(window);
        if (dpi)
            return dpi;
    }
    return GetSystemDpi();
}

int ScaleForDpi(int length, UINT dpi)
{
    return MulDiv(length, int(dpi), GLASS_BASE_DPI);
}

int GetGlassSystemMetric(int index, UINT dpi)
{
    GetSystemMetricsForDpiFn forDpi = reinterpret_cast<GetSystemMetricsForDpiFn>(
        reinterpret_cast<void *>(ResolveUser32Function(&g_getSystemMetricsForDpi)));
    if (forDpi)
        return forDpi(index, dpi);
    return MulDiv(GetSystemMetrics(index), int(dpi), int(GetSystemDpi()));
}

void NoteDpiChange(HWND window, SubclassRecord *record, UINT message, WPARAM wParam)
{
    if (!record)
        return;
    if (message == WM_DPICHANGED) {
        if (LOWORD(wParam))
            record->dpi = LOWORD(wParam);
    } else if (message == WM_DPICHANGED_AFTERPARENT) {
        const SubclassRecord *parent = GetSubclassRecord(GetParent(window));
        if (parent && parent->dpi)
            record->dpi = parent->dpi;
    }
}

HTHEME OpenGlassTheme(const SubclassRecord *record, HWND window, LPCWSTR classList)
{
    const ThemeBinding *theme = record ? record->theme : NULL;
    if (!theme)
        return NULL;
    // Until a change is noted the platform's own choice stands: the window's
    // DPI for a per-monitor aware window, the system's otherwise.
    if (!record->dpi)
        return theme->OpenThemeData(window, classList);
    return theme->OpenThemeDataForDpi(window, classList, record->dpi);
}

HTHEME TakeKeptGlassTheme(SubclassRecord *record, HWND window, LPCWSTR classList, GlassThemeOpen open)
{
    if (!record)
        return NULL;
    HTHEME theme = NULL;
    if (record->keptTheme && record->keptThemeClass == classList && record->keptThemeDpi == record->dpi) {
        theme = record->keptTheme;
        record->keptTheme = NULL;
    } else {
        ForgetKeptGlassTheme(record);
        theme = open(record, window, classList);
    }
    record->keptThemeClass = classList;
    record->keptThemeDpi = record->dpi;
    return theme;
}

void ReturnKeptGlassTheme(SubclassRecord *record, const ThemeBinding *binding, HTHEME theme,
                          LPCWSTR classList)
{
    if (!theme)
        return;
    if (record && !record->keptTheme && record->keptThemeClass == classList &&
        record->keptThemeDpi == record->dpi) {
        record->keptTheme = theme;
        return;
    }
    if (binding)
        binding->CloseThemeData(theme);
}

void ForgetKeptGlassTheme(SubclassRecord *record)
{
    if (!record)
        return;
    if (record->keptTheme && record->theme)
        record->theme->CloseThemeData(record->keptTheme);
    record->keptTheme = NULL;
    record->keptThemeClass = NULL;
}
