#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Common/Engine/Sound/SoundStream.h"

struct OggVorbis_File;

namespace sound {

// An Ogg Vorbis file decoded to 16-bit little-endian PCM: decoded whole at open, or (for
// streaming) on demand from a decoder kept open over the file's stream.
class OggStream : public SoundStream {
public:
    OggStream();
    OggStream(const std::wstring& fileName, Decoding decoding);
    ~OggStream() override;
    OggStream(const OggStream&) = delete;
    OggStream& operator=(const OggStream&) = delete;

    void Open(const std::wstring& fileName, Decoding decoding) override;
    void Close() override;
    void Rewind() override;
    std::uint32_t Read(void* destination, std::uint32_t count) override;
    std::uint32_t GetSize() const override { return total_; }
    const WaveFormat& GetFormat() const override { return format_; }
    std::uint32_t GetPosition() const override { return position_; }

private:
    // Clears the decoder, which closes the file's stream, and deletes it.
    struct DecoderCloser {
        void operator()(OggVorbis_File* decoder) const;
    };

    void OpenDecoder(const std::wstring& fileName, Decoding decoding);
    void DecodeWhole();

    std::vector<char> pcm_;
    std::uint32_t total_ = 0;
    std::uint32_t position_ = 0;
    WaveFormat format_;
    std::unique_ptr<OggVorbis_File, DecoderCloser> decoder_;
};

} // namespace sound
