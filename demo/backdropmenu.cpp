// The demo's backdrop and light/dark choice.
#include "backdropmenu.h"

#include "glass.h"

namespace {

struct MenuItem {
    UINT command;
    const wchar_t *text;
    DWORD value;
};

const MenuItem kBackdrops[] = {
    {IDM_BACKDROP_GLASS, L"Classic glass", GLASS_BACKDROP_GLASS},
    {IDM_BACKDROP_MICA, L"Mica", GLASS_BACKDROP_MICA},
    {IDM_BACKDROP_MICA_ALT, L"Mica Alt", GLASS_BACKDROP_MICA_ALT},
    {IDM_BACKDROP_ACRYLIC, L"Acrylic", GLASS_BACKDROP_ACRYLIC},
};

const MenuItem kModes[] = {
    {IDM_MODE_SYSTEM, L"As Windows", GLASS_MODE_SYSTEM},
    {IDM_MODE_LIGHT, L"Light", GLASS_MODE_LIGHT},
    {IDM_MODE_DARK, L"Dark", GLASS_MODE_DARK},
};

DWORD g_backdrop = GLASS_BACKDROP_GLASS;
DWORD g_mode = GLASS_MODE_SYSTEM;
bool g_chosen = false;

// The submenu holding the items, found again through the first of them.
HMENU FindBackdropMenu(HMENU systemMenu)
{
    // GetMenuItemCount gives -1 for a bad handle, in which case the loop never starts and the
    // result is NULL.
    int count = GetMenuItemCount(systemMenu);
    for (int i = 0; i < count; ++i) {
        HMENU sub = GetSubMenu(systemMenu, i);
        if (sub && GetMenuState(sub, IDM_BACKDROP_GLASS, MF_BYCOMMAND) != UINT(-1))
            return sub;
    }
    return NULL;
}

// A NULL menu is accepted because FindBackdropMenu returns NULL when the submenu is absent. Every
// item is set explicitly, so the previous check goes away without being remembered.
void CheckChoice(HMENU menu)
{
    if (!menu)
        return;
    for (const MenuItem &item : kBackdrops)
        CheckMenuItem(menu, item.command, MF_BYCOMMAND | (item.value == g_backdrop ? MF_CHECKED : MF_UNCHECKED));
    for (const MenuItem &item : kModes)
        CheckMenuItem(menu, item.command, MF_BYCOMMAND | (item.value == g_mode ? MF_CHECKED : MF_UNCHECKED));
}

// TRUE keeps the enumeration going to the thread's next window.
BOOL CALLBACK ApplyToThreadWindow(HWND window, LPARAM)
{
    ApplyDemoBackdrop(window);
    return TRUE;
}

}  // namespace

void AppendBackdropMenu(HMENU systemMenu)
{
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return;
    for (const MenuItem &item : kBackdrops)
        AppendMenuW(menu, MF_STRING, item.command, item.text);
    AppendMenuW(menu, MF_SEPARATOR, 0, NULL);
    for (const MenuItem &item : kModes)
        AppendMenuW(menu, MF_STRING, item.command, item.text);
    CheckChoice(menu);
    AppendMenuW(systemMenu, MF_SEPARATOR, 0, NULL);
    // A successful append hands the submenu to the system menu, which destroys it along with
    // itself. After a failed append it still belongs to this function and has to be destroyed
    // here.
    if (!AppendMenuW(systemMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(menu), L"Backdrop"))
        DestroyMenu(menu);
}

BOOL HandleBackdropCommand(HWND mainDialog, UINT command)
{
    // A command changes the backdrop or the mode and leaves the other as it was: IDM_MODE_DARK
    // after IDM_BACKDROP_MICA gives dark Mica.
    bool known = false;
    for (const MenuItem &item : kBackdrops)
        if (item.command == command) {
            g_backdrop = item.value;
            known = true;
        }
    for (const MenuItem &item : kModes)
        if (item.command == command) {
            g_mode = item.value;
            known = true;
        }
    if (!known)
        return FALSE;
    // Must be set before the enumeration, since ApplyDemoBackdrop does nothing while it is false.
    g_chosen = true;
    // The main dialog and the dialogs opened from it (windows the library
    // refuses, such as the demo's own pop-ups, are left as they are).
    EnumThreadWindows(GetCurrentThreadId(), ApplyToThreadWindow, 0);
    // FALSE asks for the window's own modified menu; TRUE would reset it and drop the added items.
    CheckChoice(FindBackdropMenu(GetSystemMenu(mainDialog, FALSE)));
    return TRUE;
}

void ApplyDemoBackdrop(HWND dialog)
{
    if (g_chosen)
        SetGlassBackdrop(dialog, g_backdrop, g_mode, NULL);
}
