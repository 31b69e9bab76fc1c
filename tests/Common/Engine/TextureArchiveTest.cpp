// Texture creation data in archives: hand-made fixtures written and read byte for byte in both
// forms, round trips, and damaged records refused with the archive's error.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <boost/archive/archive_exception.hpp>
#include <boost/serialization/nvp.hpp>

#include "Common/BaseComponents/Archives/BinaryIArchive.h"
#include "Common/BaseComponents/Archives/BinaryOArchive.h"
#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/BaseComponents/Archives/XmlIArchive.h"
#include "Common/BaseComponents/Archives/XmlOArchive.h"
#include "Common/Engine/ConsoleTexture.h"
#include "Common/Engine/EngineArchiveTypes.h"
#include "Common/Engine/Texture.h"
#include "EngineTestSupport.h"
#include "Support/HexText.h"

namespace {

using render::TextureDataPtr;

// Reads a file below the textures test data. A name ending in ".hex" is decoded from hex text to
// bytes, and other files come back as they are.
std::string Fixture(const std::string& name) {
    const std::string path = std::string(HV3_TEST_DATA_DIR) + "/textures/" + name;
    const std::string text = testing_support::ReadFileBytes(path);
    // An unreadable and an empty file look the same here, so both stop the test with the fixture's
    // name instead of a puzzling mismatch later.
    if (text.empty()) throw std::runtime_error("missing fixture " + name);
    // The length is tested first because size() - 4 is unsigned and would wrap around for a
    // shorter name, making substr throw.
    return name.size() > 4 && name.substr(name.size() - 4) == ".hex"
               ? testing_support::DecodeHexText(text, name)
               : text;
}

template <class Archive, class T>
std::string Save(const char* name, const T& value) {
    // The save and load templates each register the types themselves, so no test relies on another
    // having run before it.
    render::RegisterArchiveTypes();
    std::ostringstream out;
    {
        // The inner scope ends the archive before the text is taken. An XML archive of the Boost
        // kind writes its closing tag in its destructor, so reading the stream any earlier would
        // lose the end of the document.
        Archive archive(out);
        archive << boost::serialization::make_nvp(name, value);
    }
    return out.str();
}

template <class Archive>
TextureDataPtr LoadData(const std::string& bytes) {
    render::RegisterArchiveTypes();
    // Starts as null, so that a failure before any object was created leaves nothing to adopt in
    // the handler.
    render::TextureData* raw = nullptr;
    try {
        // The archive is constructed inside the try block too, so an error in the header takes the
        // same path as one in the record.
        Archive archive(bytes.data(), bytes.size());
        archive >> boost::serialization::make_nvp("Data", raw);
    } catch (...) {
        // An object the library made before it failed goes with the error.
        const TextureDataPtr adopted(raw);
        // Rethrows the original exception with its type intact, which the damage tests depend on.
        // The object adopted above is released as the handler is left.
        throw;
    }
    return TextureDataPtr(raw);
}

template <class Archive>
render::TexturePtr LoadTexture(const std::string& bytes) {
    render::RegisterArchiveTypes();
    // The smart pointer is filled directly, so it releases a partly loaded texture by itself and
    // needs no handler like the one in LoadData.
    render::TexturePtr texture;
    Archive archive(bytes.data(), bytes.size());
    archive >> boost::serialization::make_nvp("Texture", texture);
    return texture;
}

std::string SaveData(bool xml, const TextureDataPtr& data) {
    // Saved through a pointer to the base class, so the record must also name the concrete class;
    // Compose below writes that name as the key. The element name "Data" has to match the one
    // LoadData uses.
    const render::TextureData* raw = data.get();
    return xml ? Save<poly::XmlOArchive>("Data", raw) : Save<poly::BinaryOArchive>("Data", raw);
}

TextureDataPtr LoadData(bool xml, const std::string& bytes) {
    return xml ? LoadData<poly::XmlIArchive>(bytes) : LoadData<poly::BinaryIArchive>(bytes);
}

// The dynamic texture of the fixtures: plain, 2 x 1, two levels with known pixels.
TextureDataPtr MakeDynamicData() {
    // The sixth value, 0, asks for the whole mip chain: 2 x 1 and then 1 x 1, two levels. At four
    // bytes per texel these take 2 * 1 * 4 = 8 and 1 * 1 * 4 = 4 bytes, the lengths of the two
    // pixel rows below.
    boost::intrusive_ptr<render::_DynamicTextureData> data(new render::_DynamicTextureData(
        {render::TexturePlain, render::UsageDynamic, 2, 1, 1, 0, render::FormatA8R8G8B8}));
    const std::vector<std::vector<std::uint8_t>> pixels = {{1, 2, 3, 4, 5, 6, 7, 8},
                                                           {0x0a, 0x0b, 0x0c, 0x0d}};
    for (std::size_t level = 0; level < pixels.size(); ++level) {
        auto& surface = data->GetLevels()[level].GetSurfaces()[0];
        // Copies without a bounds check, so each row must be no longer than its surface.
        std::copy(pixels[level].begin(), pixels[level].end(), surface.GetPixels());
    }
    return data;
}

// Copies a surface into a vector, so that EXPECT_EQ compares the contents and prints them on a
// mismatch, where the raw pointers would compare addresses.
std::vector<std::uint8_t> Pixels(const render::TextureMipLevelData::SurfaceData& surface) {
    return std::vector<std::uint8_t>(surface.GetPixels(), surface.GetPixels() + surface.GetSize());
}

// An ASSERT that fails in here leaves this helper only, not the test that called it, so callers
// carry on after it.
void ExpectSameDynamicData(const TextureDataPtr& expected, const TextureDataPtr& actual) {
    const auto* a = dynamic_cast<const render::_DynamicTextureData*>(expected.get());
    // The cast gives null for another class and also for a null pointer, so a load that produced
    // nothing is caught by the same check.
    const auto* b = dynamic_cast<const render::_DynamicTextureData*>(actual.get());
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b) << "the data came back as another kind";
    EXPECT_EQ(a->GetDesc(), b->GetDesc());
    // Has to be fatal: the loop indexes both lists by the length of the first, and would read past
    // the end of a shorter second one. The surface count below is checked in the same way.
    ASSERT_EQ(a->GetLevels().size(), b->GetLevels().size());
    for (std::size_t i = 0; i < a->GetLevels().size(); ++i) {
        const auto& left = a->GetLevels()[i];
        const auto& right = b->GetLevels()[i];
        EXPECT_EQ(left.GetWidth(), right.GetWidth());
        EXPECT_EQ(left.GetHeight(), right.GetHeight());
        EXPECT_EQ(left.GetPitch(), right.GetPitch());
        EXPECT_EQ(left.GetBytesPerTexel(), right.GetBytesPerTexel());
        ASSERT_EQ(left.GetSurfaces().size(), right.GetSurfaces().size());
        for (std::size_t s = 0; s < left.GetSurfaces().size(); ++s) {
            EXPECT_EQ(Pixels(left.GetSurfaces()[s]), Pixels(right.GetSurfaces()[s]))
                << "level " << i << " surface " << s;
        }
    }
}

// ---- Golden fixtures ----

struct GoldenCase {
    // The base name without directory or extension; the test adds those for each form.
    const char* fixture;
    // Builds the value from scratch and returns its saved form.
    std::function<std::string(bool xml)> write;
    // Loads the given bytes, checks the loaded value and returns it saved again. Comparing that
    // result with the fixture is left to the test.
    std::function<std::string(bool xml, const std::string& bytes)> readAndWriteBack;
};

// GoogleTest uses this to print a failing parameter, which would otherwise show up as a dump of
// its bytes.
std::ostream& operator<<(std::ostream& out, const GoldenCase& c) {
    return out << c.fixture;
}

class TextureGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(TextureGolden, WritesTheFixtureAndReadsItBackUnchanged) {
    const GoldenCase& c = GetParam();
    for (const bool xml : {false, true}) {
        // For "texture" this gives "binary/texture.hex" and "xml/texture.xml".
        const std::string name =
            std::string(xml ? "xml/" : "binary/") + c.fixture + (xml ? ".xml" : ".hex");
        const std::string fixture = Fixture(name);
        // Writing and reading are both held against the stored file. A plain round trip would
        // still pass if writer and reader changed in step, but files saved earlier would then no
        // longer load.
        EXPECT_EQ(fixture, c.write(xml)) << name;
        EXPECT_EQ(fixture, c.readAndWriteBack(xml, fixture)) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, TextureGolden,
    ::testing::Values(GoldenCase{"static-texture-data",
                                 [](bool xml) {
                                     // The raw pointer converts to a temporary TextureDataPtr,
                                     // which lasts for the whole call and then frees the data.
                                     return SaveData(
                                         xml, new render::_StaticTextureData(L"Textures/a.dds"));
                                 },
                                 [](bool xml, const std::string& bytes) {
                                     const TextureDataPtr data = LoadData(xml, bytes);
                                     EXPECT_TRUE(data->IsStatic());
                                     EXPECT_EQ(L"Textures/a.dds", data->GetName());
                                     return SaveData(xml, data);
                                 }},
                      GoldenCase{"dynamic-texture-data",
                                 [](bool xml) { return SaveData(xml, MakeDynamicData()); },
                                 [](bool xml, const std::string& bytes) {
                                     const TextureDataPtr data = LoadData(xml, bytes);
                                     // Compared with freshly built data as well, since writing the
                                     // same bytes back does not by itself prove that the fields
                                     // were read into the right places.
                                     ExpectSameDynamicData(MakeDynamicData(), data);
                                     return SaveData(xml, data);
                                 }},
                      GoldenCase{"texture",
                                 [](bool xml) {
                                     const render::TexturePtr texture(new render::Texture(
                                         L"Textures/a.dds", poly::PolyContext()));
                                     return xml ? Save<poly::XmlOArchive>("Texture", texture)
                                                : Save<poly::BinaryOArchive>("Texture", texture);
                                 },
                                 [](bool xml, const std::string& bytes) {
                                     const render::TexturePtr texture =
                                         xml ? LoadTexture<poly::XmlIArchive>(bytes)
                                             : LoadTexture<poly::BinaryIArchive>(bytes);
                                     EXPECT_EQ(L"Textures/a.dds", texture->GetData()->GetName());
                                     // No renderer is created in this case, so loading has to
                                     // succeed with the data alone.
                                     // ALoadedTextureGetsItsImplementationFromTheRenderer covers
                                     // the opposite situation.
                                     EXPECT_FALSE(texture->GetImpl())
                                         << "no renderer, no implementation";
                                     return xml ? Save<poly::XmlOArchive>("Texture", texture)
                                                : Save<poly::BinaryOArchive>("Texture", texture);
                                 }}),
    [](const auto& info) {
        // GoogleTest allows only letters, digits and underscores in parameter names, so
        // "static-texture-data" becomes "statictexturedata".
        std::string name = info.param.fixture;
        name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
        return name;
    });

// ---- Round trips ----

TEST(TextureArchive, EveryKindOfLevelComesBackInBothForms) {
    // The shapes differ in how their levels are laid out: cube faces in a block-compressed format,
    // a volume with depth, a plain texture and a proxy. The plain one asks for two levels, which
    // stops short of the full chain for 3 x 5: 3 x 5, 1 x 2, 1 x 1.
    const std::vector<render::TextureDesc> descs = {
        {render::TextureCube, render::UsageDynamic, 4, 4, 1, 0, render::FormatDXT1},
        {render::TextureVolume, render::UsageDynamic, 4, 2, 3, 0, render::FormatV8U8},
        {render::TexturePlain, render::UsageDynamic, 3, 5, 1, 2, render::FormatR32F},
        {render::TextureProxy, render::UsageDynamic, 8, 8, 1, 0, render::FormatA8R8G8B8},
    };
    for (const render::TextureDesc& desc : descs) {
        boost::intrusive_ptr<render::_DynamicTextureData> data(
            new render::_DynamicTextureData(desc));
        // The counter runs on across surfaces and levels instead of restarting, so that surfaces
        // stored in the wrong order show up. It starts at 1 and wraps from 255 to 0, which is well
        // defined for an unsigned type.
        std::uint8_t next = 0;
        for (auto& level : data->GetLevels()) {
            for (auto& surface : level.GetSurfaces()) {
                for (std::int32_t i = 0; i < surface.GetSize(); ++i)
                    surface.GetPixels()[i] = ++next;
            }
        }
        for (const bool xml : {false, true}) {
            ExpectSameDynamicData(data, LoadData(xml, SaveData(xml, data)));
        }
    }
}

TEST(TextureArchive, ALoadedTextureGetsItsImplementationFromTheRenderer) {
    // Declared first so that it is destroyed last, after the textures that get their
    // implementations from it.
    engine_test::ProcessRenderer renderer;
    const render::TexturePtr saved(new render::Texture(
        render::TextureDesc{render::TexturePlain, render::UsageDynamic, 2, 1, 1, 0, 1}));
    for (const bool xml : {false, true}) {
        const std::string bytes = xml ? Save<poly::XmlOArchive>("Texture", saved)
                                      : Save<poly::BinaryOArchive>("Texture", saved);
        const render::TexturePtr loaded =
            xml ? LoadTexture<poly::XmlIArchive>(bytes) : LoadTexture<poly::BinaryIArchive>(bytes);
        ASSERT_TRUE(loaded->GetImpl());
        EXPECT_NE(nullptr,
                  dynamic_cast<render::DynamicConsoleTextureImpl*>(loaded->GetImpl().get()));
        // Texture and implementation must refer to the same object. With two copies, pixels
        // changed through one would be missing from the other.
        EXPECT_EQ(loaded->GetData(), loaded->GetImpl()->GetData()) << "one data object";
        // The description asked for 0 levels, and the loaded one reports the real number for 2 x
        // 1, which is two.
        EXPECT_EQ(2, loaded->GetDescription().MipLevels);
    }
}

// ---- Damaged records ----

// The binary form of a dynamic texture record, composed from its fields: the layout written
// out once more by hand, so that each damaged case changes one field of an otherwise good
// file. Its defaults give the fixture.
struct SurfaceFields {
    // The size as written in the record, kept apart from the bytes so that a case can make the two
    // disagree.
    std::int32_t size;
    std::string data;
};
struct LevelFields {
    // Declared in the order in which Compose writes them.
    std::int32_t width, height, bpp, pitch, format;
    std::vector<SurfaceFields> surfaces;
};
struct DynamicFields {
    std::int32_t type = 1, usage = 1, width = 2, height = 1, mipLevels = 2, depth = 1, format = 1;
    // Both levels follow from the description: pitch is width * bpp, so 2 * 4 = 8 and 1 * 4 = 4,
    // and with a height of 1 the size equals the pitch. The strings are built with explicit
    // lengths, so their byte count does not depend on a terminator.
    std::vector<LevelFields> levels = {
        {2, 1, 4, 8, 1, {{8, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)}}},
        {1, 1, 4, 4, 1, {{4, std::string("\x0a\x0b\x0c\x0d", 4)}}}};
    std::uint32_t levelCount = 0xFFFFFFFF; // the number of levels when not set
    // Names the class to create on loading. Compose writes its length from the string itself, so a
    // changed key still gives a well-formed record.
    std::string key = "render::_DynamicTextureData";
};

std::string Compose(const DynamicFields& fields) {
    std::string out;
    // Writes the low byte first by shifting, so the bytes come out the same on any host: 22
    // becomes 16 00 00 00 in hex.
    const auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>(v >> (8 * i));
    };
    const auto u16 = [&](std::uint16_t v) {
        out += static_cast<char>(v);
        out += static_cast<char>(v >> 8);
    };
    // Strings are stored as a 32-bit length followed by their characters, without a terminator;
    // "serialization::archive" has 22.
    u32(22);
    out += "serialization::archive";
    out += std::string("\x04\x04\x04\x04\x08", 5);
    u32(1);
    u16(1); // class id 1
    u32(static_cast<std::uint32_t>(fields.key.size()));
    out += fields.key;
    // One 16-bit write covers two single-byte fields. The low byte goes out first, so the bytes
    // are 01 for tracked and then 00 for the version.
    u16(0x0001); // tracked, version 0
    u32(0);      // object id 0
    u16(0x0001); // "TextureData": tracked, version 0
    u32(1);      // object id 1
    u16(0);      // "Description"
    // In the record the number of levels comes before the depth, whereas the TextureDesc
    // initialisers in this file give the depth first.
    for (std::int32_t v : {fields.type, fields.usage, fields.width, fields.height, fields.mipLevels,
                           fields.depth, fields.format}) {
        u32(static_cast<std::uint32_t>(v));
    }
    u16(0); // "Levels"
    // A case can announce a false number of levels while the levels themselves are still written
    // as they are.
    u32(fields.levelCount != 0xFFFFFFFF ? fields.levelCount
                                        : static_cast<std::uint32_t>(fields.levels.size()));
    u32(0); // item_version
    // The class information of an item type is written once, ahead of its first object. Repeating
    // it for later levels would shift every field after it.
    bool firstLevel = true;
    for (const LevelFields& level : fields.levels) {
        if (firstLevel) u16(0);
        for (std::int32_t v : {level.width, level.height, level.bpp, level.pitch, level.format}) {
            u32(static_cast<std::uint32_t>(v));
        }
        if (firstLevel) u16(0); // "Surfaces"
        u32(static_cast<std::uint32_t>(level.surfaces.size()));
        u32(0);
        // The same rule for surfaces: only the very first surface of the record carries the class
        // information. This counts on the first level having a surface, as it does in the cases
        // below.
        bool firstSurface = firstLevel;
        for (const SurfaceFields& surface : level.surfaces) {
            if (firstSurface) u16(0);
            firstSurface = false;
            u32(static_cast<std::uint32_t>(surface.size));
            out += surface.data;
        }
        firstLevel = false;
    }
    return out;
}

// Ties the hand-written layout to the stored file. Without this, a mistake in Compose would make
// every record unreadable, and the damaged cases would pass for the wrong reason.
TEST(TextureArchive, TheComposedRecordIsTheFixture) {
    EXPECT_EQ(Fixture("binary/dynamic-texture-data.hex"), Compose(DynamicFields()));
}

struct DamageCase {
    const char* name;
    // Changes a set of good fields in place, before they are composed.
    std::function<void(DynamicFields&)> damage;
};

std::ostream& operator<<(std::ostream& out, const DamageCase& c) {
    return out << c.name;
}

class DamagedTextureData : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedTextureData, IsRefusedWithTheArchivesError) {
    DynamicFields fields;
    GetParam().damage(fields);
    // The type is part of the check: running out of memory or a length error from a container
    // would fail the test just as a successful load would.
    EXPECT_THROW(LoadData<poly::BinaryIArchive>(Compose(fields)),
                 boost::archive::archive_exception);
}

// Parentheses are needed: with braces the two values would be taken as a list of characters and
// give a string of two bytes, not eight.
const std::string kEightBytes(8, '\x11');

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedTextureData,
    ::testing::Values(
        DamageCase{"BytesPerTexelOfAnotherFormat",
                   [](DynamicFields& s) {
                       // Pitch and size are changed along with bpp, 2 * 3 = 6, so the level agrees
                       // with itself and is wrong only against its format, which takes four bytes
                       // per texel.
                       s.levels[0].bpp = 3;
                       s.levels[0].pitch = 6;
                       s.levels[0].surfaces[0] = {6, std::string(6, '\0')};
                   }},
        DamageCase{"SizeShorterThanTheLevel",
                   [](DynamicFields& s) {
                       // Three bytes are both announced and stored, so the reader stays in step
                       // with the input. What is wrong is that a 1 x 1 level of four bytes per
                       // texel needs four.
                       s.levels[1].surfaces[0] = {3, std::string(3, '\0')};
                   }},
        DamageCase{"SizeLongerThanTheLevel",
                   [](DynamicFields& s) {
                       s.levels[1].surfaces[0] = {8, kEightBytes};
                   }},
        DamageCase{"PitchOfAnotherWidth", [](DynamicFields& s) { s.levels[0].pitch = 12; }},
        DamageCase{"LevelOfAnotherFormat",
                   [](DynamicFields& s) { s.levels[1].format = render::FormatX8R8G8B8; }},
        DamageCase{"MoreLevelsDescribedThanStored", [](DynamicFields& s) { s.mipLevels = 3; }},
        DamageCase{"LevelOutsideTheChain",
                   [](DynamicFields& s) {
                       // A level that is sound in itself, 2 * 4 = 8 bytes, but repeats the size of
                       // the first one where the chain calls for 1 x 1.
                       s.levels[1] = {2, 1, 4, 8, 1, {{8, kEightBytes}}};
                   }},
        DamageCase{"DescriptionWithoutTexels", [](DynamicFields& s) { s.width = 0; }},
        DamageCase{"DescriptionOfAnotherFormat", [](DynamicFields& s) { s.format = 3; }},
        DamageCase{"ProxyWithLevels", [](DynamicFields& s) { s.type = render::TextureProxy; }},
        DamageCase{
            "TwoSurfacesOfAPlainTexture",
            [](DynamicFields& s) { s.levels[1].surfaces.push_back(s.levels[1].surfaces[0]); }},
        DamageCase{"CubeTallerThanWide",
                   [](DynamicFields& s) {
                       // The single level holds six well-formed 1 x 1 faces of four bytes each,
                       // which leaves the height of the description as the thing to refuse.
                       s.type = render::TextureCube;
                       s.width = 1;
                       s.height = 2;
                       s.mipLevels = 1;
                       s.levels = {{1, 1, 4, 4, 1, std::vector<SurfaceFields>(6, {4, "abcd"})}};
                   }},
        DamageCase{"NegativeSize",
                   [](DynamicFields& s) {
                       // Compose writes -4 as the unsigned pattern 0xFFFFFFFC, so the reader has
                       // to treat the field as signed or as far too large.
                       s.levels[1].surfaces[0] = {-4, ""};
                   }},
        DamageCase{"SizeBeyondTheInput",
                   [](DynamicFields& s) {
                       // Announces 2147483647 bytes where four are left. The refusal must still be
                       // the archive's own exception and not a failed allocation.
                       s.levels[1].surfaces[0] = {0x7FFFFFFF, "abcd"};
                   }},
        DamageCase{"LevelCountBeyondTheInput", [](DynamicFields& s) { s.levelCount = 0x7FFFFFFF; }},
        DamageCase{"UnknownKind",
                   [](DynamicFields& s) { s.key = "render::_DynamicTextureDatum"; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextureArchive, EveryTruncationOfARecordIsRefused) {
    const std::string whole = Compose(DynamicFields());
    // Starts at 0, so empty input is covered, and stops before the full length, which is the good
    // record. Later cuts fall inside the pixel data, when an object may already exist, and so also
    // go through the clean-up in LoadData.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        EXPECT_THROW(LoadData<poly::BinaryIArchive>(whole.substr(0, length)),
                     boost::archive::archive_exception)
            << "cut after " << length << " bytes";
    }
}

TEST(TextureArchive, DamagedXmlRecordsAreRefused) {
    const std::string good = Fixture("xml/dynamic-texture-data.xml");
    // Works on a fresh copy each time and changes the first match only: of the two levels with
    // <BPP>4</BPP>, just the first is altered.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const std::size_t at = text.find(from);
        // An ASSERT cannot be used in a lambda that returns a string. If the text is not found,
        // replace throws for the position npos, so an undamaged record does not slip through as a
        // case.
        EXPECT_NE(std::string::npos, at) << from;
        return text.replace(at, from.size(), to);
    };
    // Each entry has one fault. The first <Width>1</Width> belongs to the second level, because
    // the description and the first level are 2 wide. Lowering MipLevels describes fewer levels
    // than are stored, the reverse of the binary case. The last entry is the document cut in half.
    for (const std::string& damaged :
         {replaced("<Size>8</Size>", "<Size>9</Size>"),
          replaced("<Size>4</Size>", "<Size>3</Size>"),
          replaced("<Width>1</Width>", "<Width>2</Width>"),
          replaced("<MipLevels>2</MipLevels>", "<MipLevels>1</MipLevels>"),
          replaced("<BPP>4</BPP>", "<BPP>2</BPP>"), good.substr(0, good.size() / 2)}) {
        EXPECT_THROW(LoadData<poly::XmlIArchive>(damaged), boost::archive::archive_exception);
    }
}

} // namespace
