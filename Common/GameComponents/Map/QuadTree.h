#pragma once
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Containers/PodVector.h"
#include "Common/BaseComponents/Math/Box.h"
#include "Common/BaseComponents/Math/Frustrum.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Ray.h"

namespace quadtree {

// A complete quad tree over a square: every inner node has four children, all leaves lie at
// one depth, and nodes are numbered rather than linked. The root is node 0 and the children of
// node n are 4n+1 .. 4n+4, child k covering quadrant k (0 low x high z, 1 high x high z,
// 2 low x low z, 3 high x low z); node i >= the inner count is leaf i - that count. The leaf
// order that follows is the leaf index of the map files.
//
// L is a leaf type whose member Box (a math::box) is the leaf's square and vertical extent.
// The tree keeps every node's box, the leaves' included, in one array by node number, so that
// a query reads 24 bytes a node rather than the leaf records. A leaf's copy is taken from the
// leaf when the tree is told that the leaf changed (PropagateHeight, ComputeHeights,
// SyncLeafBoxes); queries see the leaf as it was then.
template <class L>
class QuadTree {
public:
    using LeafList = common::PodVector<L*>;
    // Queries reserve this many leaves: a view or a footprint rarely touches more.
    static constexpr std::size_t kReservedLeaves = 256;
    // Node numbers are 32-bit.
    static constexpr std::size_t kMaxLeaves = std::size_t(1) << 28;

    // Cuts the box's square into leaves at least leafSize wide (up to twice that when the
    // edge is not leafSize times a power of two), every leaf a copy of prototype.
    void Build(const math::box& box, float leafSize, const L& prototype) {
        Clear();
        if (!(leafSize > 0.0f) || !std::isfinite(box.Size.x)) {
            throw COMMON_FAILURE(L"Invalid quad tree leaf size %f") % leafSize;
        }
        std::size_t inner = 0;
        std::size_t leaves = 1;
        for (float w = 2.0f * box.Size.x; w > leafSize + math::EPSILON; w *= 0.5f) {
            inner += leaves;
            leaves *= 4;
            if (leaves > kMaxLeaves) {
                throw COMMON_FAILURE(L"Quad tree of leaf size %f too large") % leafSize;
            }
        }
        boxes_.resize(inner + leaves);
        leaves_.assign(leaves, prototype);
        firstLeaf_ = static_cast<std::int32_t>(inner);
        AssignBoxes(0, box.Origin - box.Size, box.Origin + box.Size);
    }

    void Clear() {
        boxes_.clear();
        boxes_.shrink_to_fit();
        leaves_.clear();
        leaves_.shrink_to_fit();
        firstLeaf_ = 0;
        lastFound_ = nullptr;
    }

    // The leaf whose square holds (x, z), bounds included; on a shared edge the first in
    // child order wins. Null outside the tree. Runs of nearby points ask the last leaf first.
    L* FindLeaf(float x, float z) {
        if (lastFound_ != nullptr && ContainsXZ(lastFound_->Box, x, z)) return lastFound_;
        lastFound_ = leaves_.empty() ? nullptr : FindFrom(0, x, z);
        return lastFound_;
    }

    // The leaves whose boxes meet the shape, in the order of a walk from the root through the
    // children 0..3; out is emptied first.
    void Query(const math::vec3& centre, float radius, LeafList& out) {
        const float reach = std::fabs(radius);
        CollectWithin(out, math::box(centre, math::vec3(reach, reach, reach)),
                      [&](const math::box& b) { return b.OverlapsSphere(centre, radius); });
    }
    void QueryBox(const math::box& shape, LeafList& out) {
        CollectWithin(out, shape, [&](const math::box& b) { return b.Overlaps(shape); });
    }
    void QueryOrientedBox(const math::box& shape, const math::mat4x4& transform, LeafList& out) {
        Collect(out, [&](const math::box& b) { return b.OverlapsTransformed(shape, transform); });
    }
    void QueryRay(const math::ray& r, LeafList& out) {
        Collect(out, [&](const math::box& b) { return b.OverlapsRay(r); });
    }
    void QuerySegment(const math::vec3& start, const math::vec3& end, LeafList& out) {
        Collect(out, [&](const math::box& b) { return b.OverlapsSegment(start, end); });
    }
    void QueryFrustum(const math::frustrum& f, LeafList& out) {
        Collect(out, [&](const math::box& b) { return f.OverlapsBox(b); });
    }

    // The vertical extent of every inner node from its children, bottom up, after taking every
    // leaf's box.
    void ComputeHeights() {
        SyncLeafBoxes();
        if (!leaves_.empty()) ComputeHeight(0);
    }

    // Takes every leaf's box as it stands, leaving the inner nodes as they are.
    void SyncLeafBoxes() {
        for (std::size_t i = 0; i < leaves_.size(); ++i)
            boxes_[static_cast<std::size_t>(firstLeaf_) + i] = leaves_[i].Box;
    }

    // After the vertical extent of a node changed (for a leaf: of the leaf's box, whose
    // brothers are taken again with it): widens (or narrows) its ancestors' until one already
    // covers its children.
    void PropagateHeight(std::int32_t node) {
        if (node >= firstLeaf_) SyncBrothers(node);
        while (node != 0) {
            const std::int32_t parent = (node - 1) / 4;
            float low = math::MAX_FLOAT;
            float high = -math::MAX_FLOAT;
            ChildrenRange(parent, low, high);
            math::box& p = boxes_[parent];
            if (low >= p.Origin.y - p.Size.y && high <= p.Origin.y + p.Size.y) return;
            SetVerticalRange(p, low, high);
            node = parent;
        }
    }

    // The leaves beside a leaf on the sides 0 (+z), 1 (+x), 2 (-z), 3 (-x); null at the edge.
    std::array<L*, 4> GetNeighbourLeaves(const L& leaf) {
        const math::vec3 c = leaf.Box.Origin;
        const float e = 2.0f * leaf.Box.Size.x;
        return {FindLeaf(c.x, c.z + e), FindLeaf(c.x + e, c.z), FindLeaf(c.x, c.z - e),
                FindLeaf(c.x - e, c.z)};
    }

    std::int32_t GetFirstLeaf() const { return firstLeaf_; }
    std::int32_t GetNodeCount() const { return firstLeaf_; }
    std::int32_t GetLeafCount() const { return static_cast<std::int32_t>(leaves_.size()); }
    std::vector<L>& GetLeaves() { return leaves_; }
    const std::vector<L>& GetLeaves() const { return leaves_; }
    L& GetLeaf(std::int32_t index) { return leaves_[index]; }
    const L& GetLeaf(std::int32_t index) const { return leaves_[index]; }
    std::int32_t GetLeafIndex(const L& leaf) const {
        return static_cast<std::int32_t>(&leaf - leaves_.data());
    }
    // The box of node i as queries test it: an inner node's own, or the leaf's as last taken.
    const math::box& GetNodeBox(std::int32_t i) const { return boxes_[i]; }

private:
    // Room between a shape and the square a query starts from: far above the tests' tolerance
    // and the rounding of node boxes anywhere in the tree.
    static constexpr float kDescentRoomPerSize = 1.0e-5f;
    static constexpr float kDescentRoom = 1.0e-3f;
    static bool ContainsXZ(const math::box& b, float x, float z) {
        return x >= b.Origin.x - b.Size.x && x <= b.Origin.x + b.Size.x &&
               z >= b.Origin.z - b.Size.z && z <= b.Origin.z + b.Size.z;
    }

    static void SetVerticalRange(math::box& b, float low, float high) {
        b.Origin.y = (low + high) / 2.0f;
        b.Size.y = (high - low) / 2.0f;
    }

    // The leaf's box and those of the leaves sharing its parent.
    void SyncBrothers(std::int32_t node) {
        const std::int32_t first = node == 0 ? 0 : 4 * ((node - 1) / 4) + 1;
        const std::int32_t last = node == 0 ? 0 : first + 3;
        for (std::int32_t i = first; i <= last; ++i)
            boxes_[i] = leaves_[i - firstLeaf_].Box;
    }

    void AssignBoxes(std::int32_t node, const math::vec3& min, const math::vec3& max) {
        math::box b;
        b.SetFromCorners(min, max);
        boxes_[node] = b;
        if (node >= firstLeaf_) {
            leaves_[node - firstLeaf_].Box = b;
            return;
        }
        const math::vec3 m = (min + max) * 0.5f;
        const std::int32_t first = 4 * node + 1;
        AssignBoxes(first + 0, math::vec3(min.x, min.y, m.z), math::vec3(m.x, max.y, max.z));
        AssignBoxes(first + 1, math::vec3(m.x, min.y, m.z), math::vec3(max.x, max.y, max.z));
        AssignBoxes(first + 2, math::vec3(min.x, min.y, min.z), math::vec3(m.x, max.y, m.z));
        AssignBoxes(first + 3, math::vec3(m.x, min.y, min.z), math::vec3(max.x, max.y, m.z));
    }

    L* FindFrom(std::int32_t node, float x, float z) {
        if (!ContainsXZ(GetNodeBox(node), x, z)) return nullptr;
        if (node >= firstLeaf_) return &leaves_[node - firstLeaf_];
        for (std::int32_t k = 1; k <= 4; ++k) {
            if (L* found = FindFrom(4 * node + k, x, z)) return found;
        }
        return nullptr;
    }

    template <class Test>
    void Collect(LeafList& out, const Test& test) {
        out.Clear();
        out.Reserve(kReservedLeaves);
        if (!leaves_.empty()) CollectFrom(0, out, test);
    }

    // Collect for a shape that lies within reach (a box that may have negative half sizes).
    // A small shape is looked for from the deepest node whose square holds its reach with room
    // to spare, after testing that node's ancestors: every node off that path lies apart from
    // the shape by more than the tests' tolerance and rounding, so the walk from the root would
    // find nothing there either, and the answer and its order are the same.
    template <class Test>
    void CollectWithin(LeafList& out, const math::box& reach, const Test& test) {
        out.Clear();
        out.Reserve(kReservedLeaves);
        if (leaves_.empty()) return;
        const math::box& root = GetNodeBox(0);
        const float room = kDescentRoomPerSize * std::fabs(root.Size.x) + kDescentRoom;
        const math::vec3 a = reach.GetMin();
        const math::vec3 b = reach.GetMax();
        const float lowX = std::fmin(a.x, b.x) - room;
        const float highX = std::fmax(a.x, b.x) + room;
        const float lowZ = std::fmin(a.z, b.z) - room;
        const float highZ = std::fmax(a.z, b.z) + room;
        std::int32_t node = 0;
        while (node < firstLeaf_) {
            const math::box& here = GetNodeBox(node);
            // The quadrant the reach would lie in: 0 low x high z, 1 high x high z, 2 low x
            // low z, 3 high x low z.
            const std::int32_t quadrant =
                (lowX >= here.Origin.x ? 1 : 0) + (highZ <= here.Origin.z ? 2 : 0);
            const std::int32_t child = 4 * node + 1 + quadrant;
            const math::box& square = GetNodeBox(child);
            const math::vec3 min = square.GetMin();
            const math::vec3 max = square.GetMax();
            if (!(lowX >= min.x && highX <= max.x && lowZ >= min.z && highZ <= max.z)) break;
            if (!test(here)) return;
            node = child;
        }
        CollectFrom(node, out, test);
    }

    template <class Test>
    void CollectFrom(std::int32_t node, LeafList& out, const Test& test) {
        if (!test(GetNodeBox(node))) return;
        if (node >= firstLeaf_) {
            out.PushBack(&leaves_[node - firstLeaf_]);
            return;
        }
        for (std::int32_t k = 1; k <= 4; ++k)
            CollectFrom(4 * node + k, out, test);
    }

    void ChildrenRange(std::int32_t parent, float& low, float& high) const {
        for (std::int32_t k = 1; k <= 4; ++k) {
            const math::box& c = GetNodeBox(4 * parent + k);
            low = std::fmin(low, c.Origin.y - c.Size.y);
            high = std::fmax(high, c.Origin.y + c.Size.y);
        }
    }

    void ComputeHeight(std::int32_t node) {
        if (node >= firstLeaf_) return;
        for (std::int32_t k = 1; k <= 4; ++k)
            ComputeHeight(4 * node + k);
        float low = math::MAX_FLOAT;
        float high = -math::MAX_FLOAT;
        ChildrenRange(node, low, high);
        SetVerticalRange(boxes_[node], low, high);
    }

    // Every node's box by node number: the inner nodes, then the leaves in leaf order.
    std::vector<math::box> boxes_;
    std::vector<L> leaves_;
    std::int32_t firstLeaf_ = 0;
    L* lastFound_ = nullptr;
};

} // namespace quadtree
