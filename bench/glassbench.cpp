// Cost of glass, measured on the testbed: each figure is printed beside the
// target it must reach. Glass and plain are measured in the same run,
// sample by sample in turn, since absolute times vary from run to run.
//
//   glassbench.exe [--quick] [--requests] [--only WORD] [--against RATIO]
//
// --against RATIO (run at another system DPI): the main dialog's repaint
// ratio is also judged against RATIO, the one measured at 96 DPI.
//
// Exit code 0 when every figure reaches its target, 1 otherwise. With
// --requests nothing is timed: the operations are done between markers for
// a count of the wineserver's requests (scripts/bench.sh).
#include <windows.h>
#include <commctrl.h>
#include <gdiplus.h>

#include <stdio.h>
#include <wchar.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "aeroanim.h"
#include "aerosubc.h"
#include "animate_clips.h"
#include "backdrop_looks.h"
#include "demodlg.h"
#include "every_class.h"
#include "framework/appframe.h"
#include "glass.h"
#include "glasstest.h"

namespace {

// Report raises this for each figure it is given as not met, and that includes a section that
// could not be set up. wmain turns any count above zero into exit code 1.
int g_misses = 0;
// Cuts samples, steps and playing time. The targets stay the same, so a quick run is judged as
// strictly as a full one but on noisier medians.
bool g_quick = false;
// --requests: each operation is done a few times between two markers that
// the wineserver's trace shows (a global atom looked up by its name);
// scripts/bench.sh counts the requests of this thread between them.
bool g_requests = false;
// The whole-dialog repaints pass smaller counts of their own (2 and 5). The count used travels in
// the end marker, so it can differ from figure to figure.
const int kRequestRepeats = 20;
// --only WORD: only the sections, and the classes of the paint figures,
// whose name holds WORD.
std::string g_only;
// --against RATIO: the main dialog's glass/plain repaint ratio at 96 DPI.
double g_against = 0;

// A plain, case-sensitive substring test; an empty g_only matches everything. wmain asks it about
// section names and BenchControlPaints about figure names. The other sections ask nothing
// themselves and run whole once chosen.
bool Wanted(const std::string &name)
{
    return g_only.empty() || name.find(g_only) != std::string::npos;
}

// The lookup only searches, so no atom is added and its result does not matter: the request itself
// is the marker. One paint gives, for example, "glassbench|begin|paint Button|plain".
void Mark(const std::string &what)
{
    std::wstring name(L"glassbench|");
    for (char c : what)
        name += wchar_t(c);
    GlobalFindAtomW(name.c_str());
}

// repeats of operation between a begin and an end marker named figure.
void CountRequests(const std::string &figure, int repeats, const std::function<void()> &operation)
{
    // The end marker holds the repeat count and not the figure's name, so the two are paired by
    // their order. Operations must therefore not set markers of their own, and nothing else may
    // run between the two calls.
    Mark("begin|" + figure);
    for (int i = 0; i < repeats; i++)
        operation();
    Mark("end|" + std::to_string(repeats));
}

// The time in microseconds from the performance counter. The zero point has no meaning here, so
// callers use differences of two readings.
double Now()
{
    // Asked for once, since the frequency stays fixed while the system runs; zero means that it
    // has not been asked for yet.
    static LARGE_INTEGER frequency;
    if (!frequency.QuadPart)
        QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    // Worked in double, so the scaling cannot overflow an integer: 50,000,000 counts at 10,000,000
    // a second give 5,000,000 microseconds.
    return double(counter.QuadPart) * 1e6 / double(frequency.QuadPart);
}

// Takes its own copy, so sorting leaves the caller's samples in the order they were measured. An
// empty set gives 0. A median is used so that a few samples disturbed by other work do not move
// the figure.
double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    // An even count takes the mean of the middle two: 1, 2, 3, 4 gives (2 + 3) / 2 = 2.5. An odd
    // count takes the middle one.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Prints one row and keeps the tally for the exit code. The target is text for the reader; the
// caller has judged it already and passes the verdict in met, so the two must be changed together.
void Report(const std::string &figure, const char *measured, const char *target, bool met)
{
    printf("%-46s %-28s %-16s %s\n", figure.c_str(), measured, target, met ? "ok" : "MISSED");
    // Flushed at once, so that the rows so far are there even if a later section hangs or ends the
    // process.
    fflush(stdout);
    if (!met)
        g_misses++;
}

// Times plain and glass one sample after the other, samples times over;
// returns the two medians in microseconds.
void TimePairs(int samples, const std::function<void()> &plain, const std::function<void()> &glass,
               double *plainMedian, double *glassMedian)
{
    // There is no warm-up here: callers run both operations a few times first, or the costs of a
    // first use would land in the samples.
    std::vector<double> plainTimes, glassTimes;
    for (int i = 0; i < samples; i++) {
        double start = Now();
        plain();
        // One reading ends the plain sample and starts the glass one, so the two lie directly next
        // to each other and a slow spell of the machine tends to hit both.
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

// Cuts each character to one byte, which keeps ASCII intact. It is used for class names and for
// the word after --only, which are compared with plain char strings.
std::string Narrow(const wchar_t *text)
{
    std::string out;
    for (; *text; ++text)
        out += char(*text);
    return out;
}

// Places plain at the screen's left and glass beside it, so that neither
// covers the other.
void PlaceSideBySide(HWND plain, HWND glass)
{
    // The glass window's own width serves as the offset, with a gap of 10 pixels: 500 wide puts it
    // at x = 510. This relies on both twins having the same size, which holds as the same function
    // makes them.
    RECT bounds;
    GetWindowRect(glass, &bounds);
    SetWindowPos(plain, NULL, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(glass, NULL, bounds.right - bounds.left + 10, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A dialog and its twin made by create, the second taken over with every
// class, side by side; FALSE (and a missed figure named what) when either
// cannot be had.
bool CreateTwins(const std::function<HWND()> &create, const char *what, HWND *plain, HWND *glass)
{
    *plain = create();
    *glass = create();
    // The take-over is tried only when both windows exist. On success the caller owns both dialogs
    // and has to destroy them; on failure whichever was made is destroyed below and the pointers
    // must not be used.
    if (*plain && *glass && SubclassDialogForGlass(*glass, GLASS_ALL_CONTROLS, 0)) {
        PlaceSideBySide(*plain, *glass);
        return true;
    }
    Report(what, "dialogs not created", "", false);
    for (HWND dialog : {*plain, *glass})
        if (dialog)
            DestroyWindow(dialog);
    return false;
}

// ---- 1. One paint of each class -----------------------------------------------

// One WM_PAINT of the control, with its erase and its children's paints (a
// compound control's look is made of them), then what that paint posted. The
// frame is left out: a non-client paint is a message of its own, and the
// whole-dialog figure below counts it.
void PaintOnce(HWND control)
{
    // RDW_UPDATENOW has the paint done before the call returns, so it falls inside the caller's
    // timed span instead of waiting in the queue.
    RedrawWindow(control, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // Messages posted by the paint are handled here, so that their cost is charged to this sample
    // and not to the next one.
    everyclass::DrainMessages();
}

// Builds two dialogs holding a control of every class and compares them control by control. With
// --requests the same paints run between markers and no ratio is made.
void BenchControlPaints()
{
    HWND plain, glass;
    if (!CreateTwins([] { return everyclass::CreateDialogWithEveryClass(); }, "control paints", &plain, &glass))
        return;
    WORD animateId = WORD(everyclass::kFirstId + everyclass::kAnimateRow);
    // Both animation controls get the same clip, so that their paint has a frame to show. They are
    // then stopped, as a playing clip would add its ticks to the samples of whichever class is
    // being timed.
    for (HWND dialog : {plain, glass}) {
        HWND animate = GetDlgItem(dialog, animateId);
        SendMessageW(animate, ACM_OPENW, reinterpret_cast<WPARAM>(DemoModule()), kDemoClip);
        SendMessageW(animate, ACM_STOP, 0, 0);
    }
    glasstest::PumpUntilIdle();

    int samples = g_quick ? 60 : 300;
    for (size_t i = 0; i < everyclass::kControlCount; i++) {
        const everyclass::ClassControl &row = everyclass::kControls[i];
        HWND p = GetDlgItem(plain, row.id), g = GetDlgItem(glass, row.id);
        // Ten untimed paints of each, so that whatever is set up or cached at a first paint is in
        // neither the timings nor the request counts.
        for (int w = 0; w < 10; w++) {
            PaintOnce(p);
            PaintOnce(g);
        }
        std::string figure = "paint " + Narrow(row.className);
        if (!Wanted(figure))
            continue;
        if (g_requests) {
            CountRequests(figure + "|plain", kRequestRepeats, [p] { PaintOnce(p); });
            CountRequests(figure + "|glass", kRequestRepeats, [g] { PaintOnce(g); });
            continue;
        }
        double plainUs, glassUs;
        TimePairs(samples, [p] { PaintOnce(p); }, [g] { PaintOnce(g); }, &plainUs, &glassUs);
        // The ratio of the two medians: 150 us for glass against 100 us for plain is 1.50x, which
        // meets the target.
        double ratio = glassUs / plainUs;
        char measured[64];
        snprintf(measured, sizeof(measured), "%.2fx (%.0f / %.0f us)", ratio, glassUs, plainUs);
        Report(figure + " glass/plain", measured, "<= 2.00x", ratio <= 2.0);
    }
    DestroyWindow(glass);
    DestroyWindow(plain);
    // Whatever the two dialogs left in the queue is handled now, so that it does not run inside
    // the next section's samples.
    everyclass::DrainMessages();
}

// Declared ahead because the dialogs of many controls below are repainted with it too.
void RepaintWholeDialog(HWND dialog);

// ---- 1b. Scrolling ----------------------------------------------------------------

const WORD kScrollListBoxId = 100, kScrollListViewId = 101;
// Also the bound on steps and, in a full run by page, the row at which scrolling ends.
const int kScrollRows = 10000;

// Makes a list box and a report list view of the same size, filled with the same rows. NULL when
// the dialog cannot be made, which CreateTwins reports.
HWND CreateScrollDialog()
{
    glasstest::DialogSpec spec;
    spec.cx = 290;
    spec.cy = 110;
    HWND dialog = glasstest::CreateTestDialog(
        {{L"ListBox", NULL, WS_VSCROLL | WS_BORDER | LBS_NOINTEGRALHEIGHT, 0, 4, 4, 136, 100, kScrollListBoxId},
         {L"SysListView32", NULL, LVS_REPORT | WS_BORDER, 0, 148, 4, 136, 100, kScrollListViewId}},
        spec);
    if (!dialog)
        return NULL;
    HWND list = GetDlgItem(dialog, kScrollListBoxId);
    HWND view = GetDlgItem(dialog, kScrollListViewId);
    // Drawing is off while the rows go in; otherwise the controls would keep updating their
    // display through 10,000 insertions each.
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(view, WM_SETREDRAW, FALSE, 0);
    // Reserves room for 10,000 items and 160,000 bytes of text ahead, which saves repeated
    // growing. It is a hint and not a limit.
    SendMessageW(list, LB_INITSTORAGE, kScrollRows, kScrollRows * 16);
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = 180;
    column.pszText = const_cast<LPWSTR>(L"Row");
    SendMessageW(view, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    // For a list view that holds its own items this only reserves memory; the rows still have to
    // be inserted one by one below.
    SendMessageW(view, LVM_SETITEMCOUNT, kScrollRows, 0);
    for (int i = 0; i < kScrollRows; i++) {
        // One buffer can serve all rows, since both controls keep their own copy of the string
        // they are sent.
        wchar_t text[32];
        swprintf(text, 32, L"Row %d", i);
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        LVITEMW item = {};
        item.mask = LVIF_TEXT;
        item.iItem = i;
        item.pszText = text;
        SendMessageW(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    SendMessageW(view, WM_SETREDRAW, TRUE, 0);
    return dialog;
}

// The zero-based first visible row. The two classes answer the same question through different
// messages, so the caller has to say which one it has.
int TopIndex(HWND control, bool listView)
{
    return int(SendMessageW(control, listView ? LVM_GETTOPINDEX : LB_GETTOPINDEX, 0, 0));
}

// What a click on the scroll bar's arrow (by line) or its track (by page)
// sends, then the paint it asked for and what that posted.
void ScrollStep(HWND control, WORD code)
{
    SendMessageW(control, WM_VSCROLL, MAKEWPARAM(code, 0), 0);
    // A real scroll bar ends every click with this code, so what a control does at the end of a
    // scroll belongs in the sample.
    SendMessageW(control, WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
    // Paints now whatever the scroll left invalid, and does nothing when the control has already
    // painted it.
    UpdateWindow(control);
    everyclass::DrainMessages();
}

// Goes through ScrollStep, so that the jump's paint and posted messages are finished before the
// first timed step.
void ScrollToTop(HWND control)
{
    ScrollStep(control, SB_TOP);
}

// Walks the plain and the glass control down the same rows in step and compares the cost of one
// step. It covers two classes and two ways of scrolling, so four ratios are judged.
void BenchScrolling()
{
    HWND plain, glass;
    if (!CreateTwins(CreateScrollDialog, "scrolling", &plain, &glass))
        return;
    glasstest::PumpUntilIdle();
    struct Way {
        const char *name;
        WORD code;
    };
    for (WORD id : {kScrollListBoxId, kScrollListViewId}) {
        bool listView = id == kScrollListViewId;
        HWND p = GetDlgItem(plain, id), g = GetDlgItem(glass, id);
        for (const Way &way : {Way{"line", SB_LINEDOWN}, Way{"page", SB_PAGEDOWN}}) {
            std::string figure = std::string("scroll ") + (listView ? "SysListView32" : "ListBox") + " by " + way.name;
            // Both start again from row 0 for each way, so that the twins show the same rows at
            // every step and paint the same content.
            ScrollToTop(p);
            ScrollToTop(g);
            if (g_requests) {
                CountRequests(figure + "|plain", kRequestRepeats, [p, way] { ScrollStep(p, way.code); });
                CountRequests(figure + "|glass", kRequestRepeats, [g, way] { ScrollStep(g, way.code); });
                continue;
            }
            // By page top to bottom, by line the first 2,000 rows (a step
            // takes several milliseconds under Wine); a quick run goes
            // through the first 2,000 and 500 rows. One sample is one step
            // of each.
            std::vector<double> plainTimes, glassTimes;
            int limit = way.code == SB_LINEDOWN ? (g_quick ? 500 : 2000) : (g_quick ? 2000 : kScrollRows);
            double plainTotal = 0, glassTotal = 0;
            // The glass control's position steers the loop for both. It ends at the limit, when a
            // step no longer moves (below), or after kScrollRows steps as a last bound.
            for (int step = 0; step < kScrollRows && TopIndex(g, listView) < limit; step++) {
                int before = TopIndex(g, listView);
                double start = Now();
                ScrollStep(p, way.code);
                double middle = Now();
                ScrollStep(g, way.code);
                double end = Now();
                plainTimes.push_back(middle - start);
                glassTimes.push_back(end - middle);
                plainTotal += middle - start;
                glassTotal += end - middle;
                // The top row stops short of the row count: with 12 rows visible out of 10,000 it
                // ends at 9,988, and a limit of 10,000 would never be reached. The step that did
                // not move has been recorded by then.
                if (TopIndex(g, listView) == before)
                    break;
            }
            double ratio = Median(glassTimes) / Median(plainTimes);
            char measured[80];
            snprintf(measured, sizeof(measured), "%.2fx (%.0f / %.0f us, %zu steps)", ratio, Median(glassTimes),
                     Median(plainTimes), glassTimes.size());
            Report(figure + " glass/plain", measured, "<= 1.30x", ratio <= 1.3);
            // The sums over all steps show rare slow steps that a median hides. They are printed
            // without a verdict and do not touch the exit code.
            printf("  %-44s %.2fx (%.2f / %.2f s)\n", (figure + ", whole way").c_str(), glassTotal / plainTotal,
                   glassTotal / 1e6, plainTotal / 1e6);
        }
    }
    DestroyWindow(glass);
    DestroyWindow(plain);
    everyclass::DrainMessages();
}

// ---- 1c. Typing -------------------------------------------------------------------

// A multi-line edit of 1,000 characters; one sample is one key (a letter,
// then a backspace, so that the length stays), as the keyboard sends it,
// with the paint it asked for and what that posted.
void TypeKey(HWND edit, int index)
{
    // An even index types the letter and an odd one deletes it, so callers have to count up from
    // an even index. Otherwise the text loses a character first and its length drifts.
    WPARAM key = index % 2 ? VK_BACK : 'X';
    WPARAM character = index % 2 ? 8 : 'x';
    SendMessageW(edit, WM_KEYDOWN, key, 1);
    // The messages go straight to the control and pass no message loop, so nothing turns the key
    // press into a character; WM_CHAR has to be sent by hand.
    SendMessageW(edit, WM_CHAR, character, 1);
    SendMessageW(edit, WM_KEYUP, key, 0xC0000001);
    UpdateWindow(edit);
    everyclass::DrainMessages();
}

void BenchTyping()
{
    std::wstring text;
    // Each line is 48 letters and a line break of two characters, 50 in all. At 998 characters the
    // remainder is 48, the break is added, and the loop ends at exactly 1,000 after 20 lines.
    while (text.size() < 1000)
        text += (text.size() % 50 == 48) ? L"\r\n" : L"w";
    text.resize(1000);
    glasstest::DialogSpec spec;
    spec.cx = 200;
    spec.cy = 120;
    std::vector<glasstest::ControlSpec> controls = {
        {L"Edit", text.c_str(), ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER, 0, 4, 4,
         192, 112, 100}};
    HWND plain, glass;
    if (!CreateTwins([&] { return glasstest::CreateTestDialog(controls, spec); }, "typing", &plain, &glass))
        return;
    HWND p = GetDlgItem(plain, 100), g = GetDlgItem(glass, 100);
    // The caret goes behind the last character, so that the keys always work at the same place at
    // the end of the text.
    for (HWND edit : {p, g})
        SendMessageW(edit, EM_SETSEL, 1000, 1000);
    glasstest::PumpUntilIdle();
    for (bool focused : {false, true}) {
        std::string figure = focused ? "typing, focused" : "typing, unfocused";
        // Sets the state for one pass: focus on the edit under test, or on no window at all. The
        // messages of the change are handled here, before the clock or the marker starts.
        auto focus = [focused](HWND edit) {
            SetFocus(focused ? edit : NULL);
            everyclass::DrainMessages();
        };
        if (g_requests) {
            focus(p);
            CountRequests(figure + "|plain", kRequestRepeats, [p] {
                // Each of the two lambdas has its own counter, and it lives on into the focused
                // pass. Twenty keys leave it even, so that pass starts with a letter again; an odd
                // repeat count would leave a letter behind.
                static int i;
                TypeKey(p, i++);
            });
            focus(g);
            CountRequests(figure + "|glass", kRequestRepeats, [g] {
                static int i;
                TypeKey(g, i++);
            });
            continue;
        }
        std::vector<double> plainTimes, glassTimes;
        int samples = g_quick ? 60 : 300;
        // The first ten keys of each edit are a warm-up and are not recorded. Ten is even, so the
        // samples start with the text back at its first length.
        for (int i = 0; i < samples + 10; i++) {
            focus(p);
            double start = Now();
            TypeKey(p, i);
            double middle = Now();
            focus(g);
            // A second reading after the focus has moved keeps that move out of the glass sample.
            // This is why the loop is written out here instead of calling TimePairs, which leaves
            // no gap between its two samples.
            double again = Now();
            TypeKey(g, i);
            double end = Now();
            if (i >= 10) {
                plainTimes.push_back(middle - start);
                glassTimes.push_back(end - again);
            }
        }
        double ratio = Median(glassTimes) / Median(plainTimes);
        char measured[64];
        snprintf(measured, sizeof(measured), "%.2fx (%.0f / %.0f us)", ratio, Median(glassTimes),
                 Median(plainTimes));
        Report(figure + " glass/plain", measured, "<= 1.30x", ratio <= 1.3);
    }
    DestroyWindow(glass);
    DestroyWindow(plain);
    everyclass::DrainMessages();
}

// ---- 1d. Dialogs of many controls --------------------------------------------------

// count controls, the classes in turn, on a grid.
std::vector<glasstest::ControlSpec> ManyControls(int count, glasstest::DialogSpec *spec)
{
    // Cell sizes in the dialog's own units; a control takes 32 by 12 of its 36 by 16 cell, so that
    // neighbours do not touch. Control 30 is in column 5 of row 1, at x = 4 + 5 * 36 = 184 and y =
    // 4 + 16 = 20.
    const int columns = 25, cellX = 36, cellY = 16;
    std::vector<glasstest::ControlSpec> specs;
    for (int i = 0; i < count; i++) {
        const everyclass::ClassControl &c = everyclass::kControls[size_t(i) % everyclass::kControlCount];
        // Ids count up from 1000, so each control has its own even though the classes repeat.
        specs.push_back({c.className, c.text, c.style | WS_TABSTOP, 0, short(4 + (i % columns) * cellX),
                         short(4 + (i / columns) * cellY), 32, 12, WORD(1000 + i)});
    }
    spec->cx = short(8 + columns * cellX);
    // The rows are rounded up so that a part-filled last row still fits: 200 controls make 8 rows
    // and a height of 136, and 800 make 32 rows and 520.
    spec->cy = short(8 + ((count + columns - 1) / columns) * cellY);
    return specs;
}

// Checks that taking a dialog over costs about the same for each control however many there are,
// then shows what a full repaint costs at each size.
void BenchManyControls()
{
    // Zero means not set yet. The first count that gives samples becomes the base for the later
    // ones, so the smallest count has to stay first in the list.
    double firstPerControl = 0;
    for (int count : {50, 200, 800}) {
        glasstest::DialogSpec spec;
        std::vector<glasstest::ControlSpec> specs = ManyControls(count, &spec);
        // The entry, on fresh dialogs.
        std::vector<double> entries;
        int samples = g_quick ? 2 : 5;
        for (int i = 0; i < samples; i++) {
            // Every sample needs a dialog that has not been taken over, because the entry declines
            // one that already carries its record.
            HWND dialog = glasstest::CreateTestDialog(specs, spec);
            if (!dialog)
                break;
            glasstest::PumpUntilIdle();
            // The markers enclose the take-over of the first dialog alone. They stand outside the
            // two clock readings, and the end marker gives the number of controls, so that the
            // count can be divided down to one control.
            if (g_requests && i == 0)
                Mark("begin|entry, " + std::to_string(count) + " controls, a control|glass");
            double start = Now();
            BOOL taken = SubclassDialogForGlass(dialog, GLASS_ALL_CONTROLS, 0);
            double end = Now();
            if (g_requests && i == 0)
                Mark("end|" + std::to_string(count));
            // A refused take-over is no sample: its short time would pull the median down.
            if (taken)
                entries.push_back(end - start);
            DestroyWindow(dialog);
            everyclass::DrainMessages();
        }
        char figure[64], measured[80];
        snprintf(figure, sizeof(figure), "entry, %d controls, a control", count);
        if (entries.empty()) {
            Report(figure, "dialog not created", "", false);
            continue;
        }
        // For example, 50 controls in 5,000 us are 100 us each and 200 controls in 28,000 us are
        // 140 us each, a growth of 1.40x, which meets the target. A cost that rises with the
        // square of the count would reach 4x there.
        double perControl = Median(entries) / count;
        if (!firstPerControl)
            firstPerControl = perControl;
        double growth = perControl / firstPerControl;
        snprintf(measured, sizeof(measured), "%.1f us (%.2fx of 50's)", perControl, growth);
        Report(figure, measured, "<= 1.50x of 50's", growth <= 1.5);

        // The whole dialog repainted, glass and plain side by side.
        HWND plain, glass;
        if (!CreateTwins([&] { return glasstest::CreateTestDialog(specs, spec); }, "many controls repaint", &plain,
                         &glass))
            continue;
        glasstest::PumpUntilIdle();
        // One untimed repaint of each, so that the first-time work of these new dialogs is not
        // measured.
        RepaintWholeDialog(plain);
        RepaintWholeDialog(glass);
        snprintf(figure, sizeof(figure), "repaint, %d controls", count);
        if (g_requests) {
            CountRequests(std::string(figure) + "|plain", 2, [plain] { RepaintWholeDialog(plain); });
            CountRequests(std::string(figure) + "|glass", 2, [glass] { RepaintWholeDialog(glass); });
        } else {
            double plainUs, glassUs;
            // Fewer repaints at 800 controls, where a single one already takes long; odd counts
            // make the median a real sample.
            int repaints = count >= 800 ? (g_quick ? 3 : 7) : (g_quick ? 5 : 15);
            TimePairs(repaints, [plain] { RepaintWholeDialog(plain); }, [glass] { RepaintWholeDialog(glass); },
                      &plainUs, &glassUs);
            snprintf(measured, sizeof(measured), "%.2fx (%.1f / %.1f ms)", glassUs / plainUs, glassUs / 1000,
                     plainUs / 1000);
            // Printed directly and not through Report, so this ratio can never miss a target.
            printf("  %-44s %-28s (information)\n", (std::string(figure) + " glass/plain").c_str(), measured);
        }
        DestroyWindow(glass);
        DestroyWindow(plain);
        everyclass::DrainMessages();
    }
}

// ---- 2. The whole main dialog -------------------------------------------------

// The demo's main dialog twice: once as the program shows it, once without
// the library. For the plain twin a placeholder property is on the dialog
// when its initialisation calls the entry, which then declines (a dialog
// that carries a record already); the placeholder is removed before use.
HWND g_glassMain, g_plainMain;
// Tells the hook which twin the next main dialog is to be. MainDialogTimer sets it just before it
// opens the second one.
bool g_nextIsPlain = false;
// Holds the timer off during the measurement, whose own message pumping would otherwise call
// MainDialogTimer again.
bool g_measuring = false;
// 0 while the glass dialog is awaited, 1 once the plain one has been asked for, 2 when measuring
// has begun. BenchMainDialog takes anything but 2 at the end as not measured.
int g_mainPhase = 0;
// NULL again once MeasureMainDialogs has removed the hook, which tells BenchMainDialog not to
// remove it a second time.
HHOOK g_initHook;

LRESULT CALLBACK InitDialogHook(int code, WPARAM wParam, LPARAM lParam)
{
    const CWPSTRUCT *message = reinterpret_cast<const CWPSTRUCT *>(lParam);
    // This kind of hook sees a message before the window procedure does, so the placeholder is on
    // the dialog before its own initialisation runs. Dialogs with a parent or an owner are passed
    // over.
    if (code == HC_ACTION && message->message == WM_INITDIALOG && !GetParent(message->hwnd)) {
        if (g_nextIsPlain && !g_plainMain) {
            // The value 1 is no record but merely makes the property present. It must be gone
            // before anything treats it as a record, and MeasureMainDialogs removes it first.
            SetPropW(message->hwnd, GLASS_RECORD_PROPERTY, reinterpret_cast<HANDLE>(1));
            g_plainMain = message->hwnd;
        } else if (!g_nextIsPlain && !g_glassMain) {
            g_glassMain = message->hwnd;
        }
    }
    return CallNextHookEx(g_initHook, code, wParam, lParam);
}

void RepaintWholeDialog(HWND dialog)
{
    // Unlike PaintOnce this asks for the frames too, so the borders and the caption are part of
    // the cost.
    RedrawWindow(dialog, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    everyclass::DrainMessages();
}

void MeasureMainDialogs()
{
    // Both dialogs are there: the hook, which every sent message would pass
    // through (three server requests each), is not measured.
    UnhookWindowsHookEx(g_initHook);
    g_initHook = NULL;
    RemovePropW(g_plainMain, GLASS_RECORD_PROPERTY);
    RECT bounds;
    GetWindowRect(g_glassMain, &bounds);
    int width = bounds.right - bounds.left;
    SetWindowPos(g_plainMain, NULL, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(g_glassMain, NULL, width, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Lets the moves, the first paints and anything else still pending finish before the twins are
    // checked and timed.
    glasstest::PumpFor(300);
    // Proof that the comparison is a real one: the glass twin must carry the library's record and
    // the plain one none. If both were in the same state, the ratio would come out near 1 and say
    // nothing.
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
    if (g_requests) {
        CountRequests("main dialog repaint|plain", 5, [] { RepaintWholeDialog(g_plainMain); });
        CountRequests("main dialog repaint|glass", 5, [] { RepaintWholeDialog(g_glassMain); });
        return;
    }
    double plainUs, glassUs;
    TimePairs(g_quick ? 15 : 60, [] { RepaintWholeDialog(g_plainMain); }, [] { RepaintWholeDialog(g_glassMain); },
              &plainUs, &glassUs);
    double ratio = glassUs / plainUs;
    char measured[64];
    snprintf(measured, sizeof(measured), "%.2fx (%.1f / %.1f ms)", ratio, glassUs / 1000, plainUs / 1000);
    HDC screen = GetDC(NULL);
    // The system's DPI goes into the figure's name when it is not 96, so that rows from runs at
    // different settings can be told apart.
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(NULL, screen);
    std::string figure = "main dialog repaint glass/plain";
    if (dpi != 96)
        figure += ", " + std::to_string(dpi) + " DPI";
    Report(figure, measured, "<= 1.25x", ratio <= 1.25);
    if (g_against > 0) {
        // The relative change, judged both ways: 1.20 against 1.10 is +9% and passes, 1.22 against
        // 1.10 is +11% and misses. A ratio that falls by more than 10% misses as well.
        double change = ratio / g_against - 1;
        snprintf(measured, sizeof(measured), "%.2fx against %.2fx (%+.0f%%)", ratio, g_against, change * 100);
        Report("main dialog repaint ratio, " + std::to_string(dpi) + " DPI against 96", measured, "within 10%",
               change <= 0.10 && change >= -0.10);
    }
    char overlap[64];
    // The glass dialog starts at x = width, so both are fully on the screen only if twice the
    // width fits: 700 wide needs 1,400. The line lets the reader check this, since parts off the
    // screen are not painted.
    snprintf(overlap, sizeof(overlap), "%d px wide, screen %d", width, GetSystemMetrics(SM_CXSCREEN));
    printf("  (dialogs side by side: %s)\n", overlap);
}

// Drives the two modal dialogs from inside their message loops. The first tick that finds the
// glass dialog opens the plain one within this very call; the plain dialog's loop then delivers
// further ticks, and one of them measures and closes it. Only then does the outer call go on and
// close the glass dialog.
void CALLBACK MainDialogTimer(HWND, UINT, UINT_PTR, DWORD)
{
    if (g_measuring)
        return;
    if (g_mainPhase == 0 && g_glassMain) {
        // Set before DoModal, because ticks keep arriving while that call blocks; with the phase
        // still 0 each of them would open another dialog.
        g_mainPhase = 1;
        g_nextIsPlain = true;
        CDemoDlg plain;
        plain.DoModal();
        // Reached once the plain dialog has been closed, so the glass one stays open throughout
        // the measurement.
        EndDialog(g_glassMain, IDCANCEL);
    } else if (g_mainPhase == 1 && g_plainMain) {
        g_mainPhase = 2;
        g_measuring = true;
        MeasureMainDialogs();
        g_measuring = false;
        EndDialog(g_plainMain, IDCANCEL);
    }
}

// Sets up the hook and the timer and then blocks in DoModal. The second dialog, the measurement
// and the closing all happen in MainDialogTimer before that call returns.
void BenchMainDialog()
{
    HMODULE resources = DemoModule();
    if (!resources) {
        Report("main dialog glass/plain", "vitrelle.exe not built", "", false);
        return;
    }
    // The dialog's template and its other resources are in the demo's module and not in this
    // program, so MFC is pointed there until both dialogs are done.
    AfxSetResourceHandle(resources);
    g_initHook = SetWindowsHookExW(WH_CALLWNDPROC, InitDialogHook, NULL, GetCurrentThreadId());
    // Started before DoModal, which does not return until a tick ends the dialog. With no window
    // given, the returned id is the only handle for stopping it.
    UINT_PTR timer = SetTimer(NULL, 0, 50, MainDialogTimer);
    CDemoDlg glass;
    glass.DoModal();
    KillTimer(NULL, timer);
    if (g_initHook)
        UnhookWindowsHookEx(g_initHook);
    AfxSetResourceHandle(NULL);
    // The phase stays below 2 when either dialog never appeared. Once it is 2, MeasureMainDialogs
    // has given its own result, a failure included.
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

// Passes every message to the next procedure in the window's chain and keeps no state, so its cost
// is that of the mechanism alone.
LRESULT CALLBACK PassOnSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    return DefSubclassProc(window, message, wParam, lParam);
}

// Compares the message throughput of a taken-over control with that of two pass-through subclasses
// on untouched controls. Composition is off meanwhile, and each way out past the first check
// switches it on again, as later sections need it.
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
    // One message is too short to time by itself, so a sample is 1,000 of them. The query used
    // asks for a value and paints nothing, so that the way through the procedures weighs most.
    const int batch = 1000;
    auto send = [](HWND window) {
        for (int i = 0; i < batch; i++)
            SendMessageW(window, WM_GETDLGCODE, 0, 0);
    };
    // One untimed batch to each control before the clock is used.
    send(subclassed);
    send(pointer);
    send(g);
    int batches = g_quick ? 10 : 40;
    double subclassUs, glassUs, pointerUs, glassAgainUs;
    // Glass is timed anew with each counterpart, so that both ratios compare samples taken in turn
    // within the same stretch of time.
    TimePairs(batches, [&] { send(subclassed); }, [&] { send(g); }, &subclassUs, &glassUs);
    TimePairs(batches, [&] { send(pointer); }, [&] { send(g); }, &pointerUs, &glassAgainUs);
    double ratio = glassUs / subclassUs;
    char measured[80];
    // A batch time becomes messages a second: 1,000 messages in 2,000 us are 500,000 a second. The
    // ratio is of times, so above 1 means that glass is slower.
    snprintf(measured, sizeof(measured), "%.2fx (%.0f / %.0f msg/s)", ratio, batch * 1e6 / glassUs,
             batch * 1e6 / subclassUs);
    Report("gate, composition off: taken-over/SetWindowSubclass", measured, "<= 1.50x", ratio <= 1.5);
    snprintf(measured, sizeof(measured), "%.2fx (%.0f / %.0f msg/s)", glassAgainUs / pointerUs,
             batch * 1e6 / glassAgainUs, batch * 1e6 / pointerUs);
    printf("  %-44s %-28s (information: its previous procedure in a global)\n",
           "gate, composition off: taken-over/one-window", measured);
    // Both subclasses come off while their windows still exist, since neither procedure removes
    // itself when its window is destroyed.
    RemoveWindowSubclass(subclassed, PassOnSubclassProc, 1);
    SetWindowLongPtrW(pointer, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_passOnPrevious));
    DestroyWindow(glass);
    DestroyWindow(plain);
    glasstest::SetComposition(TRUE);
}

// ---- 4. The animation ----------------------------------------------------------------

WNDPROC g_tickPrevious;
// Registered by name, which gives every caller in the session the same number, so it equals the
// one the library uses for that name.
UINT g_redrawMessage;
std::vector<double> g_tickTimes;

// Stands in front of the taken-over procedure and notes when a tick arrives, before the frame is
// drawn. The intervals thus run from arrival to arrival, and drawing time shows only where it
// delays the next tick.
LRESULT CALLBACK TickTimingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == g_redrawMessage && wParam == ANIM_TICK)
        g_tickTimes.push_back(Now());
    return CallWindowProcW(g_tickPrevious, window, message, wParam, lParam);
}

// The renderer's kept frame dropped, so that the next draw decodes and keys
// the frame again.
void ForgetKeptFrame(const AnimationState *state)
{
    // The state is handed out as const; the cast reaches the live record of the control, so the
    // very next draw sees the change.
    const_cast<AnimationState *>(state)->kept.valid = FALSE;
}

// Times single frames drawn on request first and then the rhythm of the clip playing by itself.
// The order matters: the clip stands still in the first part, so no tick can fall into a sample.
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
    // A frame time above zero serves as the sign that a clip is open; without one there would be
    // nothing to draw or to wait for.
    if (!state || state->frameTimeMs <= 0) {
        Report("animation", "clip not open", "", false);
        DestroyWindow(dialog);
        return;
    }
    char measured[64];

    // One frame: decode, key colour, draw (the kept frame forgotten before
    // each sample); then the same frame drawn again, as a repaint does.
    std::vector<double> frames, again;
    for (int i = 0; i < (g_quick ? 60 : 300); i++) {
        ForgetKeptFrame(state);
        double start = Now();
        SendMessageW(animate, g_redrawMessage, ANIM_DRAW_FRAME, 0);
        double middle = Now();
        // The same request again, now with the kept frame valid, so its decoding and keying are
        // skipped.
        SendMessageW(animate, g_redrawMessage, ANIM_DRAW_FRAME, 0);
        frames.push_back(middle - start);
        again.push_back(Now() - middle);
    }
    double frameUs = Median(frames);
    snprintf(measured, sizeof(measured), "%.3f ms (%ldx%ld)", frameUs / 1000, state->streamInfo.rcFrame.right,
             state->streamInfo.rcFrame.bottom);
    Report("animation frame (decode, key colour, draw)", measured, "< 2 ms", frameUs < 2000);
    snprintf(measured, sizeof(measured), "%.3f ms", Median(again) / 1000);
    printf("  %-44s %-28s (information)\n", "animation frame drawn again (kept)", measured);

    // Ticks while the program is idle otherwise.
    g_tickPrevious = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(animate, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TickTimingProc)));
    g_tickTimes.clear();
    // Plays from the first frame to the last, over and over, until ACM_STOP.
    SendMessageW(animate, ACM_PLAY, static_cast<WPARAM>(-1), MAKELPARAM(0, 0xFFFF));
    glasstest::PumpFor(g_quick ? 2000 : 6000);
    SendMessageW(animate, ACM_STOP, 0, 0);
    std::vector<double> intervals;
    // Intervals come from neighbouring ticks, so n ticks give n - 1 of them. With fewer than two
    // ticks the list is empty, and both figures below are reported as missed.
    for (size_t i = 1; i < g_tickTimes.size(); i++)
        intervals.push_back((g_tickTimes[i] - g_tickTimes[i - 1]) / 1000);
    double median = Median(intervals);
    double longest = intervals.empty() ? 0 : *std::max_element(intervals.begin(), intervals.end());
    double clipMs = double(state->frameTimeMs);
    snprintf(measured, sizeof(measured), "%.1f ms (clip %.0f ms, %zu ticks)", median, clipMs, intervals.size());
    // The limits follow the frame time of the open clip: 166 ms allows 161 to 171. The printed
    // target is fixed text and has to be changed along with the demo's clip.
    Report("animation tick interval, median", measured, "166 +- 5 ms",
           !intervals.empty() && median >= clipMs - 5 && median <= clipMs + 5);
    snprintf(measured, sizeof(measured), "%.1f ms", longest);
    Report("animation tick interval, longest", measured, "<= 250 ms", !intervals.empty() && longest <= 250);
    // Taken off before the dialog goes, in the reverse order of the take-over, so that the
    // library's procedure is the window's own again when it is destroyed.
    SetWindowLongPtrW(animate, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_tickPrevious));
    DestroyWindow(dialog);
    everyclass::DrainMessages();
}

// A generated clip written to a temporary file; empty on failure.
std::wstring WriteBenchClip(const animclips::ClipSpec &spec, const wchar_t *name)
{
    // The system's path ends in a backslash, so the name can be appended directly. The caller
    // deletes the file after closing the clip.
    wchar_t directory[MAX_PATH];
    GetTempPathW(MAX_PATH, directory);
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
    fastest.usPerFrame = 1000;
    std::wstring path = WriteBenchClip(fastest, L"benchfast.avi");
    SendMessageW(animate, ACM_OPENW, 0, reinterpret_cast<LPARAM>(path.c_str()));
    const AnimationState *state = GetAnimationState(animate);
    // The clip was made with 1,000 us a frame, so an open one must say 1 ms. Anything else means
    // that the clip under test is not the one playing, and the figure is reported as missed.
    if (state && state->frameTimeMs == 1) {
        SendMessageW(animate, ACM_PLAY, static_cast<WPARAM>(-1), MAKELPARAM(0, 0xFFFF));
        std::vector<double> waits;
        for (int i = 0; i < (g_quick ? 20 : 60); i++) {
            // The clip gets a stretch of normal dispatching between the waits, so that the samples
            // are spread over its playing and not bunched at one moment.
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
    // Opening nothing closes the clip, which lets go of the file so that it can be deleted.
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
        // Fetched again after each open, so that the checks below look at the clip just opened.
        state = GetAnimationState(animate);
        std::vector<double> frames;
        int samples = size[0] * size[1] > 1000000 ? (g_quick ? 3 : 7) : (g_quick ? 20 : 60);
        // Without an open clip no sample is taken, and the empty list is what makes the figure a
        // miss below. With one, the growth is printed for information and not judged.
        for (int i = 0; state && state->frameTimeMs > 0 && i < samples; i++) {
            ForgetKeptFrame(state);
            double start = Now();
            SendMessageW(animate, g_redrawMessage, ANIM_DRAW_FRAME, 0);
            frames.push_back(Now() - start);
        }
        double us = Median(frames);
        // Nanoseconds for each pixel: 400 us for the 4,000 pixels of 80x50 are 100 ns. A cost in
        // line with the pixel count keeps this number level as the frame grows.
        double perPixel = us * 1000 / (double(size[0]) * size[1]);
        if (!firstPerPixel)
            firstPerPixel = perPixel;
        snprintf(measured, sizeof(measured), "%.2f ms (%.1f ns/pixel, %.2fx)", us / 1000, perPixel,
                 firstPerPixel ? perPixel / firstPerPixel : 0);
        char figure[64];
        snprintf(figure, sizeof(figure), "animation frame %dx%d", size[0], size[1]);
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

// ---- 5. Backdrops -----------------------------------------------------------

// Windows 11's materials in both modes against classic glass: one paint of
// every control, and the contrast of each class's text over the material,
// the lowest over the testbed's four wallpapers.
void BenchBackdrops()
{
    if (!glasstest::SetSystemBuild(22621)) {
        Report("backdrops", "no testbed build 22621", "", false);
        return;
    }
    HWND glass = backdroplooks::CreateEveryClassDialog();
    HWND material = backdroplooks::CreateEveryClassDialog();
    // This dialog stays on classic glass in light mode for the whole section as the yardstick;
    // only the other one changes its look.
    if (!glass || !material || !SetGlassBackdrop(glass, GLASS_BACKDROP_GLASS, GLASS_MODE_LIGHT, NULL)) {
        Report("backdrops", "dialogs not created", "", false);
        return;
    }
    RECT bounds;
    GetWindowRect(glass, &bounds);
    SetWindowPos(glass, NULL, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    SetWindowPos(material, NULL, bounds.right - bounds.left + 10, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    std::vector<HWND> glassControls, materialControls;
    // Pairs the controls by id, so that both lists hold the same classes in the same order. The
    // animation control is left out; no clip is opened in this section.
    for (HWND child = GetWindow(glass, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        int id = GetDlgCtrlID(child);
        if (id == everyclass::kFirstId + everyclass::kAnimateRow)
            continue;
        glassControls.push_back(child);
        materialControls.push_back(GetDlgItem(material, id));
    }
    auto paintAll = [](const std::vector<HWND> &controls) {
        for (HWND control : controls)
            PaintOnce(control);
    };
    const char *wallpapers[TESTBED_WALLPAPER_COUNT] = {"blue", "dark", "light", "busy"};
    int samples = g_quick ? 15 : 60;
    // Classic glass goes first, for its contrast figures alone: it is not timed, since that would
    // compare it with itself.
    std::vector<backdroplooks::Look> looks(1, backdroplooks::Look{"Glass", GLASS_BACKDROP_GLASS, GLASS_MODE_LIGHT});
    looks.insert(looks.end(), std::begin(backdroplooks::kMaterials), std::end(backdroplooks::kMaterials));
    for (const backdroplooks::Look &look : looks) {
        SetGlassBackdrop(material, look.backdrop, look.mode, NULL);
        everyclass::Repaint(material);
        char measured[64];
        for (int w = 0; w < 3 && look.backdrop != GLASS_BACKDROP_GLASS; w++) {
            paintAll(glassControls);
            paintAll(materialControls);
        }
        if (look.backdrop != GLASS_BACKDROP_GLASS) {
            double glassUs, materialUs;
            // The yardstick takes the place of plain and the material that of glass, so the ratio
            // below is material over classic glass.
            TimePairs(samples, [&] { paintAll(glassControls); }, [&] { paintAll(materialControls); }, &glassUs,
                      &materialUs);
            double ratio = materialUs / glassUs;
            snprintf(measured, sizeof(measured), "%.2fx (%.0f / %.0f us)", ratio, materialUs, glassUs);
            Report(std::string("paint every class ") + look.name + "/glass", measured, "<= 1.10x", ratio <= 1.10);
        }

        // One entry for each text control, starting at 100 so that a measured contrast takes its
        // place. Entry i here, in the measured list and in kTextControls all mean the same text.
        std::vector<double> lowest(sizeof(backdroplooks::kTextControls) / sizeof(backdroplooks::kTextControls[0]),
                                   100.0);
        std::vector<std::string> where(lowest.size());
        for (int wallpaper = 0; wallpaper < TESTBED_WALLPAPER_COUNT; ++wallpaper) {
            glasstest::SetWallpaper(wallpaper);
            std::vector<glasstest::TextContrast> contrasts = backdroplooks::MeasureTexts(material);
            // Keeps the lowest ratio and the wallpaper it came from. With 7.2 on blue, 5.1 on
            // dark, 6.0 on light and 5.1 on busy the result is 5.1 on dark, as an equal value does
            // not replace an earlier one.
            for (size_t i = 0; i < contrasts.size() && i < lowest.size(); ++i)
                if (contrasts[i].ratio < lowest[i]) {
                    lowest[i] = contrasts[i].ratio;
                    where[i] = wallpapers[wallpaper];
                }
        }
        // Back to one wallpaper, so that the next look is timed over the same background and not
        // over the last one measured.
        glasstest::SetWallpaper(TESTBED_WALLPAPER_BLUE);
        for (size_t i = 0; i < lowest.size(); ++i) {
            snprintf(measured, sizeof(measured), "%.1f:1 (%s wallpaper)", lowest[i], where[i].c_str());
            Report(std::string("contrast ") + backdroplooks::kTextControls[i].name + " " + look.name, measured,
                   ">= 4.5:1", lowest[i] >= 4.5);
        }
    }
    DestroyWindow(material);
    DestroyWindow(glass);
    everyclass::DrainMessages();
    // Undoes the build number and the other testbed settings made here.
    glasstest::ResetTestbed();
}

}  // namespace

int wmain(int argc, wchar_t **argv)
{
    // An option that needs a value is ignored when it comes last, and so is any unknown word;
    // neither stops the run.
    for (int i = 1; i < argc; i++)
        if (wcscmp(argv[i], L"--quick") == 0)
            g_quick = true;
        else if (wcscmp(argv[i], L"--requests") == 0)
            g_requests = true;
        else if (wcscmp(argv[i], L"--only") == 0 && i + 1 < argc)
            g_only = Narrow(argv[++i]);
        else if (wcscmp(argv[i], L"--against") == 0 && i + 1 < argc)
            g_against = wcstod(argv[++i], NULL);
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, NULL) != Gdiplus::Ok) {
        fprintf(stderr, "GDI+ did not start\n");
        // A code of its own, so that a run that never measured differs from one with missed
        // figures.
        return 2;
    }
    glasstest::ResetTestbed();
    if (!glasstest::TestbedPresent() || !glasstest::CompositionEnabled())
        printf("warning: no testbed composition; glass paths are not taken\n");
    printf("%-46s %-28s %-16s %s\n", "figure", "measured", "target", "result");

    // Run in this order. The sections not counted set no markers, so --requests leaves them out.
    const struct {
        const char *name;
        void (*run)();
        bool counted;  // done with --requests too
    } sections[] = {
        {"paint", BenchControlPaints, true},
        {"scroll", BenchScrolling, true},
        {"typing", BenchTyping, true},
        {"entry", BenchManyControls, true},
        {"main dialog", BenchMainDialog, true},
        {"gate", BenchGate, false},
        {"animation", BenchAnimation, false},
        {"animation clips", BenchAnimationClips, false},
        {"backdrops", BenchBackdrops, false},
    };
    for (const auto &section : sections) {
        // --only paint Edit: the paint section, Edit only.
        bool paintClass = std::string(section.name) == "paint" && g_only.compare(0, 6, "paint ") == 0;
        if ((!g_requests || section.counted) && (paintClass || Wanted(section.name)))
            section.run();
    }

    printf("%d figure(s) missed the target\n", g_misses);
    Gdiplus::GdiplusShutdown(token);
    return g_misses ? 1 : 0;
}
