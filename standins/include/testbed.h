// Private exports of the testbed's stand-in modules. Only test code and the
// snapshot tool use them, always through GetProcAddress on the loaded module.
#pragma once

#include <windows.h>
#include <uxtheme.h>

#ifdef __cplusplus
extern "C" {
#endif

// ---- dwmapi.dll -----------------------------------------------------------
// Indices of the functions the stand-in implements, for faults and call
// counts.
enum TestbedDwmFunction {
    TESTBED_DWM_IS_COMPOSITION_ENABLED = 0,
    TESTBED_DWM_ENABLE_COMPOSITION = 1,
    TESTBED_DWM_EXTEND_FRAME = 2,
    TESTBED_DWM_SET_WINDOW_ATTRIBUTE = 3,
    TESTBED_DWM_FUNCTION_COUNT = 4
};

// One call made to the stand-in, oldest first.
typedef struct TestbedDwmCall {
    int function;     // TestbedDwmFunction
    HWND window;      // DwmExtendFrameIntoClientArea, DwmSetWindowAttribute
    UINT argument;    // DwmEnableComposition's action; the attribute set
    HRESULT result;
} TestbedDwmCall;

// The composition state of this process.
typedef BOOL (WINAPI *PFN_TestbedIsComposition)(void);
// Fault injection: function is a TestbedDwmFunction; S_OK clears the fault.
typedef BOOL (WINAPI *PFN_TestbedSetFault)(int function, HRESULT hr);
// Margins last given for window; FALSE when the frame was never extended.
typedef BOOL (WINAPI *PFN_TestbedGetMargins)(HWND window, MARGINS *margins);
// Copies up to max calls into calls; returns how many were recorded.
typedef UINT (WINAPI *PFN_TestbedGetCalls)(TestbedDwmCall *calls, UINT max);
// Composition back to its start-up default, faults and calls cleared,
// margins kept (they belong to live windows).
typedef void (WINAPI *PFN_TestbedReset)(void);
typedef void (WINAPI *PFN_TestbedClearCalls)(void);
// The glass backdrop pixel at a screen position (0xAARRGGBB, alpha 255).
typedef UINT32 (WINAPI *PFN_TestbedBackdropPixel)(int x, int y);
// Reads the window's client area back with alpha and composes it as the
// desktop would: premultiplied pixels over the backdrop inside the glass,
// the pixels as painted elsewhere. pixels receives width * height BGRA
// values when it is large enough (count in pixels); returns FALSE with
// ERROR_INSUFFICIENT_BUFFER otherwise, size set in *width and *height.
// captured, if not NULL, receives the pixels before composition.
typedef BOOL (WINAPI *PFN_TestbedComposeWindow)(HWND window, UINT32 *pixels, UINT32 *captured,
                                               UINT count, int *width, int *height);
// Composes the window and writes a PNG and/or the raw BGRA (either path may
// be NULL). The raw file holds width * height top-down BGRA values.
typedef BOOL (WINAPI *PFN_TestbedCaptureWindow)(HWND window, const WCHAR *pngPath, const WCHAR *rawPath);

// The system the stand-in answers as: its build number decides which
// attributes exist (the immersive dark mode from 18985, the system backdrop
// from 22621) and whether composition can be switched off (only before
// 9200). 7601 (the default), 19045 and 22621 are the builds the tests use;
// FALSE with ERROR_INVALID_PARAMETER below 7600.
typedef BOOL (WINAPI *PFN_TestbedSetSystemBuild)(UINT build);
typedef UINT (WINAPI *PFN_TestbedGetSystemBuild)(void);

// The desktop picture behind every window.
enum TestbedWallpaper {
    TESTBED_WALLPAPER_BLUE = 0,   // the default: a blue gradient with icons
    TESTBED_WALLPAPER_DARK = 1,
    TESTBED_WALLPAPER_LIGHT = 2,
    TESTBED_WALLPAPER_BUSY = 3,   // saturated stripes, black and white squares
    TESTBED_WALLPAPER_COUNT = 4
};
typedef BOOL (WINAPI *PFN_TestbedSetWallpaper)(int wallpaper);
// Classic glass's colour (a COLORREF) and intensity (0 to 100 per cent).
typedef BOOL (WINAPI *PFN_TestbedSetColorization)(COLORREF color, UINT intensity);
// What the desktop shows behind the window: its DWMWA_SYSTEMBACKDROP_TYPE
// as set (DWMSBT_AUTO when never set) and DWMWA_USE_IMMERSIVE_DARK_MODE.
typedef BOOL (WINAPI *PFN_TestbedGetWindowLook)(HWND window, DWORD *backdropType, BOOL *dark);
// The material that the window's transparent client pixels show, as
// TestbedComposeWindow lays them over it: width * height BGRA values
// (count in pixels), opaque; FALSE with ERROR_INSUFFICIENT_BUFFER when
// too small, size set in *width and *height.
typedef BOOL (WINAPI *PFN_TestbedRenderWindowBackdrop)(HWND window, UINT32 *pixels, UINT count,
                                                      int *width, int *height);

// Out-of-process requests: a process started with VITRELLE_TESTBED_SERVER=1
// keeps, from its first call to the stand-in on, a message-only window of
// this class, titled with its process id in decimal. Send it WM_COPYDATA with dwData TESTBED_COPYDATA_* and a
// TestbedRequest; the result is TRUE on success.
#define TESTBED_SERVER_CLASS L"VitrelleTestbedServer"
#define TESTBED_COPYDATA_CAPTURE 0x56544301u     // capture request->window
#define TESTBED_COPYDATA_COMPOSITION 0x56544302u // enable = request->value
// Answers once the thread of request->window has nothing left to do or to
// paint (no message sent or posted to it, no paint or timer due), waiting
// up to request->value milliseconds; FALSE when it stayed busy.
#define TESTBED_COPYDATA_SETTLE 0x56544303u
typedef struct TestbedRequest {
    ULONGLONG window;      // target window handle
    UINT value;
    WCHAR pngPath[MAX_PATH];
    WCHAR rawPath[MAX_PATH];
} TestbedRequest;

// ---- uxtheme.dll ----------------------------------------------------------
typedef struct TestbedThemeTextCall {
    int partId;
    int stateId;
    DWORD textFlags;
    DWORD optionFlags;   // DTTOPTS.dwFlags, 0 without options
    int glowSize;        // DTTOPTS.iGlowSize when DTT_GLOWSIZE is set, else 0
    RECT rect;
    WCHAR text[256];     // truncated
} TestbedThemeTextCall;

typedef void (WINAPI *PFN_TestbedRecordThemeText)(BOOL enable);
typedef UINT (WINAPI *PFN_TestbedGetThemeTextCalls)(TestbedThemeTextCall *calls, UINT max);
// As while the themes service is stopped: with TRUE every OpenThemeData,
// OpenThemeDataEx and OpenThemeDataForDpi of the process fails (NULL, last
// error HRESULT_FROM_WIN32(ERROR_NOT_FOUND), E_PROP_ID_UNSUPPORTED) until FALSE; handles already open stay good.
typedef void (WINAPI *PFN_TestbedStopThemes)(BOOL stopped);
// As on a system whose style has no dark variants: with TRUE the dark
// classes the stand-in supplies ("DarkMode_Explorer::Button", ...) are
// asked of the platform's module as they are, until FALSE.
typedef void (WINAPI *PFN_TestbedRefuseDarkThemes)(BOOL refused);
typedef void (WINAPI *PFN_TestbedClearThemeTextCalls)(void);

#ifdef __cplusplus
}
#endif
