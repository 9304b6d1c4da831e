// Shared by the renderer tests: GDI+ started for the test program, a fixture
// that owns glass test dialogs on the shared desktop, reference prints and
// alpha checks.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "glasstest.h"

namespace rendertest {

// The library's GDI+ helpers need GDI+ started by the program, as the
// application does: every test program that includes this header starts it.
::testing::Environment *NewGdiplusEnvironment();
inline ::testing::Environment *const g_gdiplus = ::testing::AddGlobalTestEnvironment(NewGdiplusEnvironment());

// Test programs run side by side on one display: each program's dialogs
// stand in a place of their own. flags are added to SetWindowPos's.
void PlaceInOwnSlot(HWND dialog, UINT flags = 0);

// Repaints the window with its frame and children and lets posted work finish.
void Repaint(HWND window);

// What the control prints of itself (WM_PRINTCLIENT with printFlags) into a
// 32-bit top-down surface of its client size filled with fill (0xAARRGGBB).
// With makeOpaque every alpha is then set to 255; with eraseFirst the
// control gets WM_ERASEBKGND on the surface before the print.
glasstest::Pixels PrintClient(HWND control, UINT32 fill, LPARAM printFlags, bool makeOpaque,
                              bool eraseFirst = false);

// Where text drawn by GDI in font on one line from x = 0 covers a pixel at
// least half: black on white, as a plain control draws it, or white on
// black, as the testbed's composited text takes its coverage. Wine's
// anti-aliasing is not the same both ways round (DejaVu Sans at 8 points:
// "Read the " covers 31 columns black on white, 39 white on black); the
// small sizes of the testbed's Tahoma are bitmaps and the same either way.
struct HalfCoveredText {
    int columns;       // columns with such a pixel
    int first, last;   // the first and last of them, -1 when none
};
HalfCoveredText HalfCoveredInk(HFONT font, const wchar_t *text, bool whiteOnBlack);

size_t CountAlphaAbove(const glasstest::Pixels &pixels, BYTE alpha);
bool AllOpaque(const glasstest::Pixels &pixels);
bool AllClear(const glasstest::Pixels &pixels);

// A fixture for controls on glass dialogs. Their look depends on the shared
// cursor and foreground: a test that moves the cursor or needs the focus to
// stay put holds ctest's resource lock "desktop" (tests/CMakeLists.txt).
// Each test starts and ends with the testbed reset and the cursor out of
// this program's screen slot.
class GlassDialogTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The dialog is destroyed in TearDown, if still there.
    HWND Own(HWND dialog);
    static void Close(HWND dialog);

    // Moves the cursor away from every dialog of this program (out of its
    // screen slot), so that nothing paints hot; a cursor elsewhere, which
    // another program's test may be using, stays where it is.
    static void ParkCursor();

    // Repaints the control's dialog and reads the control back.
    static glasstest::Pixels Painted(HWND control);

    // Painted while control holds the focus. Test programs run side by side,
    // and a window of another one may take the activation at any pump: the
    // paint and the read-back happen without pumping, and are taken again
    // until the focus stayed put through both.
    static glasstest::Pixels PaintedWithFocus(HWND control);

    // The pixels of control id painted on a dialog the library never saw
    // (composition on) and on a glass dialog with composition off.
    // make(glass) builds either dialog with everything in place; both are
    // closed after. When a window of another test program took the
    // activation meanwhile, both are taken again (a difference of the
    // library's making stays in every attempt).
    void CaptureWithAndWithoutLibrary(int id, const std::function<HWND(bool glass)> &make,
                                      glasstest::Pixels *plain, glasstest::Pixels *glass);

private:
    std::vector<HWND> m_dialogs;
};

}  // namespace rendertest
