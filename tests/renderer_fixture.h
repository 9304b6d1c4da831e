// Shared by the renderer tests of statics, buttons, edits and combo boxes:
// the glass-dialog fixture with their dialogs, recorders and pixel checks.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "aerodraw.h"
#include "aerosubc.h"
#include "glasstest.h"
#include "rendertest.h"

namespace rendertest {

// Records what enters a window's current procedure chain. Installed over the
// library (through comctl32's subclass chain), it sees every message that
// reaches the library's procedure.
class EntryRecorder {
public:
    EntryRecorder() = default;
    EntryRecorder(const EntryRecorder &) = delete;
    EntryRecorder &operator=(const EntryRecorder &) = delete;
    ~EntryRecorder()
    {
        for (HWND window : m_windows) {
            if (IsWindow(window))
                RemoveWindowSubclass(window, Proc, 1);
        }
    }

    BOOL Attach(HWND window)
    {
        if (!SetWindowSubclass(window, Proc, 1, reinterpret_cast<DWORD_PTR>(this)))
            return FALSE;
        m_windows.push_back(window);
        return TRUE;
    }
    void Clear() { m_messages.clear(); }
    const std::vector<glasstest::RecordedMessage> &Messages() const { return m_messages; }
    bool Received(UINT message) const
    {
        for (const glasstest::RecordedMessage &m : m_messages) {
            if (m.message == message)
                return true;
        }
        return false;
    }

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR self)
    {
        reinterpret_cast<EntryRecorder *>(self)->m_messages.push_back({ window, message, wParam, lParam });
        return DefSubclassProc(window, message, wParam, lParam);
    }

    std::vector<HWND> m_windows;
    std::vector<glasstest::RecordedMessage> m_messages;
};

// The bounding box of the pixels for which counts(x, y) holds; empty
// (right -1) when there are none.
template <typename Counts>
RECT PixelBounds(const glasstest::Pixels &pixels, Counts counts)
{
    RECT box = { pixels.width, pixels.height, -1, -1 };
    for (int y = 0; y < pixels.height; y++) {
        for (int x = 0; x < pixels.width; x++) {
            if (counts(x, y)) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
        }
    }
    return box;
}

// The bounding box of a black caption's core within area: where the
// letters cover a pixel at least half. GDI text on a plain dialog reads back
// with any alpha, dark there; on glass the text lies premultiplied over the
// white glow, which adds as much to alpha as to red, so the letters'
// coverage is alpha - red.
inline RECT TextCoreBounds(const glasstest::Pixels &pixels, const RECT &area, bool onGlass)
{
    return PixelBounds(pixels, [&](int x, int y) {
        UINT32 p = pixels.At(x, y);
        int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
        POINT at = { x, y };
        if (!PtInRect(&area, at))
            return false;
        if (onGlass)
            return 2 * (pixels.Alpha(x, y) - r) >= 255;
        return r < 0x80 && g < 0x80 && b < 0x80;
    });
}

// The dialog repainted with the focus nowhere in it, and shown (the dialog's
// client area, or the part of it, or one of its controls) read back. Another
// program may take the activation meanwhile, and the dialog then gives the
// focus back: the picture is taken again until nothing of the dialog held
// the focus through it.
inline glasstest::Pixels PaintedUnfocused(HWND dialog, HWND shown, const RECT *part = NULL)
{
    glasstest::Pixels pixels;
    for (int attempt = 0; attempt < 10; attempt++) {
        glasstest::KeepFocusOutOfDialog(dialog);
        Repaint(dialog);
        pixels = shown == dialog ? glasstest::CaptureClient(dialog, part) : glasstest::CaptureControl(shown);
        HWND focus = GetFocus();
        if (focus != dialog && !IsChild(dialog, focus))
            break;
    }
    return pixels;
}

class RendererTest : public GlassDialogTest {
protected:
    HWND Dialog(const std::vector<glasstest::ControlSpec> &controls,
                const glasstest::DialogSpec &spec = glasstest::DialogSpec())
    {
        return Own(glasstest::CreateTestDialog(controls, spec));
    }

    // A dialog handed to the library with every class flag.
    HWND GlassDialog(const std::vector<glasstest::ControlSpec> &controls,
                     const glasstest::DialogSpec &spec = glasstest::DialogSpec())
    {
        HWND dialog = Dialog(controls, spec);
        if (dialog && !SubclassDialogForGlass(dialog, GLASS_ALL_CONTROLS, 0))
            ADD_FAILURE() << "SubclassDialogForGlass failed, error " << GetLastError();
        return dialog;
    }

    // The control alone on a plain dialog or on a glass one, nothing
    // focused; NULL when the dialog could not be made.
    HWND Alone(const glasstest::ControlSpec &spec, bool glass)
    {
        HWND dialog = glass ? GlassDialog({ spec }) : Dialog({ spec });
        if (!dialog)
            return NULL;
        glasstest::KeepFocusOutOfDialog(dialog);
        return GetDlgItem(dialog, spec.id);
    }

    // The dark core of the control's caption (TextCoreBounds) within
    // area(control, pixels), the control painted alone on a plain dialog
    // (ink[0]) and on a glass one (ink[1]).
    void CaptionCoreWithAndWithoutLibrary(const glasstest::ControlSpec &spec,
                                          const std::function<RECT(HWND, const glasstest::Pixels &)> &area,
                                          RECT ink[2])
    {
        for (int glass = 0; glass < 2; glass++) {
            SetRect(&ink[glass], 0, 0, -1, -1);
            HWND control = Alone(spec, glass != 0);
            ASSERT_NE(nullptr, control);
            glasstest::Pixels pixels = PaintedUnfocused(GetParent(control), control);
            ASSERT_FALSE(pixels.Empty());
            ink[glass] = TextCoreBounds(pixels, area(control, pixels), glass != 0);
            Close(GetParent(control));
        }
        ASSERT_GT(ink[0].right, 0) << "no caption on the plain control";
        ASSERT_GT(ink[1].right, 0) << "no caption on glass";
    }

    // The control's pixels, painted on a dialog without the library, and
    // painted on a glass dialog with composition off. Nothing has the focus,
    // so that no caret or selection shows in one of them.
    void CaptureWithAndWithoutLibrary(const glasstest::ControlSpec &control, glasstest::Pixels *plain,
                                      glasstest::Pixels *glass)
    {
        GlassDialogTest::CaptureWithAndWithoutLibrary(
            control.id,
            [&](bool onGlass) {
                HWND dialog = onGlass ? GlassDialog({ control }) : Dialog({ control });
                glasstest::KeepFocusOutOfDialog(dialog);
                return dialog;
            },
            plain, glass);
    }

    // The control looks the same on a plain dialog and on a glass dialog
    // with composition off.
    void ExpectLooksAsWithoutLibrary(const glasstest::ControlSpec &control)
    {
        glasstest::Pixels plain, glass;
        CaptureWithAndWithoutLibrary(control, &plain, &glass);
        ASSERT_FALSE(plain.Empty());
        EXPECT_TRUE(plain.data == glass.data)
            << "pixels differ for " << control.className << " style 0x" << std::hex << control.style;
    }

    // Hands the dialog to the library between two recorders on control:
    // inner sees what the library passes to the control's own procedure,
    // outer what reaches the library.
    static void AttachAroundLibrary(HWND dialog, HWND control, glasstest::MessageRecorder *inner,
                                    EntryRecorder *outer)
    {
        ASSERT_TRUE(inner->Attach(control));
        ASSERT_TRUE(SubclassDialogForGlass(dialog, GLASS_ALL_CONTROLS, 0));
        ASSERT_TRUE(outer->Attach(control));
    }

    // Every message that reached the library reached the control unchanged,
    // in the same order.
    static void ExpectAllPassed(const EntryRecorder &outer, const glasstest::MessageRecorder &inner)
    {
        const std::vector<glasstest::RecordedMessage> &in = outer.Messages();
        const std::vector<glasstest::RecordedMessage> &out = inner.Messages();
        EXPECT_FALSE(in.empty());
        ASSERT_EQ(in.size(), out.size());
        for (size_t i = 0; i < in.size(); i++) {
            EXPECT_EQ(in[i].message, out[i].message) << "message " << i;
            EXPECT_EQ(in[i].wParam, out[i].wParam) << "message " << i;
            EXPECT_EQ(in[i].lParam, out[i].lParam) << "message " << i;
        }
    }
};

// The glow size a theme text call is expected to carry: 12 unless the theme
// gives one.
inline int ExpectedGlowSize()
{
    ThemeBinding theme;
    int glow = 12;
    if (theme.Load())
        theme.GetTextGlowSize(&glow, NULL);
    return glow;
}

// The last theme text call that drew text.
inline const glasstest::ThemeTextCall *FindText(const std::vector<glasstest::ThemeTextCall> &calls,
                                                const std::wstring &text)
{
    const glasstest::ThemeTextCall *found = NULL;
    for (const glasstest::ThemeTextCall &call : calls) {
        if (call.text == text)
            found = &call;
    }
    return found;
}

// A system colour as it reads back: opaque 0xFFRRGGBB.
inline UINT32 OpaqueSysColor(int index)
{
    return ColorRefToArgb(GetSysColor(index));
}

inline SubclassRecord *Record(HWND window)
{
    return GetSubclassRecord(window);
}

}  // namespace rendertest
