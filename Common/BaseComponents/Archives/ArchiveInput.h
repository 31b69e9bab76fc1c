#pragma once
#include <cstddef>
#include <functional>
#include <istream>
#include <memory>
#include <string>

namespace poly::detail {

// The bytes an input archive reads. Readers know the whole input's size, so that every count
// and length in it can be checked against what is left before anything is allocated for it.
// The input is held whole, or, for a file of a known size, read in order through a window.
class ArchiveInput {
public:
    // Reads what follows of a file into `into`, up to count bytes; 0 at its end. Fails with
    // the file's error.
    using Reader = std::function<std::size_t(char* into, std::size_t count)>;
    // Reads up to count bytes of the file from position on, wherever the reading stands; fewer
    // past its end. Fails with the file's error.
    using ReaderAt =
        std::function<std::size_t(std::size_t position, char* into, std::size_t count)>;

    // Reads the rest of the stream now; a stream that fails to read gives the library's
    // archive exception.
    explicit ArchiveInput(std::istream& stream);
    // Reads a block in place: it must outlive the archive (a whole-file buffer, for example).
    ArchiveInput(const char* data, std::size_t size);
    // Reads a file of size bytes (as it was opened) a window at a time: a large file never
    // takes memory of its size. A reader that must look ahead of its window (the end of an
    // XML archive, first) also gives readAt.
    ArchiveInput(std::size_t size, Reader read, ReaderAt readAt = nullptr);

    ArchiveInput(const ArchiveInput&) = delete;
    ArchiveInput& operator=(const ArchiveInput&) = delete;

    // The bytes from position Start() to End() of the input are at Data().
    const char* Data() const { return data_; }
    std::size_t Start() const { return start_; }
    std::size_t End() const { return start_ + held_; }
    // The whole input's size.
    std::size_t Size() const { return size_; }

    // Moves the window to hold the count bytes from position on (at most Size()), letting go
    // of those before position, which must not be past End(). False when the input cannot:
    // held whole, or a file that ends earlier than it did when opened.
    bool Extend(std::size_t position, std::size_t count);
    // Whether nothing follows Size(): false for a file that has grown since it was opened.
    bool NothingFollows() const;
    // Copies the count bytes from position on, from the window when it holds them, or else
    // from the file, leaving the window as it is. False when the input cannot: past Size(), a
    // file that ends earlier than it did when opened, or one read only in order.
    bool ReadAt(std::size_t position, char* into, std::size_t count) const;

private:
    // Left unfilled until read: the bytes of a large file are written once.
    std::unique_ptr<char[]> owned_;
    std::size_t capacity_ = 0;
    Reader read_;
    ReaderAt readAt_;
    const char* data_ = "";
    std::size_t start_ = 0;
    std::size_t held_ = 0;
    std::size_t size_ = 0;
};

} // namespace poly::detail
