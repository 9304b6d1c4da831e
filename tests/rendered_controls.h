// Shared by the tests of the list box, list view and header, tree view and
// trackbar renderers: the glass-dialog fixture with their dialogs, the
// composition-off pass-through check and pixel helpers.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <vector>

#include "aerosubc.h"
#include "glasstest.h"
#include "rendertest.h"

namespace rendered {

// One message sent to a control, for tables of cases.
struct SentMessage {
    const char *name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class RenderedControlTest : public rendertest::GlassDialogTest {
protected:
    HWND Dialog(const std::vector<glasstest::ControlSpec> &controls)
    {
        glasstest::DialogSpec spec;
        spec.cx = 240;
        spec.cy = 160;
        // Shown without the activation, so that no control holds the focus
        // unless a test gives it: a focused control repaints itself directly
        // when a window of another test program takes the activation.
        spec.style &= ~WS_VISIBLE;
        HWND dialog = Own(glasstest::CreateTestDialog(controls, spec));
        if (!dialog) {
            ADD_FAILURE() << "CreateTestDialog failed, error " << GetLastError();
            return NULL;
        }
        // Some tests move the shared cursor onto their controls.
        rendertest::PlaceInOwnSlot(dialog, SWP_NOACTIVATE | SWP_SHOWWINDOW);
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
        GlassDialogTest::CaptureWithAndWithoutLibrary(
            id,
            [&](bool onGlass) {
                HWND dialog = Dialog(withButton);
                if (dialog && prepare)
                    prepare(GetDlgItem(dialog, id));
                if (dialog && onGlass)
                    MakeGlass(dialog);
                // Neither capture has the focus, nor the cursor over it.
                SetFocus(GetDlgItem(dialog, IDOK));
                ParkCursor();
                return dialog;
            },
            plain, glass);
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
};

// What the control prints of itself (WM_PRINTCLIENT, as the opaque
// repaint asks for it) over white, made opaque: how it must look on glass.
inline glasstest::Pixels PrintedOverWhite(HWND control)
{
    return rendertest::PrintClient(control, 0x00FFFFFF,
                                   PRF_CHECKVISIBLE | PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND, true);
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

using rendertest::AllOpaque;

// Pixels with alpha 0: clear glass.
inline size_t ClearPixels(const glasstest::Pixels &pixels)
{
    return pixels.data.size() - rendertest::CountAlphaAbove(pixels, 0);
}

// Pixels of glass that are not plain's colour made opaque (and 1 more when
// the sizes differ): glass shows the plain control's own drawing, opaque.
inline size_t DifferFromOpaque(const glasstest::Pixels &glass, const glasstest::Pixels &plain)
{
    size_t differ = glass.data.size() != plain.data.size() ? 1 : 0;
    for (size_t i = 0; i < glass.data.size() && i < plain.data.size(); i++)
        differ += glass.data[i] != (plain.data[i] | 0xFF000000u);
    return differ;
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
