/*
 * Builds sound files in memory and puts them where the file system finds them as "Sounds/". The
 * RIFF helpers nest: FormatData gives the bytes of a format chunk, Chunk wraps data with its
 * header, and Riff wraps the finished chunks, so a test can assemble a sound file or a
 * deliberately damaged one. EncodeOgg runs the libvorbis encoder from setup to cleanup and returns
 * the pages as one string. SoundFolder swaps the process-wide file system for the length of its
 * life, so two of them should not overlap.
 */
#include "SoundTestSupport.h"

#include <cmath>
#include <fstream>

#include <vorbis/vorbisenc.h>

#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/FileSystem/PolyContext_Impl_CRT.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"

namespace sound_testing {

std::string Chunk(const std::string& identifier, const std::string& data) {
    std::string chunk = identifier + Le32(static_cast<std::uint32_t>(data.size())) + data;
    // The size field excludes the pad byte: "abc" is stored with size 3 but takes 12 bytes, 8 of
    // header, 3 of data and 1 of padding.
    if (data.size() % 2 != 0) chunk += '\0';
    return chunk;
}

std::string FormatData(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                       std::uint16_t bits) {
    // For 2 channels of 16 bits this is 4 bytes a frame, and 88200 bytes a second at 22050 Hz. The
    // division truncates, so one 4-bit channel gives 0.
    const auto align = static_cast<std::uint16_t>(channels * bits / 8);
    return Le16(tag) + Le16(channels) + Le32(rate) + Le32(rate * align) + Le16(align) + Le16(bits);
}

std::string Riff(const std::string& inner) {
    // The 4 added bytes are "WAVE"; the identifier and the size field itself are not counted.
    return "RIFF" + Le32(static_cast<std::uint32_t>(inner.size() + 4)) + "WAVE" + inner;
}

std::string Wave(std::uint16_t channels, std::uint16_t bits, const std::string& pcm,
                 std::uint32_t rate) {
    return Riff(Chunk("fmt ", FormatData(1, channels, rate, bits)) + Chunk("data", pcm));
}

std::string Counting(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i & 0xFF);
    return bytes;
}

namespace {

void AppendPage(std::string& out, const ogg_page& page) {
    // A page's header and body lie in separate buffers owned by the stream, so both are copied
    // before the stream is used again.
    out.append(reinterpret_cast<const char*>(page.header),
               static_cast<std::size_t>(page.header_len));
    out.append(reinterpret_cast<const char*>(page.body), static_cast<std::size_t>(page.body_len));
}

} // namespace

std::string EncodeOgg(int channels, long rate, long frames) {
    vorbis_info info;
    vorbis_info_init(&info);
    vorbis_encode_init_vbr(&info, channels, rate, 0.1f);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);

    std::string out;
    ogg_page page;
    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    // The three header packets must come first, and flushing here makes the audio start on a page
    // of its own, as Ogg Vorbis requires.
    while (ogg_stream_flush(&stream, &page) != 0)
        AppendPage(out, page);

    const auto drain = [&] {
        ogg_packet packet;
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            // No packet is taken here because the block goes through the bitrate manager, which
            // hands packets out in the loop below.
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                    AppendPage(out, page);
            }
        }
    };
    constexpr long Step = 1024;
    for (long done = 0; done < frames; done += Step) {
        const long count = std::min(Step, frames - done);
        float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
        for (long i = 0; i < count; ++i) {
            // The phase uses the frame's number in the whole tone, so the wave continues smoothly
            // from one step to the next. The offset of 1 makes the first sample about 0.42 instead
            // of silence.
            const float value = 0.5f * std::sin(static_cast<float>(done + i) * 0.05f + 1.0f);
            for (int c = 0; c < channels; ++c)
                buffer[c][i] = value;
        }
        vorbis_analysis_wrote(&dsp, static_cast<int>(count));
        drain();
        // A page per step, so even a short tone spans several pages.
        while (ogg_stream_flush(&stream, &page) != 0)
            AppendPage(out, page);
    }
    // Writing zero samples marks the end of the input. The encoder then releases the blocks it was
    // still holding, which the last drain and flush collect.
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    while (ogg_stream_flush(&stream, &page) != 0)
        AppendPage(out, page);

    // Cleanup runs opposite to setup: the block and the encoder state refer to the info, so that
    // goes last.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

SoundFolder::SoundFolder() {
    poly::CreateFileSystem();
    poly::GetFileSystem().Mount(L"Sounds/", poly::CreateDiskContext(dir_.Path().wstring() + L"/"));
}

SoundFolder::~SoundFolder() {
    // The body runs before dir_ is destroyed, so a new file system replaces the mount before its
    // folder goes away.
    poly::CreateFileSystem();
}

void SoundFolder::Write(const std::string& name, const std::string& bytes) const {
    testing_support::WriteFileBytes(dir_ / name, bytes);
}

void SoundFolder::MountPackage(
    const std::vector<std::pair<std::string, std::string>>& files) const {
    const std::filesystem::path package = dir_ / "sounds.pack";
    testing_support::WriteFileBytes(package, StoredPackage(files));
    // The package replaces the loose folder, so files given to Write before are no longer found
    // under "Sounds/".
    poly::GetFileSystem().Unmount(L"Sounds/");
    poly::GetFileSystem().MountPackage(L"Sounds/", package.wstring());
}

} // namespace sound_testing
