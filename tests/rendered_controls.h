// Shared by the tests of the list box, list view and header, tree view,
// trackbar and edit renderers: the glass-dialog fixture with their dialogs,
// the composition-off pass-through check, the comparison of a frame on glass
// with the plain control's, and pixel helpers.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <stdio.h>
#include <string>
#include <vector>

#include "aerodraw.h"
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

inline void ClearFrameAlpha(HWND control);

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

    // One thing done to a control in a frame comparison. pump: the queue is
    // emptied before the read-back, so posted redraws and pending paints run;
    // otherwise only what the step itself painted counts.
    struct FrameStep {
        const char *name;
        void (*act)(HWND control);
        bool pump;
    };

    // Runs the steps on the control (filled by prepare) on a dialog the
    // library never saw and on a glass dialog, both with composition on, and
    // expects the frame of the glass one, after each step, to compose as the
    // plain one shows it (FrameDifferences). part, when given, names the
    // window of control id whose frame is compared (and acted on).
    void ExpectFrameAsWithoutLibrary(const std::vector<glasstest::ControlSpec> &controls, int id,
                                     void (*prepare)(HWND control), const std::vector<FrameStep> &steps,
                                     HWND (*part)(HWND control) = NULL);

    // The window of control id (or part of it, when given) on a dialog the
    // library never saw and on a glass dialog, both with composition on and
    // the control filled by prepare: the pixels of glass whose composed
    // colour differs from plain's or that are not opaque as read back (-1
    // when the sizes differ).
    int ComposedDifferences(const std::vector<glasstest::ControlSpec> &controls, int id,
                            void (*prepare)(HWND control), HWND (*part)(HWND control) = NULL);

    // Steps for any control with a frame: its own paint once its frame has
    // lost its alpha, the non-client paint, a page of each scroll bar.
    static FrameStep OwnPaintStep();
    static FrameStep NonClientPaintStep();
    static FrameStep PageDownStep();
    static FrameStep PageRightStep();
};

// The parts of a control's frame, in its window coordinates: the outermost
// ring, the arrows and thumbs of its scroll bars, and the rest.
struct FramePart {
    std::string name;
    RECT rect;
};

inline std::vector<FramePart> FrameParts(HWND control)
{
    RECT window;
    GetWindowRect(control, &window);
    std::vector<FramePart> parts;
    const struct {
        LONG object;
        bool vertical;
    } bars[] = {{OBJID_VSCROLL, true}, {OBJID_HSCROLL, false}};
    for (const auto &bar : bars) {
        SCROLLBARINFO info = {};
        info.cbSize = sizeof(info);
        if (!GetScrollBarInfo(control, bar.object, &info) || (info.rgstate[0] & STATE_SYSTEM_INVISIBLE))
            continue;
        RECT r = info.rcScrollBar;
        OffsetRect(&r, -window.left, -window.top);
        int arrow = info.dxyLineButton;
        const char *side = bar.vertical ? "vertical " : "horizontal ";
        if (bar.vertical) {
            parts.push_back({std::string(side) + "first arrow", {r.left, r.top, r.right, r.top + arrow}});
            parts.push_back({std::string(side) + "last arrow", {r.left, r.bottom - arrow, r.right, r.bottom}});
            if (!(info.rgstate[3] & STATE_SYSTEM_INVISIBLE) && info.xyThumbBottom > info.xyThumbTop)
                parts.push_back({std::string(side) + "thumb",
                                 {r.left, r.top + info.xyThumbTop, r.right, r.top + info.xyThumbBottom}});
        } else {
            parts.push_back({std::string(side) + "first arrow", {r.left, r.top, r.left + arrow, r.bottom}});
            parts.push_back({std::string(side) + "last arrow", {r.right - arrow, r.top, r.right, r.bottom}});
            if (!(info.rgstate[3] & STATE_SYSTEM_INVISIBLE) && info.xyThumbBottom > info.xyThumbTop)
                parts.push_back({std::string(side) + "thumb",
                                 {r.left + info.xyThumbTop, r.top, r.left + info.xyThumbBottom, r.bottom}});
        }
    }
    return parts;
}

// A control's window rectangle as the desktop composes its dialog, and as
// read back (alpha included), with the client area and frame parts.
struct ComposedFrame {
    glasstest::Pixels composed;
    glasstest::Pixels raw;
    RECT client;
    std::vector<FramePart> parts;
};

inline ComposedFrame CaptureComposedFrame(HWND control)
{
    ComposedFrame frame;
    HWND dialog = GetParent(control);
    glasstest::Pixels raw;
    glasstest::Pixels composed = glasstest::ComposeGlass(dialog, &raw);
    RECT window;
    GetWindowRect(control, &window);
    RECT inDialog = window;
    MapWindowPoints(NULL, dialog, reinterpret_cast<POINT *>(&inDialog), 2);
    frame.composed.width = frame.raw.width = window.right - window.left;
    frame.composed.height = frame.raw.height = window.bottom - window.top;
    for (int y = 0; y < frame.raw.height; y++) {
        for (int x = 0; x < frame.raw.width; x++) {
            int dx = inDialog.left + x, dy = inDialog.top + y;
            bool inside = dx >= 0 && dy >= 0 && dx < raw.width && dy < raw.height;
            frame.composed.data.push_back(inside ? composed.At(dx, dy) : 0);
            frame.raw.data.push_back(inside ? raw.At(dx, dy) : 0);
        }
    }
    GetClientRect(control, &frame.client);
    MapWindowPoints(control, NULL, reinterpret_cast<POINT *>(&frame.client), 2);
    OffsetRect(&frame.client, -window.left, -window.top);
    frame.parts = FrameParts(control);
    return frame;
}

// For each part of the frame (the ring, each arrow and thumb, the whole
// non-client area inside the ring) the pixels of glass whose composed colour
// differs from plain's, and those not opaque as read back; empty when there
// are none.
inline std::string FrameDifferences(const ComposedFrame &plain, const ComposedFrame &glass)
{
    if (plain.raw.width != glass.raw.width || plain.raw.height != glass.raw.height || glass.raw.Empty())
        return "the controls differ in size";
    std::vector<FramePart> parts = glass.parts;
    parts.insert(parts.begin(), {"ring", {0, 0, glass.raw.width, glass.raw.height}});
    parts.push_back({"the frame inside the ring", {0, 0, glass.raw.width, glass.raw.height}});
    std::string report;
    for (size_t p = 0; p < parts.size(); p++) {
        int pixels = 0, colour = 0, transparent = 0;
        const RECT &r = parts[p].rect;
        for (int y = r.top; y < r.bottom; y++) {
            for (int x = r.left; x < r.right; x++) {
                POINT point = {x, y};
                if (x < 0 || y < 0 || x >= glass.raw.width || y >= glass.raw.height || PtInRect(&glass.client, point))
                    continue;
                bool ring = x == 0 || y == 0 || x == glass.raw.width - 1 || y == glass.raw.height - 1;
                if ((p == 0) != ring)
                    continue;
                pixels++;
                colour += ((glass.composed.At(x, y) ^ plain.composed.At(x, y)) & 0x00FFFFFF) != 0;
                transparent += glass.raw.Alpha(x, y) != 255;
            }
        }
        if (colour || transparent) {
            char line[160];
            snprintf(line, sizeof(line), "%s: %d of %d pixels composed in another colour, %d not opaque; ",
                     parts[p].name.c_str(), colour, pixels, transparent);
            report += line;
        }
    }
    return report;
}

inline RenderedControlTest::FrameStep RenderedControlTest::OwnPaintStep()
{
    return {"own paint",
            [](HWND control) {
                ClearFrameAlpha(control);
                InvalidateRect(control, NULL, TRUE);
                UpdateWindow(control);
            },
            false};
}

inline RenderedControlTest::FrameStep RenderedControlTest::NonClientPaintStep()
{
    return {"non-client paint", [](HWND control) { SendMessageW(control, WM_NCPAINT, 1, 0); }, false};
}

inline RenderedControlTest::FrameStep RenderedControlTest::PageDownStep()
{
    return {"vertical scroll", [](HWND control) { SendMessageW(control, WM_VSCROLL, SB_PAGEDOWN, 0); }, false};
}

inline RenderedControlTest::FrameStep RenderedControlTest::PageRightStep()
{
    return {"horizontal scroll", [](HWND control) { SendMessageW(control, WM_HSCROLL, SB_PAGERIGHT, 0); }, false};
}

inline void RenderedControlTest::ExpectFrameAsWithoutLibrary(const std::vector<glasstest::ControlSpec> &controls,
                                                             int id, void (*prepare)(HWND control),
                                                             const std::vector<FrameStep> &steps,
                                                             HWND (*part)(HWND control))
{
    ASSERT_TRUE(glasstest::CompositionEnabled());
    std::vector<glasstest::ControlSpec> withButton = {FocusButton()};
    withButton.insert(withButton.end(), controls.begin(), controls.end());
    std::vector<ComposedFrame> frames[2];
    bool scrollBars = false;
    for (int onGlass = 0; onGlass < 2; onGlass++) {
        HWND dialog = Dialog(withButton);
        ASSERT_TRUE(dialog);
        HWND control = GetDlgItem(dialog, id);
        if (prepare)
            prepare(control);
        if (part)
            control = part(control);
        ASSERT_TRUE(control);
        scrollBars = (GetWindowLongPtrW(control, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL)) != 0;
        if (onGlass)
            MakeGlass(dialog);
        SetFocus(GetDlgItem(dialog, IDOK));
        ParkCursor();
        rendertest::Repaint(dialog);
        for (const FrameStep &step : steps) {
            step.act(control);
            if (step.pump)
                glasstest::PumpUntilIdle();
            frames[onGlass].push_back(CaptureComposedFrame(control));
        }
        Close(dialog);
    }
    ASSERT_EQ(frames[0].size(), steps.size());
    ASSERT_EQ(frames[1].size(), steps.size());
    for (size_t i = 0; i < steps.size(); i++) {
        if (scrollBars) {
            EXPECT_FALSE(frames[1][i].parts.empty()) << steps[i].name << ": no scroll bar to compare";
        }
        EXPECT_EQ("", FrameDifferences(frames[0][i], frames[1][i])) << steps[i].name;
    }
}

inline int RenderedControlTest::ComposedDifferences(const std::vector<glasstest::ControlSpec> &controls, int id,
                                                   void (*prepare)(HWND control), HWND (*part)(HWND control))
{
    EXPECT_TRUE(glasstest::CompositionEnabled());
    std::vector<glasstest::ControlSpec> withButton = {FocusButton()};
    withButton.insert(withButton.end(), controls.begin(), controls.end());
    glasstest::Pixels composed[2], raw;
    for (int onGlass = 0; onGlass < 2; onGlass++) {
        HWND dialog = Dialog(withButton);
        HWND control = dialog ? GetDlgItem(dialog, id) : NULL;
        if (control && prepare)
            prepare(control);
        if (control && part)
            control = part(control);
        if (!control) {
            ADD_FAILURE() << "no control to compare";
            return -1;
        }
        if (onGlass)
            MakeGlass(dialog);
        SetFocus(GetDlgItem(dialog, IDOK));
        ParkCursor();
        rendertest::Repaint(dialog);
        ComposedFrame frame = CaptureComposedFrame(control);
        composed[onGlass] = frame.composed;
        raw = frame.raw;
        Close(dialog);
    }
    if (composed[0].Empty() || composed[0].data.size() != composed[1].data.size())
        return -1;
    int differ = 0;
    for (size_t i = 0; i < composed[0].data.size(); i++)
        differ += ((composed[0].data[i] ^ composed[1].data[i]) & 0x00FFFFFF) != 0 || (raw.data[i] >> 24) != 255;
    return differ;
}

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

// Pixels of the outermost ring of a capture whose colour is not rgb (the
// colour alone).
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

// Pixels of the outermost ring of a capture other than the opaque colour
// argb: the border is there, and shows on glass.
inline int RingPixelsOtherThanOpaque(const glasstest::Pixels &pixels, UINT32 argb)
{
    const UINT32 want = argb | 0xFF000000u;
    int count = 0;
    for (int x = 0; x < pixels.width; x++)
        count += (pixels.At(x, 0) != want) + (pixels.At(x, pixels.height - 1) != want);
    for (int y = 1; y < pixels.height - 1; y++)
        count += (pixels.At(0, y) != want) + (pixels.At(pixels.width - 1, y) != want);
    return count;
}

inline int RingSize(const glasstest::Pixels &pixels)
{
    return 2 * pixels.width + 2 * (pixels.height - 2);
}

// Sets alpha 0 on the control's frame as it is on screen, colours kept: what
// a frame painted with GDI looks like, so that a step must make it opaque
// again.
inline void ClearFrameAlpha(HWND control)
{
    RECT window, client;
    GetWindowRect(control, &window);
    GetClientRect(control, &client);
    MapWindowPoints(control, NULL, reinterpret_cast<POINT *>(&client), 2);
    OffsetRect(&client, -window.left, -window.top);
    int width = window.right - window.left, height = window.bottom - window.top;
    HDC dc = GetWindowDC(control);
    HDC memory = CreateCompatibleDC(dc);
    BITMAPINFO info = {};
    info.bmiHeader = {sizeof(info.bmiHeader), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void *bits = NULL;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, NULL, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, dc, 0, 0, SRCCOPY);
    GdiFlush();
    UINT32 *pixels = static_cast<UINT32 *>(bits);
    for (int i = 0; i < width * height; i++)
        pixels[i] &= 0x00FFFFFF;
    ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
    BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(control, dc);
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

// The "Edit" theme's border colour as the platform's own theme functions
// report it, opaque; black when there is no such theme. What the plain
// control draws its client edge in, found without the library's bindings.
inline UINT32 EditBorderArgb(HWND window)
{
    auto open = GLASSTEST_UX(OpenThemeData);
    auto color = GLASSTEST_UX(GetThemeColor);
    auto close = GLASSTEST_UX(CloseThemeData);
    COLORREF border = 0;
    HTHEME theme = open && color && close ? open(window, L"Edit") : NULL;
    if (theme) {
        color(theme, 5 /* EP_BACKGROUNDWITHBORDER */, 1, 3801 /* TMT_BORDERCOLOR */, &border);
        close(theme);
    }
    return 0xFF000000u | (GetRValue(border) << 16) | (GetGValue(border) << 8) | GetBValue(border);
}

}  // namespace rendered
