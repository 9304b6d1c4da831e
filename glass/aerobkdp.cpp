// Backdrops and light/dark mode of glass dialogs.
//
// A dialog that asked for a backdrop keeps what it asked for, and what it
// got, in one window property (packed into the value, nothing allocated).
// The backdrop is the system's: DWMWA_SYSTEMBACKDROP_TYPE where the system
// has it (Windows 11, build 22621 on), with the frame extended over the
// whole client area as for glass, so every renderer draws as on glass. The
// frame follows the mode through DWMWA_USE_IMMERSIVE_DARK_MODE; text on a
// dark material is drawn light by the renderers (SR_DARK_TEXT).
#include "aerobkdp.h"

#include "aerodlg.h"
#include "aerodpi.h"
#include "aerosubc.h"
#include "aerowthm.h"

#include <math.h>

#ifndef WM_DWMCOMPOSITIONCHANGED
#define WM_DWMCOMPOSITIONCHANGED 0x031E
#endif
#ifndef WM_DWMCOLORIZATIONCOLORCHANGED
#define WM_DWMCOLORIZATIONCOLORCHANGED 0x0320
#endif

#define BACKDROP_PROPERTY L"VitrelleBackdrop"

// The platform's attribute numbers and system backdrop types.
#define ATTRIBUTE_IMMERSIVE_DARK_MODE 20
#define ATTRIBUTE_SYSTEMBACKDROP_TYPE 38
#define SYSTEMBACKDROP_AUTO 0
#define SYSTEMBACKDROP_MAINWINDOW 2
#define SYSTEMBACKDROP_TRANSIENTWINDOW 3
#define SYSTEMBACKDROP_TABBEDWINDOW 4

struct BackdropState {
    DWORD asked;     // GLASS_BACKDROP_GLASS .. GLASS_BACKDROP_ACRYLIC
    DWORD mode;      // GLASS_MODE_*
    DWORD shown;     // GLASS_BACKDROP_*
    BOOL darkText;
    BOOL darkParts;
};

// Bits 0-3 asked, 4-7 mode, 8-11 shown, 12 dark text, 13 dark parts, 16
// always set (a property value of 0 would read as no property).
static HANDLE PackState(const BackdropState *state)
{
    ULONG_PTR value = state->asked | state->mode << 4 | state->shown << 8 | (state->darkText ? 1u : 0u) << 12 |
                      (state->darkParts ? 1u : 0u) << 13 | 1u << 16;
    return reinterpret_cast<HANDLE>(value);
}

static BOOL LoadState(HWND dialog, BackdropState *state)
{
    ULONG_PTR value = reinterpret_cast<ULONG_PTR>(GetPropW(dialog, BACKDROP_PROPERTY));
    if (!value)
        return FALSE;
    state->asked = static_cast<DWORD>(value & 0xF);
    state->mode = static_cast<DWORD>((value >> 4) & 0xF);
    state->shown = static_cast<DWORD>((value >> 8) & 0xF);
    state->darkText = (value >> 12) & 1;
    state->darkParts = (value >> 13) & 1;
    return TRUE;
}

BOOL IsDarkTextRecord(const SubclassRecord *record)
{
    return record && (record->flags & SR_DARK_TEXT) != 0;
}

UINT32 GetBackdropCueArgb(const SubclassRecord *record)
{
    return IsDarkTextRecord(record) ? 0xFFFFFFFFu : 0xFF000000u;
}

// The user's app mode: AppsUseLightTheme 0 is dark; without the value
// (systems before it) light.
static BOOL AppsUseDarkMode()
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize", 0,
                      KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return FALSE;
    DWORD value = 1, type = 0, size = sizeof(value);
    LONG status = RegQueryValueExW(key, L"AppsUseLightTheme", NULL, &type, reinterpret_cast<BYTE *>(&value), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS && type == REG_DWORD && size == sizeof(value) && value == 0;
}

// Classic glass takes the user's colour at its intensity: where that alone
// leaves the glass dark over the lightest desktop, dark text over its glow
// would not read, and the text is drawn as on a dark material.
static double ChannelLuminance(double value)
{
    double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : pow((c + 0.055) / 1.055, 2.4);
}

static const double DARK_GLASS_LUMINANCE = 0.18;
static BOOL IsGlassColorDark(const DwmBinding *dwm)
{
    DWORD color = 0;
    BOOL opaque = FALSE;
    if (FAILED(dwm->DwmGetColorizationColor(&color, &opaque)))
        return FALSE;
    double alpha = opaque ? 255.0 : double(color >> 24);
    double over[3];
    for (int i = 0; i < 3; ++i) {
        double channel = double((color >> (16 - 8 * i)) & 0xFF);
        over[i] = ChannelLuminance((channel * alpha + 255.0 * (255.0 - alpha)) / 255.0);
    }
    return 0.2126 * over[0] + 0.7152 * over[1] + 0.0722 * over[2] < DARK_GLASS_LUMINANCE;
}

static BOOL IsModeDark(DWORD mode)
{
    if (mode == GLASS_MODE_SYSTEM)
        return AppsUseDarkMode();
    return mode == GLASS_MODE_DARK;
}

static DWORD SystemBackdropType(DWORD backdrop)
{
    switch (backdrop) {
    case GLASS_BACKDROP_MICA:
        return SYSTEMBACKDROP_MAINWINDOW;
    case GLASS_BACKDROP_MICA_ALT:
        return SYSTEMBACKDROP_TABBEDWINDOW;
    case GLASS_BACKDROP_ACRYLIC:
        return SYSTEMBACKDROP_TRANSIENTWINDOW;
    default:
        return SYSTEMBACKDROP_AUTO;
    }
}

static BOOL IsMaterial(DWORD backdrop)
{
    return backdrop >= GLASS_BACKDROP_MICA && backdrop <= GLASS_BACKDROP_ACRYLIC;
}

// The dark-look bits (SR_DARK_TEXT, SR_DARK_PARTS) a record gets.
struct DarkLookWalk {
    UINT32 bits;
};

static void MarkRecord(HWND window, UINT32 bits)
{
    SubclassRecord *record = GetSubclassRecord(window);
    if (!record)
        return;
    record->flags = (record->flags & ~UINT32(SR_DARK_TEXT | SR_DARK_PARTS)) | bits;
    FollowDarkWindowTheme(window, record);
}

static BOOL CALLBACK MarkDescendant(HWND window, LPARAM context)
{
    MarkRecord(window, reinterpret_cast<const DarkLookWalk *>(context)->bits);
    return TRUE;
}

// The dialog's record and every record below it; controls taken over later
// copy the bits from their parent's record.
static void MarkDarkLook(HWND dialog, const BackdropState *state)
{
    DarkLookWalk walk = {(state->darkText ? UINT32(SR_DARK_TEXT) : 0u) | (state->darkParts ? UINT32(SR_DARK_PARTS) : 0u)};
    MarkRecord(dialog, walk.bits);
    EnumChildWindows(dialog, MarkDescendant, reinterpret_cast<LPARAM>(&walk));
}

// Sets what state asks for through the dialog's binding and records what
// the dialog got in state->shown and state->darkText. With composition off
// nothing is set: the dialog has its plain look.
static BOOL ApplyState(HWND dialog, const SubclassRecord *record, BackdropState *state)
{
    const DwmBinding *dwm = record->dwm;
    DWORD shown = GLASS_BACKDROP_NONE;
    BOOL dark = IsModeDark(state->mode);
    if (dwm->DwmIsCompositionEnabled()) {
        // The frame's mode; systems without the attribute keep theirs.
        BOOL darkFrame = dark;
        dwm->DwmSetWindowAttribute(dialog, ATTRIBUTE_IMMERSIVE_DARK_MODE, &darkFrame, sizeof(darkFrame));
        shown = GLASS_BACKDROP_GLASS;
        if (IsMaterial(state->asked)) {
            DWORD type = SystemBackdropType(state->asked);
            if (SUCCEEDED(dwm->DwmSetWindowAttribute(dialog, ATTRIBUTE_SYSTEMBACKDROP_TYPE, &type, sizeof(type))))
                shown = state->asked;
        } else if (IsMaterial(state->shown)) {
            // Glass asked after a material: the system's own choice again.
            DWORD type = SYSTEMBACKDROP_AUTO;
            dwm->DwmSetWindowAttribute(dialog, ATTRIBUTE_SYSTEMBACKDROP_TYPE, &type, sizeof(type));
        }
        // A dialog that extends its frame itself keeps its own margins: the
        // backdrop shows where it made glass.
        if (!(record->flags & SR_NO_FRAME_EXTENSION))
            ExtendDialogFrame(dwm, dialog);
    }
    BOOL darkText = IsMaterial(shown) ? dark : shown == GLASS_BACKDROP_GLASS && IsGlassColorDark(dwm);
    // Dark parts only in dark mode on a material; classic glass of a dark
    // colour keeps the light parts.
    BOOL darkParts = IsMaterial(shown) && dark;
    BOOL changed = shown != state->shown || darkText != state->darkText || darkParts != state->darkParts;
    state->shown = shown;
    state->darkText = darkText;
    state->darkParts = darkParts;
    return changed;
}

static void StoreAndRepaint(HWND dialog, const BackdropState *state, BOOL changed)
{
    SetPropW(dialog, BACKDROP_PROPERTY, PackState(state));
    MarkDarkLook(dialog, state);
    if (changed)
        RedrawWindow(dialog, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

// The checks both entry points share; the dialog's record, or NULL with the
// last error set.
static SubclassRecord *GlassDialogRecord(HWND dialog)
{
    if (!dialog || !IsWindow(dialog)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return NULL;
    }
    if (GetWindowThreadProcessId(dialog, NULL) != GetCurrentThreadId()) {
        SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
        return NULL;
    }
    SubclassRecord *record = GetSubclassRecord(dialog);
    if (!record || !record->dwm) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return NULL;
    }
    // Only top-level windows are composed.
    if (GetWindowLongPtrW(dialog, GWL_STYLE) & WS_CHILD) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return NULL;
    }
    return record;
}

BOOL WINAPI SetGlassBackdrop(HWND dialog, DWORD backdrop, DWORD mode, DWORD *shown)
{
    if (backdrop < GLASS_BACKDROP_GLASS || backdrop > GLASS_BACKDROP_ACRYLIC || mode > GLASS_MODE_DARK) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SubclassRecord *record = GlassDialogRecord(dialog);
    if (!record)
        return FALSE;
    BackdropState state;
    if (!LoadState(dialog, &state)) {
        state.shown = GLASS_BACKDROP_GLASS;
        state.darkText = FALSE;
        state.darkParts = FALSE;
    }
    state.asked = backdrop;
    state.mode = mode;
    BOOL changed = ApplyState(dialog, record, &state);
    StoreAndRepaint(dialog, &state, changed);
    if (shown)
        *shown = state.shown;
    return TRUE;
}

BOOL WINAPI GetGlassBackdrop(HWND dialog, DWORD *shown, BOOL *dark)
{
    SubclassRecord *record = GlassDialogRecord(dialog);
    if (!record)
        return FALSE;
    BackdropState state;
    if (!LoadState(dialog, &state)) {
        state.shown = record->dwm->DwmIsCompositionEnabled() ? GLASS_BACKDROP_GLASS : GLASS_BACKDROP_NONE;
        state.darkText = FALSE;
    }
    if (shown)
        *shown = state.shown;
    if (dark)
        *dark = state.darkText;
    return TRUE;
}

BOOL IsGlassLookChange(UINT message, LPARAM lParam)
{
    if (message == WM_DWMCOMPOSITIONCHANGED || message == WM_DWMCOLORIZATIONCOLORCHANGED ||
        message == WM_THEMECHANGED)
        return TRUE;
    return message == WM_SETTINGCHANGE && lParam &&
           lstrcmpiW(reinterpret_cast<LPCWSTR>(lParam), L"ImmersiveColorSet") == 0;
}

void FollowGlassBackdrop(HWND dialog, SubclassRecord *record)
{
    BackdropState state;
    if (!record || !record->dwm || !LoadState(dialog, &state))
        return;
    BOOL changed = ApplyState(dialog, record, &state);
    StoreAndRepaint(dialog, &state, changed);
}

void ForgetGlassBackdrop(HWND dialog)
{
    RemovePropW(dialog, BACKDROP_PROPERTY);
}

// The dark variants of the classes the renderers draw parts with: the
// class name prefixed with the application name the system's own dark
// controls use (Windows 10 1809 on).
struct DarkVariant {
    LPCWSTR lightClass;
    LPCWSTR darkClass;
};

static const DarkVariant g_darkVariants[] = {
    {L"Button", L"DarkMode_Explorer::Button"},
    {L"Tab", L"DarkMode_Explorer::Tab"},
};

LPCWSTR GetPartThemeClass(const SubclassRecord *record, LPCWSTR lightClass)
{
    if (record && (record->flags & SR_DARK_PARTS))
        for (const DarkVariant &variant : g_darkVariants)
            if (lstrcmpiW(variant.lightClass, lightClass) == 0)
                return variant.darkClass;
    return lightClass;
}

HTHEME OpenPartTheme(const SubclassRecord *record, HWND window, LPCWSTR classList)
{
    for (const DarkVariant &variant : g_darkVariants) {
        if (classList != variant.darkClass)
            continue;
        HTHEME light = OpenGlassTheme(record, window, variant.lightClass);
        if (!light)
            return NULL;
        // Opened without the window, so that the window's own theme handle
        // (GetWindowTheme) stays the one its code opened; at the window's
        // DPI where the system can open a class for one.
        const ThemeBinding *theme = record->theme;
        HTHEME dark = theme->OpenThemeDataForDpi(NULL, variant.darkClass, GetGlassWindowDpi(window, record));
        if (!dark)
            return light;
        theme->CloseThemeData(light);
        return dark;
    }
    return OpenGlassTheme(record, window, classList);
}
