#include "Platform/Win32/ProcessHeap.h"

#include <malloc.h>

namespace platform {

void KeepFreedHeapMemory() {
    // Blocks up to the largest size the heap takes (32 MiB) come from the heap, where a freed
    // one serves the next; larger ones are mapped and unmapped on their own.
    constexpr int LargestHeapBlock = 32 * 1024 * 1024;
    // Freed memory at the top of the heap is given back only past this much.
    constexpr int KeptFreeMemory = 1024 * 1024 * 1024;
    ::mallopt(M_MMAP_THRESHOLD, LargestHeapBlock);
    ::mallopt(M_TRIM_THRESHOLD, KeptFreeMemory);
}

} // namespace platform
