// Text on glass: a control's caption and font, and the options that make
// theme text glow on glass.
#include "aerotext.h"

#include "aerobkdp.h"
#include "aerodpi.h"
#include "aerosubc.h"

#include <math.h>
#include <vssym32.h>

LPWSTR AllocWindowCaption(HWND window)
{
    int length = GetWindowTextLengthW(window);
    if (length <= 0)
        return NULL;
    LPWSTR text = static_cast<LPWSTR>(LocalAlloc(LMEM_ZEROINIT, (length + 5) * sizeof(WCHAR)));
    if (!text)
        return NULL;
    if (GetWindowTextW(window, text, length + 5) == 0) {
        LocalFree(text);
        return NULL;
    }
    return text;
}

HFONT SelectControlFont(HWND control, HDC dc)
{
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    if (!font)
        return NULL;
    return static_cast<HFONT>(SelectObject(dc, font));
}

void RestoreControlFont(HDC dc, HFONT previous)
{
    if (previous)
        SelectObject(dc, previous);
}

void PrepareGlowTextOptions(const ThemeBinding *theme, UINT dpi, DTTOPTS *options)
{
    ZeroMemory(options, sizeof(*options));
    options->dwSize = sizeof(*options);
    options->dwFlags = DTT_COMPOSITED | DTT_GLOWSIZE;
    int glowSize = 12;
    if (!theme || !theme->GetTextGlowSize(&glowSize, NULL))
        glowSize = 12;
    // The theme's size, like the preset, is one of 96 DPI.
    options->iGlowSize = ScaleForDpi(glowSize, dpi);
}

// Relative luminance of an sRGB channel value, and back.
static double ChannelToLinear(int value)
{
    double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : pow((c + 0.055) / 1.055, 2.4);
}

static int LinearToChannel(double linear)
{
    double c = linear <= 0.0031308 ? linear * 12.92 : 1.055 * pow(linear, 1.0 / 2.4) - 0.055;
    int value = int(c * 255.0 + 0.5);
    return value < 0 ? 0 : value > 255 ? 255 : value;
}

static double ColorLuminance(COLORREF color)
{
    return 0.2126 * ChannelToLinear(GetRValue(color)) + 0.7152 * ChannelToLinear(GetGValue(color)) +
           0.0722 * ChannelToLinear(GetBValue(color));
}

// The plain control's grey text reads against the face colour at some
// contrast. On glass the text lies over a white glow whose brightness
// depends on what shows through it: over the darkest backdrop the glow
// around the strokes keeps about a third of white's luminance. The grey is
// darkened (hue kept) until it has the plain contrast against a background
// of GLOW_LUMINANCE, so that it reads at least as well as plain over any
// backdrop. A grey already dark enough is kept.
static const double GLOW_LUMINANCE = 0.3;
COLORREF GetGlassDisabledTextColor(void)
{
    COLORREF gray = GetSysColor(COLOR_GRAYTEXT);
    double grayLuminance = ColorLuminance(gray);
    double contrast = (ColorLuminance(GetSysColor(COLOR_BTNFACE)) + 0.05) / (grayLuminance + 0.05);
    if (contrast < 1.0)
        contrast = 1.0;
    double wanted = (GLOW_LUMINANCE + 0.05) / contrast - 0.05;
    if (grayLuminance <= wanted || grayLuminance <= 0.0)
        return gray;
    double scale = wanted > 0.0 ? wanted / grayLuminance : 0.0;
    return RGB(LinearToChannel(ChannelToLinear(GetRValue(gray)) * scale),
               LinearToChannel(ChannelToLinear(GetGValue(gray)) * scale),
               LinearToChannel(ChannelToLinear(GetBValue(gray)) * scale));
}

// A part's text counts as light from this luminance on: white text is 1.0,
// black 0.0, and the light theme's greys lie well below.
static const double LIGHT_PART_TEXT_LUMINANCE = 0.5;
void PreparePartTextOptions(const ThemeBinding *theme, HTHEME part, int partId, int stateId, UINT dpi,
                            DTTOPTS *options, UINT32 *cueArgb)
{
    COLORREF text = 0;
    if (theme && part && SUCCEEDED(theme->GetThemeColor(part, partId, stateId, TMT_TEXTCOLOR, &text)) &&
        ColorLuminance(text) >= LIGHT_PART_TEXT_LUMINANCE) {
        ZeroMemory(options, sizeof(*options));
        options->dwSize = sizeof(*options);
        options->dwFlags = DTT_COMPOSITED | DTT_TEXTCOLOR;
        options->crText = text;
        *cueArgb = 0xFFFFFFFFu;
        return;
    }
    PrepareGlowTextOptions(theme, dpi, options);
    *cueArgb = 0xFF000000u;
}

void ApplyParentTextColor(COLORREF text, DTTOPTS *options)
{
    if (text == CLR_DEFAULT)
        return;
    options->dwFlags |= DTT_TEXTCOLOR;
    options->crText = text;
}

void PrepareBackdropTextOptions(const SubclassRecord *record, HWND window, BOOL disabled, DTTOPTS *options)
{
    if (!IsDarkTextRecord(record)) {
        PrepareLabelTextOptions(record ? record->theme : NULL, GetGlassWindowDpi(window, record), disabled, options);
        return;
    }
    ZeroMemory(options, sizeof(*options));
    options->dwSize = sizeof(*options);
    options->dwFlags = DTT_COMPOSITED | DTT_TEXTCOLOR;
    options->crText = disabled ? GLASS_DARK_DISABLED_TEXT_COLOR : GLASS_DARK_TEXT_COLOR;
}

void PrepareLabelTextOptions(const ThemeBinding *theme, UINT dpi, BOOL disabled, DTTOPTS *options)
{
    PrepareGlowTextOptions(theme, dpi, options);
    if (disabled) {
        options->dwFlags |= DTT_TEXTCOLOR;
        options->crText = GetGlassDisabledTextColor();
    }
}

BOOL ShowsFocusCues(HWND window)
{
    return !(SendMessageW(window, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS);
}

DWORD GetAcceleratorTextFlags(HWND window)
{
    return (SendMessageW(window, WM_QUERYUISTATE, 0, 0) & UISF_HIDEACCEL) ? DT_HIDEPREFIX : 0;
}

DWORD GetCaptionTextFlags(HWND window)
{
    DWORD flags = GetAcceleratorTextFlags(window);
    if (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_RTLREADING)
        flags |= DT_RTLREADING;
    return flags;
}

void RepaintOnCueChange(HWND window, UINT message)
{
    if (message == WM_UPDATEUISTATE && IsWindow(window))
        InvalidateRect(window, NULL, FALSE);
}
