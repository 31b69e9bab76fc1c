#include "Common/BaseComponents/Archives/ArchiveInput.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <boost/archive/archive_exception.hpp>
#include <boost/serialization/throw_exception.hpp>

namespace poly::detail {

namespace {

struct ReadBytes {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
};

ReadBytes ReadRest(std::istream& stream) {
    std::streambuf* buffer = stream.rdbuf();
    if (!stream.good() || buffer == nullptr) {
        boost::serialization::throw_exception(boost::archive::archive_exception(
            boost::archive::archive_exception::input_stream_error));
    }
    // What the buffer says it holds (a string's whole rest, a disk file's size) is read in
    // one piece, asking one byte more so that a complete read ends the loop; a stream that
    // holds more grows the block by doubling.
    constexpr std::size_t kChunk = 64 * 1024;
    const std::streamsize available = buffer->in_avail();
    std::size_t capacity = available > 0 ? static_cast<std::size_t>(available) + 1 : kChunk;
    ReadBytes bytes{std::unique_ptr<char[]>(new char[capacity])};
    for (;;) {
        const std::size_t wanted = capacity - bytes.size;
        const std::streamsize got =
            buffer->sgetn(bytes.data.get() + bytes.size, static_cast<std::streamsize>(wanted));
        bytes.size += static_cast<std::size_t>(got > 0 ? got : 0);
        if (got < static_cast<std::streamsize>(wanted)) break;
        capacity = std::max(capacity * 2, bytes.size + kChunk);
        std::unique_ptr<char[]> grown(new char[capacity]);
        std::memcpy(grown.get(), bytes.data.get(), bytes.size);
        bytes.data = std::move(grown);
    }
    stream.setstate(std::ios_base::eofbit);
    return bytes;
}

} // namespace

ArchiveInput::ArchiveInput(std::istream& stream) {
    ReadBytes bytes = ReadRest(stream);
    owned_ = std::move(bytes.data);
    data_ = owned_.get();
    size_ = bytes.size;
}

ArchiveInput::ArchiveInput(const char* data, std::size_t size)
    : data_(size != 0 ? data : ""), size_(size) {}

} // namespace poly::detail
