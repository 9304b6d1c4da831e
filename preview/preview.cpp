// vitrelle-preview: shows any dialog of any module on glass.
//
//   vitrelle-preview [--backdrop glass|mica|mica-alt|acrylic] [--mode light|dark] [--rtl] MODULE DIALOG-ID
//
// MODULE (an .exe or .dll) is mapped as a data and image-resource file only
// (as a data file alone when the loader refuses the image mapping); none of
// its code runs. DIALOG-ID is a number (decimal, 0x hex or #n) or a
// resource name. The dialog runs with a plain dialog procedure that turns it
// into glass through SubclassDialogForGlass with every class, and closes on
// OK and Cancel. A child template (a property sheet page) is shown as the
// one page of a property sheet, put on glass through
// SubclassPropertySheetForGlass with every class. --backdrop and --mode
// hand the dialog (or the sheet) to SetGlassBackdrop as well. --rtl shows
// the dialog mirrored, as in a right-to-left language: WS_EX_LAYOUTRTL is
// added to its template before it is created (a page is mirrored within
// its sheet).
#include <windows.h>
#include <commctrl.h>
#include <gdiplus.h>
#include <prsht.h>
#include <shellapi.h>

#include <stdarg.h>
#include <string.h>
#include <wchar.h>
#include <wctype.h>

#include <string>
#include <vector>

#include "aeroglss.h"
#include "dlgtmpl.h"
#include "glass.h"
#include "previewcodes.h"

namespace {

// Errors go to the standard error stream when there is one (a console or a
// pipe), into a message box otherwise.
void Report(const wchar_t *format, ...)
{
    wchar_t text[2048];
    va_list args;
    va_start(args, format);
    vswprintf(text, sizeof(text) / sizeof(text[0]), format, args);
    va_end(args);
    std::wstring line = std::wstring(L"vitrelle-preview: ") + text + L"\n";
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err == NULL || err == INVALID_HANDLE_VALUE) {
        MessageBoxW(NULL, text, L"vitrelle-preview", MB_OK | MB_ICONERROR);
        return;
    }
    DWORD mode, written;
    if (GetConsoleMode(err, &mode)) {
        WriteConsoleW(err, line.c_str(), static_cast<DWORD>(line.size()), &written, NULL);
        return;
    }
    int bytes = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), NULL, 0, NULL, NULL);
    if (bytes <= 0)
        return;
    std::string utf8(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), &utf8[0], bytes, NULL, NULL);
    WriteFile(err, utf8.data(), static_cast<DWORD>(bytes), &written, NULL);
}

std::wstring SystemMessage(DWORD error)
{
    wchar_t *buffer = NULL;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  NULL, error, 0, reinterpret_cast<wchar_t *>(&buffer), 0, NULL);
    std::wstring text = L"error " + std::to_wstring(error);
    if (length && buffer) {
        std::wstring message(buffer, length);
        while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
            message.pop_back();
        text += L": " + message;
    }
    if (buffer)
        LocalFree(buffer);
    return text;
}

// "102", "0x66" and "#102" name resource 102; anything else is a name.
// FALSE for an empty name or a number outside 1..65535.
BOOL ParseDialogId(const wchar_t *text, WORD *number, std::wstring *name)
{
    *number = 0;
    name->clear();
    if (!text || !*text)
        return FALSE;
    const wchar_t *digits = text[0] == L'#' ? text + 1 : text;
    int base = 10;
    if (digits[0] == L'0' && (digits[1] == L'x' || digits[1] == L'X')) {
        digits += 2;
        base = 16;
    }
    bool numeric = *digits != 0;
    for (const wchar_t *p = digits; *p && numeric; ++p)
        numeric = base == 16 ? iswxdigit(*p) != 0 : (*p >= L'0' && *p <= L'9');
    if (numeric) {
        unsigned long value = wcstoul(digits, NULL, base);
        if (wcslen(digits) > 8 || value == 0 || value > 0xFFFF)
            return FALSE;
        *number = static_cast<WORD>(value);
        return TRUE;
    }
    if (text[0] == L'#')
        return FALSE;
    *name = text;
    return TRUE;
}

// The classes foreign templates may use: every common control, and the
// rich edit controls of each version, from the system directory only (by
// full path where the loader lacks LOAD_LIBRARY_SEARCH_SYSTEM32).
void RegisterControlClasses()
{
    INITCOMMONCONTROLSEX icc = { sizeof(icc),
                                 ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_USEREX_CLASSES | ICC_COOL_CLASSES |
                                     ICC_INTERNET_CLASSES | ICC_PAGESCROLLER_CLASS | ICC_NATIVEFNTCTL_CLASS |
                                     ICC_STANDARD_CLASSES | ICC_LINK_CLASS };
    InitCommonControlsEx(&icc);
    static const wchar_t *const richEdits[] = { L"riched32.dll", L"riched20.dll", L"msftedit.dll" };
    for (const wchar_t *dll : richEdits)
        LoadSystemLibrary(dll);
}

// The module's resources, none of its code. Mapped as an image resource
// first (icons and bitmaps of the template then load from it); a loader that
// refuses the module as an image (a DLL override that disables it, under
// Wine) still maps it as plain data, from which dialog templates read alike.
HMODULE LoadModuleResources(const wchar_t *path)
{
    HMODULE module = LoadLibraryExW(path, NULL, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (module)
        return module;
    DWORD error = GetLastError();
    module = LoadLibraryExW(path, NULL, LOAD_LIBRARY_AS_DATAFILE);
    if (!module)
        SetLastError(error);
    return module;
}

struct PreviewState {
    const wchar_t *title;
    BOOL glass;
    DWORD glassError;
    BOOL backdropAsked;
    DWORD backdrop;
    DWORD mode;
    BOOL mirrored;
};

// The look asked for, once the window is glass; a fallback or a refusal
// leaves the glass as it is.
void ApplyBackdrop(HWND window, const PreviewState *state)
{
    if (state->glass && state->backdropAsked)
        SetGlassBackdrop(window, state->backdrop, state->mode, NULL);
}

struct NamedValue {
    const wchar_t *name;
    DWORD value;
};

const NamedValue kBackdrops[] = {
    {L"glass", GLASS_BACKDROP_GLASS},
    {L"mica", GLASS_BACKDROP_MICA},
    {L"mica-alt", GLASS_BACKDROP_MICA_ALT},
    {L"acrylic", GLASS_BACKDROP_ACRYLIC},
};

const NamedValue kModes[] = {
    {L"light", GLASS_MODE_LIGHT},
    {L"dark", GLASS_MODE_DARK},
};

template <size_t N>
bool FindNamedValue(const NamedValue (&table)[N], const wchar_t *name, DWORD *value)
{
    for (const NamedValue &entry : table) {
        if (wcscmp(entry.name, name) == 0) {
            *value = entry.value;
            return true;
        }
    }
    return false;
}

// The sheet's callback has no parameter of its own: the state of the one
// sheet shown.
PreviewState *g_sheetState;

int CALLBACK PreviewSheetCallback(HWND sheet, UINT message, LPARAM)
{
    if (message == PSCB_INITIALIZED && g_sheetState) {
        g_sheetState->glass = SubclassPropertySheetForGlass(sheet, GLASS_EVERY_CLASS, 0);
        g_sheetState->glassError = g_sheetState->glass ? 0 : GetLastError();
        ApplyBackdrop(sheet, g_sheetState);
    }
    return 0;
}

INT_PTR CALLBACK PreviewPageProc(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG;
}

// The page template as the one page of a modal sheet with OK and Cancel.
// PropertySheetW's result: -1 when the sheet could not be shown.
INT_PTR ShowPropertySheet(HMODULE module, const std::vector<BYTE> &page, const std::wstring &caption,
                          PreviewState *state)
{
    PROPSHEETPAGEW sheetPage = {};
    sheetPage.dwSize = sizeof(sheetPage);
    sheetPage.dwFlags = PSP_DLGINDIRECT;
    sheetPage.hInstance = module;
    sheetPage.pResource = reinterpret_cast<const DLGTEMPLATE *>(page.data());
    sheetPage.pfnDlgProc = PreviewPageProc;
    PROPSHEETHEADERW header = {};
    header.dwSize = sizeof(header);
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_USECALLBACK | PSH_NOAPPLYNOW;
    header.hInstance = module;
    header.pszCaption = caption.c_str();
    header.nPages = 1;
    header.ppsp = &sheetPage;
    header.pfnCallback = PreviewSheetCallback;
    g_sheetState = state;
    INT_PTR result = PropertySheetW(&header);
    g_sheetState = NULL;
    return result;
}

INT_PTR CALLBACK PreviewDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        PreviewState *state = reinterpret_cast<PreviewState *>(lParam);
        state->glass = SubclassDialogForGlass(dialog, GLASS_EVERY_CLASS, 0);
        state->glassError = state->glass ? 0 : GetLastError();
        ApplyBackdrop(dialog, state);
        if (GetWindowTextLengthW(dialog) == 0)
            SetWindowTextW(dialog, state->title);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    case WM_CLOSE:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

int RunPreview(const wchar_t *modulePath, const wchar_t *dialogId, const PreviewState &look)
{
    WORD number;
    std::wstring name;
    if (!ParseDialogId(dialogId, &number, &name)) {
        Report(L"\"%ls\" is not a dialog id (a number from 1 to 65535, or a resource name)", dialogId);
        return PREVIEW_EXIT_USAGE;
    }
    const wchar_t *resource = number ? MAKEINTRESOURCEW(number) : name.c_str();

    HMODULE module = LoadModuleResources(modulePath);
    if (!module) {
        DWORD error = GetLastError();
        Report(L"cannot load the module %ls (%ls)", modulePath, SystemMessage(error).c_str());
        return PREVIEW_EXIT_NO_MODULE;
    }
    int status = PREVIEW_EXIT_OK;
    HRSRC found = FindResourceW(module, resource, MAKEINTRESOURCEW(5) /* RT_DIALOG */);
    HGLOBAL loaded = found ? LoadResource(module, found) : NULL;
    const BYTE *data = loaded ? static_cast<const BYTE *>(LockResource(loaded)) : NULL;
    DWORD size = found ? SizeofResource(module, found) : 0;
    DIALOGTEMPLATEINFO info;
    std::vector<std::wstring> missing;
    if (!data || !size) {
        Report(L"the module %ls has no dialog %ls", modulePath, dialogId);
        status = PREVIEW_EXIT_NO_DIALOG;
    } else if (!ReadDialogTemplate(data, size, &info)) {
        Report(L"dialog %ls of %ls cannot be created: its template is damaged", dialogId, modulePath);
        status = PREVIEW_EXIT_CANNOT_CREATE;
    } else if (!(missing = FindMissingClasses(info)).empty()) {
        std::wstring list;
        for (const std::wstring &m : missing)
            list += (list.empty() ? L"\"" : L", \"") + m + L"\"";
        Report(L"dialog %ls of %ls cannot be created: no such window class here: %ls", dialogId, modulePath,
               list.c_str());
        status = PREVIEW_EXIT_UNKNOWN_CLASS;
    } else {
        std::vector<BYTE> shown = MakeTopLevelTemplate(data, size, info);
        if (look.mirrored) {
            // The extended style stands before the style in an extended
            // template, after it in a plain one.
            DWORD offset = info.extended ? info.styleOffset - sizeof(DWORD) : info.styleOffset + sizeof(DWORD);
            DWORD exStyle;
            memcpy(&exStyle, shown.data() + offset, sizeof(exStyle));
            exStyle |= WS_EX_LAYOUTRTL;
            memcpy(shown.data() + offset, &exStyle, sizeof(exStyle));
        }
        std::wstring title = L"Preview of dialog " + std::wstring(dialogId);
        PreviewState state = look;
        state.title = title.c_str();
        BOOL page = (info.style & WS_CHILD) != 0;
        SetLastError(0);
        BOOL failed;
        if (page) {
            // The page keeps its child style: the sheet makes it a page.
            DWORD style = info.style & ~WS_DISABLED;
            memcpy(shown.data() + info.styleOffset, &style, sizeof(style));
            failed = ShowPropertySheet(module, shown, info.caption.empty() ? title : info.caption, &state) < 0;
        } else {
            INT_PTR result = DialogBoxIndirectParamW(module, reinterpret_cast<const DLGTEMPLATE *>(shown.data()),
                                                     NULL, PreviewDialogProc, reinterpret_cast<LPARAM>(&state));
            failed = result == -1 || result == 0;
        }
        if (failed) {
            DWORD error = GetLastError();
            Report(L"dialog %ls of %ls cannot be created (%ls)", dialogId, modulePath, SystemMessage(error).c_str());
            status = PREVIEW_EXIT_CANNOT_CREATE;
        } else if (!state.glass) {
            Report(L"dialog %ls was shown without glass: %ls failed (%ls)", dialogId,
                   page ? L"SubclassPropertySheetForGlass" : L"SubclassDialogForGlass",
                   SystemMessage(state.glassError).c_str());
        }
    }
    FreeLibrary(module);
    return status;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    // Before anything loads a DLL by bare name: none comes from the
    // program's folder.
    UseSystemDirectoryForDlls();
    int argc = 0;
    LPWSTR *argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    PreviewState look = {NULL, FALSE, 0, FALSE, GLASS_BACKDROP_GLASS, GLASS_MODE_LIGHT, FALSE};
    int first = 1;
    bool usable = argv != NULL;
    while (usable && first + 1 < argc && wcsncmp(argv[first], L"--", 2) == 0) {
        if (wcscmp(argv[first], L"--rtl") == 0) {
            look.mirrored = TRUE;
            first += 1;
            continue;
        }
        if (wcscmp(argv[first], L"--backdrop") == 0)
            usable = FindNamedValue(kBackdrops, argv[first + 1], &look.backdrop);
        else if (wcscmp(argv[first], L"--mode") == 0)
            usable = FindNamedValue(kModes, argv[first + 1], &look.mode);
        else
            usable = false;
        look.backdropAsked = TRUE;
        first += 2;
    }
    if (!usable || argc - first != 2) {
        Report(L"usage: vitrelle-preview [--backdrop glass|mica|mica-alt|acrylic] [--mode light|dark] [--rtl] MODULE DIALOG-ID\n"
               L"  MODULE     an .exe or .dll whose dialog resource is shown (its code never runs)\n"
               L"  DIALOG-ID  the dialog's resource id: a number (102, 0x66, #102) or a name\n"
               L"  --backdrop the backdrop asked for (Windows 11 has the materials; classic glass elsewhere)\n"
               L"  --mode     light or dark\n"
               L"  --rtl      the dialog mirrored, as in a right-to-left language (WS_EX_LAYOUTRTL)");
        if (argv)
            LocalFree(argv);
        return PREVIEW_EXIT_USAGE;
    }
    RegisterControlClasses();
    ULONG_PTR gdiplusToken = 0;
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::Status gdiplus = Gdiplus::GdiplusStartup(&gdiplusToken, &input, NULL);
    int status = RunPreview(argv[first], argv[first + 1], look);
    if (gdiplus == Gdiplus::Ok)
        Gdiplus::GdiplusShutdown(gdiplusToken);
    LocalFree(argv);
    return status;
}
