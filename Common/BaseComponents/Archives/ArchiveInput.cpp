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
    held_ = size_ = bytes.size;
}

ArchiveInput::ArchiveInput(const char* data, std::size_t size)
    : data_(size != 0 ? data : ""), held_(size), size_(size) {}

ArchiveInput::ArchiveInput(std::size_t size, Reader read, ReaderAt readAt)
    : read_(std::move(read)), readAt_(std::move(readAt)), size_(size) {}

bool ArchiveInput::Extend(std::size_t position, std::size_t count) {
    if (!read_) return false;
    // A window of this size, or of the item that needs more; a smaller file takes its size.
    constexpr std::size_t kWindow = 64 * 1024;
    const std::size_t kept = End() - position;
    if (count > capacity_) {
        const std::size_t capacity = std::max(count, std::min(kWindow, size_));
        std::unique_ptr<char[]> grown(new char[capacity]);
        if (kept != 0) std::memcpy(grown.get(), data_ + (position - start_), kept);
        owned_ = std::move(grown);
        capacity_ = capacity;
    } else if (kept != 0) {
        std::memmove(owned_.get(), data_ + (position - start_), kept);
    }
    data_ = owned_.get();
    start_ = position;
    held_ = kept;
    while (held_ < count) {
        // As much as the window takes, but never past the size the file was opened with.
        const std::size_t wanted = std::min(capacity_, size_ - start_) - held_;
        const std::size_t got = read_(owned_.get() + held_, wanted);
        if (got == 0) return false;
        held_ += got;
    }
    return true;
}

bool ArchiveInput::NothingFollows() const {
    if (!read_) return true;
    char extra;
    return read_(&extra, 1) == 0;
}

bool ArchiveInput::ReadAt(std::size_t position, char* into, std::size_t count) const {
    if (position > size_ || count > size_ - position) return false;
    if (position >= start_ && position + count <= End()) {
        std::memcpy(into, data_ + (position - start_), count);
        return true;
    }
    if (!readAt_) return false;
    std::size_t done = 0;
    while (done < count) {
        const std::size_t got = readAt_(position + done, into + done, count - done);
        if (got == 0) return false;
        done += got;
    }
    return true;
}

} // namespace poly::detail
