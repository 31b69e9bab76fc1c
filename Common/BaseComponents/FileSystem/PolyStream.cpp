/*
 * Forwards the basic stream operations to the shared implementation and builds text reading and
 * writing on Read and Write alone, so text works the same for disk and package streams. The
 * forwarding methods need a non-empty handle, which callers can test with operator bool.
 */
#include "Common/BaseComponents/FileSystem/PolyStream.h"

#include "Common/BaseComponents/Common/TextConversion.h"

#include <utility>

namespace poly {

void FileCloser::operator()(std::FILE* file) const {
    // The result of fclose is dropped here; a writer that must know whether its buffered bytes
    // arrived calls Close first.
    std::fclose(file);
}

PolyStream::PolyStream(ImplPtr impl) : impl_(std::move(impl)) {}

std::size_t PolyStream::Read(void* destination, std::size_t count) {
    return impl_->Read(destination, count);
}

std::size_t PolyStream::Write(const void* source, std::size_t count) {
    return impl_->Write(source, count);
}

std::int64_t PolyStream::Seek(std::int32_t offset, int origin) {
    return impl_->Seek(offset, origin);
}

std::int64_t PolyStream::Tell() {
    return impl_->Tell();
}

std::int64_t PolyStream::GetSize() {
    return impl_->GetSize();
}

std::FILE* PolyStream::GetFile() {
    return impl_->GetFile();
}

bool PolyStream::Close() {
    return impl_->Close();
}

std::size_t PolyStream::WriteText(const std::wstring& text, int lineEnd) {
    std::string bytes = common::ToUtf8(text);
    switch (lineEnd) {
        case LineEndLF:
            bytes += '\n';
            break;
        case LineEndCR:
            bytes += '\r';
            break;
        case LineEndCRLF:
            bytes += "\r\n";
            break;
        default:
            break;
    }
    return Write(bytes.data(), bytes.size());
}

std::size_t PolyStream::ReadLine(std::wstring& line, const TextFormat& format) {
    std::string bytes;
    std::size_t consumed = 0;
    const int lineEnd = format.lineEnd;
    // Any other line end, LineEndNone included, reads nothing and returns 0, the same answer as
    // the end of the stream.
    if (lineEnd == LineEndLF || lineEnd == LineEndCR || lineEnd == LineEndCRLF) {
        char c;
        while (Read(&c, 1) == 1) {
            ++consumed;
            if (lineEnd == LineEndLF && c == '\n') break;
            if (lineEnd == LineEndCR && c == '\r') break;
            // The pair is recognized at its second byte, so a lone "\r" or "\n" stays in the line.
            // Reading "ab\r\n" drops the stored "\r", gives "ab" and returns 4.
            if (lineEnd == LineEndCRLF && c == '\n' && !bytes.empty() && bytes.back() == '\r') {
                bytes.pop_back();
                break;
            }
            bytes += c;
        }
    }
    common::FromMultiByte(bytes.data(), bytes.size(), line, format.codePage);
    return consumed;
}

std::wstring& PolyStream::ReadText(std::wstring& text, const TextFormat& format) {
    std::string bytes;
    char block[1024];
    for (;;) {
        const std::size_t count = Read(block, sizeof block);
        bytes.append(block, count);
        // A short block marks the end; a text of exactly 1024 bytes takes a second read that gives
        // 0. Conversion waits until all bytes are gathered, because a multi-byte character may
        // straddle two blocks.
        if (count < sizeof block) break;
    }
    common::FromMultiByte(bytes.data(), bytes.size(), text, format.codePage);
    return text;
}

} // namespace poly
