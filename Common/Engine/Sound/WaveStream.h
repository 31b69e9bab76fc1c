#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Common/Engine/Sound/SoundStream.h"

namespace sound {

// A RIFF/WAVE file held whole in memory; Read copies from its "data" chunk. Mono and stereo
// data must be PCM of 8 or 16 bits, more channels 16 bits of any format tag.
class WaveStream : public SoundStream {
public:
    WaveStream() = default;
    // Decoding plays no part: the file is always held whole.
    WaveStream(const std::wstring& fileName, Decoding decoding);

    void Open(const std::wstring& fileName, Decoding decoding) override;
    void Close() override;
    void Rewind() override { position_ = 0; }
    std::uint32_t Read(void* destination, std::uint32_t count) override;
    std::uint32_t GetSize() const override { return dataSize_; }
    const WaveFormat& GetFormat() const override { return format_; }
    std::uint32_t GetPosition() const override { return position_; }

private:
    // Finds the format and the PCM data in the block; throws common::failure with the reason,
    // logged first with the file name.
    void Parse(const std::wstring& fileName);

    std::vector<char> file_;
    WaveFormat format_;
    std::size_t dataOffset_ = 0;
    std::uint32_t dataSize_ = 0;
    std::uint32_t position_ = 0;
};

} // namespace sound
