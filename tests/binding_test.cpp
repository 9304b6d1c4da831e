// Bindings of dwmapi.dll and uxtheme.dll: failure values of every operation
// on an empty binding, on one whose module lacks the entry points, and the
// loading rules.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "aeroglss.h"

namespace {

// Runs one table of calls against DwmBinding and ThemeBinding objects in two failing conditions,
// then checks loading, glow size lookup, error conversion and the composition query separately.
// AllOperations supplies the table; each entry turns a call's result into an integer, so a single
// loop can judge handles, BOOLs and HRESULTs alike. The last error is thread state shared by all
// these calls, so tests seed it before a call and read it before anything else can overwrite it.
// The value here is such a seed: finding it again afterwards shows that the call set no error.
const DWORD kUntouched = 0x0BADF00D;

// A system DLL that exports none of the bound functions and that nothing
// else in the test program loads (version.dll, once used here, is loaded at
// start-up by the platform's own DLLs once the program imports user32).
const wchar_t kOtherModule[] = L"cabinet.dll";

// Bindings loaded with a module of the test's choosing.
class OtherDwmBinding : public DwmBinding {
public:
    // Exposes LoadModule with a free choice of name; its result and the last error reach the test
    // unchanged.
    BOOL LoadFrom(const wchar_t *name) { return LoadModule(name); }
};

class OtherThemeBinding : public ThemeBinding {
public:
    BOOL LoadFrom(const wchar_t *name) { return LoadModule(name); }
};

// One operation reduced to its result as an integer.
struct OperationCase {
    const char *name;
    // A NULL handle and a FALSE both become 0, while an HRESULT is sign-extended where LONG_PTR
    // has 64 bits.
    std::function<LONG_PTR(const DwmBinding &, const ThemeBinding &)> call;
    bool isHresult;        // HRESULT operation (else handle or BOOL)
    // Independent of isHresult: DwmEnableComposition returns an HRESULT and still sets the last
    // error, whereas CloseThemeData reports through its return value alone.
    bool blankSetsError;   // the empty binding sets OLE_E_BLANK as last error
};

// Builds the table anew on each call. The arguments are mostly NULL handles and dummy numbers,
// since the tests run these entries only on bindings that cannot reach a real function.
std::vector<OperationCase> AllOperations()
{
    // The lambdas outlive this function, so they capture this local by value; a reference would
    // dangle once the vector is returned.
    RECT rect = {0, 0, 4, 4};
    // Static storage lets a lambda use the variable without capturing it and keeps its address
    // valid after the return.
    static MARGINS margins = {-1, -1, -1, -1};
    return {
        {"DwmExtendFrameIntoClientArea",
         [](const DwmBinding &d, const ThemeBinding &) {
             return LONG_PTR(d.DwmExtendFrameIntoClientArea(NULL, &margins));
         },
         true, false},
        {"DwmIsCompositionEnabled",
         [](const DwmBinding &d, const ThemeBinding &) { return LONG_PTR(d.DwmIsCompositionEnabled()); },
         false, true},
        {"DwmEnableComposition",
         [](const DwmBinding &d, const ThemeBinding &) { return LONG_PTR(d.DwmEnableComposition(1)); },
         true, true},
        {"BufferedPaintInit",
         [](const DwmBinding &, const ThemeBinding &t) { return LONG_PTR(t.BufferedPaintInit()); }, true,
         false},
        {"BufferedPaintUnInit",
         [](const DwmBinding &, const ThemeBinding &t) { return LONG_PTR(t.BufferedPaintUnInit()); }, true,
         false},
        {"OpenThemeData",
         [](const DwmBinding &, const ThemeBinding &t) {
             return reinterpret_cast<LONG_PTR>(t.OpenThemeData(NULL, L"Button"));
         },
         false, true},
        {"CloseThemeData",
         [](const DwmBinding &, const ThemeBinding &t) { return LONG_PTR(t.CloseThemeData(NULL)); }, true,
         false},
        {"BeginBufferedPaint",
         [rect](const DwmBinding &, const ThemeBinding &t) {
             HDC out = NULL;
             return reinterpret_cast<LONG_PTR>(t.BeginBufferedPaint(NULL, &rect, BPBF_TOPDOWNDIB, NULL, &out));
         },
         false, true},
        {"EndBufferedPaint",
         [](const DwmBinding &, const ThemeBinding &t) { return LONG_PTR(t.EndBufferedPaint(NULL, TRUE)); },
         true, false},
        {"BufferedPaintSetAlpha",
         [](const DwmBinding &, const ThemeBinding &t) {
             return LONG_PTR(t.BufferedPaintSetAlpha(NULL, NULL, 7));
         },
         true, false},
        {"BufferedPaintMakeOpaque",
         [](const DwmBinding &, const ThemeBinding &t) { return LONG_PTR(t.BufferedPaintMakeOpaque(NULL, NULL)); },
         true, false},
        {"DrawThemeTextEx",
         [rect](const DwmBinding &, const ThemeBinding &t) {
             // The captured rect is const inside a non-mutable lambda, so a local copy provides
             // the writable rectangle whose address is passed.
             RECT r = rect;
             return LONG_PTR(t.DrawThemeTextEx(NULL, NULL, 1, 1, L"x", 1, 0, &r, NULL));
         },
         true, false},
        {"DrawThemeBackground",
         [rect](const DwmBinding &, const ThemeBinding &t) {
             return LONG_PTR(t.DrawThemeBackground(NULL, NULL, 1, 1, &rect, NULL));
         },
         true, false},
        {"GetThemeBackgroundContentRect",
         [rect](const DwmBinding &, const ThemeBinding &t) {
             // Output variables such as this one are discarded; only the return value is judged.
             RECT content;
             return LONG_PTR(t.GetThemeBackgroundContentRect(NULL, NULL, 1, 1, &rect, &content));
         },
         true, false},
        {"GetThemeBitmap",
         [](const DwmBinding &, const ThemeBinding &t) {
             HBITMAP bitmap = NULL;
             return LONG_PTR(t.GetThemeBitmap(NULL, 1, 1, 1, 0, &bitmap));
         },
         true, false},
        {"GetThemeColor",
         [](const DwmBinding &, const ThemeBinding &t) {
             COLORREF color = 0;
             return LONG_PTR(t.GetThemeColor(NULL, 1, 1, 1, &color));
         },
         true, false},
        {"GetThemeInt",
         [](const DwmBinding &, const ThemeBinding &t) {
             int value = 0;
             return LONG_PTR(t.GetThemeInt(NULL, 1, 1, 1, &value));
         },
         true, false},
        {"GetThemePartSize",
         [](const DwmBinding &, const ThemeBinding &t) {
             SIZE size;
             return LONG_PTR(t.GetThemePartSize(NULL, NULL, 1, 1, NULL, TS_TRUE, &size));
         },
         true, false},
    };
}

TEST(BindingTest, EmptyBindingFailsEveryOperationWithoutCallingAnything)
{
    DwmBinding dwm;
    ThemeBinding theme;
    ASSERT_EQ(HMODULE(NULL), dwm.Module());
    ASSERT_EQ(HMODULE(NULL), theme.Module());
    for (const OperationCase &op : AllOperations()) {
        SCOPED_TRACE(op.name);
        // Seeded again for every entry, so that an error left by the previous operation cannot
        // pass for this one's.
        SetLastError(kUntouched);
        LONG_PTR result = op.call(dwm, theme);
        if (op.isHresult)
            EXPECT_EQ(LONG_PTR(OLE_E_BLANK), result);
        else
            EXPECT_EQ(0, result);
        // For example, OpenThemeData must leave OLE_E_BLANK here, but BufferedPaintInit must leave
        // the seed as it was.
        EXPECT_EQ(op.blankSetsError ? DWORD(OLE_E_BLANK) : kUntouched, GetLastError());
    }
}

// Here the module is loaded but the function lookup fails, so the expected error is the lookup's
// and no longer OLE_E_BLANK. The last error is checked only for handle and BOOL operations; the
// HRESULT ones carry the error in their result.
TEST(BindingTest, MissingEntryPointGivesTheLookupError)
{
    OtherDwmBinding dwm;
    OtherThemeBinding theme;
    ASSERT_TRUE(dwm.LoadFrom(kOtherModule));
    ASSERT_TRUE(theme.LoadFrom(kOtherModule));
    for (const OperationCase &op : AllOperations()) {
        SCOPED_TRACE(op.name);
        SetLastError(kUntouched);
        LONG_PTR result = op.call(dwm, theme);
        if (op.isHresult) {
            // 0x8007007F is ERROR_PROC_NOT_FOUND (127, 0x7F) wrapped as an HRESULT. The inner cast
            // makes it negative before widening, as happens to the operation's own result; without
            // it a 64-bit comparison would see a positive number and fail.
            EXPECT_EQ(LONG_PTR(HRESULT(0x8007007F)), result);
        } else {
            EXPECT_EQ(0, result);
            EXPECT_EQ(DWORD(ERROR_PROC_NOT_FOUND), GetLastError());
        }
    }
}

TEST(BindingTest, GlowSizeNeedsAnOutPointerAndAKnownClass)
{
    ThemeBinding empty;
    SetLastError(kUntouched);
    // The pointer is checked before the binding's state: even an empty binding reports the bad
    // parameter here, not OLE_E_BLANK.
    EXPECT_FALSE(empty.GetTextGlowSize(NULL, L"Button"));
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());

    int glow = 12;
    // With a valid pointer, an empty binding gives the same error as an unknown class. The last
    // error still holds ERROR_INVALID_PARAMETER from the call above, so a call that set nothing
    // would be noticed.
    EXPECT_FALSE(empty.GetTextGlowSize(&glow, L"Button"));
    EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());
    EXPECT_EQ(12, glow);

    ThemeBinding theme;
    ASSERT_TRUE(theme.Load());
    SetLastError(kUntouched);
    EXPECT_FALSE(theme.GetTextGlowSize(NULL, NULL));
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
    EXPECT_FALSE(theme.GetTextGlowSize(&glow, L"NoSuchThemeClassAtAll"));
    EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());
    EXPECT_EQ(12, glow);
}

TEST(BindingTest, GlowSizeKeepsThePresetWhenTheThemeHasNone)
{
    ThemeBinding theme;
    ASSERT_TRUE(theme.Load());
    // "Button" exists in every visual style and defines no glow size.
    if (!theme.OpenThemeData(NULL, L"Button"))
        GTEST_SKIP() << "visual styles are off";
    // A class that exists but has no glow size counts as success and leaves the variable alone, so
    // a caller can put its default there first. An unknown class returns FALSE instead.
    int glow = 12345;
    EXPECT_TRUE(theme.GetTextGlowSize(&glow, L"Button"));
    EXPECT_EQ(12345, glow);
}

TEST(BindingTest, GlowSizeDefaultsToTheCompositedWindowClass)
{
    ThemeBinding theme;
    ASSERT_TRUE(theme.Load());
    int byDefault = -7, byName = -7;
    SetLastError(kUntouched);
    BOOL defaultResult = theme.GetTextGlowSize(&byDefault, NULL);
    // Saved at once, because the seeding for the second call overwrites it.
    DWORD defaultError = GetLastError();
    SetLastError(kUntouched);
    BOOL namedResult = theme.GetTextGlowSize(&byName, L"CompositedWindow::Window");
    EXPECT_EQ(namedResult, defaultResult);
    EXPECT_EQ(byName, byDefault);
    EXPECT_EQ(GetLastError(), defaultError);
    // Tells the default apart from an arbitrary class the theme lacks.
    HTHEME composited = theme.OpenThemeData(NULL, L"CompositedWindow::Window");
    // The call succeeds exactly when the theme has the class, whether or not that class defines a
    // glow size.
    EXPECT_EQ(composited != NULL, defaultResult != FALSE);
    if (composited) {
        // The size is the theme's, not the preset.
        int themed = -7;
        // A theme may have the class without this property; the value is then not compared.
        if (SUCCEEDED(theme.GetThemeInt(composited, 0, 0, 2425 /* TMT_TEXTGLOWSIZE */, &themed))) {
            EXPECT_NE(-7, themed);
            EXPECT_EQ(themed, byDefault);
        }
        theme.CloseThemeData(composited);
    }
}

TEST(BindingTest, LoadTwiceFailsAndKeepsTheModule)
{
    DwmBinding dwm;
    ThemeBinding theme;
    ASSERT_TRUE(dwm.Load());
    ASSERT_TRUE(theme.Load());
    // Kept to show below that a refused second load neither replaces nor clears the module.
    HMODULE dwmModule = dwm.Module(), themeModule = theme.Module();
    EXPECT_NE(HMODULE(NULL), dwmModule);
    EXPECT_NE(HMODULE(NULL), themeModule);

    SetLastError(0);
    EXPECT_FALSE(dwm.Load());
    EXPECT_EQ(DWORD(ERROR_ALREADY_INITIALIZED), GetLastError());
    SetLastError(0);
    EXPECT_FALSE(theme.Load());
    EXPECT_EQ(DWORD(ERROR_ALREADY_INITIALIZED), GetLastError());
    EXPECT_EQ(dwmModule, dwm.Module());
    EXPECT_EQ(themeModule, theme.Module());
}

TEST(BindingTest, LoadFailureLeavesTheBindingEmpty)
{
    OtherDwmBinding dwm;
    SetLastError(0);
    EXPECT_FALSE(dwm.LoadFrom(L"vitrelle-no-such-module.dll"));
    EXPECT_EQ(DWORD(ERROR_MOD_NOT_FOUND), GetLastError());
    EXPECT_EQ(HMODULE(NULL), dwm.Module());
    // After a failed load the binding must act like one never loaded, down to the OLE_E_BLANK
    // error.
    SetLastError(kUntouched);
    EXPECT_FALSE(dwm.DwmIsCompositionEnabled());
    EXPECT_EQ(DWORD(OLE_E_BLANK), GetLastError());
}

// Modules come from the system directory, never from the program's own.
TEST(BindingTest, LoadIgnoresTheProgramDirectory)
{
    WCHAR exe[MAX_PATH];
    ASSERT_NE(0u, GetModuleFileNameW(NULL, exe, MAX_PATH));
    std::wstring copy(exe);
    // Keeps the directory with its separator: for C:\bin\test.exe the last separator is at index
    // 6, so the first 7 characters, C:\bin\, remain. With no separator, npos + 1 wraps to 0 and
    // the bare file name is left.
    copy = copy.substr(0, copy.find_last_of(L"\\/") + 1) + L"vitrelle-local-probe.dll";
    // Any PE image serves; the test program itself is one.
    ASSERT_TRUE(CopyFileW(exe, copy.c_str(), FALSE));
    // The ordinary search finds the probe next to the program...
    HMODULE plain = LoadLibraryExW(L"vitrelle-local-probe.dll", NULL, DONT_RESOLVE_DLL_REFERENCES);
    // Proves that the copy can be found and loaded; otherwise the binding's failure below would
    // say nothing about its search path. It does not abort the test, so the copy is still deleted
    // at the end.
    EXPECT_NE(HMODULE(NULL), plain) << "the ordinary search should find the probe";
    if (plain)
        FreeLibrary(plain);

    // ...the binding does not.
    {
        OtherDwmBinding dwm;
        SetLastError(0);
        EXPECT_FALSE(dwm.LoadFrom(L"vitrelle-local-probe.dll"));
        EXPECT_EQ(DWORD(ERROR_MOD_NOT_FOUND), GetLastError());
        EXPECT_EQ(HMODULE(NULL), dwm.Module());
    }
    // Windows refuses to delete a mapped image, so this comes after FreeLibrary and after the
    // binding's scope has ended.
    DeleteFileW(copy.c_str());
}

TEST(BindingTest, EachBindingHoldsItsOwnReference)
{
    // A reference held elsewhere would keep the module loaded after both bindings are gone, and
    // the last check could not hold.
    if (GetModuleHandleW(kOtherModule))
        GTEST_SKIP() << "cabinet.dll is loaded by something else";
    {
        // The nested scopes set the order of release: two references while both bindings live, one
        // after the inner block, none after the outer. GetModuleHandleW adds no reference, so the
        // checks do not disturb the count.
        OtherDwmBinding first;
        ASSERT_TRUE(first.LoadFrom(kOtherModule));
        {
            OtherThemeBinding second;
            ASSERT_TRUE(second.LoadFrom(kOtherModule));
            EXPECT_EQ(first.Module(), second.Module());
        }
        EXPECT_EQ(first.Module(), GetModuleHandleW(kOtherModule)) << "freed by the other binding";
    }
    EXPECT_EQ(HMODULE(NULL), GetModuleHandleW(kOtherModule)) << "not freed by its binding";
}

TEST(BindingTest, Win32ErrorsBecomeHresults)
{
    // Zero stays S_OK, and a plain error keeps only its low 16 bits under 0x8007: 0x0001ABCD loses
    // its leading 1 and gives 0x8007ABCD. A value that is already a failing HRESULT, such as
    // OLE_E_BLANK, passes through unwrapped.
    struct { DWORD error; HRESULT expected; } cases[] = {
        {0, S_OK},
        {ERROR_PROC_NOT_FOUND, HRESULT(0x8007007F)},
        {ERROR_MOD_NOT_FOUND, HRESULT(0x8007007E)},
        {0x0001ABCD, HRESULT(0x8007ABCD)},
        {DWORD(OLE_E_BLANK), OLE_E_BLANK},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.expected, HResultFromWin32(c.error)) << c.error;
}

TEST(BindingTest, CompositionQueryOfTheLoadedModule)
{
    DwmBinding dwm;
    ASSERT_TRUE(dwm.Load());
    // WINAPI must match the exported function, since on 32-bit x86 a wrong calling convention
    // would unbalance the stack.
    typedef HRESULT(WINAPI * Query)(BOOL *);
    Query query = reinterpret_cast<Query>(
        reinterpret_cast<void (*)()>(GetProcAddress(dwm.Module(), "DwmIsCompositionEnabled")));
    ASSERT_NE(nullptr, query);
    BOOL enabled = FALSE;
    HRESULT hr = query(&enabled);
    // The binding folds the HRESULT and the flag into one BOOL, so a failed query counts as
    // composition off. Comparing with FALSE reduces any nonzero BOOL to true before the two sides
    // are compared.
    EXPECT_EQ(SUCCEEDED(hr) && enabled, dwm.DwmIsCompositionEnabled() != FALSE);
}

}  // namespace
