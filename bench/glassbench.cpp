// Cost of glass, measured on the testbed: each figure is printed beside the
// target it must reach. Glass and plain are measured in the same run,
// sample by sample in turn, since absolute times vary from run to run.
//
//   glassbench.exe [--quick]
//
// Exit code 0 when every figure reaches its target, 1 otherwise.
#include <windows.h>
#include <commctrl.h>
#include <gdiplus.h>

#include <stdio.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "aeroanim.h"
#include "aerosubc.h"
#include "animate_clips.h"
#include "demodlg.h"
#include "every_class.h"
#include "framework/appframe.h"
#include "glass.h"
#include "glasstest.h"

namespace {

// Report adds one for each missed figure, and wmain turns any count above zero into exit code 1.
int g_misses = 0;
// Set by --quick before the first measurement. It lowers the sample counts and the playing time,
// while the targets stay the same.
bool g_quick = false;

// Reads the performance counter in microseconds. A single value means nothing by itself; callers
// subtract two of them.
double Now()
{
    static LARGE_INTEGER frequency;
    // The counter's frequency is fixed while the system runs, so it is asked for once; zero marks
    // that it has not been read yet.
    if (!frequency.QuadPart)
        QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    // The count becomes a double before it is scaled, which keeps fractions of a microsecond: at
    // 10,000,000 counts a second, 25 counts give 2.5.
    return double(counter.QuadPart) * 1e6 / double(frequency.QuadPart);
}

// Works on its own copy, since sorting reorders the samples. With an even count the two middle
// values are averaged: 4, 1, 3, 2 gives 2.5. An empty set gives 0, which would meet an upper
// limit, so callers whose set may be empty test for that themselves.
double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void Report(const std::string &figure, const char *measured, const char *target, bool met)
{
    printf("%-46s %-28s %-16s %s\n", figure.c_str(), measured, target, met ? "ok" : "MISSED");
    // Flushed line by line, so that finished figures are visible even if a later measurement hangs
    // or ends the process.
    fflush(stdout);
    if (!met)
        g_misses++;
}

// Times plain and glass one sample after the other, samples times over;
// returns the two medians in microseconds.
void TimePairs(int samples, const std::function<void()> &plain, const std::function<void()> &glass,
               double *plainMedian, double *glassMedian)
{
    std::vector<double> plainTimes, glassTimes;
    // The middle reading ends the plain sample and starts the glass one, so nothing but the two
    // calls falls between the readings, and a slow drift of the machine touches both sides alike.
    for (int i = 0; i < samples; i++) {
        double start = Now();
        plain();
        double middle = Now();
        glass();
        double end = Now();
        plainTimes.push_back(middle - start);
        glassTimes.push_back(end - middle);
    }
    *plainMedian = Median(plainTimes);
    *glassMedian = Median(glassTimes);
}

using everyclass::DemoModule;
using everyclass::kDemoClip;

// Keeps the low byte of each character, which is enough for window class names in plain ASCII;
// other text would be garbled.
std::string Narrow(const wchar_t *text)
{
    std::string out;
    for (; *text; ++text)
        out += char(*text);
    return out;
}

// ---- 1. One paint of each class -----------------------------------------------

// One WM_PAINT of the control, with its erase and its children's paints (a
// compound control's look is made of them), then what that paint posted. The
// frame is left out: a non-client paint is a message of its own, and the
// whole-dialog figure below counts it.
void PaintOnce(HWND control)
{
    // RDW_UPDATENOW has the paint done before RedrawWindow returns. Without it the area would only
    // be marked invalid, and the sample would not be sure to hold the paint.
    RedrawWindow(control, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    everyclass::DrainMessages();
}

void BenchControlPaints()
{
    HWND plain = everyclass::CreateDialogWithEveryClass();
    HWND glass = everyclass::CreateDialogWithEveryClass();
    if (!plain || !glass || !SubclassDialogForGlass(glass, GLASS_ALL_CONTROLS, 0)) {
        Report("control paints", "dialogs not created", "", false);
        return;
    }
    // Side by side, so that neither covers the other.
    RECT bounds;
    // The glass dialog's width serves for both, as the two are created by the same call. The plain
    // one goes to the left edge and the glass one starts 10 pixels beyond that width.
    GetWindowRect(glass, &bounds);
    SetWindowPos(plain, NULL, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(glass, NULL, bounds.right - bounds.left + 10, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    WORD animateId = WORD(everyclass::kFirstId + everyclass::kAnimateRow);
    for (HWND dialog : {plain, glass}) {
        HWND animate = GetDlgItem(dialog, animateId);
        // The clip is opened after the glass subclass is in place and stopped at once, so that no
        // frame change of a running animation lands in another control's samples.
        SendMessageW(animate, ACM_OPENW, reinterpret_cast<WPARAM>(DemoModule()), kDemoClip);
        SendMessageW(animate, ACM_STOP, 0, 0);
    }
    glasstest::PumpUntilIdle();

    int samples = g_quick ? 60 : 300;
    for (size_t i = 0; i < everyclass::kControlCount; i++) {
        const everyclass::ClassControl &row = everyclass::kControls[i];
        HWND p = GetDlgItem(plain, row.id), g = GetDlgItem(glass, row.id);
        // Ten untimed rounds on each side keep the costs of first use out of the samples.
        for (int w = 0; w < 10; w++) {
            PaintOnce(p);
            PaintOnce(g);
        }
        double plainUs, glassUs;
        TimePairs(samples, [p] { PaintOnce(p); }, [g] { PaintOnce(g); }, &plainUs, &glassUs);
        // The ratio is tested unrounded: 250 us against 100 us is 2.5 and passes, while 3.004 is
        // printed as 3.00x and still misses.
        double ratio = glassUs / plainUs;
        char measured[64];
        snprintf(measured, sizeof(measured), "%.2fx (%.0f / %.0f us)", ratio, glassUs, plainUs);
        Report("paint " + Narrow(row.className) + " glass/plain", measured, "<= 3.00x", ratio <= 3.0);
    }
    DestroyWindow(glass);
    DestroyWindow(plain);
    everyclass::DrainMessages();
}

// ---- 2. The whole main dialog -------------------------------------------------

// The demo's main dialog twice: once as the program shows it, once without
// the library. For the plain twin a placeholder property is on the dialog
// when its initialisation calls the entry, which then declines (a dialog
// that carries a record already); the placeholder is removed before use.
HWND g_glassMain, g_plainMain;
// Tells InitDialogHook which twin the next dialog is. MainDialogTimer sets it just before it opens
// the plain one.
bool g_nextIsPlain = false;
// Set while MeasureMainDialogs pumps messages, because the timer goes on firing inside that pump.
bool g_measuring = false;
// 0 while the glass dialog is awaited, 1 once the plain one is being opened, 2 from the start of
// the measurement. BenchMainDialog takes any other final value than 2 as not measured.
int g_mainPhase = 0;
HHOOK g_initHook;

// A WH_CALLWNDPROC hook sees a sent message before the window procedure does, so the placeholder
// is on the plain dialog by the time its own WM_INITDIALOG code runs.
LRESULT CALLBACK InitDialogHook(int code, WPARAM wParam, LPARAM lParam)
{
    const CWPSTRUCT *message = reinterpret_cast<const CWPSTRUCT *>(lParam);
    // Windows for which GetParent returns a handle are passed over, and the null tests below keep
    // the first match for each twin, so later dialogs cannot replace them.
    if (code == HC_ACTION && message->message == WM_INITDIALOG && !GetParent(message->hwnd)) {
        if (g_nextIsPlain && !g_plainMain) {
            SetPropW(message->hwnd, GLASS_RECORD_PROPERTY, reinterpret_cast<HANDLE>(1));
            g_plainMain = message->hwnd;
        } else if (!g_nextIsPlain && !g_glassMain) {
            g_glassMain = message->hwnd;
        }
    }
    return CallNextHookEx(g_initHook, code, wParam, lParam);
}

// Differs from PaintOnce by RDW_FRAME, which adds the non-client areas of the dialog and its
// controls to the sample.
void RepaintWholeDialog(HWND dialog)
{
    RedrawWindow(dialog, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    everyclass::DrainMessages();
}

void MeasureMainDialogs()
{
    // Has to come before the test below: with the placeholder gone, a property still found on the
    // plain twin means that it was taken over after all.
    RemovePropW(g_plainMain, GLASS_RECORD_PROPERTY);
    RECT bounds;
    GetWindowRect(g_glassMain, &bounds);
    int width = bounds.right - bounds.left;
    SetWindowPos(g_plainMain, NULL, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(g_glassMain, NULL, width, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Gives both dialogs time to finish the painting that opening and moving them caused, before
    // anything is timed.
    glasstest::PumpFor(300);
    bool glassTaken = GetPropW(g_glassMain, GLASS_RECORD_PROPERTY) != NULL;
    bool plainUntouched = GetPropW(g_plainMain, GLASS_RECORD_PROPERTY) == NULL;
    if (!glassTaken || !plainUntouched) {
        Report("main dialog glass/plain", "dialogs not as expected", "", false);
        return;
    }
    for (int w = 0; w < 5; w++) {
        RepaintWholeDialog(g_plainMain);
        RepaintWholeDialog(g_glassMain);
    }
    double plainUs, glassUs;
    TimePairs(g_quick ? 15 : 60, [] { RepaintWholeDialog(g_plainMain); }, [] { RepaintWholeDialog(g_glassMain); },
              &plainUs, &glassUs);
    double ratio = glassUs / plainUs;
    char measured[64];
    snprintf(measured, sizeof(measured), "%.2fx (%.1f / %.1f ms)", ratio, glassUs / 1000, plainUs / 1000);
    Report("main dialog repaint glass/plain", measured, "<= 2.50x", ratio <= 2.5);
    // Lets the reader judge whether both dialogs fitted on the screen: at 700 pixels each they
    // need 1400, and a part beyond the edge is not painted.
    char overlap[64];
    snprintf(overlap, sizeof(overlap), "%d px wide, screen %d", width, GetSystemMetrics(SM_CXSCREEN));
    printf("  (dialogs side by side: %s)\n", overlap);
}

// Runs inside the modal loops of the dialogs it controls. The glass dialog's loop delivers the
// first step, which opens the plain dialog; that dialog's nested loop delivers the second, which
// measures and closes it; then the first step resumes and closes the glass dialog.
void CALLBACK MainDialogTimer(HWND, UINT, UINT_PTR, DWORD)
{
    if (g_measuring)
        return;
    if (g_mainPhase == 0 && g_glassMain) {
        // The phase and the flag are set before DoModal, because that call returns only after the
        // second step has ended the plain dialog.
        g_mainPhase = 1;
        g_nextIsPlain = true;
        CDemoDlg plain;
        plain.DoModal();
        EndDialog(g_glassMain, IDCANCEL);
    } else if (g_mainPhase == 1 && g_plainMain) {
        g_mainPhase = 2;
        g_measuring = true;
        MeasureMainDialogs();
        g_measuring = false;
        // Ends the plain dialog whether or not the measurement succeeded; otherwise the first step
        // would stay blocked in DoModal.
        EndDialog(g_plainMain, IDCANCEL);
    }
}

void BenchMainDialog()
{
    HMODULE resources = DemoModule();
    if (!resources) {
        Report("main dialog glass/plain", "vitrelle.exe not built", "", false);
        return;
    }
    // The dialog's template and strings are in the demo's module, not in this program, so the
    // framework is pointed there until both dialogs have closed.
    AfxSetResourceHandle(resources);
    // Installed before DoModal, as WM_INITDIALOG is sent while the dialog is being created, and
    // limited to this thread.
    g_initHook = SetWindowsHookExW(WH_CALLWNDPROC, InitDialogHook, NULL, GetCurrentThreadId());
    // A timer without a window is dispatched by whichever message loop of the thread is running,
    // the modal ones included. Windows picks its id, so the returned value is the one KillTimer
    // needs.
    UINT_PTR timer = SetTimer(NULL, 0, 50, MainDialogTimer);
    CDemoDlg glass;
    glass.DoModal();
    KillTimer(NULL, timer);
    UnhookWindowsHookEx(g_initHook);
    AfxSetResourceHandle(NULL);
    if (g_mainPhase != 2)
        Report("main dialog glass/plain", "not measured", "", false);
    everyclass::DrainMessages();
}

// ---- 3. The take-over gate, composition off --------------------------------------

// Two subclasses that only pass messages on. The one the target is judged
// against is the platform's own way of subclassing a control
// (SetWindowSubclass, DefSubclassProc), which finds its chain per window as
// every subclass of many windows must. The other keeps the previous
// procedure of its one window in a global; it is printed for information.
WNDPROC g_passOnPrevious;

LRESULT CALLBACK PassOnProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return CallWindowProcW(g_passOnPrevious, window, message, wParam, lParam);
}

LRESULT CALLBACK PassOnSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    return DefSubclassProc(window, message, wParam, lParam);
}

// Sends the same cheap message through three buttons: one subclassed with SetWindowSubclass, one
// with a replaced window procedure, one taken over by the glass library. With composition off, the
// difference is what being taken over costs when no glass is drawn.
void BenchGate()
{
    if (!glasstest::SetComposition(FALSE)) {
        Report("take-over gate", "composition not switched off", "", false);
        return;
    }
    HWND plain = everyclass::CreateDialogWithEveryClass();
    HWND glass = everyclass::CreateDialogWithEveryClass();
    SubclassDialogForGlass(glass, GLASS_ALL_CONTROLS, 0);
    glasstest::PumpUntilIdle();
    HWND subclassed = GetDlgItem(plain, everyclass::kFirstId + 0);
    HWND pointer = GetDlgItem(plain, everyclass::kFirstId + 20);  // a button too
    HWND g = GetDlgItem(glass, everyclass::kFirstId + 0);
    if (!SetWindowSubclass(subclassed, PassOnSubclassProc, 1, 0)) {
        Report("take-over gate", "SetWindowSubclass failed", "", false);
        DestroyWindow(glass);
        DestroyWindow(plain);
        glasstest::SetComposition(TRUE);
        return;
    }
    g_passOnPrevious = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(pointer, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PassOnProc)));
    const int batch = 1000;
    // WM_GETDLGCODE only asks which keys a control wants and draws nothing, so the time is mostly
    // the way through the procedures. One such message is too short to time alone, hence a batch
    // per sample.
    auto send = [](HWND window) {
        for (int i = 0; i < batch; i++)
            SendMessageW(window, WM_GETDLGCODE, 0, 0);
    };
    // One untimed batch each, so that first-use costs stay out of the medians.
    send(subclassed);
    send(pointer);
    send(g);
    int batches = g_quick ? 10 : 40;
    double subclassUs, glassUs, pointerUs, glassAgainUs;
    TimePairs(batches, [&] { send(subclassed); }, [&] { send(g); }, &subclassUs, &glassUs);
    // The glass button is timed again beside the second subclass, so that this ratio also comes
    // from samples taken in turn.
    TimePairs(batches, [&] { send(pointer); }, [&] { send(g); }, &pointerUs, &glassAgainUs);
    double ratio = glassUs / subclassUs;
    char measured[80];
    // The ratio compares times, but rates are printed: a batch of 1000 messages in 500 us shows as
    // 2000000 msg/s.
    snprintf(measured, sizeof(measured), "%.2fx (%.0f / %.0f msg/s)", ratio, batch * 1e6 / glassUs,
             batch * 1e6 / subclassUs);
    Report("gate, composition off: taken-over/SetWindowSubclass", measured, "<= 1.50x", ratio <= 1.5);
    snprintf(measured, sizeof(measured), "%.2fx (%.0f / %.0f msg/s)", glassAgainUs / pointerUs,
             batch * 1e6 / glassAgainUs, batch * 1e6 / pointerUs);
    printf("  %-44s %-28s (information: its previous procedure in a global)\n",
           "gate, composition off: taken-over/one-window", measured);
    // Both subclasses come off before the windows are destroyed, so the destruction messages go to
    // the procedures the buttons had before.
    RemoveWindowSubclass(subclassed, PassOnSubclassProc, 1);
    SetWindowLongPtrW(pointer, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_passOnPrevious));
    DestroyWindow(glass);
    DestroyWindow(plain);
    // Composition goes back on because the animation figures that follow measure glass drawing.
    glasstest::SetComposition(TRUE);
}

// ---- 4. The animation ----------------------------------------------------------------

WNDPROC g_tickPrevious;
// RegisterWindowMessageW gives the same number for the same string throughout a session, so
// registering the name here yields the number the library uses.
UINT g_redrawMessage;
std::vector<double> g_tickTimes;

// Sits in front of the animation's procedure and notes the time before passing the tick on, so the
// drawing a tick causes falls into the interval after it.
LRESULT CALLBACK TickTimingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == g_redrawMessage && wParam == ANIM_TICK)
        g_tickTimes.push_back(Now());
    return CallWindowProcW(g_tickPrevious, window, message, wParam, lParam);
}

void BenchAnimation()
{
    const everyclass::ClassControl &row = everyclass::kControls[everyclass::kAnimateRow];
    HWND dialog = glasstest::CreateTestDialog({{row.className, NULL, row.style, 0, 4, 4, 60, 40, row.id}});
    SubclassDialogForGlass(dialog, GLASS_ALL_CONTROLS, 0);
    HWND animate = GetDlgItem(dialog, row.id);
    g_redrawMessage = RegisterWindowMessageW(GLASS_REDRAW_MESSAGE);
    SendMessageW(animate, ACM_OPENW, reinterpret_cast<WPARAM>(DemoModule()), kDemoClip);
    SendMessageW(animate, ACM_STOP, 0, 0);
    glasstest::PumpUntilIdle();
    const AnimationState *state = GetAnimationState(animate);
    // The state belongs to the library's animation renderer. Without it or without a frame time
    // there is nothing to draw or to wait for, so the rest is given up.
    if (!state || state->frameTimeMs <= 0) {
        Report("animation", "clip not open", "", false);
        DestroyWindow(dialog);
        return;
    }
    char measured[64];

    // One frame: decode, key colour, draw.
    std::vector<double> frames;
    for (int i = 0; i < (g_quick ? 60 : 300); i++) {
        double start = Now();
        // SendMessageW returns only when the frame has been handled, so the two readings enclose
        // all of its work.
        SendMessageW(animate, g_redrawMessage, ANIM_DRAW_FRAME, 0);
        frames.push_back(Now() - start);
    }
    double frameUs = Median(frames);
    snprintf(measured, sizeof(measured), "%.3f ms (%ldx%ld)", frameUs / 1000, state->streamInfo.rcFrame.right,
             state->streamInfo.rcFrame.bottom);
    Report("animation frame (decode, key colour, draw)", measured, "< 2 ms", frameUs < 2000);

    // Ticks while the program is idle otherwise.
    g_tickPrevious = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(animate, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TickTimingProc)));
    g_tickTimes.clear();
    // A repeat count of -1 plays without end, and the pair 0 and 0xFFFF means from the first frame
    // to the last.
    SendMessageW(animate, ACM_PLAY, static_cast<WPARAM>(-1), MAKELPARAM(0, 0xFFFF));
    glasstest::PumpFor(g_quick ? 2000 : 6000);
    SendMessageW(animate, ACM_STOP, 0, 0);
    std::vector<double> intervals;
    // Starts at 1 because each interval needs a tick before it: no tick or a single one leaves the
    // list empty, and both figures below then count as missed.
    for (size_t i = 1; i < g_tickTimes.size(); i++)
        intervals.push_back((g_tickTimes[i] - g_tickTimes[i - 1]) / 1000);
    double median = Median(intervals);
    double longest = intervals.empty() ? 0 : *std::max_element(intervals.begin(), intervals.end());
    double clipMs = double(state->frameTimeMs);
    snprintf(measured, sizeof(measured), "%.1f ms (clip %.0f ms, %zu ticks)", median, clipMs, intervals.size());
    // The limits follow the clip's own frame time: at 166 ms a median from 161 to 171 passes.
    Report("animation tick interval, median", measured, "166 +- 5 ms",
           !intervals.empty() && median >= clipMs - 5 && median <= clipMs + 5);
    // A single long stall hardly moves the median, so the longest interval has a limit of its own.
    snprintf(measured, sizeof(measured), "%.1f ms", longest);
    Report("animation tick interval, longest", measured, "<= 250 ms", !intervals.empty() && longest <= 250);
    SetWindowLongPtrW(animate, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_tickPrevious));
    DestroyWindow(dialog);
    everyclass::DrainMessages();
}

// A generated clip written to a temporary file; empty on failure.
std::wstring WriteBenchClip(const animclips::ClipSpec &spec, const wchar_t *name)
{
    wchar_t directory[MAX_PATH];
    GetTempPathW(MAX_PATH, directory);
    // GetTempPathW ends the directory with a backslash, so the name can be appended directly.
    std::wstring path = std::wstring(directory) + name;
    return animclips::WriteClipFile(path, animclips::MakeClip(spec)) ? path : std::wstring();
}

// Generated clips: the wait of a posted message while the fastest one
// plays, and the cost of one frame as the frame grows.
void BenchAnimationClips()
{
    HWND dialog = glasstest::CreateTestDialog(
        {{L"SysAnimate32", NULL, ACS_TRANSPARENT | ACS_CENTER, 0, 4, 4, 300, 200, 100}});
    SubclassDialogForGlass(dialog, GLASS_ALL_CONTROLS, 0);
    HWND animate = GetDlgItem(dialog, 100);
    g_redrawMessage = RegisterWindowMessageW(GLASS_REDRAW_MESSAGE);
    char measured[64];

    animclips::ClipSpec fastest;
    fastest.width = 600;
    fastest.height = 400;
    // 1000 microseconds a frame is 1 ms, which the test of frameTimeMs below expects to find
    // again.
    fastest.usPerFrame = 1000;
    std::wstring path = WriteBenchClip(fastest, L"benchfast.avi");
    SendMessageW(animate, ACM_OPENW, 0, reinterpret_cast<LPARAM>(path.c_str()));
    const AnimationState *state = GetAnimationState(animate);
    if (state && state->frameTimeMs == 1) {
        SendMessageW(animate, ACM_PLAY, static_cast<WPARAM>(-1), MAKELPARAM(0, 0xFFFF));
        std::vector<double> waits;
        for (int i = 0; i < (g_quick ? 20 : 60); i++) {
            // Lets the clip run for a while before each probe, so that the waits are taken at
            // different moments of the playback.
            animclips::DispatchFor(20);
            waits.push_back(animclips::PostedMessageWaitMs(5000));
        }
        SendMessageW(animate, ACM_STOP, 0, 0);
        double median = Median(waits);
        snprintf(measured, sizeof(measured), "%.1f ms (longest %.1f)", median,
                 *std::max_element(waits.begin(), waits.end()));
        Report("animation, posted message wait (1 ms 600x400)", measured, "<= 50 ms", median <= 50);
    } else {
        Report("animation, posted message wait (1 ms 600x400)", "clip not open", "<= 50 ms", false);
    }
    // Opening nothing closes the clip. This comes before DeleteFileW, which could fail while the
    // file is still open.
    SendMessageW(animate, ACM_OPENW, 0, 0);
    DeleteFileW(path.c_str());

    // One frame at three sizes; the per-pixel walk makes it grow with the
    // pixel count at least.
    const int sizes[][2] = {{80, 50}, {640, 480}, {2000, 2000}};
    double firstPerPixel = 0;
    for (const auto &size : sizes) {
        animclips::ClipSpec spec;
        spec.width = size[0];
        spec.height = size[1];
        spec.frames = 1;
        path = WriteBenchClip(spec, L"benchframe.avi");
        SendMessageW(animate, ACM_OPENW, 0, reinterpret_cast<LPARAM>(path.c_str()));
        everyclass::DrainMessages();
        state = GetAnimationState(animate);
        std::vector<double> frames;
        // Large frames get fewer samples to keep the run short: 2000x2000 is 4000000 pixels and
        // takes 7, while 640x480 is 307200 and takes 60.
        int samples = size[0] * size[1] > 1000000 ? (g_quick ? 3 : 7) : (g_quick ? 20 : 60);
        for (int i = 0; state && state->frameTimeMs > 0 && i < samples; i++) {
            double start = Now();
            SendMessageW(animate, g_redrawMessage, ANIM_DRAW_FRAME, 0);
            frames.push_back(Now() - start);
        }
        double us = Median(frames);
        // Microseconds times 1000 are nanoseconds: 8 us for the 4000 pixels of 80x50 is 2 ns per
        // pixel.
        double perPixel = us * 1000 / (double(size[0]) * size[1]);
        if (!firstPerPixel)
            firstPerPixel = perPixel;
        snprintf(measured, sizeof(measured), "%.2f ms (%.1f ns/pixel, %.2fx)", us / 1000, perPixel,
                 firstPerPixel ? perPixel / firstPerPixel : 0);
        char figure[64];
        snprintf(figure, sizeof(figure), "animation frame %dx%d", size[0], size[1]);
        // These figures have no limit, so only a clip that did not open counts as a miss.
        if (frames.empty())
            Report(figure, "clip not open", "(information)", false);
        else
            printf("  %-44s %-28s (information: growth per pixel against 80x50)\n", figure, measured);
        SendMessageW(animate, ACM_OPENW, 0, 0);
        DeleteFileW(path.c_str());
    }
    DestroyWindow(dialog);
    everyclass::DrainMessages();
}

}  // namespace

int wmain(int argc, wchar_t **argv)
{
    for (int i = 1; i < argc; i++)
        if (wcscmp(argv[i], L"--quick") == 0)
            g_quick = true;
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    // GDI+ has to run before the first glass control paints, and it is shut down only after the
    // last measurement has destroyed its windows.
    if (Gdiplus::GdiplusStartup(&token, &input, NULL) != Gdiplus::Ok) {
        fprintf(stderr, "GDI+ did not start\n");
        return 2;
    }
    glasstest::ResetTestbed();
    // Only a warning: the measurements still run, but their figures then say little about glass.
    if (!glasstest::TestbedPresent() || !glasstest::CompositionEnabled())
        printf("warning: no testbed composition; glass paths are not taken\n");
    // The column widths are those of Report, so the headings stand above their values.
    printf("%-46s %-28s %-16s %s\n", "figure", "measured", "target", "result");

    BenchControlPaints();
    BenchMainDialog();
    BenchGate();
    BenchAnimation();
    BenchAnimationClips();

    printf("%d figure(s) missed the target\n", g_misses);
    Gdiplus::GdiplusShutdown(token);
    return g_misses ? 1 : 0;
}
