#pragma once
// Sound files made by the tests: RIFF/WAVE assembled from chunks, Ogg Vorbis encoded here,
// a "Sounds/" folder on the file system's root, and the process log read back.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Common/BaseComponents/Debug/LogCapture.h"
#include "Support/StoredPackage.h"
#include "Support/TempDir.h"

namespace sound_testing {

using testing_support::Le16;
using testing_support::Le32;

// A chunk: identifier, size, data and the pad byte of odd data.
std::string Chunk(const std::string& identifier, const std::string& data);
// The 16 bytes of a "fmt " chunk's data (block align and byte rate from the others).
std::string FormatData(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                       std::uint16_t bits);
// "RIFF", the size of what follows, "WAVE" and the inner chunks.
std::string Riff(const std::string& inner);
// A plain PCM file: "fmt " then "data".
std::string Wave(std::uint16_t channels, std::uint16_t bits, const std::string& pcm,
                 std::uint32_t rate = 22050);
// Bytes 0, 1, 2 ... wrapping at 256.
std::string Counting(std::size_t size);

// Ogg Vorbis of a tone, encoded with libvorbisenc.
std::string EncodeOgg(int channels, long rate, long frames);

using testing_support::StoredPackage;

// A fresh root whose "Sounds/" is a temporary folder (or a package in it).
class SoundFolder {
public:
    SoundFolder();
    ~SoundFolder();
    void Write(const std::string& name, const std::string& bytes) const;
    // Mounts a package of the files as "Sounds/" in place of the folder.
    void MountPackage(const std::vector<std::pair<std::string, std::string>>& files) const;
    const std::filesystem::path& Path() const { return dir_.Path(); }

private:
    testing_support::TempDir dir_;
};

using testing_support::LogCapture;

} // namespace sound_testing
