// Shared by the tests of the renderers that let their control print itself
// (up-down, progress bar, date-time picker, IP address): the glass-dialog
// fixture with a focus holder, reference prints and the composition-off
// pass-through check.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <vector>

#include "glass.h"
#include "glasstest.h"
#include "rendertest.h"

namespace printed {

// A push button that takes the keyboard focus, so that activating a test
// dialog never hands it to the control under test (its pictures would then
// depend on which process is in the foreground).
const WORD kFocusHolderId = 999;
inline glasstest::ControlSpec FocusHolderSpec()
{
    return {L"Button", L"Focus", BS_PUSHBUTTON | WS_TABSTOP, 0, 150, 125, 40, 14, kFocusHolderId};
}

// A dialog with the focus holder first, then the control.
inline HWND CreateDialogWith(const glasstest::ControlSpec &spec)
{
    HWND dialog = glasstest::CreateTestDialog({FocusHolderSpec(), spec});
    if (!dialog)
        return NULL;
    rendertest::PlaceInOwnSlot(dialog, SWP_NOACTIVATE);
    SetFocus(GetDlgItem(dialog, kFocusHolderId));
    glasstest::PumpUntilIdle();
    return dialog;
}

class GlassControlTest : public rendertest::GlassDialogTest {
protected:
    // A dialog holding the focus holder and the control; destroyed in TearDown.
    HWND MakeDialog(const glasstest::ControlSpec &spec) { return Own(CreateDialogWith(spec)); }

    // The control of a new glass dialog, filled by prepare and, with a
    // recorder, recorded from before the library came; NULL on failure.
    HWND MakeGlassControl(const glasstest::ControlSpec &spec, void (*prepare)(HWND control),
                          glasstest::MessageRecorder *recorder)
    {
        HWND dialog = MakeDialog(spec);
        if (!dialog)
            return NULL;
        HWND control = GetDlgItem(dialog, spec.id);
        prepare(control);
        if (recorder)
            recorder->Attach(control);
        if (!SubclassDialogForGlass(dialog, GLASS_ALL_CONTROLS, 0))
            return NULL;
        rendertest::Repaint(dialog);
        return control;
    }
};

using rendertest::PrintClient;
using rendertest::Repaint;

struct SentMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// With composition off, a glass dialog's control behaves as without the
// library: the library's procedure is installed, yet every message, painting
// included, reaches the control's own procedure unchanged, nothing is
// printed in its place, and it looks the same as the same control on a plain
// dialog. extraMessages are sent and must arrive as sent; prepare (may be
// NULL) gives both controls the same content.
inline void ExpectPassThroughWithCompositionOff(const glasstest::ControlSpec &spec, WNDPROC renderer,
                                                const std::vector<SentMessage> &extraMessages,
                                                void (*prepare)(HWND control))
{
    ASSERT_TRUE(glasstest::SetComposition(FALSE));

    // The reference: the same control on a dialog the library never saw.
    glasstest::Pixels plain;
    {
        HWND dialog = CreateDialogWith(spec);
        ASSERT_NE(nullptr, dialog);
        HWND control = GetDlgItem(dialog, spec.id);
        if (prepare)
            prepare(control);
        Repaint(dialog);
        plain = glasstest::CaptureControl(control);
        DestroyWindow(dialog);
        glasstest::PumpUntilIdle();
    }

    HWND dialog = CreateDialogWith(spec);
    ASSERT_NE(nullptr, dialog);
    HWND control = GetDlgItem(dialog, spec.id);
    if (prepare)
        prepare(control);
    glasstest::MessageRecorder recorder;
    ASSERT_TRUE(recorder.Attach(control));
    ASSERT_TRUE(SubclassDialogForGlass(dialog, GLASS_ALL_CONTROLS, 0));
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(renderer), GetWindowLongPtrW(control, GWLP_WNDPROC));
    glasstest::PumpUntilIdle();

    recorder.Clear();
    Repaint(dialog);
    EXPECT_TRUE(recorder.Received(WM_PAINT));
    EXPECT_TRUE(recorder.Received(WM_NCPAINT));
    EXPECT_TRUE(recorder.Received(WM_ERASEBKGND));
    EXPECT_FALSE(recorder.Received(WM_PRINTCLIENT)) << "printed although composition is off";
    glasstest::Pixels glass = glasstest::CaptureControl(control);
    ASSERT_FALSE(plain.Empty());
    ASSERT_EQ(plain.width, glass.width);
    ASSERT_EQ(plain.height, glass.height);
    EXPECT_TRUE(plain.data == glass.data) << "looks different from the control on a plain dialog";

    UINT redraw = RegisterWindowMessageW(L"VitrelleSubclassRedraw");
    std::vector<SentMessage> messages = extraMessages;
    messages.push_back({redraw, 0, 0});
    for (const SentMessage &sent : messages) {
        recorder.Clear();
        SendMessageW(control, sent.message, sent.wParam, sent.lParam);
        std::vector<glasstest::RecordedMessage> seen = recorder.Of(sent.message);
        ASSERT_EQ(1u, seen.size()) << "message 0x" << std::hex << sent.message;
        EXPECT_EQ(control, seen[0].window);
        EXPECT_EQ(sent.wParam, seen[0].wParam) << "message 0x" << std::hex << sent.message;
        EXPECT_EQ(sent.lParam, seen[0].lParam) << "message 0x" << std::hex << sent.message;
    }
    DestroyWindow(dialog);
    glasstest::PumpUntilIdle();
}

// Pixels that differ between two equally sized images.
inline size_t CountDifferences(const glasstest::Pixels &a, const glasstest::Pixels &b)
{
    size_t differences = 0;
    for (size_t i = 0; i < a.data.size() && i < b.data.size(); ++i) {
        if (a.data[i] != b.data[i])
            ++differences;
    }
    return differences;
}

}  // namespace printed
