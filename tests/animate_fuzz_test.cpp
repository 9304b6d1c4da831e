// Generated clips whose headers disagree with their data, each opened and
// played on glass in a child process (animate_player), where every frame the
// decoder hands out ends at an inaccessible page: a read past the decoder's
// block, or any other crash, ends the child and fails the clip. A crash that
// the same clip also causes without the library is the platform's, and is
// reported but not counted.
#include <windows.h>

#include <gtest/gtest.h>

#include <stdio.h>

#include <map>
#include <string>
#include <vector>

#include "animate_clips.h"
#include "glass_environment.h"
#include "glasstest.h"

namespace {

const unsigned kClips = 1200;       // generated clips
const unsigned kByteEdits = 40;     // clips with bytes edited at random
const unsigned kChildren = 4;       // for the generated clips; one more plays the edits

::testing::Environment *const g_environment =
    ::testing::AddGlobalTestEnvironment(new everyclass::GlassEnvironment(L"animfuzz", NULL));

std::wstring ProgramDirectory()
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(NULL, self, MAX_PATH);
    std::wstring path(self);
    return path.substr(0, path.find_last_of(L'\\') + 1);
}

// A player child playing count clips from first; its log goes to logPath.
HANDLE StartPlayer(unsigned first, unsigned count, const std::wstring &logPath, bool plain)
{
    DeleteFileW(logPath.c_str());
    std::wstring player = ProgramDirectory() + L"animate_player.exe";
    wchar_t arguments[64];
    swprintf(arguments, 64, L" %u %u ", first, count);
    std::wstring command = L"\"" + player + L"\"" + arguments + L"\"" + logPath + L"\"" + (plain ? L" plain" : L"");
    std::vector<wchar_t> line(command.begin(), command.end());
    line.push_back(L'\0');
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(player.c_str(), line.data(), NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process))
        return NULL;
    CloseHandle(process.hThread);
    return process.hProcess;
}

DWORD Finish(HANDLE process)
{
    DWORD code = 0xFFFFFFFF;
    if (WaitForSingleObject(process, 120000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process, &code);
    else
        TerminateProcess(process, 0xFFFFFFFE);
    CloseHandle(process);
    return code;
}

struct PlayerLog {
    unsigned lastStarted = 0;
    bool anyStarted = false;
    bool lastFinished = false;
    unsigned played = 0;
    std::string crash;   // where the last clip crashed, when the child said
};

PlayerLog ReadLog(const std::wstring &path)
{
    PlayerLog log;
    FILE *file = _wfopen(path.c_str(), L"r");
    if (!file)
        return log;
    char line[512];
    while (fgets(line, sizeof(line), file)) {
        char word[16];
        unsigned clip;
        if (sscanf(line, "%15s %u", word, &clip) != 2)
            continue;
        if (strcmp(word, "clip") == 0) {
            log.lastStarted = clip;
            log.anyStarted = true;
            log.lastFinished = false;
            log.crash.clear();
        } else if (strcmp(word, "crash") == 0) {
            log.crash = line;
        } else {
            log.lastFinished = true;
            log.played += strcmp(word, "played") == 0;
        }
    }
    fclose(file);
    return log;
}

struct Crash {
    unsigned clip;
    std::string where;
};

// Plays clips [first, end) in children, one after the other, restarting after
// the clip that crashed one; the crashed clips land in crashed.
::testing::AssertionResult PlayRange(unsigned first, unsigned end, const std::wstring &logPath, bool plain,
                                     std::vector<Crash> *crashed, unsigned *played)
{
    while (first < end) {
        HANDLE child = StartPlayer(first, end - first, logPath, plain);
        if (!child)
            return ::testing::AssertionFailure() << "animate_player did not start: " << GetLastError();
        DWORD code = Finish(child);
        PlayerLog log = ReadLog(logPath);
        *played += log.played;
        if (code == 0 && log.lastFinished && log.lastStarted == end - 1)
            return ::testing::AssertionSuccess();
        if (!log.anyStarted || log.lastFinished)
            return ::testing::AssertionFailure() << "animate_player ended with " << code << " outside a clip";
        crashed->push_back({log.lastStarted, log.crash});
        first = log.lastStarted + 1;
    }
    return ::testing::AssertionSuccess();
}

TEST(AnimateFuzzTest, DamagedClipsPlayOnGlassWithoutReadingPastTheDecodersBlock)
{
    wchar_t directory[MAX_PATH];
    GetTempPathW(MAX_PATH, directory);
    std::vector<std::wstring> logs;
    const unsigned shareCount = kChildren + 1;
    std::vector<std::vector<Crash>> crashed(shareCount);
    std::vector<unsigned> played(shareCount, 0);
    std::vector<::testing::AssertionResult> results(shareCount, ::testing::AssertionSuccess());

    // A few children at once, each with its share of the clips.
    std::vector<HANDLE> threads;
    struct Share {
        unsigned first, end;
        std::wstring log;
        std::vector<Crash> *crashed;
        unsigned *played;
        ::testing::AssertionResult *result;
    };
    std::vector<Share> shares;
    for (unsigned i = 0; i < shareCount; i++) {
        wchar_t name[32];
        swprintf(name, 32, L"player%u.log", i);
        unsigned first = kClips * i / kChildren, end = kClips * (i + 1) / kChildren;
        if (i == kChildren) {
            first = animclips::kByteEditFirst;
            end = first + kByteEdits;
        }
        shares.push_back({first, end, std::wstring(directory) + name, &crashed[i], &played[i], &results[i]});
    }
    for (Share &share : shares) {
        threads.push_back(CreateThread(NULL, 0, [](void *parameter) -> DWORD {
            Share *s = static_cast<Share *>(parameter);
            *s->result = PlayRange(s->first, s->end, s->log, false, s->crashed, s->played);
            return 0;
        }, &share, 0, NULL));
    }
    for (HANDLE thread : threads) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }

    unsigned totalPlayed = 0;
    for (unsigned i = 0; i < shareCount; i++) {
        EXPECT_TRUE(results[i]);
        totalPlayed += played[i];
        for (const Crash &crash : crashed[i]) {
            unsigned clip = crash.clip;
            std::string what = animclips::DescribeFuzzClip(clip);
            // The same clip without the library.
            std::vector<Crash> plainCrashed;
            unsigned plainPlayed = 0;
            EXPECT_TRUE(PlayRange(clip, clip + 1, shares[i].log, true, &plainCrashed, &plainPlayed));
            if (plainCrashed.empty())
                ADD_FAILURE() << "clip " << clip << " crashed on glass: " << what << "\n  " << crash.where;
            else
                printf("clip %u crashes the control without the library too: %s\n", clip, what.c_str());
        }
        DeleteFileW(shares[i].log.c_str());
    }
    // The generator's changes leave many clips playable: those are drawn,
    // not only refused.
    EXPECT_GT(totalPlayed, kClips / 5);
    printf("%u of %u clips played by the renderer\n", totalPlayed, kClips + kByteEdits);
}

}  // namespace
