/*
 * Checks how WaveStream parses RIFF/WAVE files and serves their data bytes. Two parameterized
 * suites feed it files assembled from chunks: accepted ones must yield the exact format and data
 * without logging, refused ones must log the reason and leave an empty stream. The remaining tests
 * cover names that cannot be opened and the life of one stream through Read, Rewind, Close and a
 * second Open. Each test creates its SoundFolder before the stream, because the stream opens its
 * file in the constructor.
 */
#include "Common/Engine/Sound/WaveStream.h"

#include <gtest/gtest.h>

#include "SoundTestSupport.h"

namespace {

using namespace sound_testing;

// The rate is fixed at 22050, the value the accepted cases are checked against.
std::string Fmt(std::uint16_t tag, std::uint16_t channels, std::uint16_t bits) {
    return Chunk("fmt ", FormatData(tag, channels, 22050, bits));
}

struct AcceptedCase {
    const char* name;
    std::string file;
    std::string pcm; // what Read gives
    std::uint16_t tag;
    std::uint16_t channels;
    std::uint16_t bits;
};

class WaveAccepted : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(WaveAccepted, ReadsTheFormatAndExactlyTheDataBytes) {
    const AcceptedCase& c = GetParam();
    SoundFolder folder;
    folder.Write("a.wav", c.file);
    LogCapture log;
    sound::WaveStream stream(L"a.wav", sound::SoundStream::Decoding::Whole);

    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(stream.GetFormat().formatTag, c.tag);
    EXPECT_EQ(stream.GetFormat().channels, c.channels);
    EXPECT_EQ(stream.GetFormat().bitsPerSample, c.bits);
    EXPECT_EQ(stream.GetFormat().samplesPerSec, 22050u);
    ASSERT_EQ(stream.GetSize(), c.pcm.size());
    // The buffer is 8 bytes longer than the data and filled with 'x'. Read must return only the
    // data's length, yet overwrite the surplus with zeros, so trailing chunks and pad bytes cannot
    // leak in.
    std::string read(c.pcm.size() + 8, 'x');
    EXPECT_EQ(stream.Read(read.data(), static_cast<std::uint32_t>(read.size())), c.pcm.size());
    EXPECT_EQ(read, c.pcm + std::string(8, '\0'));
}

// The extensible format tag, with its 22 bytes of extension.
std::string Extensible(std::uint16_t channels) {
    // The chunk holds 40 bytes: the usual 16, a 2-byte extension size and 22 bytes of filler. The
    // filler is no valid extension, so acceptance must not depend on its contents.
    return Chunk("fmt ", FormatData(0xFFFE, channels, 22050, 16) + Le16(22) + std::string(22, 'e'));
}

// In the last two cases the data chunk is appended after Riff has computed its size, so it lies
// outside the declared form and must still be found. "DataCutShort" declares 1000 bytes but has
// 10, and 10 are kept. "DataSizeAtTheLimit" declares 0xFFFFFFFF, which would wrap if added to an
// offset in 32 bits; the result must be the 2 bytes present.
INSTANTIATE_TEST_SUITE_P(
    Files, WaveAccepted,
    ::testing::Values(
        AcceptedCase{"PlainMono16", Wave(1, 16, Counting(40)), Counting(40), 1, 1, 16},
        AcceptedCase{"Stereo8", Wave(2, 8, Counting(10)), Counting(10), 1, 2, 8},
        AcceptedCase{
            "ChunkBeforeFmt",
            Riff(Chunk("LIST", "INFOISFT\x04\0\0\0abc\0") + Fmt(1, 1, 8) + Chunk("data", "pcm!")),
            "pcm!", 1, 1, 8},
        // The odd chunk's pad byte is skipped with it, and so is odd data's.
        AcceptedCase{"OddChunksPadded",
                     Riff(Chunk("junk", "abc") + Fmt(1, 1, 8) + Chunk("cue ", "x") +
                          Chunk("data", "odd") + Chunk("LIST", "zz")),
                     "odd", 1, 1, 8},
        AcceptedCase{"DataBeforeFmt", Riff(Chunk("data", "dddd") + Fmt(1, 2, 16)), "dddd", 1, 2,
                     16},
        AcceptedCase{"SixChannelsExtensible", Riff(Extensible(6) + Chunk("data", Counting(24))),
                     Counting(24), 0xFFFE, 6, 16},
        // More channels take 16 bits whatever the tag says.
        AcceptedCase{"QuadFloatTag", Riff(Fmt(3, 4, 16) + Chunk("data", "12345678")), "12345678", 3,
                     4, 16},
        // A cut file keeps the data bytes it has.
        AcceptedCase{"DataCutShort", Riff(Fmt(1, 1, 8)) + "data" + Le32(1000) + "0123456789",
                     "0123456789", 1, 1, 8},
        AcceptedCase{"DataSizeAtTheLimit", Riff(Fmt(1, 1, 8)) + "data" + Le32(0xFFFFFFFF) + "ab",
                     "ab", 1, 1, 8}),
    [](const auto& info) { return std::string(info.param.name); });

// The reason is the exact text expected in both log lines, so it also tells which check refused
// the file.
struct RefusedCase {
    const char* name;
    std::string file;
    const char* reason;
};

class WaveRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(WaveRefused, LogsTheReasonAndLeavesAnEmptyStream) {
    const RefusedCase& c = GetParam();
    SoundFolder folder;
    folder.Write("bad.wav", c.file);
    LogCapture log;
    sound::WaveStream stream(L"bad.wav", sound::SoundStream::Decoding::Whole);

    EXPECT_EQ(stream.GetSize(), 0u);
    char byte = 'x';
    EXPECT_EQ(stream.Read(&byte, 1), 0u);
    // Even an empty stream clears the caller's buffer, so a refused file plays as silence and not
    // as leftover memory.
    EXPECT_EQ(byte, '\0');
    const std::vector<std::string> lines = log.Lines();
    // A refusal logs twice: the plain reason, then a message naming the source file. The source
    // line between "cpp(" and "): " is left unchecked, so that edits to WaveStream.cpp do not
    // break the test.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string("bad.wav: ") + c.reason);
    EXPECT_EQ(
        lines[1].rfind("Invalid file data \"bad.wav\" (Common/Engine/Sound/WaveStream.cpp(", 0), 0u)
        << lines[1];
    EXPECT_NE(lines[1].find(std::string("): ") + c.reason + ")"), std::string::npos) << lines[1];
}

const char* const NoRiff = "RIFF signature not found";
const char* const NoFmt = "fmt info not found";
const char* const NoData = "data chunk not found";
const char* const NotPcm = "not a PCM wave";
const char* const Not16 = "multichannel wave must be 16bit";

// The cases follow the order of the checks: signature, format chunk, data chunk, then the format's
// values. "BigEndianRiff" replaces only the first 4 bytes of a valid file. "FloatStereo"
// overwrites the tag at offset 20, after 12 bytes of form header and 8 of chunk header. One or two
// channels need tag 1 with 8 or 16 bits; with six channels the tag is no obstacle and 8 bits fail
// with their own reason.
INSTANTIATE_TEST_SUITE_P(
    Files, WaveRefused,
    ::testing::Values(
        RefusedCase{"Empty", "", NoRiff},
        RefusedCase{"BigEndianRiff", "RIFX" + Wave(1, 8, "ab").substr(4), NoRiff},
        RefusedCase{"OtherForm", "RIFF" + Le32(8) + "AVI " + Fmt(1, 1, 8), NoRiff},
        RefusedCase{"CutInsideTheForm", "RIFF" + Le32(4) + "WA", NoRiff},
        RefusedCase{"NoFmt", Riff(Chunk("data", "ab")), NoFmt},
        // A size pointing past the end ends the walk instead of reading there.
        RefusedCase{"ChunkSizePastTheEnd", Riff("LIST" + Le32(0xFFFFFFF0) + Fmt(1, 1, 8)), NoFmt},
        RefusedCase{"FmtHeaderCut", Riff(Chunk("data", "ab")) + "fmt " + Le16(16), NoFmt},
        RefusedCase{"NoData", Riff(Fmt(1, 1, 8) + Chunk("LIST", "abcd")), NoData},
        RefusedCase{"DataHeaderCut", Riff(Fmt(1, 1, 8)) + "dat", NoData},
        RefusedCase{"FloatStereo", Wave(2, 32, "").replace(20, 2, Le16(3)), NotPcm},
        RefusedCase{"AdpcmMono", Riff(Fmt(2, 1, 4) + Chunk("data", "ab")), NotPcm},
        RefusedCase{"ZeroChannels", Riff(Fmt(1, 0, 16) + Chunk("data", "ab")), NotPcm},
        RefusedCase{"Mono12Bit", Riff(Fmt(1, 1, 12) + Chunk("data", "ab")), NotPcm},
        RefusedCase{"Stereo24Bit", Riff(Fmt(1, 2, 24) + Chunk("data", "abcdef")), NotPcm},
        // Only the tag and the channels: no bits per sample.
        RefusedCase{"FmtCutShort", Riff(Chunk("fmt ", Le16(1) + Le16(1)) + Chunk("data", "ab")),
                    NotPcm},
        RefusedCase{"SixChannels8Bit", Riff(Fmt(1, 6, 8) + Chunk("data", "abcdef")), Not16}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WaveStream, AMissingFileIsLoggedWithTheFileSystemsError) {
    SoundFolder folder;
    LogCapture log;
    sound::WaveStream stream(L"none.wav", sound::SoundStream::Decoding::Whole);
    EXPECT_EQ(stream.GetSize(), 0u);
    const std::vector<std::string> lines = log.Lines();
    ASSERT_FALSE(lines.empty());
    // Only the start of the message and the file name are compared, since the rest is the file
    // system's own wording.
    EXPECT_EQ(lines[0].rfind("Error loading file \"", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("none.wav"), std::string::npos) << lines[0];
}

// Sound names come from descs and missions: one that leaves "Sounds/" is not opened, even where
// it would lead back to a file.
TEST(WaveStream, ANameLeavingTheSoundsFolderIsRefused) {
    SoundFolder folder;
    // The file exists where the name would lead once "Sub/.." is resolved, so an empty stream can
    // only come from refusing the name. The single log line also sets this apart from bad file
    // data, which logs two.
    folder.Write("s.wav", Wave(1, 8, Counting(130)));
    LogCapture log;
    sound::WaveStream stream(L"Sub/../s.wav", sound::SoundStream::Decoding::Whole);
    EXPECT_EQ(stream.GetSize(), 0u);
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\"Sub/../s.wav\" leaves its folder"), std::string::npos) << lines[0];
}

TEST(WaveStream, ReadsZeroFillWhatIsLeftAndRewindStartsAgain) {
    SoundFolder folder;
    folder.Write("s.wav", Wave(1, 8, Counting(130)));
    sound::WaveStream stream(L"s.wav", sound::SoundStream::Decoding::Whole);
    // The 130 bytes are read in blocks of 100: the first is full, the second gets 30 bytes and 70
    // zeros, the third gets nothing but zeros.
    std::string block(100, 'x');
    EXPECT_EQ(stream.Read(block.data(), 100), 100u);
    EXPECT_EQ(stream.GetPosition(), 100u);
    EXPECT_EQ(stream.Read(block.data(), 100), 30u);
    EXPECT_EQ(block, Counting(130).substr(100) + std::string(70, '\0'));
    // The second read left zeros at the end of the block, so it is refilled to prove that the
    // third read writes them itself.
    block.assign(100, 'x');
    EXPECT_EQ(stream.Read(block.data(), 100), 0u);
    EXPECT_EQ(block, std::string(100, '\0'));

    // Rewinding has to work after the end was reached, not only in the middle of the data.
    stream.Rewind();
    EXPECT_EQ(stream.GetPosition(), 0u);
    EXPECT_EQ(stream.Read(block.data(), 4), 4u);
    EXPECT_EQ(block.substr(0, 4), Counting(4));

    // Close discards the data, so later calls behave as on an empty stream instead of failing.
    stream.Close();
    EXPECT_EQ(stream.GetSize(), 0u);
    EXPECT_EQ(stream.Read(block.data(), 4), 0u);
}

TEST(WaveStream, ReopeningReplacesTheFormerFile) {
    SoundFolder folder;
    folder.Write("a.wav", Wave(2, 16, Counting(8)));
    folder.Write("b.wav", Wave(1, 8, Counting(3)));
    sound::WaveStream stream(L"a.wav", sound::SoundStream::Decoding::Whole);
    char byte;
    // Reading a byte moves the position off zero, so the check below shows that Open resets it.
    stream.Read(&byte, 1);
    // The second file differs in size and channels, so anything kept from the first would show. It
    // is opened for streaming, and the size is still the full 3 bytes.
    stream.Open(L"b.wav", sound::SoundStream::Decoding::Streaming);
    EXPECT_EQ(stream.GetSize(), 3u);
    EXPECT_EQ(stream.GetPosition(), 0u);
    EXPECT_EQ(stream.GetFormat().channels, 1u);
}

} // namespace
