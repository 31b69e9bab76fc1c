// Triangle trees of relief patches: variance, tessellation, and crack-free edges between
// neighbouring patches whatever order they are tessellated in.
#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <vector>

#include <cstring>
#include <map>

#include <gtest/gtest.h>

#include "Common/GameComponents/Map/ReliefPatch.h"
#include "Common/GameComponents/Map/TriangleNode.h"
#include "MapTestSupport.h"

namespace {

using map::ReliefPatch;
using map_test::ScopedMapParameters;
using HeightFunction = std::function<float(int i, int j)>;
using Tree = ReliefPatch::Tree;

constexpr int kLast = 32; // m: the last inner sample with the default parameters

// A relief patch of the default map at leaf (px, pz) of a 2 x 2 block, with its heights.
std::unique_ptr<ReliefPatch> MakePatch(int px, int pz, const HeightFunction& height) {
    auto patch = std::make_unique<ReliefPatch>(1);
    const float size = map::MapInfo::Instance().PatchSize();
    patch->SetOrigin(math::box(math::vec3((px + 0.5f) * size, 0.0f, (pz + 0.5f) * size),
                               math::vec3(size / 2, 100.0f, size / 2)));
    map::HeightMap& heights = patch->GetHeightMap();
    heights.Fill(0.0f);
    for (int j = -1; j <= kLast + 1; ++j) {
        for (int i = -1; i <= kLast + 1; ++i)
            heights.SetHeight(i, j, height(i, j));
    }
    return patch;
}

float Flat(int, int) {
    return 10.0f;
}

// Leaf triangle corners in samples of the whole block (patch (px, pz) starts at px * m).
struct Point {
    int x, z;
    bool operator<(const Point& o) const { return x != o.x ? x < o.x : z < o.z; }
    bool operator==(const Point& o) const { return x == o.x && z == o.z; }
};

std::vector<std::array<Point, 3>> WorldTriangles(const ReliefPatch& patch, int px, int pz,
                                                 Tree tree) {
    std::vector<std::array<Point, 3>> out;
    for (const auto& t : patch.GetLeafTriangles(tree)) {
        const auto at = [&](const int* c) { return Point{px * kLast + c[0], pz * kLast + c[1]}; };
        out.push_back({at(t.Left), at(t.Apex), at(t.Right)});
    }
    return out;
}

// No corner of any triangle lies inside an edge of another: the meshes meet without cracks.
testing::AssertionResult HasNoTJunction(const std::vector<std::array<Point, 3>>& triangles) {
    std::set<Point> corners;
    for (const auto& t : triangles)
        corners.insert(t.begin(), t.end());
    for (const auto& t : triangles) {
        for (int e = 0; e < 3; ++e) {
            const Point a = t[e], b = t[(e + 1) % 3];
            const int dx = b.x - a.x, dz = b.z - a.z;
            const int steps = std::gcd(std::abs(dx), std::abs(dz));
            for (int k = 1; k < steps; ++k) {
                const Point inside{a.x + dx / steps * k, a.z + dz / steps * k};
                if (corners.count(inside) != 0) {
                    return testing::AssertionFailure()
                           << "corner (" << inside.x << ", " << inside.z << ") inside the edge ("
                           << a.x << ", " << a.z << ") - (" << b.x << ", " << b.z << ")";
                }
            }
        }
    }
    return testing::AssertionSuccess();
}

// Every link of a leaf is answered by a link back: no leaf points at a triangle that does not
// know it. (A split node's own links go stale once its children take over the edges.)
testing::AssertionResult LinksAreMutual(const map::TriangleNode* node) {
    if (node == nullptr) return testing::AssertionSuccess();
    for (const int edge : {map::LeftEdge, map::BaseEdge, map::RightEdge}) {
        if (node->IsSplit()) break;
        const map::TriangleNode* other = node->GetLink(edge);
        if (other == nullptr) continue;
        if (other->GetLink(map::LeftEdge) != node && other->GetLink(map::RightEdge) != node &&
            other->GetLink(map::BaseEdge) != node) {
            return testing::AssertionFailure() << "one-way link across edge kind " << edge;
        }
    }
    if (!node->IsSplit()) return testing::AssertionSuccess();
    const auto left = LinksAreMutual(node->GetLeftChild());
    return left ? LinksAreMutual(node->GetRightChild()) : left;
}

testing::AssertionResult TreesAreLinkedMutually(ReliefPatch& patch) {
    for (const int side : {0, 1}) { // tree B, then tree A
        map::EdgeTriangles roots;
        patch.GetEdgeTriangles(side, roots);
        for (const map::TriangleNode* root : {roots.Relief, roots.Water}) {
            const auto result = LinksAreMutual(root);
            if (!result) return result;
        }
    }
    return testing::AssertionSuccess();
}

TEST(Tessellation, FlatGroundSplitsEachRootOnce) {
    ScopedMapParameters defaults;
    const auto patch = MakePatch(0, 0, Flat);
    patch->ComputeVariance();
    for (int j = 0; j <= kLast; ++j) {
        for (int i = 0; i <= kLast; ++i)
            ASSERT_EQ(patch->GetHeightMap().GetVariance(i, j), 0);
    }
    EXPECT_FALSE(patch->HasOcean());
    patch->ClearDirty(~0u);
    patch->Tessellate(0, 64.0f);
    EXPECT_EQ(patch->GetDirty() & ReliefPatch::MeshDirty, ReliefPatch::MeshDirty);
    const auto relief = patch->GetLeafTriangles(Tree::Relief);
    ASSERT_EQ(relief.size(), 4u);
    // The two roots' children meet at the centre sample.
    for (const auto& t : relief) {
        EXPECT_EQ(t.Apex[0], kLast / 2);
        EXPECT_EQ(t.Apex[1], kLast / 2);
    }
    EXPECT_EQ(patch->GetLeafTriangles(Tree::Water).size(), 4u);
    EXPECT_TRUE(TreesAreLinkedMutually(*patch));
}

TEST(Tessellation, VarianceIsTheErrorInTenthsOfAMetreClampedAt255) {
    ScopedMapParameters defaults;
    const struct {
        float spike;
        int variance;
    } cases[] = {{2.0f, 20}, {20.0f, 200}, {25.6f, 255}, {60.0f, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spike);
        // A spike at the centre, the midpoint of both roots' hypotenuse.
        const auto patch = MakePatch(0, 0, [&](int i, int j) {
            return i == kLast / 2 && j == kLast / 2 ? 10.0f + c.spike : 10.0f;
        });
        patch->ComputeVariance();
        EXPECT_NEAR(patch->GetHeightMap().GetVariance(kLast / 2, kLast / 2), c.variance, 1);
        // The threshold 255 keeps only the forced first split; 0 refines around the spike.
        patch->Tessellate(255, 0.0f);
        EXPECT_EQ(patch->GetLeafTriangles(Tree::Relief).size(), 4u);
        patch->Tessellate(0, 0.0f);
        EXPECT_GT(patch->GetLeafTriangles(Tree::Relief).size(), 4u);
    }
}

TEST(Tessellation, GroundAboveTheSeaHasNoOcean) {
    ScopedMapParameters defaults;
    const auto patch = MakePatch(0, 0, [](int i, int j) { return 5.0f + 0.3f * i + 0.1f * j * j; });
    patch->ComputeVariance();
    EXPECT_FALSE(patch->HasOcean());
    patch->Tessellate(0, 0.0f);
    EXPECT_GT(patch->GetLeafTriangles(Tree::Relief).size(), 4u);
    // Shallow ground still asks the water surface to follow it; nothing of it is drawn.
    EXPECT_GE(patch->GetLeafTriangles(Tree::Water).size(), 4u);
}

TEST(Tessellation, WaterSplitsAroundOneSampleUnderTheSea) {
    ScopedMapParameters defaults;
    const auto patch =
        MakePatch(0, 0, [](int i, int j) { return i == 8 && j == 8 ? -1.0f : 5.0f; });
    patch->ComputeVariance();
    EXPECT_TRUE(patch->HasOcean());
    patch->Tessellate(255, 0.0f);
    EXPECT_EQ(patch->GetLeafTriangles(Tree::Relief).size(), 4u);
    const auto water = patch->GetLeafTriangles(Tree::Water);
    EXPECT_GT(water.size(), 4u);
    bool touches = false;
    int far = 0;
    for (const auto& t : water) {
        for (const int* c : {t.Left, t.Apex, t.Right})
            touches = touches || (c[0] == 8 && c[1] == 8);
        // Triangles in the far half of the patch stay large.
        if (std::min({t.Left[0], t.Apex[0], t.Right[0]}) >= 16 &&
            std::min({t.Left[1], t.Apex[1], t.Right[1]}) >= 16) {
            ++far;
        }
    }
    EXPECT_TRUE(touches) << "the sample under the sea is a corner of the water surface";
    EXPECT_LE(far, 2);
    EXPECT_TRUE(HasNoTJunction(WorldTriangles(*patch, 0, 0, Tree::Water)));
}

TEST(Tessellation, WaterFlagsCannotSplitBelowTheGrid) {
    ScopedMapParameters defaults;
    const auto patch = MakePatch(0, 0, Flat);
    // Flags as a damaged file could hold them: everywhere, even where no triangle of the
    // grid has its midpoint.
    for (int j = -1; j <= kLast + 1; ++j) {
        for (int i = -1; i <= kLast + 1; ++i)
            patch->GetHeightMap().SetWaterSplit(i, j, true);
    }
    patch->Tessellate(255, 0.0f);
    const auto water = patch->GetLeafTriangles(Tree::Water);
    for (const auto& t : water) {
        ASSERT_LE(std::abs(t.Left[0] - t.Right[0]) + std::abs(t.Left[1] - t.Right[1]), 2);
    }
    EXPECT_TRUE(HasNoTJunction(WorldTriangles(*patch, 0, 0, Tree::Water)));
}

// Four patches in a 2 x 2 block with random ground, their shared edges copied over.
struct Block {
    std::unique_ptr<ReliefPatch> patches[4]; // (0,0), (1,0), (0,1), (1,1)
    static constexpr int kX[4] = {0, 1, 0, 1};
    static constexpr int kZ[4] = {0, 0, 1, 1};

    explicit Block(unsigned seed) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> bump(-3.0f, 3.0f);
        for (int p = 0; p < 4; ++p) {
            std::vector<float> noise(35 * 35);
            for (float& n : noise)
                n = bump(random);
            patches[p] = MakePatch(kX[p], kZ[p], [&](int i, int j) {
                const float x = static_cast<float>(kX[p] * kLast + i);
                const float z = static_cast<float>(kZ[p] * kLast + j);
                return 8.0f * std::sin(x * 0.11f) * std::cos(z * 0.07f) +
                       noise[(j + 1) * 35 + (i + 1)];
            });
        }
        // Neighbour slots: 0 +z, 1 -z, 2 -x, 3 +x; edge-height sides: 2 -z, 3 -x.
        patches[0]->SetNeighbour(3, patches[1].get());
        patches[0]->SetNeighbour(0, patches[2].get());
        patches[1]->SetNeighbour(0, patches[3].get());
        patches[2]->SetNeighbour(3, patches[3].get());
        EXPECT_TRUE(patches[1]->CopyEdgeHeights(patches[0].get(), 3));
        EXPECT_TRUE(patches[2]->CopyEdgeHeights(patches[0].get(), 2));
        EXPECT_TRUE(patches[3]->CopyEdgeHeights(patches[1].get(), 2));
        EXPECT_TRUE(patches[3]->CopyEdgeHeights(patches[2].get(), 3));
        for (auto& patch : patches)
            patch->ComputeVariance();
    }

    std::vector<std::array<Point, 3>> Triangles(Tree tree) const {
        std::vector<std::array<Point, 3>> all;
        for (int p = 0; p < 4; ++p) {
            if (patches[p] == nullptr) continue;
            const auto some = WorldTriangles(*patches[p], kX[p], kZ[p], tree);
            all.insert(all.end(), some.begin(), some.end());
        }
        return all;
    }
};

// The relief vertices of a patch that lie on a line x = c (alongX false) or z = c, by their
// other coordinate, with their heights.
std::map<float, float> VerticesOnLine(const ReliefPatch& patch, bool alongX, float c) {
    std::map<float, float> out;
    const geometry::VertexBuffer& vertices = patch.GetRelief().GetVertexBuffer();
    for (std::uint32_t v = 0; v < vertices.GetSize(); ++v) {
        const math::vec3 p = vertices.GetPosition(v);
        if ((alongX ? p.z : p.x) == c) out[alongX ? p.x : p.z] = p.y;
    }
    return out;
}

// Every relief vertex on an edge between two patches is a vertex of both, at one height.
testing::AssertionResult MeshesMeet(const Block& block) {
    const struct {
        int a, b;
        bool alongX;
    } edges[] = {{0, 1, false}, {2, 3, false}, {0, 2, true}, {1, 3, true}};
    for (const auto& e : edges) {
        const auto one = VerticesOnLine(*block.patches[e.a], e.alongX, 128.0f);
        const auto other = VerticesOnLine(*block.patches[e.b], e.alongX, 128.0f);
        if (one.size() < 2 || one != other) {
            return testing::AssertionFailure()
                   << "patches " << e.a << " and " << e.b << ": " << one.size() << " and "
                   << other.size() << " vertices on their edge";
        }
    }
    return testing::AssertionSuccess();
}

bool SameMeshes(const Block& a, const Block& b) {
    for (int p = 0; p < 4; ++p) {
        for (const auto meshes : {&ReliefPatch::GetRelief, &ReliefPatch::GetWater}) {
            const geometry::Mesh& x = (a.patches[p].get()->*meshes)();
            const geometry::Mesh& y = (b.patches[p].get()->*meshes)();
            const auto& vx = x.GetVertexBuffer();
            const auto& vy = y.GetVertexBuffer();
            if (vx.GetSize() != vy.GetSize() ||
                x.GetIndexBuffer().GetSize() != y.GetIndexBuffer().GetSize() ||
                std::memcmp(vx.GetData(), vy.GetData(), vx.GetSize() * vx.GetStride()) != 0 ||
                std::memcmp(x.GetIndexBuffer().GetData(), y.GetIndexBuffer().GetData(),
                            x.GetIndexBuffer().GetSize() * 2) != 0) {
                return false;
            }
        }
    }
    return true;
}

TEST(Tessellation, CopiedEdgesMatchTheirNeighbours) {
    ScopedMapParameters defaults;
    Block block(3);
    std::vector<float> west, east;
    block.patches[0]->GetEdgeHeights(1, west); // its +x edge
    block.patches[1]->GetEdgeHeights(3, east); // the -x edge beside it
    EXPECT_EQ(west, east);
    EXPECT_FALSE(block.patches[0]->CopyEdgeHeights(nullptr, 1));
}

TEST(Tessellation, NeighboursTessellatedInEveryOrderMeetWithoutTJunctions) {
    ScopedMapParameters defaults;
    std::array<int, 4> order = {0, 1, 2, 3};
    int orders = 0;
    do {
        for (const std::uint8_t threshold : {0, 6, 30}) {
            SCOPED_TRACE(testing::Message() << "order " << order[0] << order[1] << order[2]
                                            << order[3] << ", threshold " << int(threshold));
            const unsigned seed = 100 + orders;
            Block block(seed);
            for (int p : order)
                block.patches[p]->Tessellate(threshold, 0.0f);
            const auto relief = block.Triangles(Tree::Relief);
            ASSERT_TRUE(HasNoTJunction(relief));
            ASSERT_TRUE(HasNoTJunction(block.Triangles(Tree::Water)));
            for (auto& patch : block.patches)
                ASSERT_TRUE(TreesAreLinkedMutually(*patch));

            // Tessellating again, in the other direction, keeps the edges closed.
            for (auto p = order.rbegin(); p != order.rend(); ++p)
                block.patches[*p]->Tessellate(threshold, 0.0f);
            ASSERT_TRUE(HasNoTJunction(block.Triangles(Tree::Relief)));
            // Splits forced into a neighbour marked it for a new mesh: every patch builds.
            for (auto& patch : block.patches) {
                ASSERT_NE(patch->GetDirty() & ReliefPatch::MeshDirty, 0u);
                patch->BuildMesh();
            }
            ASSERT_TRUE(MeshesMeet(block));

            // The same heights in the same order give the same triangles.
            Block again(seed);
            for (int p : order)
                again.patches[p]->Tessellate(threshold, 0.0f);
            for (auto p = order.rbegin(); p != order.rend(); ++p)
                again.patches[*p]->Tessellate(threshold, 0.0f);
            for (auto& patch : again.patches)
                patch->BuildMesh();
            ASSERT_TRUE(SameMeshes(block, again));
            for (int p = 0; p < 4; ++p) {
                ASSERT_EQ(again.patches[p]->GetLeafTriangles(Tree::Relief).size(),
                          block.patches[p]->GetLeafTriangles(Tree::Relief).size());
            }
            ASSERT_EQ(again.Triangles(Tree::Relief).size(), block.Triangles(Tree::Relief).size());
            const auto a = again.Triangles(Tree::Relief);
            const auto b = block.Triangles(Tree::Relief);
            for (std::size_t k = 0; k < a.size(); ++k) {
                for (int c = 0; c < 3; ++c)
                    ASSERT_TRUE(a[k][c] == b[k][c]);
            }
        }
        ++orders;
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(orders, 24);
}

TEST(Tessellation, ADeletedPatchLeavesNoTriangleLinkedToIt) {
    ScopedMapParameters defaults;
    for (int gone = 0; gone < 4; ++gone) {
        SCOPED_TRACE(gone);
        Block block(42);
        for (auto& patch : block.patches)
            patch->Tessellate(0, 0.0f);
        block.patches[gone].reset();
        for (auto& patch : block.patches) {
            if (patch == nullptr) continue;
            ASSERT_TRUE(TreesAreLinkedMutually(*patch));
            for (int side = 0; side < 4; ++side)
                ASSERT_NE(patch->GetNeighbour(side),
                          nullptr == patch.get() ? nullptr : patch.get());
        }
        // The others go on splitting and re-tessellating; nothing reaches the deleted trees.
        for (auto& patch : block.patches) {
            if (patch != nullptr) patch->Tessellate(0, 0.0f);
        }
        EXPECT_TRUE(HasNoTJunction(block.Triangles(Tree::Relief)));
    }
}

} // namespace
