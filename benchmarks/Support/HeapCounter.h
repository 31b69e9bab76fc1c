#pragma once
// The C++ heap of a benchmark program, counted: every operator new of the program goes through
// this file's replacement, which keeps the number of allocations, the bytes in use and the
// largest number of bytes in use since the last ResetHeapPeak. A program that calls any of
// these functions links the replacement in.
#include <cstddef>
#include <cstdint>

namespace benchmarks {

struct HeapCounts {
    std::uint64_t Allocations = 0;
    std::size_t BytesInUse = 0;
    std::size_t PeakBytes = 0;
};

HeapCounts GetHeapCounts();
// The peak starts again from the bytes in use now.
void ResetHeapPeak();

} // namespace benchmarks
