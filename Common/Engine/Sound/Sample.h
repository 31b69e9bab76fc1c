#pragma once
#include <cstdint>

#include <AL/al.h>

#include "Common/BaseComponents/Common/Counted.h"

namespace sound {

class SoundStream;

// A whole decoded sound in one OpenAL buffer, played on one source of its own. Without an
// OpenAL context no buffer or source comes into being: the sample keeps its sizes and plays
// silence.
class Sample : public common::basic_counted {
public:
    struct Buffer {
        ALuint id = 0;
        std::uint32_t size = 0;   // bytes
        std::uint32_t frames = 0; // sample frames
    };

    Sample() = default;
    ~Sample() override;
    Sample(const Sample&) = delete;
    Sample& operator=(const Sample&) = delete;

    // The buffer from the stream (none from an empty or missing stream) and a source playing
    // it relative to the listener. What the sample held before is released first.
    virtual void Load(SoundStream* stream);
    // Load, then the source takes the sample's gain, looping and pitch.
    virtual void Init(SoundStream* stream);
    virtual void Release();
    virtual void Play();
    virtual void Stop();
    virtual void Pause();
    virtual void SetLooping(bool looping);
    // Told when the sound manager stops the looping sound this sample plays, with the
    // scheme's soft-stop flag. A plain sample simply stops at the end of its data.
    virtual void NotifyStop(std::int32_t softStop) { static_cast<void>(softStop); }

    // The source's gain is the gain factor times the gain.
    void SetGain(float gain);
    void SetGainFactor(float factor) { gainFactor_ = factor; }
    bool IsPlaying() const;
    // Frames not yet played: all of them without a source.
    std::uint32_t GetRemainingFrames() const;

    const Buffer& GetBuffer() const { return buffer_; }
    ALuint GetSource() const { return source_; }
    float GetGain() const { return gain_; }
    float GetGainFactor() const { return gainFactor_; }
    float GetPitch() const { return pitch_; }
    bool IsLooping() const { return looping_; }

private:
    void MakeBuffer(SoundStream& stream);

    Buffer buffer_;
    ALuint source_ = 0;
    float gain_ = 1.0f;
    float gainFactor_ = 1.0f;
    float pitch_ = 1.0f;
    bool looping_ = false;
};

} // namespace sound
