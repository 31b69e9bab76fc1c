#include "Common/GameComponents/Map/ReliefPatch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/GameComponents/Map/PatchSides.h"
#include "Common/GameComponents/Map/TerrainVertices.h"

namespace map {

namespace {

// A corner of a tree triangle: its grid sample.
struct Corner {
    int i = 0;
    int j = 0;
};

Corner Midpoint(const Corner& a, const Corner& b) {
    return {(a.i + b.i) / 2, (a.j + b.j) / 2};
}

// The hypotenuse spans at most two samples: the children of such a triangle are the finest.
bool IsFinest(const Corner& left, const Corner& right) {
    return std::abs(left.i - right.i) <= 2 && std::abs(left.j - right.j) <= 2;
}

struct RootCorners {
    Corner c[4];
    explicit RootCorners(const HeightMap& heights) {
        const int m = heights.GetInnerSide() - 1;
        c[0] = {0, m};
        c[1] = {m, m};
        c[2] = {0, 0};
        c[3] = {m, 0};
    }
};

// The variance pass over one tree: the largest error of the triangles whose hypotenuse
// midpoint is each sample, and where the water surface must split.
class VarianceWalk {
public:
    VarianceWalk(HeightMap& heights, bool& hasOcean) : heights_(heights), hasOcean_(hasOcean) {}

    bool BelowSea(const Corner& c) const { return heights_.IsBelowSea(c.i, c.j); }

    // Returns the stored variance at the midpoint; split tells whether the water splits there.
    std::uint8_t Run(const Corner& l, const Corner& a, const Corner& r, bool& split) {
        const Corner m = Midpoint(l, r);
        const float hl = heights_.GetHeight(l.i, l.j);
        const float hr = heights_.GetHeight(r.i, r.j);
        const float error = 10.0f * std::fabs((hl + hr) / 2.0f - heights_.GetHeight(m.i, m.j));
        auto variance = static_cast<std::uint8_t>(std::min(255.0f, error));
        const bool belowSea = BelowSea(m);
        if (belowSea) hasOcean_ = true;

        const float dl = heights_.GetWaterDepth(l.i, l.j);
        const float dr = heights_.GetWaterDepth(r.i, r.j);
        const float dm = heights_.GetWaterDepth(m.i, m.j);
        const float mean = (dl + dr) / 2.0f;
        bool water =
            (dm < 1.0f && std::fabs(mean - dm) - 0.1f > 0.3f * std::fabs(dl - dr)) ||
            !(BelowSea(a) == belowSea && BelowSea(l) == belowSea && BelowSea(r) == belowSea);

        if (!IsFinest(l, r)) {
            bool leftSplit = false, rightSplit = false;
            variance = std::max(variance, Run(a, m, l, leftSplit));
            variance = std::max(variance, Run(r, m, a, rightSplit));
            water = water || leftSplit || rightSplit;
        }
        const std::uint8_t stored = heights_.RaiseVariance(m.i, m.j, variance);
        split = heights_.SetWaterSplit(m.i, m.j, water);
        return stored;
    }

private:
    HeightMap& heights_;
    bool& hasOcean_;
};

void TessellateRelief(TriangleNode& node, const Corner& l, const Corner& a, const Corner& r,
                      const HeightMap& heights, std::uint8_t threshold) {
    const Corner m = Midpoint(l, r);
    if (threshold >= heights.GetVariance(m.i, m.j)) return;
    node.Split();
    if (!node.IsSplit() || IsFinest(l, r)) return;
    TessellateRelief(*node.GetLeftChild(), a, m, l, heights, threshold);
    TessellateRelief(*node.GetRightChild(), r, m, a, heights, threshold);
}

// Split flags come from the variance pass, or from a file: the depth is bounded as for the
// relief, so no flag can drive the splitting below the grid.
void TessellateWater(TriangleNode& node, const Corner& l, const Corner& a, const Corner& r,
                     const HeightMap& heights) {
    const Corner m = Midpoint(l, r);
    if (!heights.GetWaterSplit(m.i, m.j)) return;
    node.Split();
    if (!node.IsSplit() || IsFinest(l, r)) return;
    TessellateWater(*node.GetLeftChild(), a, m, l, heights);
    TessellateWater(*node.GetRightChild(), r, m, a, heights);
}

// Emits the leaf triangles of a tree into a mesh. A corner becomes a vertex the first time an
// emitted triangle uses it; midpoints are made once per split node, so a sample shared by
// two parents may become two vertices.
template <class Vertex, class MakeVertex, class Wanted>
class MeshEmitter {
public:
    struct MeshCorner {
        Corner at;
        std::int32_t vertex = -1;
    };

    MeshEmitter(geometry::Mesh& mesh, const MakeVertex& make, const Wanted& wanted)
        : mesh_(mesh), make_(make), wanted_(wanted) {}

    void Emit(const TriangleNode& node, MeshCorner& l, MeshCorner& a, MeshCorner& r) {
        if (node.IsSplit()) {
            MeshCorner m{Midpoint(l.at, r.at)};
            Emit(*node.GetLeftChild(), a, m, l);
            Emit(*node.GetRightChild(), r, m, a);
            return;
        }
        if (!wanted_(l.at, a.at, r.at)) return;
        const std::uint16_t il = VertexOf(l);
        const std::uint16_t ia = VertexOf(a);
        const std::uint16_t ir = VertexOf(r);
        mesh_.GetIndexBuffer().AddTriangle(il, ia, ir);
    }

private:
    std::uint16_t VertexOf(MeshCorner& corner) {
        if (corner.vertex < 0) {
            geometry::VertexBuffer& vertices = mesh_.GetVertexBuffer();
            if (vertices.GetSize() > 0xFFFF) {
                throw COMMON_FAILURE(L"Patch mesh needs more than 65536 vertices");
            }
            const Vertex vertex = make_(corner.at);
            const std::uint32_t index = vertices.Grow(1);
            std::memcpy(vertices.GetVertex(index), &vertex, sizeof(Vertex));
            corner.vertex = static_cast<std::int32_t>(index);
        }
        return static_cast<std::uint16_t>(corner.vertex);
    }

    geometry::Mesh& mesh_;
    const MakeVertex& make_;
    const Wanted& wanted_;
};

template <class Vertex, class MakeVertex, class Wanted>
void EmitTrees(geometry::Mesh& mesh, const TriangleNode& a, const TriangleNode& b,
               const HeightMap& heights, const MakeVertex& make, const Wanted& wanted) {
    using Emitter = MeshEmitter<Vertex, MakeVertex, Wanted>;
    Emitter emitter(mesh, make, wanted);
    const RootCorners roots(heights);
    typename Emitter::MeshCorner c[4] = {{roots.c[0]}, {roots.c[1]}, {roots.c[2]}, {roots.c[3]}};
    emitter.Emit(a, c[3], c[2], c[0]);
    emitter.Emit(b, c[0], c[1], c[3]);
}

void CollectLeaves(const TriangleNode& node, const Corner& l, const Corner& a, const Corner& r,
                   std::vector<ReliefPatch::GridTriangle>& out) {
    if (!node.IsSplit()) {
        out.push_back({{l.i, l.j}, {a.i, a.j}, {r.i, r.j}});
        return;
    }
    const Corner m = Midpoint(l, r);
    CollectLeaves(*node.GetLeftChild(), a, m, l, out);
    CollectLeaves(*node.GetRightChild(), r, m, a, out);
}

} // namespace

ReliefPatch::ReliefPatch() = default;

ReliefPatch::ReliefPatch(std::int32_t) {
    heightMap_.Resize(MapInfo::Instance());
}

ReliefPatch::~ReliefPatch() {
    ClearNeighbours();
    FreeTrees();
}

void ReliefPatch::SetOrigin(const math::box& leafBox) {
    origin_ =
        math::vec3(leafBox.Origin.x - leafBox.Size.x, 0.0f, leafBox.Origin.z - leafBox.Size.z);
}

std::int32_t ReliefPatch::GetKind() const {
    return ReliefKind;
}

void ReliefPatch::SetDirty(std::uint32_t bits) {
    dirty_ |= bits;
}

void ReliefPatch::ClearDirty(std::uint32_t bits) {
    dirty_ &= ~bits;
}

bool ReliefPatch::IsRelief() const {
    return true;
}

void ReliefPatch::GetEdgeHeights(int edgeSide, std::vector<float>& heights) const {
    if (!heightMap_.Empty()) heightMap_.GetEdgeHeights(edgeSide, heights);
}

void ReliefPatch::SetEdgeHeights(int edgeSide, const std::vector<float>& heights) {
    if (!heightMap_.Empty()) heightMap_.SetEdgeHeights(edgeSide, heights);
}

bool ReliefPatch::CopyEdgeHeights(const BasePatch* neighbour, int edgeSide) {
    if (neighbour == nullptr || !neighbour->IsRelief()) return false;
    const auto* relief = dynamic_cast<const ReliefPatch*>(neighbour);
    if (relief != nullptr && !heightMap_.Empty() && !relief->heightMap_.Empty()) {
        heightMap_.CopyEdge(edgeSide, relief->heightMap_, GetOppositeEdge(edgeSide));
        return true;
    }
    std::vector<float> own;
    std::vector<float> theirs;
    GetEdgeHeights(edgeSide, own);
    neighbour->GetEdgeHeights(GetOppositeEdge(edgeSide), theirs);
    std::copy_n(theirs.begin(), std::min(own.size(), theirs.size()), own.begin());
    SetEdgeHeights(edgeSide, own);
    return true;
}

void ReliefPatch::GetEdgeTriangles(int side, EdgeTriangles& edge) {
    switch (side) {
        case 0:
            edge = {reliefRootB_.get(), LeftEdge, waterRootB_.get(), LeftEdge};
            break;
        case 1:
            edge = {reliefRootA_.get(), LeftEdge, waterRootA_.get(), LeftEdge};
            break;
        case 2:
            edge = {reliefRootA_.get(), RightEdge, waterRootA_.get(), RightEdge};
            break;
        case 3:
            edge = {reliefRootB_.get(), RightEdge, waterRootB_.get(), RightEdge};
            break;
        default:
            break;
    }
}

namespace {

void UnlinkEdge(const EdgeTriangles& edge) {
    if (edge.Relief != nullptr) edge.Relief->Unlink(edge.ReliefEdge);
    if (edge.Water != nullptr) edge.Water->Unlink(edge.WaterEdge);
}

} // namespace

void ReliefPatch::ClearNeighbour(int side) {
    if (side < 0 || side > 3) return;
    EdgeTriangles own;
    GetEdgeTriangles(side, own);
    UnlinkEdge(own);
    BasePatch::ClearNeighbour(side);
}

void ReliefPatch::FreeTrees() {
    reliefRootA_.reset();
    reliefRootB_.reset();
    waterRootA_.reset();
    waterRootB_.reset();
}

void ReliefPatch::ResetTrees() {
    // Nothing of a neighbour may keep pointing into the trees about to go.
    for (int side = 0; side < 4; ++side) {
        EdgeTriangles own;
        GetEdgeTriangles(side, own);
        UnlinkEdge(own);
        if (BasePatch* neighbour = GetNeighbour(side)) {
            EdgeTriangles theirs;
            neighbour->GetEdgeTriangles(GetOppositeNeighbour(side), theirs);
            UnlinkEdge(theirs);
        }
    }
    FreeTrees();
    reliefRootA_ = std::make_unique<TriangleNode>(this);
    reliefRootB_ = std::make_unique<TriangleNode>(this);
    waterRootA_ = std::make_unique<TriangleNode>(this);
    waterRootB_ = std::make_unique<TriangleNode>(this);
    reliefRootA_->Link(BaseEdge, reliefRootB_.get());
    reliefRootB_->Link(BaseEdge, reliefRootA_.get());
    waterRootA_->Link(BaseEdge, waterRootB_.get());
    waterRootB_->Link(BaseEdge, waterRootA_.get());
}

void ReliefPatch::ComputeVariance() {
    if (heightMap_.Empty()) return;
    heightMap_.ClearVariance();
    hasOcean_ = false;
    const RootCorners roots(heightMap_);
    const Corner* c = roots.c;
    VarianceWalk walk(heightMap_, hasOcean_);
    bool split = false;
    for (const Corner* corner : {&c[3], &c[2], &c[0]}) {
        if (walk.BelowSea(*corner)) hasOcean_ = true;
    }
    walk.Run(c[3], c[2], c[0], split);
    for (const Corner* corner : {&c[0], &c[1], &c[3]}) {
        if (walk.BelowSea(*corner)) hasOcean_ = true;
    }
    walk.Run(c[0], c[1], c[3], split);
}

void ReliefPatch::Tessellate(std::uint8_t varianceThreshold, float) {
    if (heightMap_.Empty()) return;
    ResetTrees();
    EdgeTriangles own[4];
    EdgeTriangles theirs[4];
    for (int side = 0; side < 4; ++side) {
        GetEdgeTriangles(side, own[side]);
        BasePatch* neighbour = GetNeighbour(side);
        if (neighbour == nullptr) continue;
        EdgeTriangles& t = theirs[side];
        neighbour->GetEdgeTriangles(GetOppositeNeighbour(side), t);
        if (t.Relief != nullptr) {
            own[side].Relief->Link(own[side].ReliefEdge, t.Relief);
            t.Relief->Link(t.ReliefEdge, own[side].Relief);
        }
        if (t.Water != nullptr) {
            own[side].Water->Link(own[side].WaterEdge, t.Water);
            t.Water->Link(t.WaterEdge, own[side].Water);
        }
    }
    // Every side is linked before any is matched: a split made while matching one side then
    // carries its links on to the neighbours of the others.
    for (int side = 0; side < 4; ++side) {
        own[side].Relief->MatchNeighbour(own[side].ReliefEdge, theirs[side].Relief,
                                         theirs[side].ReliefEdge);
        own[side].Water->MatchNeighbour(own[side].WaterEdge, theirs[side].Water,
                                        theirs[side].WaterEdge);
    }
    reliefRootA_->Split();
    waterRootA_->Split();

    const RootCorners roots(heightMap_);
    const Corner* c = roots.c;
    TessellateRelief(*reliefRootA_, c[3], c[2], c[0], heightMap_, varianceThreshold);
    TessellateWater(*waterRootA_, c[3], c[2], c[0], heightMap_);
    TessellateRelief(*reliefRootB_, c[0], c[1], c[3], heightMap_, varianceThreshold);
    TessellateWater(*waterRootB_, c[0], c[1], c[3], heightMap_);
    SetDirty(MeshDirty);
}

void ReliefPatch::BuildMesh() {
    if ((dirty_ & MeshDirty) == 0 || !HasTrees()) return;
    static_assert(sizeof(ModifierVertex) == 32);
    const MapInfo& info = MapInfo::Instance();
    const float texelStep = info.ReliefDetail() * info.TexelScale();
    const float border = info.TerrainCellStep();
    const auto make = [&](const Corner& c) {
        ModifierVertex v;
        v.Position = origin_ + heightMap_.GetPosition(c.i, c.j);
        v.Normal = heightMap_.GetNormal(c.i, c.j);
        // The terrain map's one-texel border is never sampled.
        v.U = static_cast<float>(c.i) * texelStep + border;
        v.V = static_cast<float>(c.j) * texelStep + border;
        return v;
    };
    const auto every = [](const Corner&, const Corner&, const Corner&) { return true; };
    geometry::Mesh mesh;
    mesh.Reset(ModifierVertex::FVF, geometry::TriangleList, 128, 256);
    EmitTrees<ModifierVertex>(mesh, *reliefRootA_, *reliefRootB_, heightMap_, make, every);
    mesh.UpdateSubset();
    BuildWaterMesh();
    relief_.Swap(mesh);
    ClearDirty(MeshDirty);
}

void ReliefPatch::RebuildMesh() {
    SetDirty(MeshDirty);
    BuildMesh();
}

void ReliefPatch::BuildWaterMesh() {
    if (!HasTrees()) return;
    geometry::Mesh mesh;
    mesh.Reset(WaterVertex::FVF, geometry::TriangleList, 0, 0);
    if (hasOcean_) {
        mesh.Reset(WaterVertex::FVF, geometry::TriangleList, 128, 256);
        const MapInfo& info = MapInfo::Instance();
        const float step = heightMap_.GetParameters().ReliefDetail();
        const auto make = [&](const Corner& c) {
            WaterVertex v;
            v.Position = origin_ + math::vec3(static_cast<float>(c.i) * step, info.SeaLevel(),
                                              static_cast<float>(c.j) * step);
            v.Depth = heightMap_.GetWaterDepth(c.i, c.j);
            return v;
        };
        const auto wet = [&](const Corner& l, const Corner& a, const Corner& r) {
            return heightMap_.IsBelowSea(l.i, l.j) || heightMap_.IsBelowSea(a.i, a.j) ||
                   heightMap_.IsBelowSea(r.i, r.j);
        };
        EmitTrees<WaterVertex>(mesh, *waterRootA_, *waterRootB_, heightMap_, make, wet);
    }
    mesh.UpdateSubset();
    water_.Swap(mesh);
}

std::vector<ReliefPatch::GridTriangle> ReliefPatch::GetLeafTriangles(Tree tree) const {
    std::vector<GridTriangle> out;
    if (!HasTrees()) return out;
    const RootCorners roots(heightMap_);
    const Corner* c = roots.c;
    const bool relief = tree == Tree::Relief;
    CollectLeaves(relief ? *reliefRootA_ : *waterRootA_, c[3], c[2], c[0], out);
    CollectLeaves(relief ? *reliefRootB_ : *waterRootB_, c[0], c[1], c[3], out);
    return out;
}

template <class Archive>
void ReliefPatch::serialize(Archive&, const unsigned int) {
    // The relief record holds the meshes, modifiers, terrain layers and surf of the patch;
    // until those exist here it is refused rather than written or read in part.
    throw COMMON_FAILURE(L"ReliefPatch record not available in this build");
}

} // namespace map

HV3_INSTANTIATE_SERIALIZE(map::ReliefPatch)
