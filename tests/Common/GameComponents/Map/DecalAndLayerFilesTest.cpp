// Decal desc files, decal records and the map's layer list against hand-made bytes, and what
// damaged ones give.
#include <cmath>
#include <sstream>
#include <string>

#include <boost/archive/archive_exception.hpp>
#include <gtest/gtest.h>

#include "Common/BaseComponents/Archives/XmlOArchive.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/FileSystem/PolyContext_Impl_CRT.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/Engine/Texture.h"
#include "Common/Engine/TextureData.h"
#include "Common/GameComponents/Map/Decal.h"
#include "Common/GameComponents/Map/TerrainLayer.h"
#include "Common/GameComponents/Map/TerrainVertices.h"
#include "MapTestSupport.h"
#include "Support/TempDir.h"

namespace {

using map::Decal;
using map::DecalDesc;

// The desc fixture byte for byte, since the tests compare written descs with it as text as well as
// loading it.
std::string CraterDescText() {
    return testing_support::ReadFileBytes(std::string(HV3_TEST_DATA_DIR) +
                                          "/map/decals/crater.dcd");
}

// Replaces the first occurrence only. It throws when the text isn't found, so that a changed
// fixture can't quietly turn a damaged case into an intact one.
std::string ReplaceInDescText(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error("fixture lacks " + from);
    return text.replace(at, from.size(), to);
}

// "Decals/" of the process file system is a folder of the test's own.
class DecalDescFiles : public ::testing::Test {
protected:
    DecalDescFiles() {
        std::filesystem::create_directories(dir_.Path() / "Decals");
        // Starts from a new file system, so the mount below doesn't meet one left by an earlier
        // test.
        poly::CreateFileSystem();
        poly::GetFileSystem().Mount(L"Decals/",
                                    poly::CreateDiskContext(dir_.Path().wstring() + L"/Decals/"));
    }
    // Makes the file system anew while dir_ still exists: members are destroyed after this body,
    // and the mount would otherwise outlast its folder.
    ~DecalDescFiles() override { poly::CreateFileSystem(); }

    void Put(const std::string& name, const std::string& text) {
        testing_support::WriteFileBytes(dir_.Path() / "Decals" / name, text);
    }

    testing_support::TempDir dir_;
};

// The inner block ends the archive before the text is taken, because a Boost XML archive writes
// its closing tag when it is destroyed.
std::string WriteDesc(const DecalDesc& desc) {
    std::ostringstream out;
    {
        poly::XmlOArchive archive(out);
        archive << boost::serialization::make_nvp("DecalDesc", desc);
    }
    return out.str();
}

TEST_F(DecalDescFiles, ReadsTheFixtureAndWritesItAgain) {
    Put("crater.dcd", CraterDescText());
    DecalDesc desc;
    desc.Load(L"crater.dcd");
    // The name is the one passed to Load. The desc built by hand below has none and still writes
    // the same text, so the name isn't part of the record.
    EXPECT_EQ(desc.Name, L"crater.dcd");
    EXPECT_EQ(desc.Priority, 3);
    EXPECT_EQ(desc.Texture, L"Decals/crater.dds");
    EXPECT_EQ(desc.Bump, L"Decals/crater_bump.dds");
    // Load turns the two stored paths into textures as well.
    ASSERT_TRUE(desc.TextureObject);
    EXPECT_EQ(desc.TextureObject->GetData()->GetName(), L"Decals/crater.dds");
    ASSERT_TRUE(desc.BumpTexture);
    EXPECT_EQ(desc.BumpTexture->GetData()->GetName(), L"Decals/crater_bump.dds");
    EXPECT_EQ(desc.TexOrigin, math::vec2(0.5f, 0.0f));
    EXPECT_EQ(desc.TexSize, math::vec2(0.5f, 0.25f));
    EXPECT_EQ(desc.DefSize, 3.0f);
    EXPECT_EQ(desc.SizeRange, math::vec2(2.0f, 4.0f));
    // Comparing the whole text also holds the order of the elements and the way numbers are
    // written.
    EXPECT_EQ(WriteDesc(desc), CraterDescText());

    // Has neither a name nor texture objects, only the stored values, and must give the same
    // bytes.
    DecalDesc made;
    made.Priority = 3;
    made.Texture = L"Decals/crater.dds";
    made.Bump = L"Decals/crater_bump.dds";
    made.TexOrigin = math::vec2(0.5f, 0.0f);
    made.TexSize = math::vec2(0.5f, 0.25f);
    made.DefSize = 3.0f;
    made.SizeRange = math::vec2(2.0f, 4.0f);
    EXPECT_EQ(WriteDesc(made), CraterDescText());
}

TEST_F(DecalDescFiles, PriorityOutsideItsBucketsBecomesZero) {
    const struct {
        // Values out of range are not clamped to the nearest bucket: 5 becomes 0, not 4, while 4
        // itself is kept.
        const char* stored;
        std::int32_t loaded;
    } cases[] = {{"5", 0}, {"-1", 0}, {"7", 0}, {"4", 4}, {"0", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // The tag is part of the search text, so no other 3 in the file can be hit.
        Put("p.dcd", ReplaceInDescText(CraterDescText(), "<Priority>3<",
                                       std::string("<Priority>") + c.stored + "<"));
        DecalDesc desc;
        desc.Load(L"p.dcd");
        EXPECT_EQ(desc.Priority, c.loaded);
    }
}

TEST_F(DecalDescFiles, TheNullBumpMeansNone) {
    Put("flat.dcd",
        ReplaceInDescText(CraterDescText(), "Decals/crater_bump.dds", "Decals/null_bump.dds"));
    DecalDesc desc;
    desc.Load(L"flat.dcd");
    // The path is cleared too, so a desc read from such a file no longer names the null texture.
    // The main texture is loaded as usual.
    EXPECT_TRUE(desc.Bump.empty());
    EXPECT_FALSE(desc.BumpTexture);
    EXPECT_TRUE(desc.TextureObject);
}

TEST_F(DecalDescFiles, DamagedDescsAreRefused) {
    const std::string fixture = CraterDescText();
    std::vector<std::string> damaged;
    // Cut inside every element of the record.
    for (std::size_t n = fixture.find("<DecalDesc"); n < fixture.size() - 24; n += 7)
        damaged.push_back(fixture.substr(0, n));
    // Three kinds of damage in a file of full length: a value that is no number, an end tag that
    // doesn't match, and an element left out.
    damaged.push_back(ReplaceInDescText(fixture, "<DefSize>3<", "<DefSize>three<"));
    damaged.push_back(ReplaceInDescText(fixture, "</TexSize>", "</TexSizes>"));
    damaged.push_back(ReplaceInDescText(fixture, "<Texture>Decals/crater.dds</Texture>", ""));
    for (const std::string& text : damaged) {
        SCOPED_TRACE(text.size());
        Put("bad.dcd", text);
        DecalDesc desc;
        // Either exception type will do, since damage may show in the archive or in the code
        // around it. Another type would escape and fail the test.
        try {
            desc.Load(L"bad.dcd");
            ADD_FAILURE() << "read without error";
        } catch (const boost::archive::archive_exception&) {
        } catch (const common::exception&) {}
    }
    DecalDesc desc;
    EXPECT_THROW(desc.Load(L"missing.dcd"), common::exception);
}

// Written with a null desc in these tests, so the bytes hold the decal's own values and its mesh.
std::string WriteDecal(const Decal& decal) {
    return map_test::WriteBinary(
        [&](poly::BinaryOArchive& ar) { ar << boost::serialization::make_nvp("Decal", decal); });
}

// Reads into a decal that already exists; the caller makes it with the desc it is to have.
void ReadDecal(const std::string& bytes, Decal& decal) {
    map_test::ReadBinary(bytes, [&](poly::BinaryIArchive& ar) {
        ar >> boost::serialization::make_nvp("Decal", decal);
    });
}

// Height, normal and tangent are the same for each corner and belong to the bytes of decal.hex, so
// changing them here breaks the comparison with it.
map::DecalVertex DecalCorner(float x, float z, float u, float v) {
    map::DecalVertex vertex;
    vertex.Position = math::vec3(x, 1.0f, z);
    vertex.Normal = math::vec3::UNIT_Y;
    vertex.U = u;
    vertex.V = v;
    vertex.Tangent = math::vec3::UNIT_X;
    return vertex;
}

TEST(DecalRecord, WritesTheFixtureAndReadsItBack) {
    const std::string fixture = map_test::ReadHexFixture("decal.hex");
    Decal made(nullptr);
    made.Position = math::vec3(1.0f, 2.0f, 3.0f);
    made.Size = math::vec2(2.0f, 1.0f);
    made.Rotation = 0.5f;
    geometry::VertexBuffer& vertices = made.Mesh.GetVertexBuffer();
    for (const map::DecalVertex& v :
         {DecalCorner(0, 0, 0, 1), DecalCorner(2, 0, 1, 1), DecalCorner(0, 1, 0, 0)}) {
        // Grow returns the index of the first vertex it added. The copy relies on the buffer's
        // stride being the size of DecalVertex.
        const std::uint32_t at = vertices.Grow(1);
        std::memcpy(vertices.GetVertex(at), &v, sizeof v);
    }
    // The vertices went straight into the buffer, so the mesh's subset has to be brought up to
    // date before the mesh is written.
    made.Mesh.UpdateSubset();
    EXPECT_EQ(WriteDecal(made), fixture);

    Decal read(nullptr);
    ReadDecal(fixture, read);
    EXPECT_EQ(read.Position, math::vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(read.Size, math::vec2(2.0f, 1.0f));
    EXPECT_EQ(read.Rotation, 0.5f);
    EXPECT_EQ(read.Mesh.GetVertexBuffer().GetSize(), 3u);
    // A decal's triangles are plain runs of three vertices, without indices.
    EXPECT_EQ(read.Mesh.GetIndexBuffer().GetSize(), 0u);
    EXPECT_EQ(WriteDecal(read), fixture);

    for (const std::string& cut : map_test::Truncations(fixture)) {
        SCOPED_TRACE(cut.size());
        // A new decal for each cut, so nothing read from the previous one remains.
        Decal damaged(nullptr);
        EXPECT_THROW(ReadDecal(cut, damaged), boost::archive::archive_exception);
    }
}

TEST(DecalRecord, TransformAndLocalBox) {
    Decal decal(nullptr, math::vec3(10.0f, 1.0f, -4.0f), 2.0f, 0.0f);
    decal.Size = math::vec2(-4.0f, 2.0f);
    const math::box box = decal.GetLocalBox();
    EXPECT_EQ(box.Origin, math::vec3(0.0f, 0.0f, 0.0f));
    // The x and z extents are half the size with its sign dropped: |-4| / 2 = 2 and 2 / 2 = 1. The
    // y extent is unbounded, so ground at whatever height falls inside the box.
    EXPECT_EQ(box.Size, math::vec3(2.0f, math::MAX_FLOAT, 1.0f));
    decal.Rotation = static_cast<float>(M_PI / 2.0);
    const math::mat4x4 m = decal.GetTransform();
    // The local x axis turns about y onto the world's -z or +z, and the centre moves to
    // Position.
    const math::vec3 moved = math::TransformCoord(math::vec3(1.0f, 0.0f, 0.0f), m);
    EXPECT_NEAR(moved.x, 10.0f, 1e-5f);
    EXPECT_NEAR(moved.y, 1.0f, 1e-5f);
    // Position.z is -4, so the point ends at z = -5 or -3. The absolute value accepts either
    // direction of turning.
    EXPECT_NEAR(std::fabs(moved.z + 4.0f), 1.0f, 1e-5f);
    EXPECT_EQ(math::TransformCoord(math::vec3(), m), math::vec3(10.0f, 1.0f, -4.0f));
}

map::TerrainLayer TestLayer(std::int32_t id, const wchar_t* name, float scale, float rotation,
                            std::uint32_t word, float pixels) {
    map::TerrainLayer layer;
    layer.LayerId = id;
    layer.Name = name;
    layer.Scale = scale;
    layer.Rotation = rotation;
    // 0x90000002 doesn't fit a positive 32-bit integer; the cast keeps its bits and gives a
    // negative id.
    layer.TerrainId = static_cast<std::int32_t>(word);
    layer.PixelsPerMeter = pixels;
    // Has to come after Scale and Rotation are set, because the matrix is derived from them.
    layer.UpdateTransform();
    return layer;
}

std::string WriteLayers(const map::TerrainLayerContainer& layers) {
    return map_test::WriteBinary([&](poly::BinaryOArchive& ar) {
        ar << boost::serialization::make_nvp("TerrainLayers", layers);
    });
}

void ReadLayers(const std::string& bytes, map::TerrainLayerContainer& layers) {
    map_test::ReadBinary(bytes, [&](poly::BinaryIArchive& ar) {
        ar >> boost::serialization::make_nvp("TerrainLayers", layers);
    });
}

TEST(TerrainLayerRecord, WritesTheFixtureAndReadsItBack) {
    const std::string fixture = map_test::ReadHexFixture("terrain-layers.hex");
    map::TerrainLayerContainer made;
    made.GetLayers().push_back(TestLayer(1, L"Grass", 16.0f, 0.0f, 0x40000007, 16.0f));
    // The second layer gets no detail texture, so the fixture covers both cases.
    made.GetLayers().back().DetailTexture = new render::Texture(L"Textures/grass.dds");
    made.GetLayers().push_back(TestLayer(2, L"Rock", 8.0f, 0.5f, 0x90000002, 32.0f));
    // The layers are pushed straight into the list, so the highest id is set by hand.
    made.SetMaxLayerId(2);
    EXPECT_EQ(WriteLayers(made), fixture);

    map::TerrainLayerContainer read;
    ReadLayers(fixture, read);
    ASSERT_EQ(read.GetLayers().size(), 2u);
    EXPECT_EQ(read.GetMaxLayerId(), 2);
    // The index is rebuilt and the transforms derived again.
    ASSERT_NE(read.Find(2), nullptr);
    EXPECT_EQ(read.Find(2)->Name, L"Rock");
    EXPECT_EQ(read.Find(3), nullptr);
    // The matrix holds scale times cosine of the rotation here: 8 * cos(0.5) is about 7.02. The y
    // axis is scaled but not turned, so (1, 1) is 8.
    EXPECT_NEAR(read.Find(2)->GetTransform()(0, 0), 8.0f * std::cos(0.5f), 1e-5f);
    EXPECT_NEAR(read.Find(2)->GetTransform()(1, 1), 8.0f, 1e-5f);
    // This layer has no rotation, so the cosine is 1 and the plain scale of 16 remains.
    EXPECT_NEAR(read.Find(1)->GetTransform()(2, 2), 16.0f, 1e-5f);
    EXPECT_EQ(read.Find(1)->DetailTexture->GetData()->GetName(), L"Textures/grass.dds");
    EXPECT_EQ(WriteLayers(read), fixture);

    for (const std::string& cut : map_test::Truncations(fixture)) {
        SCOPED_TRACE(cut.size());
        map::TerrainLayerContainer damaged;
        EXPECT_THROW(ReadLayers(cut, damaged), boost::archive::archive_exception);
    }
    map::TerrainLayerContainer huge;
    // The first eight-byte 2, low byte first, becomes 2147483647, and reading must end in an
    // archive error. The lengths are given because the strings contain zero bytes.
    EXPECT_THROW(ReadLayers(ReplaceInDescText(fixture, std::string("\x02\0\0\0\0\0\0\0", 8),
                                              std::string("\xff\xff\xff\x7f\0\0\0\0", 8)),
                            huge),
                 boost::archive::archive_exception);
}

TEST(TerrainLayer, DefaultsAndCopies) {
    map::TerrainLayer layer;
    EXPECT_EQ(layer.LayerId, 0);
    EXPECT_EQ(layer.Name, L"Layer 0");
    EXPECT_EQ(layer.BlendParams, math::vec2(4.0f, 1.0f));
    EXPECT_EQ(layer.Scale, 16.0f);
    EXPECT_EQ(layer.PixelsPerMeter, 16.0f);
    EXPECT_EQ(layer.TerrainId, 7);
    // The constructor has already derived the matrix; no UpdateTransform is needed for the
    // defaults.
    EXPECT_NEAR(layer.GetTransform()(0, 0), 16.0f, 1e-6f);
    // Changed without UpdateTransform, so a matrix merely copied along would still show 16 below
    // instead of 2.
    layer.Scale = 2.0f;
    layer.Rotation = 1.0f;
    const map::TerrainLayer copy(layer);
    // The copy derives its transform from the values it took.
    EXPECT_NEAR(copy.GetTransform()(1, 1), 2.0f, 1e-6f);
    EXPECT_NEAR(copy.GetTransform()(0, 0), 2.0f * std::cos(1.0f), 1e-5f);
}

} // namespace
