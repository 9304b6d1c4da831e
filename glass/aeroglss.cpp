// Run-time bindings of dwmapi.dll and uxtheme.dll.
#include "aeroglss.h"

#include <wchar.h>

// Operations named after the system's own functions find their entry point at each call, so a
// binding holds a module handle and no function pointers that could outlive it. Load fills that
// handle through LoadSystemLibrary, and the destructor gives it back; until Load succeeds,
// operations return a fixed failure. Separately, the delay-loaded DLLs are either pinned for the
// life of the process at start-up or held in a table that is filled and emptied under the binding
// list's lock. Those functions restore the thread's last error, while the bindings use it to
// report why a call failed.
#define TMT_TEXTGLOWSIZE_ID 2425

// Zero stays S_OK, and a value that is already a failing HRESULT is negative as a signed number,
// so neither is wrapped twice. Other codes keep their low 16 bits under the Win32 facility: 126
// (0x7E) becomes 0x8007007E.
HRESULT HResultFromWin32(DWORD error)
{
    HRESULT value = static_cast<HRESULT>(error);
    if (value <= 0)
        return value;
    return static_cast<HRESULT>((error & 0x0000FFFF) | 0x80070000);
}

// Drops the one reference taken by LoadModule. Theme handles and paint buffers obtained through
// the binding have to be closed before this, since closing them needs the module too.
ModuleBinding::~ModuleBinding()
{
    if (m_module) {
        FreeLibrary(m_module);
        m_module = NULL;
    }
}

// System DLLs come from the system directory only. Systems whose loader
// does not know LOAD_LIBRARY_SEARCH_SYSTEM32 refuse it with
// ERROR_INVALID_PARAMETER; they get the full path instead.
HMODULE LoadSystemLibrary(const wchar_t *fileName)
{
    HMODULE module = LoadLibraryExW(fileName, NULL, LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Only a refusal of the flag itself leads to the second attempt. Any other failure, such as a
    // missing file, is final and keeps the loader's error.
    if (module || GetLastError() != ERROR_INVALID_PARAMETER)
        return module;

    WCHAR path[MAX_PATH];
    UINT length = GetSystemDirectoryW(path, MAX_PATH);
    size_t nameLength = wcslen(fileName);
    // A length of zero means the call failed and has set its own error; a length above MAX_PATH is
    // the size it would have needed. The sum leaves room for the backslash and the terminator: 19
    // characters of directory and 10 of name put the terminator at index 30.
    if (length == 0 || length + 1 + nameLength >= MAX_PATH) {
        if (length != 0)
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return NULL;
    }
    path[length] = L'\\';
    wmemcpy(path + length + 1, fileName, nameLength + 1);
    // With a full path, this flag makes the search for the DLL's own dependencies start in the
    // DLL's directory instead of the program's.
    return LoadLibraryExW(path, NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// The order matters: AcquireDelayLoadedLibraries picks its group by index, and g_delayLoadedHeld
// uses the same indexes. A name added here needs a slot there and a place in a group's range.
static const wchar_t *const g_delayLoaded[] = {L"gdiplus.dll", L"avifil32.dll", L"msvfw32.dll"};
// Becomes 1 once LoadDelayLoadedLibraries has gone through the names, and is not reset. It is
// independent of g_delayLoadedHeld, so ReleaseDelayLoadedLibraries does not undo the pinning.
static volatile LONG g_delayLoadedPinned = 0;

// The library's references by module of g_delayLoaded; each is taken and
// dropped under the binding list's lock.
static HMODULE g_delayLoadedHeld[3];

void AcquireDelayLoadedLibraries(DelayLoadedGroup group)
{
    // The range is inclusive: GDI+ is slot 0 alone, and video is slots 1 and 2.
    size_t first = group == DELAY_LOADED_GDIPLUS ? 0 : 1;
    size_t last = group == DELAY_LOADED_GDIPLUS ? 0 : 2;
    // Saved before the lock is taken, because both the lock and the loader may change the last
    // error.
    DWORD error = GetLastError();
    LockBindingList();
    for (size_t i = first; i <= last; i++) {
        // A filled slot is left alone, which keeps it at one reference however often this runs. A
        // failed load leaves NULL, so the next call tries again.
        if (!g_delayLoadedHeld[i])
            g_delayLoadedHeld[i] = LoadSystemLibrary(g_delayLoaded[i]);
    }
    UnlockBindingList();
    SetLastError(error);
}

void ReleaseDelayLoadedLibraries()
{
    DWORD error = GetLastError();
    LockBindingList();
    // The loop variable is a reference, so setting it to NULL empties the table's slot. A second
    // release then does nothing, and a later acquire loads the DLL afresh.
    for (HMODULE &module : g_delayLoadedHeld) {
        if (module)
            FreeLibrary(module);
        module = NULL;
    }
    UnlockBindingList();
    SetLastError(error);
}

// The delay-load helper loads by bare name, which searches the program's
// folder first; a module of that name already loaded is taken instead. The
// references are kept for the life of the process, as the helper keeps its.
// Two threads may both load here: that is only one reference more.
void LoadDelayLoadedLibraries()
{
    // Exchanging 0 for 0 changes nothing; it is an atomic read with a full memory barrier.
    if (InterlockedCompareExchange(&g_delayLoadedPinned, 0, 0) != 0)
        return;
    DWORD error = GetLastError();
    for (const wchar_t *name : g_delayLoaded)
        LoadSystemLibrary(name);
    // Set after the loop, so a thread that finds the flag set knows that every name has already
    // been through the loader.
    InterlockedExchange(&g_delayLoadedPinned, 1);
    SetLastError(error);
}

BOOL UseSystemDirectoryForDlls()
{
    typedef BOOL(WINAPI * SetDefaultDllDirectoriesFn)(DWORD);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    // Looked up by name because a static import would keep the program from starting on a system
    // without this function.
    SetDefaultDllDirectoriesFn setDefault =
        kernel ? reinterpret_cast<SetDefaultDllDirectoriesFn>(reinterpret_cast<void (*)()>(
                     GetProcAddress(kernel, "SetDefaultDllDirectories")))
               : NULL;
    // A function that is present but fails leads to the same fallback as one that is missing.
    if (setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32))
        return TRUE;
    LoadDelayLoadedLibraries();
    return FALSE;
}

BOOL ModuleBinding::LoadModule(const wchar_t *fileName)
{
    // Loading over a held handle would lose its reference, so a second Load fails and leaves the
    // first module in use.
    if (m_module) {
        SetLastError(ERROR_ALREADY_INITIALIZED);
        return FALSE;
    }
    m_module = LoadSystemLibrary(fileName);
    return m_module != NULL;
}

// Without a module the last error stays untouched. Callers therefore test m_module first and
// report OLE_E_BLANK themselves.
FARPROC ModuleBinding::Lookup(const char *name) const
{
    if (!m_module)
        return NULL;
    return GetProcAddress(m_module, name);
}

// ---------------------------------------------------------------------------
// DwmBinding

BOOL DwmBinding::Load()
{
    return LoadModule(L"dwmapi.dll");
}

HRESULT DwmBinding::DwmExtendFrameIntoClientArea(HWND window, const MARGINS *margins) const
{
    return CallForHResult<HRESULT(WINAPI *)(HWND, const MARGINS *)>("DwmExtendFrameIntoClientArea",
                                                                     window, margins);
}

// Composition that is off and a query that could not be made both give FALSE. The last error is
// set here only for a missing module or entry point; a failing HRESULT from the function is
// dropped.
BOOL DwmBinding::DwmIsCompositionEnabled() const
{
    if (!m_module) {
        SetLastError(static_cast<DWORD>(OLE_E_BLANK));
        return FALSE;
    }
    typedef HRESULT(WINAPI * Fn)(BOOL *);
    Fn fn = EntryPoint<Fn>("DwmIsCompositionEnabled");
    if (!fn)
        return FALSE;
    BOOL enabled = FALSE;
    HRESULT hr = fn(&enabled);
    return SUCCEEDED(hr) && enabled;
}

HRESULT DwmBinding::DwmEnableComposition(UINT action) const
{
    // CallForHResult would return the same value, but it does not set the last error, which this
    // operation also provides.
    if (!m_module) {
        SetLastError(static_cast<DWORD>(OLE_E_BLANK));
        return OLE_E_BLANK;
    }
    return CallForHResult<HRESULT(WINAPI *)(UINT)>("DwmEnableComposition", action);
}

HRESULT DwmBinding::DwmSetWindowAttribute(HWND window, DWORD attribute, LPCVOID value, DWORD size) const
{
    return CallForHResult<HRESULT(WINAPI *)(HWND, DWORD, LPCVOID, DWORD)>("DwmSetWindowAttribute", window,
                                                                         attribute, value, size);
}

HRESULT DwmBinding::DwmGetColorizationColor(DWORD *color, BOOL *opaqueBlend) const
{
    return CallForHResult<HRESULT(WINAPI *)(DWORD *, BOOL *)>("DwmGetColorizationColor", color, opaqueBlend);
}

// ---------------------------------------------------------------------------
// ThemeBinding

BOOL ThemeBinding::Load()
{
    return LoadModule(L"uxtheme.dll");
}

HRESULT ThemeBinding::BufferedPaintInit() const
{
    return CallForHResult<HRESULT(WINAPI *)()>("BufferedPaintInit");
}

HRESULT ThemeBinding::BufferedPaintUnInit() const
{
    return CallForHResult<HRESULT(WINAPI *)()>("BufferedPaintUnInit");
}

// The caller closes the returned handle with CloseThemeData. NULL can mean no module, no entry
// point or no matching theme class.
HTHEME ThemeBinding::OpenThemeData(HWND window, LPCWSTR classList) const
{
    if (!m_module) {
        SetLastError(static_cast<DWORD>(OLE_E_BLANK));
        return NULL;
    }
    typedef HTHEME(WINAPI * Fn)(HWND, LPCWSTR);
    Fn fn = EntryPoint<Fn>("OpenThemeData");
    if (!fn)
        return NULL;
    return fn(window, classList);
}

HTHEME ThemeBinding::OpenThemeDataForDpi(HWND window, LPCWSTR classList, UINT dpi) const
{
    if (!m_module) {
        SetLastError(static_cast<DWORD>(OLE_E_BLANK));
        return NULL;
    }
    typedef HTHEME(WINAPI * Fn)(HWND, LPCWSTR, UINT);
    Fn fn = EntryPoint<Fn>("OpenThemeDataForDpi");
    // In this fallback dpi is ignored, so sizes read from the theme may not be those for the
    // requested DPI.
    if (!fn)
        return OpenThemeData(window, classList);
    return fn(window, classList, dpi);
}

HRESULT ThemeBinding::SetWindowTheme(HWND window, LPCWSTR appName, LPCWSTR idList) const
{
    return CallForHResult<HRESULT(WINAPI *)(HWND, LPCWSTR, LPCWSTR)>("SetWindowTheme", window, appName, idList);
}

HRESULT ThemeBinding::CloseThemeData(HTHEME theme) const
{
    return CallForHResult<HRESULT(WINAPI *)(HTHEME)>("CloseThemeData", theme);
}

// A buffer that is returned must be ended with EndBufferedPaint. When the module or the entry
// point is missing, bufferDc is not written, so callers should test the result before using it.
HPAINTBUFFER ThemeBinding::BeginBufferedPaint(HDC target, const RECT *targetRect,
                                              BP_BUFFERFORMAT format, BP_PAINTPARAMS *params,
                                              HDC *bufferDc) const
{
    if (!m_module) {
        SetLastError(static_cast<DWORD>(OLE_E_BLANK));
        return NULL;
    }
    typedef HPAINTBUFFER(WINAPI * Fn)(HDC, const RECT *, BP_BUFFERFORMAT, BP_PAINTPARAMS *, HDC *);
    Fn fn = EntryPoint<Fn>("BeginBufferedPaint");
    if (!fn)
        return NULL;
    return fn(target, targetRect, format, params, bufferDc);
}

HRESULT ThemeBinding::EndBufferedPaint(HPAINTBUFFER buffer, BOOL updateTarget) const
{
    return CallForHResult<HRESULT(WINAPI *)(HPAINTBUFFER, BOOL)>("EndBufferedPaint", buffer,
                                                                 updateTarget);
}

HRESULT ThemeBinding::BufferedPaintSetAlpha(HPAINTBUFFER buffer, const RECT *rect, BYTE alpha) const
{
    return CallForHResult<HRESULT(WINAPI *)(HPAINTBUFFER, const RECT *, BYTE)>(
        "BufferedPaintSetAlpha", buffer, rect, alpha);
}

// Goes through BufferedPaintSetAlpha, so a missing module or entry point is reported just as it is
// there.
HRESULT ThemeBinding::BufferedPaintMakeOpaque(HPAINTBUFFER buffer, const RECT *rect) const
{
    return BufferedPaintSetAlpha(buffer, rect, 255);
}

HRESULT ThemeBinding::DrawThemeTextEx(HTHEME theme, HDC dc, int partId, int stateId, LPCWSTR text,
                                      int charCount, DWORD flags, RECT *rect,
                                      const DTTOPTS *options) const
{
    return CallForHResult<HRESULT(WINAPI *)(HTHEME, HDC, int, int, LPCWSTR, int, DWORD, RECT *,
                                            const DTTOPTS *)>(
        "DrawThemeTextEx", theme, dc, partId, stateId, text, charCount, flags, rect, options);
}

HRESULT ThemeBinding::DrawThemeBackground(HTHEME theme, HDC dc, int partId, int stateId,
                                          const RECT *rect, const RECT *clipRect) const
{
    return CallForHResult<HRESULT(WINAPI *)(HTHEME, HDC, int, int, const RECT *, const RECT *)>(
        "DrawThemeBackground", theme, dc, partId, stateId, rect, clipRect);
}

HRESULT ThemeBinding::GetThemeBackgroundContentRect(HTHEME theme, HDC dc, int partId, int stateId,
                                                    const RECT *bounds, RECT *content) const
{
    return CallForHResult<HRESULT(WINAPI *)(HTHEME, HDC, int, int, const RECT *, RECT *)>(
        "GetThemeBackgroundContentRect", theme, dc, partId, stateId, bounds, content);
}

HRESULT ThemeBinding::GetThemeBitmap(HTHEME theme, int partId, int stateId, int propId, ULONG flags,
                                     HBITMAP *bitmap) const
{
    return CallForHResult<HRESULT(WINAPI *)(HTHEME, int, int, int, ULONG, HBITMAP *)>(
        "GetThemeBitmap", theme, partId, stateId, propId, flags, bitmap);
}

HRESULT ThemeBinding::GetThemeColor(HTHEME theme, int partId, int stateId, int propId,
                                    COLORREF *color) const
{
    return CallForHResult<HRESULT(WINAPI *)(HTHEME, int, int, int, COLORREF *)>(
        "GetThemeColor", theme, partId, stateId, propId, color);
}

HRESULT ThemeBinding::GetThemeInt(HTHEME theme, int partId, int stateId, int propId,
                                  int *value) const
{
    return CallForHResult<HRESULT(WINAPI *)(HTHEME, int, int, int, int *)>(
        "GetThemeInt", theme, partId, stateId, propId, value);
}

HRESULT ThemeBinding::GetThemePartSize(HTHEME theme, HDC dc, int partId, int stateId,
                                       const RECT *rect, THEMESIZE kind, SIZE *size) const
{
    return CallForHResult<HRESULT(WINAPI *)(HTHEME, HDC, int, int, const RECT *, THEMESIZE, SIZE *)>(
        "GetThemePartSize", theme, dc, partId, stateId, rect, kind, size);
}

// TRUE says that the theme class was opened, not that it has a glow size. The caller should put a
// default in glowSize first: with 10 preset and no such property, it gets 10 and TRUE.
BOOL ThemeBinding::GetTextGlowSize(int *glowSize, LPCWSTR classList) const
{
    if (!glowSize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    HTHEME theme = OpenThemeData(NULL, classList ? classList : L"CompositedWindow::Window");
    if (!theme) {
        // Replaces whatever OpenThemeData left, so a module that was never loaded is also reported
        // as ERROR_FILE_NOT_FOUND.
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // A theme without the property leaves the caller's preset value.
    GetThemeInt(theme, 0, 0, TMT_TEXTGLOWSIZE_ID, glowSize);
    CloseThemeData(theme);
    return TRUE;
}
