/*
 * Exercises the storage rules of VertexBuffer and IndexBuffer: when capacity changes, by how much,
 * and what happens to the contents. Reserve and AppendVertices grow to exactly what is needed,
 * while Grow and AddTriangle take their new capacity from the doubling rule of NextCapacity. Tests
 * fill a buffer with recognisable values, run one operation, then compare size, capacity and the
 * contents read back through Floats or Indices. Sizes and capacities count vertices or indices,
 * not bytes.
 */
#include "Common/BaseComponents/Geometry/VIBuffers.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Common/BaseComponents/Common/Exception.h"

namespace geometry {
namespace {

// Position-only vertices (x, i, 0) for i = first .. first + count - 1.
std::vector<float> Positions(int first, int count, float x = 1.0f) {
    std::vector<float> floats;
    for (int i = first; i < first + count; ++i) {
        // The y value carries the vertex number, so a vertex copied from the wrong place shows up
        // as a wrong value.
        floats.insert(floats.end(), {x, float(i), 0.0f});
    }
    return floats;
}

// Reads only the GetSize() vertices in use, so spare capacity never affects a comparison.
std::vector<float> Floats(const VertexBuffer& buffer) {
    std::vector<float> floats(buffer.GetSize() * buffer.GetStride() / sizeof(float));
    // An empty buffer can have a null GetData(), and memcpy must not be given a null pointer even
    // for zero bytes.
    if (!floats.empty()) std::memcpy(floats.data(), buffer.GetData(), floats.size() * 4);
    return floats;
}

std::vector<std::uint16_t> Indices(const IndexBuffer& buffer) {
    return std::vector<std::uint16_t>(buffer.GetData(), buffer.GetData() + buffer.GetSize());
}

TEST(VertexBufferTest, CreateTakesTheStrideOfTheFormatAndEmpties) {
    VertexBuffer buffer(fvf::Xyz, 10);
    EXPECT_EQ(buffer.GetStride(), 12u);
    EXPECT_EQ(buffer.GetCapacity(), 10u);
    EXPECT_EQ(buffer.GetSize(), 0u);

    buffer.AppendVertices(Positions(0, 2).data(), 0, 2);
    buffer.Create(fvf::Xyz, 4); // room enough: the storage stays
    EXPECT_EQ(buffer.GetCapacity(), 10u);
    EXPECT_EQ(buffer.GetSize(), 0u);

    // The stride is 12 bytes of position, 4 of colour and 8 for one pair of texture coordinates,
    // 24 in all. Ten such vertices need 240 bytes where ten of the old ones took 120, so the
    // earlier storage is too small although the vertex count is the same.
    buffer.Create(fvf::Xyz | fvf::Diffuse | fvf::TexCount(1), 10);
    EXPECT_EQ(buffer.GetFVF(), fvf::Xyz | fvf::Diffuse | fvf::TexCount(1));
    EXPECT_EQ(buffer.GetStride(), 24u);
    EXPECT_EQ(buffer.GetCapacity(), 10u);
}

TEST(VertexBufferTest, CreateRefusesAFormatWithoutPositionAndKeepsTheBuffer) {
    VertexBuffer buffer(fvf::Xyz, 2);
    buffer.AppendVertices(Positions(0, 2).data(), 0, 2);
    for (std::uint32_t invalid : {0u, fvf::Diffuse}) {
        try {
            buffer.Create(invalid, 100);
            ADD_FAILURE() << "no failure for " << invalid;
        } catch (const common::failure& error) {
            const std::wstring expected = L"Invalid Vertex FVF (" + std::to_wstring(invalid) + L")";
            const std::wstring text = error.GetText();
            // Compares only the end of the text, so anything the exception puts before the message
            // is left open.
            EXPECT_EQ(text.substr(text.size() - expected.size()), expected);
        }
        // The refused call asked for 100 vertices; unchanged format, size and capacity show that
        // the format is checked before anything is altered.
        EXPECT_EQ(buffer.GetFVF(), fvf::Xyz);
        EXPECT_EQ(buffer.GetSize(), 2u);
        EXPECT_EQ(buffer.GetCapacity(), 2u);
    }
}

TEST(VertexBufferTest, AppendGrowsExactlyAndReturnsTheFirstNewVertex) {
    VertexBuffer buffer(fvf::Xyz, 0);
    const std::vector<float> source = Positions(0, 5);
    EXPECT_EQ(buffer.AppendVertices(source.data(), 0, 2), 0u);
    // Takes source vertices 3 and 4; the result 2 is their place in the buffer, not in the source.
    EXPECT_EQ(buffer.AppendVertices(source.data(), 3, 2), 2u);
    // A count of zero still returns the current size, 4, and leaves the capacity alone.
    EXPECT_EQ(buffer.AppendVertices(source.data(), 0, 0), 4u);
    EXPECT_EQ(buffer.GetCapacity(), 4u);
    std::vector<float> expected = Positions(0, 2);
    const std::vector<float> tail = Positions(3, 2);
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(Floats(buffer), expected);
}

TEST(VertexBufferTest, AppendingItsOwnVerticesCopiesThemBeforeGrowing) {
    VertexBuffer buffer(fvf::Xyz, 0);
    buffer.AppendVertices(Positions(0, 3).data(), 0, 3);
    // The buffer is full at 3, so adding 2 forces new storage while the source pointer still
    // refers to the old one. The old block must outlive the copy.
    buffer.AppendVertices(buffer.GetData(), 1, 2);
    std::vector<float> expected = Positions(0, 3);
    const std::vector<float> tail = Positions(1, 2);
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(Floats(buffer), expected);
}

TEST(VertexBufferTest, ReserveKeepsTheVerticesAndNeverShrinks) {
    VertexBuffer buffer(fvf::Xyz, 0);
    buffer.AppendVertices(Positions(0, 3).data(), 0, 3);
    buffer.Reserve(50);
    EXPECT_EQ(buffer.GetCapacity(), 50u);
    // 4 would hold the 3 vertices, but a request below the present capacity changes nothing.
    buffer.Reserve(4);
    EXPECT_EQ(buffer.GetCapacity(), 50u);
    EXPECT_EQ(Floats(buffer), Positions(0, 3));
}

struct CapacityCase {
    std::uint32_t capacity;
    std::uint32_t more;
    std::uint32_t next;
};

TEST(VertexBufferTest, NextCapacityDoublesFromAtLeastEight) {
    // The capacity, or 8 if that is larger, is doubled at least once and until it holds capacity +
    // more. From 100 with 150 more, 200 is short of 250, so the result is 400; from 5 with 3 more,
    // 8 would do, yet the result is 16. The buffers are empty, so the sum starts from capacity and
    // not from size.
    const CapacityCase cases[] = {
        {0, 1, 16}, {0, 20, 32},   {8, 1, 16},      {8, 20, 32},
        {5, 3, 16}, {100, 1, 200}, {100, 150, 400},
    };
    for (const CapacityCase& c : cases) {
        VertexBuffer vertices(fvf::Xyz, c.capacity);
        EXPECT_EQ(vertices.NextCapacity(c.more), c.next) << c.capacity << " + " << c.more;
        IndexBuffer indices;
        indices.Reserve(c.capacity);
        EXPECT_EQ(indices.NextCapacity(c.more), c.next) << c.capacity << " + " << c.more;
    }
}

TEST(VertexBufferTest, GrowAddsUnwrittenVerticesAndGrowsGeometrically) {
    VertexBuffer buffer(fvf::Xyz, 2);
    buffer.AppendVertices(Positions(0, 2).data(), 0, 2);
    EXPECT_EQ(buffer.Grow(1), 2u);
    EXPECT_EQ(buffer.GetCapacity(), 16u);
    // Grow leaves the new vertex unset, so it is written before it is read.
    buffer.SetPosition(2, math::vec3(7, 8, 9));
    EXPECT_EQ(buffer.GetPosition(2), math::vec3(7, 8, 9));
    EXPECT_EQ(buffer.GetPosition(1), math::vec3(1, 1, 0));
    // 3 + 13 = 16 fills the storage exactly, so no growth happens until the next call.
    EXPECT_EQ(buffer.Grow(13), 3u);
    EXPECT_EQ(buffer.GetCapacity(), 16u);
    EXPECT_EQ(buffer.Grow(1), 16u);
    EXPECT_EQ(buffer.GetCapacity(), 32u);
}

TEST(VertexBufferTest, ShrinkClearAndSwap) {
    VertexBuffer a(fvf::Xyz, 10);
    a.AppendVertices(Positions(0, 3).data(), 0, 3);
    a.ShrinkToFit();
    EXPECT_EQ(a.GetCapacity(), 3u);
    EXPECT_EQ(Floats(a), Positions(0, 3));

    VertexBuffer b(fvf::XyzRhw | fvf::Diffuse, 4);
    // Format and storage travel together: a's stride becomes 16 + 4 = 20 and b receives the three
    // vertices.
    a.Swap(b);
    EXPECT_EQ(a.GetStride(), 20u);
    EXPECT_EQ(a.GetCapacity(), 4u);
    EXPECT_EQ(a.GetSize(), 0u);
    EXPECT_EQ(b.GetFVF(), fvf::Xyz);
    EXPECT_EQ(Floats(b), Positions(0, 3));

    // Fitting an empty buffer releases its storage altogether, hence the null pointer.
    a.ShrinkToFit();
    EXPECT_EQ(a.GetCapacity(), 0u);
    EXPECT_EQ(a.GetData(), nullptr);
    // Clear gives up the storage as well as the vertices, but the format stays.
    b.Clear();
    EXPECT_EQ(b.GetSize(), 0u);
    EXPECT_EQ(b.GetCapacity(), 0u);
    EXPECT_EQ(b.GetFVF(), fvf::Xyz);
}

TEST(VertexBufferTest, CopiesHoldTheirOwnVerticesInExactStorage) {
    VertexBuffer original(fvf::Xyz, 10);
    original.AppendVertices(Positions(0, 3).data(), 0, 3);
    VertexBuffer copy(original);
    // Changing the original after the copy would show in the copy if the two shared storage.
    original.SetPosition(0, math::vec3(9, 9, 9));
    EXPECT_EQ(copy.GetCapacity(), 3u);
    EXPECT_EQ(Floats(copy), Positions(0, 3));

    VertexBuffer assigned(fvf::XyzRhw, 1);
    // The target has another format and room for one vertex, so both its stride and its storage
    // must be replaced.
    assigned.Assign(copy);
    EXPECT_EQ(assigned.GetFVF(), fvf::Xyz);
    EXPECT_EQ(assigned.GetStride(), 12u);
    EXPECT_EQ(Floats(assigned), Positions(0, 3));

    VertexBuffer empty;
    assigned.Assign(empty);
    EXPECT_EQ(assigned.GetSize(), 0u);
    EXPECT_EQ(assigned.GetCapacity(), 0u);
}

TEST(IndexBufferTest, ReserveKeepsResetDrops) {
    IndexBuffer buffer;
    buffer.AddTriangle(0, 1, 2);
    EXPECT_EQ(buffer.GetCapacity(), 16u);
    buffer.Reserve(40);
    EXPECT_EQ(buffer.GetCapacity(), 40u);
    EXPECT_EQ(Indices(buffer), (std::vector<std::uint16_t>{0, 1, 2}));

    // Reset drops the indices but keeps storage that is already large enough; only the request for
    // 100 below enlarges it.
    buffer.Reset(10);
    EXPECT_EQ(buffer.GetSize(), 0u);
    EXPECT_EQ(buffer.GetCapacity(), 40u);
    buffer.Reset(100);
    EXPECT_EQ(buffer.GetCapacity(), 100u);
}

TEST(IndexBufferTest, AddTriangleGrowsOnlyWhenFewerThanThreeSlotsAreFree) {
    IndexBuffer buffer;
    buffer.Reserve(6);
    buffer.AddTriangle(0, 1, 2);
    buffer.AddTriangle(3, 4, 5);
    EXPECT_EQ(buffer.GetCapacity(), 6u);
    // All six slots are taken, so the doubling rule starts from 8 and gives 16.
    buffer.AddTriangle(6, 7, 8);
    EXPECT_EQ(buffer.GetCapacity(), 16u);
    EXPECT_EQ(Indices(buffer), (std::vector<std::uint16_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(IndexBufferTest, AppendOffsetsAndShrinkFits) {
    IndexBuffer buffer;
    const std::uint16_t more[] = {0, 2, 1};
    buffer.Append(more, 3, 10);
    // Copies 10 and 12 with 1 added, giving 11 and 13; the offset applies to the copies and not to
    // the indices read.
    buffer.Append(buffer.GetData(), 2, 1); // its own storage as the source
    EXPECT_EQ(Indices(buffer), (std::vector<std::uint16_t>{10, 12, 11, 11, 13}));
    buffer.Reserve(64);
    buffer.ShrinkToFit();
    EXPECT_EQ(buffer.GetCapacity(), 5u);
    // Reset alone keeps the storage, so it is the ShrinkToFit after it that brings the capacity to
    // 0.
    buffer.Reset(0);
    buffer.ShrinkToFit();
    EXPECT_EQ(buffer.GetCapacity(), 0u);
}

} // namespace
} // namespace geometry
