// Run-time bindings of dwmapi.dll and uxtheme.dll.
//
// The program never imports either module. A binding holds one module handle,
// loaded from the system directory by Load(); every operation looks its entry
// point up by name when called and returns the function's own result, or a
// fixed failure value when the module is not loaded (OLE_E_BLANK) or the entry
// point is missing (HRESULT_FROM_WIN32 of GetProcAddress's error).
#pragma once

#include <windows.h>
#include <uxtheme.h>

// uxtheme.h defines this as a macro; here it is an operation of ThemeBinding.
#ifdef BufferedPaintMakeOpaque
#undef BufferedPaintMakeOpaque
#endif

// A Win32 error as an HRESULT: values of zero or less pass unchanged.
HRESULT HResultFromWin32(DWORD error);

// Loads fileName (a bare DLL name) from the system directory only:
// LOAD_LIBRARY_SEARCH_SYSTEM32, or the full path where the loader refuses
// that flag with ERROR_INVALID_PARAMETER. NULL with the loader's last error.
HMODULE LoadSystemLibrary(const wchar_t *fileName);

// The lock of the library's process-wide state (the list of binding pairs,
// the references to the delay-loaded DLLs): a blocking lock, made at its
// first use.
void LockBindingList();
void UnlockBindingList();

// Loads the DLLs that the library delay-loads (gdiplus, avifil32, msvfw32)
// from the system directory, once per process, and keeps them loaded, so
// that the first delay-loaded call binds to those copies and not to one in
// the program's folder. For a program's start-up (UseSystemDirectoryForDlls).
// Keeps the thread's last error.
void LoadDelayLoadedLibraries();

// The delay-loaded DLLs by what needs them: GDI+ for drawing, Video for
// Windows (avifil32 and msvfw32) for clips.
enum DelayLoadedGroup { DELAY_LOADED_GDIPLUS, DELAY_LOADED_VIDEO };
// Loads group's DLLs from the system directory before their first use, when
// the library does not hold them already (one reference each, whatever the
// number of callers). Keeps the thread's last error.
void AcquireDelayLoadedLibraries(DelayLoadedGroup group);
// Drops the library's references taken by AcquireDelayLoadedLibraries (with
// the last binding). A module the delay-load helper has bound stays loaded:
// the helper keeps its own reference and its resolved entry points.
void ReleaseDelayLoadedLibraries();

// For a program's start-up: from now on a DLL loaded by bare name comes
// from the system directory only (SetDefaultDllDirectories, looked up at
// run time; TRUE). Where the system lacks it, the library's delay-loaded
// DLLs are loaded from the system directory at once instead (FALSE).
BOOL UseSystemDirectoryForDlls();

// One module handle and the lookup shared by both bindings.
class ModuleBinding {
public:
    HMODULE Module() const { return m_module; }

protected:
    ModuleBinding() : m_module(NULL) {}
    ~ModuleBinding();
    ModuleBinding(const ModuleBinding &) = delete;
    ModuleBinding &operator=(const ModuleBinding &) = delete;

    // Loads fileName from the system directory. FALSE with
    // ERROR_ALREADY_INITIALIZED when a module is held already, or with the
    // loader's last error.
    BOOL LoadModule(const wchar_t *fileName);
    // The entry point, or NULL (no module, or GetProcAddress's last error).
    FARPROC Lookup(const char *name) const;

    // The common shape of an HRESULT operation: OLE_E_BLANK without a module,
    // HRESULT_FROM_WIN32 of the last error without the entry point, else the
    // function's own result.
    template <typename Fn, typename... Args>
    HRESULT CallForHResult(const char *name, Args... args) const
    {
        if (!m_module)
            return OLE_E_BLANK;
        Fn fn = EntryPoint<Fn>(name);
        if (!fn)
            return HResultFromWin32(GetLastError());
        return fn(args...);
    }

    template <typename Fn>
    Fn EntryPoint(const char *name) const
    {
        return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(Lookup(name)));
    }

    HMODULE m_module;
};

class DwmBinding : public ModuleBinding {
public:
    BOOL Load();
    HRESULT DwmExtendFrameIntoClientArea(HWND window, const MARGINS *margins) const;
    BOOL DwmIsCompositionEnabled() const;
    HRESULT DwmEnableComposition(UINT action) const;
    HRESULT DwmSetWindowAttribute(HWND window, DWORD attribute, LPCVOID value, DWORD size) const;
    HRESULT DwmGetColorizationColor(DWORD *color, BOOL *opaqueBlend) const;
};

class ThemeBinding : public ModuleBinding {
public:
    BOOL Load();
    HRESULT BufferedPaintInit() const;
    HRESULT BufferedPaintUnInit() const;
    HTHEME OpenThemeData(HWND window, LPCWSTR classList) const;
    // OpenThemeDataForDpi where the module has it; OpenThemeData otherwise.
    HTHEME OpenThemeDataForDpi(HWND window, LPCWSTR classList, UINT dpi) const;
    HRESULT CloseThemeData(HTHEME theme) const;
    HRESULT SetWindowTheme(HWND window, LPCWSTR appName, LPCWSTR idList) const;
    HPAINTBUFFER BeginBufferedPaint(HDC target, const RECT *targetRect, BP_BUFFERFORMAT format,
                                    BP_PAINTPARAMS *params, HDC *bufferDc) const;
    HRESULT EndBufferedPaint(HPAINTBUFFER buffer, BOOL updateTarget) const;
    HRESULT BufferedPaintSetAlpha(HPAINTBUFFER buffer, const RECT *rect, BYTE alpha) const;
    HRESULT BufferedPaintMakeOpaque(HPAINTBUFFER buffer, const RECT *rect) const;
    HRESULT DrawThemeTextEx(HTHEME theme, HDC dc, int partId, int stateId, LPCWSTR text,
                            int charCount, DWORD flags, RECT *rect, const DTTOPTS *options) const;
    HRESULT DrawThemeBackground(HTHEME theme, HDC dc, int partId, int stateId, const RECT *rect,
                                const RECT *clipRect) const;
    HRESULT GetThemeBackgroundContentRect(HTHEME theme, HDC dc, int partId, int stateId,
                                          const RECT *bounds, RECT *content) const;
    HRESULT GetThemeBitmap(HTHEME theme, int partId, int stateId, int propId, ULONG flags,
                           HBITMAP *bitmap) const;
    HRESULT GetThemeColor(HTHEME theme, int partId, int stateId, int propId, COLORREF *color) const;
    HRESULT GetThemeInt(HTHEME theme, int partId, int stateId, int propId, int *value) const;
    HRESULT GetThemePartSize(HTHEME theme, HDC dc, int partId, int stateId, const RECT *rect,
                             THEMESIZE kind, SIZE *size) const;
    BOOL GetTextGlowSize(int *glowSize, LPCWSTR classList) const;
};
