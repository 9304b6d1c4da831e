// Shared by the tests of the renderers that let their control print itself
// (up-down, progress bar, date-time picker, IP address): GDI+ for the
// library's primitives, a fixture, reference prints and the composition-off
// pass-through check.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <gdiplus.h>

#include <gtest/gtest.h>

#include <vector>

#include "glass.h"
#include "glasstest.h"

namespace printed {

class GdiplusEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(Gdiplus::Ok, Gdiplus::GdiplusStartup(&m_token, &input, NULL));
    }
    void TearDown() override { Gdiplus::GdiplusShutdown(m_token); }

private:
    ULONG_PTR m_token = 0;
};

// Registered once per test program.
inline ::testing::Environment *const g_gdiplusEnvironment =
    ::testing::AddGlobalTestEnvironment(new GdiplusEnvironment);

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
    // Test programs run side by side on one display: each program's dialogs
    // stand in a place of their own.
    DWORD slot = GetCurrentProcessId() / 4;
    SetWindowPos(dialog, NULL, 20 + int(slot % 3) * 400, 20 + int(slot / 3 % 3) * 320, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetFocus(GetDlgItem(dialog, kFocusHolderId));
    glasstest::PumpUntilIdle();
    return dialog;
}

class GlassControlTest : public ::testing::Test {
protected:
    // The controls' look depends on the shared cursor and foreground: the
    // whole test, clean-up included, holds the desktop. Other test programs
    // queue for it, hence the long wait.
    glasstest::DesktopLock m_desktop{240000};

    void SetUp() override
    {
        ASSERT_TRUE(m_desktop.Held()) << "the desktop stayed taken";
        INITCOMMONCONTROLSEX init = {sizeof(init), ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_INTERNET_CLASSES};
        InitCommonControlsEx(&init);
        glasstest::ResetTestbed();
    }
    void TearDown() override
    {
        for (HWND dialog : m_dialogs) {
            if (IsWindow(dialog))
                DestroyWindow(dialog);
        }
        glasstest::PumpUntilIdle();
    }

    // A dialog holding the focus holder and the control; destroyed in TearDown.
    HWND MakeDialog(const glasstest::ControlSpec &spec)
    {
        HWND dialog = CreateDialogWith(spec);
        if (dialog)
            m_dialogs.push_back(dialog);
        return dialog;
    }

    std::vector<HWND> m_dialogs;
};

// What the control prints of itself (WM_PRINTCLIENT with printFlags) into a
// 32-bit top-down surface of its client size filled with fill (0xAARRGGBB).
// With makeOpaque every alpha is then set to 255; with eraseFirst the
// control gets WM_ERASEBKGND on the surface before the print.
inline glasstest::Pixels PrintClient(HWND control, UINT32 fill, LPARAM printFlags, bool makeOpaque,
                                     bool eraseFirst = false)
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
    info.bmiHeader.biCompression = BI_RGB;
    void *bits = NULL;
    HDC dc = CreateCompatibleDC(NULL);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, NULL, 0);
    if (!bitmap) {
        DeleteDC(dc);
        return pixels;
    }
    HGDIOBJ old = SelectObject(dc, bitmap);
    UINT32 *data = static_cast<UINT32 *>(bits);
    size_t count = size_t(client.right) * size_t(client.bottom);
    for (size_t i = 0; i < count; ++i)
        data[i] = fill;
    if (eraseFirst)
        SendMessageW(control, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), printFlags);
    GdiFlush();
    pixels.width = client.right;
    pixels.height = client.bottom;
    pixels.data.assign(data, data + count);
    if (makeOpaque) {
        for (UINT32 &pixel : pixels.data)
            pixel |= 0xFF000000u;
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return pixels;
}

// Repaints the window and its frame at once and lets posted work finish.
inline void Repaint(HWND window)
{
    RedrawWindow(window, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    glasstest::PumpUntilIdle();
}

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
