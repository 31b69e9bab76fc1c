#include "Common/Engine/Sound/WaveStream.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include <boost/format.hpp>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/FileSystem/NameBelowFolder.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"

namespace sound {

namespace {

constexpr std::size_t ChunkHeaderSize = 8;
// "RIFF", its size, then the form type "WAVE" before the first inner chunk.
constexpr std::size_t RiffHeaderSize = 12;
constexpr std::uint16_t PcmFormatTag = 1;

std::uint16_t ReadLe16(const char* bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

std::uint32_t ReadLe32(const char* bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

// The offset of the first chunk with the identifier, walking from start: each chunk is its
// header and its data padded to an even length. Sizes are taken as the file gives them, so a
// chunk whose header would run past the block ends the search.
std::optional<std::size_t> FindChunk(const std::vector<char>& file, std::size_t start,
                                     const char* identifier) {
    std::uint64_t offset = start;
    while (offset + ChunkHeaderSize <= file.size()) {
        const char* header = file.data() + offset;
        if (std::memcmp(header, identifier, 4) == 0) return static_cast<std::size_t>(offset);
        const std::uint64_t size = ReadLe32(header + 4);
        offset += ChunkHeaderSize + ((size + 1) & ~std::uint64_t{1});
    }
    return std::nullopt;
}

// The chunk's data bytes that the block really holds.
std::size_t HeldDataSize(const std::vector<char>& file, std::size_t chunk) {
    const std::size_t start = chunk + ChunkHeaderSize;
    return std::min<std::size_t>(ReadLe32(file.data() + chunk + 4), file.size() - start);
}

// Fills the record field by field, as far as the chunk holds fields.
WaveFormat ReadFormat(const char* data, std::size_t size) {
    WaveFormat format;
    std::size_t at = 0;
    const auto field16 = [&](std::uint16_t& value) {
        if (at + 2 <= size) value = ReadLe16(data + at);
        at += 2;
    };
    const auto field32 = [&](std::uint32_t& value) {
        if (at + 4 <= size) value = ReadLe32(data + at);
        at += 4;
    };
    field16(format.formatTag);
    field16(format.channels);
    field32(format.samplesPerSec);
    field32(format.avgBytesPerSec);
    field16(format.blockAlign);
    field16(format.bitsPerSample);
    field16(format.extraSize);
    return format;
}

[[noreturn]] void Refuse(const std::wstring& fileName, const wchar_t* reason) {
    debug::Log(boost::wformat(L"%s: %s") % fileName % reason);
    throw COMMON_FAILURE(reason);
}

} // namespace

WaveStream::WaveStream(const std::wstring& fileName, Decoding decoding) {
    Open(fileName, decoding);
}

void WaveStream::Open(const std::wstring& fileName, Decoding) {
    Close();
    try {
        // The name comes from descs and missions: it must stay in "Sounds/".
        poly::CheckNameBelowFolder(fileName);
        poly::PolyStream stream =
            poly::OpenStream(poly::GetFileSystem(), poly::PolyPath(L"Sounds/" + fileName),
                             poly::PolyStream::OpenRead);
        file_.resize(static_cast<std::size_t>(std::max<std::int64_t>(stream.GetSize(), 0)));
        file_.resize(stream.Read(file_.data(), file_.size()));
        Parse(fileName);
        position_ = 0;
    } catch (const common::io_error& error) {
        debug::Log(boost::wformat(L"Error loading file \"%s\" (%s)") % error.GetPath() %
                   error.GetText());
        Close();
    } catch (const common::failure& error) {
        debug::Log(boost::wformat(L"Invalid file data \"%s\" (%s)") % fileName % error.GetText());
        Close();
    }
}

void WaveStream::Parse(const std::wstring& fileName) {
    const std::optional<std::size_t> riff = FindChunk(file_, 0, "RIFF");
    if (!riff || *riff + RiffHeaderSize > file_.size() ||
        std::memcmp(file_.data() + *riff + ChunkHeaderSize, "WAVE", 4) != 0) {
        Refuse(fileName, L"RIFF signature not found");
    }
    const std::size_t inner = *riff + RiffHeaderSize;

    const std::optional<std::size_t> fmt = FindChunk(file_, inner, "fmt ");
    if (!fmt) Refuse(fileName, L"fmt info not found");
    format_ = ReadFormat(file_.data() + *fmt + ChunkHeaderSize, HeldDataSize(file_, *fmt));

    // Every layout accepted here gives whole bytes per sample frame, which the players divide
    // by; other depths and a channel count of 0 would not.
    if (format_.channels >= 3) {
        if (format_.bitsPerSample != 16) Refuse(fileName, L"multichannel wave must be 16bit");
    } else if (format_.channels == 0 || format_.formatTag != PcmFormatTag ||
               (format_.bitsPerSample != 8 && format_.bitsPerSample != 16)) {
        Refuse(fileName, L"not a PCM wave");
    }

    const std::optional<std::size_t> data = FindChunk(file_, inner, "data");
    if (!data) Refuse(fileName, L"data chunk not found");
    // A size past the end of a cut file keeps the bytes that are there.
    dataOffset_ = *data + ChunkHeaderSize;
    dataSize_ = static_cast<std::uint32_t>(HeldDataSize(file_, *data));
}

void WaveStream::Close() {
    file_.clear();
    file_.shrink_to_fit();
    dataOffset_ = 0;
    dataSize_ = 0;
    position_ = 0;
}

std::uint32_t WaveStream::Read(void* destination, std::uint32_t count) {
    std::memset(destination, 0, count);
    const std::uint32_t copied = std::min(count, dataSize_ - position_);
    if (copied == 0) return 0;
    std::memcpy(destination, file_.data() + dataOffset_ + position_, copied);
    position_ += copied;
    return copied;
}

} // namespace sound
