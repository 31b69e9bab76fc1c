#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace sound {

// How PCM data is laid out, field by field as a RIFF "fmt " chunk stores it. The players read
// only the channels, the rate and the bits per sample.
struct WaveFormat {
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSec = 0;
    std::uint32_t avgBytesPerSec = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint16_t extraSize = 0;
};

// A decoded sound: 16- or 8-bit PCM read from a file of the "Sounds/" folder. A stream that
// could not be opened exists all the same, closed, with size 0; the reason is in the log.
class SoundStream {
public:
    // Whether Open keeps a decoder to decode on demand (music) or decodes everything at once.
    enum class Decoding { Whole, Streaming };

    virtual ~SoundStream() = default;

    virtual void Open(const std::wstring& fileName, Decoding decoding) = 0;
    virtual void Close() = 0;
    virtual void Rewind() = 0;
    // Zero-fills count bytes of the destination, then copies at most the bytes left; returns
    // the bytes copied, 0 at the end.
    virtual std::uint32_t Read(void* destination, std::uint32_t count) = 0;
    // Bytes of PCM data in the whole sound.
    virtual std::uint32_t GetSize() const = 0;
    virtual const WaveFormat& GetFormat() const = 0;
    // Bytes read since the start or the last rewind.
    virtual std::uint32_t GetPosition() const = 0;
};

// An Ogg Vorbis stream for a name ending in ".ogg" (any letter case), a RIFF/WAVE stream for
// any other; opened on the way.
std::unique_ptr<SoundStream> CreateSoundStream(const std::wstring& fileName,
                                               SoundStream::Decoding decoding);

} // namespace sound
