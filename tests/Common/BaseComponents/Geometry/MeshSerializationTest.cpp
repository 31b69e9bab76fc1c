// Meshes in both archive forms: the hand-made fixtures written byte for byte and read back,
// and damaged files refused with the archive's exception.
#include <cstring>
#include <string>

#include <boost/archive/archive_exception.hpp>
#include <gtest/gtest.h>

#include "Common/BaseComponents/Archives/ArchiveTestSupport.h"
#include "Common/BaseComponents/Geometry/Mesh.h"
#include "MeshTestSupport.h"

namespace geometry {
namespace {

using archive_exception = boost::archive::archive_exception;

// The fixture's mesh: three vertices of position and colour, one triangle.
Mesh ColouredTriangle() {
    // The capacity of 3 only reserves room; the size stays 0 until the vertices are appended.
    Mesh mesh(fvf::Xyz | fvf::Diffuse, TriangleList, 3);
    struct Vertex {
        float x, y, z;
        std::uint32_t colour;
    } const vertices[] = {{0, 0, 0, 0xff0000ff}, {1, 0, 0, 0xff00ff00}, {0, 0, 1, 0xffff0000}};
    mesh.GetVertexBuffer().AppendVertices(vertices, 0, 3);
    mesh.GetIndexBuffer().AddTriangle(0, 1, 2);
    // Needed because the expected subset is compared later, and it has to count the one triangle
    // and three vertices just added.
    mesh.UpdateSubset();
    return mesh;
}

// Compares a loaded mesh with a freshly built one. The stride and size are checked before the raw
// comparison, which reads 3 * 16 = 48 bytes from both buffers.
void ExpectColouredTriangle(const Mesh& mesh) {
    const Mesh expected = ColouredTriangle();
    const VertexBuffer& vertices = mesh.GetVertexBuffer();
    EXPECT_EQ(mesh.GetType(), TriangleList);
    EXPECT_EQ(vertices.GetFVF(), fvf::Xyz | fvf::Diffuse);
    EXPECT_EQ(vertices.GetStride(), 16u);
    // Stops here on a wrong count, since the comparison below would otherwise read past a shorter
    // buffer.
    ASSERT_EQ(vertices.GetSize(), 3u);
    EXPECT_EQ(std::memcmp(vertices.GetData(), expected.GetVertexBuffer().GetData(), 48), 0);
    ASSERT_EQ(mesh.GetIndexBuffer().GetSize(), 3u);
    EXPECT_EQ(mesh.GetIndexBuffer()[2], 2);
    EXPECT_EQ(mesh.GetSubset(), (MeshSubset{TriangleList, 0, 1, 0, 3}));
}

std::string BinaryFixture() {
    return archive_test::ReadHexFixture("binary/mesh.hex");
}
std::string XmlFixture() {
    return archive_test::ReadFixture("xml/mesh.xml");
}

// Where the binary fixture holds each count (after the 35-byte header).
constexpr std::size_t kTypeOffset = 37;
// The format, vertex count and stride are four-byte fields that follow one another at 43, 47 and
// 51, so patching one leaves its neighbours alone. These offsets hold for this fixture only and
// must be updated if its layout changes.
constexpr std::size_t kFvfOffset = 43;
constexpr std::size_t kVertexSizeOffset = 47;
constexpr std::size_t kStrideOffset = 51;
constexpr std::size_t kIndexSizeOffset = 105;

// Overwrites four bytes, lowest byte first, and keeps the length. The value 40 is written as 28 00
// 00 00, and 0xfffffff0 becomes -16 when read as a signed number. The string is taken by value, so
// the caller's copy stays intact.
std::string Patched(std::string bytes, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xff);
    return bytes;
}

// Changes only the first match. A missing pattern throws, because otherwise a changed fixture
// would leave the text undamaged and the case would test nothing.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error("no " + from + " in the fixture");
    return text.replace(at, from.size(), to);
}

// Pins the written form down to the byte, so any change in field order, width or XML layout fails
// here.
TEST(MeshArchiveTest, WritesTheFixturesByteForByte) {
    const Mesh mesh = ColouredTriangle();
    EXPECT_EQ(archive_test::SaveBinary("Mesh", mesh), BinaryFixture());
    EXPECT_EQ(archive_test::SaveXml("Mesh", mesh), XmlFixture());
}

TEST(MeshArchiveTest, ReadsTheFixturesAndRebuildsTheSubset) {
    // Whatever the mesh held before, the subset follows what was read.
    Mesh binary(fvf::XyzRhw, PointList, 7);
    // A subset that fits neither the old nor the new contents, so a value left over from before
    // the load would be noticed.
    binary.GetSubset() = MeshSubset{2, 5, 5, 5, 5};
    archive_test::LoadBinary(BinaryFixture(), "Mesh", binary);
    ExpectColouredTriangle(binary);

    // Starts with one vertex and six indices, so loading has to replace the contents and shrink
    // the index buffer to three.
    Mesh xml = test::MakeMesh({{1, 2, 3}}, {0, 0, 0, 0, 0, 0});
    archive_test::LoadXml(XmlFixture(), "Mesh", xml);
    ExpectColouredTriangle(xml);
}

// The stored stride wins over the one the format implies, which would be 12. Both archive forms
// must carry it, or vertices with extra bytes would be read from the wrong places.
TEST(MeshArchiveTest, AStoredStrideUnlikeTheFormatsIsKept) {
    // Position-only format, yet 16 bytes a vertex as stored.
    const std::string binary = Patched(BinaryFixture(), kFvfOffset, fvf::Xyz);
    Mesh mesh;
    archive_test::LoadBinary(binary, "Mesh", mesh);
    EXPECT_EQ(mesh.GetVertexBuffer().GetFVF(), fvf::Xyz);
    EXPECT_EQ(mesh.GetVertexBuffer().GetStride(), 16u);
    // With a stride of 16, vertex 2 starts at byte 32 and reads (0, 0, 1). A stride of 12 would
    // start at byte 24, in the middle of vertex 1.
    EXPECT_EQ(mesh.GetVertexBuffer().GetPosition(2), math::vec3(0, 0, 1));
    EXPECT_EQ(archive_test::SaveBinary("Mesh", mesh), binary);

    const std::string xml = archive_test::SaveXml("Mesh", mesh);
    Mesh fromXml;
    archive_test::LoadXml(xml, "Mesh", fromXml);
    EXPECT_EQ(fromXml.GetVertexBuffer().GetStride(), 16u);
    // Going through XML and then through a copy of the mesh must still give the same binary bytes,
    // stride included.
    EXPECT_EQ(archive_test::SaveBinary("Mesh", Mesh(fromXml)), binary);
}

// The target mesh holds a vertex and indices beforehand, so loading empty buffers must clear them.
// A line strip of no vertices must count 0 primitives and not -1, and the stride of 32 (12 + 12 +
// 8) must survive without any vertex.
TEST(MeshArchiveTest, EmptyBuffersRoundTripInBothForms) {
    Mesh mesh(fvf::Xyz | fvf::Normal | fvf::TexCount(1), LineStrip, 0);
    for (bool xml : {false, true}) {
        Mesh loaded = test::MakeMesh({{1, 2, 3}}, {0, 0, 0});
        if (xml) {
            archive_test::LoadXml(archive_test::SaveXml("Mesh", mesh), "Mesh", loaded);
        } else {
            archive_test::LoadBinary(archive_test::SaveBinary("Mesh", mesh), "Mesh", loaded);
        }
        EXPECT_EQ(loaded.GetType(), LineStrip);
        EXPECT_EQ(loaded.GetVertexBuffer().GetFVF(), fvf::Xyz | fvf::Normal | fvf::TexCount(1));
        EXPECT_EQ(loaded.GetVertexBuffer().GetStride(), 32u);
        EXPECT_EQ(loaded.GetVertexBuffer().GetSize(), 0u);
        EXPECT_EQ(loaded.GetIndexBuffer().GetSize(), 0u);
        EXPECT_EQ(loaded.GetSubset(), (MeshSubset{LineStrip, 0, 0, 0, 0}));
    }
}

// The four counts all differ, so two fields swapped in writing or reading would show. The text
// search also fixes the names, order and indentation of the XML elements.
TEST(MeshArchiveTest, SubsetRecordRoundTrips) {
    const MeshSubset subset{LineList, 6, 4, 2, 9};
    MeshSubset binary, xml;
    archive_test::LoadBinary(archive_test::SaveBinary("Subset", subset), "Subset", binary);
    archive_test::LoadXml(archive_test::SaveXml("Subset", subset), "Subset", xml);
    EXPECT_EQ(binary, subset);
    EXPECT_EQ(xml, subset);
    EXPECT_NE(archive_test::SaveXml("Subset", subset)
                  .find("\t<StartIndex>6</StartIndex>\n\t<PrimitiveCount>4</PrimitiveCount>\n"
                        "\t<StartVertex>2</StartVertex>\n\t<VertexCount>9</VertexCount>\n"),
              std::string::npos);
}

// The bytes are a whole archive with one spot damaged, and the flag picks the loader that matches
// its form.
struct DamagedCase {
    const char* name;
    std::string bytes;
    bool xml;
};

std::ostream& operator<<(std::ostream& out, const DamagedCase& c) {
    return out << c.name;
}

class DamagedMeshTest : public testing::TestWithParam<DamagedCase> {};

// The exception type is part of the check: a standard library error, such as a failed allocation
// for a huge count, would fail the test.
TEST_P(DamagedMeshTest, IsRefusedWithTheArchiveException) {
    Mesh mesh;
    if (GetParam().xml) {
        EXPECT_THROW(archive_test::LoadXml(GetParam().bytes, "Mesh", mesh), archive_exception);
    } else {
        EXPECT_THROW(archive_test::LoadBinary(GetParam().bytes, "Mesh", mesh), archive_exception);
    }
}

// Each case breaks one relation between counts and data. Four vertices need 4 * 16 = 64 bytes and
// a stride of 40 needs 120, but only 48 are stored; a position needs a stride of at least 12. The
// XML index case includes the Indices tag in its pattern because the vertex count has the same
// text and comes first.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedMeshTest,
    testing::Values(
        DamagedCase{"stride below a position", Patched(BinaryFixture(), kStrideOffset, 8), false},
        DamagedCase{"stride zero", Patched(BinaryFixture(), kStrideOffset, 0), false},
        DamagedCase{"negative stride", Patched(BinaryFixture(), kStrideOffset, 0xfffffff0), false},
        DamagedCase{"more vertices than bytes", Patched(BinaryFixture(), kVertexSizeOffset, 4),
                    false},
        DamagedCase{"huge vertex count", Patched(BinaryFixture(), kVertexSizeOffset, 0x7fffffff),
                    false},
        DamagedCase{"negative vertex count",
                    Patched(BinaryFixture(), kVertexSizeOffset, 0xffffffff), false},
        DamagedCase{"stride larger than the bytes", Patched(BinaryFixture(), kStrideOffset, 40),
                    false},
        DamagedCase{"more indices than bytes", Patched(BinaryFixture(), kIndexSizeOffset, 4),
                    false},
        DamagedCase{"negative index count", Patched(BinaryFixture(), kIndexSizeOffset, 0x80000000),
                    false},
        DamagedCase{"xml stride below a position",
                    Replaced(XmlFixture(), "<Stride>16<", "<Stride>4<"), true},
        DamagedCase{"xml more vertices than text", Replaced(XmlFixture(), "<Size>3<", "<Size>300<"),
                    true},
        DamagedCase{"xml more indices than text",
                    Replaced(XmlFixture(), "<Size>3</Size>\n\t\t<Indices>",
                             "<Size>7</Size>\n\t\t<Indices>"),
                    true},
        DamagedCase{"xml vertices not base64",
                    Replaced(XmlFixture(), "AAAAAAAAAAAAAAAA/wAA", "AAAAAAAAAAAAAAAA*wAA"), true}));

// Tries each proper prefix, from no bytes up to one byte short. The full length is left out
// because it loads.
TEST(MeshArchiveTest, EveryTruncationIsRefused) {
    const std::string bytes = BinaryFixture();
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        Mesh mesh;
        EXPECT_THROW(archive_test::LoadBinary(bytes.substr(0, size), "Mesh", mesh),
                     archive_exception)
            << size << " bytes";
    }
}

// Counting also has to cope with the unknown code: it takes one primitive per index, which gives 3
// here. Saving must return the same bytes, so the code is not mapped to a known type.
TEST(MeshArchiveTest, AnUnknownTypeCodeIsKeptAsStored) {
    // The renderer decides what to do with a type it does not draw; the file keeps it.
    const std::string bytes = Patched(BinaryFixture(), kTypeOffset, 9);
    Mesh mesh;
    archive_test::LoadBinary(bytes, "Mesh", mesh);
    EXPECT_EQ(mesh.GetType(), 9);
    EXPECT_EQ(mesh.GetSubset().PrimitiveCount, 3);
    EXPECT_EQ(archive_test::SaveBinary("Mesh", mesh), bytes);
}

} // namespace
} // namespace geometry
