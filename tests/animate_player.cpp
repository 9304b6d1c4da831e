// Plays generated clips in animation controls, one after the other, for the
// clip fuzz test, which runs it in child processes so that a crash ends only
// the child:
//
//   animate_player.exe FIRST COUNT LOGFILE [plain]
//
// Clips FIRST to FIRST + COUNT - 1 of animclips::FuzzClip are written to
// files and opened, played, ticked, repainted and closed in a control on a
// glass dialog (with "plain", in a control without the library). Before each
// clip "clip N" and after it "played N" (the renderer took the clip's
// timing) or "done N" is appended to LOGFILE, so that the parent knows which
// clip a crash came from. Every frame the decoder hands
// out is copied to the end of a block of committed pages followed by an
// inaccessible one, as many bytes as the decoder's block holds: a read past
// the decoder's block faults. Exit code 0 when every clip was played.
#include <windows.h>
#include <commctrl.h>
#include <gdiplus.h>
#include <vfw.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "aeroanim.h"
#include "animate_clips.h"
#include "glass.h"
#include "glasstest.h"

// The import slot of the delay-loaded AVIStreamGetFrame.
extern "C" void *__imp_AVIStreamGetFrame;

namespace {

typedef LPVOID(WINAPI *GetFrameFunction)(PGETFRAME, LONG);
GetFrameFunction g_getFrame;

// The last frame handed out, at the end of its committed pages.
BYTE *g_guarded;

void ReleaseGuarded()
{
    if (g_guarded)
        VirtualFree(g_guarded, 0, MEM_RELEASE);
    g_guarded = NULL;
}

// The size of the block the decoder returned, from the global memory it
// allocates; the player stops when it is not known.
SIZE_T DecoderBlockSize(const void *frame)
{
    HGLOBAL block = GlobalHandle(frame);
    SIZE_T size = block ? GlobalSize(block) : 0;
    if (!size) {
        fprintf(stderr, "the decoder's block has no known size\n");
        ExitProcess(3);
    }
    return size;
}

LPVOID WINAPI GuardedGetFrame(PGETFRAME getFrame, LONG position)
{
    BYTE *frame = static_cast<BYTE *>(g_getFrame(getFrame, position));
    ReleaseGuarded();
    if (!frame)
        return NULL;
    SIZE_T size = DecoderBlockSize(frame);
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    SIZE_T page = info.dwPageSize;
    SIZE_T span = (size + page - 1) / page * page;
    g_guarded = static_cast<BYTE *>(VirtualAlloc(NULL, span + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (!g_guarded)
        ExitProcess(4);
    DWORD old;
    VirtualProtect(g_guarded + span, page, PAGE_NOACCESS, &old);
    BYTE *copy = g_guarded + span - size;
    CopyMemory(copy, frame, size);
    return copy;
}

bool InstallGuard()
{
    HMODULE avifile = LoadLibraryW(L"avifil32.dll");
    g_getFrame = avifile ? reinterpret_cast<GetFrameFunction>(
                               reinterpret_cast<void (*)()>(GetProcAddress(avifile, "AVIStreamGetFrame")))
                         : NULL;
    if (!g_getFrame)
        return false;
    void **slot = &__imp_AVIStreamGetFrame;
    DWORD protection;
    if (!VirtualProtect(slot, sizeof(*slot), PAGE_READWRITE, &protection))
        return false;
    *slot = reinterpret_cast<void *>(GuardedGetFrame);
    VirtualProtect(slot, sizeof(*slot), protection, &protection);
    return true;
}

const wchar_t *g_logPath;
unsigned g_clip;

void Log(const wchar_t *path, const char *what, unsigned clip)
{
    FILE *file = _wfopen(path, L"a");
    if (!file)
        return;
    fprintf(file, "%s %u\n", what, clip);
    fclose(file);
}

// A crash is logged with the module and offset it came from, then ends the
// child as it would have.
LONG WINAPI LogCrash(EXCEPTION_POINTERS *info)
{
    const void *at = info->ExceptionRecord->ExceptionAddress;
    HMODULE module = NULL;
    wchar_t name[MAX_PATH] = L"?";
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCWSTR>(at), &module))
        GetModuleFileNameW(module, name, MAX_PATH);
    const wchar_t *base = wcsrchr(name, L'\\');
    FILE *file = _wfopen(g_logPath, L"a");
    if (file) {
        fprintf(file, "crash %u %08lx %ls+%llx\n", g_clip, info->ExceptionRecord->ExceptionCode, base ? base + 1 : name,
                static_cast<unsigned long long>(static_cast<const BYTE *>(at) - reinterpret_cast<const BYTE *>(module)));
        fclose(file);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

// One clip, start to end, in a fresh control of dialog.
void PlayClip(HWND dialog, bool glass, unsigned clip, const std::wstring &path, UINT redraw, bool *played)
{
    static const DWORD styles[] = {ACS_TRANSPARENT | ACS_CENTER, ACS_TRANSPARENT, ACS_CENTER | ACS_AUTOPLAY,
                                   ACS_TRANSPARENT | ACS_AUTOPLAY};
    DWORD style = WS_CHILD | WS_VISIBLE | styles[clip % 4];
    HWND control = CreateWindowExW(0, ANIMATE_CLASSW, NULL, style, 4, 4, 120, 90, dialog, NULL,
                                   GetModuleHandleW(NULL), NULL);
    if (!control)
        return;
    if (glass)
        AttachAnimateSubclass(control);
    SendMessageW(control, ACM_OPENW, 0, reinterpret_cast<LPARAM>(path.c_str()));
    const AnimationState *state = glass ? GetAnimationState(control) : NULL;
    if (state && state->frameTimeMs > 0)
        *played = true;
    SendMessageW(control, ACM_PLAY, clip % 3 == 0 ? static_cast<WPARAM>(-1) : 1, MAKELPARAM(0, 0xFFFF));
    // Every frame of the stream and a few past it, as ticks would draw them.
    for (int frame = 0; frame < 8; frame++)
        SendMessageW(control, redraw, ANIM_TICK, 0);
    SendMessageW(control, redraw, ANIM_DRAW_FRAME, 0);
    RedrawWindow(control, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
    glasstest::PumpFor(clip % 8 == 0 ? 30 : 2);
    SendMessageW(control, ACM_STOP, 0, 0);
    DestroyWindow(control);
}

}  // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc < 4)
        return 2;
    unsigned first = unsigned(_wtoi(argv[1]));
    unsigned count = unsigned(_wtoi(argv[2]));
    const wchar_t *logPath = argv[3];
    bool glass = argc < 5 || wcscmp(argv[4], L"plain") != 0;
    g_logPath = logPath;
    SetUnhandledExceptionFilter(LogCrash);

    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_ANIMATE_CLASS};
    InitCommonControlsEx(&controls);
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, NULL) != Gdiplus::Ok)
        return 2;
    if (!InstallGuard())
        return 2;
    // Loaded for the program's whole life, as a program that shows clips has it.
    AVIFileInit();

    HWND dialog = glasstest::CreateTestDialog({});
    if (!dialog || (glass && !SubclassDialogForGlass(dialog, GLASS_ANIMATE, 0)))
        return 2;
    UINT redraw = RegisterWindowMessageW(GLASS_REDRAW_MESSAGE);

    wchar_t directory[MAX_PATH];
    GetTempPathW(MAX_PATH, directory);
    wchar_t name[64];
    swprintf(name, 64, L"fuzzclip%lu.avi", static_cast<unsigned long>(GetCurrentProcessId()));
    std::wstring path = std::wstring(directory) + name;

    animclips::Bytes demo = animclips::DemoClip();
    for (unsigned clip = first; clip < first + count; clip++) {
        g_clip = clip;
        Log(logPath, "clip", clip);
        if (!animclips::WriteClipFile(path, animclips::FuzzClip(clip, demo)))
            return 2;
        bool played = false;
        PlayClip(dialog, glass, clip, path, redraw, &played);
        ReleaseGuarded();
        Log(logPath, played ? "played" : "done", clip);
    }
    DeleteFileW(path.c_str());
    DestroyWindow(dialog);
    glasstest::PumpUntilIdle(200);
    AVIFileExit();
    Gdiplus::GdiplusShutdown(token);
    return 0;
}
