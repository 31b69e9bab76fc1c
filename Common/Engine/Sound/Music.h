#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include <AL/al.h>

#include "Common/BaseComponents/Common/Counted.h"
#include "Common/Engine/Sound/SoundStream.h"

namespace sound {

// A sound file streamed through three OpenAL buffers queued on a source of its own; the file
// is decoded on demand. The buffers are filled once, at construction. Without an OpenAL
// context the music decodes its first buffers and stays silent.
class Music : public common::basic_counted {
public:
    static constexpr std::size_t BufferCount = 3;
    // Half a second of 16-bit stereo at 44100 Hz.
    static constexpr std::uint32_t BufferBytes = 88200;

    // Throws common::failure when the file gives an empty stream (missing or unreadable).
    // A format OpenAL cannot play leaves a silent, released music.
    explicit Music(const std::wstring& fileName);
    ~Music() override;
    Music(const Music&) = delete;
    Music& operator=(const Music&) = delete;

    void SetVolume(float volume);
    void Play();
    void Release();

    const std::wstring& GetFileName() const { return fileName_; }
    SoundStream* GetStream() const { return stream_.get(); }
    ALenum GetFormat() const { return format_; }
    std::uint32_t GetSamplesPerSecond() const { return samplesPerSecond_; }
    ALint GetState() const { return state_; }
    float GetVolume() const { return volume_; }
    float GetFadeStep() const { return fadeStep_; }
    std::uint32_t GetFadeStartTime() const { return fadeStartTime_; }
    std::uint32_t GetQueuedCount() const { return queued_; }
    // The bytes decoded into each buffer at construction.
    const std::array<std::uint32_t, BufferCount>& GetQueuedBytes() const { return queuedBytes_; }

private:
    std::unique_ptr<SoundStream> stream_;
    std::array<ALuint, BufferCount> buffers_{};
    std::array<std::uint32_t, BufferCount> queuedBytes_{};
    std::uint32_t queued_ = 0;
    ALuint source_ = 0;
    ALenum format_ = 0;
    std::uint32_t samplesPerSecond_ = 0;
    ALint state_ = AL_STOPPED;
    float fadeFactor_ = 1.0f;
    float fadeStep_ = 0.0f;
    std::uint32_t fadeStartTime_ = 0;
    float volume_ = 1.0f;
    std::wstring fileName_;
};

} // namespace sound
