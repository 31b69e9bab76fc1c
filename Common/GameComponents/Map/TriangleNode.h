#pragma once
#include <cstdint>
#include <memory>

#include "Common/GameComponents/Map/BasePatch.h"

namespace map {

// A triangle of a binary triangle tree: a right triangle (left, apex, right) split at the
// midpoint of its hypotenuse into a left child (apex, midpoint, left) and a right child
// (right, midpoint, apex). Links point across the left edge (apex - left corner), the right
// edge (apex - right corner) and the base edge (the hypotenuse) to the triangle there, which
// may belong to a neighbouring patch; they never own.
class TriangleNode {
public:
    explicit TriangleNode(BasePatch* patch) : patch_(patch) {}
    TriangleNode(const TriangleNode&) = delete;
    TriangleNode& operator=(const TriangleNode&) = delete;

    bool IsSplit() const { return leftChild_ != nullptr; }
    TriangleNode* GetLeftChild() const { return leftChild_.get(); }
    TriangleNode* GetRightChild() const { return rightChild_.get(); }
    BasePatch* GetPatch() const { return patch_; }

    TriangleNode* GetLink(std::int32_t edge) const;
    // Sets this node's link of one edge kind; the caller links the other direction.
    void Link(std::int32_t edge, TriangleNode* other);
    // Clears the link of one edge kind here and on every descendant along that edge.
    void Unlink(std::int32_t edge);

    // The forced split: splits first whatever across the base must split so that a diamond
    // splits as a pair, then makes the children and links them in. Marks the patches whose
    // trees change. A node that cannot get children stays a leaf.
    void Split();
    // Links this node with across, the triangle on the other side of its edge (touching it
    // with its own edge acrossEdge, along the whole of it), and the triangles below them
    // along that edge pairwise, splitting where one side is finer than the other, so that the
    // edge has no T-junction.
    void MatchNeighbour(std::int32_t edge, TriangleNode* across, std::int32_t acrossEdge);

private:
    TriangleNode*& LinkRef(std::int32_t edge);
    static void MatchEdge(TriangleNode* a, std::int32_t ea, TriangleNode* b, std::int32_t eb);
    // Which of this node's links points at other (0 when none does).
    std::int32_t EdgeTowards(const TriangleNode* other) const;
    // The child of this split node that lies along one of its legs.
    TriangleNode* ChildAlong(std::int32_t edge) const;

    std::unique_ptr<TriangleNode> leftChild_;
    std::unique_ptr<TriangleNode> rightChild_;
    TriangleNode* leftNeighbour_ = nullptr;
    TriangleNode* rightNeighbour_ = nullptr;
    TriangleNode* baseNeighbour_ = nullptr;
    BasePatch* patch_;
};

} // namespace map
