#pragma once
#include <cstddef>
#include <istream>
#include <memory>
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

} // namespace poly::detail
