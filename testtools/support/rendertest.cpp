/*
 * Turns what controls paint into pixel arrays that tests can compare or check for alpha. Pixels
 * come either from a control asked to print into a memory bitmap, or from a dialog repainted on
 * screen and read back through glasstest. The fixture brackets each test with a testbed reset and
 * a parked cursor, and destroys in TearDown the dialogs that were passed to Own.
 */
#include "rendertest.h"

#include <commctrl.h>
#include <objidl.h>
#include <algorithm>
#include <gdiplus.h>

#include "readback.h"

namespace rendertest {

namespace {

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

}  // namespace

::testing::Environment *NewGdiplusEnvironment()
{
    // googletest owns a registered environment and deletes it, so nothing here does.
    return new GdiplusEnvironment;
}

void GlassDialogTest::ParkCursor()
{
    glasstest::MoveCursorOutOfReservedSlot();
}

void PlaceInOwnSlot(HWND dialog, UINT flags)
{
    glasstest::PlaceInReservedSlot(dialog, 0, 0, flags);
}

void Repaint(HWND window)
{
    // RDW_UPDATENOW paints before the call returns; the pump afterwards is for messages that the
    // painting posted.
    RedrawWindow(window, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    glasstest::PumpUntilIdle();
}

glasstest::Pixels GlassDialogTest::Painted(HWND control)
{
    Repaint(GetAncestor(control, GA_ROOT));
    return glasstest::CaptureControl(control);
}

glasstest::Pixels PrintClient(HWND control, UINT32 fill, LPARAM printFlags, bool makeOpaque, bool eraseFirst)
{
    glasstest::Pixels pixels;
    RECT client;
    GetClientRect(control, &client);
    HDC dc = CreateCompatibleDC(NULL);
    UINT32 *data = NULL;
    HBITMAP bitmap = dc ? CreateTopDownDib(dc, client.right, client.bottom, &data) : NULL;
    if (!bitmap) {
        if (dc)
            DeleteDC(dc);
        return pixels;
    }
    HGDIOBJ old = SelectObject(dc, bitmap);
    size_t count = size_t(client.right) * size_t(client.bottom);
    std::fill(data, data + count, fill);
    if (eraseFirst)
        SendMessageW(control, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), printFlags);
    // GDI may batch drawing calls, so they must be flushed before the bitmap's memory is read
    // directly.
    GdiFlush();
    pixels.width = client.right;
    pixels.height = client.bottom;
    pixels.data.assign(data, data + count);
    if (makeOpaque) {
        for (UINT32 &pixel : pixels.data)
            pixel |= 0xFF000000u;
    }
    // A bitmap still selected into a device context cannot be deleted, hence the old one goes back
    // first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return pixels;
}

size_t CountAlphaAbove(const glasstest::Pixels &pixels, BYTE alpha)
{
    size_t count = 0;
    // The comparison is strict and adds 0 or 1: with alpha 254 only fully opaque pixels count,
    // with alpha 0 every pixel that is not fully clear.
    for (UINT32 pixel : pixels.data)
        count += (pixel >> 24) > alpha;
    return count;
}

bool AllOpaque(const glasstest::Pixels &pixels)
{
    // Empty pixels fail here and in AllClear, so a print that got no bitmap passes neither check.
    return !pixels.Empty() && CountAlphaAbove(pixels, 254) == pixels.data.size();
}

HalfCoveredText HalfCoveredInk(HFONT font, const wchar_t *text, bool whiteOnBlack)
{
    HalfCoveredText ink = {0, -1, -1};
    const int W = 600, H = 60;
    UINT32 *pixels = NULL;
    HDC dc = CreateCompatibleDC(NULL);
    HBITMAP bitmap = dc ? CreateTopDownDib(dc, W, H, &pixels) : NULL;
    if (!bitmap) {
        if (dc)
            DeleteDC(dc);
        return ink;
    }
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HGDIOBJ oldFont = SelectObject(dc, font);
    std::fill(pixels, pixels + W * H, whiteOnBlack ? 0u : 0xFFFFFFu);
    SetTextColor(dc, whiteOnBlack ? RGB(255, 255, 255) : RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    RECT all = {0, 0, W, H};
    DrawTextW(dc, text, -1, &all, DT_SINGLELINE | DT_NOPREFIX | DT_LEFT | DT_TOP);
    GdiFlush();
    for (int x = 0; x < W; x++) {
        bool any = false;
        for (int y = 0; y < H && !any; y++) {
            int red = int((pixels[y * W + x] >> 16) & 0xFF);
            // Coverage is the red value's distance from the background. Black on white, red 127
            // gives 255 - 127 = 128, doubled 256, and counts; red 128 gives 127, doubled 254, and
            // does not.
            any = 2 * (whiteOnBlack ? red : 255 - red) >= 255;
        }
        if (any) {
            // Gaps between letters are not counted, so columns can be less than last - first + 1.
            ink.columns++;
            if (ink.first < 0)
                ink.first = x;
            ink.last = x;
        }
    }
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return ink;
}

bool AllClear(const glasstest::Pixels &pixels)
{
    return !pixels.Empty() && CountAlphaAbove(pixels, 0) == 0;
}

void GlassDialogTest::SetUp()
{
    INITCOMMONCONTROLSEX init = { sizeof(init), ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_INTERNET_CLASSES };
    InitCommonControlsEx(&init);
    glasstest::ResetTestbed();
    ParkCursor();
}

void GlassDialogTest::TearDown()
{
    for (HWND dialog : m_dialogs) {
        // Close leaves the handle in m_dialogs, so a listed dialog may already be gone.
        if (IsWindow(dialog))
            DestroyWindow(dialog);
    }
    glasstest::PumpUntilIdle();
    glasstest::ResetTestbed();
    ParkCursor();
}

HWND GlassDialogTest::Own(HWND dialog)
{
    if (dialog)
        m_dialogs.push_back(dialog);
    return dialog;
}

void GlassDialogTest::Close(HWND dialog)
{
    DestroyWindow(dialog);
    glasstest::PumpUntilIdle();
}

glasstest::Pixels GlassDialogTest::PaintedWithFocus(HWND control)
{
    HWND dialog = GetAncestor(control, GA_ROOT);
    glasstest::KeepFocusOutOfDialog(dialog, false);
    for (int attempt = 0; attempt < 40; attempt++) {
        SetForegroundWindow(dialog);
        SetFocus(control);
        if (GetFocus() == control) {
            // Repaint is not used here because it pumps, which could let the focus move before the
            // capture.
            RedrawWindow(dialog, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
            glasstest::Pixels pixels = glasstest::CaptureControl(control);
            if (GetFocus() == control)
                return pixels;
        }
        glasstest::PumpFor(50);
    }
    // This failure does not end the test; the caller goes on with default-constructed pixels.
    ADD_FAILURE() << "the control could not keep the focus";
    return glasstest::Pixels();
}

void GlassDialogTest::CaptureWithAndWithoutLibrary(int id, const std::function<HWND(bool glass)> &make,
                                                   glasstest::Pixels *plain, glasstest::Pixels *glass)
{
    for (int attempt = 0; attempt < 3; attempt++) {
        for (bool onGlass : { false, true }) {
            // A failed assertion returns only from this function, so the caller still runs and may
            // find the outputs unfilled.
            ASSERT_TRUE(glasstest::SetComposition(onGlass ? FALSE : TRUE));
            HWND dialog = make(onGlass);
            ASSERT_TRUE(dialog);
            *(onGlass ? glass : plain) = Painted(GetDlgItem(dialog, id));
            Close(dialog);
        }
        // Unequal pairs are retaken up to three times; the last pair stays in the outputs and the
        // caller judges the difference.
        if (plain->data == glass->data)
            break;
    }
}

}  // namespace rendertest
