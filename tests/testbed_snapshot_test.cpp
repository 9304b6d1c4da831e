// Glass snapshots: a window's pixels read back with alpha and composed as
// the desktop would, premultiplied over the glass backdrop inside the
// window's glass, as painted elsewhere.
#include <gtest/gtest.h>

#include "glasstest.h"

#include <gdiplus.h>
#include <vssym32.h>

#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include <vector>

namespace {

#define UX(name) GLASSTEST_UX(name)

typedef HRESULT(WINAPI *ExtendFn)(HWND, const MARGINS *);

HRESULT ExtendFrame(HWND window, const MARGINS &margins)
{
    // The function is looked up by name in the dwmapi.dll already loaded: GetModuleHandleW neither
    // loads the module nor adds a reference. Where the module or the export is absent, the caller
    // gets E_NOTIMPL instead of a call through NULL.
    HMODULE dwm = GetModuleHandleW(L"dwmapi.dll");
    ExtendFn extend = dwm ? reinterpret_cast<ExtendFn>(reinterpret_cast<void (*)()>(
                                GetProcAddress(dwm, "DwmExtendFrameIntoClientArea")))
                          : NULL;
    return extend ? extend(window, &margins) : E_NOTIMPL;
}

const RECT HALF_RED = { 10, 10, 70, 40 };    // GDI+ fill 0x80FF0000
const RECT TEXT_RECT = { 10, 50, 190, 90 };  // composited text with glow
// Four times -1 makes the whole client area glass. GlassDialogProc reads this at each WM_PAINT, so
// a test that changes it must have the dialog repainted before the new margins count; TearDown
// puts -1 back for the next test.
MARGINS g_margins = { -1, -1, -1, -1 };

// A glass dialog as the library paints one: frame extended at every paint,
// the client cleared to transparent black in a buffered paint, then drawn
// with alpha.
INT_PTR CALLBACK GlassDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG)
        return TRUE;
    // Closing the dialog arrives here as IDCANCEL, since the dialog manager turns WM_CLOSE into
    // that command. The window is destroyed rather than ended, as it is modeless, and
    // ChildShowsGlassUntilClosed waits for just that disappearance.
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        DestroyWindow(dialog);
        return TRUE;
    }
    if (message != WM_PAINT)
        return FALSE;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(dialog, &ps);
    ExtendFrame(dialog, g_margins);
    RECT client;
    GetClientRect(dialog, &client);
    HDC buffer = NULL;
    HPAINTBUFFER paint = UX(BeginBufferedPaint)(dc, &client, BPBF_TOPDOWNDIB, NULL, &buffer);
    if (paint) {
        // These two calls leave the buffer at 0x00000000, clear glass, and must come before the
        // drawing below: the blit would wipe it, and setting alpha 0 over the entire buffer would
        // take away the alpha of the rectangle and the text.
        PatBlt(buffer, 0, 0, client.right, client.bottom, BLACKNESS);
        UX(BufferedPaintSetAlpha)(paint, NULL, 0);

        Gdiplus::GpGraphics *graphics = NULL;
        Gdiplus::GpSolidFill *brush = NULL;
        Gdiplus::DllExports::GdipCreateFromHDC(buffer, &graphics);
        // GDI+ takes the colour with straight alpha, 0x80 over full red, and blends it into the
        // cleared buffer. What remains there is red times alpha, 255 * 128 / 255 = 128, the
        // 0x80800000 that the first test reads back.
        Gdiplus::DllExports::GdipCreateSolidFill(0x80FF0000, &brush);
        Gdiplus::DllExports::GdipFillRectangleI(graphics, brush, HALF_RED.left, HALF_RED.top,
                                                HALF_RED.right - HALF_RED.left, HALF_RED.bottom - HALF_RED.top);
        Gdiplus::DllExports::GdipDeleteBrush(brush);
        Gdiplus::DllExports::GdipDeleteGraphics(graphics);

        HTHEME theme = UX(OpenThemeData)(dialog, L"CompositedWindow::Window");
        // Without the theme the dialog still paints its rectangle but no text, and the glyph count
        // of the first test then fails. The font is deselected before DeleteObject, because a font
        // should not be deleted while a DC still has it selected.
        if (theme) {
            DTTOPTS options = {};
            options.dwSize = sizeof(options);
            options.dwFlags = DTT_COMPOSITED | DTT_GLOWSIZE;
            options.iGlowSize = 10;
            HFONT font = CreateFontW(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
            HGDIOBJ old = SelectObject(buffer, font);
            RECT r = TEXT_RECT;
            UX(DrawThemeTextEx)(theme, buffer, 0, 0, L"Text on glass", -1, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                                &r, &options);
            SelectObject(buffer, old);
            DeleteObject(font);
            UX(CloseThemeData)(theme);
        }
        UX(EndBufferedPaint)(paint, TRUE);
    }
    EndPaint(dialog, &ps);
    return TRUE;
}

class TestbedSnapshot : public ::testing::Test {
protected:
    // The order matters: the dialog's first paint already uses GDI+ and buffered painting, so both
    // are started before CreateTestDialog. A failed ASSERT here skips the test body, yet TearDown
    // still runs, which is why it checks for a dialog that was not created. The client's screen
    // origin is read last, once the dialog stands in its place.
    void SetUp() override
    {
        ASSERT_TRUE(glasstest::TestbedPresent());
        glasstest::ResetTestbed();
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(Gdiplus::Ok, Gdiplus::GdiplusStartup(&m_token, &input, NULL));
        ASSERT_EQ(S_OK, UX(BufferedPaintInit)());
        glasstest::DialogSpec spec;
        spec.cx = 140;
        spec.cy = 70;
        m_dialog = glasstest::CreateTestDialog({}, spec, GlassDialogProc);
        ASSERT_TRUE(m_dialog);
        glasstest::RepaintAndCapture(m_dialog);
        POINT origin = { 0, 0 };
        ClientToScreen(m_dialog, &origin);
        m_origin = origin;
    }
    void TearDown() override
    {
        if (m_dialog)
            DestroyWindow(m_dialog);
        UX(BufferedPaintUnInit)();
        Gdiplus::GdiplusShutdown(m_token);
        g_margins = { -1, -1, -1, -1 };
        glasstest::ResetTestbed();
    }
    // The backdrop is addressed by screen position, captured pixels by client position. Adding
    // m_origin joins the two, so the dialog must not move between SetUp and the comparison.
    UINT32 Backdrop(int x, int y) const { return glasstest::BackdropPixel(m_origin.x + x, m_origin.y + y); }

    ULONG_PTR m_token = 0;
    HWND m_dialog = NULL;
    POINT m_origin = { 0, 0 };
};

int Channel(UINT32 p, int shift)
{
    return int((p >> shift) & 0xFF);
}

// What the desktop shows for a premultiplied pixel over the backdrop.
UINT32 Over(UINT32 pixel, UINT32 backdrop)
{
    int a = Channel(pixel, 24);
    UINT32 out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        // Premultiplied source over an opaque backdrop, with 127 added to round to nearest.
        // Channel 128 at alpha 128 over a backdrop channel of 200 gives 128 + (200 * 127 + 127) /
        // 255 = 128 + 100 = 228. The clamp keeps a sum above 255 from spilling into the next
        // channel.
        int v = Channel(pixel, shift) + (Channel(backdrop, shift) * (255 - a) + 127) / 255;
        out |= UINT32(v > 255 ? 255 : v) << shift;
    }
    return out;
}

TEST_F(TestbedSnapshot, GlassShowsTheBackdropThroughWhatIsPainted)
{
    glasstest::Pixels captured;
    glasstest::Pixels composed = glasstest::ComposeGlass(m_dialog, &captured);
    ASSERT_FALSE(composed.Empty());
    ASSERT_EQ(captured.width, composed.width);

    // The half-transparent rectangle: read back premultiplied, then blended.
    int cx = (HALF_RED.left + HALF_RED.right) / 2, cy = (HALF_RED.top + HALF_RED.bottom) / 2;
    EXPECT_EQ(0x80800000u, captured.At(cx, cy));
    EXPECT_EQ(Over(captured.At(cx, cy), Backdrop(cx, cy)), composed.At(cx, cy));
    EXPECT_NE(Backdrop(cx, cy), composed.At(cx, cy));
    EXPECT_GT(Channel(composed.At(cx, cy), 16), Channel(Backdrop(cx, cy), 16)) << "the red shows";

    // Clear glass is the backdrop itself, which is not black and not flat.
    int ex = composed.width - 5, ey = 5;
    EXPECT_EQ(0u, captured.At(ex, ey));
    EXPECT_EQ(Backdrop(ex, ey), composed.At(ex, ey));
    EXPECT_NE(0xFF000000u, composed.At(ex, ey));
    int differing = 0;
    for (int x = 0; x < composed.width; x += 8)
        differing += composed.At(x, composed.height - 2) != composed.At(0, composed.height - 2);
    EXPECT_GT(differing, 3) << "the backdrop is a blurred picture, not a flat colour";

    // The text: opaque glyphs in the class's colour (black), light glow.
    int glyphs = 0, glowing = 0;
    for (int y = TEXT_RECT.top; y < TEXT_RECT.bottom; ++y)
        for (int x = TEXT_RECT.left; x < TEXT_RECT.right; ++x) {
            UINT32 c = captured.At(x, y);
            UINT32 shown = composed.At(x, y);
            EXPECT_EQ(Over(c, Backdrop(x, y)), shown);
            // Sorts the text's pixels: opaque black counts as glyph, and another pixel with alpha
            // whose green ends up lighter than the backdrop's counts as glow. Anti-aliased edges
            // that darken the glass fall in neither group, so the two counts need not add up to
            // the pixels covered.
            if ((c >> 24) == 255 && (c & 0xFFFFFF) == 0)
                ++glyphs;
            else if ((c >> 24) > 0 && Channel(shown, 8) > Channel(Backdrop(x, y), 8))
                ++glowing;
        }
    EXPECT_GT(glyphs, 50);
    EXPECT_GT(glowing, 200) << "the glow lightens the glass around the text";
}

TEST_F(TestbedSnapshot, OutsideTheGlassPixelsShowAsPainted)
{
    // Glass only in a band of 20 pixels at the top.
    g_margins = { 0, 0, 20, 0 };
    // The new margins reach the window in this repaint, where GlassDialogProc extends the frame
    // again. Column 40 then crosses the red rectangle, rows 10 to 39, both inside the band at row
    // 15 and below it at row 30, where 0x80800000 should appear as 0xFF800000: alpha forced to
    // opaque, colour as stored.
    glasstest::RepaintAndCapture(m_dialog);
    glasstest::Pixels captured;
    glasstest::Pixels composed = glasstest::ComposeGlass(m_dialog, &captured);
    ASSERT_FALSE(composed.Empty());
    int x = (HALF_RED.left + HALF_RED.right) / 2;
    EXPECT_EQ(Over(captured.At(x, 15), Backdrop(x, 15)), composed.At(x, 15)) << "inside the band: glass";
    EXPECT_EQ(captured.At(x, 30) | 0xFF000000u, composed.At(x, 30)) << "below it: as painted";
    EXPECT_EQ(0xFF000000u, composed.At(composed.width - 5, 60)) << "cleared black shows black off the glass";

    // Without composition nothing is glass.
    ASSERT_TRUE(glasstest::SetComposition(FALSE));
    composed = glasstest::ComposeGlass(m_dialog, &captured);
    ASSERT_FALSE(composed.Empty());
    int glass = 0;
    // With composition off, the composed picture must be the captured one with alpha forced to
    // 255, so a single pixel still blended with the backdrop fails the test.
    for (size_t i = 0; i < composed.data.size(); ++i)
        glass += composed.data[i] != (captured.data[i] | 0xFF000000u);
    EXPECT_EQ(0, glass);
}

TEST_F(TestbedSnapshot, WritesThePngAndTheRawPixels)
{
    WCHAR directory[MAX_PATH], png[MAX_PATH], raw[MAX_PATH];
    GetTempPathW(MAX_PATH, directory);
    // VITRELLE_SNAPSHOT_DIR keeps the picture for a look.
    WCHAR keep[MAX_PATH];
    bool keepIt = GetEnvironmentVariableW(L"VITRELLE_SNAPSHOT_DIR", keep, MAX_PATH) > 0;
    // GetTempPathW returns its path with a trailing backslash, so the raw file's name is joined
    // without one; the PNG's format brings its own, because a directory taken from the environment
    // may lack it. The process id in the raw name keeps test processes running side by side from
    // sharing that file.
    swprintf(png, MAX_PATH, L"%ls\\testbed-glass.png", keepIt ? keep : directory);
    swprintf(raw, MAX_PATH, L"%lsvitrelle_glass_%lu.raw", directory, static_cast<unsigned long>(GetCurrentProcessId()));
    ASSERT_TRUE(glasstest::SnapshotWindow(m_dialog, png, raw)) << GetLastError();

    glasstest::Pixels composed = glasstest::ComposeGlass(m_dialog);
    ASSERT_FALSE(composed.Empty());
    std::vector<UINT32> written = glasstest::ReadRawPixels(raw, true);
    ASSERT_EQ(composed.data.size(), written.size());
    EXPECT_TRUE(written == composed.data);

    FILE *file = _wfopen(png, L"rb");
    ASSERT_TRUE(file);
    unsigned char signature[8] = {};
    EXPECT_EQ(8u, fread(signature, 1, 8, file));
    fclose(file);
    if (!keepIt)
        DeleteFileW(png);
    const unsigned char expected[8] = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };
    EXPECT_EQ(0, memcmp(signature, expected, 8));
}

// ---- From another process, as the main job's screenshots are taken ------

const wchar_t CHILD_FILTER[] = L"TestbedSnapshot.ChildShowsGlassUntilClosed";

TEST_F(TestbedSnapshot, ChildShowsGlassUntilClosed)
{
    if (!glasstest::IsTestChild(CHILD_FILTER))
        GTEST_SKIP() << "runs under the snapshot tool, started by AnotherProcessAsksTheProgramForItsSnapshot";
    // Pumping lets the dialog serve its messages while the tool works on it, among them the close
    // that destroys it. After 30 seconds the wait gives up and the expectation below fails.
    glasstest::PumpUntil([this] { return !IsWindow(m_dialog); }, 30000);
    EXPECT_FALSE(IsWindow(m_dialog)) << "the snapshot tool closes the window";
    // On the passing path the window is gone by now. Clearing the handle keeps TearDown from
    // destroying it a second time, or another window that has been given the same handle value.
    m_dialog = NULL;
}

TEST_F(TestbedSnapshot, AnotherProcessAsksTheProgramForItsSnapshot)
{
    WCHAR self[MAX_PATH], tool[MAX_PATH], directory[MAX_PATH], raw[MAX_PATH];
    ASSERT_TRUE(GetModuleFileNameW(NULL, self, MAX_PATH));
    // The build puts the tool at testtools/snapshot beside tests/.
    swprintf(tool, MAX_PATH, L"%ls", self);
    *wcsrchr(tool, L'\\') = 0;
    wcscat(tool, L"\\..\\testtools\\snapshot\\vitrelle-snapshot.exe");
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(tool)) << "snapshot tool not built";
    GetTempPathW(MAX_PATH, directory);
    swprintf(raw, MAX_PATH, L"%lsvitrelle_remote_%lu.raw", directory, static_cast<unsigned long>(GetCurrentProcessId()));

    WCHAR command[3 * MAX_PATH + 200];
    swprintf(command, sizeof(command) / sizeof(command[0]),
             L"\"%ls\" --raw \"%ls\" -- \"%ls\" --gtest_filter=%ls", tool, raw, self, CHILD_FILTER);
    // The variables are set in this process because CreateProcessW, given no environment block,
    // hands its own on to the tool, from which the test executable can inherit them in turn. They
    // are removed right after the start and before the ASSERT, so that a failed start does not
    // leave this process marked as a child.
    SetEnvironmentVariableW(L"VITRELLE_TESTBED_CHILD", CHILD_FILTER);
    // The child's dialog stands where ours does, over the same backdrop.
    WCHAR slot[16];
    swprintf(slot, 16, L"%d", glasstest::ReservedScreenSlotIndex());
    SetEnvironmentVariableW(L"VITRELLE_TEST_SCREEN_SLOT", slot);
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    BOOL started = CreateProcessW(tool, command, NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi);
    SetEnvironmentVariableW(L"VITRELLE_TESTBED_CHILD", NULL);
    SetEnvironmentVariableW(L"VITRELLE_TEST_SCREEN_SLOT", NULL);
    ASSERT_TRUE(started) << GetLastError();
    // A minute outlasts the 30 seconds the child test waits. If the tool still runs then,
    // GetExitCodeProcess reports STILL_ACTIVE, which is 259, and the check for 0 fails; the
    // initial 1 has the same effect should the query itself fail.
    WaitForSingleObject(pi.hProcess, 60000);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    ASSERT_EQ(0u, code);

    glasstest::Pixels ours = glasstest::ComposeGlass(m_dialog);
    ASSERT_FALSE(ours.Empty());
    std::vector<UINT32> theirs = glasstest::ReadRawPixels(raw, true);
    ASSERT_EQ(ours.data.size(), theirs.size()) << "the same dialog, the same size";
    // Composed over the backdrop at the same place: the same picture.
    int cx = (HALF_RED.left + HALF_RED.right) / 2, cy = (HALF_RED.top + HALF_RED.bottom) / 2;
    // The raw pixels lie row after row without padding, so the rectangle's centre (40, 25) is at
    // index 25 * width + 40. The second comparison takes clear glass near the right edge, where
    // the result depends on both dialogs covering the same stretch of backdrop.
    EXPECT_EQ(ours.At(cx, cy), theirs[size_t(cy) * size_t(ours.width) + size_t(cx)]);
    EXPECT_EQ(ours.At(ours.width - 5, 5), theirs[5 * size_t(ours.width) + size_t(ours.width) - 5]);
}

}  // namespace
