#pragma once
#include <cstddef>
#include <ios>
#include <streambuf>

namespace poly {

// A read-only standard stream buffer over a block of memory that outlives it: a file held
// whole. Reads and seeks, never writes.
class MemoryStreamBuf : public std::streambuf {
public:
    MemoryStreamBuf(const char* data, std::size_t size);

protected:
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                     std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;
};

} // namespace poly
