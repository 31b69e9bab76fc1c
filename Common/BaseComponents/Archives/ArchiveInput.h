#pragma once
#include <cstddef>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>

namespace poly::detail {

// The bytes an input archive reads. Readers hold the whole input in memory so that every count
// and length in it can be checked against what is left before anything is allocated for it.
class ArchiveInput {
public:
    // Reads the rest of the stream now; a stream that fails to read gives the library's
    // archive exception.
    explicit ArchiveInput(std::istream& stream);
    // Reads a block in place: it must outlive the archive (a whole-file buffer, for example).
    ArchiveInput(const char* data, std::size_t size);

    ArchiveInput(const ArchiveInput&) = delete;
    ArchiveInput& operator=(const ArchiveInput&) = delete;

    const char* Data() const { return data_; }
    std::size_t Size() const { return size_; }

private:
    // Left unfilled until read: the bytes of a large file are written once.
    std::unique_ptr<char[]> owned_;
    const char* data_;
    std::size_t size_;
};

// A read-only stream buffer over a block of memory: the library's XML grammar reads from a
// standard stream, and the archive needs to know how much of the block is left.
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

} // namespace poly::detail
