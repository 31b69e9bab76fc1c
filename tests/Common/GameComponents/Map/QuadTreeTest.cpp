// The quad tree: the leaf order the map files rely on, point lookup, the shape queries, the
// vertical extents, and the neighbour side conversions.
#include "Common/GameComponents/Map/QuadTree.h"

#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/GameComponents/Map/PatchSides.h"

namespace {

struct TestLeaf {
    math::box Box;
    int Tag = 0;
};

using LeafTree = quadtree::QuadTree<TestLeaf>;

// The map's box: MapSize wide, 200 m high.
math::box MapBox(float mapSize) {
    return math::box(math::vec3(0.0f, 0.0f, 0.0f), math::vec3(mapSize / 2, 100.0f, mapSize / 2));
}

LeafTree PatchTree(float mapSize = 1024.0f, float leafSize = 128.0f) {
    LeafTree tree;
    tree.Build(MapBox(mapSize), leafSize, TestLeaf{});
    return tree;
}

void ExpectSquare(const TestLeaf* leaf, float x0, float x1, float z0, float z1) {
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->Box.GetMin().x, x0);
    EXPECT_EQ(leaf->Box.GetMax().x, x1);
    EXPECT_EQ(leaf->Box.GetMin().z, z0);
    EXPECT_EQ(leaf->Box.GetMax().z, z1);
}

TEST(QuadTree, CountsAndOrdersTheLeavesOfTheMapFiles) {
    LeafTree patches = PatchTree();
    EXPECT_EQ(patches.GetFirstLeaf(), 21);
    EXPECT_EQ(patches.GetNodeCount(), 21);
    EXPECT_EQ(patches.GetLeafCount(), 64);
    // Quadrant 0 (low x, high z) of quadrant 0 of quadrant 0.
    ExpectSquare(&patches.GetLeaf(0), -512, -384, 384, 512);
    ExpectSquare(&patches.GetLeaf(1), -384, -256, 384, 512);
    ExpectSquare(&patches.GetLeaf(2), -512, -384, 256, 384);
    ExpectSquare(&patches.GetLeaf(4), -256, -128, 384, 512);
    ExpectSquare(&patches.GetLeaf(16), 0, 128, 384, 512);
    ExpectSquare(&patches.GetLeaf(63), 384, 512, -512, -384);
    for (const TestLeaf& leaf : patches.GetLeaves())
        EXPECT_EQ(leaf.Box.Size.y, 100.0f) << "full height until the extents are computed";

    LeafTree objects = PatchTree(1024.0f, 32.0f);
    EXPECT_EQ(objects.GetFirstLeaf(), 341);
    EXPECT_EQ(objects.GetLeafCount(), 1024);
    ExpectSquare(&objects.GetLeaf(0), -512, -480, 480, 512);

    LeafTree single = PatchTree(128.0f, 128.0f);
    EXPECT_EQ(single.GetFirstLeaf(), 0);
    ASSERT_EQ(single.GetLeafCount(), 1);
    EXPECT_EQ(single.FindLeaf(10.0f, -10.0f), &single.GetLeaf(0));
}

TEST(QuadTree, EveryFourLeavesAreTheQuadrantsOfOneParent) {
    LeafTree tree = PatchTree(4096.0f, 128.0f);
    ASSERT_EQ(tree.GetLeafCount(), 1024);
    for (int i = 0; i < tree.GetNodeCount() + tree.GetLeafCount(); ++i) {
        if (i == 0) continue;
        const math::box& node = tree.GetNodeBox(i);
        const math::box& parent = tree.GetNodeBox((i - 1) / 4);
        const int k = (i - 1) % 4;
        EXPECT_EQ(node.Size.x, parent.Size.x / 2) << i;
        EXPECT_EQ(node.Origin.x < parent.Origin.x, k == 0 || k == 2) << i;
        EXPECT_EQ(node.Origin.z > parent.Origin.z, k == 0 || k == 1) << i;
    }
}

TEST(QuadTree, FindLeafGivesTheFirstQuadrantInChildOrder) {
    LeafTree tree = PatchTree();
    // The centre belongs to all four middle leaves; quadrant 0 wins at every level.
    ExpectSquare(tree.FindLeaf(0.0f, 0.0f), -128, 0, 0, 128);
    ExpectSquare(tree.FindLeaf(-384.0f, 448.0f), -512, -384, 384, 512);
    ExpectSquare(tree.FindLeaf(512.0f, -512.0f), 384, 512, -512, -384);
    ExpectSquare(tree.FindLeaf(-512.0f, 512.0f), -512, -384, 384, 512);
    ExpectSquare(tree.FindLeaf(100.0f, -300.0f), 0, 128, -384, -256);

    // Outside the map: nothing, and the next lookup does not answer from the old leaf.
    ASSERT_NE(tree.FindLeaf(500.0f, 500.0f), nullptr);
    EXPECT_EQ(tree.FindLeaf(512.5f, 500.0f), nullptr);
    EXPECT_EQ(tree.FindLeaf(500.0f, -600.0f), nullptr);
    ExpectSquare(tree.FindLeaf(-500.0f, -500.0f), -512, -384, -512, -384);
}

TEST(QuadTree, FindLeafAgreesWithTheLeafBoxesAlongAWalk) {
    LeafTree tree = PatchTree(2048.0f, 128.0f);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> step(-40.0f, 40.0f);
    float x = 0.3f, z = 0.7f;
    for (int n = 0; n < 2000; ++n) {
        x = std::fmin(1023.0f, std::fmax(-1023.0f, x + step(random)));
        z = std::fmin(1023.0f, std::fmax(-1023.0f, z + step(random)));
        const TestLeaf* found = tree.FindLeaf(x, z);
        ASSERT_NE(found, nullptr);
        const math::vec3 min = found->Box.GetMin(), max = found->Box.GetMax();
        ASSERT_TRUE(x >= min.x && x <= max.x && z >= min.z && z <= max.z) << x << ", " << z;
    }
}

// A query returns exactly the leaves whose boxes pass its test, in leaf order. Returns whether
// the answer was a part of the tree, neither nothing nor everything.
bool ExpectQueryMatchesLeafTests(LeafTree& tree,
                                 const std::function<void(LeafTree::LeafList&)>& query,
                                 const std::function<bool(const math::box&)>& test) {
    LeafTree::LeafList found;
    found.PushBack(nullptr); // emptied by the query
    query(found);
    EXPECT_GE(found.Capacity(), LeafTree::kReservedLeaves);
    std::vector<const TestLeaf*> expected;
    for (const TestLeaf& leaf : tree.GetLeaves()) {
        if (test(leaf.Box)) expected.push_back(&leaf);
    }
    EXPECT_EQ(std::vector<const TestLeaf*>(found.begin(), found.end()), expected);
    return !expected.empty() && expected.size() < tree.GetLeaves().size();
}

TEST(QuadTree, ShapeQueriesReturnThePassingLeavesInLeafOrder) {
    LeafTree tree = PatchTree();
    std::mt19937 random(11);
    std::uniform_real_distribution<float> coordinate(-700.0f, 700.0f);
    std::uniform_real_distribution<float> extent(0.0f, 300.0f);
    int partial = 0;
    for (int n = 0; n < 50; ++n) {
        SCOPED_TRACE(n);
        const math::vec3 a(coordinate(random), coordinate(random) / 4, coordinate(random));
        const math::vec3 b(coordinate(random), coordinate(random) / 4, coordinate(random));
        const float r = extent(random);
        partial += ExpectQueryMatchesLeafTests(
            tree, [&](LeafTree::LeafList& out) { tree.Query(a, r, out); },
            [&](const math::box& box) { return box.OverlapsSphere(a, r); });
        const math::box shape(a, math::vec3(r, r / 2, extent(random)));
        partial += ExpectQueryMatchesLeafTests(
            tree, [&](LeafTree::LeafList& out) { tree.QueryBox(shape, out); },
            [&](const math::box& box) { return box.Overlaps(shape); });
        math::mat4x4 placement;
        placement.RotationAxis(math::vec3::UNIT_Y, r / 100.0f);
        placement.SetTranslation(b);
        partial += ExpectQueryMatchesLeafTests(
            tree, [&](LeafTree::LeafList& out) { tree.QueryOrientedBox(shape, placement, out); },
            [&](const math::box& box) { return box.OverlapsTransformed(shape, placement); });
        const math::ray ray = math::ray::FromDirection(a, b - a);
        partial += ExpectQueryMatchesLeafTests(
            tree, [&](LeafTree::LeafList& out) { tree.QueryRay(ray, out); },
            [&](const math::box& box) { return box.OverlapsRay(ray); });
        partial += ExpectQueryMatchesLeafTests(
            tree, [&](LeafTree::LeafList& out) { tree.QuerySegment(a, b, out); },
            [&](const math::box& box) { return box.OverlapsSegment(a, b); });
    }
    EXPECT_GT(partial, 100) << "the shapes should mostly cut the map";
}

void SetLeafRange(TestLeaf& leaf, float low, float high) {
    leaf.Box.Origin.y = (low + high) / 2;
    leaf.Box.Size.y = (high - low) / 2;
}

// The leaves a walk from the root finds: every node on the way passes the test.
void WalkFromTheRoot(const LeafTree& tree, int node,
                     const std::function<bool(const math::box&)>& test,
                     std::vector<const TestLeaf*>& out) {
    if (!test(tree.GetNodeBox(node))) return;
    if (node >= tree.GetFirstLeaf()) {
        out.push_back(&tree.GetLeaf(node - tree.GetFirstLeaf()));
        return;
    }
    for (int k = 1; k <= 4; ++k)
        WalkFromTheRoot(tree, 4 * node + k, test, out);
}

// Sphere and box queries start below the root for small shapes; they must find what the walk
// from the root finds, in its order: shapes on and beside node edges, leaves standing above
// or below ancestors that were never told (so that an ancestor's test fails where the leaf's
// passes), negative, zero, huge and NaN sizes, shapes off the map.
TEST(QuadTree, SmallShapesFindWhatAWalkFromTheRootFinds) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int partial = 0;
    for (const float leafSize : {32.0f, 128.0f, 1024.0f}) {
        LeafTree tree = PatchTree(1024.0f, leafSize);
        for (TestLeaf& leaf : tree.GetLeaves())
            SetLeafRange(leaf, -5.0f * unit(random), 5.0f * unit(random));
        tree.ComputeHeights();
        // Some leaves rise above their ancestors unannounced, some with their ancestors told.
        for (int i = 0; i < tree.GetLeafCount(); i += 3) {
            SetLeafRange(tree.GetLeaf(i), 40.0f, 60.0f);
            if (i % 2 == 0) tree.PropagateHeight(tree.GetFirstLeaf() + i);
        }
        const float steps[] = {0.0f, 1.0e-6f, -1.0e-6f, 1.0e-5f, 1.0e-3f, -1.0e-3f, 0.5f};
        const float sizes[] = {0.0f, 0.5f, 3.0f, 16.0f, 40.0f, -2.0f, 1.0e30f, nan};
        const float heights[] = {0.0f, 50.0f, 30.0f, 200.0f, nan};
        for (int n = 0; n < 2000; ++n) {
            SCOPED_TRACE(n);
            // Near a node edge: a multiple of the leaf size, or of a smaller step, off by a
            // little; sometimes off the map.
            const auto coordinate = [&] {
                const float grid = unit(random) < 0.5f ? leafSize : 8.0f;
                const int line = static_cast<int>(unit(random) * 1200.0f / grid) -
                                 static_cast<int>(600.0f / grid);
                return grid * static_cast<float>(line) + steps[random() % std::size(steps)];
            };
            const float size = sizes[random() % std::size(sizes)];
            const math::vec3 centre(coordinate(), heights[random() % std::size(heights)],
                                    coordinate());
            const math::box shape(centre, math::vec3(size, 1.0f, n % 5 == 0 ? -size : size));
            for (int query = 0; query < 2; ++query) {
                const std::function<bool(const math::box&)> test =
                    query == 0 ? std::function<bool(const math::box&)>([&](const math::box& b) {
                        return b.OverlapsSphere(centre, size);
                    })
                               : [&](const math::box& b) { return b.Overlaps(shape); };
                LeafTree::LeafList found;
                if (query == 0) {
                    tree.Query(centre, size, found);
                } else {
                    tree.QueryBox(shape, found);
                }
                std::vector<const TestLeaf*> expected;
                WalkFromTheRoot(tree, 0, test, expected);
                ASSERT_EQ(std::vector<const TestLeaf*>(found.begin(), found.end()), expected)
                    << "query " << query << " at " << centre.x << ", " << centre.y << ", "
                    << centre.z << " size " << size << " leaves of " << leafSize;
                partial += !expected.empty() && expected.size() < tree.GetLeaves().size();
            }
        }
    }
    EXPECT_GT(partial, 1500) << "many shapes should find a part of the tree";
}

TEST(QuadTree, FrustumQueryKeepsTheLeavesInView) {
    LeafTree tree = PatchTree();
    math::frustrum view;
    view.ZFar = 400.0f;
    // Looking along +x from the west edge, level.
    view.Update(math::vec3(-500.0f, 10.0f, 0.0f), math::vec3::UNIT_X, math::vec3::UNIT_Y,
                math::vec3::NEG_UNIT_Z);
    LeafTree::LeafList found;
    tree.QueryFrustum(view, found);
    ASSERT_FALSE(found.Empty());
    for (const TestLeaf* leaf : found) {
        EXPECT_TRUE(view.OverlapsBox(leaf->Box));
        EXPECT_LT(leaf->Box.GetMin().x, -100.0f);
    }
    ExpectQueryMatchesLeafTests(
        tree, [&](LeafTree::LeafList& out) { tree.QueryFrustum(view, out); },
        [&](const math::box& box) { return view.OverlapsBox(box); });
}

TEST(QuadTree, ShapesMissingTheRootFindNothing) {
    LeafTree tree = PatchTree();
    LeafTree::LeafList found;
    tree.Query(math::vec3(2000.0f, 0.0f, 0.0f), 10.0f, found);
    EXPECT_TRUE(found.Empty());
    tree.QueryBox(math::box(math::vec3(0.0f, 500.0f, 0.0f), math::vec3(10, 10, 10)), found);
    EXPECT_TRUE(found.Empty());
    tree.QuerySegment(math::vec3(-600, 0, -600), math::vec3(-600, 0, 600), found);
    EXPECT_TRUE(found.Empty());
    tree.QueryRay(math::ray::FromDirection(math::vec3(0, 300, 0), math::vec3(0, 1, 0)), found);
    EXPECT_TRUE(found.Empty());

    LeafTree empty;
    empty.Query(math::vec3(), 10.0f, found);
    EXPECT_TRUE(found.Empty());
    EXPECT_EQ(empty.FindLeaf(0.0f, 0.0f), nullptr);
}

void ExpectRange(const math::box& box, float low, float high) {
    EXPECT_FLOAT_EQ(box.Origin.y - box.Size.y, low);
    EXPECT_FLOAT_EQ(box.Origin.y + box.Size.y, high);
}

TEST(QuadTree, HeightsRiseFromTheLeavesAndPropagationStopsEarly) {
    LeafTree tree = PatchTree(); // root 0, nodes 1..4, 5..20, leaves 21..84
    for (int i = 0; i < 64; ++i)
        SetLeafRange(tree.GetLeaf(i), -1.0f - i % 5, 1.0f + i % 7);
    tree.ComputeHeights();
    ExpectRange(tree.GetNodeBox(0), -5.0f, 7.0f);
    ExpectRange(tree.GetNodeBox(5), -4.0f, 4.0f); // leaves 0..3
    ExpectRange(tree.GetNodeBox(1), -5.0f, 7.0f); // leaves 0..15

    // Leaf 1 (node 22, parent 5, grandparent 1) rises within its parent: nothing moves.
    SetLeafRange(tree.GetLeaf(1), -2.0f, 3.5f);
    tree.PropagateHeight(22);
    ExpectRange(tree.GetNodeBox(5), -4.0f, 4.0f);

    // Above the parent but within the grandparent: the parent follows, the rest stays.
    SetLeafRange(tree.GetLeaf(1), -2.0f, 6.0f);
    tree.PropagateHeight(22);
    ExpectRange(tree.GetNodeBox(5), -4.0f, 6.0f);
    ExpectRange(tree.GetNodeBox(1), -5.0f, 7.0f);

    // Above everything: every ancestor widens, the root included.
    SetLeafRange(tree.GetLeaf(1), -2.0f, 50.0f);
    tree.PropagateHeight(22);
    ExpectRange(tree.GetNodeBox(5), -4.0f, 50.0f);
    ExpectRange(tree.GetNodeBox(1), -5.0f, 50.0f);
    ExpectRange(tree.GetNodeBox(0), -5.0f, 50.0f);

    // A parent that no longer covers a child below takes the children's range exactly,
    // narrowing its top too.
    for (int leaf = 0; leaf < 4; ++leaf)
        SetLeafRange(tree.GetLeaf(leaf), -30.0f, 1.0f);
    tree.PropagateHeight(21);
    ExpectRange(tree.GetNodeBox(5), -30.0f, 1.0f);
}

TEST(QuadTree, NeighbourLeavesAreNullAtTheMapEdge) {
    LeafTree tree = PatchTree();
    const auto corner = tree.GetNeighbourLeaves(tree.GetLeaf(0)); // x -512..-384, z 384..512
    EXPECT_EQ(corner[0], nullptr);                                // +z
    ExpectSquare(corner[1], -384, -256, 384, 512);                // +x
    ExpectSquare(corner[2], -512, -384, 256, 384);                // -z
    EXPECT_EQ(corner[3], nullptr);                                // -x

    const auto inner = tree.GetNeighbourLeaves(*tree.FindLeaf(64.0f, 64.0f)); // x 0..128, z 0..128
    ExpectSquare(inner[0], 0, 128, 128, 256);
    ExpectSquare(inner[1], 128, 256, 0, 128);
    ExpectSquare(inner[2], 0, 128, -128, 0);
    ExpectSquare(inner[3], -128, 0, 0, 128);

    const auto far = tree.GetNeighbourLeaves(tree.GetLeaf(63));
    EXPECT_EQ(far[1], nullptr);
    EXPECT_EQ(far[2], nullptr);
}

TEST(QuadTree, ClearForgetsEverything) {
    LeafTree tree = PatchTree();
    ASSERT_NE(tree.FindLeaf(1.0f, 1.0f), nullptr);
    tree.Clear();
    EXPECT_EQ(tree.GetLeafCount(), 0);
    EXPECT_EQ(tree.GetNodeCount(), 0);
    EXPECT_EQ(tree.FindLeaf(1.0f, 1.0f), nullptr);
}

TEST(PatchSides, TreeSidesMapToPatchSlotsAndSlotsToTheirOpposites) {
    const int neighbourOrder[][2] = {{0, 0}, {1, 3}, {2, 1}, {3, 2}, {4, 4}, {-1, 4}, {9, 4}};
    for (const auto& c : neighbourOrder)
        EXPECT_EQ(map::GetNeighbourOrder(c[0]), c[1]) << c[0];
    const int opposite[][2] = {{0, 1}, {1, 0}, {2, 3}, {3, 2}, {4, 4}, {-1, 4}};
    for (const auto& c : opposite)
        EXPECT_EQ(map::GetOppositeNeighbour(c[0]), c[1]) << c[0];
    const int oppositeEdge[][2] = {{0, 2}, {1, 3}, {2, 0}, {3, 1}, {4, 4}, {-1, 4}};
    for (const auto& c : oppositeEdge)
        EXPECT_EQ(map::GetOppositeEdge(c[0]), c[1]) << c[0];
    // A tree side and the slot it maps to name the same edge: +z, +x, -z, -x against slots
    // 0 +z, 3 +x, 1 -z, 2 -x.
}

} // namespace
