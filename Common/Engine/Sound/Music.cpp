/*
 * Plays a decoded sound stream from a small queue of OpenAL buffers. The constructor opens the
 * stream, fills the buffers and queues them on a source, which Play and SetVolume then act on.
 * Release gives the OpenAL objects back and serves both the destructor and a constructor that
 * found no usable format.
 */
#include "Common/Engine/Sound/Music.h"

#include <vector>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/Engine/Sound/AlFormat.h"
#include "Platform/Win32/Clock.h"

namespace sound {

namespace {
// How much the fade factor moves per update when paused music resumes.
constexpr float ResumeFadeStep = 0.025f;
} // namespace

Music::Music(const std::wstring& fileName) : fileName_(fileName) {
    std::unique_ptr<SoundStream> stream =
        CreateSoundStream(fileName, SoundStream::Decoding::Streaming);
    if (stream->GetSize() == 0) {
        throw COMMON_FAILURE(L"Sound stream is empty, can't create sound sample from empty stream");
    }
    stream_ = std::move(stream);
    format_ = GetAlFormat(stream_->GetFormat());
    if (format_ == 0) {
        Release();
        return;
    }
    samplesPerSecond_ = stream_->GetFormat().samplesPerSec;

    alGenBuffers(static_cast<ALsizei>(BufferCount), buffers_.data());
    std::vector<char> block(BufferBytes);
    for (std::size_t i = 0; i < BufferCount; ++i) {
        // Read even when no buffer could be made, so the byte counts and the stream position come
        // out the same without OpenAL.
        queuedBytes_[i] = stream_->Read(block.data(), BufferBytes);
        if (buffers_[i] != 0) {
            alBufferData(buffers_[i], format_, block.data(), static_cast<ALsizei>(queuedBytes_[i]),
                         static_cast<ALsizei>(samplesPerSecond_));
        }
    }
    alGenSources(1, &source_);
    if (source_ != 0) {
        alSourceQueueBuffers(source_, static_cast<ALsizei>(BufferCount), buffers_.data());
    }
    queued_ = BufferCount;
}

Music::~Music() {
    Release();
}

void Music::SetVolume(float volume) {
    volume_ = volume;
    if (source_ != 0) alSourcef(source_, AL_GAIN, fadeFactor_ * volume_);
}

void Music::Play() {
    if (source_ != 0) alSourcePlay(source_);
    if (state_ == AL_PAUSED) {
        fadeStep_ = ResumeFadeStep;
        fadeStartTime_ = platform::GetClock().TimeGetTime();
    }
    // This is the object's own record, not a query of the source, so it changes even when there is
    // no source to play.
    state_ = AL_PLAYING;
}

void Music::Release() {
    if (source_ != 0) {
        alSourceStop(source_);
        // A buffer still queued on a source cannot be deleted, so the source is stopped and its
        // queue detached before the buffers go.
        alSourcei(source_, AL_BUFFER, 0);
        alDeleteSources(1, &source_);
    }
    // Buffers made without a source (none was left) are freed all the same.
    for (ALuint& buffer : buffers_) {
        if (buffer != 0) alDeleteBuffers(1, &buffer);
        buffer = 0;
    }
    queued_ = 0;
    // The zeroed handles let Release run again, as it does when the destructor follows an earlier
    // call.
    source_ = 0;
    format_ = 0;
    samplesPerSecond_ = 0;
    state_ = AL_STOPPED;
}

} // namespace sound
