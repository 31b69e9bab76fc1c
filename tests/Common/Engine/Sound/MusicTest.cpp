/*
 * Builds music from files in a temporary sound folder and checks what it records about itself:
 * format, bytes put in each buffer, state and volume. No OpenAL context is current, so the
 * expected values come from the object's own bookkeeping and not from a device. The failing inputs
 * fall into two groups: an empty stream makes the constructor throw, while a format that cannot be
 * played gives a silent object.
 */
#include "Common/Engine/Sound/Music.h"

#include <gtest/gtest.h>

#include <cstring>

#include <AL/alc.h>
#include <boost/intrusive_ptr.hpp>

#include "Common/BaseComponents/Common/Exception.h"
#include "SoundTestSupport.h"

namespace {

using namespace sound_testing;
using Queued = std::array<std::uint32_t, sound::Music::BufferCount>;

class MusicTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(alcGetCurrentContext(), nullptr); }
    SoundFolder folder_;
};

TEST_F(MusicTest, QueuesThreeBuffersOfTheFileOnce) {
    const struct {
        const char* name;
        std::string file;
        ALenum format;
        // Bytes in each of the three buffers. A full one takes 88200, so 200000 bytes split into
        // 88200 + 88200 + 23600. The Ogg case gives the same split, as 50000 stereo frames of 16
        // bits are also 200000 bytes.
        Queued queued;
    } cases[] = {
        // Shorter than one buffer: the first takes it all, the others nothing.
        {"short.wav", Wave(2, 16, Counting(1000), 44100), AL_FORMAT_STEREO16, {1000, 0, 0}},
        {"long.wav", Wave(1, 8, Counting(200000), 44100), AL_FORMAT_MONO8, {88200, 88200, 23600}},
        {"tone.ogg", EncodeOgg(2, 44100, 50000), AL_FORMAT_STEREO16, {88200, 88200, 23600}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        folder_.Write(c.name, c.file);
        // Widens character by character, which is enough for these ASCII names.
        const std::wstring name(c.name, c.name + std::strlen(c.name));
        const boost::intrusive_ptr<sound::Music> music(new sound::Music(name));
        EXPECT_EQ(music->GetFileName(), name);
        EXPECT_EQ(music->GetFormat(), c.format);
        EXPECT_EQ(music->GetSamplesPerSecond(), 44100u);
        EXPECT_EQ(music->GetQueuedCount(), 3u);
        EXPECT_EQ(music->GetQueuedBytes(), c.queued);
        // Construction fills the buffers but does not start the music.
        EXPECT_EQ(music->GetState(), AL_STOPPED);
    }
}

TEST_F(MusicTest, PlayVolumeAndReleaseWithoutAContext) {
    folder_.Write("m.wav", Wave(1, 16, Counting(100)));
    sound::Music music(L"m.wav");
    music.SetVolume(0.5f);
    EXPECT_EQ(music.GetVolume(), 0.5f);
    music.Play();
    EXPECT_EQ(music.GetState(), AL_PLAYING);
    EXPECT_EQ(music.GetFadeStep(), 0.0f); // only a resume from pause fades in
    music.Release();
    EXPECT_EQ(music.GetState(), AL_STOPPED);
    EXPECT_EQ(music.GetFormat(), 0);
    EXPECT_EQ(music.GetQueuedCount(), 0u);
    // Release gives up the format and the buffers but keeps the stream.
    EXPECT_NE(music.GetStream(), nullptr);
}

TEST_F(MusicTest, AnEmptyStreamThrowsAndAnUnplayableFormatLeavesItSilent) {
    LogCapture log;
    // Caught by hand because the text of the exception is examined, not just its type.
    try {
        sound::Music music(L"missing.ogg");
        FAIL() << "made music from nothing";
    } catch (const common::failure& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find("Common/Engine/Sound/Music.cpp("), std::string::npos) << text;
        EXPECT_NE(
            text.find("): Sound stream is empty, can't create sound sample from empty stream"),
            std::string::npos)
            << text;
    }

    folder_.Write("five.wav",
                  Riff(Chunk("fmt ", FormatData(1, 5, 44100, 16)) + Chunk("data", Counting(50))));
    // Five channels of 16 bits have no OpenAL format, so nothing is queued and the stream stays
    // unread at position 0.
    sound::Music silent(L"five.wav");
    EXPECT_EQ(silent.GetFormat(), 0);
    EXPECT_EQ(silent.GetQueuedCount(), 0u);
    EXPECT_EQ(silent.GetQueuedBytes(), (Queued{0, 0, 0}));
    EXPECT_EQ(silent.GetStream()->GetPosition(), 0u);
}

} // namespace
