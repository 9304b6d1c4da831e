#include "leakcount.h"

#include "glasstest.h"

#include <stdio.h>

namespace glasstest {

// After the last handle in use, this many unused values in a row end the
// probe; Wine hands out the lowest free value, so the table has no such gap.
static const ULONG_PTR kHandleProbeRun = 1024;

long CountGdiObjects()
{
    DWORD reported = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    if (reported)
        return static_cast<long>(reported);
    long count = 0;
    for (ULONG_PTR value = 1; value <= 0xFFFF; value++) {
        if (GetObjectType(reinterpret_cast<HGDIOBJ>(value)))
            count++;
    }
    return count;
}

long CountKernelHandles()
{
    DWORD reported = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &reported) && reported)
        return static_cast<long>(reported);
    long count = 0;
    ULONG_PTR lastUsed = 0;
    for (ULONG_PTR value = 4; value - lastUsed <= 4 * kHandleProbeRun; value += 4) {
        DWORD flags;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
            count++;
            lastUsed = value;
        }
    }
    return count;
}

long long CountHeapBytes(long *blocks)
{
    HANDLE heaps[256];
    DWORD heapCount = GetProcessHeaps(256, heaps);
    if (heapCount > 256)
        heapCount = 256;
    long long bytes = 0;
    long busy = 0;
    for (DWORD i = 0; i < heapCount; i++) {
        if (!HeapLock(heaps[i]))
            continue;
        PROCESS_HEAP_ENTRY entry = {};
        while (HeapWalk(heaps[i], &entry)) {
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) {
                bytes += entry.cbData;
                busy++;
            }
        }
        HeapUnlock(heaps[i]);
    }
    if (blocks)
        *blocks = busy;
    return bytes;
}

long CountTempFiles(const wchar_t *pattern)
{
    WCHAR directory[MAX_PATH];
    DWORD length = GetTempPathW(MAX_PATH, directory);
    if (length == 0 || length >= MAX_PATH)
        return 0;
    std::wstring search = std::wstring(directory) + pattern;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(search.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    long count = 0;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            count++;
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return count;
}

ResourceCounts CountResources()
{
    ResourceCounts counts;
    counts.gdiObjects = CountGdiObjects();
    counts.kernelHandles = CountKernelHandles();
    counts.tempFiles = CountTempFiles(L"aer*.tmp");
    counts.heapBytes = CountHeapBytes(&counts.heapBlocks);
    return counts;
}

std::string DescribeGrowth(const ResourceCounts &before, const ResourceCounts &after, long long heapAllowance)
{
    std::string growth;
    char line[128];
    if (after.gdiObjects > before.gdiObjects) {
        snprintf(line, sizeof(line), "GDI objects %ld -> %ld; ", before.gdiObjects, after.gdiObjects);
        growth += line;
    }
    if (after.kernelHandles > before.kernelHandles) {
        snprintf(line, sizeof(line), "kernel handles %ld -> %ld; ", before.kernelHandles, after.kernelHandles);
        growth += line;
    }
    if (after.heapBytes > before.heapBytes + heapAllowance) {
        snprintf(line, sizeof(line), "heap bytes %lld -> %lld (blocks %ld -> %ld); ", before.heapBytes,
                 after.heapBytes, before.heapBlocks, after.heapBlocks);
        growth += line;
    }
    if (after.tempFiles > before.tempFiles) {
        snprintf(line, sizeof(line), "temporary files %ld -> %ld; ", before.tempFiles, after.tempFiles);
        growth += line;
    }
    return growth;
}

void DrainQueue()
{
    MSG msg;
    while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// The composition stand-in logs its calls up to a cap, and its log's
// bookkeeping grows until the cap is first reached; it is filled once, so
// that later counts see it at its full size.
static void FillTestbedCallLog()
{
    static bool filled;
    HMODULE dwmapi = GetModuleHandleW(L"dwmapi.dll");
    if (filled || !dwmapi || !TestbedPresent())
        return;
    typedef HRESULT(WINAPI * QueryFn)(BOOL *);
    QueryFn query = reinterpret_cast<QueryFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(dwmapi, "DwmIsCompositionEnabled")));
    BOOL enabled;
    for (int i = 0; query && i < 50000; i++)
        query(&enabled);
    ResetDwmCalls();
    filled = true;
}

// Wine keeps every window device context it has handed out in a cache
// that grows (a DC and its region) whenever more are in use at once than
// ever before, and never shrinks; it is grown once beyond what a paint
// holds at a time, so that a count sees no growth of it.
static void FillDeviceContextCache()
{
    static bool filled;
    if (filled)
        return;
    HWND window = CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 8, 8, NULL, NULL, NULL, NULL);
    HDC dcs[24];
    for (HDC &dc : dcs)
        dc = GetDC(window);
    for (HDC dc : dcs)
        ReleaseDC(window, dc);
    DestroyWindow(window);
    filled = true;
}

static ResourceCounts CountAfterCycles(int first, int cycles, const std::function<void(int)> &cycle)
{
    for (int i = 0; i < cycles; i++)
        cycle(first + i);
    DrainQueue();
    ResetDwmCalls();
    return CountResources();
}

ResourceCounts CountGrowthOverCycles(int warmUp, int cycles, const std::function<void(int)> &cycle)
{
    FillTestbedCallLog();
    FillDeviceContextCache();
    ResourceCounts start = CountAfterCycles(0, warmUp, cycle);
    ResourceCounts end = CountAfterCycles(warmUp, cycles, cycle);
    ResourceCounts growth;
    growth.gdiObjects = end.gdiObjects - start.gdiObjects;
    growth.kernelHandles = end.kernelHandles - start.kernelHandles;
    growth.heapBytes = end.heapBytes - start.heapBytes;
    growth.heapBlocks = end.heapBlocks - start.heapBlocks;
    growth.tempFiles = end.tempFiles - start.tempFiles;
    return growth;
}

// The cycles' growth beyond what allowance gives once they are counted
// (what grew in the baseline; nothing without one).
static std::string GrowthBeyond(int warmUp, int cycles, const std::function<void(int)> &cycle,
                                const std::function<ResourceCounts()> &allowance)
{
    FillTestbedCallLog();
    FillDeviceContextCache();
    ResourceCounts before = CountAfterCycles(0, warmUp, cycle);
    ResourceCounts after = CountAfterCycles(warmUp, cycles, cycle);
    if (allowance) {
        ResourceCounts grown = allowance();
        before.gdiObjects += grown.gdiObjects > 0 ? grown.gdiObjects : 0;
        before.kernelHandles += grown.kernelHandles > 0 ? grown.kernelHandles : 0;
        before.heapBytes += grown.heapBytes > 0 ? grown.heapBytes : 0;
        before.heapBlocks += grown.heapBlocks > 0 ? grown.heapBlocks : 0;
        before.tempFiles += grown.tempFiles > 0 ? grown.tempFiles : 0;
    }
    std::string growth = DescribeGrowth(before, after);
    if (!growth.empty() && allowance)
        growth += "(beyond the platform's own growth for the same work)";
    return growth;
}

std::string GrowthOverCycles(int warmUp, int cycles, const std::function<void(int)> &cycle,
                             const std::function<void(int)> &platformBaseline)
{
    if (!platformBaseline)
        return GrowthBeyond(warmUp, cycles, cycle, std::function<ResourceCounts()>());
    ResourceCounts allowance = CountGrowthOverCycles(warmUp, cycles, platformBaseline);
    return GrowthBeyond(warmUp, cycles, cycle, [allowance] { return allowance; });
}

std::string GrowthOverCyclesBeyond(int warmUp, int cycles, const std::function<void(int)> &cycle,
                                   const std::function<ResourceCounts()> &baselineGrowth)
{
    return GrowthBeyond(warmUp, cycles, cycle, baselineGrowth);
}

}  // namespace glasstest
