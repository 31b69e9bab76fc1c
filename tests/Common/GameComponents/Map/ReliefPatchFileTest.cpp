// The files of a relief patch: the "Patch" record (full and reduced read) and the
// "EditorData" record, against hand-made bytes, and what damaged files give.
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include <boost/archive/archive_exception.hpp>
#include <gtest/gtest.h>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/FileSystem/PolyContext_Impl_CRT.h"
#include "Common/Engine/Texture.h"
#include "Common/Engine/TextureData.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/ReliefPatch.h"
#include "Common/GameComponents/Map/TerrainLayer.h"
#include "LogCapture.h"
#include "MapTestSupport.h"
#include "Support/TempDir.h"

namespace {

using map::ReliefPatch;

// Checks the bytes of relief patch files in both directions. ReliefFixturePatch builds in memory
// the patch that the hex fixture describes; writing it must give the fixture's bytes, and reading
// those bytes must give the same contents back. Further tests feed the readers changed input:
// truncated bytes, arrays sized for other map parameters, and modifiers over the size limit. Sizes
// are judged against the map parameters in force, which the test class sets for each test and some
// cases override in a narrower scope. The runs of a surf mesh and the height map travel in the
// separate editor data file, so those tests need both files.
template <class Vertex>
void AddFixtureVertices(geometry::Mesh& mesh, std::uint32_t fvf,
                        const std::vector<Vertex>& vertices) {
    // Reset sets the format and makes room, and Grow then adds the vertices one at a time. The
    // type Vertex has to match fvf, because its bytes are copied in unchecked.
    mesh.Reset(fvf, geometry::TriangleList, static_cast<std::uint32_t>(vertices.size()), 3);
    for (const Vertex& v : vertices) {
        const std::uint32_t at = mesh.GetVertexBuffer().Grow(1);
        std::memcpy(mesh.GetVertexBuffer().GetVertex(at), &v, sizeof v);
    }
    // One triangle over the first three vertices, so callers must pass at least three.
    mesh.GetIndexBuffer().AddTriangle(0, 1, 2);
    mesh.UpdateSubset();
}

map::ModifierVertex FixtureGroundVertex(float x, float y, float z, float u, float v) {
    map::ModifierVertex vertex;
    vertex.Position = math::vec3(x, y, z);
    vertex.Normal = math::vec3::UNIT_Y;
    vertex.U = u;
    vertex.V = v;
    return vertex;
}

// The patch of relief-patch.hex.
std::unique_ptr<ReliefPatch> ReliefFixturePatch() {
    auto patch = std::make_unique<ReliefPatch>();
    AddFixtureVertices<map::ModifierVertex>(patch->ReliefMesh(), map::ModifierVertex::FVF,
                                            {FixtureGroundVertex(0, 1, 0, 0, 0),
                                             FixtureGroundVertex(8, 1, 0, 1, 0),
                                             FixtureGroundVertex(0, 1, 8, 0, 1)});

    auto road = std::make_unique<map::Modifier>();
    AddFixtureVertices<map::ModifierVertex>(road->GetMesh(), map::ModifierVertex::FVF,
                                            {FixtureGroundVertex(0, 2, 0, 0, 0),
                                             FixtureGroundVertex(4, 2, 0, 1, 0),
                                             FixtureGroundVertex(0, 2, 4, 0, 1)});
    road->SetTexture(new render::Texture(L"Textures/road.dds"));
    // The second number is the last triangle of the run, 0 for a mesh of one triangle;
    // ModifierOfSize fills it the same way.
    road->GetTerrainIds().push_back({0x40000003, 0});
    road->SetEnableAlpha(true);
    // The patch takes ownership; road is null from here on.
    patch->GetModifiers().Add(std::move(road));

    patch->SetHasOcean(true);
    std::vector<map::WaterVertex> water(3);
    water[0].Position = math::vec3(0, 0, 0);
    water[1].Position = math::vec3(8, 0, 0);
    water[2].Position = math::vec3(0, 0, 8);
    for (map::WaterVertex& v : water)
        v.Depth = 1.0f;
    AddFixtureVertices(patch->WaterMesh(), map::WaterVertex::FVF, water);

    // Terrain 5 covers the whole patch: the read test expects its mask to be 0xFF and the colours
    // to be grey.
    patch->GetTerrainMap().Reset(5, map::GameMap::Instance().GetTerrainLayers());

    common::SimpleArray<float>& heights = patch->GetPrecomputed();
    // 81 is a grid of 9 x 9 samples, the size the fixture's map parameters ask for; 80 is refused
    // further down.
    heights.Resize(81);
    heights.Fill(1.0f);
    // The last sample differs from the rest, so a read that loses or shifts the end of the array
    // shows up.
    heights[80] = 2.0f;

    ReliefPatch::SurfData surf;
    surf.Texture = new render::Texture(L"Textures/surf.dds");
    std::vector<map::SurfVertex> strip(3);
    strip[0].Position = math::vec3(0, 0, 0);
    strip[1].Position = math::vec3(2, 0, 0);
    strip[2].Position = math::vec3(0, 0, 2);
    strip[1].Attributes[0] = 1.0f; // along
    strip[2].Attributes[1] = 1.0f; // across
    for (map::SurfVertex& v : strip)
        v.Alpha() = 0.5f;
    AddFixtureVertices(surf.Mesh, map::SurfVertex::FVF, strip);
    // Id 7 with 3 vertices and 3 indices, one run over the whole strip. It is not part of the
    // patch record, only of the editor data.
    surf.Subsets.push_back({7, 3, 3});
    patch->GetSurf().push_back(surf);
    return patch;
}

// Errors from the archive or the reader pass straight through, which the truncation test relies
// on. The result has the base type, so callers cast it to reach the relief parts.
std::unique_ptr<map::BasePatch> ReadReliefPatch(const std::string& bytes) {
    std::unique_ptr<map::BasePatch> patch;
    map_test::ReadBinary(bytes, [&](poly::BinaryIArchive& ar) { patch = map::ReadPatch(ar); });
    return patch;
}

std::string WriteReliefPatch(const map::BasePatch& patch) {
    return map_test::WriteBinary([&](poly::BinaryOArchive& ar) { map::WritePatch(ar, patch); });
}

// Keeps the map parameters of the fixtures in force and captures the log for the length of each
// test. A patch built or read in a test body therefore gets the sizes that the hex files were made
// for.
class ReliefPatchFile : public ::testing::Test {
protected:
    map_test::ScopedMapParameters parameters_{map_test::TerrainPatches()};
    map_test::LogCapture log_;
};

// Gives an empty string for a missing texture or one without data, so a failed read shows as a
// text mismatch instead of a null access.
const wchar_t* FixtureTextureName(const boost::intrusive_ptr<render::Texture>& texture) {
    return texture && texture->GetData() ? texture->GetData()->GetName().c_str() : L"";
}

// Writes, reads and writes again. The last comparison catches fields that the checks in between
// don't look at.
TEST_F(ReliefPatchFile, WritesTheFixtureAndReadsItBack) {
    const std::string fixture = map_test::ReadHexFixture("relief-patch.hex");
    EXPECT_EQ(WriteReliefPatch(*ReliefFixturePatch()), fixture);

    const std::unique_ptr<map::BasePatch> read = ReadReliefPatch(fixture);
    auto* patch = dynamic_cast<ReliefPatch*>(read.get());
    ASSERT_NE(patch, nullptr);
    EXPECT_EQ(patch->GetRelief().GetVertexBuffer().GetSize(), 3u);
    ASSERT_EQ(patch->GetModifiers().GetModifiers().size(), 1u);
    const map::Modifier& road = *patch->GetModifiers().GetModifiers()[0];
    EXPECT_STREQ(FixtureTextureName(road.GetTexture()), L"Textures/road.dds");
    EXPECT_EQ(road.GetTerrainIds(), (std::vector<map::Modifier::TerrainIdSubset>{{0x40000003, 0}}));
    EXPECT_TRUE(road.GetEnableAlpha());
    EXPECT_TRUE(patch->HasOcean());
    EXPECT_EQ(patch->GetWater().GetVertexBuffer().GetSize(), 3u);
    EXPECT_EQ(patch->GetTerrainMap().GetColor(2, 2), map::TerrainMap::kGrey);
    EXPECT_EQ(patch->GetTerrainMap().GetMaskValue(5, 1, 3), 0xFF);
    ASSERT_EQ(patch->GetPrecomputed().Size(), 81u);
    EXPECT_EQ(patch->GetPrecomputed()[80], 2.0f);
    ASSERT_EQ(patch->GetSurf().size(), 1u);
    EXPECT_STREQ(FixtureTextureName(patch->GetSurf()[0].Texture), L"Textures/surf.dds");
    EXPECT_EQ(patch->GetSurf()[0].Mesh.GetVertexBuffer().GetStride(), 44u);
    // The runs of a surf mesh are editing data.
    EXPECT_TRUE(patch->GetSurf()[0].Subsets.empty());
    // The bytes match although the surf runs were lost in reading, which shows that the record
    // doesn't hold them.
    EXPECT_EQ(WriteReliefPatch(*patch), fixture);
}

TEST_F(ReliefPatchFile, TheReducedReadStopsAfterTheModifiers) {
    const std::string fixture = map_test::ReadHexFixture("relief-patch.hex");
    std::unique_ptr<map::BasePatch> read;
    {
        // The reduced mode lasts as long as this object, so the read has to happen inside the
        // block; the check after it shows the full mode restored.
        const map::ReducedPatchRead reduced;
        EXPECT_FALSE(map::IsFullPatchRead());
        read = ReadReliefPatch(fixture);
    }
    EXPECT_TRUE(map::IsFullPatchRead());
    auto* patch = dynamic_cast<ReliefPatch*>(read.get());
    ASSERT_NE(patch, nullptr);
    EXPECT_EQ(patch->GetRelief().GetVertexBuffer().GetSize(), 3u);
    EXPECT_EQ(patch->GetModifiers().GetModifiers().size(), 1u);
    // The fixture has an ocean, but its flag comes after the modifiers and is not reached, so the
    // patch keeps its default. The same goes for the water, terrain map, precomputed heights and
    // surf below.
    EXPECT_FALSE(patch->HasOcean());
    EXPECT_EQ(patch->GetWater().GetVertexBuffer().GetSize(), 0u);
    EXPECT_FALSE(patch->GetTerrainMap().GetColors());
    EXPECT_EQ(patch->GetTerrainMap().GetLayerDataCount(), 0);
    EXPECT_TRUE(patch->GetPrecomputed().Empty());
    EXPECT_TRUE(patch->GetSurf().empty());
}

TEST_F(ReliefPatchFile, EditorDataWritesTheFixtureAndReadsItBack) {
    const std::string fixture = map_test::ReadHexFixture("relief-editor-data.hex");
    testing_support::TempDir dir;
    const poly::PolyContext folder(poly::CreateDiskContext(dir.Path().wstring() + L"/"));

    // The argument 1 gives this patch a height map to fill; one made without it, as in the
    // truncation test, has an empty one.
    auto made = std::make_unique<ReliefPatch>(1);
    made->GetHeightMap().Fill(10.0f);
    // Copies the surf list out of a temporary patch, runs included, since the editor data stores
    // those runs.
    made->GetSurf() = ReliefFixturePatch()->GetSurf();
    made->SaveEditorData(folder, L"hm0000.dat");
    EXPECT_EQ(testing_support::ReadFileBytes(dir.Path() / "hm0000.dat"), fixture);

    testing_support::WriteFileBytes(dir.Path() / "hm0001.dat", fixture);
    // The patch record is read first because the surf meshes come from it; LoadEditorData then
    // adds the runs to the surf already there, and the list stays at one entry.
    const std::unique_ptr<map::BasePatch> read =
        ReadReliefPatch(map_test::ReadHexFixture("relief-patch.hex"));
    auto& patch = dynamic_cast<ReliefPatch&>(*read);
    patch.LoadEditorData(folder, L"hm0001.dat");
    EXPECT_FALSE(patch.GetHeightMap().Empty());
    // Heights are kept as 16-bit codes, so 10 m need not come back exactly.
    EXPECT_NEAR(patch.GetHeightMap().GetHeight(2, 1), 10.0f, 0.01f);
    ASSERT_EQ(patch.GetSurf().size(), 1u);
    ASSERT_EQ(patch.GetSurf()[0].Subsets.size(), 1u);
    EXPECT_EQ(patch.GetSurf()[0].Subsets[0].Id, 7);
    EXPECT_EQ(patch.GetSurf()[0].Subsets[0].VertexCount, 3);
    EXPECT_EQ(patch.GetSurf()[0].Subsets[0].IndexCount, 3);
    patch.SaveEditorData(folder, L"hm0002.dat");
    EXPECT_EQ(testing_support::ReadFileBytes(dir.Path() / "hm0002.dat"), fixture);
}

// The archive's error, or the reader's own failure: anything else is a fault.
template <class Reader>
void ExpectPatchRefused(const Reader& read) {
    // An exception of any other type leaves this function and fails the calling test.
    try {
        read();
        ADD_FAILURE() << "read without error";
    } catch (const boost::archive::archive_exception&) {
    } catch (const common::exception&) {}
}

// Cuts both fixtures short at the lengths Truncations gives. A cut patch record may fail with the
// archive's error or the reader's own, but cut editor data must always fail with common::failure.
TEST_F(ReliefPatchFile, EveryTruncationIsRefused) {
    for (const char* name : {"relief-patch.hex", "relief-editor-data.hex"}) {
        const std::string fixture = map_test::ReadHexFixture(name);
        for (const std::string& cut : map_test::Truncations(fixture)) {
            SCOPED_TRACE(std::string(name) + " cut to " + std::to_string(cut.size()));
            // Compared as a std::string, since == on two const char pointers would compare
            // addresses.
            if (std::string(name) == "relief-patch.hex") {
                ExpectPatchRefused([&] { ReadReliefPatch(cut); });
                continue;
            }
            testing_support::TempDir dir;
            const poly::PolyContext folder(poly::CreateDiskContext(dir.Path().wstring() + L"/"));
            testing_support::WriteFileBytes(dir.Path() / "hm.dat", cut);
            ReliefPatch patch;
            EXPECT_THROW(patch.LoadEditorData(folder, L"hm.dat"), common::failure);
            // A failed load must not leave a partly read height map behind.
            EXPECT_TRUE(patch.GetHeightMap().Empty());
        }
    }
}

// Bytes a writer made under other map parameters, read under the fixture's.
std::string PatchWrittenUnder(const map::MapInfoData& parameters,
                              const std::function<void(ReliefPatch&)>& change) {
    // Stays in force until the function returns, so the patch is built and written under these
    // parameters, and the later read happens under those of the test class.
    const map_test::ScopedMapParameters other(parameters);
    const std::unique_ptr<ReliefPatch> patch = ReliefFixturePatch();
    // Runs after the patch is complete, so a change can spoil one part and leave the others
    // fitting.
    change(*patch);
    return WriteReliefPatch(*patch);
}

TEST_F(ReliefPatchFile, SizesThatDoNotFitTheMapAreRefusedNamingTheFile) {
    map::MapInfoData coarse = map_test::TerrainPatches();
    coarse.TerrainDetail = 4.0f; // terrain textures of 2 x 2 texels
    const map::MapInfoData fixture = map_test::TerrainPatches();
    // The bytes of each case are made while this array is initialised, before any reading starts.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"precomputed heights of 80 samples",
         PatchWrittenUnder(fixture, [](ReliefPatch& p) { p.GetPrecomputed().Resize(80); })},
        {"precomputed heights of 1 sample",
         PatchWrittenUnder(fixture, [](ReliefPatch& p) { p.GetPrecomputed().Resize(1); })},
        {"a colour map of 2 x 2 texels", PatchWrittenUnder(coarse, [](ReliefPatch&) {})},
        {"a mask of 2 x 2 texels beside a colour map that fits",
         PatchWrittenUnder(fixture,
                           [&](ReliefPatch& p) {
                               // The colour map was already built under the fixture's parameters;
                               // only the layer added in this scope gets the coarse size. The mask
                               // is then the one part that doesn't fit.
                               const map_test::ScopedMapParameters inner(coarse);
                               p.GetTerrainMap().AddLayerData(6, 0xFF);
                           })},
    };
    testing_support::TempDir dir;
    const poly::PolyContext folder(poly::CreateDiskContext(dir.Path().wstring() + L"/"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::WriteFileBytes(dir.Path() / "patch0003.dat", c.bytes);
        try {
            // Read by file name instead of from bytes, because the error text has to name the
            // file.
            map::ReadPatchFile(folder, L"patch0003.dat");
            ADD_FAILURE() << "read without error";
        } catch (const common::failure& error) {
            EXPECT_NE(error.GetText().find(L"patch0003.dat"), std::wstring::npos);
        }
    }
    // The same file fits, and a patch without precomputed heights too.
    testing_support::WriteFileBytes(dir.Path() / "patch0004.dat",
                                    map_test::ReadHexFixture("relief-patch.hex"));
    EXPECT_NE(map::ReadPatchFile(folder, L"patch0004.dat"), nullptr);
    // An empty array is accepted as "no precomputed heights", whereas 1 or 80 samples are refused:
    // the count is either 0 or the full 81.
    testing_support::WriteFileBytes(
        dir.Path() / "patch0005.dat",
        PatchWrittenUnder(fixture, [](ReliefPatch& p) { p.ReleasePrecomputedHeights(); }));
    EXPECT_NE(map::ReadPatchFile(folder, L"patch0005.dat"), nullptr);
}

TEST_F(ReliefPatchFile, WritingThroughTheFolderGivesTheFixture) {
    testing_support::TempDir dir;
    const poly::PolyContext folder(poly::CreateDiskContext(dir.Path().wstring() + L"/"));
    // The file holds the patch record and nothing around it, so its bytes equal the fixture.
    map::WritePatchFile(folder, L"patch0001.dat", *ReliefFixturePatch());
    EXPECT_EQ(testing_support::ReadFileBytes(dir.Path() / "patch0001.dat"),
              map_test::ReadHexFixture("relief-patch.hex"));
}

// A modifier of the given size: a fan of triangles over vertices on a line.
std::unique_ptr<map::Modifier> ModifierOfSize(std::uint32_t vertexCount, std::uint32_t triangles) {
    auto modifier = std::make_unique<map::Modifier>();
    geometry::Mesh& mesh = modifier->GetMesh();
    mesh.Reset(map::ModifierVertex::FVF, geometry::TriangleList, vertexCount, triangles * 3);
    // Adds the vertices without setting them; only their number matters to the size limit.
    mesh.GetVertexBuffer().Grow(vertexCount);
    // Every triangle names the same three vertices, so the two counts vary independently: 3
    // vertices can carry 4001 triangles. At least three vertices are needed for the indices to be
    // valid.
    for (std::uint32_t t = 0; t < triangles; ++t)
        mesh.GetIndexBuffer().AddTriangle(0, 1, 2);
    mesh.UpdateSubset();
    // One run of terrain 3 over the whole mesh, ending at the last triangle: 3999 for 4000
    // triangles.
    modifier->GetTerrainIds().push_back({3, static_cast<std::int32_t>(triangles) - 1});
    return modifier;
}

// The limits are inclusive: 3000 vertices with 4000 triangles is kept, and one more of either
// alone is enough to be refused.
TEST_F(ReliefPatchFile, AnOversizedModifierIsEmptiedOnReadingAndDroppedAtTheNextSave) {
    const struct {
        std::uint32_t vertices;
        std::uint32_t triangles;
        bool kept;
    } cases[] = {
        {3000, 4000, true},
        {3001, 1, false},
        {3, 4001, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.vertices) + " vertices, " + std::to_string(c.triangles) +
                     " triangles");
        // A capture for each case, so the lines of one case don't mix with those of the next.
        map_test::LogCapture log;
        const std::unique_ptr<ReliefPatch> made = ReliefFixturePatch();
        made->GetModifiers().Add(ModifierOfSize(c.vertices, c.triangles));
        // The first write stores the modifier at its full size; the limit takes effect in the
        // read. The emptied modifier keeps its place in the list, hence still two entries.
        const std::unique_ptr<map::BasePatch> read = ReadReliefPatch(WriteReliefPatch(*made));
        auto& patch = dynamic_cast<ReliefPatch&>(*read);
        ASSERT_EQ(patch.GetModifiers().GetModifiers().size(), 2u);
        const map::Modifier& second = *patch.GetModifiers().GetModifiers()[1];
        EXPECT_EQ(second.IsValid(), c.kept);
        if (!c.kept) {
            EXPECT_EQ(second.GetMesh().GetIndexBuffer().GetSize(), 0u);
            EXPECT_TRUE(second.GetTerrainIds().empty());
        }
        // Saving removes the invalid modifier from the patch itself as well as from the bytes,
        // although WriteReliefPatch takes it by const reference.
        const std::string again = WriteReliefPatch(patch);
        EXPECT_EQ(patch.GetModifiers().GetModifiers().size(), c.kept ? 2u : 1u);
        // In order of appearance: the first line comes from the read, the second from the save
        // after it.
        const std::vector<std::string> expected =
            c.kept ? std::vector<std::string>{}
                   : std::vector<std::string>{"Modifier is too big. please generate mesh",
                                              "Invalid modifier - deleted"};
        EXPECT_EQ(log.Lines(), expected);
        // With the emptied modifier gone only the road is left, so the bytes are the fixture's
        // again.
        if (!c.kept) { EXPECT_EQ(again, map_test::ReadHexFixture("relief-patch.hex")); }
    }
}

} // namespace
