// Grass kinds, the grass of a leaf and "grass.dat" against hand-made files.
#include "Common/GameComponents/Map/Grass.h"

#include <filesystem>
#include <sstream>

#include <boost/archive/archive_exception.hpp>
#include <gtest/gtest.h>

#include "Common/BaseComponents/Archives/XmlOArchive.h"
#include "Common/BaseComponents/FileSystem/PolyContext_Impl_CRT.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/Engine/Texture.h"
#include "Common/Engine/TextureData.h"
#include "LogCapture.h"
#include "MapTestSupport.h"
#include "Support/TempDir.h"

namespace {

using map::Grass;
using map::GrassContainer;
using map::GrassDesc;
using map::GrassDescCache;
using map::GrassMapContainer;
using map::GrassPatchContainer;

// The same bytes serve as input for the kind files and as the text a written kind must match.
std::string GrassKindText(const std::string& name) {
    return testing_support::ReadFileBytes(std::string(HV3_TEST_DATA_DIR) + "/map/grass/" + name);
}

// "Grass/" of the process file system is a folder of the test's own holding the given kinds;
// the kind cache starts and ends empty.
class GrassFiles : public ::testing::Test {
protected:
    GrassFiles() {
        std::filesystem::create_directories(dir_.Path() / "Grass");
        poly::CreateFileSystem();
        poly::GetFileSystem().Mount(L"Grass/",
                                    poly::CreateDiskContext(dir_.Path().wstring() + L"/Grass/"));
        // Kinds cached by an earlier test would otherwise be returned in place of the files put
        // here.
        GrassDescCache::Instance().Clear();
    }
    ~GrassFiles() override {
        // Runs before dir_ is destroyed, so neither a cached kind nor the mount on the folder is
        // left for the next test.
        GrassDescCache::Instance().Clear();
        poly::CreateFileSystem();
    }

    // The file keeps its test data name, which is also the name the cache is asked for.
    void PutKind(const std::string& name) {
        testing_support::WriteFileBytes(dir_.Path() / "Grass" / name, GrassKindText(name));
    }

    testing_support::TempDir dir_;
};

Grass Tuft(float x, float y, float z, float size, float angle, std::uint32_t color) {
    Grass g;
    g.Pos = math::vec3(x, y, z);
    g.Size = size;
    g.Angle = angle;
    g.Color = color;
    return g;
}

// The bytes hold the whole archive, so they can be compared directly with the fixture.
std::string WriteGrassFile(const GrassMapContainer& grass) {
    return map_test::WriteBinary(
        [&](poly::BinaryOArchive& ar) { ar << boost::serialization::make_nvp("Grass", grass); });
}

// Errors of the archive pass through to the caller; the damage test relies on this.
void ReadGrassFile(const std::string& bytes, GrassMapContainer& grass) {
    map_test::ReadBinary(bytes, [&](poly::BinaryIArchive& ar) {
        ar >> boost::serialization::make_nvp("Grass", grass);
    });
}

TEST_F(GrassFiles, KindFileReadsAndWritesBack) {
    PutKind("tall");
    GrassDesc* tall = GrassDescCache::Instance().Get(L"tall");
    ASSERT_NE(tall, nullptr);
    EXPECT_EQ(tall->Name, L"tall");
    EXPECT_EQ(tall->Texture, L"Grass/grass.dds");
    EXPECT_EQ(tall->Size, 1.5f);
    EXPECT_EQ(tall->Variation, 0.25f);
    EXPECT_EQ(tall->TexId, 2);
    ASSERT_TRUE(tall->TextureObject);
    EXPECT_EQ(tall->TextureObject->GetData()->GetName(), L"Grass/grass.dds");
    // Cached: the same kind again, without reading.
    std::filesystem::remove(dir_.Path() / "Grass" / "tall");
    // The file is gone by now, so only a cached kind can give the same pointer.
    EXPECT_EQ(GrassDescCache::Instance().Get(L"tall"), tall);

    std::ostringstream out;
    {
        // The archive is destroyed before the text is taken, so whatever it writes last is in out
        // too.
        poly::XmlOArchive archive(out);
        archive << boost::serialization::make_nvp("GrassDesc", *tall);
    }
    EXPECT_EQ(out.str(), GrassKindText("tall"));
}

TEST_F(GrassFiles, UnreadableKindsAreNotCached) {
    PutKind("tall");
    // Cut off after 200 bytes, so the file is found and opened but cannot be read to its end.
    testing_support::WriteFileBytes(dir_.Path() / "Grass" / "broken",
                                    GrassKindText("tall").substr(0, 200));
    // A readable kind one level above the mounted folder. The names that climb out of "Grass/"
    // must fail because of their path and not because the file is absent or broken.
    testing_support::WriteFileBytes(dir_.Path() / "outside", GrassKindText("tall"));
    for (const wchar_t* name :
         {L"missing", L"broken", L"../outside", L"/tall", L"a/../../outside"}) {
        // Narrows the name character by character for the trace, which is enough for these plain
        // ASCII names.
        SCOPED_TRACE(std::string(name, name + std::wcslen(name)));
        EXPECT_EQ(GrassDescCache::Instance().Get(name), nullptr);
    }
    // A failed request leaves no entry behind, not even an empty one.
    EXPECT_EQ(GrassDescCache::Instance().Size(), 0u);
    // The next request tries the file again.
    PutKind("short");
    testing_support::WriteFileBytes(dir_.Path() / "Grass" / "missing", GrassKindText("short"));
    ASSERT_NE(GrassDescCache::Instance().Get(L"missing"), nullptr);
    // The file holds the text of "short", but the kind is named after the request and not after
    // where its text came from.
    EXPECT_EQ(GrassDescCache::Instance().Get(L"missing")->Name, L"missing");
}

TEST_F(GrassFiles, GrassFileWritesAndReadsTheFixture) {
    PutKind("short");
    PutKind("tall");
    const std::string fixture = map_test::ReadHexFixture("grass.hex");
    // The cache hands out the objects themselves, so the kinds resolved while reading can be
    // compared by address below.
    GrassDesc& shortKind = *GrassDescCache::Instance().Get(L"short");
    GrassDesc& tallKind = *GrassDescCache::Instance().Get(L"tall");

    GrassMapContainer made;
    GrassPatchContainer& leaf3 = made.GetPatch(3);
    GrassContainer& shortTufts = leaf3.Add(&shortKind);
    shortTufts.Elements = {Tuft(1, 2, 3, 0.5f, 0.25f, 0x80808080),
                           Tuft(4, 2, 1, 1.0f, 0.0f, 0xff00ff00)};
    leaf3.Add(&tallKind).Elements = {Tuft(1.5f, 2, 1.5f, 2.0f, 0.5f, 0x800000ff)};
    // "tall" stands in both leaves, which the test of a missing kind further down depends on.
    made.GetPatch(9).Add(&tallKind).Elements = {Tuft(10, 0, 20, 1.0f, 0.0f, 0x80808080)};
    // Leaves, kinds and tufts come out in a fixed order, so equal contents give equal bytes.
    EXPECT_EQ(WriteGrassFile(made), fixture);

    GrassMapContainer read;
    ReadGrassFile(fixture, read);
    ASSERT_EQ(read.GetLeaves().size(), 2u);
    const GrassPatchContainer* three = read.FindPatch(3);
    ASSERT_NE(three, nullptr);
    ASSERT_EQ(three->GetContainers().size(), 2u);
    EXPECT_EQ(three->GetContainers()[0].DescName, L"short");
    // Reading stores only the name's kind from the cache: the pointer is the very object taken
    // above.
    EXPECT_EQ(three->GetContainers()[0].Desc.get(), &shortKind);
    EXPECT_EQ(three->GetContainers()[1].Desc.get(), &tallKind);
    ASSERT_EQ(three->GetContainers()[0].Elements.size(), 2u);
    EXPECT_EQ(three->GetContainers()[0].Elements[1].Pos, math::vec3(4, 2, 1));
    EXPECT_EQ(three->GetContainers()[0].Elements[1].Color, 0xff00ff00u);
    // Looking for a leaf that is not there gives null and does not create it. A leaf added here
    // would change the bytes written next.
    EXPECT_EQ(read.FindPatch(5), nullptr);
    EXPECT_EQ(WriteGrassFile(read), fixture);
}

TEST_F(GrassFiles, DamagedGrassFilesAreRefused) {
    // Both kinds are present, so a refusal comes from the damage alone.
    PutKind("short");
    PutKind("tall");
    const std::string fixture = map_test::ReadHexFixture("grass.hex");
    std::vector<std::string> damaged = map_test::Truncations(fixture);
    // The leaf, kind and tuft counts lying far beyond the input.
    for (const std::size_t at : {std::size_t(39), std::size_t(57), std::size_t(69)}) {
        std::string lying = fixture;
        // Stored low byte first, the four bytes make 0x0FFFFFFF, about 268 million items.
        lying.replace(at, 4, std::string("\xff\xff\xff\x0f", 4));
        damaged.push_back(lying);
    }
    for (const std::string& bytes : damaged) {
        SCOPED_TRACE(bytes.size());
        // A new container per input keeps what a failed read may leave from reaching the next one.
        GrassMapContainer grass;
        // The kind of error is left open, as a cut and a lying count may be noticed at different
        // points.
        EXPECT_THROW(ReadGrassFile(bytes, grass), std::exception);
    }
}

TEST_F(GrassFiles, AKindMissingInTwoLeavesIsDroppedFromBoth) {
    // "tall" is left out on purpose, although the fixture names it in leaves 3 and 9.
    PutKind("short");
    map_test::LogCapture log;
    // The message boxes go to stderr here, so the capture has to start before the read and is
    // ended right after it.
    testing::internal::CaptureStderr();
    GrassMapContainer read;
    ReadGrassFile(map_test::ReadHexFixture("grass.hex"), read);
    const std::string boxes = testing::internal::GetCapturedStderr();

    ASSERT_EQ(read.GetLeaves().size(), 2u);
    ASSERT_EQ(read.FindPatch(3)->GetContainers().size(), 1u);
    EXPECT_EQ(read.FindPatch(3)->GetContainers()[0].DescName, L"short");
    // Leaf 9 held nothing but "tall". It stays in the map as an empty leaf.
    EXPECT_TRUE(read.FindPatch(9)->GetContainers().empty());
    const std::vector<std::string> lines = log.Lines();
    // One line per leaf that loses the kind, not one per kind.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Invalid grass desc tall"), 2);
    const std::string box = "Invalid grass desc tall, some grass have been removed";
    const std::size_t first = boxes.find(box);
    ASSERT_NE(first, std::string::npos) << boxes;
    // Searching from just behind the start of the first box finds a second one only if it was
    // shown twice.
    EXPECT_NE(boxes.find(box, first + 1), std::string::npos) << boxes;
}

// Three tufts of two kinds around the origin: at distance 1 (x), 2 (z) and 3 (diagonal in x-z,
// high above the ground: heights do not count).
GrassPatchContainer GrassAroundOrigin(GrassDesc& a, GrassDesc& b) {
    GrassPatchContainer leaf;
    leaf.Add(&a).Elements = {Tuft(1, 0, 0, 1, 0, 0x80808080), Tuft(0, 0, 2, 1, 0, 0x80808080)};
    // (1.8, 2.4) is a 3-4-5 triangle scaled by 0.6, so the planar distance is 3. Were the height
    // of 50 counted, no radius used below would reach this tuft.
    leaf.Add(&b).Elements = {Tuft(3 * 0.6f, 50, 3 * 0.8f, 1, 0, 0x80808080)};
    return leaf;
}

TEST_F(GrassFiles, RadiusIsStrict) {
    PutKind("short");
    PutKind("tall");
    GrassDesc& a = *GrassDescCache::Instance().Get(L"short");
    GrassDesc& b = *GrassDescCache::Instance().Get(L"tall");
    // A tuft exactly on the circle is outside: radius 1 misses the tuft at distance 1 and 1.001
    // takes it, and radius 2 still misses the one at distance 2.
    const struct {
        float radius;
        std::int32_t inside;
    } cases[] = {{1.0f, 0}, {1.001f, 1}, {2.0f, 1}, {2.5f, 2}, {3.5f, 3}};
    const math::color4 white(1, 1, 1, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radius);
        // Recolouring and removing change the leaf, so each radius starts with a new one.
        GrassPatchContainer leaf = GrassAroundOrigin(a, b);
        EXPECT_EQ(leaf.CountInRadius(math::vec2(0, 0), c.radius), c.inside);
        EXPECT_EQ(leaf.Recolour(math::vec2(0, 0), c.radius, white, 1.0f), c.inside > 0);
        // The tufts start as 0x80808080 and white at weight 1 gives 0xffffffff, so the white ones
        // are exactly those that were recoloured.
        std::int32_t white_tufts = 0;
        for (const GrassContainer& kind : leaf.GetContainers()) {
            for (const Grass& g : kind.Elements)
                white_tufts += g.Color == 0xffffffff ? 1 : 0;
        }
        EXPECT_EQ(white_tufts, c.inside);
        EXPECT_EQ(leaf.RemoveInRadius(math::vec2(0, 0), c.radius), c.inside > 0);
        // A radius of 100 takes in everything left: after 2.5 removes two tufts, one remains.
        EXPECT_EQ(leaf.CountInRadius(math::vec2(0, 0), 100.0f), 3 - c.inside);
    }
}

TEST_F(GrassFiles, RecolourWeights) {
    PutKind("short");
    GrassDesc& a = *GrassDescCache::Instance().Get(L"short");
    const struct {
        float weight;
        std::uint32_t before;
        std::uint32_t after;
        bool changed;
    } cases[] = {
        // Weight 1: the colour itself, each channel truncated after scaling by 255.
        {1.0f, 0x80808080, 0x3fff7f00, true},
        // Weight 0: the old colour, up to the truncation.
        {0.0f, 0xff00ff00, 0xff00ff00, false},
        {0.0f, 0x80808080, 0x80808080, false},
        // Half way between black and white.
        {0.5f, 0xff000000, 0xff7f7f7f, true},
    };
    // In the order alpha, red, green, blue this gives 0.25 * 255 = 63.75, cut to 3f, then ff, then
    // 127.5 cut to 7f, then 00.
    const math::color4 colour(1.0f, 0.5f, 0.0f, 0.25f);
    const math::color4 white(1, 1, 1, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.weight);
        GrassPatchContainer leaf;
        leaf.Add(&a).Elements = {Tuft(0, 0, 0, 1, 0, c.before)};
        // Only the black row is mixed with white. At half weight its colour channels become 127.5,
        // cut to 7f, while alpha is ff on both sides and stays.
        const math::color4& with = c.before == 0xff000000 ? white : colour;
        // The answer tells whether a colour really changed, not whether a tuft was within the
        // radius: at weight 0 the tuft is reached and the answer is still false.
        EXPECT_EQ(leaf.Recolour(math::vec2(0, 0), 1.0f, with, c.weight), c.changed);
        EXPECT_EQ(leaf.GetContainers()[0].Elements[0].Color, c.after);
    }
}

TEST_F(GrassFiles, RemovingTheLastTuftsOfAKindRemovesTheKind) {
    PutKind("short");
    PutKind("tall");
    GrassDesc& a = *GrassDescCache::Instance().Get(L"short");
    GrassDesc& b = *GrassDescCache::Instance().Get(L"tall");
    GrassPatchContainer leaf = GrassAroundOrigin(a, b);
    // Only the first tuft of kind a goes: the order of the rest stays, both kinds stay.
    EXPECT_TRUE(leaf.RemoveInRadius(math::vec2(1, 0), 0.5f));
    ASSERT_EQ(leaf.GetContainers().size(), 2u);
    // The tuft at (0, 2) is about 2.24 from the centre (1, 0), well beyond 0.5.
    EXPECT_EQ(leaf.GetContainers()[0].Elements.size(), 1u);
    // Now kind b loses its only tuft and disappears.
    EXPECT_TRUE(leaf.RemoveInRadius(math::vec2(1.8f, 2.4f), 0.5f));
    ASSERT_EQ(leaf.GetContainers().size(), 1u);
    // The kind that still has a tuft keeps its place at the front.
    EXPECT_EQ(leaf.GetContainers()[0].DescName, L"short");
    // No tuft lies near (-10, -10), so nothing is removed and the answer is false.
    EXPECT_FALSE(leaf.RemoveInRadius(math::vec2(-10, -10), 1.0f));
}

TEST_F(GrassFiles, FindByDescComparesTheLook) {
    PutKind("short");
    PutKind("tall");
    // "copy" looks like "tall" under another name.
    testing_support::WriteFileBytes(dir_.Path() / "Grass" / "copy", GrassKindText("tall"));
    GrassDesc& a = *GrassDescCache::Instance().Get(L"short");
    GrassDesc& b = *GrassDescCache::Instance().Get(L"tall");
    GrassPatchContainer leaf = GrassAroundOrigin(a, b);
    EXPECT_EQ(leaf.FindByDesc(L"tall") - leaf.GetContainers().begin(), 1);
    // "copy" was never added to the leaf. It is found at the place of "tall" because the two look
    // alike, so a match does not mean that the names agree.
    EXPECT_EQ(leaf.FindByDesc(L"copy") - leaf.GetContainers().begin(), 1);
    EXPECT_EQ(leaf.FindByDesc(L"short") - leaf.GetContainers().begin(), 0);
    // A name whose kind cannot be read has no look to compare and gives the end.
    EXPECT_EQ(leaf.FindByDesc(L"missing"), leaf.GetContainers().end());
}

} // namespace
