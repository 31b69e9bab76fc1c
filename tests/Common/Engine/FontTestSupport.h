#pragma once
// Fonts for the engine's tests, made from the font layout: a folder mounted as "Fonts/" of the
// process-wide file system, a small font whose advances are easy to add up, and the process
// log captured to a file.
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <boost/serialization/nvp.hpp>

#include "Common/BaseComponents/Archives/BinaryOArchive.h"
#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/Debug/LogCapture.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/FileSystem/PolyContext_Impl_CRT.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/Engine/FontResource.h"
#include "Support/TempDir.h"

namespace engine_test {

// Glyphs of the test font, size factor 2, every glyph 8 high: lines are 16 pixels.
//   0 the missing character: advance 6      1 space: 4
//   2 letters and digits: 10                3 '.' and ',': 2
//   4 tab: 100 (a tab measures four spaces whatever its glyph)
//   5 the replacement character U+FFFD: 14
inline render::FontResource MakeTestFont() {
    render::FontResource font = render::FontResource::MakeEmpty();
    font.SizeFactor = 2.0f;
    font.Glyphs = {{0, 0, 3, 8},   {10, 0, 12, 8}, {20, 0, 25, 8},
                   {30, 0, 31, 8}, {40, 0, 90, 8}, {100, 0, 107, 8}};
    // Table 0: the codes below 256; table 1: the page of U+FFxx; table 2: every other page,
    // all glyph 0.
    font.Tables.resize(3);
    auto& latin = font.Tables[0].Glyphs;
    latin[L' '] = 1;
    for (wchar_t c = L'A'; c <= L'Z'; ++c)
        latin[c] = 2;
    for (wchar_t c = L'a'; c <= L'z'; ++c)
        latin[c] = 2;
    for (wchar_t c = L'0'; c <= L'9'; ++c)
        latin[c] = 2;
    latin[L'.'] = 3;
    latin[L','] = 3;
    latin[L'\t'] = 4;
    font.Tables[1].Glyphs[0xFD] = 5;
    for (auto& table : font.MainTable)
        table = 2;
    font.MainTable[0x00] = 0;
    font.MainTable[0xFF] = 1;
    font.TTF = L"Test Sans";
    font.TTFSize = 12;
    return font;
}

// The font's file bytes as our writer makes them.
inline std::string FontBytes(const render::FontResource& font) {
    std::ostringstream out;
    {
        poly::BinaryOArchive archive(out);
        archive << boost::serialization::make_nvp("FontResource", font);
    }
    return out.str();
}

// A folder mounted as "Fonts/" of a new process-wide file system, which goes with the object.
class FontFolder {
public:
    FontFolder() {
        poly::CreateFileSystem();
        poly::GetFileSystem().Mount(L"Fonts/", poly::CreateDiskContext(Path() + L"/"));
    }
    ~FontFolder() { poly::CreateFileSystem(); }
    FontFolder(const FontFolder&) = delete;
    FontFolder& operator=(const FontFolder&) = delete;

    std::wstring Path() const { return common::FromUtf8(dir_.Path().string()); }

    // Writes the font as the file "<name>.fnt".
    void Write(const std::string& name, const render::FontResource& font) const {
        WriteBytes(name + ".fnt", FontBytes(font));
    }
    void WriteBytes(const std::string& fileName, const std::string& bytes) const {
        testing_support::WriteFileBytes(dir_ / fileName, bytes);
    }
    void MakeFolder(const std::string& name) const {
        std::filesystem::create_directories(dir_ / name);
    }

private:
    testing_support::TempDir dir_;
};

using testing_support::LogCapture;

} // namespace engine_test
