/*
 * Plays a sound held whole in one OpenAL buffer on one source. Init calls Load, which drops the
 * old pair, decodes the stream into a new buffer and attaches it to a new source; Init then
 * applies the stored gain, looping and pitch, since a new source starts with defaults. SetLooping
 * and SetGain store their value first, so they also work before a source exists.
 */
#include "Common/Engine/Sound/Sample.h"

#include <vector>

#include "Common/Engine/Sound/AlFormat.h"
#include "Common/Engine/Sound/SoundStream.h"

namespace sound {

Sample::~Sample() {
    Release();
}

void Sample::MakeBuffer(SoundStream& stream) {
    const std::uint32_t size = stream.GetSize();
    if (size == 0) return;
    ALuint id = 0;
    alGenBuffers(1, &id);
    buffer_.id = id;
    buffer_.size = size;
    const WaveFormat& format = stream.GetFormat();
    const std::uint32_t frameBytes = format.channels * format.bitsPerSample / 8u;
    // For 16-bit stereo a frame is 2 * 16 / 8 = 4 bytes, so 88200 bytes make 22050 frames. A
    // format with a zero field gives 0 frames instead of a division by zero.
    buffer_.frames = frameBytes != 0 ? size / frameBytes : 0;

    std::vector<char> block(size);
    stream.Read(block.data(), size);
    // Leaves the stream at its start, so that it can be read again.
    stream.Rewind();
    const ALenum alFormat = GetAlFormat(format);
    if (alFormat == 0) {
        if (buffer_.id != 0) alDeleteBuffers(1, &buffer_.id);
        buffer_.id = 0;
        buffer_.size = 0;
        return;
    }
    if (buffer_.id != 0) {
        alBufferData(buffer_.id, alFormat, block.data(), static_cast<ALsizei>(size),
                     static_cast<ALsizei>(format.samplesPerSec));
    }
}

void Sample::Load(SoundStream* stream) {
    Release();
    // Release keeps the frame count; without this reset a null or empty stream would leave the
    // previous sound's length behind.
    buffer_ = Buffer();
    if (stream != nullptr) MakeBuffer(*stream);
    ALuint source = 0;
    alGenSources(1, &source);
    source_ = source;
    if (source_ != 0) {
        alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcei(source_, AL_BUFFER, static_cast<ALint>(buffer_.id));
    }
}

void Sample::Init(SoundStream* stream) {
    Load(stream);
    if (source_ != 0) {
        alSourcef(source_, AL_GAIN, gainFactor_ * gain_);
        alSourcei(source_, AL_LOOPING, looping_ ? AL_TRUE : AL_FALSE);
        alSourcef(source_, AL_PITCH, pitch_);
    }
}

void Sample::Release() {
    if (source_ != 0) {
        alSourceStop(source_);
        alDeleteSources(1, &source_);
        source_ = 0;
    }
    // Comes after the source is deleted, because OpenAL refuses to delete a buffer that a source
    // still uses.
    if (buffer_.id != 0) alDeleteBuffers(1, &buffer_.id);
    buffer_.id = 0;
    buffer_.size = 0;
}

void Sample::Play() {
    if (source_ != 0) alSourcePlay(source_);
}

void Sample::Stop() {
    if (source_ != 0) alSourceStop(source_);
}

void Sample::Pause() {
    if (source_ != 0) alSourcePause(source_);
}

void Sample::SetLooping(bool looping) {
    looping_ = looping;
    if (source_ != 0) alSourcei(source_, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
}

void Sample::SetGain(float gain) {
    gain_ = gain;
    if (source_ != 0) alSourcef(source_, AL_GAIN, gainFactor_ * gain_);
}

bool Sample::IsPlaying() const {
    if (source_ == 0) return false;
    ALint state = AL_STOPPED;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

std::uint32_t Sample::GetRemainingFrames() const {
    // Without a source the full length counts as remaining.
    if (source_ == 0) return buffer_.frames;
    ALint offset = 0;
    alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
    const auto played = static_cast<std::uint32_t>(offset > 0 ? offset : 0);
    // With 22050 frames and an offset of 2050 this gives 20000; the comparison keeps the unsigned
    // subtraction from wrapping.
    return played < buffer_.frames ? buffer_.frames - played : 0;
}

} // namespace sound
