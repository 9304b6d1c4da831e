// Window themes of self-painting controls in dark mode.
//
// These controls draw their borders, buttons, glyphs and items from the
// theme their window has; the renderers print or keep what they draw. A
// control's dark variant is therefore the theme of its window: the
// application name the system's own dark controls use, set with
// SetWindowTheme, where the system's style has the variant (its class opens
// without a window). SetWindowTheme tells the control with
// WM_THEMECHANGED, and what the host's OpenThemeData and GetWindowTheme
// return for the control changes with it; the library therefore leaves
// alone a control whose host named a window theme, and names nothing again
// (the default) as soon as it no longer wants the variant.
//
// Whether a control's host named a theme: SetWindowTheme leaves window
// properties on the window it names a theme for. Which ones is learnt once,
// on a message-only window of the library's own; a control that carries any
// of them has a theme named for it. Where SetWindowTheme leaves none, the
// library cannot tell and names no variant.
#include "aerowthm.h"

#include "aerodpi.h"
#include "aerosubc.h"

struct DarkWindowTheme {
    LPCWSTR className;   // the control's window class
    LPCWSTR appName;     // what SetWindowTheme names
    LPCWSTR variant;     // the class that tells whether the style has it
};

static const DarkWindowTheme g_darkWindowThemes[] = {
    {L"Edit", L"DarkMode_CFD", L"DarkMode_CFD::Edit"},
    {L"ComboBox", L"DarkMode_CFD", L"DarkMode_CFD::Combobox"},
    {L"ListBox", L"DarkMode_Explorer", L"DarkMode_Explorer::ScrollBar"},
    {L"ScrollBar", L"DarkMode_Explorer", L"DarkMode_Explorer::ScrollBar"},
    {L"SysTreeView32", L"DarkMode_Explorer", L"DarkMode_Explorer::TreeView"},
    {L"SysListView32", L"DarkMode_Explorer", L"DarkMode_Explorer::ListView"},
    {L"SysHeader32", L"DarkMode_ItemsView", L"DarkMode_ItemsView::Header"},
};

static const DarkWindowTheme *FindDarkWindowTheme(HWND control)
{
    wchar_t className[32];
    if (!GetClassNameW(control, className, ARRAYSIZE(className)))
        return NULL;
    for (const DarkWindowTheme &entry : g_darkWindowThemes)
        if (lstrcmpiW(entry.className, className) == 0)
            return &entry;
    return NULL;
}

// The properties SetWindowTheme leaves, as atoms.
#define MAX_THEME_MARKS 4
struct ThemeMarks {
    ATOM atoms[MAX_THEME_MARKS];
    int count;
};

static ATOM PropertyAtom(LPCWSTR name)
{
    if (IS_INTRESOURCE(name))
        return static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
    return GlobalFindAtomW(name);
}

static BOOL CALLBACK ListProperty(HWND, LPWSTR name, HANDLE, ULONG_PTR context)
{
    ThemeMarks *marks = reinterpret_cast<ThemeMarks *>(context);
    ATOM atom = PropertyAtom(name);
    if (atom && marks->count < MAX_THEME_MARKS)
        marks->atoms[marks->count++] = atom;
    return TRUE;
}

static BOOL HasAtom(const ThemeMarks *marks, ATOM atom)
{
    for (int i = 0; i < marks->count; ++i)
        if (marks->atoms[i] == atom)
            return TRUE;
    return FALSE;
}

// -1 not learnt yet, 0 SetWindowTheme leaves no property, 1 g_marks holds them.
static volatile LONG g_marksState = -1;
static ThemeMarks g_marks;

static BOOL LearnThemeMarks(const ThemeBinding *theme, ThemeMarks *marks)
{
    LONG state = InterlockedCompareExchange(&g_marksState, -1, -1);
    if (state >= 0) {
        *marks = g_marks;
        return state == 1;
    }
    ZeroMemory(marks, sizeof(*marks));
    HWND probe = CreateWindowExW(0, L"Static", NULL, 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, NULL, NULL);
    if (!probe)
        return FALSE;
    ThemeMarks before = {}, after = {};
    EnumPropsExW(probe, ListProperty, reinterpret_cast<LPARAM>(&before));
    BOOL named = SUCCEEDED(theme->SetWindowTheme(probe, L"DarkMode_Explorer", L"Explorer"));
    if (named) {
        EnumPropsExW(probe, ListProperty, reinterpret_cast<LPARAM>(&after));
        theme->SetWindowTheme(probe, NULL, NULL);
    }
    DestroyWindow(probe);
    if (!named)
        return FALSE;  // asked again next time
    for (int i = 0; i < after.count; ++i)
        if (!HasAtom(&before, after.atoms[i]))
            marks->atoms[marks->count++] = after.atoms[i];
    g_marks = *marks;
    InterlockedExchange(&g_marksState, marks->count ? 1 : 0);
    return marks->count != 0;
}

// What the marks on control hold now (0: none; a theme named by anyone).
static ULONG_PTR ReadThemeMarks(HWND control, const ThemeMarks *marks)
{
    ULONG_PTR sum = 0;
    for (int i = 0; i < marks->count; ++i)
        sum += reinterpret_cast<ULONG_PTR>(GetPropW(control, MAKEINTATOM(marks->atoms[i]))) * (2 * i + 1);
    return sum;
}

static BOOL HasVariant(const SubclassRecord *record, HWND control, const DarkWindowTheme *entry)
{
    HTHEME dark = record->theme->OpenThemeDataForDpi(NULL, entry->variant, GetGlassWindowDpi(control, record));
    if (!dark)
        return FALSE;
    record->theme->CloseThemeData(dark);
    return TRUE;
}

void FollowDarkWindowTheme(HWND control, SubclassRecord *record)
{
    if (!record || !record->theme)
        return;
    BOOL want = (record->flags & SR_DARK_PARTS) != 0;
    BOOL named = (record->flags & SR_DARK_WINDOW_THEME) != 0;
    if (!want) {
        if (named)
            ReleaseDarkWindowTheme(control, record);
        return;
    }
    if (named)
        return;
    const DarkWindowTheme *entry = FindDarkWindowTheme(control);
    ThemeMarks marks;
    if (!entry || !LearnThemeMarks(record->theme, &marks) || ReadThemeMarks(control, &marks) != 0 ||
        !HasVariant(record, control, entry))
        return;
    // Marked before the call: the control's WM_THEMECHANGED reaches its
    // renderer meanwhile.
    record->flags |= SR_DARK_WINDOW_THEME;
    if (FAILED(record->theme->SetWindowTheme(control, entry->appName, NULL))) {
        record->flags &= ~UINT32(SR_DARK_WINDOW_THEME);
        return;
    }
    record->darkThemeMarks = ReadThemeMarks(control, &marks);
}

void ReleaseDarkWindowTheme(HWND control, SubclassRecord *record)
{
    if (!record || !(record->flags & SR_DARK_WINDOW_THEME))
        return;
    record->flags &= ~UINT32(SR_DARK_WINDOW_THEME);
    // A theme the host named since is the host's.
    ThemeMarks marks;
    if (LearnThemeMarks(record->theme, &marks) && ReadThemeMarks(control, &marks) == record->darkThemeMarks)
        record->theme->SetWindowTheme(control, NULL, NULL);
}

LPCWSTR GetClientEdgeThemeClass(const SubclassRecord *record)
{
    if (record && (record->flags & SR_DARK_WINDOW_THEME))
        return g_darkWindowThemes[0].variant;
    return L"Edit";
}
