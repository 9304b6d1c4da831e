// vitrelle-gallery: pictures of glass dialogs, taken by the testbed's
// composition stand-in inside the program that shows them.
//
//   vitrelle-gallery --demo VITRELLE.EXE --out DIR [--main-only]
//       The demo's five dialogs and its wizard (first and inner page), each
//       with composition on and off:
//       DIR\<dialog>-glass.png, DIR\<dialog>-plain.png; then the five on Windows 11
//       (the testbed's build 22621) in each backdrop and mode, chosen from
//       the main dialog's system menu: DIR\<dialog>-<backdrop>-<mode>.png;
//       and DIR\index.html, which also shows the main dialog's pictures at
//       144 and 192 DPI when DIR has them. --main-only: the main dialog
//       with composition on and off alone, no page.
//   vitrelle-gallery --preview VITRELLE-PREVIEW.EXE --out DIR -- MODULE DIALOG-ID
//       One dialog of any module through the preview:
//       DIR\<module>-<id>-glass.png and DIR\<module>-<id>-plain.png, <module>
//       being the module's file name. Exit code: the preview's when it
//       showed no dialog, 1 when a picture failed, 0 otherwise.
//   vitrelle-gallery --preview VITRELLE-PREVIEW.EXE --out DIR --all -- MODULE
//       Every dialog of the module, one by one, with a progress line each,
//       and the page DIR\<module>.html. Exit code 0 when every dialog was
//       pictured, 6 when some were not (each is named), 2 when the module
//       cannot be read, 3 when it has no dialogs.
//
// Options: --settle MS (the longest a dialog may take to have nothing left
// to paint, default 10000), --timeout MS (for each window to appear,
// default 20000); for the preview,
// --backdrop glass|mica|mica-alt|acrylic and --mode light|dark: the dialog
// on Windows 11 (the testbed's build 22621) with that look, one picture
// DIR\<module>-<id>-<backdrop>-<mode>.png instead of the pair (composition
// cannot be switched off there); --rtl: the dialog mirrored (the preview's
// --rtl), every picture's and the page's name with -rtl after the id
// (comdlg32.dll-1540-rtl-glass.png, comdlg32.dll-rtl.html).
// At a system DPI other than 96, the dialog's part of every picture's name,
// and every page's name, ends in -dpiN (main-dpi144-glass.png,
// index-dpi144.html, comdlg32.dll-1540-dpi144-glass.png).
// Prints the path of each file written.
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>
#include <wctype.h>

#include <string>
#include <vector>

#include "testbed.h"
#include "testbedclient.h"

namespace {

struct Options {
    std::wstring demo;
    std::wstring preview;
    std::wstring out;
    std::vector<std::wstring> previewArguments;
    bool all = false;
    bool mainOnly = false;
    std::wstring backdrop;   // empty: classic glass and the plain look
    std::wstring mode;
    bool mirrored = false;   // --rtl: the dialog mirrored, pictures named -rtl
    DWORD settle = 10000;
    DWORD timeout = 20000;
};

void Usage()
{
    fwprintf(stderr, L"usage: vitrelle-gallery --demo VITRELLE.EXE --out DIR [--main-only] [--settle MS] [--timeout MS]\n"
                     L"       vitrelle-gallery --preview VITRELLE-PREVIEW.EXE --out DIR [--settle MS]\n"
                     L"                        [--timeout MS] [--backdrop B] [--mode M] [--rtl] -- MODULE DIALOG-ID\n"
                     L"       vitrelle-gallery --preview VITRELLE-PREVIEW.EXE --out DIR --all [--settle MS]\n"
                     L"                        [--timeout MS] [--backdrop B] [--mode M] [--rtl] -- MODULE\n"
                     L"  B: glass, mica, mica-alt or acrylic; M: light or dark\n");
}

bool ParseOptions(int argc, wchar_t **argv, Options *options)
{
    for (int i = 1; i < argc; ++i) {
        const wchar_t *a = argv[i];
        bool hasValue = i + 1 < argc;
        if (wcscmp(a, L"--") == 0) {
            for (++i; i < argc; ++i)
                options->previewArguments.push_back(argv[i]);
        } else if (hasValue && wcscmp(a, L"--demo") == 0) {
            options->demo = argv[++i];
        } else if (hasValue && wcscmp(a, L"--preview") == 0) {
            options->preview = argv[++i];
        } else if (wcscmp(a, L"--all") == 0) {
            options->all = true;
        } else if (wcscmp(a, L"--main-only") == 0) {
            options->mainOnly = true;
        } else if (hasValue && wcscmp(a, L"--out") == 0) {
            options->out = argv[++i];
        } else if (hasValue && wcscmp(a, L"--settle") == 0) {
            options->settle = wcstoul(argv[++i], NULL, 10);
        } else if (hasValue && wcscmp(a, L"--timeout") == 0) {
            options->timeout = wcstoul(argv[++i], NULL, 10);
        } else if (hasValue && wcscmp(a, L"--backdrop") == 0) {
            options->backdrop = argv[++i];
        } else if (hasValue && wcscmp(a, L"--mode") == 0) {
            options->mode = argv[++i];
        } else if (wcscmp(a, L"--rtl") == 0) {
            options->mirrored = true;
        } else {
            return false;
        }
    }
    if (options->out.empty() || options->demo.empty() == options->preview.empty())
        return false;
    if (options->preview.empty())
        return options->previewArguments.empty() && !options->all && options->backdrop.empty() &&
               options->mode.empty() && !options->mirrored;
    if (options->mainOnly)
        return false;
    // The preview checks the names; either one given means both.
    if (!options->backdrop.empty() || !options->mode.empty()) {
        if (options->backdrop.empty())
            options->backdrop = L"glass";
        if (options->mode.empty())
            options->mode = L"light";
    }
    return options->previewArguments.size() == (options->all ? 1u : 2u);
}

// ---- The program under test -------------------------------------------------
class Program {
public:
    // m_process stays NULL until Start succeeds. The waiting methods and ExitCode use the handle
    // unchecked, so call them only after that; Stop and the destructor accept NULL.
    Program() : m_process(NULL), m_pid(0) {}
    // Closes the handle only; a program still running goes on. Stop is what ends it.
    ~Program()
    {
        if (m_process)
            CloseHandle(m_process);
    }
    // A copy would close the same process handle a second time.
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    // build: the system the testbed answers as in the program (NULL: its
    // default).
    bool Start(const std::wstring &exe, const std::vector<std::wstring> &arguments, const wchar_t *build = NULL)
    {
        std::wstring command;
        AppendArgument(command, exe);
        for (const std::wstring &a : arguments)
            AppendArgument(command, a);
        SetEnvironmentVariableW(L"VITRELLE_TESTBED_SERVER", L"1");
        SetEnvironmentVariableW(L"VITRELLE_TESTBED_COMPOSITION", NULL);
        SetEnvironmentVariableW(L"VITRELLE_TESTBED_BUILD", build);
        STARTUPINFOW si = {};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi = {};
        if (!CreateProcessW(NULL, &command[0], NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi)) {
            fwprintf(stderr, L"vitrelle-gallery: cannot start %ls (error %lu)\n", exe.c_str(), GetLastError());
            return false;
        }
        CloseHandle(pi.hThread);
        m_process = pi.hProcess;
        m_pid = pi.dwProcessId;
        return true;
    }

    // With 0 this is a plain check; with a longer wait it is also the pause between two polls, cut
    // short when the program ends.
    bool Exited(DWORD waitMs = 0) const { return WaitForSingleObject(m_process, waitMs) == WAIT_OBJECT_0; }
    DWORD ExitCode() const
    {
        // While the program runs this gives STILL_ACTIVE (259), so ask only after Exited()
        // returned true.
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(m_process, &code);
        return code;
    }
    DWORD Pid() const { return m_pid; }

    // Looked up anew on each call and NULL until the program has made its server window.
    HWND Server() const { return FindTestbedServer(m_pid); }

    // Sends window a message whose lParam points to a copy of data made in
    // the program's own memory (a control's messages carry no data across
    // processes). FALSE when it could not be sent.
    bool SendWithData(HWND window, UINT message, WPARAM wParam, const void *data, SIZE_T size) const
    {
        void *remote = VirtualAllocEx(m_process, NULL, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        if (!remote)
            return false;
        DWORD_PTR result = 0;
        bool sent = WriteProcessMemory(m_process, remote, data, size, NULL) &&
                    SendMessageTimeoutW(window, message, wParam, reinterpret_cast<LPARAM>(remote), SMTO_NORMAL,
                                        10000, &result);
        VirtualFreeEx(m_process, remote, 0, MEM_RELEASE);
        return sent;
    }

    // The program's visible, enabled top-level windows.
    std::vector<HWND> Windows() const
    {
        Search search = { m_pid, {} };
        EnumWindows(Collect, reinterpret_cast<LPARAM>(&search));
        return search.windows;
    }

    // Waits for a visible, enabled top-level window other than except, and
    // for the testbed's server; NULL on time-out or when the program ends.
    HWND WaitForWindow(HWND except, DWORD timeout) const
    {
        HWND found = NULL;
        WaitForProgram(m_process, m_pid,
                       [&] {
                           for (HWND window : Windows())
                               if (window != except && Server())
                                   return (found = window) != NULL;
                           return false;
                       },
                       timeout);
        return found;
    }

    bool WaitForClose(HWND window, DWORD timeout) const
    {
        auto closed = [window] { return !IsWindow(window) || !IsWindowVisible(window); };
        return WaitForProgram(m_process, m_pid, closed, timeout) || closed() || Exited();
    }

    // Asks first, then forces: Cancel to the main window, up to five seconds for a normal end,
    // then termination. With NULL, or a window that is gone, nothing is posted and only the wait
    // and the termination remain. Does nothing if the program never started or has already ended.
    void Stop(HWND mainWindow)
    {
        if (!m_process || Exited())
            return;
        // Posted, not sent, so a program that hangs can't hold up the gallery here.
        if (mainWindow && IsWindow(mainWindow))
            PostMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        if (!Exited(5000)) {
            fwprintf(stderr, L"vitrelle-gallery: the program did not end; terminating it\n");
            TerminateProcess(m_process, 1);
            // TerminateProcess only starts the termination; the wait lets it complete before the
            // caller goes on.
            WaitForSingleObject(m_process, 5000);
        }
    }

private:
    struct Search {
        DWORD pid;
        std::vector<HWND> windows;
    };
    // Disabled windows are left out, which skips the owner of an open modal dialog. TRUE keeps the
    // enumeration going through the remaining windows.
    static BOOL CALLBACK Collect(HWND window, LPARAM param)
    {
        Search *search = reinterpret_cast<Search *>(param);
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        if (pid == search->pid && IsWindowVisible(window) && IsWindowEnabled(window))
            search->windows.push_back(window);
        return TRUE;
    }

    HANDLE m_process;
    DWORD m_pid;
};

// Lets the window's thread finish what it is doing and paint: the testbed
// server in its program answers once nothing is left (ms at most).
void Settle(HWND window, DWORD ms)
{
    if (!SettleProgramWindow(window, ms))
        fwprintf(stderr, L"vitrelle-gallery: the dialog was still busy after %lu ms; pictured as it is\n",
                 static_cast<unsigned long>(ms));
}

// The date the demo's date controls show in the pictures, as today.
const SYSTEMTIME PICTURE_DATE = { 2024, 3, 5, 15, 12, 0, 0, 0 };

std::vector<HWND> ChildrenOfClass(HWND dialog, const wchar_t *className)
{
    struct Search {
        const wchar_t *className;
        std::vector<HWND> found;
    } search = { className, {} };
    EnumChildWindows(dialog,
                     [](HWND child, LPARAM param) -> BOOL {
                         Search *s = reinterpret_cast<Search *>(param);
                         WCHAR name[64];
                         if (GetClassNameW(child, name, 64) && _wcsicmp(name, s->className) == 0)
                             s->found.push_back(child);
                         return TRUE;
                     },
                     reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// What the time changes in a dialog held still, so that its pictures are the
// same whenever they are taken; the controls get the messages a program
// would send them. Every animation control stops on its clip's first frame.
// In the demo, whose timer steps its progress bar, every progress bar stays
// at a third of its range, and the date controls show PICTURE_DATE as today.
void HoldStill(const Program &program, HWND dialog, bool demo, DWORD settle)
{
    DWORD_PTR result = 0;
    for (HWND clip : ChildrenOfClass(dialog, L"SysAnimate32")) {
        SendMessageTimeoutW(clip, ACM_STOP, 0, 0, SMTO_NORMAL, 10000, &result);
        // Animate_Seek: the one frame, once.
        SendMessageTimeoutW(clip, ACM_PLAY, 1, MAKELPARAM(0, 0), SMTO_NORMAL, 10000, &result);
    }
    if (demo) {
        for (HWND bar : ChildrenOfClass(dialog, L"msctls_progress32")) {
            DWORD_PTR low = 0, high = 0;
            SendMessageTimeoutW(bar, PBM_GETRANGE, TRUE, 0, SMTO_NORMAL, 10000, &low);
            SendMessageTimeoutW(bar, PBM_GETRANGE, FALSE, 0, SMTO_NORMAL, 10000, &high);
            SendMessageTimeoutW(bar, PBM_SETSTEP, 0, 0, SMTO_NORMAL, 10000, &result);
            int lowLimit = int(low), highLimit = int(high);
            SendMessageTimeoutW(bar, PBM_SETPOS, WPARAM(lowLimit + (highLimit - lowLimit) / 3), 0, SMTO_NORMAL,
                                10000, &result);
        }
        for (HWND picker : ChildrenOfClass(dialog, L"SysDateTimePick32"))
            program.SendWithData(picker, DTM_SETSYSTEMTIME, GDT_VALID, &PICTURE_DATE, sizeof(PICTURE_DATE));
        for (HWND calendar : ChildrenOfClass(dialog, L"SysMonthCal32")) {
            program.SendWithData(calendar, MCM_SETTODAY, 0, &PICTURE_DATE, sizeof(PICTURE_DATE));
            program.SendWithData(calendar, MCM_SETCURSEL, 0, &PICTURE_DATE, sizeof(PICTURE_DATE));
        }
    }
    Settle(dialog, settle);
}

// True only if the server answered within 30 seconds and its answer was not zero. WM_COPYDATA has
// to be sent, not posted: the system carries the request into the other process just for the
// length of the call.
bool Request(HWND server, ULONG_PTR kind, TestbedRequest *request)
{
    COPYDATASTRUCT data = { kind, sizeof(*request), request };
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(server, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 30000,
                               &result) &&
           result;
}

// Returns only after the window had time to repaint in the new state, so a capture can follow
// directly. A failed request skips that wait.
bool SetComposition(const Program &program, HWND window, bool enabled, DWORD settle)
{
    TestbedRequest request = {};
    request.value = enabled ? 1 : 0;
    if (!Request(program.Server(), TESTBED_COPYDATA_COMPOSITION, &request)) {
        fwprintf(stderr, L"vitrelle-gallery: the composition switch failed\n");
        return false;
    }
    Settle(window, settle);
    return true;
}

// The picture is written by the server in the other process; this side passes the window and the
// path and prints the path once the server reports success.
bool Capture(const Program &program, HWND window, const std::wstring &path)
{
    TestbedRequest request = {};
    request.window = static_cast<ULONGLONG>(reinterpret_cast<ULONG_PTR>(window));
    // Refused before the copy below, since wcscpy checks no length. A path of exactly MAX_PATH
    // characters is refused too, as its terminator would need one more.
    if (path.size() >= MAX_PATH) {
        fwprintf(stderr, L"vitrelle-gallery: path too long: %ls\n", path.c_str());
        return false;
    }
    wcscpy(request.pngPath, path.c_str());
    if (!Request(program.Server(), TESTBED_COPYDATA_CAPTURE, &request)) {
        fwprintf(stderr, L"vitrelle-gallery: the capture of %ls failed\n", path.c_str());
        return false;
    }
    wprintf(L"%ls\n", path.c_str());
    return true;
}

// The window with composition on, then off; composition is on again after.
bool CapturePair(const Program &program, HWND window, const std::wstring &glassPath, const std::wstring &plainPath,
                 DWORD settle)
{
    // Composition must already be on, as the first capture doesn't switch it. Each call stands
    // before "&& ok", so every step runs even after a failure; turned round, a failed capture
    // would skip the last step and leave composition off for the next dialog.
    bool ok = Capture(program, window, glassPath);
    ok = SetComposition(program, window, false, settle) && ok;
    ok = Capture(program, window, plainPath) && ok;
    ok = SetComposition(program, window, true, settle) && ok;
    return ok;
}

// Makes the path independent of the current folder of the program that writes the picture. On
// failure, or if the result doesn't fit (the length returned is then the size needed), the path
// comes back as given.
std::wstring FullPath(const std::wstring &path)
{
    WCHAR full[MAX_PATH];
    DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH, full, NULL);
    return length > 0 && length < MAX_PATH ? std::wstring(full, length) : path;
}

// Adds a backslash only where one is missing: "out" and "a.png" give "out\a.png", "out\" gives the
// same. An empty folder yields the name alone.
std::wstring Join(const std::wstring &folder, const std::wstring &name)
{
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/')
        return folder + L"\\" + name;
    return folder + name;
}

// What ends the dialog's part of every picture's name, and every page's
// name, at the system DPI: nothing at 96, else -dpiN.
std::wstring DpiSuffix()
{
    HDC screen = GetDC(NULL);
    int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ReleaseDC(NULL, screen);
    return dpi == 96 || dpi <= 0 ? std::wstring() : L"-dpi" + std::to_wstring(dpi);
}

bool FileExists(const std::wstring &path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// ---- The demo's gallery -------------------------------------------------------
struct GalleryDialog {
    const wchar_t *file;    // file name stem
    const wchar_t *name;    // shown on the page
    WORD command;           // what opens it: the main dialog's button, or its system-menu entry; 0: the main dialog
    bool systemMenu;
    WORD button;            // nonzero: the button of the dialog command opened that opens the one pictured
    int page;               // for a property sheet: the page shown (PSM_SETCURSEL) when not 0
};

const GalleryDialog GALLERY[] = {
    { L"main", L"Main dialog", 0, false, 0, 0 },
    { L"monthcal", L"Month calendar", 1006, false, 0, 0 },
    { L"richedit", L"Rich edit", 1036, false, 0, 0 },
    { L"mixed", L"Mixed controls", 1026, false, 0, 0 },
    { L"newclasses", L"New classes", 0x0020, true, 0, 0 },
    // The glass wizard, from the new-classes dialog's Wizard button: its
    // first page (the watermark) and its inner page (the header).
    { L"wizard", L"Wizard, first page", 0x0020, true, 1008, 0 },
    { L"wizard-header", L"Wizard, inner page", 0x0020, true, 1008, 1 },
};

// The dialogs shown on every backdrop: those the main dialog opens itself.
bool OnEveryBackdrop(const GalleryDialog &d)
{
    return d.button == 0;
}

// The backdrops and modes, as the pictures name them, with the main
// dialog's system-menu commands that choose them.
struct Look {
    const wchar_t *name;
    const wchar_t *title;
    WORD command;
};

const Look BACKDROPS[] = {
    { L"glass", L"Classic glass", 0x0030 },
    { L"mica", L"Mica", 0x0040 },
    { L"mica-alt", L"Mica Alt", 0x0050 },
    { L"acrylic", L"Acrylic", 0x0060 },
};

const Look MODES[] = {
    { L"light", L"light", 0x0080 },
    { L"dark", L"dark", 0x0090 },
};

const char WINDOWS_11_BUILD[] = "22621";

// The main dialog's pictures at other DPIs that the page shows when the
// folder has them (made by runs of the gallery at those DPIs).
const struct {
    const wchar_t *stem;
    const char *name;
} OTHER_DPIS[] = {
    { L"main-dpi144", "Main dialog at 150 % (144 DPI)" },
    { L"main-dpi192", "Main dialog at 200 % (192 DPI)" },
};

std::string Utf8(const std::wstring &text);

bool WriteIndex(const std::wstring &out, const std::wstring &suffix)
{
    std::wstring path = Join(out, L"index" + suffix + L".html");
    FILE *file = _wfopen(path.c_str(), L"wb");
    if (!file) {
        fwprintf(stderr, L"vitrelle-gallery: cannot write %ls\n", path.c_str());
        return false;
    }
    fputs("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
          "<title>Vitrelle glass gallery</title>\n<style>\n"
          "body { font-family: sans-serif; background: #f4f4f4; color: #222; margin: 2em; }\n"
          "table { border-collapse: collapse; }\n"
          "th, td { padding: 0.6em 1em; text-align: left; vertical-align: top; }\n"
          "td img { display: block; border: 1px solid #bbb; }\n"
          "</style>\n</head>\n<body>\n<h1>Vitrelle glass gallery</h1>\n"
          "<p>Each demo dialog as the desktop composes it, with desktop composition on and off.</p>\n"
          "<table>\n<tr><th>Dialog</th><th>Composition on</th><th>Composition off</th></tr>\n",
          file);
    for (const GalleryDialog &d : GALLERY) {
        char stem[64];
        WideCharToMultiByte(CP_UTF8, 0, (d.file + suffix).c_str(), -1, stem, sizeof(stem), NULL, NULL);
        char name[128];
        WideCharToMultiByte(CP_UTF8, 0, d.name, -1, name, sizeof(name), NULL, NULL);
        fprintf(file,
                "<tr><th>%s</th><td><img src=\"%s-glass.png\" alt=\"%s, composition on\"></td>"
                "<td><img src=\"%s-plain.png\" alt=\"%s, composition off\"></td></tr>\n",
                name, stem, name, stem, name);
    }
    for (const auto &other : OTHER_DPIS) {
        if (!suffix.empty() || !FileExists(Join(out, std::wstring(other.stem) + L"-glass.png")))
            continue;
        std::string stem = Utf8(other.stem);
        fprintf(file,
                "<tr><th>%s</th><td><img src=\"%s-glass.png\" alt=\"%s, composition on\"></td>"
                "<td><img src=\"%s-plain.png\" alt=\"%s, composition off\"></td></tr>\n",
                other.name, stem.c_str(), other.name, stem.c_str(), other.name);
    }
    fprintf(file, "</table>\n<h2>Windows 11 (build %s): each backdrop, light and dark</h2>\n<table>\n<tr><th>Dialog</th>",
            WINDOWS_11_BUILD);
    for (const Look &b : BACKDROPS)
        for (const Look &m : MODES)
            fprintf(file, "<th>%s, %s</th>", Utf8(b.title).c_str(), Utf8(m.title).c_str());
    fputs("</tr>\n", file);
    for (const GalleryDialog &d : GALLERY) {
        if (!OnEveryBackdrop(d))
            continue;
        std::string stem = Utf8(d.file + suffix), name = Utf8(d.name);
        fprintf(file, "<tr><th>%s</th>", name.c_str());
        for (const Look &b : BACKDROPS)
            for (const Look &m : MODES)
                fprintf(file, "<td><img src=\"%s-%s-%s.png\" alt=\"%s, %s, %s\"></td>", stem.c_str(),
                        Utf8(b.name).c_str(), Utf8(m.name).c_str(), name.c_str(), Utf8(b.title).c_str(),
                        Utf8(m.title).c_str());
        fputs("</tr>\n", file);
    }
    fputs("</table>\n</body>\n</html>\n", file);
    bool ok = fclose(file) == 0;
    if (ok)
        wprintf(L"%ls\n", path.c_str());
    return ok;
}

// Opens the gallery dialog d from the main dialog (NULL when it did not
// appear); the main dialog itself for d.command 0. *via is the dialog that
// opened it when that is not the main dialog (else NULL).
HWND OpenGalleryDialog(const Program &program, HWND main, const GalleryDialog &d, const Options &options,
                       HWND *via)
{
    *via = NULL;
    if (!d.command)
        return main;
    if (d.systemMenu) {
        PostMessageW(main, WM_SYSCOMMAND, d.command, 0);
    } else {
        HWND button = GetDlgItem(main, d.command);
        PostMessageW(main, WM_COMMAND, MAKEWPARAM(d.command, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    }
    HWND dialog = program.WaitForWindow(main, options.timeout);
    if (!dialog) {
        fwprintf(stderr, L"vitrelle-gallery: the %ls dialog did not appear\n", d.name);
        return NULL;
    }
    Settle(dialog, options.settle);
    HoldStill(program, dialog, true, options.settle);
    if (d.button) {
        *via = dialog;
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(d.button, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, d.button)));
        dialog = program.WaitForWindow(*via, options.timeout);
        if (!dialog || dialog == main) {
            fwprintf(stderr, L"vitrelle-gallery: the %ls dialog did not appear\n", d.name);
            return NULL;
        }
        if (d.page) {
            DWORD_PTR result = 0;
            SendMessageTimeoutW(dialog, PSM_SETCURSEL, d.page, 0, SMTO_NORMAL, 10000, &result);
        }
        Settle(dialog, options.settle);
        HoldStill(program, dialog, true, options.settle);
    }
    return dialog;
}

bool CloseOne(const Program &program, HWND dialog, const GalleryDialog &d, const Options &options)
{
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    if (!program.WaitForClose(dialog, options.timeout)) {
        fwprintf(stderr, L"vitrelle-gallery: the %ls dialog did not close\n", d.name);
        return false;
    }
    return true;
}

// Closes the dialog, and then the one that opened it.
bool CloseGalleryDialog(const Program &program, HWND main, HWND dialog, HWND via, const GalleryDialog &d,
                        const Options &options)
{
    if (dialog == main)
        return true;
    if (!CloseOne(program, dialog, d, options))
        return false;
    if (via) {
        Settle(via, options.settle);
        if (!CloseOne(program, via, d, options))
            return false;
    }
    Settle(main, options.settle);
    return true;
}

HWND StartDemo(Program &program, const Options &options, const wchar_t *build)
{
    if (!program.Start(options.demo, {}, build))
        return NULL;
    HWND main = program.WaitForWindow(NULL, options.timeout);
    if (!main) {
        fwprintf(stderr, L"vitrelle-gallery: %ls\n",
                 program.Exited() ? L"the demo ended before its dialog appeared"
                                  : L"no dialog with a testbed server appeared (is the testbed's dwmapi.dll "
                                    L"installed?)");
        program.Stop(NULL);
        return NULL;
    }
    Settle(main, options.settle);
    HoldStill(program, main, true, options.settle);
    return main;
}

// Each dialog with composition on and off, as the default system shows it.
bool PictureGlassAndPlain(const Options &options, const std::wstring &out)
{
    Program program;
    HWND main = StartDemo(program, options, NULL);
    if (!main)
        return false;
    bool ok = SetComposition(program, main, true, options.settle);
    const std::wstring suffix = DpiSuffix();
    for (const GalleryDialog &d : GALLERY) {
        if (options.mainOnly && d.command)
            break;
        HWND via = NULL;
        HWND dialog = OpenGalleryDialog(program, main, d, options, &via);
        if (!dialog) {
            ok = false;
            break;
        }
        ok = CapturePair(program, dialog, Join(out, d.file + suffix + L"-glass.png"),
                         Join(out, d.file + suffix + L"-plain.png"), options.settle) &&
             ok;
        if (!CloseGalleryDialog(program, main, dialog, via, d, options)) {
            ok = false;
            break;
        }
    }
    program.Stop(main);
    return ok;
}

// Each dialog on Windows 11 in every backdrop and mode, chosen while it is
// open from the main dialog's system menu (the choice reaches every open
// dialog of the demo).
bool PictureBackdrops(const Options &options, const std::wstring &out)
{
    Program program;
    std::wstring build(WINDOWS_11_BUILD, WINDOWS_11_BUILD + sizeof(WINDOWS_11_BUILD) - 1);
    HWND main = StartDemo(program, options, build.c_str());
    if (!main)
        return false;
    bool ok = true;
    for (const GalleryDialog &d : GALLERY) {
        if (!OnEveryBackdrop(d))
            continue;
        HWND via = NULL;
        HWND dialog = OpenGalleryDialog(program, main, d, options, &via);
        if (!dialog) {
            ok = false;
            break;
        }
        for (const Look &b : BACKDROPS) {
            for (const Look &m : MODES) {
                // Sent, so that the choice has been made when the dialog is
                // settled and pictured.
                DWORD_PTR result = 0;
                SendMessageTimeoutW(main, WM_SYSCOMMAND, b.command, 0, SMTO_NORMAL, 10000, &result);
                SendMessageTimeoutW(main, WM_SYSCOMMAND, m.command, 0, SMTO_NORMAL, 10000, &result);
                Settle(dialog, options.settle);
                ok = Capture(program, dialog,
                             Join(out, d.file + DpiSuffix() + L"-" + b.name + L"-" + m.name + L".png")) &&
                     ok;
            }
        }
        // The next dialog starts from classic glass again.
        DWORD_PTR result = 0;
        SendMessageTimeoutW(main, WM_SYSCOMMAND, BACKDROPS[0].command, 0, SMTO_NORMAL, 10000, &result);
        SendMessageTimeoutW(main, WM_SYSCOMMAND, MODES[0].command, 0, SMTO_NORMAL, 10000, &result);
        if (!CloseGalleryDialog(program, main, dialog, via, d, options)) {
            ok = false;
            break;
        }
    }
    program.Stop(main);
    return ok;
}

int RunGallery(const Options &options)
{
    std::wstring out = FullPath(options.out);
    CreateDirectoryW(out.c_str(), NULL);
    bool ok = PictureGlassAndPlain(options, out);
    if (options.mainOnly)
        return ok ? 0 : 1;
    ok = PictureBackdrops(options, out) && ok;
    ok = WriteIndex(out, DpiSuffix()) && ok;
    return ok ? 0 : 1;
}

// ---- Dialogs through the preview --------------------------------------------
std::wstring FileSafe(const std::wstring &text)
{
    // Letters and digits of any script pass, along with "-", "_" and "."; the rest becomes "_", so
    // "a b:1" turns into "a_b_1".
    std::wstring safe;
    for (wchar_t c : text)
        safe += (iswalnum(c) || c == L'-' || c == L'_' || c == L'.') ? c : L'_';
    return safe;
}

// The module's file name, safe in a file name.
std::wstring ModuleStem(const std::wstring &module)
{
    size_t slash = module.find_last_of(L"\\/");
    return FileSafe(slash == std::wstring::npos ? module : module.substr(slash + 1));
}

// Pictures of two modules' dialogs with the same id must not meet: the
// stem names the module's file and the dialog (and a DPI other than 96).
std::wstring PictureStem(const Options &options, const std::wstring &module, const std::wstring &dialogId)
{
    return ModuleStem(module) + L"-" + FileSafe(dialogId) + (options.mirrored ? L"-rtl" : L"") + DpiSuffix();
}

// The first conversion only measures, the second fills. The explicit length keeps a terminator out
// of the count; empty text or a failed conversion gives an empty string.
std::string Utf8(const std::wstring &text)
{
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), NULL, 0, NULL, NULL);
    std::string utf8(size_t(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), &utf8[0], bytes, NULL, NULL);
    return utf8;
}

// Works byte by byte, which UTF-8 allows: the bytes of a multi-byte character are all 0x80 or
// above and can't match a case. The double quote is escaped because the result also goes into
// attributes.
std::string Html(const std::wstring &text)
{
    std::string out;
    for (char c : Utf8(text)) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// One dialog: its two pictures under stem. 0, the preview's exit code when
// it showed no dialog, or 1 when a picture or the closing failed; *problem
// says what went wrong.
int PreviewOne(const Options &options, const std::wstring &out, const std::wstring &module,
               const std::wstring &dialogId, const std::wstring &stem, std::wstring *problem)
{
    Program program;
    std::vector<std::wstring> arguments;
    bool look = !options.backdrop.empty();
    if (look)
        arguments = { L"--backdrop", options.backdrop, L"--mode", options.mode };
    if (options.mirrored)
        arguments.push_back(L"--rtl");
    arguments.push_back(module);
    arguments.push_back(dialogId);
    std::wstring build(WINDOWS_11_BUILD, WINDOWS_11_BUILD + sizeof(WINDOWS_11_BUILD) - 1);
    if (!program.Start(options.preview, arguments, look ? build.c_str() : NULL)) {
        *problem = L"the preview could not be started";
        return 1;
    }
    HWND dialog = program.WaitForWindow(NULL, options.timeout);
    if (!dialog) {
        if (program.Exited(1000)) {
            DWORD code = program.ExitCode();
            *problem = L"the preview ended with exit code " + std::to_wstring(code) + L" and showed no dialog";
            return code ? static_cast<int>(code) : 1;
        }
        *problem = L"the preview showed no dialog with a testbed server";
        program.Stop(NULL);
        return 1;
    }
    Settle(dialog, options.settle);
    HoldStill(program, dialog, false, options.settle);
    bool ok = SetComposition(program, dialog, true, options.settle);
    if (look)
        ok = Capture(program, dialog, Join(out, stem + L"-" + options.backdrop + L"-" + options.mode + L".png")) && ok;
    else
        ok = CapturePair(program, dialog, Join(out, stem + L"-glass.png"), Join(out, stem + L"-plain.png"),
                         options.settle) &&
             ok;
    if (!ok)
        *problem = L"a picture could not be taken";
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    if (!program.Exited(options.timeout)) {
        *problem = L"the preview did not close on Cancel";
        program.Stop(NULL);
        return 1;
    }
    if (program.ExitCode() != 0) {
        *problem = L"the preview ended with exit code " + std::to_wstring(program.ExitCode());
        ok = false;
    }
    return ok ? 0 : 1;
}

int RunPreview(const Options &options)
{
    std::wstring out = FullPath(options.out);
    CreateDirectoryW(out.c_str(), NULL);
    const std::wstring &module = options.previewArguments[0];
    const std::wstring &dialogId = options.previewArguments[1];
    std::wstring problem;
    int status = PreviewOne(options, out, module, dialogId, PictureStem(options, module, dialogId), &problem);
    if (status != 0)
        fwprintf(stderr, L"vitrelle-gallery: %ls\n", problem.c_str());
    return status;
}

// A numeric id travels in the pointer itself, so it must not be read as text; 101 becomes "101". A
// name is copied because its memory is only lent for the call.
BOOL CALLBACK CollectDialogId(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param)
{
    std::vector<std::wstring> *ids = reinterpret_cast<std::vector<std::wstring> *>(param);
    ids->push_back(IS_INTRESOURCE(name) ? std::to_wstring(reinterpret_cast<ULONG_PTR>(name)) : std::wstring(name));
    return TRUE;
}

// Every dialog of the module, read as plain data (nothing of it runs).
int RunPreviewAll(const Options &options)
{
    const std::wstring &module = options.previewArguments[0];
    HMODULE data = LoadLibraryExW(module.c_str(), NULL, LOAD_LIBRARY_AS_DATAFILE);
    if (!data) {
        fwprintf(stderr, L"vitrelle-gallery: cannot read the module %ls (error %lu)\n", module.c_str(),
                 GetLastError());
        return 2;
    }
    std::vector<std::wstring> ids;
    EnumResourceNamesW(data, MAKEINTRESOURCEW(5) /* RT_DIALOG */, CollectDialogId, reinterpret_cast<LONG_PTR>(&ids));
    FreeLibrary(data);
    if (ids.empty()) {
        fwprintf(stderr, L"vitrelle-gallery: the module %ls has no dialogs\n", module.c_str());
        return 3;
    }

    std::wstring out = FullPath(options.out);
    CreateDirectoryW(out.c_str(), NULL);
    std::wstring name = ModuleStem(module) + (options.mirrored ? L"-rtl" : L"") + DpiSuffix();
    // With a backdrop the pictures and the page carry its name and mode.
    std::wstring look = options.backdrop.empty() ? L"" : L"-" + options.backdrop + L"-" + options.mode;
    std::string rows;
    size_t pictured = 0;
    for (size_t i = 0; i < ids.size(); ++i) {
        std::wstring stem = PictureStem(options, module, ids[i]);
        std::wstring problem;
        int status = PreviewOne(options, out, module, ids[i], stem, &problem);
        if (status == 0) {
            ++pictured;
            fwprintf(stderr, L"vitrelle-gallery: [%lu/%lu] dialog %ls: pictured\n", static_cast<unsigned long>(i + 1),
                     static_cast<unsigned long>(ids.size()), ids[i].c_str());
            if (look.empty())
                rows += "<tr><th>" + Html(ids[i]) + "</th><td><img src=\"" + Html(stem) +
                        "-glass.png\" alt=\"dialog " + Html(ids[i]) + ", composition on\"></td><td><img src=\"" +
                        Html(stem) + "-plain.png\" alt=\"dialog " + Html(ids[i]) +
                        ", composition off\"></td></tr>\n";
            else
                rows += "<tr><th>" + Html(ids[i]) + "</th><td><img src=\"" + Html(stem + look) +
                        ".png\" alt=\"dialog " + Html(ids[i]) + ", " + Html(look.substr(1)) + "\"></td></tr>\n";
        } else {
            fwprintf(stderr, L"vitrelle-gallery: [%lu/%lu] dialog %ls: not pictured: %ls\n",
                     static_cast<unsigned long>(i + 1), static_cast<unsigned long>(ids.size()), ids[i].c_str(),
                     problem.c_str());
            rows += "<tr><th>" + Html(ids[i]) + "</th><td colspan=\"2\">not pictured: " + Html(problem) +
                    "</td></tr>\n";
        }
    }

    std::wstring page = Join(out, name + look + L".html");
    FILE *file = _wfopen(page.c_str(), L"wb");
    if (!file) {
        fwprintf(stderr, L"vitrelle-gallery: cannot write %ls\n", page.c_str());
        return 1;
    }
    std::string title = "Dialogs of " + Html(module) + " on glass";
    std::string header = "<p>" + std::to_string(pictured) + " of " + std::to_string(ids.size()) +
                         " dialogs pictured, each with desktop composition on and off.</p>\n<table>\n<tr><th>Dialog"
                         "</th><th>Composition on</th><th>Composition off</th></tr>\n";
    if (!look.empty()) {
        title += " (Windows 11, " + Html(look.substr(1)) + ")";
        header = "<p>" + std::to_string(pictured) + " of " + std::to_string(ids.size()) +
                 " dialogs pictured.</p>\n<table>\n<tr><th>Dialog</th><th>" + Html(look.substr(1)) + "</th></tr>\n";
    }
    fprintf(file,
            "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>%s</title>\n<style>\n"
            "body { font-family: sans-serif; background: #f4f4f4; color: #222; margin: 2em; }\n"
            "table { border-collapse: collapse; }\n"
            "th, td { padding: 0.6em 1em; text-align: left; vertical-align: top; }\n"
            "td img { display: block; border: 1px solid #bbb; }\n"
            "</style>\n</head>\n<body>\n<h1>%s</h1>\n%s%s</table>\n</body>\n</html>\n",
            title.c_str(), title.c_str(), header.c_str(), rows.c_str());
    if (fclose(file) != 0) {
        fwprintf(stderr, L"vitrelle-gallery: cannot write %ls\n", page.c_str());
        return 1;
    }
    wprintf(L"%ls\n", page.c_str());
    return pictured == ids.size() ? 0 : 6;
}

}  // namespace

// The exit code is that of the chosen mode, or 2 with the usage text when the options don't parse.
int wmain(int argc, wchar_t **argv)
{
    Options options;
    if (!ParseOptions(argc, argv, &options)) {
        Usage();
        return 2;
    }
    if (!options.demo.empty())
        return RunGallery(options);
    return options.all ? RunPreviewAll(options) : RunPreview(options);
}
