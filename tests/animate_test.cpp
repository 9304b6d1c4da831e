// The animation control on glass: clip playback through the renderer's own
// decoder and worker thread, temporary copies of clip resources, alpha of
// the drawn frames, the printed fallback, and bad clips.
#include <windows.h>
#include <commctrl.h>
#include <gdiplus.h>

#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "aeroanim.h"
#include "animate_clips.h"
#include "glasstest.h"

using animclips::Bytes;
using animclips::ClipSpec;
using animclips::kKeyColor;
using animclips::PaletteColor;

namespace {

// Resources of the clip module that the tests build at start.
enum : WORD {
    kClip8 = 1,        // 16 x 12, 3 frames of 50 ms, 8 bits
    kJunk = 2,         // an "AVI" resource that is no AVI
    kClip24 = 3,
    kClip4 = 4,
    kClipUnknownCodec = 5,  // kClip8 declared as compressed by a codec nobody has
    kClipHugeHeader = 6,    // kClip8 whose format says 3000 x 3000; each frame holds 64 bytes
    kClipFastest = 7,       // 600 x 400, 1 ms a frame
    kClipHugeRect = 8,      // kClip8 at 1 ms a frame, its stream's frame rectangle 4000 x 4000
    kClipRates = 9,         // 100 ms a frame in its main header, 50 ms by its stream's rate
    kClipNoTotal = 10,      // kClip8 whose main header counts 0xFFFFFFFF frames
};
// A resource of the clip module named as a file in the working folder.
const wchar_t kNamedClip[] = L"NAMEDCLIP";
// The frame period of kClip8, in milliseconds. The tests write their waits as multiples of it, so
// 14 * kFrameMs pumps for 700 ms; if the clip's timing changes, this must change with it, or the
// expected tick counts no longer fit the waits.
const int kFrameMs = 50;
const WORD kControlId = 100;

// Both directory names end in a backslash, because UniqueDirectory appends one, so file names are
// added to them directly. They are set once, before the first test, and read by the tests
// afterwards.
std::wstring g_tempDir;       // the process's temporary directory, private
std::wstring g_workDir;       // clip files and the clip module
// Passed as the wParam of ACM_OPENW. It maps clips.exe, so it has to be freed before that file can
// be deleted.
HMODULE g_clips = NULL;       // loaded as a data file
std::wstring g_clipPath;      // kClip8 as a file

// Makes a directory below parent, which must end in a backslash as GetTempPathW's answer does.
// Process id and tick count tell two runs apart; two calls within the same tick differ by their
// prefix alone, so each caller needs its own prefix.
std::wstring UniqueDirectory(const std::wstring &parent, const wchar_t *prefix)
{
    wchar_t name[64];
    swprintf(name, 64, L"%ls%lu_%lu", prefix, GetCurrentProcessId(), GetTickCount());
    std::wstring dir = parent + name + L"\\";
    CreateDirectoryW(dir.c_str(), NULL);
    return dir;
}

class AnimateEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(Gdiplus::Ok, Gdiplus::GdiplusStartup(&m_gdiplus, &input, NULL));

        wchar_t base[MAX_PATH];
        ASSERT_NE(0u, GetTempPathW(MAX_PATH, base));
        g_workDir = UniqueDirectory(base, L"animwork");
        g_tempDir = UniqueDirectory(base, L"animtemp");
        // Every later GetTempPathW of this process answers the private folder.
        SetEnvironmentVariableW(L"TMP", g_tempDir.c_str());
        SetEnvironmentVariableW(L"TEMP", g_tempDir.c_str());

        ClipSpec spec;
        Bytes clip8 = animclips::MakeClip(spec);
        g_clipPath = g_workDir + L"clip8.avi";
        ASSERT_TRUE(animclips::WriteClipFile(g_clipPath, clip8));

        // A copy of this program carries the clips as "AVI" resources.
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(NULL, self, MAX_PATH);
        std::wstring module = g_workDir + L"clips.exe";
        ASSERT_TRUE(CopyFileW(self, module.c_str(), FALSE));
        HANDLE update = BeginUpdateResourceW(module.c_str(), FALSE);
        ASSERT_NE(nullptr, update);
        auto add = [update](WORD id, const Bytes &data) {
            return UpdateResourceW(update, L"AVI", MAKEINTRESOURCEW(id),
                                   MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                                   const_cast<BYTE *>(data.data()), DWORD(data.size()));
        };
        ASSERT_TRUE(add(kClip8, clip8));
        const char junk[] = "RIFF this is no video clip at all, just some words";
        ASSERT_TRUE(add(kJunk, Bytes(junk, junk + sizeof(junk))));
        ASSERT_TRUE(add(kClipUnknownCodec, animclips::WithCodec(clip8, "Zq9x")));
        ClipSpec huge;
        huge.formatWidth = huge.formatHeight = 3000;
        huge.frameBytes = 64;
        ASSERT_TRUE(add(kClipHugeHeader, animclips::MakeClip(huge)));
        ClipSpec fastest;
        fastest.width = 600;
        fastest.height = 400;
        fastest.usPerFrame = 1000;
        ASSERT_TRUE(add(kClipFastest, animclips::MakeClip(fastest)));
        ClipSpec hugeRect;
        hugeRect.usPerFrame = 1000;
        hugeRect.frameRect[2] = hugeRect.frameRect[3] = 4000;
        ASSERT_TRUE(add(kClipHugeRect, animclips::MakeClip(hugeRect)));
        ClipSpec rates;
        rates.usPerFrame = 100000;
        rates.scale = 1;
        rates.rate = 20;
        ASSERT_TRUE(add(kClipRates, animclips::MakeClip(rates)));
        Bytes noTotal = clip8;
        for (size_t i = 0; i + 28 <= noTotal.size(); i++) {
            if (memcmp(&noTotal[i], "avih", 4) == 0) {
                memset(&noTotal[i + 8 + 16], 0xFF, 4);   // dwTotalFrames
                break;
            }
        }
        ASSERT_TRUE(add(kClipNoTotal, noTotal));
        ClipSpec named;
        named.frames = 5;
        Bytes namedClip = animclips::MakeClip(named);
        ASSERT_TRUE(UpdateResourceW(update, L"AVI", kNamedClip, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                                    namedClip.data(), DWORD(namedClip.size())));
        spec.bits = 24;
        ASSERT_TRUE(add(kClip24, animclips::MakeClip(spec)));
        spec.bits = 4;
        ASSERT_TRUE(add(kClip4, animclips::MakeClip(spec)));
        ASSERT_TRUE(EndUpdateResourceW(update, FALSE));
        g_clips = LoadLibraryExW(module.c_str(), NULL,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(nullptr, g_clips);
    }

    void TearDown() override
    {
        // The handle is still NULL if SetUp stopped early. The module goes first, since a mapped
        // file can't be deleted, and the directories go last, since RemoveDirectoryW takes just
        // empty ones.
        if (g_clips)
            FreeLibrary(g_clips);
        DeleteFileW((g_workDir + L"clips.exe").c_str());
        DeleteFileW(g_clipPath.c_str());
        RemoveDirectoryW(g_workDir.c_str());
        RemoveDirectoryW(g_tempDir.c_str());
        Gdiplus::GdiplusShutdown(m_gdiplus);
    }

private:
    ULONG_PTR m_gdiplus = 0;
};

::testing::Environment *const g_environment =
    ::testing::AddGlobalTestEnvironment(new AnimateEnvironment);

// The "aer" files in the temporary directory.
std::vector<std::wstring> TempClipFiles()
{
    // Looks into g_tempDir itself and doesn't ask for the temporary path, so the answer holds even
    // while a test has TMP and TEMP point elsewhere.
    std::vector<std::wstring> files;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((g_tempDir + L"aer*").c_str(), &found);
    // A folder with no match gives this value, so the caller gets an empty list.
    if (find == INVALID_HANDLE_VALUE)
        return files;
    // FindFirstFileW has already delivered the first match in found, so it is stored before the
    // next one is asked for.
    do
        files.push_back(g_tempDir + found.cFileName);
    while (FindNextFileW(find, &found));
    FindClose(find);
    return files;
}

// Turns a COLORREF, which holds red in its low byte, into a captured pixel, which holds alpha,
// red, green and blue from the top down. RGB(255, 0, 0) is 0x000000FF as a COLORREF and becomes
// 0xFFFF0000.
UINT32 Opaque(COLORREF color)
{
    return 0xFF000000u | (UINT32(GetRValue(color)) << 16) | (UINT32(GetGValue(color)) << 8) |
           GetBValue(color);
}

// Drops the alpha byte, for places where GDI or GDI+ drawing leaves an alpha that says nothing
// about the colour.
UINT32 Rgb(UINT32 pixel) { return pixel & 0x00FFFFFFu; }

// The colour frame f of the test clips shows at (x, y) of the picture.
COLORREF FrameColor(int f, int x, int y)
{
    // Inside the box the palette index tells the frames apart: frames 0, 1 and 2 show entries 1, 2
    // and 3. Index 0 is left out, and after 255 frames the colours repeat: frame 254 shows entry
    // 255, frame 255 entry 1 again.
    return animclips::InFrameBox(x, y) ? PaletteColor(1 + f % 255) : kKeyColor;
}

// Sits on top of the library's procedure and notes, after each tick the
// renderer carried out, the colour shown inside the frame's box; ACM_STOP
// sent to the control is noted too.
struct TickProbe {
    enum Kind { Tick, Stop };
    // A Stop carries CLR_INVALID and 0, as nothing is looked at then. A Tick after which the
    // control has no state is noted with 0xFFFFFFFF as its frame.
    struct Event {
        Kind kind;
        COLORREF shown;
        UINT32 currentFrame;
    };
    HWND control = NULL;
    WNDPROC next = NULL;
    UINT redrawMessage = 0;
    std::vector<Event> events;

    // A window procedure is given no object, so Proc finds its probe here. This allows one
    // installed probe at a time: a second Install would draw the messages of both windows to
    // itself.
    static TickProbe *active;

    // Call it after the library has attached, or the probe lies below the library and not on top.
    // The probe becomes active before the procedure is exchanged, because Proc reads active with
    // the first message it gets.
    void Install(HWND window)
    {
        control = window;
        redrawMessage = RegisterWindowMessageW(GLASS_REDRAW_MESSAGE);
        active = this;
        next = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Proc)));
    }
    // May be called with nothing installed, as TearDown does for tests that use no probe. For a
    // window already destroyed GetWindowLongPtrW returns 0, so the comparison fails and nothing is
    // written back.
    void Remove()
    {
        if (control && GetWindowLongPtrW(control, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(Proc))
            SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(next));
        control = NULL;
        active = NULL;
    }
    size_t Count(Kind kind) const
    {
        size_t n = 0;
        for (const Event &e : events)
            n += e.kind == kind;
        return n;
    }
    // Colours shown after the ticks that came before the first stop.
    std::vector<COLORREF> ShownBeforeStop() const
    {
        // If no stop was noted, the colours of all ticks are returned. A tick that itself sends
        // ACM_STOP is not among them, because Proc notes such a stop before the tick around it.
        std::vector<COLORREF> shown;
        for (const Event &e : events) {
            if (e.kind == Stop)
                break;
            shown.push_back(e.shown);
        }
        return shown;
    }

    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        TickProbe *self = active;
        // The library handles the message first, so what is read below is the result of the tick.
        // ACM_STOP sent while a tick is being handled comes back into Proc and is noted before the
        // outer tick: a pass of one frame gives Tick, Stop, Tick.
        LRESULT result = CallWindowProcW(self->next, window, message, wParam, lParam);
        if (message == self->redrawMessage && wParam == ANIM_TICK) {
            HDC dc = GetDC(window);
            // This pixel lies in the frame's box when the clip is drawn at the control's top left
            // corner. For centred clips the colour means nothing, and the tests that play those
            // count the ticks alone.
            COLORREF shown = GetPixel(dc, 4, 4);
            ReleaseDC(window, dc);
            const AnimationState *state = GetAnimationState(window);
            self->events.push_back({Tick, shown, state ? state->currentFrame : 0xFFFFFFFFu});
        } else if (message == ACM_STOP) {
            self->events.push_back({Stop, CLR_INVALID, 0});
        }
        return result;
    }
};
TickProbe *TickProbe::active = NULL;

class AnimateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        glasstest::ResetTestbed();
        m_redraw = RegisterWindowMessageW(GLASS_REDRAW_MESSAGE);
    }

    void TearDown() override
    {
        // The probe is taken off while the window still exists, so that destroying the dialogs
        // doesn't run through it. A test may have destroyed its dialog already, hence the IsWindow
        // check below.
        m_probe.Remove();
        for (HWND dialog : m_dialogs)
            if (IsWindow(dialog))
                DestroyWindow(dialog);
        glasstest::PumpUntilIdle();
        SetEnvironmentVariableW(L"TMP", g_tempDir.c_str());
        SetEnvironmentVariableW(L"TEMP", g_tempDir.c_str());
        EXPECT_TRUE(TempClipFiles().empty()) << "a temporary clip was left behind";
        // Leftover copies are removed after they were reported, so that the next test starts with
        // an empty folder and doesn't fail for this one.
        for (const std::wstring &file : TempClipFiles())
            DeleteFileW(file.c_str());
    }

    // A dialog with one animation control; the recorder (if any) is put on
    // the control before the library, glass only when asked.
    HWND MakeAnimate(DWORD style, short cx = 60, short cy = 40, glasstest::MessageRecorder *below = NULL,
                     bool glass = true, DLGPROC dialogProc = NULL, DWORD exStyle = 0)
    {
        glasstest::DialogSpec spec;
        HWND dialog = glasstest::CreateTestDialog(
            {{L"SysAnimate32", NULL, style, exStyle, 5, 5, cx, cy, kControlId}}, spec, dialogProc);
        if (!dialog)
            return NULL;
        // Noted at once, so that TearDown destroys the dialog even if a later step or the test
        // itself fails.
        m_dialogs.push_back(dialog);
        HWND control = GetDlgItem(dialog, kControlId);
        // Below the library's procedure the recorder sees what the library hands on to the stock
        // control, which can differ from what the test sends. Tests rely on this to show that a
        // message was passed on or held back.
        if (below)
            below->Attach(control);
        // The check is an EXPECT because gtest's ASSERT macros return without a value and can't be
        // used in a function that returns a window.
        if (glass) {
            EXPECT_TRUE(SubclassDialogForGlass(dialog, GLASS_ANIMATE, 0));
        }
        glasstest::PumpUntilIdle();
        return control;
    }

    static BOOL OpenResource(HWND control, WORD id)
    {
        // With a module as wParam the control looks for resource id in it; tests that open a file
        // send 0 and the path instead. The result is the one the control gave the program.
        return BOOL(SendMessageW(control, ACM_OPENW, reinterpret_cast<WPARAM>(g_clips), id));
    }

    // Pumps until the control's record says it stopped playing.
    static bool PumpUntilStopped(HWND control, DWORD maxMs = 4000)
    {
        return glasstest::PumpUntil(
            [control] {
                const SubclassRecord *record = GetSubclassRecord(control);
                const AnimationState *state = GetAnimationState(control);
                return record && !(record->flags & SR_PLAYING) && state && !state->workerThread;
            },
            maxMs);
    }

    // The control must have a record, that is, be attached to the library; the pointer is used
    // unchecked.
    UINT32 Flags(HWND control) const { return GetSubclassRecord(control)->flags; }

    std::vector<HWND> m_dialogs;
    TickProbe m_probe;
    UINT m_redraw = 0;
};

// ACM_OPENW read as the stock control reads it: module 0 is the control's
// own instance; a name is a resource of the module when it has one, even
// when a file of that name is in the current folder; the frame period is the
// main header's.
TEST_F(AnimateTest, OpenReadsItsArgumentsAsTheStockControl)
{
    HWND control = MakeAnimate(0);
    ASSERT_NE(nullptr, control);

    std::wstring file = g_workDir + kNamedClip;
    ASSERT_TRUE(animclips::WriteClipFile(file, animclips::MakeClip(ClipSpec())));
    wchar_t current[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, current);
    SetCurrentDirectoryW(g_workDir.c_str());
    SendMessageW(control, ACM_OPENW, reinterpret_cast<WPARAM>(g_clips), reinterpret_cast<LPARAM>(kNamedClip));
    SetCurrentDirectoryW(current);
    DeleteFileW(file.c_str());
    ASSERT_NE(nullptr, GetAnimationState(control));
    EXPECT_EQ(5, GetAnimationState(control)->frameCount) << "the resource, not the file";

    OpenResource(control, kClipRates);
    EXPECT_EQ(100, GetAnimationState(control)->frameTimeMs);

    HWND own = CreateWindowExW(0, ANIMATE_CLASSW, NULL, WS_CHILD | WS_VISIBLE, 100, 5, 40, 30, GetParent(control),
                               reinterpret_cast<HMENU>(kControlId + 1), g_clips, NULL);
    ASSERT_NE(nullptr, own);
    SubclassControlForGlass(own);
    SendMessageW(own, ACM_OPENW, 0, kClip8);
    ASSERT_NE(nullptr, GetAnimationState(own));
    EXPECT_EQ(3, GetAnimationState(own)->frameCount) << "the clip of the control's instance";
}

// A clip the stock control cannot open, played on glass: composition going
// off and on again sends the stock control nothing it would not get by
// itself (a timer message of the library's making would crash it).
TEST_F(AnimateTest, HandOverOfAClipTheStockControlCannotOpenSendsItNothing)
{
    glasstest::MessageRecorder below;
    HWND control = MakeAnimate(ACS_AUTOPLAY, 60, 40, &below);
    ASSERT_NE(nullptr, control);
    OpenResource(control, kClipNoTotal);
    ASSERT_NE(nullptr, GetAnimationState(control));
    ASSERT_GT(GetAnimationState(control)->frameTimeMs, 0) << "the renderer plays the clip";
    glasstest::PumpFor(3 * kFrameMs);
    ASSERT_NE(HANDLE(NULL), GetAnimationState(control)->workerThread);
    below.Clear();
    glasstest::SetComposition(FALSE);
    glasstest::PumpFor(3 * kFrameMs);
    EXPECT_EQ(0u, below.Count(WM_TIMER)) << "no timer message of the library's making";
    glasstest::SetComposition(TRUE);
    glasstest::PumpFor(3 * kFrameMs);
    EXPECT_TRUE(IsWindow(control));
}

std::vector<COLORREF> ExpectedBoxColors(std::initializer_list<int> frames)
{
    // Uses the same pixel (4, 4) that TickProbe reads, so {0, 1, 2} becomes palette entries 1, 2
    // and 3 and can be compared with ShownBeforeStop directly.
    std::vector<COLORREF> colors;
    for (int f : frames)
        colors.push_back(FrameColor(f, 4, 4));
    return colors;
}

// ---------------------------------------------------------------------------
// Temporary copies of clip resources

TEST_F(AnimateTest, ResourceClipIsCopiedToATemporaryFileUntilClosed)
{
    HWND control = MakeAnimate(0);
    ASSERT_NE(nullptr, control);
    ASSERT_TRUE(TempClipFiles().empty());

    OpenResource(control, kClip8);
    std::vector<std::wstring> first = TempClipFiles();
    ASSERT_EQ(1u, first.size());
    // Position 0 means that the path begins with the private directory followed by "aer", so the
    // copy lies there and nowhere else.
    EXPECT_EQ(0u, first[0].find(g_tempDir + L"aer"));
    const AnimationState *state = GetAnimationState(control);
    ASSERT_NE(nullptr, state);
    EXPECT_EQ(first[0], std::wstring(state->tempFilePath));
    EXPECT_NE(nullptr, state->stream) << "the stream must open on the closed copy";
    // While the stream holds it, the copy cannot go away.
    EXPECT_FALSE(DeleteFileW(first[0].c_str()));

    // Another open closes the first clip and deletes its copy.
    OpenResource(control, kClip8);
    std::vector<std::wstring> second = TempClipFiles();
    ASSERT_EQ(1u, second.size());
    // The two names must differ for the next check to mean something: had the second copy taken
    // the first one's name, the old path would still exist.
    EXPECT_NE(first[0], second[0]);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(first[0].c_str()));

    // A file path makes no copy, and closes the resource clip's copy.
    SendMessageW(control, ACM_OPENW, 0, reinterpret_cast<LPARAM>(g_clipPath.c_str()));
    EXPECT_TRUE(TempClipFiles().empty());
    EXPECT_NE(nullptr, GetAnimationState(control)->stream);

    // Destroyed while someone else still holds the copy for a moment: the
    // copy goes all the same.
    OpenResource(control, kClip8);
    std::vector<std::wstring> last = TempClipFiles();
    ASSERT_EQ(1u, last.size());
    // The handle shares reading and writing but not deletion, so DeleteFileW on the copy fails
    // until the thread closes it after 40 ms. A single attempt during DestroyWindow would leave
    // the file behind.
    HANDLE held = CreateFileW(last[0].c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    HANDLE closer = CreateThread(NULL, 0, [](void *handle) -> DWORD {
        Sleep(40);
        CloseHandle(handle);
        return 0;
    }, held, 0, NULL);
    DestroyWindow(GetParent(control));
    WaitForSingleObject(closer, INFINITE);
    CloseHandle(closer);
    EXPECT_TRUE(TempClipFiles().empty());
}

TEST_F(AnimateTest, OpenTakesTimingAndKeyColorFromTheClip)
{
    HWND control = MakeAnimate(0);
    // The open is sent and the state is read without pumping in between, so timing and key colour
    // must be in place when ACM_OPENW returns, before any tick.
    OpenResource(control, kClip8);
    const AnimationState *state = GetAnimationState(control);
    ASSERT_NE(nullptr, state);
    EXPECT_EQ(3, state->frameCount);
    EXPECT_EQ(kFrameMs, state->frameTimeMs);
    EXPECT_EQ(kKeyColor, state->keyColor);
    EXPECT_EQ(control, state->hwnd);
    EXPECT_EQ(m_redraw, state->redrawMessage);
    EXPECT_TRUE(Flags(control) & SR_AVIFILE_INIT);
}

// ---------------------------------------------------------------------------
// Playback

TEST_F(AnimateTest, OpenWithoutAutoplayShowsFrameZeroOnceAndStops)
{
    HWND control = MakeAnimate(0);
    // Installed before the open, or the first tick could pass unseen.
    m_probe.Install(control);
    OpenResource(control, kClip8);
    ASSERT_TRUE(PumpUntilStopped(control));
    glasstest::PumpFor(4 * kFrameMs);

    EXPECT_EQ(ExpectedBoxColors({0}), m_probe.ShownBeforeStop());
    EXPECT_EQ(1u, m_probe.Count(TickProbe::Stop));
    // The first tick shows frame 0; the second finds the pass finished and sends the stop. The 200
    // ms pumped after the stop would bring a third one if the worker were still posting.
    EXPECT_EQ(2u, m_probe.Count(TickProbe::Tick)) << "no tick after the pass ended";
    const AnimationState *state = GetAnimationState(control);
    EXPECT_EQ(0u, state->currentFrame);
    EXPECT_EQ(0u, state->loopCount);
    EXPECT_EQ(nullptr, state->stopEvent);
}

// cRepeat counts the passes, as the platform documents it.
TEST_F(AnimateTest, RepeatTwoPlaysEveryFrameTwiceThenStopsAtFrameZero)
{
    HWND control = MakeAnimate(0);
    OpenResource(control, kClip8);
    ASSERT_TRUE(PumpUntilStopped(control));
    m_probe.Install(control);

    SendMessageW(control, ACM_PLAY, 2, 0xFFFF0000);
    EXPECT_TRUE(Flags(control) & SR_PLAYING);
    ASSERT_TRUE(PumpUntilStopped(control));
    glasstest::PumpFor(3 * kFrameMs);

    EXPECT_EQ(ExpectedBoxColors({0, 1, 2, 0, 1, 2}), m_probe.ShownBeforeStop());
    EXPECT_EQ(7u, m_probe.Count(TickProbe::Tick));
    EXPECT_EQ(0u, GetAnimationState(control)->currentFrame);
    EXPECT_FALSE(Flags(control) & SR_PLAYING);
}

// A repaint that comes after a pass's last frame was shown, before the
// worker's tick that ends the play, shows the frame the clip rests on.
TEST_F(AnimateTest, RepaintAtTheEndOfThePlayShowsTheFrameItRestsOn)
{
    HWND control = MakeAnimate(0);
    OpenResource(control, kClip8);
    ASSERT_TRUE(PumpUntilStopped(control));
    // Animate_Seek: frame 1 once; its one tick shows it.
    ASSERT_TRUE(SendMessageW(control, ACM_PLAY, 1, MAKELPARAM(1, 1)));
    SendMessageW(control, m_redraw, ANIM_TICK, 0);
    AnimationState *state = GetAnimationState(control);
    ASSERT_EQ(2u, state->currentFrame);

    RECT client;
    GetClientRect(control, &client);
    HDC dc = GetDC(control);
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ReleaseDC(control, dc);
    // What the control's repaint posts.
    SendMessageW(control, m_redraw, ANIM_DRAW_FRAME, 0);
    glasstest::Pixels px = glasstest::CaptureClient(control);
    ASSERT_FALSE(px.Empty());
    EXPECT_EQ(Opaque(FrameColor(1, 4, 4)), px.At(4, 4)) << "the repaint left the clip out";
    EXPECT_EQ(1u, state->currentFrame);
    EXPECT_FALSE(Flags(control) & SR_PLAYING);
}

// Counts the notifications with which the stock control reports playing.
int g_stockStarts = 0;
int g_stockStops = 0;
// The notification code is in the high word of wParam. The result is TRUE for WM_INITDIALOG alone,
// so counted messages still count as unhandled and the dialog deals with them as usual.
INT_PTR CALLBACK CountStartsProc(HWND, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_COMMAND && HIWORD(wParam) == ACN_START)
        g_stockStarts++;
    if (message == WM_COMMAND && HIWORD(wParam) == ACN_STOP)
        g_stockStops++;
    return message == WM_INITDIALOG;
}

TEST_F(AnimateTest, EndlessPlayNeverStops)
{
    g_stockStarts = 0;
    HWND control = MakeAnimate(ACS_AUTOPLAY, 60, 40, NULL, true, CountStartsProc);
    m_probe.Install(control);
    OpenResource(control, kClip8);
    const AnimationState *state = GetAnimationState(control);
    ASSERT_NE(nullptr, state);
    EXPECT_EQ(0xFFFFFFFFu, state->repeatCount);
    // 700 ms are 14 frame periods, but 8 ticks are enough below. Two passes of the clip take 6, so
    // 8 prove a third pass and leave room for a slow machine.
    glasstest::PumpFor(14 * kFrameMs);

    EXPECT_GE(m_probe.Count(TickProbe::Tick), 8u) << "more than two passes";
    EXPECT_EQ(0u, m_probe.Count(TickProbe::Stop));
    EXPECT_NE(nullptr, state->workerThread);
    EXPECT_TRUE(Flags(control) & SR_PLAYING);

    // The stop takes effect inside the message: when SendMessageW returns, the worker's handle is
    // gone and the flag cleared, with nothing pumped in between.
    SendMessageW(control, ACM_STOP, 0, 0);
    EXPECT_EQ(nullptr, state->workerThread);
    EXPECT_FALSE(Flags(control) & SR_PLAYING);
}

// While the renderer plays on glass, the stock control, which holds the
// same request, never draws: the clip's key colour stays clear glass in
// every picture, as in the renderer's own frames.
TEST_F(AnimateTest, PlayingOnGlassShowsOnlyTheRenderersFrames)
{
    HWND control = MakeAnimate(ACS_TRANSPARENT);
    OpenResource(control, kClip8);
    ASSERT_TRUE(PumpUntilStopped(control));
    ASSERT_TRUE(SendMessageW(control, ACM_PLAY, static_cast<WPARAM>(-1), MAKELPARAM(0, 0xFFFF)));
    int opaqueKey = 0, framesSeen = 0;
    for (int sample = 0; sample < 16; sample++) {
        // Samples are half a frame period apart, so each frame is looked at about twice and the 16
        // samples cover 400 ms, more than two passes. Drawing by the stock control between two of
        // the renderer's frames would show as key colour outside the box.
        glasstest::PumpFor(kFrameMs / 2);
        glasstest::Pixels px = glasstest::CaptureClient(control);
        ASSERT_EQ(16, px.width);
        framesSeen += px.Alpha(4, 4) == 0xFF;
        for (int y = 0; y < px.height; y++)
            for (int x = 0; x < px.width; x++)
                opaqueKey += !animclips::InFrameBox(x, y) && px.At(x, y) != 0;
    }
    EXPECT_EQ(0, opaqueKey) << "pixels of the key colour drawn over the glass";
    // Without this the test would also pass on a control that stayed empty, since clear glass has
    // no key colour in it.
    EXPECT_GT(framesSeen, 8) << "the renderer's frames were on show";
}

TEST_F(AnimateTest, SecondPlayRestartsWithOneWorker)
{
    HWND control = MakeAnimate(0);
    OpenResource(control, kClip8);
    ASSERT_TRUE(PumpUntilStopped(control));
    SendMessageW(control, ACM_PLAY, static_cast<WPARAM>(-1), MAKELPARAM(0, 0xFFFF));
    glasstest::PumpFor(4 * kFrameMs);

    AnimationState *state = GetAnimationState(control);
    HANDLE first = NULL;
    // The state's own handle is closed and replaced when playing restarts. The duplicate stays
    // valid and can still be asked whether the first thread has ended.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), state->workerThread, GetCurrentProcess(), &first,
                                SYNCHRONIZE, FALSE, 0));
    m_probe.Install(control);
    // Repeat 0 asks for a single pass, here over frames 1 and 2, in place of the endless request
    // that is running.
    SendMessageW(control, ACM_PLAY, 0, MAKELPARAM(1, 2));
    // The first worker has ended before the second one started.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(first, 0));
    CloseHandle(first);
    // Read before anything is pumped, so currentFrame still stands at the start of the new range.
    // After the pass it is back there: the last check expects 1, not 2 or 0.
    EXPECT_EQ(1u, state->fromFrame);
    EXPECT_EQ(1u, state->currentFrame);
    EXPECT_EQ(2u, state->toFrame);
    EXPECT_EQ(0u, state->loopCount);
    EXPECT_EQ(0u, state->repeatCount);

    // Ticks still queued from the first worker count for the new range.
    ASSERT_TRUE(PumpUntilStopped(control));
    std::vector<COLORREF> shown = m_probe.ShownBeforeStop();
    EXPECT_EQ(ExpectedBoxColors({1, 2}), shown);
    EXPECT_EQ(1u, state->currentFrame);
}

TEST_F(AnimateTest, ClipWithoutTimingStartsNoWorker)
{
    HWND control = MakeAnimate(0);
    OpenResource(control, kClip8);
    ASSERT_TRUE(PumpUntilStopped(control));
    AnimationState *state = GetAnimationState(control);
    // The timing is taken out of a state that is otherwise complete, so that a missing period
    // alone decides that no thread starts. The playing flag is set all the same, for it records
    // the request.
    state->frameTimeMs = 0;
    SendMessageW(control, ACM_PLAY, static_cast<WPARAM>(-1), MAKELPARAM(0, 0xFFFF));
    EXPECT_EQ(nullptr, state->workerThread);
    EXPECT_EQ(nullptr, state->stopEvent);
    EXPECT_TRUE(Flags(control) & SR_PLAYING);

    // The worker's procedure is called directly on this thread. With neither a period nor a stop
    // event it must return the error at once; if it entered its loop, the test would hang here.
    AnimationState empty = {};
    EXPECT_EQ(unsigned(ERROR_INVALID_PARAMETER), AnimationWorkerProc(&empty));
}

// A frame that takes longer than its period drops frames, never the
// program: at most one tick waits in the queue.
TEST_F(AnimateTest, PostedMessagesAreServedWhileTheFastestAndLargestClipsPlay)
{
    HWND fast = MakeAnimate(ACS_TRANSPARENT | ACS_CENTER, 300, 200);
    HWND large = MakeAnimate(ACS_TRANSPARENT | ACS_CENTER, 300, 200);
    OpenResource(fast, kClipFastest);
    OpenResource(large, kClipHugeRect);
    ASSERT_EQ(1, GetAnimationState(fast)->frameTimeMs);
    ASSERT_EQ(1, GetAnimationState(large)->frameTimeMs);
    m_probe.Install(fast);
    SendMessageW(fast, ACM_PLAY, static_cast<WPARAM>(-1), MAKELPARAM(0, 0xFFFF));
    SendMessageW(large, ACM_PLAY, static_cast<WPARAM>(-1), MAKELPARAM(0, 0xFFFF));

    // (PumpFor would end waiting for an idle queue, which a playing 1 ms
    // clip never leaves.)
    double longest = 0;
    // Twelve rounds dispatch messages for 100 ms and then measure one wait. The worst round
    // counts, as a starved queue shows in a single late message that an average would hide.
    for (int i = 0; i < 12; i++) {
        animclips::DispatchFor(100);
        longest = std::max(longest, animclips::PostedMessageWaitMs(5000));
    }
    EXPECT_LT(longest, 1000.0);
    // More ticks than rounds: short waits mean little if the clip stood still.
    EXPECT_GT(m_probe.Count(TickProbe::Tick), 12u) << "the clip played meanwhile";
}

// Checks, as the stock control sees WM_DESTROY, that the renderer is gone.
struct DestroyWitness {
    static WNDPROC next;
    static HANDLE worker;
    // The procedure is static, so its findings are too. seen tells a run in which WM_DESTROY did
    // not get through from one in which a check failed, for the other three are false in both.
    static bool seen, workerEnded, filesGone, recordGone;
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_DESTROY) {
            seen = true;
            // The wait of 0 ms asks whether the thread has already ended and gives it no time to
            // do so now.
            workerEnded = WaitForSingleObject(worker, 0) == WAIT_OBJECT_0;
            filesGone = TempClipFiles().empty();
            recordGone = GetPropW(window, GLASS_RECORD_PROPERTY) == NULL;
        }
        return CallWindowProcW(next, window, message, wParam, lParam);
    }
};
WNDPROC DestroyWitness::next;
HANDLE DestroyWitness::worker;
bool DestroyWitness::seen, DestroyWitness::workerEnded, DestroyWitness::filesGone,
    DestroyWitness::recordGone;

TEST_F(AnimateTest, DestroyWhilePlayingReleasesEverythingFirst)
{
    glasstest::DialogSpec spec;
    HWND dialog = glasstest::CreateTestDialog(
        {{L"SysAnimate32", NULL, ACS_AUTOPLAY, 0, 5, 5, 60, 40, kControlId}}, spec);
    ASSERT_NE(nullptr, dialog);
    m_dialogs.push_back(dialog);
    HWND control = GetDlgItem(dialog, kControlId);
    // Set before the dialog is given to the library, so that the witness lies below it. WM_DESTROY
    // then gets here after the library has handled it, which is the moment when the checks are
    // meaningful.
    DestroyWitness::next = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DestroyWitness::Proc)));
    ASSERT_TRUE(SubclassDialogForGlass(dialog, GLASS_ANIMATE, 0));
    OpenResource(control, kClip8);
    glasstest::PumpFor(3 * kFrameMs);
    const AnimationState *state = GetAnimationState(control);
    ASSERT_NE(nullptr, state);
    ASSERT_NE(nullptr, state->workerThread);
    // The copy has to exist at this point, or finding the folder empty later would prove nothing.
    ASSERT_EQ(1u, TempClipFiles().size());
    // Taken while the worker runs: the library closes its own handle during the destruction, and
    // the witness needs one that outlives this.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), state->workerThread, GetCurrentProcess(),
                                &DestroyWitness::worker, SYNCHRONIZE, FALSE, 0));

    DestroyWindow(control);
    EXPECT_TRUE(DestroyWitness::seen);
    EXPECT_TRUE(DestroyWitness::workerEnded);
    EXPECT_TRUE(DestroyWitness::filesGone);
    EXPECT_TRUE(DestroyWitness::recordGone);
    CloseHandle(DestroyWitness::worker);
    // Ticks still queued reach the stock control, which ignores them.
    glasstest::PumpFor(2 * kFrameMs);
}

// ---------------------------------------------------------------------------
// Alpha of the drawn frames

struct FrameLook {
    // Becomes the last part of the test's name, so it must consist of letters and digits and
    // differ from case to case.
    const char *name;
    DWORD style;
    // Whether pixels of the key colour are expected as clear glass; otherwise they must be drawn
    // opaque like the rest of the picture.
    bool keyedOut;
    bool centred;
};

class AnimateFrameLook : public AnimateTest, public ::testing::WithParamInterface<FrameLook> {};

TEST_P(AnimateFrameLook, FrameZeroOnGlass)
{
    const FrameLook &look = GetParam();
    HWND control = MakeAnimate(look.style);
    OpenResource(control, kClip8);
    ASSERT_TRUE(PumpUntilStopped(control));

    RECT client;
    GetClientRect(control, &client);
    int ox = 0, oy = 0;
    if (look.centred) {
        // The client area must be more than 4 pixels wider than the frame, so that there is a
        // margin of glass on both sides to be checked.
        ASSERT_GT(client.right, 16 + 4);
        // Half of the spare room, rounded down: in a client area 61 wide the 16 pixel frame starts
        // at (61 - 16) / 2 = 22. The drawing has to round the same way, as single pixels are
        // compared.
        ox = (client.right - 16) / 2;
        oy = (client.bottom - 12) / 2;
    } else {
        EXPECT_EQ(16, client.right) << "the stock control fits itself to the frame";
        EXPECT_EQ(12, client.bottom);
    }
    // As the pass left it, and after a repaint over a scribbled client area:
    // the stopped clip shows its frame again.
    for (int pass = 0; pass < 2; pass++) {
        SCOPED_TRACE(pass ? "repainted" : "played");
        if (pass) {
            HDC dc = GetDC(control);
            // White leaves a non-zero value in each pixel, so a spot that the repaint doesn't
            // reach can't pass for clear glass.
            FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            ReleaseDC(control, dc);
            RedrawWindow(control, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
            glasstest::PumpUntilIdle();
        }
        glasstest::Pixels px = glasstest::CaptureClient(control);
        ASSERT_FALSE(px.Empty());
        int wrong = 0;
        for (int y = 0; y < px.height; y++) {
            for (int x = 0; x < px.width; x++) {
                UINT32 pixel = px.At(x, y);
                // The frame covers ox to ox + 15 and oy to oy + 11; the pixels at ox + 16 and oy +
                // 12 already belong to the glass around it.
                bool inFrame = x >= ox && x < ox + 16 && y >= oy && y < oy + 12;
                UINT32 expected;
                if (!inFrame) {
                    expected = 0;  // clear glass around the frame
                } else {
                    COLORREF color = FrameColor(0, x - ox, y - oy);
                    // A transparent pixel over the erased buffer leaves it clear.
                    expected = (look.keyedOut && color == kKeyColor) ? 0u : Opaque(color);
                }
                // The counter goes up for wrong pixels alone, since the right side isn't evaluated
                // when the first comparison fails. The first five are printed and the rest just
                // counted, so a shifted picture doesn't fill the log.
                if (pixel != expected && wrong++ < 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << pixel
                                  << ", expected " << expected;
            }
        }
        EXPECT_EQ(0, wrong);
    }
}

// The two flags in their four combinations; keyedOut and centred must agree with the style beside
// them.
INSTANTIATE_TEST_SUITE_P(
    Styles, AnimateFrameLook,
    ::testing::Values(FrameLook{"Opaque", 0, false, false},
                      FrameLook{"Transparent", ACS_TRANSPARENT, true, false},
                      FrameLook{"Centred", ACS_CENTER, false, true},
                      FrameLook{"CentredTransparent", ACS_CENTER | ACS_TRANSPARENT, true, true}),
    [](const ::testing::TestParamInfo<FrameLook> &info) { return std::string(info.param.name); });

TEST_F(AnimateTest, ClientEdgeIsRedrawnAfterEveryFrame)
{
    HWND control = MakeAnimate(ACS_CENTER, 60, 40, NULL, true, NULL, WS_EX_CLIENTEDGE);
    OpenResource(control, kClip8);
    ASSERT_TRUE(PumpUntilStopped(control));
    // The testbed's edit theme border colour on the outermost pixels, as the
    // last frame left it and after a non-client paint, which the stock
    // control must not get. (Drawn with GDI+ straight onto the parent's
    // window, it reads back with alpha 0.)
    const UINT32 border = 0xAEAEAEu;
    for (int pass = 0; pass < 2; pass++) {
        SCOPED_TRACE(pass ? "after WM_NCPAINT" : "after the frame");
        if (pass)
            RedrawWindow(control, NULL, NULL, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
        // The whole window is captured, not just the client area, so (0, 0) is the outermost
        // border pixel. The four edges are then walked; a corner counts twice, which doesn't
        // matter because the sum has to be 0.
        glasstest::Pixels px = glasstest::CaptureControl(control);
        ASSERT_FALSE(px.Empty());
        int wrong = 0;
        for (int x = 0; x < px.width; x++) {
            wrong += Rgb(px.At(x, 0)) != border;
            wrong += Rgb(px.At(x, px.height - 1)) != border;
        }
        for (int y = 0; y < px.height; y++) {
            wrong += Rgb(px.At(0, y)) != border;
            wrong += Rgb(px.At(px.width - 1, y)) != border;
        }
        EXPECT_EQ(0, wrong);
        EXPECT_EQ(0u, px.At(3, 3) >> 24) << "inside the border, clear glass around the frame";
    }
}

// A decoded frame whose header claims more than the decoder's block holds
// draws nothing, whether ticked or repainted: the previous picture stays.
TEST_F(AnimateTest, UndecodableFrameLeavesThePreviousPicture)
{
    HWND control = MakeAnimate(ACS_TRANSPARENT | ACS_CENTER);
    OpenResource(control, kClipHugeHeader);
    const AnimationState *state = GetAnimationState(control);
    ASSERT_NE(nullptr, state);
    ASSERT_GT(state->frameTimeMs, 0) << "the renderer plays the clip";
    ASSERT_TRUE(PumpUntilStopped(control));
    glasstest::Pixels before = glasstest::CaptureClient(control);
    ASSERT_FALSE(before.Empty());

    m_probe.Install(control);
    SendMessageW(control, ACM_PLAY, 2, MAKELPARAM(0, 0xFFFF));
    ASSERT_TRUE(PumpUntilStopped(control));
    EXPECT_EQ(7u, m_probe.Count(TickProbe::Tick)) << "every frame was ticked";
    EXPECT_EQ(before.data, glasstest::CaptureClient(control).data);
    RedrawWindow(control, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
    glasstest::PumpUntilIdle();
    EXPECT_EQ(before.data, glasstest::CaptureClient(control).data);
}

// The frame rectangle the stream reports may be empty (as Windows may
// report it, and as the demo clip stores it) or larger than the frame: the
// frame's own size is drawn, centred as such.
TEST_F(AnimateTest, FrameRectangleOtherThanTheFrameTakesTheFrameSize)
{
    HWND control = MakeAnimate(ACS_CENTER);
    OpenResource(control, kClip8);
    ASSERT_TRUE(PumpUntilStopped(control));
    AnimationState *state = GetAnimationState(control);
    RECT client;
    GetClientRect(control, &client);
    int ox = (client.right - 16) / 2, oy = (client.bottom - 12) / 2;
    // Used for centring, these would put the picture elsewhere. In a client area 100 wide, a width
    // of 0 starts at 50 and one of 4000 at -1950, while the frame's own 16 starts at 42.
    const RECT rectangles[] = {{0, 0, 0, 0}, {0, 0, 4000, 4000}};
    for (const RECT &rectangle : rectangles) {
        SCOPED_TRACE(rectangle.right);
        // Written straight into the state, and DrawClipFrame is called by hand below, so no worker
        // or message has a part in the result.
        state->streamInfo.rcFrame = rectangle;
        HDC dc = GetDC(control);
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        ReleaseDC(control, dc);

        state->currentFrame = 2;
        DrawClipFrame(control, GetSubclassRecord(control), state);
        glasstest::Pixels px = glasstest::CaptureClient(control);
        ASSERT_FALSE(px.Empty());
        // Four points fix place and size: one in the box with the colour of frame 2, the frame's
        // last pixel, the first one past it and the one before its top left corner.
        EXPECT_EQ(Opaque(FrameColor(2, 4, 4)), px.At(ox + 4, oy + 4));
        EXPECT_EQ(Opaque(kKeyColor), px.At(ox + 15, oy + 11));
        EXPECT_EQ(0u, px.At(ox + 16, oy + 12)) << "clear glass past the frame";
        EXPECT_EQ(0u, px.At(ox - 1, oy - 1));
    }
}

// The frame drawn last is kept and drawn again as it was; whatever changes
// what the control shows (the frame, the control's size, its style, the
// frame rectangle, the key colour) draws the picture a fresh decode draws.
TEST_F(AnimateTest, KeptFrameServesOnlyWhileNothingItShowsChanged)
{
    HWND control = MakeAnimate(ACS_TRANSPARENT | ACS_CENTER);
    OpenResource(control, kClip8);
    ASSERT_TRUE(PumpUntilStopped(control));
    AnimationState *state = GetAnimationState(control);
    ASSERT_NE(nullptr, state);
    const SubclassRecord *record = GetSubclassRecord(control);
    auto drawn = [control, record, state] {
        DrawClipFrame(control, record, state);
        return glasstest::CaptureClient(control);
    };
    state->currentFrame = 2;
    glasstest::Pixels first = drawn();
    ASSERT_FALSE(first.Empty());
    ASSERT_TRUE(state->kept.valid) << "the frame drawn is not kept";
    EXPECT_EQ(first.data, drawn().data) << "the kept frame is not the frame drawn";

    const struct {
        const char *name;
        std::function<void()> change;
    } changes[] = {
        { "another frame", [state] { state->currentFrame = 1; } },
        { "another size", [control] { SetWindowPos(control, NULL, 0, 0, 80, 30, SWP_NOMOVE | SWP_NOZORDER); } },
        { "not centred", [control] { SetWindowLongPtrW(control, GWL_STYLE, GetWindowLongPtrW(control, GWL_STYLE) & ~LONG_PTR(ACS_CENTER)); } },
        { "not transparent", [control] { SetWindowLongPtrW(control, GWL_STYLE, GetWindowLongPtrW(control, GWL_STYLE) & ~LONG_PTR(ACS_TRANSPARENT)); } },
        { "another frame rectangle", [state] { SetRect(&state->streamInfo.rcFrame, 0, 0, 8, 6); } },
        { "another key colour", [state] { state->keyColor = FrameColor(3, 0, 0); } },
    };
    for (const auto &c : changes) {
        SCOPED_TRACE(c.name);
        drawn();
        c.change();
        glasstest::PumpUntilIdle();
        glasstest::Pixels afterChange = drawn();
        state->kept.valid = FALSE;
        glasstest::Pixels fresh = drawn();
        ASSERT_FALSE(fresh.Empty());
        EXPECT_EQ(fresh.data, afterChange.data) << "the kept frame was drawn after a change";
    }
}

// A clip in a format the renderer does not decode itself (a codec, not
// uncompressed or RLE8) stays the stock control's; its copy goes at once.
TEST_F(AnimateTest, UndecodableStreamIsLeftToTheStockControl)
{
    glasstest::MessageRecorder below;
    HWND control = MakeAnimate(ACS_AUTOPLAY, 60, 40, &below);
    OpenResource(control, kClipUnknownCodec);
    const AnimationState *state = GetAnimationState(control);
    ASSERT_NE(nullptr, state);
    // No stream, no decoder and a period of 0 are the state of a control whose clip the renderer
    // doesn't play. With a period of 0 ACM_PLAY starts no worker either.
    EXPECT_EQ(nullptr, state->stream);
    EXPECT_EQ(nullptr, state->getFrame);
    EXPECT_EQ(0, state->frameTimeMs);
    EXPECT_EQ(nullptr, state->workerThread);
    EXPECT_TRUE(TempClipFiles().empty());
    // The open reaches the stock control as it is, which plays on its own:
    // no style is changed around it and no play request is added.
    EXPECT_EQ(0u, below.Count(ACM_PLAY));
    EXPECT_EQ(0u, below.Count(WM_STYLECHANGED));
    EXPECT_EQ(1u, below.Count(ACM_OPENW));
}

// The demo's clip: RLE8, 29 frames of 166,666 us, its frame rectangle
// stored empty, its backdrop the key colour.
TEST_F(AnimateTest, DemoClipPlaysOnClearGlass)
{
    HMODULE demo = animclips::LoadDemoModule();
    if (!demo)
        GTEST_SKIP() << "the demo program is not built";
    HWND control = MakeAnimate(ACS_TRANSPARENT);
    SendMessageW(control, ACM_OPENW, reinterpret_cast<WPARAM>(demo), 130);
    const AnimationState *state = GetAnimationState(control);
    ASSERT_NE(nullptr, state);
    EXPECT_EQ(29, state->frameCount);
    // Microseconds are cut down to whole milliseconds, not rounded: 166,666 becomes 166.
    EXPECT_EQ(166, state->frameTimeMs);
    EXPECT_EQ(RGB(0x00, 0xFF, 0xFF), state->keyColor);
    ASSERT_TRUE(PumpUntilStopped(control));

    glasstest::Pixels px = glasstest::CaptureClient(control);
    ASSERT_EQ(80, px.width);
    ASSERT_EQ(50, px.height);
    int clear = 0, opaque = 0;
    for (UINT32 pixel : px.data) {
        // A pixel that is half transparent, or opaque in the key colour, falls into neither group.
        // The sum then stays below 80 * 50 = 4000 and the check after the loop fails.
        if (pixel == 0)
            clear++;
        else if ((pixel >> 24) == 0xFF && Rgb(pixel) != 0x00FFFFu)
            opaque++;
    }
    EXPECT_EQ(80 * 50, clear + opaque) << "every pixel clear glass or an opaque picture pixel";
    EXPECT_GT(clear, 80 * 50 / 2);
    EXPECT_GT(opaque, 80);
    EXPECT_EQ(0u, px.At(0, 49)) << "the backdrop reaches the bottom rows";
    // The dialog goes first, so that no control still refers to the clip when its module is freed.
    // TearDown skips the handle, as the window no longer exists.
    DestroyWindow(GetParent(control));
    FreeLibrary(demo);
}

// A clip that is not palettised gives no key colour: nothing is keyed out.
TEST_F(AnimateTest, ClipsWithoutPaletteKeepEveryPixel)
{
    const WORD clips[] = {kClip24, kClip4};
    for (WORD id : clips) {
        SCOPED_TRACE(id);
        HWND control = MakeAnimate(ACS_TRANSPARENT);
        OpenResource(control, id);
        ASSERT_TRUE(PumpUntilStopped(control));
        const AnimationState *state = GetAnimationState(control);
        ASSERT_NE(nullptr, state->stream);
        // The style asks for transparency, but there is no colour to key out. This holds for the 4
        // bit clip as well, just as ReadFrameKeyColor gives none for the FourBits case further
        // down.
        EXPECT_EQ(ANIM_NO_KEY_COLOR, state->keyColor);
        glasstest::Pixels px = glasstest::CaptureClient(control);
        ASSERT_EQ(16, px.width);
        for (int y = 0; y < px.height; y++)
            for (int x = 0; x < px.width; x++)
                ASSERT_EQ(0xFFu, px.Alpha(x, y)) << x << ", " << y;
        // (0, 0) lies outside the box and has the key colour. Opaque is used here to bring the
        // COLORREF into pixel order before the alpha is dropped.
        EXPECT_EQ(Rgb(Opaque(kKeyColor)), Rgb(px.At(0, 0)));
        DestroyWindow(GetParent(control));
    }
}

// ---------------------------------------------------------------------------
// The printed fallback

// A control of our own that prints like the stock animation control asks
// for colours: its left half in the parent's static brush, a red box, and
// the rest left untouched.
struct PrintProbe {
    // The brush the parent answered with at each print, in order, so the test can tell which
    // background was asked for first.
    static std::vector<HBRUSH> brushes;
    static int prints;
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_PRINTCLIENT) {
            HDC dc = reinterpret_cast<HDC>(wParam);
            prints++;
            // The parent is asked as a static control would ask it, and the answer depends on what
            // the library has the parent return during this print.
            HBRUSH brush = reinterpret_cast<HBRUSH>(SendMessageW(
                GetParent(window), WM_CTLCOLORSTATIC, wParam, reinterpret_cast<LPARAM>(window)));
            brushes.push_back(brush);
            // With the box this gives three areas to tell apart: columns 0 to 9 filled with the
            // brush, the box from 4 to 13 across both halves, and the rest of the right half,
            // which nobody draws.
            RECT half = {0, 0, 10, 20};
            FillRect(dc, &half, brush);
            RECT box = {4, 4, 14, 14};
            HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
            FillRect(dc, &box, red);
            DeleteObject(red);
            return 0;
        }
        if (message == WM_PAINT) {
            // Just validates the window. A picture on the screen can then have come from
            // WM_PRINTCLIENT alone.
            PAINTSTRUCT ps;
            BeginPaint(window, &ps);
            EndPaint(window, &ps);
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
};
std::vector<HBRUSH> PrintProbe::brushes;
int PrintProbe::prints;

TEST_F(AnimateTest, PrintedControlKeepsOnlyItsOwnPixels)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = PrintProbe::Proc;
    wc.hInstance = GetModuleHandleW(NULL);
    wc.lpszClassName = L"AnimPrintProbe";
    RegisterClassW(&wc);
    glasstest::DialogSpec spec;
    HWND dialog = glasstest::CreateTestDialog({}, spec);
    ASSERT_NE(nullptr, dialog);
    m_dialogs.push_back(dialog);
    HWND probe = CreateWindowW(L"AnimPrintProbe", NULL, WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, dialog,
                               NULL, GetModuleHandleW(NULL), NULL);
    glasstest::MessageRecorder below;
    below.Attach(probe);
    ASSERT_TRUE(SubclassDialogForGlass(dialog, GLASS_ANIMATE, 0));
    // The window has a class of its own, so it is attached explicitly and not left to the search
    // through the dialog's children.
    ASSERT_TRUE(AttachAnimateSubclass(probe));
    glasstest::PumpUntilIdle();
    // Creating and attaching the window may have painted it already. The counts start here, so
    // that they describe the one redraw below.
    PrintProbe::brushes.clear();
    PrintProbe::prints = 0;
    below.Clear();

    // No clip of the renderer's own: its paint prints the control.
    RedrawWindow(probe, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
    glasstest::PumpUntilIdle();

    // One paint prints the control twice, first on black and then on white. The red box looks the
    // same both times and must stay opaque; the left half follows the brush and must become clear.
    ASSERT_EQ(2, PrintProbe::prints);
    EXPECT_EQ(static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), PrintProbe::brushes[0]);
    EXPECT_EQ(static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)), PrintProbe::brushes[1]);
    // These flags may stand during the two prints at most. Left set, they would go on changing the
    // brush for later requests.
    EXPECT_EQ(0u, Flags(probe) & (SR_BLACK_BACKGROUND | SR_WHITE_BACKGROUND));
    EXPECT_FALSE(below.Received(WM_PAINT));
    EXPECT_EQ(1u, below.Count(m_redraw)) << "the redraw message reaches the control";

    glasstest::Pixels px = glasstest::CaptureClient(probe);
    ASSERT_EQ(20, px.width);
    for (int y = 0; y < 20; y++) {
        for (int x = 0; x < 20; x++) {
            bool box = x >= 4 && x < 14 && y >= 4 && y < 14;
            // In the box the whole pixel is compared, elsewhere the alpha byte alone: the mask
            // 0xFF000000 removes the colour, which doesn't matter where alpha is 0.
            ASSERT_EQ(box ? 0xFFFF0000u : 0u, px.At(x, y) & (box ? 0xFFFFFFFFu : 0xFF000000u))
                << x << ", " << y;
        }
    }
}

// The stock control holds the clip (opened while composition was off): the
// renderer paints what the control prints, the frame opaque, the rest clear.
TEST_F(AnimateTest, StockClipIsPrintedOntoGlass)
{
    // Composition goes off before the control is opened, so the clip goes to the stock control and
    // no animation state is made, as the check after the open confirms.
    glasstest::SetComposition(FALSE);
    HWND control = MakeAnimate(ACS_CENTER);
    EXPECT_TRUE(OpenResource(control, kClip8));
    EXPECT_EQ(nullptr, GetAnimationState(control));
    // The stock control shows a frame once it has played one.
    SendMessageW(control, ACM_PLAY, 0, 0);
    glasstest::PumpFor(200);
    glasstest::SetComposition(TRUE);
    RedrawWindow(control, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
    glasstest::PumpUntilIdle();

    RECT client;
    GetClientRect(control, &client);
    int ox = (client.right - 16) / 2, oy = (client.bottom - 12) / 2;
    glasstest::Pixels px = glasstest::CaptureClient(control);
    ASSERT_FALSE(px.Empty());
    EXPECT_EQ(Opaque(FrameColor(0, 4, 4)), px.At(ox + 4, oy + 4));
    // The key colour is opaque here because the control doesn't have ACS_TRANSPARENT; just the
    // area around the frame becomes clear.
    EXPECT_EQ(Opaque(kKeyColor), px.At(ox + 12, oy + 10));
    EXPECT_EQ(0u, px.Alpha(1, 1));
    EXPECT_EQ(0u, px.Alpha(client.right - 2, client.bottom - 2));
}

// ---------------------------------------------------------------------------
// Composition off

TEST_F(AnimateTest, CompositionOffLeavesTheControlToItself)
{
    glasstest::SetComposition(FALSE);
    glasstest::MessageRecorder below;
    HWND control = MakeAnimate(ACS_TRANSPARENT, 60, 40, &below);
    HWND plain = MakeAnimate(ACS_TRANSPARENT, 60, 40, NULL, false);
    // Moved aside so that the two dialogs don't cover each other while they are captured.
    SetWindowPos(GetParent(plain), NULL, 400, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    below.Clear();

    OpenResource(control, kClip8);
    OpenResource(plain, kClip8);
    RedrawWindow(control, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
    RedrawWindow(plain, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
    glasstest::PumpUntilIdle();
    glasstest::Pixels mine = glasstest::CaptureControl(control);
    glasstest::Pixels theirs = glasstest::CaptureControl(plain);
    ASSERT_FALSE(mine.Empty());
    EXPECT_EQ(theirs.width, mine.width);
    // The control without the library is the reference, so the test needs no knowledge of what the
    // stock control draws and holds whatever that is.
    EXPECT_EQ(theirs.data, mine.data);

    // Both are the renderer's business while composition is on. Now they must reach the stock
    // control once each, and the tick must create no state.
    SendMessageW(control, WM_TIMER, 1, 0);
    SendMessageW(control, m_redraw, ANIM_TICK, 0);
    glasstest::PumpUntilIdle();
    EXPECT_EQ(1u, below.Count(ACM_OPENW));
    EXPECT_TRUE(below.Received(WM_PAINT));
    EXPECT_EQ(1u, below.Count(WM_TIMER));
    EXPECT_EQ(1u, below.Count(m_redraw));
    EXPECT_EQ(nullptr, GetAnimationState(control));
    EXPECT_TRUE(TempClipFiles().empty());

    // Play and stop still reach the renderer's state and the stock control.
    SendMessageW(control, ACM_PLAY, 0, 0);
    EXPECT_TRUE(Flags(control) & SR_PLAYING);
    SendMessageW(control, ACM_STOP, 0, 0);
    EXPECT_FALSE(Flags(control) & SR_PLAYING);
    EXPECT_EQ(1u, below.Count(ACM_PLAY));
    EXPECT_EQ(1u, below.Count(ACM_STOP));
}

TEST_F(AnimateTest, CompositionSwitchHandsPlaybackOverAndBack)
{
    g_stockStarts = g_stockStops = 0;
    HWND control = MakeAnimate(ACS_AUTOPLAY, 60, 40, NULL, true, CountStartsProc);
    OpenResource(control, kClip8);
    glasstest::PumpFor(3 * kFrameMs);
    const AnimationState *state = GetAnimationState(control);
    ASSERT_NE(nullptr, state->workerThread);
    // The start reported at the open is counted before the switches. At the end it must still be
    // the only one: taking playback over and giving it back is hidden from the parent.
    ASSERT_EQ(1, g_stockStarts);

    // Off: at the next tick the stock control goes on with the request it
    // holds; nothing tells the parent of the change.
    glasstest::SetComposition(FALSE);
    glasstest::PumpFor(3 * kFrameMs);
    EXPECT_EQ(nullptr, state->workerThread);
    EXPECT_TRUE(state->stockPlays);
    EXPECT_TRUE(Flags(control) & SR_PLAYING);

    // On again: the first paint takes it back.
    glasstest::SetComposition(TRUE);
    glasstest::PumpFor(3 * kFrameMs);
    EXPECT_NE(nullptr, state->workerThread);
    EXPECT_FALSE(state->stockPlays);
    EXPECT_EQ(0xFFFFFFFFu, state->repeatCount);
    EXPECT_EQ(1, g_stockStarts);
    EXPECT_EQ(0, g_stockStops);
}

TEST_F(AnimateTest, OpenWhileCompositionOffLeavesTheClipToTheStockControl)
{
    glasstest::MessageRecorder below;
    HWND control = MakeAnimate(0, 60, 40, &below);
    OpenResource(control, kClip8);
    ASSERT_TRUE(PumpUntilStopped(control));
    glasstest::SetComposition(FALSE);
    below.Clear();

    LPARAM path = reinterpret_cast<LPARAM>(g_clipPath.c_str());
    // The pointer itself is compared below, so the stock control must get the caller's own path
    // and not one that the library substitutes.
    SendMessageW(control, ACM_OPENW, 0, path);
    ASSERT_EQ(1u, below.Count(ACM_OPENW));
    EXPECT_EQ(path, below.Of(ACM_OPENW)[0].lParam);
    const AnimationState *state = GetAnimationState(control);
    EXPECT_EQ(nullptr, state->stream);
    EXPECT_EQ(0, state->frameTimeMs);
    EXPECT_TRUE(TempClipFiles().empty()) << "the renderer's copy of the old clip is gone";
}

TEST_F(AnimateTest, CompositionOffPlayAndStopStillDriveTheRenderer)
{
    HWND control = MakeAnimate(0);
    OpenResource(control, kClip8);
    ASSERT_TRUE(PumpUntilStopped(control));
    glasstest::SetComposition(FALSE);
    const AnimationState *state = GetAnimationState(control);

    // The stock control plays; the renderer keeps the request for when
    // composition comes back.
    SendMessageW(control, ACM_PLAY, static_cast<WPARAM>(-1), MAKELPARAM(1, 2));
    EXPECT_EQ(nullptr, state->workerThread);
    EXPECT_TRUE(state->stockPlays);
    EXPECT_EQ(1u, state->fromFrame);
    EXPECT_EQ(2u, state->toFrame);
    EXPECT_TRUE(Flags(control) & SR_PLAYING);
    SendMessageW(control, ACM_STOP, 0, 0);
    EXPECT_FALSE(state->stockPlays);
    EXPECT_FALSE(Flags(control) & SR_PLAYING);
}

// ---------------------------------------------------------------------------
// What the application sees: the same as without the library

// ACN_START and ACN_STOP counted for each dialog.
struct Notified {
    int starts = 0;
    int stops = 0;
    bool operator==(const Notified &other) const
    {
        return starts == other.starts && stops == other.stops;
    }
};
// Keyed by dialog because both dialogs of a test share NotingProc. Reading an entry that doesn't
// exist creates one with zeros, so a dialog that reported nothing compares as 0 and 0.
std::map<HWND, Notified> g_notified;
INT_PTR CALLBACK NotingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_COMMAND && HIWORD(wParam) == ACN_START)
        g_notified[dialog].starts++;
    if (message == WM_COMMAND && HIWORD(wParam) == ACN_STOP)
        g_notified[dialog].stops++;
    return message == WM_INITDIALOG;
}

// No expected results are listed. The same messages go to a control without the library, and its
// answers are what the one on glass must give.
struct SeenCase {
    const char *name;
    bool composition;
    bool fromFile;
    DWORD style;
    bool play;             // an ACM_PLAY after the open
    // Passes after the first; WPARAM(-1) is endless. The longest finite request, 3 over frames 1
    // to 2, shows 4 * 2 = 8 frames and takes 400 ms, well inside the 24 * kFrameMs = 1200 ms the
    // test waits.
    WPARAM repeat;
    WORD from, to;
};

// What the program sees of one case: every result and the notifications.
struct Seen {
    // -1 stands for a message that was not sent. Where a case has no play request both sides keep
    // it and compare equal.
    LRESULT open = -1, play = -1, stop = -1;
    Notified notified;
};

::std::ostream &operator<<(::std::ostream &out, const Seen &seen)
{
    return out << "open " << seen.open << ", play " << seen.play << ", stop " << seen.stop
               << ", ACN_START " << seen.notified.starts << ", ACN_STOP " << seen.notified.stops;
}

class AnimateSeen : public AnimateTest, public ::testing::WithParamInterface<SeenCase> {};

TEST_P(AnimateSeen, ResultsAndNotificationsAreTheStockControls)
{
    const SeenCase &c = GetParam();
    glasstest::SetComposition(c.composition ? TRUE : FALSE);
    // Index 0 is the control on glass and index 1 the plain one. Both are centred, so neither
    // changes its size when the clip is opened.
    HWND controls[2] = {MakeAnimate(c.style | ACS_CENTER, 60, 40, NULL, true, NotingProc),
                        MakeAnimate(c.style | ACS_CENTER, 60, 40, NULL, false, NotingProc)};
    SetWindowPos(GetParent(controls[1]), NULL, 400, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    g_notified.clear();
    Seen seen[2];
    for (int i = 0; i < 2; i++)
        seen[i].open = c.fromFile ? SendMessageW(controls[i], ACM_OPENW, 0,
                                                 reinterpret_cast<LPARAM>(g_clipPath.c_str()))
                                  : OpenResource(controls[i], kClip8);
    // The renderer's first pass (frame 0 once) is over before the request.
    glasstest::PumpFor(4 * kFrameMs);
    glasstest::Pixels before = glasstest::CaptureClient(controls[0]);
    for (int i = 0; i < 2; i++) {
        if (c.play)
            seen[i].play = SendMessageW(controls[i], ACM_PLAY, c.repeat, MAKELPARAM(c.from, c.to));
    }
    // Long enough for every finite request of the table to end.
    glasstest::PumpFor(24 * kFrameMs);
    // A request the stock control refuses is not played on glass either.
    if (c.play && !seen[1].play) {
        // The first pass had ended before the picture was taken, so any difference must come from
        // the refused request.
        EXPECT_EQ(before.data, glasstest::CaptureClient(controls[0]).data) << "a refused range played";
    }
    for (int i = 0; i < 2; i++) {
        seen[i].stop = SendMessageW(controls[i], ACM_STOP, 0, 0);
        // Pumped before the counts are read, so that a notification still under way after the stop
        // is included.
        glasstest::PumpUntilIdle();
        seen[i].notified = g_notified[GetParent(controls[i])];
    }
    EXPECT_EQ(seen[1].open, seen[0].open) << "glass: " << seen[0] << "; plain: " << seen[1];
    EXPECT_EQ(seen[1].play, seen[0].play) << "glass: " << seen[0] << "; plain: " << seen[1];
    EXPECT_EQ(seen[1].stop, seen[0].stop) << "glass: " << seen[0] << "; plain: " << seen[1];
    EXPECT_EQ(seen[1].notified, seen[0].notified) << "glass: " << seen[0] << "; plain: " << seen[1];
    // The table's own premise: the stock control opened the clip.
    EXPECT_TRUE(seen[1].open);
}

// The clip has frames 0 to 2, so a start at 5 and an end at 7 lie past it, while 0xFFFF asks for
// the last frame. The cases whose names begin with Off repeat requests with composition off.
INSTANTIATE_TEST_SUITE_P(
    Requests, AnimateSeen,
    ::testing::Values(
        SeenCase{"OpenOnly", true, false, 0, false, 0, 0, 0},
        SeenCase{"FileOpenOnly", true, true, 0, false, 0, 0, 0},
        SeenCase{"Autoplay", true, false, ACS_AUTOPLAY, false, 0, 0, 0},
        SeenCase{"RepeatOne", true, false, 0, true, 1, 0, 0xFFFF},
        SeenCase{"RepeatThreeOfARange", true, false, 0, true, 3, 1, 2},
        SeenCase{"Endless", true, false, 0, true, WPARAM(-1), 0, 0xFFFF},
        SeenCase{"OneFrame", true, false, 0, true, 1, 1, 1},
        SeenCase{"FromPastTheEnd", true, false, 0, true, 1, 5, 0xFFFF},
        SeenCase{"FromAfterTo", true, false, 0, true, 1, 2, 1},
        SeenCase{"ToPastTheEnd", true, false, 0, true, 0, 0, 7},
        SeenCase{"FileRepeatOne", true, true, 0, true, 1, 0, 0xFFFF},
        SeenCase{"FileEndless", true, true, 0, true, WPARAM(-1), 0, 0xFFFF},
        SeenCase{"OffRepeatOne", false, false, 0, true, 1, 0, 0xFFFF},
        SeenCase{"OffEndless", false, false, 0, true, WPARAM(-1), 0, 0xFFFF},
        SeenCase{"OffFromPastTheEnd", false, false, 0, true, 1, 5, 0xFFFF},
        SeenCase{"OffFileRepeatOne", false, true, 0, true, 1, 0, 0xFFFF},
        SeenCase{"OffAutoplay", false, false, ACS_AUTOPLAY, false, 0, 0, 0}),
    [](const ::testing::TestParamInfo<SeenCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Bad input

struct BadOpen {
    const char *name;
    WORD resource;          // 0: use path
    const wchar_t *path;
    // Used with a good clip, so that the open can fail for one reason alone: the temporary copy
    // can't be made.
    bool tempMissing;       // TMP and TEMP name a folder that does not exist
};

class AnimateBadInput : public AnimateTest, public ::testing::WithParamInterface<BadOpen> {};

TEST_P(AnimateBadInput, OpenFailsQuietly)
{
    const BadOpen &bad = GetParam();
    glasstest::MessageRecorder below;
    HWND control = MakeAnimate(ACS_TRANSPARENT | ACS_CENTER, 60, 40, &below);
    if (bad.tempMissing) {
        SetEnvironmentVariableW(L"TMP", L"C:\\no\\such\\folder\\");
        SetEnvironmentVariableW(L"TEMP", L"C:\\no\\such\\folder\\");
    }
    LPARAM name = bad.resource ? LPARAM(bad.resource) : reinterpret_cast<LPARAM>(bad.path);
    SendMessageW(control, ACM_OPENW, reinterpret_cast<WPARAM>(g_clips), name);
    // Put back before the first ASSERT, which would leave the function and skip anything after it.
    SetEnvironmentVariableW(L"TMP", g_tempDir.c_str());
    SetEnvironmentVariableW(L"TEMP", g_tempDir.c_str());

    ASSERT_EQ(1u, below.Count(ACM_OPENW)) << "the stock control still gets the clip";
    EXPECT_EQ(name, below.Of(ACM_OPENW)[0].lParam);
    const AnimationState *state = GetAnimationState(control);
    ASSERT_NE(nullptr, state);
    EXPECT_EQ(nullptr, state->stream);
    EXPECT_EQ(nullptr, state->workerThread);
    // A period of 0 keeps a later play request from starting a worker on a clip that was not
    // opened.
    EXPECT_EQ(0, state->frameTimeMs);
    // No copy outlives an open that failed.
    EXPECT_EQ(L'\0', state->tempFilePath[0]);
    EXPECT_TRUE(TempClipFiles().empty());
    RedrawWindow(control, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
    glasstest::PumpUntilIdle();
    DestroyWindow(GetParent(control));
    EXPECT_TRUE(TempClipFiles().empty());
}

// 999 is not among the ids the environment adds, and kClip8 in the last case is a clip that opens
// well elsewhere.
INSTANTIATE_TEST_SUITE_P(
    Clips, AnimateBadInput,
    ::testing::Values(BadOpen{"MissingResource", 999, NULL, false},
                      BadOpen{"NotAnAvi", kJunk, NULL, false},
                      BadOpen{"MissingFile", 0, L"C:\\no\\such\\clip.avi", false},
                      BadOpen{"TempFolderMissing", kClip8, NULL, true}),
    [](const ::testing::TestParamInfo<BadOpen> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The key colour rule, on frames placed against inaccessible memory: a read
// past what the header describes faults.

class GuardedFrame {
public:
    // The block ends exactly where the inaccessible page begins. With pages of 4096 bytes a frame
    // of 296 bytes gets a span of 4096 and starts at offset 3800, so reading byte 296 faults at
    // once.
    explicit GuardedFrame(size_t size)
    {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        size_t page = info.dwPageSize;
        size_t span = (size + page - 1) / page * page;
        m_base = static_cast<BYTE *>(VirtualAlloc(NULL, span + page, MEM_RESERVE | MEM_COMMIT,
                                                  PAGE_READWRITE));
        DWORD old;
        VirtualProtect(m_base + span, page, PAGE_NOACCESS, &old);
        m_data = m_base + span - size;
        ZeroMemory(m_data, size);
    }
    ~GuardedFrame() { VirtualFree(m_base, 0, MEM_RELEASE); }
    // The test fills in the whole 40 byte header through this pointer, so size must be at least
    // 40. The HugeTable case uses exactly that and has nothing after the header.
    BITMAPINFOHEADER *Header() { return reinterpret_cast<BITMAPINFOHEADER *>(m_data); }
    BYTE *Data() { return m_data; }

private:
    // The start of the allocation. VirtualFree with MEM_RELEASE takes this address and not m_data,
    // which mostly lies somewhere inside the block.
    BYTE *m_base;
    BYTE *m_data;
};

struct KeyCase {
    const char *name;
    DWORD biSize;
    LONG width, height;
    WORD bits;
    DWORD compression;
    DWORD clrUsed;
    DWORD sizeImage;
    // The palette index in the frame's first stored pixel; where hasKey is true, the key colour is
    // the table's entry with this index.
    BYTE firstPixel;
    size_t available;   // bytes placed before the inaccessible page; 0: as described
    bool hasKey;
};

class AnimateKeyColor : public ::testing::TestWithParam<KeyCase> {};

TEST_P(AnimateKeyColor, ReadsOnlyInsideTheFrame)
{
    const KeyCase &c = GetParam();
    // A clrUsed of 0 stands for a full table: 256 entries at 8 bits, 16 at 4 bits, and none at 24.
    DWORD entries = c.clrUsed ? c.clrUsed : (c.bits <= 8 ? 1u << c.bits : 0);
    // Rows are padded to four bytes. A width of 50 at 8 bits has 400 bits, (400 + 31) / 32 gives
    // 13 units, and so the row takes 52 bytes.
    size_t stride = ((size_t(c.width) * c.bits + 31) / 32) * 4;
    // For Table16 this is 40 + 64 + 52 * 80 = 4264 bytes. The height goes in without its sign, as
    // a top-down picture has a negative one.
    size_t described = c.biSize + 4 * size_t(entries) + stride * size_t(labs(c.height));
    size_t size = c.available ? c.available : described;
    GuardedFrame frame(size);
    BITMAPINFOHEADER *h = frame.Header();
    h->biSize = c.biSize;
    h->biWidth = c.width;
    h->biHeight = c.height;
    h->biPlanes = 1;
    h->biBitCount = c.bits;
    h->biCompression = c.compression;
    h->biClrUsed = c.clrUsed;
    h->biSizeImage = c.sizeImage;
    // The table is filled no further than the bytes at hand and no further than 256 entries. In
    // HugeTable and HugeHeader the loop below therefore writes nothing.
    size_t tableEnd = std::min<size_t>(size, size_t(c.biSize) + 4 * size_t(std::min<DWORD>(entries, 256)));
    for (size_t at = c.biSize, i = 0; at + 4 <= tableEnd; at += 4, i++) {
        COLORREF color = PaletteColor(int(i));
        // A table entry holds blue, green, red and a reserved byte, the reverse of COLORREF; the
        // fourth stays 0 from the constructor.
        frame.Data()[at] = GetBValue(color);
        frame.Data()[at + 1] = GetGValue(color);
        frame.Data()[at + 2] = GetRValue(color);
    }
    size_t pixel = c.biSize + 4 * size_t(entries);
    // Some cases end before the first pixel: NoWidth has 104 bytes, and its pixels would begin at
    // offset 104.
    if (pixel < size)
        frame.Data()[pixel] = c.firstPixel;

    // A value with a non-zero top byte, which RGB() doesn't produce, so it can't be mistaken for a
    // palette colour. If there is no key, the function must return FALSE and leave it as it is.
    COLORREF key = 0x12345678;
    EXPECT_EQ(c.hasKey ? TRUE : FALSE, ReadFrameKeyColor(h, size, &key));
    EXPECT_EQ(c.hasKey ? PaletteColor(c.firstPixel) : COLORREF(0x12345678), key);
}

// The refused cases differ in what gives them away. TableTooLong has all its 40 + 1200 + 192
// bytes, so its 300 entries decide and not its length. IndexPastTable has pixel 9 but 4 entries.
// ImageTooSmall brings 10 of the 192 bytes its picture needs. HugeWidth describes a row of
// 0x40000000 bytes and has one.
INSTANTIATE_TEST_SUITE_P(
    Frames, AnimateKeyColor,
    ::testing::Values(
        KeyCase{"Table16", 40, 80, 50, 8, BI_RGB, 16, 4000, 3, 0, true},
        KeyCase{"FullTable", 40, 16, 12, 8, BI_RGB, 0, 0, 200, 0, true},
        KeyCase{"LongHeader", 124, 16, 12, 8, BI_RGB, 16, 0, 5, 0, true},
        KeyCase{"TopDown", 40, 16, -12, 8, BI_RGB, 16, 0, 7, 0, true},
        KeyCase{"IndexPastTable", 40, 16, 12, 8, BI_RGB, 4, 0, 9, 0, false},
        KeyCase{"TableTooLong", 40, 16, 12, 8, BI_RGB, 300, 0, 1, 40 + 1200 + 192, false},
        KeyCase{"HugeTable", 40, 16, 12, 8, BI_RGB, 0x40000000, 0, 1, 40, false},
        KeyCase{"HugeHeader", 0x7FFFFFF0, 16, 12, 8, BI_RGB, 16, 0, 1, 64, false},
        KeyCase{"ShortHeader", 12, 16, 12, 8, BI_RGB, 16, 0, 1, 0, false},
        KeyCase{"TrueColour", 40, 16, 12, 24, BI_RGB, 0, 0, 1, 0, false},
        KeyCase{"FourBits", 40, 16, 12, 4, BI_RGB, 16, 0, 1, 0, false},
        KeyCase{"RunLength", 40, 16, 12, 8, BI_RLE8, 16, 0, 1, 0, false},
        KeyCase{"ImageTooSmall", 40, 16, 12, 8, BI_RGB, 16, 10, 1, 40 + 64 + 10, false},
        KeyCase{"NoWidth", 40, 0, 12, 8, BI_RGB, 16, 0, 1, 40 + 64, false},
        KeyCase{"NoHeight", 40, 16, 0, 8, BI_RGB, 16, 0, 1, 40 + 64, false},
        KeyCase{"HugeWidth", 40, 0x40000000, 1, 8, BI_RGB, 16, 0, 1, 40 + 64 + 1, false}),
    [](const ::testing::TestParamInfo<KeyCase> &info) { return std::string(info.param.name); });

}  // namespace
