#pragma once

#include "Common/BaseComponents/Common/Counted.h"
#include "Common/BaseComponents/FileSystem/PolyStreamDefs.h"

#include <boost/intrusive_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace poly {

// Closes a C runtime file handed out by a context's OpenFile.
struct FileCloser {
    void operator()(std::FILE* file) const;
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// A file opened for sequential reading and writing; a counted handle, the last release
// closes the file.
class PolyStream : public PolyStreamDefs {
public:
    class Impl : public common::basic_counted, public PolyStreamDefs {
    public:
        // Counts of bytes actually moved; a short count is the only sign of an end or a
        // failure once the stream is open.
        virtual std::size_t Read(void* destination, std::size_t count) = 0;
        virtual std::size_t Write(const void* source, std::size_t count) = 0;
        // Origin is a SeekOrigin. Disk streams return 0 on success; package streams return
        // the new position.
        virtual std::int64_t Seek(std::int32_t offset, int origin) = 0;
        virtual std::int64_t Tell() = 0;
        virtual std::int64_t GetSize() = 0;
        // The C runtime file behind the stream, or null where there is none (packages).
        virtual std::FILE* GetFile() = 0;
        // Closes the file at once and tells whether everything written reached it; the
        // stream reads and writes nothing afterwards. Streams with nothing to lose (the
        // package ones) keep this default.
        virtual bool Close() { return true; }
    };
    using ImplPtr = boost::intrusive_ptr<Impl>;

    PolyStream() = default;
    explicit PolyStream(ImplPtr impl);

    explicit operator bool() const { return impl_ != nullptr; }
    const ImplPtr& GetImpl() const { return impl_; }

    std::size_t Read(void* destination, std::size_t count);
    std::size_t Write(const void* source, std::size_t count);
    std::int64_t Seek(std::int32_t offset, int origin);
    std::int64_t Tell();
    std::int64_t GetSize();
    std::FILE* GetFile();
    bool Close();

    // Writes the text as UTF-8 followed by the line end (a LineEnd); returns the bytes written.
    std::size_t WriteText(const std::wstring& text, int lineEnd);
    // Reads one line in the format, without its line end. Returns the bytes consumed,
    // line end included: an empty line gives 1 or 2, only the end of the stream gives 0.
    std::size_t ReadLine(std::wstring& line, const TextFormat& format);
    // Reads the rest of the stream as text in the format's code page; line ends are kept.
    std::wstring& ReadText(std::wstring& text, const TextFormat& format);

private:
    ImplPtr impl_;
};

} // namespace poly
