/*
 * Checks the mapping from wave formats to OpenAL formats and the loading of a sample from a
 * stream. No context is current, so no OpenAL buffer or source is made, and the tests look at the
 * sizes, frame counts and settings that Sample keeps itself. Load can be called repeatedly on one
 * sample, and each call must replace what the one before it recorded.
 */
#include "Common/Engine/Sound/Sample.h"

#include <gtest/gtest.h>

#include <AL/alc.h>
#include <boost/intrusive_ptr.hpp>

#include "Common/Engine/Sound/AlFormat.h"
#include "Common/Engine/Sound/WaveStream.h"
#include "SoundTestSupport.h"

namespace {

using namespace sound_testing;
using Decoding = sound::SoundStream::Decoding;

struct FormatCase {
    std::uint16_t channels;
    std::uint16_t bits;
    ALenum expected; // 0: cannot be played
};

// The constants for 8 and 16 bits in mono and stereo are consecutive numbers, so a formula can
// reach them. The layouts with more channels are extensions whose values are looked up by name.
TEST(AlFormat, MonoAndStereoByFormulaMoreChannelsByName) {
    const FormatCase cases[] = {
        {1, 8, AL_FORMAT_MONO8},
        {1, 16, AL_FORMAT_MONO16},
        {2, 8, AL_FORMAT_STEREO8},
        {2, 16, AL_FORMAT_STEREO16},
        {4, 16, alGetEnumValue("AL_FORMAT_QUAD16")},
        {6, 16, alGetEnumValue("AL_FORMAT_51CHN16")},
        {7, 16, alGetEnumValue("AL_FORMAT_61CHN16")},
        {8, 16, alGetEnumValue("AL_FORMAT_71CHN16")},
        {3, 16, 0},
        {5, 16, 0},
        {9, 16, 0},
        // Layouts the formula would turn into another format's value.
        {0, 16, 0},
        {1, 24, 0},
        {2, 4, 0},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels, " + std::to_string(c.bits) + " bits");
        sound::WaveFormat format;
        format.channels = c.channels;
        format.bitsPerSample = c.bits;
        EXPECT_EQ(sound::GetAlFormat(format), c.expected);
    }
    // The multichannel names are known to the library even without a context.
    EXPECT_NE(alGetEnumValue("AL_FORMAT_51CHN16"), 0);
}

class SampleTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(alcGetCurrentContext(), nullptr); }
    SoundFolder folder_;
};

TEST_F(SampleTest, LoadsSizesFromTheStreamAndRewindsItWithoutAContext) {
    folder_.Write("s.wav", Wave(2, 16, Counting(400)));
    sound::WaveStream stream(L"s.wav", Decoding::Whole);
    const boost::intrusive_ptr<sound::Sample> sample(new sound::Sample());
    sample->Init(&stream);

    EXPECT_EQ(sample->GetBuffer().size, 400u);
    EXPECT_EQ(sample->GetBuffer().frames, 100u); // 4 bytes a frame
    EXPECT_EQ(sample->GetBuffer().id, 0u);       // no context: nothing made
    EXPECT_EQ(sample->GetSource(), 0u);
    // Loading reads the stream to get its data and then puts it back at the start.
    EXPECT_EQ(stream.GetPosition(), 0u);
    EXPECT_FALSE(sample->IsPlaying());
    EXPECT_EQ(sample->GetRemainingFrames(), 100u);

    // There is no source for these calls to act on. The settings must be kept all the same, and
    // Play must not make the sample report that it is playing.
    sample->SetGainFactor(0.5f);
    sample->SetGain(0.25f);
    sample->SetLooping(true);
    sample->Play();
    sample->Pause();
    sample->Stop();
    sample->NotifyStop(1);
    EXPECT_EQ(sample->GetGain(), 0.25f);
    EXPECT_EQ(sample->GetGainFactor(), 0.5f);
    EXPECT_TRUE(sample->IsLooping());
    EXPECT_FALSE(sample->IsPlaying());

    sample->Release();
    EXPECT_EQ(sample->GetBuffer().size, 0u);
}

TEST_F(SampleTest, EmptyMissingAndUnplayableStreamsGiveNoBuffer) {
    folder_.Write("three.wav",
                  Riff(Chunk("fmt ", FormatData(1, 3, 8000, 16)) + Chunk("data", Counting(60))));
    folder_.Write("bad.wav", "junk");
    LogCapture log;
    sound::WaveStream unplayable(L"three.wav", Decoding::Whole);
    ASSERT_EQ(unplayable.GetSize(), 60u);
    sound::WaveStream empty(L"bad.wav", Decoding::Whole);

    sound::Sample sample;
    sample.Load(&unplayable);
    // The size stays 0 for a format without an OpenAL value, while the frames are still counted:
    // 60 bytes / (3 channels x 2 bytes) = 10.
    EXPECT_EQ(sample.GetBuffer().size, 0u);
    EXPECT_EQ(sample.GetBuffer().frames, 10u);
    sample.Load(&empty);
    EXPECT_EQ(sample.GetBuffer().size, 0u);
    // The 10 frames of the previous load must not remain.
    EXPECT_EQ(sample.GetBuffer().frames, 0u);
    // A null stream is accepted and treated like an empty one.
    sample.Load(nullptr);
    EXPECT_EQ(sample.GetBuffer().size, 0u);
    EXPECT_EQ(sample.GetRemainingFrames(), 0u);
}

} // namespace
