#pragma once

#include <cstdint>

namespace TamberBench {

// Counts the bytes of every heap block of the process: the program that links HeapCounter.cpp
// replaces malloc and its kin with versions that count the blocks' usable sizes and forward
// to the C library's allocator.
class CHeapCounter {
public:
    // Bytes in use now.
    static int64_t Current();
    // The most bytes in use since the last ResetPeak.
    static int64_t Peak();
    // Starts a new peak at the bytes in use now.
    static void ResetPeak();
};

}  // namespace TamberBench
