// The test support library itself: template dialogs, the pump, capture
// with alpha and the message recorder, on which every other test relies.
#include <gtest/gtest.h>

#include "glasstest.h"

#include <vector>

namespace {

#define UX(name) GLASSTEST_UX(name)

LPARAM g_initParam;

// Stores the lParam of WM_INITDIALOG, the way a creation parameter reaches a dialog procedure, so
// the test can see that CreateTestDialog handed on its last argument, 0x5EED.
INT_PTR CALLBACK RememberInit(HWND, UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        g_initParam = lParam;
        return TRUE;
    }
    return FALSE;
}

TEST(TestbedSupport, DialogsAreBuiltFromTheTemplateGiven)
{
    glasstest::DialogSpec spec;
    spec.caption = L"Template";
    spec.cx = 120;
    spec.cy = 80;
    HWND dialog = glasstest::CreateTestDialog(
        { { L"Button", L"Check", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 5, 6, 50, 10, 201 },
          { L"Edit", NULL, ES_READONLY, WS_EX_CLIENTEDGE, 5, 20, 60, 12, 202 },
          { L"msctls_progress32", NULL, 0, 0, 5, 40, 60, 8, 203 } },
        spec, RememberInit, 0x5EED);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(0x5EED, g_initParam);
    WCHAR text[64];
    GetWindowTextW(dialog, text, 64);
    EXPECT_STREQ(L"Template", text);
    EXPECT_EQ(NULL, GetParent(dialog)) << "owned by nobody";

    struct Expected {
        int id;
        const wchar_t *className;
        DWORD style;
        DWORD exStyle;
        RECT units;  // x, y, cx, cy
    };
    const Expected expected[] = {
        { 201, L"Button", BS_AUTOCHECKBOX | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 0, { 5, 6, 50, 10 } },
        { 202, L"Edit", ES_READONLY | WS_CHILD | WS_VISIBLE, WS_EX_CLIENTEDGE, { 5, 20, 60, 12 } },
        { 203, L"msctls_progress32", WS_CHILD | WS_VISIBLE, 0, { 5, 40, 60, 8 } },
    };
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.id);
        HWND control = GetDlgItem(dialog, e.id);
        ASSERT_TRUE(control);
        GetClassNameW(control, text, 64);
        EXPECT_STREQ(e.className, text);
        DWORD style = DWORD(GetWindowLongPtrW(control, GWL_STYLE));
        // Just the bits asked for are compared, since the system or the control's class may set
        // others of their own. WS_CHILD and WS_VISIBLE are expected although the entries passed in
        // don't name them.
        EXPECT_EQ(e.style, style & e.style);
        EXPECT_EQ(e.exStyle, DWORD(GetWindowLongPtrW(control, GWL_EXSTYLE)) & e.exStyle);
        // units holds x, y, width and height in a RECT meant for edges. MapDialogRect scales left
        // and right by the horizontal unit and top and bottom by the vertical one, each value by
        // itself, so right comes out as a width in pixels and the expected edge is left + right.
        RECT pixels = e.units;
        MapDialogRect(dialog, &pixels);
        RECT actual;
        GetWindowRect(control, &actual);
        MapWindowPoints(NULL, dialog, reinterpret_cast<POINT *>(&actual), 2);
        EXPECT_EQ(pixels.left, actual.left);
        EXPECT_EQ(pixels.top, actual.top);
        EXPECT_EQ(pixels.left + pixels.right, actual.right);
        EXPECT_EQ(pixels.top + pixels.bottom, actual.bottom);
    }
    // The font of the template is the dialog's.
    LOGFONTW font = {};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)), sizeof(font), &font);
    EXPECT_STREQ(L"MS Shell Dlg", font.lfFaceName);
    DestroyWindow(dialog);
}

HWND CreatePopup(WNDPROC procedure, const wchar_t *className)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = procedure;
    wc.hInstance = GetModuleHandleW(NULL);
    wc.lpszClassName = className;
    // Registering a class name a second time fails and leaves the first registration in force,
    // which does no harm as long as one name goes with one procedure: the recorder test creates
    // two windows of one class this way.
    RegisterClassW(&wc);
    return CreateWindowExW(0, className, L"", WS_POPUP, 0, 0, 10, 10, NULL, NULL, wc.hInstance, NULL);
}

// A window that posts itself a chain of messages, each from the last one.
const UINT CHAIN = WM_APP + 7;
std::vector<WPARAM> g_chain;

LRESULT CALLBACK ChainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == CHAIN) {
        g_chain.push_back(wParam);
        // Each message posts its successor while it is being handled, so a pump that merely served
        // what was queued at its start would stop short. The values 0 to 20 arrive, 21 in all.
        if (wParam < 20)
            PostMessageW(window, CHAIN, wParam + 1, 0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST(TestbedSupport, PumpRunsUntilPostedMessagesAreDone)
{
    HWND window = CreatePopup(ChainProc, L"TestbedChain");
    ASSERT_TRUE(window);
    g_chain.clear();
    PostMessageW(window, CHAIN, 0, 0);
    EXPECT_TRUE(glasstest::PumpUntilIdle());
    ASSERT_EQ(21u, g_chain.size());
    for (size_t i = 0; i < g_chain.size(); ++i)
        EXPECT_EQ(i, g_chain[i]);
    DestroyWindow(window);
}

// A window that posts itself another message for every one it is served.
LRESULT CALLBACK EndlessProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == CHAIN) {
        PostMessageW(window, CHAIN, 0, 0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Neither pump may be held past its time by a queue that never empties.
TEST(TestbedSupport, PumpsEndOnTimeWhileMessagesKeepComing)
{
    HWND window = CreatePopup(EndlessProc, L"TestbedEndless");
    ASSERT_TRUE(window);
    PostMessageW(window, CHAIN, 0, 0);
    // Differences of GetTickCount are unsigned, so they stay right even when the counter wraps
    // during the test. The upper limits are far above the 100 milliseconds asked for, which leaves
    // room for a busy machine.
    DWORD start = GetTickCount();
    EXPECT_FALSE(glasstest::PumpUntilIdle(100));
    EXPECT_LT(GetTickCount() - start, 1000u);
    start = GetTickCount();
    glasstest::PumpFor(100);  // then pumps until idle, which gives up too
    DWORD took = GetTickCount() - start;
    EXPECT_GE(took, 100u);
    EXPECT_LT(took, 10000u);
    DestroyWindow(window);
    // DestroyWindow ends the chain, as no window is left to post another message; this loop then
    // drops what else the thread's queue holds, so that the next test starts with an empty one.
    MSG msg;
    while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE))
        ;
}

LRESULT CALLBACK AnswerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The answer depends on both parameters, 5 and 2 giving 17, so a recorder that dropped,
    // swapped or altered one of them would change the result the test compares: swapped they give
    // 11.
    if (message == WM_APP)
        return LRESULT(wParam * 3 + lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST(TestbedSupport, RecorderSeesEveryMessageInOrderAndPassesItOn)
{
    HWND a = CreatePopup(AnswerProc, L"TestbedAnswer");
    HWND b = CreatePopup(AnswerProc, L"TestbedAnswer");
    ASSERT_TRUE(a && b);
    {
        // The recorder lives in a block of its own so that it is destroyed while both windows
        // still exist; the check after the block then sees what its destructor did to the window
        // procedure.
        glasstest::MessageRecorder recorder;
        ASSERT_TRUE(recorder.Attach(a));
        ASSERT_TRUE(recorder.Attach(b));
        EXPECT_FALSE(recorder.Attach(a)) << "a window is recorded once";
        EXPECT_EQ(reinterpret_cast<WNDPROC>(AnswerProc), recorder.Original(a));
        EXPECT_EQ(reinterpret_cast<LONG_PTR>(&glasstest::MessageRecorder::RecordingProc),
                  GetWindowLongPtrW(a, GWLP_WNDPROC));

        EXPECT_EQ(LRESULT(3 * 5 + 2), SendMessageW(a, WM_APP, 5, 2)) << "the result of the original procedure";
        SendMessageW(b, WM_APP, 7, 1);
        SendMessageW(a, WM_APP + 1, 9, 4);
        const std::vector<glasstest::RecordedMessage> &m = recorder.Messages();
        // SendMessageW to a window of the same thread calls its procedure directly, without the
        // queue, so the three messages are recorded in the order sent and no posted message gets
        // in between.
        ASSERT_EQ(3u, m.size());
        EXPECT_EQ(a, m[0].window);
        EXPECT_EQ(UINT(WM_APP), m[0].message);
        EXPECT_EQ(5u, m[0].wParam);
        EXPECT_EQ(2, m[0].lParam);
        EXPECT_EQ(b, m[1].window);
        EXPECT_EQ(UINT(WM_APP + 1), m[2].message);
        EXPECT_EQ(2u, recorder.Count(WM_APP));
        EXPECT_EQ(1u, recorder.Of(WM_APP + 1).size());
        recorder.Clear();
        EXPECT_FALSE(recorder.Received(WM_APP));
    }
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(AnswerProc), GetWindowLongPtrW(a, GWLP_WNDPROC))
        << "the recorder gives the procedure back";
    DestroyWindow(a);
    DestroyWindow(b);
}

// Paints a known colour with a known alpha through a buffered paint.
INT_PTR CALLBACK AlphaPaintProc(HWND dialog, UINT message, WPARAM, LPARAM)
{
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message != WM_PAINT)
        return FALSE;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(dialog, &ps);
    RECT client;
    GetClientRect(dialog, &client);
    HDC buffer = NULL;
    HPAINTBUFFER paint = UX(BeginBufferedPaint)(dc, &client, BPBF_TOPDOWNDIB, NULL, &buffer);
    if (paint) {
        HBRUSH brush = CreateSolidBrush(RGB(0x20, 0x40, 0x60));
        FillRect(buffer, &client, brush);
        DeleteObject(brush);
        // GDI's fill leaves the alpha byte at 0, so alpha is set after it: 0x60 over the entire
        // buffer, then 0xFF in the corner. Reversed, the wider call would overwrite the corner.
        // The colour is not scaled by the alpha, hence the expected 0x60204060 and 0xFF204060.
        UX(BufferedPaintSetAlpha)(paint, NULL, 0x60);
        RECT corner = { 0, 0, 10, 10 };
        UX(BufferedPaintSetAlpha)(paint, &corner, 0xFF);
        UX(EndBufferedPaint)(paint, TRUE);
    }
    EndPaint(dialog, &ps);
    return TRUE;
}

TEST(TestbedSupport, CaptureReadsPixelsBackWithAlpha)
{
    ASSERT_EQ(S_OK, UX(BufferedPaintInit)());
    HWND dialog = glasstest::CreateTestDialog({ { L"Static", L"", SS_BLACKRECT, 0, 40, 30, 20, 10, 300 } },
                                              glasstest::DialogSpec(), AlphaPaintProc);
    ASSERT_TRUE(dialog);
    glasstest::Pixels all = glasstest::RepaintAndCapture(dialog);
    ASSERT_FALSE(all.Empty());
    RECT client;
    GetClientRect(dialog, &client);
    EXPECT_EQ(client.right, all.width);
    EXPECT_EQ(client.bottom, all.height);
    EXPECT_EQ(0xFF204060u, all.At(3, 3));
    EXPECT_EQ(0x60204060u, all.At(20, 20));

    // The right and bottom edges are exclusive: 15 - 5 = 10 columns and 12 - 5 = 7 rows. The last
    // pixel of the part, (9, 6), is therefore (14, 11) of the client area.
    RECT part = { 5, 5, 15, 12 };
    glasstest::Pixels some = glasstest::CaptureClient(dialog, &part);
    ASSERT_EQ(10, some.width);
    ASSERT_EQ(7, some.height);
    EXPECT_EQ(all.At(5, 5), some.At(0, 0));
    EXPECT_EQ(all.At(14, 11), some.At(9, 6));

    // A control is read back from its parent, at its place there.
    HWND control = GetDlgItem(dialog, 300);
    glasstest::Pixels rect = glasstest::CaptureControl(control);
    RECT window;
    GetWindowRect(control, &window);
    EXPECT_EQ(window.right - window.left, rect.width);
    EXPECT_EQ(window.bottom - window.top, rect.height);
    // GetWindowRect answers in screen coordinates. Mapped into the dialog's client area, left and
    // top become the offset at which the control's pixels must be found in the full capture.
    MapWindowPoints(NULL, dialog, reinterpret_cast<POINT *>(&window), 2);
    int differing = 0;
    for (int y = 0; y < rect.height; ++y)
        for (int x = 0; x < rect.width; ++x)
            differing += rect.At(x, y) != all.At(window.left + x, window.top + y);
    EXPECT_EQ(0, differing);
    EXPECT_NE(all.At(20, 20), rect.At(2, 2)) << "the control's own pixels, not the dialog's";
    DestroyWindow(dialog);
    UX(BufferedPaintUnInit)();
}

}  // namespace
