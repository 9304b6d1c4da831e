// Counts of what a process holds, for leak checks that also work under
// Wine, where GetGuiResources, GetProcessHandleCount and
// GetProcessMemoryInfo return 0.
//
// - GDI objects: GetGuiResources when it reports anything; otherwise every
//   candidate handle value 0 .. 0xFFFF is asked with GetObjectType (Wine's
//   GDI handles carry their table index in the low word, and a value of the
//   index alone names the object).
// - Kernel handles: GetProcessHandleCount when it reports anything; otherwise
//   the values 4, 8, ... are asked with GetHandleInformation until a long run
//   of unused values follows the last one in use.
// - Memory: the busy blocks of every process heap, summed with HeapWalk.
// - Temporary files: files in the temporary directory matching a pattern.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace glasstest {

struct ResourceCounts {
    long gdiObjects = 0;
    long kernelHandles = 0;
    long long heapBytes = 0;
    long heapBlocks = 0;
    long tempFiles = 0;
};

long CountGdiObjects();
long CountKernelHandles();
// Busy bytes and blocks over all process heaps; blocks may be NULL.
long long CountHeapBytes(long *blocks = NULL);
// Files in the temporary directory that match pattern ("aer*.tmp").
long CountTempFiles(const wchar_t *pattern);

// Everything above; the temporary files counted are the animation
// renderer's ("aer*.tmp").
ResourceCounts CountResources();

// What grew from before to after, beyond the allowance for memory (bytes):
// an empty string when nothing grew, else a description for a test message.
std::string DescribeGrowth(const ResourceCounts &before, const ResourceCounts &after,
                           long long heapAllowance = 0);

// Dispatches what is queued without waiting for more.
void DrainQueue();

// Runs warmUp cycles, counts, runs cycles more and counts again, with the
// queue drained and the testbed's composition call log emptied (testbed
// memory, not the program's) before each count; returns DescribeGrowth.
// With a platformBaseline, the same is done for it first, and only what the
// cycles grow beyond the baseline's growth is reported: the baseline does
// the same work without the library, so that leaks of the platform itself
// (Wine's controls have a few) are not counted against the library.
std::string GrowthOverCycles(int warmUp, int cycles, const std::function<void(int)> &cycle,
                             const std::function<void(int)> &platformBaseline = std::function<void(int)>());

// What warmUp cycles and then cycles more grow from the first count to the
// second (counted as GrowthOverCycles counts): a baseline's growth.
ResourceCounts CountGrowthOverCycles(int warmUp, int cycles, const std::function<void(int)> &cycle);

// GrowthOverCycles with the baseline's growth counted elsewhere (in a child
// process, say, while these cycles run): baselineGrowth is asked for once
// the cycles have been counted.
std::string GrowthOverCyclesBeyond(int warmUp, int cycles, const std::function<void(int)> &cycle,
                                   const std::function<ResourceCounts()> &baselineGrowth);

}  // namespace glasstest
