// The gallery tool end to end: the demo's five dialogs with composition on
// and off and the page that shows them; the preview's snapshots.
#include <gtest/gtest.h>

#include <windows.h>
#include <gdiplus.h>

#include <stdio.h>
#include <wchar.h>

#include <string>
#include <vector>

#include "demo_support.h"
#include "glasstest.h"
#include "../preview/previewcodes.h"

namespace {

using demotest::TestProgramFolder;

// Resolves the ".." parts that the tool paths carry. GetFullPathNameW returns 0 on failure and the
// needed size, at least MAX_PATH here, when the buffer is too small; in both cases the path comes
// back unchanged.
std::wstring FullPath(const std::wstring &path)
{
    wchar_t full[MAX_PATH];
    DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH, full, NULL);
    return length > 0 && length < MAX_PATH ? std::wstring(full, length) : path;
}

// Tools are found relative to the test program's folder, not the current directory, so the tests
// can be started from anywhere.
std::wstring Tool(const wchar_t *relative) { return FullPath(TestProgramFolder() + relative); }

// A fresh, empty folder of this test process's own.
std::wstring OutputFolder(const wchar_t *name)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // GetTempPathW ends its result with a backslash, so the name is joined on directly. The
    // process id keeps test processes that run at the same time out of each other's folders.
    std::wstring folder = std::wstring(temp) + name + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), NULL);
    return folder;
}

// True for a folder as well as a file.
bool Exists(const std::wstring &path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Runs a command line and returns its exit code (-1: not started or hung).
long RunCommand(std::wstring command)
{
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    // CreateProcessW may write into the command line buffer, so the string is taken by value and
    // passed as writable memory. With no application name given, the program is the first token of
    // the command line, which is why callers quote its path.
    if (!CreateProcessW(NULL, &command[0], NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process))
        return -1;
    DWORD code = 0;
    // A tool that hangs is ended after 90 seconds, so it fails its own test instead of stalling
    // the whole run.
    if (WaitForSingleObject(process.hProcess, 90000) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 99);
        // DWORD(-1) is 0xFFFFFFFF, which turns into -1 in the 32-bit long returned below, the same
        // value as for a process that did not start.
        code = DWORD(-1);
    } else {
        GetExitCodeProcess(process.hProcess, &code);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return long(code);
}

// Keeps a path with spaces together as one argument. Nothing is escaped, since a Windows file name
// cannot contain a quote.
std::wstring Quoted(const std::wstring &text) { return L"\"" + text + L"\""; }

// A PNG read back through GDI+ as 32-bit BGRA.
glasstest::Pixels LoadPng(const std::wstring &path)
{
    // GDI+ is started by the first call and stays up for the rest of the process; later calls find
    // the token set.
    static ULONG_PTR token;
    if (!token) {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token, &input, NULL);
    }
    glasstest::Pixels pixels;
    Gdiplus::GpBitmap *bitmap = NULL;
    if (Gdiplus::DllExports::GdipCreateBitmapFromFile(path.c_str(), &bitmap) != Gdiplus::Ok)
        return pixels;
    UINT width = 0, height = 0;
    Gdiplus::DllExports::GdipGetImageWidth(bitmap, &width);
    Gdiplus::DllExports::GdipGetImageHeight(bitmap, &height);
    Gdiplus::GpRect rect(0, 0, INT(width), INT(height));
    Gdiplus::BitmapData data = {};
    // Asking for 32bppARGB makes GDI+ convert from whatever format the PNG has. Read as a UINT32,
    // each pixel is 0xAARRGGBB, the layout Opaque produces. If the lock fails, the pixels stay as
    // default constructed, as they do for a file that cannot be opened.
    if (Gdiplus::DllExports::GdipBitmapLockBits(bitmap, &rect, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB,
                                                &data) == Gdiplus::Ok) {
        pixels.width = int(width);
        pixels.height = int(height);
        pixels.data.resize(size_t(width) * height);
        // Copied row by row because the stride is the distance between rows in GDI+'s buffer and
        // need not equal the width in bytes.
        for (UINT y = 0; y < height; ++y)
            memcpy(&pixels.data[size_t(y) * width], static_cast<BYTE *>(data.Scan0) + y * size_t(data.Stride),
                   width * sizeof(UINT32));
        Gdiplus::DllExports::GdipBitmapUnlockBits(bitmap, &data);
    }
    Gdiplus::DllExports::GdipDisposeImage(bitmap);
    return pixels;
}

// A file that cannot be opened gives an empty string, the same as an empty file, so callers check
// for empty.
std::string ReadText(const std::wstring &path)
{
    std::string text;
    FILE *file = _wfopen(path.c_str(), L"rb");
    if (!file)
        return text;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0)
        text.append(buffer, got);
    fclose(file);
    return text;
}

// A COLORREF holds its bytes as 0x00BBGGRR, so red and blue trade places and full alpha is added.
// RGB(0, 0, 128), stored as 0x00800000, becomes 0xFF000080.
UINT32 Opaque(COLORREF color)
{
    return 0xFF000000u | (UINT32(GetRValue(color)) << 16) | (UINT32(GetGValue(color)) << 8) | GetBValue(color);
}

// One run of the gallery tool writes every picture and the page; the rest of the test reads them
// back, deleting each file once it has been checked.
TEST(Gallery, DemoDialogsWithCompositionOnAndOffAndTheirPage)
{
    std::wstring out = OutputFolder(L"vitrelle_gallery_");
    long code = RunCommand(Quoted(Tool(L"..\\testtools\\gallery\\vitrelle-gallery.exe")) + L" --demo " +
                    Quoted(Tool(L"..\\demo\\vitrelle.exe")) + L" --out " + Quoted(out));
    ASSERT_EQ(0, code);

    const struct {
        const char *name;
        const wchar_t *stem;
    } dialogs[] = { { "Main dialog", L"main" }, { "Month calendar", L"monthcal" }, { "Rich edit", L"richedit" },
                    { "Mixed controls", L"mixed" }, { "New classes", L"newclasses" } };
    // Read from the system at run time, because the button face colour depends on the user's
    // theme.
    const UINT32 dialogFace = Opaque(GetSysColor(COLOR_BTNFACE));
    // Collected in dialog order for the check after the loop, which compares neighbours only: five
    // widths give four comparisons.
    std::vector<int> widths;
    for (const auto &d : dialogs) {
        SCOPED_TRACE(d.name);
        std::wstring glassPath = out + L"\\" + d.stem + L"-glass.png";
        std::wstring plainPath = out + L"\\" + d.stem + L"-plain.png";
        glasstest::Pixels glass = LoadPng(glassPath);
        glasstest::Pixels plain = LoadPng(plainPath);
        // Fatal, unlike the size checks below, because the pixel reads that follow need a loaded
        // picture.
        ASSERT_FALSE(glass.Empty());
        ASSERT_FALSE(plain.Empty());
        EXPECT_EQ(glass.width, plain.width);
        EXPECT_EQ(glass.height, plain.height);
        EXPECT_GT(glass.width, 150);
        EXPECT_GT(glass.height, 80);
        widths.push_back(glass.width);
        // Every dialog's top-left corner is glass while composition is on,
        // the dialog's own face while it is off.
        EXPECT_EQ(dialogFace, plain.At(3, 3));
        EXPECT_NE(dialogFace, glass.At(3, 3));
        // Counts the positions where the two pictures disagree. At 400 by 300 there are 120000
        // pixels, so more than 30000 must differ. The loop is bounded by both sizes because a size
        // mismatch above does not stop the test.
        size_t differ = 0;
        for (size_t i = 0; i < glass.data.size() && i < plain.data.size(); ++i)
            differ += glass.data[i] != plain.data[i];
        EXPECT_GT(differ, glass.data.size() / 4) << "little glass in the composed picture";
        DeleteFileW(glassPath.c_str());
        DeleteFileW(plainPath.c_str());

        // On Windows 11, each backdrop in each mode: the dialog's size, a
        // light and a dark variant that differ, the dark one darker.
        for (const wchar_t *backdrop : { L"glass", L"mica", L"mica-alt", L"acrylic" }) {
            SCOPED_TRACE(testing::PrintToString(std::wstring(backdrop)));
            // An unweighted sum of red, green and blue over the whole picture, alpha left out:
            // 0xFF202020 adds 96, 0xFFF0F0F0 adds 720. The totals are comparable because both
            // pictures must have the dialog's size. Index 0 is light, 1 is dark.
            double luminance[2] = {0, 0};
            std::vector<UINT32> pictures[2];
            for (int dark = 0; dark < 2; ++dark) {
                std::wstring path =
                    out + L"\\" + d.stem + L"-" + backdrop + (dark ? L"-dark.png" : L"-light.png");
                glasstest::Pixels picture = LoadPng(path);
                ASSERT_FALSE(picture.Empty()) << (dark ? "dark" : "light");
                EXPECT_EQ(glass.width, picture.width);
                EXPECT_EQ(glass.height, picture.height);
                for (UINT32 p : picture.data)
                    luminance[dark] += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
                pictures[dark] = picture.data;
                DeleteFileW(path.c_str());
            }
            // Plain glass only has to exist in both modes at the right size; its two pictures are
            // not required to differ.
            if (wcscmp(backdrop, L"glass") != 0) {
                EXPECT_FALSE(pictures[0] == pictures[1]);
                EXPECT_LT(luminance[1], luminance[0]) << "the dark material is not darker";
            }
        }
    }
    // Different dialogs, not one dialog again and again.
    for (size_t i = 1; i < widths.size(); ++i)
        EXPECT_NE(widths[i - 1], widths[i]);

    // The wizard (no backdrop pictures): its first page's watermark (navy
    // and blue) and its inner page's header picture (aqua) show on glass
    // where they show plain, pixel for pixel.
    const struct {
        const wchar_t *stem;
        // A pixel matching either colour counts. The header picture has a single colour, listed
        // twice so the same test serves both rows.
        UINT32 colours[2];
    } wizards[] = { { L"wizard", { 0xFF000080u, 0xFF0000FFu } }, { L"wizard-header", { 0xFF00FFFFu, 0xFF00FFFFu } } };
    for (const auto &w : wizards) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(w.stem)));
        std::wstring glassPath = out + L"\\" + w.stem + L"-glass.png";
        std::wstring plainPath = out + L"\\" + w.stem + L"-plain.png";
        glasstest::Pixels glass = LoadPng(glassPath);
        glasstest::Pixels plain = LoadPng(plainPath);
        ASSERT_FALSE(plain.Empty());
        // Equal sizes let the loop below index both pictures with one counter.
        ASSERT_EQ(glass.data.size(), plain.data.size());
        size_t shown = 0, lost = 0;
        for (size_t i = 0; i < plain.data.size(); ++i) {
            // The plain picture decides which pixels matter. If it has 0xFF000080 at some index
            // and the glass picture has anything else there, even 0xFF000081, that pixel is lost.
            if (plain.data[i] != w.colours[0] && plain.data[i] != w.colours[1])
                continue;
            shown++;
            lost += glass.data[i] != plain.data[i];
        }
        // Without this minimum, a picture missing from the plain page would give zero lost pixels
        // and pass.
        EXPECT_GT(shown, size_t(1000));
        EXPECT_EQ(size_t(0), lost) << "of " << shown;
        // Guards the comparison above from passing merely because both pictures were taken without
        // glass. The point is three pixels in from the bottom right corner.
        EXPECT_NE(dialogFace, glass.At(glass.width - 3, glass.height - 3)) << "the wizard is not on glass";
        DeleteFileW(glassPath.c_str());
        DeleteFileW(plainPath.c_str());
    }

    std::string page = ReadText(out + L"\\index.html");
    ASSERT_FALSE(page.empty());
    // Each search starts where the previous one matched, and this position carries over to the
    // next dialog, so a row that is out of order is not found.
    size_t at = 0;
    for (const auto &d : dialogs) {
        // In order: the name, then the picture with composition on, then off.
        std::string stem;
        // The stems are plain ASCII, so narrowing each character loses nothing.
        for (const wchar_t *p = d.stem; *p; ++p)
            stem += char(*p);
        size_t name = page.find(std::string("<th>") + d.name + "</th>", at);
        ASSERT_NE(std::string::npos, name) << d.name;
        size_t glass = page.find("src=\"" + stem + "-glass.png\"", name);
        ASSERT_NE(std::string::npos, glass) << d.name;
        size_t plain = page.find("src=\"" + stem + "-plain.png\"", glass);
        ASSERT_NE(std::string::npos, plain) << d.name;
        at = plain;
    }
    for (const char *picture : { "wizard-glass.png", "wizard-plain.png", "wizard-header-glass.png" })
        EXPECT_NE(std::string::npos, page.find(std::string("src=\"") + picture + "\"")) << picture;
    EXPECT_EQ(std::string::npos, page.find("wizard-mica")) << "the wizard has no backdrop pictures";
    // The Windows 11 table: every dialog in every backdrop and mode.
    for (const char *picture : { "main-mica-dark.png", "monthcal-acrylic-light.png", "newclasses-mica-alt-dark.png" })
        EXPECT_NE(std::string::npos, page.find(std::string("src=\"") + picture + "\"")) << picture;
    DeleteFileW((out + L"\\index.html").c_str());
    // Removes the folder only if it is empty, which is why each checked file is deleted first.
    RemoveDirectoryW(out.c_str());
}

// The gallery tool's command line for the preview of the sample templates.
std::wstring SamplesThroughTheGallery(const std::wstring &out, const wchar_t *options)
{
    // The options go before the module path, and a caller may append a dialog id to the end. Every
    // caller here ends its options with "--".
    return Quoted(Tool(L"..\\testtools\\gallery\\vitrelle-gallery.exe")) + L" --preview " +
           Quoted(Tool(L"..\\preview\\vitrelle-preview.exe")) + L" --out " + Quoted(out) + L" " + options + L" " +
           Quoted(Tool(L"..\\preview\\previewsamples.dll"));
}

TEST(Gallery, PreviewSnapshotsTheDialogOrPassesThePreviewsFailureOn)
{
    std::wstring out = OutputFolder(L"vitrelle_preview_");
    std::wstring command = SamplesThroughTheGallery(out, L"--");

    // Named by module and dialog: another module's dialog 100 keeps its own.
    EXPECT_EQ(0, RunCommand(command + L" 100"));
    for (const wchar_t *name : { L"\\previewsamples.dll-100-glass.png", L"\\previewsamples.dll-100-plain.png" }) {
        glasstest::Pixels picture = LoadPng(out + name);
        EXPECT_FALSE(picture.Empty()) << name;
        DeleteFileW((out + name).c_str());
    }

    // The preview's own exit code must come through the gallery tool unchanged, and no glass
    // picture may be left for the failed dialog.
    EXPECT_EQ(PREVIEW_EXIT_UNKNOWN_CLASS, RunCommand(command + L" 200"));
    EXPECT_FALSE(Exists(out + L"\\previewsamples.dll-200-glass.png"));

    // With a backdrop and a mode: one picture named by them, no pair.
    EXPECT_EQ(0, RunCommand(SamplesThroughTheGallery(out, L"--backdrop mica --mode dark --") + L" 100"));
    std::wstring material = out + L"\\previewsamples.dll-100-mica-dark.png";
    glasstest::Pixels picture = LoadPng(material);
    EXPECT_FALSE(picture.Empty());
    // Meaningful only because the pair from the first run was deleted above; otherwise the old
    // file would still be found.
    EXPECT_FALSE(Exists(out + L"\\previewsamples.dll-100-glass.png"));
    DeleteFileW(material.c_str());
    RemoveDirectoryW(out.c_str());
}

TEST(Gallery, EveryDialogOfAModuleOnOnePageWithEachFailureNamed)
{
    std::wstring out = OutputFolder(L"vitrelle_preview_all_");
    std::wstring command = SamplesThroughTheGallery(out, L"--all --");
    // The samples hold dialogs that cannot be shown (an unknown class, a
    // damaged template): the others are pictured all the same.
    EXPECT_EQ(6, RunCommand(command));
    std::string page = ReadText(out + L"\\previewsamples.dll.html");
    ASSERT_FALSE(page.empty());
    // The ids as they appear in both file names and page rows; a dialog may be known by number or
    // by name. The flag says whether pictures are expected.
    struct {
        const char *id;
        bool pictured;
    } const dialogs[] = { { "100", true }, { "SAMPLE_NAMED", true }, { "300", true }, { "200", false },
                          { "400", false } };
    for (const auto &d : dialogs) {
        SCOPED_TRACE(d.id);
        // Widens the ASCII id character by character through the iterator constructor.
        std::wstring stem = out + L"\\previewsamples.dll-" + std::wstring(d.id, d.id + strlen(d.id));
        EXPECT_EQ(d.pictured, Exists(stem + L"-glass.png"));
        EXPECT_EQ(d.pictured, Exists(stem + L"-plain.png"));
        std::string row = std::string("<tr><th>") + d.id + "</th>";
        size_t at = page.find(row);
        ASSERT_NE(std::string::npos, at);
        // Cut at the end of this dialog's row, so that a picture or failure text in a later row
        // cannot satisfy the checks below.
        std::string rest = page.substr(at, page.find("</tr>", at) - at);
        EXPECT_EQ(d.pictured, rest.find("-glass.png") != std::string::npos) << rest;
        // A row carries either its picture or the failure text, not both and not neither.
        EXPECT_EQ(!d.pictured, rest.find("not pictured: the preview ended with exit code") != std::string::npos)
            << rest;
        // For a dialog that was not pictured there is nothing to delete; the call fails and the
        // result is ignored.
        DeleteFileW((stem + L"-glass.png").c_str());
        DeleteFileW((stem + L"-plain.png").c_str());
    }
    DeleteFileW((out + L"\\previewsamples.dll.html").c_str());
    RemoveDirectoryW(out.c_str());
}

}  // namespace
