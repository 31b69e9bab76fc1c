#include "Common/Engine/Sound/OggStream.h"

#include <algorithm>
#include <cstring>

#include <boost/format.hpp>
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/FileSystem/NameBelowFolder.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"

namespace sound {

namespace {

// Output of every decode: little-endian, 16-bit words, signed.
constexpr int LittleEndian = 0;
constexpr int WordBytes = 2;
constexpr int Signed = 1;

// Sizes and reads are 32-bit here and in the decoder's interface; a file claiming more
// PCM than that is refused rather than allocated.
constexpr std::uint32_t MaxTotalBytes = 0x7FFFFFFF;
// The block of a whole decode grows as data arrives, never by what the header claims alone.
constexpr std::size_t FirstBlockBytes = 0x10000;

// The decoder's data source: the file's stream, freed by the close callback.
struct DataSource {
    poly::PolyStream stream;
};

// The decoder is C: nothing may be thrown through it, so the callbacks report failures
// with the values of the C file functions.
std::size_t ReadSource(void* destination, std::size_t size, std::size_t count, void* source) {
    if (size == 0) return 0;
    try {
        return static_cast<DataSource*>(source)->stream.Read(destination, size * count) / size;
    } catch (...) { return 0; }
}

int SeekSource(void* source, ogg_int64_t offset, int origin) {
    try {
        return static_cast<int>(static_cast<DataSource*>(source)->stream.Seek(
            static_cast<std::int32_t>(offset), origin));
    } catch (...) { return -1; }
}

int CloseSource(void* source) {
    delete static_cast<DataSource*>(source);
    return 0;
}

long TellSource(void* source) {
    try {
        return static_cast<long>(static_cast<DataSource*>(source)->stream.Tell());
    } catch (...) { return -1; }
}

const ov_callbacks SourceCallbacks = {&ReadSource, &SeekSource, &CloseSource, &TellSource};

} // namespace

void OggStream::DecoderCloser::operator()(OggVorbis_File* decoder) const {
    ov_clear(decoder);
    delete decoder;
}

OggStream::OggStream() = default;

OggStream::OggStream(const std::wstring& fileName, Decoding decoding) {
    Open(fileName, decoding);
}

OggStream::~OggStream() {
    Close();
}

void OggStream::Open(const std::wstring& fileName, Decoding decoding) {
    Close();
    try {
        OpenDecoder(fileName, decoding);
    } catch (const common::io_error& error) {
        debug::Log(boost::wformat(L"Error loading file \"%s\" (%s)") % error.GetPath() %
                   error.GetText());
        Close();
    } catch (const common::failure& error) {
        debug::Log(boost::wformat(L"Invalid file data \"%s\" (%s)") % fileName % error.GetText());
        Close();
    }
}

void OggStream::OpenDecoder(const std::wstring& fileName, Decoding decoding) {
    // The name comes from descs and missions: it must stay in "Sounds/".
    poly::CheckNameBelowFolder(fileName);
    auto source = std::make_unique<DataSource>(DataSource{poly::OpenStream(
        poly::GetFileSystem(), poly::PolyPath(L"Sounds/" + fileName), poly::PolyStream::OpenRead)});
    auto decoder = std::make_unique<OggVorbis_File>();
    // On failure the decoder is left cleared and the data source is still ours to free.
    if (ov_open_callbacks(source.get(), decoder.get(), nullptr, 0, SourceCallbacks) == 0) {
        source.release();
        decoder_.reset(decoder.release());
    }
    const vorbis_info* info = decoder_ ? ov_info(decoder_.get(), -1) : nullptr;
    const ogg_int64_t frames = decoder_ ? ov_pcm_total(decoder_.get(), -1) : -1;
    if (info == nullptr || info->channels <= 0 || frames < 0 ||
        frames > MaxTotalBytes / (static_cast<ogg_int64_t>(info->channels) * WordBytes)) {
        debug::Log(boost::wformat(L"Invalid file data \"%s\"") % fileName);
        Close();
        return;
    }
    format_.channels = static_cast<std::uint16_t>(info->channels);
    format_.samplesPerSec = static_cast<std::uint32_t>(info->rate);
    format_.bitsPerSample = 16;
    total_ = static_cast<std::uint32_t>(frames * info->channels * WordBytes);

    if (decoding == Decoding::Streaming) {
        Rewind();
        return;
    }
    DecodeWhole();
    decoder_.reset();
}

void OggStream::DecodeWhole() {
    std::size_t filled = 0;
    while (filled < total_) {
        if (filled == pcm_.size()) {
            pcm_.resize(std::min<std::size_t>(total_, filled + std::max(filled, FirstBlockBytes)));
        }
        const long decoded =
            ov_read(decoder_.get(), pcm_.data() + filled, static_cast<int>(pcm_.size() - filled),
                    LittleEndian, WordBytes, Signed, nullptr);
        if (decoded <= 0) break;
        filled += static_cast<std::size_t>(decoded);
    }
    // A file that decodes to less than its header claims holds what was decoded.
    pcm_.resize(filled);
    total_ = static_cast<std::uint32_t>(filled);
}

void OggStream::Close() {
    decoder_.reset();
    pcm_.clear();
    pcm_.shrink_to_fit();
    total_ = 0;
    position_ = 0;
}

void OggStream::Rewind() {
    position_ = 0;
    if (decoder_) ov_pcm_seek(decoder_.get(), 0);
}

std::uint32_t OggStream::Read(void* destination, std::uint32_t count) {
    std::memset(destination, 0, count);
    const std::uint32_t wanted = std::min(count, total_ - position_);
    if (wanted == 0) return 0;
    std::uint32_t copied = 0;
    if (decoder_) {
        // A decoder error ends the read; what was decoded before it counts.
        char* out = static_cast<char*>(destination);
        int section = 0;
        while (copied < wanted) {
            const long decoded =
                ov_read(decoder_.get(), out + copied, static_cast<int>(wanted - copied),
                        LittleEndian, WordBytes, Signed, &section);
            if (decoded <= 0) break;
            copied += static_cast<std::uint32_t>(decoded);
        }
    } else {
        copied = wanted;
        std::memcpy(destination, pcm_.data() + position_, copied);
    }
    position_ += copied;
    return copied;
}

} // namespace sound
