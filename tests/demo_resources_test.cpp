// The resources of the built program: dialog templates, string table,
// manifest and version block, read from vitrelle.exe.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "demo_support.h"
#include "demo_templates.h"

using namespace demotest;

// Makes wide text printable in failure messages: characters from 128 up become a question mark, so
// different texts can look alike here. Comparisons therefore use the wide strings, never this
// result.
static std::string Narrow(const std::wstring &text)
{
    std::string out;
    for (wchar_t c : text)
        out += c < 128 ? char(c) : '?';
    return out;
}

// A fatal failure leaves only this function, so the caller still goes on to the next template. The
// trace adds the template's id to each message.
static void ExpectTemplate(const TemplateDialog &expected)
{
    SCOPED_TRACE("template " + std::to_string(expected.resourceId));
    ParsedDialog actual;
    ASSERT_TRUE(LoadDialogTemplate(DemoResources(), expected.resourceId, &actual));
    EXPECT_EQ(actual.extended, expected.extended);
    EXPECT_EQ(actual.style, expected.style);
    EXPECT_EQ(actual.exStyle, expected.exStyle);
    EXPECT_EQ(actual.caption, expected.caption);
    EXPECT_EQ(actual.cx, expected.cx);
    EXPECT_EQ(actual.cy, expected.cy);
    EXPECT_EQ(actual.pointSize, expected.pointSize);
    EXPECT_EQ(actual.font, expected.font);
    // Weight, italic and character set exist only in the extended template format, so they are not
    // compared for a plain one.
    if (expected.extended) {
        EXPECT_EQ(actual.weight, 0);
        EXPECT_EQ(actual.italic, 0);
        EXPECT_EQ(actual.charset, 1);
    }
    // Fatal, because the loop indexes both lists with the same number. Controls are matched by
    // position, so a changed order fails even when the same controls are present.
    ASSERT_EQ(actual.controls.size(), expected.controls.size());
    for (size_t i = 0; i < expected.controls.size(); i++) {
        const TemplateControl &e = expected.controls[i];
        const ParsedControl &a = actual.controls[i];
        SCOPED_TRACE("control " + std::to_string(i) + " id " + std::to_string(e.id));
        EXPECT_EQ(a.id, e.id);
        // Resource compilers may write a class name in capitals; windows
        // classes are found regardless of case.
        EXPECT_EQ(_wcsicmp(a.className.c_str(), e.className), 0) << Narrow(a.className);
        // A NULL text in the expected list accepts any text that is not empty.
        if (e.text != NULL)
            EXPECT_EQ(a.text, e.text) << Narrow(a.text);
        else
            EXPECT_FALSE(a.text.empty());
        EXPECT_EQ(a.style, e.style) << std::hex << a.style << " vs " << e.style;
        EXPECT_EQ(a.exStyle, e.exStyle);
        EXPECT_EQ(a.x, e.x);
        EXPECT_EQ(a.y, e.y);
        EXPECT_EQ(a.cx, e.cx);
        EXPECT_EQ(a.cy, e.cy);
    }
}

class DemoResourcesTest : public ::testing::Test {
protected:
    // Stops the test before a NULL module is used; resource functions would take NULL to mean the
    // test program itself and search the wrong file.
    void SetUp() override { ASSERT_NE(DemoResources(), nullptr) << "vitrelle.exe not built"; }
};

TEST_F(DemoResourcesTest, DialogTemplatesHoldEveryControlAsListed)
{
    ExpectTemplate(MainDialogTemplate());
    for (const TemplateDialog &dialog : OtherDialogTemplates())
        ExpectTemplate(dialog);
}

TEST_F(DemoResourcesTest, OnlyStringIsTheAboutEntry)
{
    wchar_t text[64];
    ASSERT_GT(LoadStringW(DemoResources(), IDS_ABOUTBOX, text, 64), 0);
    EXPECT_STREQ(text, L"&About vitrelle...");
    // LoadStringW returns 0 when the string does not exist, which is the expected result here.
    EXPECT_EQ(LoadStringW(DemoResources(), 0xE000, text, 64), 0) << "no application title string";
}

TEST_F(DemoResourcesTest, ManifestSelectsCommonControlsSix)
{
    // Manifests have resource type 24, and a program's own manifest has the id 1.
    HRSRC resource = FindResourceW(DemoResources(), MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(resource, nullptr);
    const char *data = static_cast<const char *>(LockResource(LoadResource(DemoResources(), resource)));
    // The resource is not null-terminated, so its size has to be given explicitly.
    std::string manifest(data, SizeofResource(DemoResources(), resource));
    // Each fragment is searched for on its own, so the order of attributes and the white space
    // between them do not matter.
    for (const char *part : {"version=\"1.0.0.0\"", "processorArchitecture=\"*\"", "type=\"win32\"",
                             "name=\"Microsoft.Windows.Common-Controls\"", "version=\"6.0.0.0\"",
                             "publicKeyToken=\"6595b64144ccf1df\"", "language=\"*\"", "<dependentAssembly>"})
        EXPECT_NE(manifest.find(part), std::string::npos) << part;
}

// VerQueryValueW of version.dll, which the test programs do not import.
typedef BOOL(WINAPI *VerQueryValueProc)(LPCVOID, LPCWSTR, LPVOID *, PUINT);

TEST_F(DemoResourcesTest, VersionBlockNamesTheProgram)
{
    HMODULE versionDll = LoadLibraryExW(L"version.dll", NULL, LOAD_LIBRARY_SEARCH_SYSTEM32);
    ASSERT_NE(versionDll, nullptr);
    VerQueryValueProc VerQueryValueW = reinterpret_cast<VerQueryValueProc>(
        reinterpret_cast<void (*)()>(GetProcAddress(versionDll, "VerQueryValueW")));
    ASSERT_NE(VerQueryValueW, nullptr);

    HRSRC resource = FindResourceW(DemoResources(), MAKEINTRESOURCEW(1), RT_VERSION);
    ASSERT_NE(resource, nullptr);
    const BYTE *data = static_cast<const BYTE *>(LockResource(LoadResource(DemoResources(), resource)));
    // The block is copied because the mapped image has no spare room behind it. Later queries
    // return pointers into this vector, so it must not be resized or destroyed while they are in
    // use.
    std::vector<BYTE> block(data, data + SizeofResource(DemoResources(), resource));
    block.resize(block.size() * 2);  // room for the query's conversions

    VS_FIXEDFILEINFO *fixed = NULL;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void **>(&fixed), &length));
    // Each value packs two version numbers, the first in the high word: 0x00010000 is 1.0 and
    // 0x00000001 is 0.1, together 1.0.0.1.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00000001u);
    EXPECT_EQ(fixed->dwFileFlagsMask, 0x3Fu);
    EXPECT_EQ(fixed->dwFileFlags, 0u);
    EXPECT_EQ(fixed->dwFileOS, DWORD(VOS__WINDOWS32));
    EXPECT_EQ(fixed->dwFileType, DWORD(VFT_APP));

    WORD *translation = NULL;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void **>(&translation),
                               &length));
    // The length is in bytes: one language and code page pair is two WORDs, so 4. This guards both
    // reads below.
    ASSERT_GE(length, 4u);
    EXPECT_EQ(translation[0], 0x0409);
    // 1200 is 0x04B0; with the language 0x0409 it forms the 040904b0 of the string table's path
    // queried further down.
    EXPECT_EQ(translation[1], 1200);

    struct Key {
        const wchar_t *name;
        const wchar_t *value;  // NULL: any non-empty text
    };
    const Key keys[] = {
        {L"CompanyName", L""},
        {L"FileDescription", L"vitrelle MFC Application"},
        {L"FileVersion", L"1, 0, 0, 1"},
        {L"InternalName", L"vitrelle"},
        {L"LegalCopyright", NULL},
        {L"LegalTrademarks", L""},
        {L"OriginalFilename", L"vitrelle.EXE"},
        {L"ProductName", L"vitrelle Application"},
        {L"ProductVersion", L"1, 0, 0, 1"},
    };
    for (const Key &key : keys) {
        SCOPED_TRACE(Narrow(key.name));
        std::wstring query = std::wstring(L"\\StringFileInfo\\040904b0\\") + key.name;
        wchar_t *value = NULL;
        // A missing key is fatal and ends the test, so the keys after it are not examined.
        ASSERT_TRUE(VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void **>(&value), &length));
        // A null pointer or a zero length counts as empty text, so no string is built from a null
        // pointer.
        std::wstring text = value != NULL && length > 0 ? std::wstring(value) : std::wstring();
        if (key.value != NULL)
            EXPECT_EQ(text, key.value) << Narrow(text);
        else
            EXPECT_FALSE(text.empty());
    }
}
