#pragma once
#include <cstddef>

namespace archive_test {

// Records the largest single allocation through operator new while it lives, so that a test
// can show that a huge count in a file is refused before anything is allocated for it, and
// counts the allocations, so that a test can show that a steady frame makes none. A program
// that uses it links its replacement of operator new in.
class AllocationProbe {
public:
    AllocationProbe();
    ~AllocationProbe();
    AllocationProbe(const AllocationProbe&) = delete;
    AllocationProbe& operator=(const AllocationProbe&) = delete;

    std::size_t Largest() const;
    std::size_t Count() const;
};

} // namespace archive_test
