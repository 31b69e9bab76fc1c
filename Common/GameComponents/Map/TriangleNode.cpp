#include "Common/GameComponents/Map/TriangleNode.h"

#include <new>

namespace map {

TriangleNode* TriangleNode::GetLink(std::int32_t edge) const {
    switch (edge) {
        case LeftEdge:
            return leftNeighbour_;
        case RightEdge:
            return rightNeighbour_;
        case BaseEdge:
            return baseNeighbour_;
        default:
            return nullptr;
    }
}

TriangleNode*& TriangleNode::LinkRef(std::int32_t edge) {
    return edge == LeftEdge ? leftNeighbour_
                            : (edge == RightEdge ? rightNeighbour_ : baseNeighbour_);
}

void TriangleNode::Link(std::int32_t edge, TriangleNode* other) {
    if (edge == LeftEdge || edge == RightEdge || edge == BaseEdge) LinkRef(edge) = other;
}

void TriangleNode::Unlink(std::int32_t edge) {
    if (edge != LeftEdge && edge != RightEdge && edge != BaseEdge) return;
    LinkRef(edge) = nullptr;
    if (!IsSplit()) return;
    switch (edge) {
        case LeftEdge:
            leftChild_->Unlink(BaseEdge);
            break;
        case RightEdge:
            rightChild_->Unlink(BaseEdge);
            break;
        default:
            leftChild_->Unlink(RightEdge);
            rightChild_->Unlink(LeftEdge);
            break;
    }
}

std::int32_t TriangleNode::EdgeTowards(const TriangleNode* other) const {
    if (baseNeighbour_ == other) return BaseEdge;
    if (leftNeighbour_ == other) return LeftEdge;
    if (rightNeighbour_ == other) return RightEdge;
    return 0;
}

TriangleNode* TriangleNode::ChildAlong(std::int32_t edge) const {
    return edge == LeftEdge ? leftChild_.get() : rightChild_.get();
}

void TriangleNode::Split() {
    if (IsSplit()) return;
    patch_->SetDirty(1);
    if (baseNeighbour_ != nullptr && baseNeighbour_->baseNeighbour_ != this)
        baseNeighbour_->Split();

    std::unique_ptr<TriangleNode> left(new (std::nothrow) TriangleNode(patch_));
    std::unique_ptr<TriangleNode> right(new (std::nothrow) TriangleNode(patch_));
    if (left == nullptr || right == nullptr) return;
    left->baseNeighbour_ = leftNeighbour_;
    left->leftNeighbour_ = right.get();
    right->baseNeighbour_ = rightNeighbour_;
    right->rightNeighbour_ = left.get();
    leftChild_ = std::move(left);
    rightChild_ = std::move(right);

    // Across each leg, the neighbour now borders the child along it. A neighbour already split
    // along that edge (linked while it was, from another patch) borders with its own child.
    const auto attach = [this](TriangleNode* neighbour, TriangleNode* child) {
        if (neighbour == nullptr) return;
        const std::int32_t edge = neighbour->EdgeTowards(this);
        if (edge == 0) return;
        neighbour->LinkRef(edge) = child;
        if (edge != BaseEdge && neighbour->IsSplit()) {
            TriangleNode* along = neighbour->ChildAlong(edge);
            child->baseNeighbour_ = along;
            along->baseNeighbour_ = child;
        }
    };
    attach(leftNeighbour_, leftChild_.get());
    attach(rightNeighbour_, rightChild_.get());

    if (baseNeighbour_ != nullptr) {
        if (baseNeighbour_->IsSplit()) {
            baseNeighbour_->leftChild_->rightNeighbour_ = rightChild_.get();
            baseNeighbour_->rightChild_->leftNeighbour_ = leftChild_.get();
            leftChild_->rightNeighbour_ = baseNeighbour_->rightChild_.get();
            rightChild_->leftNeighbour_ = baseNeighbour_->leftChild_.get();
        } else {
            baseNeighbour_->Split();
        }
    }
}

void TriangleNode::MatchNeighbour(std::int32_t edge, TriangleNode* across,
                                  std::int32_t acrossEdge) {
    if (across != nullptr) MatchEdge(this, edge, across, acrossEdge);
}

void TriangleNode::MatchEdge(TriangleNode* a, std::int32_t ea, TriangleNode* b, std::int32_t eb) {
    const bool aLeg = ea != BaseEdge;
    const bool bLeg = eb != BaseEdge;
    if (aLeg && !bLeg) return MatchEdge(b, eb, a, ea);
    a->LinkRef(ea) = b;
    b->LinkRef(eb) = a;
    if (aLeg) {
        // Leg against leg, one level: each side's child along the leg has the whole edge as
        // its base.
        if (!a->IsSplit() && !b->IsSplit()) return;
        if (a->IsSplit() && b->IsSplit()) {
            return MatchEdge(a->ChildAlong(ea), BaseEdge, b->ChildAlong(eb), BaseEdge);
        }
        if (a->IsSplit()) return MatchEdge(a->ChildAlong(ea), BaseEdge, b, eb);
        return MatchEdge(a, ea, b->ChildAlong(eb), BaseEdge);
    }
    if (!bLeg) {
        // A diamond: it splits as a pair, each half of the base then pairs with the other
        // side's opposite child.
        if (a->IsSplit() != b->IsSplit()) (a->IsSplit() ? b : a)->Split();
        if (!a->IsSplit() || !b->IsSplit()) return;
        MatchEdge(a->leftChild_.get(), RightEdge, b->rightChild_.get(), LeftEdge);
        MatchEdge(a->rightChild_.get(), LeftEdge, b->leftChild_.get(), RightEdge);
        return;
    }
    // a's base against b's leg: a lies a level below b. Once a has a vertex in the middle of
    // the edge, b must split too; b's child along the edge then makes a diamond with a.
    if (a->IsSplit() && !b->IsSplit()) b->Split();
    if (b->IsSplit()) MatchEdge(a, BaseEdge, b->ChildAlong(eb), BaseEdge);
}

} // namespace map
