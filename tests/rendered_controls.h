// Shared by the tests of the list box, list view and header, tree view and
// trackbar renderers: GDI+ for the library's primitives, a fixture that owns
// its dialogs, the composition-off pass-through check and pixel helpers.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <vector>

#include "aerosubc.h"
#include "glasstest.h"
// GDI+ for the process, started for the library's primitives.
#include "renderer_fixture.h"

namespace rendered {

// One message sent to a control, for tables of cases.
struct SentMessage {
    const char *name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class RenderedControlTest : public ::testing::Test {
protected:
    // The controls' look depends on the shared cursor and foreground: the
    // whole test, clean-up included, holds the desktop. Other test programs
    // queue for it, hence the long wait.
    glasstest::DesktopLock m_desktop{240000};

    void SetUp() override
    {
        ASSERT_TRUE(m_desktop.Held()) << "the desktop stayed taken";
        INITCOMMONCONTROLSEX init = {sizeof(init), ICC_WIN95_CLASSES};
        InitCommonControlsEx(&init);
        glasstest::ResetTestbed();
        ParkCursor();
    }

    void TearDown() override
    {
        for (HWND dialog : m_dialogs) {
            if (IsWindow(dialog))
                DestroyWindow(dialog);
        }
        glasstest::PumpUntilIdle();
        glasstest::ResetTestbed();
    }

    // Away from every dialog, so that nothing paints hot.
    static void ParkCursor()
    {
        SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    }

    HWND Dialog(const std::vector<glasstest::ControlSpec> &controls)
    {
        glasstest::DialogSpec spec;
        spec.cx = 240;
        spec.cy = 160;
        HWND dialog = glasstest::CreateTestDialog(controls, spec);
        if (!dialog) {
            ADD_FAILURE() << "CreateTestDialog failed, error " << GetLastError();
            return NULL;
        }
        m_dialogs.push_back(dialog);
        // Test programs run side by side on one display, and some move the
        // shared cursor: each program's dialogs stand in a place of their own.
        DWORD slot = GetCurrentProcessId() / 4;
        SetWindowPos(dialog, NULL, 20 + int(slot % 3) * 400, 20 + int(slot / 3 % 3) * 320, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER);
        glasstest::PumpUntilIdle();
        return dialog;
    }

    // Hands a dialog to the library; the recorder, if given, is installed on
    // the control with the id first, so that it records what the library
    // passes on.
    static void MakeGlass(HWND dialog, UINT32 flags = GLASS_ALL_CONTROLS,
                          glasstest::MessageRecorder *recorder = NULL, int recordedId = 0)
    {
        if (recorder) {
            ASSERT_TRUE(recorder->Attach(GetDlgItem(dialog, recordedId)));
        }
        ASSERT_TRUE(SubclassDialogForGlass(dialog, flags, 0)) << "error " << GetLastError();
        glasstest::PumpUntilIdle();
    }

    static void Close(HWND dialog)
    {
        DestroyWindow(dialog);
        glasstest::PumpUntilIdle();
    }

    // Repaints the dialog with all its children and reads the control back.
    static glasstest::Pixels Painted(HWND control)
    {
        HWND dialog = GetAncestor(control, GA_ROOT);
        RedrawWindow(dialog, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        glasstest::PumpUntilIdle();
        return glasstest::CaptureControl(control);
    }

    // A button that takes the focus whenever its dialog is activated, so that
    // the control under test is drawn without it.
    static glasstest::ControlSpec FocusButton()
    {
        return {L"Button", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 180, 130, 50, 14, IDOK};
    }

    // The control painted on a dialog without the library, and on a glass
    // dialog with composition off. prepare fills the control in both.
    void CaptureWithAndWithoutLibrary(const std::vector<glasstest::ControlSpec> &controls, int id,
                                      void (*prepare)(HWND control), glasstest::Pixels *plain,
                                      glasstest::Pixels *glass)
    {
        std::vector<glasstest::ControlSpec> withButton = {FocusButton()};
        withButton.insert(withButton.end(), controls.begin(), controls.end());
        for (int pass = 0; pass < 2; pass++) {
            if (pass == 1) {
                ASSERT_TRUE(glasstest::SetComposition(FALSE));
            }
            HWND dialog = Dialog(withButton);
            if (prepare)
                prepare(GetDlgItem(dialog, id));
            if (pass == 1)
                MakeGlass(dialog);
            // Neither capture has the focus, nor the cursor over it.
            SetFocus(GetDlgItem(dialog, IDOK));
            ParkCursor();
            *(pass ? glass : plain) = Painted(GetDlgItem(dialog, id));
            Close(dialog);
        }
    }

    // With composition off each message reaches the control's own procedure
    // unchanged and first, and the library sends nothing of its own (no
    // printing, no painting of its own) on the way.
    static void ExpectPassedThrough(HWND control, glasstest::MessageRecorder &recorder,
                                    const std::vector<SentMessage> &messages)
    {
        ASSERT_FALSE(glasstest::CompositionEnabled());
        for (const SentMessage &sent : messages) {
            SCOPED_TRACE(sent.name);
            glasstest::PumpUntilIdle();
            recorder.Clear();
            SendMessageW(control, sent.message, sent.wParam, sent.lParam);
            ASSERT_FALSE(recorder.Messages().empty());
            const glasstest::RecordedMessage &first = recorder.Messages().front();
            EXPECT_EQ(control, first.window);
            EXPECT_EQ(sent.message, first.message);
            EXPECT_EQ(sent.wParam, first.wParam);
            EXPECT_EQ(sent.lParam, first.lParam);
            EXPECT_EQ(0u, recorder.Count(WM_PRINTCLIENT));
        }
    }

private:
    std::vector<HWND> m_dialogs;
};

// What the control prints of itself (WM_PRINTCLIENT, as the opaque
// repaint asks for it) over white, made opaque: how it must look on glass.
inline glasstest::Pixels PrintedOverWhite(HWND control)
{
    glasstest::Pixels pixels;
    RECT client;
    GetClientRect(control, &client);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = client.right;
    info.bmiHeader.biHeight = -client.bottom;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void *bits = NULL;
    HDC dc = CreateCompatibleDC(NULL);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, NULL, 0);
    if (!bitmap) {
        DeleteDC(dc);
        return pixels;
    }
    HGDIOBJ old = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, client.right, client.bottom, WHITENESS);
    SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc),
                 PRF_CHECKVISIBLE | PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
    GdiFlush();
    pixels.width = client.right;
    pixels.height = client.bottom;
    const UINT32 *p = static_cast<const UINT32 *>(bits);
    for (size_t i = 0; i < size_t(client.right) * size_t(client.bottom); i++)
        pixels.data.push_back(p[i] | 0xFF000000);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return pixels;
}

// Pixels of a that differ from b in the rows from..to (exclusive).
inline int RowsDiffer(const glasstest::Pixels &a, const glasstest::Pixels &b, int from, int to)
{
    int differ = 0;
    for (int y = from; y < to && y < a.height && y < b.height; y++) {
        for (int x = 0; x < a.width && x < b.width; x++)
            differ += a.At(x, y) != b.At(x, y);
    }
    return differ;
}

inline bool AllOpaque(const glasstest::Pixels &pixels)
{
    if (pixels.Empty())
        return false;
    for (UINT32 pixel : pixels.data) {
        if ((pixel >> 24) != 0xFF)
            return false;
    }
    return true;
}

// The pixels of a control's client area within a capture of its window
// rectangle.
inline glasstest::Pixels ClientPart(HWND control, const glasstest::Pixels &window)
{
    RECT windowRect, client;
    GetWindowRect(control, &windowRect);
    GetClientRect(control, &client);
    POINT origin = {0, 0};
    ClientToScreen(control, &origin);
    int dx = origin.x - windowRect.left;
    int dy = origin.y - windowRect.top;
    glasstest::Pixels part;
    part.width = client.right;
    part.height = client.bottom;
    for (int y = 0; y < part.height; y++) {
        for (int x = 0; x < part.width; x++)
            part.data.push_back(window.At(x + dx, y + dy));
    }
    return part;
}

// Pixels of the outermost ring of a capture whose colour is not rgb. Only
// the colour counts: GDI+ lines drawn on a window's device context read back
// without alpha under Wine.
inline int RingPixelsOtherThan(const glasstest::Pixels &pixels, UINT32 rgb)
{
    auto other = [&](int x, int y) { return ((pixels.At(x, y) ^ rgb) & 0x00FFFFFF) != 0; };
    int count = 0;
    for (int x = 0; x < pixels.width; x++)
        count += other(x, 0) + other(x, pixels.height - 1);
    for (int y = 1; y < pixels.height - 1; y++)
        count += other(0, y) + other(pixels.width - 1, y);
    return count;
}

inline int RingSize(const glasstest::Pixels &pixels)
{
    return 2 * pixels.width + 2 * (pixels.height - 2);
}

// A colour that nothing draws, painted straight onto a window: what still
// has it afterwards was not repainted.
const UINT32 kMarkerRgb = 0x00FF00FF;

inline void PaintMarker(HWND window, const RECT *rect)
{
    HDC dc = GetDC(window);
    HBRUSH brush = CreateSolidBrush(RGB(0xFF, 0x00, 0xFF));
    FillRect(dc, rect, brush);
    DeleteObject(brush);
    ReleaseDC(window, dc);
}

inline int MarkerPixels(const glasstest::Pixels &pixels)
{
    int left = 0;
    for (UINT32 pixel : pixels.data)
        left += (pixel & 0x00FFFFFF) == kMarkerRgb;
    return left;
}

// Covers a control's window rectangle in its parent with the marker, then
// repaints its frame and client area and reads it back.
inline glasstest::Pixels SmearedAndRepainted(HWND control)
{
    RECT rect;
    GetWindowRect(control, &rect);
    HWND parent = GetParent(control);
    ScreenRectToClient(parent, &rect);
    PaintMarker(parent, &rect);
    RedrawWindow(control, NULL, NULL, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    glasstest::PumpUntilIdle();
    return glasstest::CaptureControl(control);
}

// The visual style's edit-border colour, opaque, as the border helpers draw it.
inline UINT32 EditBorderArgb(HWND window)
{
    COLORREF color = 0;
    ThemeBinding theme;
    if (theme.Load()) {
        HTHEME data = theme.OpenThemeData(window, L"Edit");
        if (data) {
            theme.GetThemeColor(data, 5, 1, 3801, &color);
            theme.CloseThemeData(data);
        }
    }
    return ColorRefToArgb(color);
}

}  // namespace rendered
