/*
 * Encodes tones to Ogg Vorbis in memory, writes them to a sound folder and checks the PCM that
 * comes back. Each stream can decode the whole file at once or piece by piece while it is read,
 * and most tests put both modes through the same checks. Damaged files are made by cutting a good
 * one or by rewriting the frame count in its last page. ReadAll drains a stream and relies on a
 * read of 0 bytes at the end.
 */
#include "Common/Engine/Sound/OggStream.h"

#include <gtest/gtest.h>

#include <cstring>

#include <ogg/ogg.h>

#include "Common/Engine/Sound/WaveStream.h"
#include "SoundTestSupport.h"

namespace {

using namespace sound_testing;
using Decoding = sound::SoundStream::Decoding;

// Everything the stream gives, read in blocks of the given size until a read gives 0.
std::string ReadAll(sound::SoundStream& stream, std::uint32_t block) {
    std::string all;
    std::string buffer(block, '\0');
    while (const std::uint32_t count = stream.Read(buffer.data(), block)) {
        // Takes count bytes and not the whole buffer, because a read that comes up short fills the
        // rest with zeros.
        all.append(buffer, 0, count);
    }
    return all;
}

struct OggCase {
    int channels;
    long rate;
    long frames;
};

class OggDecoding : public ::testing::TestWithParam<OggCase> {};

TEST_P(OggDecoding, GivesEveryEncodedSampleInBothModes) {
    const OggCase& c = GetParam();
    const std::string ogg = EncodeOgg(c.channels, c.rate, c.frames);
    // Two bytes a sample: 44100 stereo frames make 44100 x 2 x 2 = 176400 bytes.
    const auto bytes = static_cast<std::uint32_t>(c.frames * c.channels * 2);
    SoundFolder folder;
    folder.Write("tone.ogg", ogg);

    sound::OggStream whole(L"tone.ogg", Decoding::Whole);
    EXPECT_EQ(whole.GetFormat().channels, c.channels);
    EXPECT_EQ(whole.GetFormat().samplesPerSec, static_cast<std::uint32_t>(c.rate));
    EXPECT_EQ(whole.GetFormat().bitsPerSample, 16u);
    ASSERT_EQ(whole.GetSize(), bytes);
    const std::string decoded = ReadAll(whole, 1000);
    EXPECT_EQ(decoded.size(), bytes);
    EXPECT_NE(decoded, std::string(bytes, '\0')); // a tone, not silence

    sound::OggStream streaming(L"tone.ogg", Decoding::Streaming);
    ASSERT_EQ(streaming.GetSize(), bytes);
    // 777 is odd, so reads end in the middle of a 16-bit sample and the next one has to go on from
    // there.
    EXPECT_EQ(ReadAll(streaming, 777), decoded);
    // The stream stands at its end here; after the rewind it must give the same bytes once more.
    streaming.Rewind();
    EXPECT_EQ(ReadAll(streaming, 4096), decoded);

    // The same file inside a package, whose streams seek differently from disk files.
    folder.MountPackage({{"tone.ogg", ogg}});
    sound::OggStream packed(L"tone.ogg", Decoding::Streaming);
    EXPECT_EQ(ReadAll(packed, 500), decoded);
}

// The first case is a single frame, 2 bytes in all, so one short read must empty the stream.
INSTANTIATE_TEST_SUITE_P(Tones, OggDecoding,
                         ::testing::Values(OggCase{1, 8000, 1}, OggCase{1, 22050, 3001},
                                           OggCase{2, 44100, 44100}));

TEST(OggStream, ReadPastTheEndFillsWithZerosInBothModes) {
    SoundFolder folder;
    folder.Write("t.ogg", EncodeOgg(1, 11025, 65)); // 130 bytes of PCM
    for (const Decoding decoding : {Decoding::Whole, Decoding::Streaming}) {
        sound::OggStream stream(L"t.ogg", decoding);
        ASSERT_EQ(stream.GetSize(), 130u);
        std::string block(100, 'x');
        EXPECT_EQ(stream.Read(block.data(), 100), 100u);
        // Filled with 'x' again so that zeros found after the read must have been written by it.
        // Of the 130 bytes 30 are left, so 70 zeros follow them.
        block.assign(100, 'x');
        EXPECT_EQ(stream.Read(block.data(), 100), 30u);
        EXPECT_EQ(block.substr(30), std::string(70, '\0'));
        EXPECT_EQ(stream.GetPosition(), 130u);
        block.assign(100, 'x');
        // At the end a read returns 0 but still clears the whole block, and the position stays at
        // 130.
        EXPECT_EQ(stream.Read(block.data(), 100), 0u);
        EXPECT_EQ(block, std::string(100, '\0'));
    }
}

TEST(OggStream, TheExtensionInCapitalsStillMakesAnOggStream) {
    SoundFolder folder;
    folder.Write("LOUD.OGG", EncodeOgg(1, 8000, 100));
    folder.Write("quiet.ogg.wav", Wave(1, 8, "ab"));
    const auto ogg = sound::CreateSoundStream(L"LOUD.OGG", Decoding::Whole);
    EXPECT_NE(dynamic_cast<sound::OggStream*>(ogg.get()), nullptr);
    EXPECT_EQ(ogg->GetSize(), 200u);
    // The last extension decides, so an ".ogg" inside the name does not make this an Ogg stream.
    const auto wave = sound::CreateSoundStream(L"quiet.ogg.wav", Decoding::Whole);
    EXPECT_NE(dynamic_cast<sound::WaveStream*>(wave.get()), nullptr);
    EXPECT_EQ(wave->GetSize(), 2u);
}

// Moves the granule position of the file's last page, the number of frames the file claims
// (the file must have more than one page of sound, or the claim moves its start instead).
void SetLastGranule(std::string& ogg, std::int64_t granule) {
    // Every Ogg page begins with "OggS", so the last match is taken as the start of the last page.
    const std::size_t page = ogg.rfind("OggS");
    ASSERT_NE(page, std::string::npos);
    // The granule position is stored in 8 bytes from offset 6, lowest byte first.
    for (int i = 0; i < 8; ++i)
        ogg[page + 6 + i] = static_cast<char>((granule >> (8 * i)) & 0xFF);
    auto* bytes = reinterpret_cast<unsigned char*>(ogg.data() + page);
    ogg_page header;
    header.header = bytes;
    // A page header has 27 fixed bytes and then one byte for each segment, whose number is in byte
    // 26.
    header.header_len = 27 + bytes[26];
    header.body = bytes + header.header_len;
    header.body_len = static_cast<long>(ogg.size() - page) - header.header_len;
    // The checksum covers the header too. Without a new one libogg would discard the page as
    // damaged and the claim would not be seen.
    ogg_page_checksum_set(&header);
}

TEST(OggStream, DamagedFilesLeaveAnEmptyStreamAndALogLine) {
    const std::string good = EncodeOgg(2, 22050, 30000);
    std::string huge = good;
    // 2^40 frames of 4 bytes each would be 2^42 bytes.
    SetLastGranule(huge, std::int64_t{1} << 40);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"text.ogg", "not an ogg vorbis file at all"},
        {"empty.ogg", ""},
        {"headers-only.ogg", good.substr(0, 200)},
        // More frames than a 32-bit size can hold: refused before anything is allocated.
        {"huge.ogg", huge},
    };
    SoundFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        folder.Write(c.name, c.bytes);
        for (const Decoding decoding : {Decoding::Whole, Decoding::Streaming}) {
            // Made anew for each stream, so the comparison below shows that each construction logs
            // exactly one line.
            LogCapture log;
            const std::wstring name(c.name, c.name + std::strlen(c.name));
            sound::OggStream stream(name, decoding);
            EXPECT_EQ(stream.GetSize(), 0u);
            char byte = 'x';
            EXPECT_EQ(stream.Read(&byte, 1), 0u);
            EXPECT_EQ(log.Lines(), std::vector<std::string>{"Invalid file data \"" +
                                                            std::string(c.name) + "\""});
        }
    }
}

TEST(OggStream, AFileClaimingMoreFramesThanItHoldsGivesWhatDecodes) {
    std::string ogg = EncodeOgg(1, 22050, 30000);
    SetLastGranule(ogg, 1000000);
    SoundFolder folder;
    folder.Write("long.ogg", ogg);

    sound::OggStream whole(L"long.ogg", Decoding::Whole);
    const std::uint32_t size = whole.GetSize();
    // The file holds 30000 mono frames, 60000 bytes. The size may come out a little larger, since
    // the last page no longer gives the true end at which decoding cuts off the final block. The
    // claim of 1000000 frames would be 2000000 bytes.
    EXPECT_GE(size, 60000u);
    EXPECT_LT(size, 2000000u);
    EXPECT_EQ(ReadAll(whole, 4096).size(), size);

    // Streaming knows only the claim; reads end where decoding does.
    sound::OggStream streaming(L"long.ogg", Decoding::Streaming);
    EXPECT_EQ(streaming.GetSize(), 2000000u);
    EXPECT_EQ(ReadAll(streaming, 4096).size(), size);
}

TEST(OggStream, AMissingFileIsLoggedWithTheFileSystemsError) {
    SoundFolder folder;
    LogCapture log;
    sound::OggStream stream(L"none.ogg", Decoding::Streaming);
    EXPECT_EQ(stream.GetSize(), 0u);
    const std::vector<std::string> lines = log.Lines();
    ASSERT_FALSE(lines.empty());
    // A search from the back limited to position 0 asks whether the line starts with this text;
    // what follows it is left open.
    EXPECT_EQ(lines[0].rfind("Error loading file \"", 0), 0u) << lines[0];
}

} // namespace
