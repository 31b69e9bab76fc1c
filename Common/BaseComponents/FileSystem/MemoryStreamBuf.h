#pragma once
#include <cstddef>
#include <ios>
#include <streambuf>

namespace poly {

// A read-only standard stream buffer over a block of memory that outlives it: a file held whole,
// or the input of an archive (the library's XML grammar reads from a standard stream, and the
// archive needs to know how much of the block is left). Reads and seeks, never writes.
class MemoryStreamBuf : public std::streambuf {
public:
    MemoryStreamBuf(const char* data, std::size_t size);

    std::size_t Remaining() const { return static_cast<std::size_t>(egptr() - gptr()); }
    const char* Current() const { return gptr(); }
    // Moves past count characters; count must not exceed Remaining().
    void Skip(std::size_t count);

protected:
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                     std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;
};

} // namespace poly
