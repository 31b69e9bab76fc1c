/*
 * Keeps one square of ground as a height grid covered by two triangle trees for the relief and two
 * for the water. Heights pass through ComputeVariance, which marks where detail is needed, then
 * Tessellate, which splits the trees and links them to the neighbours' trees, then BuildMesh,
 * which turns the leaves into vertices and indices. Dirty bits carry the need for a rebuild from
 * call to call. Base height queries ask the trees first and fall back on the finished mesh.
 * Serialization stores the meshes and the terrain layers, while the height grid travels separately
 * as editor data.
 */
#include "Common/GameComponents/Map/ReliefPatch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <boost/format.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/vector.hpp>

#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/BaseComponents/Archives/PolyArchives.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Plane.h"
#include "Common/BaseComponents/Math/Ray.h"
#include "Common/BaseComponents/Math/Triangle.h"
#include "Common/Engine/Texture.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/PatchCallbacks.h"
#include "Common/GameComponents/Map/PatchSides.h"
#include "Common/GameComponents/Map/TerrainEffects.h"
#include "Common/GameComponents/Map/TerrainLayer.h"
#include "Common/GameComponents/Map/TerrainVertices.h"

namespace map {

namespace {

// A corner of a tree triangle: its grid sample.
struct Corner {
    // i counts samples along x and j along z, both from 0 at the patch's low corner.
    int i = 0;
    int j = 0;
};

Corner Midpoint(const Corner& a, const Corner& b) {
    // The division is whole, so the midpoint is exact only when both sums are even: (16, 0) and
    // (0, 16) give (8, 8).
    return {(a.i + b.i) / 2, (a.j + b.j) / 2};
}

// The hypotenuse spans at most two samples: the children of such a triangle are the finest.
bool IsFinest(const Corner& left, const Corner& right) {
    // From (2, 0) to (0, 2) counts as finest: its midpoint (1, 1) may still become a vertex, but
    // the walks go no deeper. From (4, 0) to (0, 0) does not count.
    return std::abs(left.i - right.i) <= 2 && std::abs(left.j - right.j) <= 2;
}

// The square's corners, numbered for the walks. Tree A starts with c[3], c[2], c[0] as left
// corner, apex and right corner, tree B with c[0], c[1], c[3], so the diagonal from c[0] to c[3]
// is the hypotenuse of both. The left child is (apex, midpoint, left) and the right child (right,
// midpoint, apex), which keeps the triangles turning the same way. A walk in another order would
// read other samples than those the trees were split for.
struct RootCorners {
    Corner c[4];
    explicit RootCorners(const HeightMap& heights) {
        // The index of the last sample: an inner side of 17 samples gives 16.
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
        // Tenths of a height unit between the straight hypotenuse and the ground at its midpoint:
        // heights 2 and 4 with 3.5 between them give 10 * 0.5 = 5. The cast cuts off fractions,
        // and an error of 25.5 or more is held at 255, the most a byte can keep.
        const float error = 10.0f * std::fabs((hl + hr) / 2.0f - heights_.GetHeight(m.i, m.j));
        auto variance = static_cast<std::uint8_t>(std::min(255.0f, error));
        const bool belowSea = BelowSea(m);
        if (belowSea) hasOcean_ = true;

        const float dl = heights_.GetWaterDepth(l.i, l.j);
        const float dr = heights_.GetWaterDepth(r.i, r.j);
        const float dm = heights_.GetWaterDepth(m.i, m.j);
        const float mean = (dl + dr) / 2.0f;
        // The water splits in two cases. One is a midpoint less than 1 deep whose depth leaves the
        // straight line: depths 2 and 0 with 0.2 between them give 0.8 - 0.1 > 0.6 and split,
        // while 0.5 there gives only 0.4 and does not. The other is the shore, where the midpoint
        // and at least one of the corners lie on different sides of the sea level.
        bool water =
            (dm < 1.0f && std::fabs(mean - dm) - 0.1f > 0.3f * std::fabs(dl - dr)) ||
            !(BelowSea(a) == belowSea && BelowSea(l) == belowSea && BelowSea(r) == belowSea);

        // The children's results are lifted into the parent. Its variance is then no lower than
        // what they returned, so TessellateRelief may stop at the first triangle within the
        // threshold without passing over rougher ground below. The water flag rises the same way,
        // since a child exists only once its parent is split.
        if (!IsFinest(l, r)) {
            bool leftSplit = false, rightSplit = false;
            variance = std::max(variance, Run(a, m, l, leftSplit));
            variance = std::max(variance, Run(r, m, a, rightSplit));
            water = water || leftSplit || rightSplit;
        }
        // Inside the patch the sample is also the midpoint of the triangle across the hypotenuse.
        // The value kept for both goes up to the parent, not just this triangle's own.
        const std::uint8_t stored = heights_.RaiseVariance(m.i, m.j, variance);
        split = heights_.SetWaterSplit(m.i, m.j, water);
        return stored;
    }

private:
    HeightMap& heights_;
    bool& hasOcean_;
};

// Splits a relief tree until the error is within the threshold. Equality is enough to stop: a
// variance of 5 splits at threshold 4 but not at 5, and 255 lets nothing split here. The early
// return leaves the node as it is, even if matching a neighbour has split it already.
void TessellateRelief(TriangleNode& node, const Corner& l, const Corner& a, const Corner& r,
                      const HeightMap& heights, std::uint8_t threshold) {
    const Corner m = Midpoint(l, r);
    if (threshold >= heights.GetVariance(m.i, m.j)) return;
    node.Split();
    // The children are dereferenced next, so the split is checked rather than assumed to have
    // happened.
    if (!node.IsSplit() || IsFinest(l, r)) return;
    TessellateRelief(*node.GetLeftChild(), a, m, l, heights, threshold);
    TessellateRelief(*node.GetRightChild(), r, m, a, heights, threshold);
}

// Split flags come from the variance pass, or from a file: the depth is bounded as for the
// relief, so no flag can drive the splitting below the grid.
void TessellateWater(TriangleNode& node, const Corner& l, const Corner& a, const Corner& r,
                     const HeightMap& heights) {
    // The flag sits at the hypotenuse midpoint, where VarianceWalk put it. That pass lifts flags
    // to the parents, so the walk can end at the first sample without one.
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
    // A grid corner with its place in the vertex buffer, -1 until VertexOf makes the vertex. It is
    // handed down by reference, so an index found in one child is seen by its sibling and its
    // parent.
    struct MeshCorner {
        Corner at;
        std::int32_t vertex = -1;
    };

    MeshEmitter(geometry::Mesh& mesh, const MakeVertex& make, const Wanted& wanted)
        : mesh_(mesh), make_(make), wanted_(wanted) {}

    void Emit(const TriangleNode& node, MeshCorner& l, MeshCorner& a, MeshCorner& r) {
        if (node.IsSplit()) {
            // The midpoint lives for the length of this call, which spans both children, so they
            // share its vertex. The triangle across the hypotenuse makes its own.
            MeshCorner m{Midpoint(l.at, r.at)};
            Emit(*node.GetLeftChild(), a, m, l);
            Emit(*node.GetRightChild(), r, m, a);
            return;
        }
        // The test comes before any vertex is made, so corners used only by refused triangles
        // leave nothing in the vertex buffer.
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
            // Indices are 16-bit. With 65535 vertices present the next still gets index 65535, but
            // with 65536 it would wrap round to 0.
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

// Sends both trees through one emitter with one set of four corners, so each end of the common
// diagonal is made once at most. Points between those ends are still made separately by each tree,
// at the same position.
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

// Lists the leaves left before right, the order in which MeshEmitter visits them, each as left
// corner, apex and right corner.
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

// The number is not used. This constructor gives the patch a height grid sized for the map, while
// the default one sizes none; a loaded patch gets its grid from LoadEditorData.
ReliefPatch::ReliefPatch(std::int32_t) {
    heightMap_.Resize(MapInfo::Instance());
}

ReliefPatch::~ReliefPatch() {
    // ClearNeighbour reaches the edge triangles through the roots, so neighbours have to be let go
    // while the trees still stand.
    ClearNeighbours();
    FreeTrees();
}

void ReliefPatch::SetOrigin(const math::box& leafBox) {
    // The box holds its centre and half sizes: a centre of 48 with a half size of 16 puts the low
    // corner at 32. With y at 0, the grid's heights are used without an offset.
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

// True says that the neighbour is a relief patch, not that a height changed: when this patch has
// an empty height grid nothing is copied and the answer is still true.
bool ReliefPatch::CopyEdgeHeights(const BasePatch* neighbour, int edgeSide) {
    if (neighbour == nullptr || !neighbour->IsRelief()) return false;
    const auto* relief = dynamic_cast<const ReliefPatch*>(neighbour);
    if (relief != nullptr && !heightMap_.Empty() && !relief->heightMap_.Empty()) {
        heightMap_.CopyEdge(edgeSide, relief->heightMap_, GetOppositeEdge(edgeSide));
        return true;
    }
    // Either a height grid is empty or the neighbour is relief of another class, so the heights go
    // through lists. The copy ends with the shorter list, and own heights beyond it are written
    // back unchanged.
    std::vector<float> own;
    std::vector<float> theirs;
    GetEdgeHeights(edgeSide, own);
    neighbour->GetEdgeHeights(GetOppositeEdge(edgeSide), theirs);
    std::copy_n(theirs.begin(), std::min(own.size(), theirs.size()), own.begin());
    SetEdgeHeights(edgeSide, own);
    return true;
}

// Tree A owns the two borders that meet at its apex (0, 0), sides 1 and 2; tree B owns those that
// meet at its apex (m, m), sides 0 and 3. Before ResetTrees the roots are null and so are the
// pointers handed out, which UnlinkEdge and Tessellate allow for. An unknown side leaves edge as
// it came.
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

// Cuts this patch's own edge triangles loose before the base class is told. The links held by the
// neighbour's trees are not touched here, unlike in ResetTrees.
void ReliefPatch::ClearNeighbour(int side) {
    if (side < 0 || side > 3) return;
    EdgeTriangles own;
    GetEdgeTriangles(side, own);
    UnlinkEdge(own);
    BasePatch::ClearNeighbour(side);
}

// Only frees the nodes. Links from neighbouring trees have to be cut beforehand, or they would
// point at freed memory.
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
    // The new roots are whole and know only each other, across the diagonal. The links to the
    // neighbours are gone until Tessellate makes them again.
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
    // The pass adds up: hasOcean_ is only ever set by the walk, and a shared midpoint takes marks
    // from two triangles. Both have to start from nothing, or marks of former heights would stay.
    heightMap_.ClearVariance();
    hasOcean_ = false;
    const RootCorners roots(heightMap_);
    const Corner* c = roots.c;
    VarianceWalk walk(heightMap_, hasOcean_);
    bool split = false;
    // Run looks for the sea at midpoints only, and the square's four corners are the midpoint of
    // nothing, so they are tested apart. Otherwise a patch wet at just one corner would count as
    // dry and get no water mesh.
    for (const Corner* corner : {&c[3], &c[2], &c[0]}) {
        if (walk.BelowSea(*corner)) hasOcean_ = true;
    }
    walk.Run(c[3], c[2], c[0], split);
    for (const Corner* corner : {&c[0], &c[1], &c[3]}) {
        if (walk.BelowSea(*corner)) hasOcean_ = true;
    }
    walk.Run(c[0], c[1], c[3], split);
}

// Builds the trees anew from the variance and split flags in the height grid, so those must be up
// to date first, by ComputeVariance or from a file. The second argument is not used. The new
// triangles reach the mesh only with the next BuildMesh.
void ReliefPatch::Tessellate(std::uint8_t varianceThreshold, float) {
    if (heightMap_.Empty()) return;
    ResetTrees();
    EdgeTriangles own[4];
    EdgeTriangles theirs[4];
    for (int side = 0; side < 4; ++side) {
        GetEdgeTriangles(side, own[side]);
        BasePatch* neighbour = GetNeighbour(side);
        if (neighbour == nullptr) continue;
        // A neighbour without trees gives null pointers and is not linked. If it is a relief
        // patch, its own Tessellate can make the links from its side later. This patch's pointers
        // need no test, as ResetTrees has just made all four roots.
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
    // Tree A is split at the root whatever the threshold, so even level ground gets a vertex in
    // the middle of the square.
    reliefRootA_->Split();
    waterRootA_->Split();

    const RootCorners roots(heightMap_);
    const Corner* c = roots.c;
    // Matching may have split some nodes already; these walks only add to that. Relief follows the
    // variance and water its own flags, so the two surfaces may end up with different triangles.
    TessellateRelief(*reliefRootA_, c[3], c[2], c[0], heightMap_, varianceThreshold);
    TessellateWater(*waterRootA_, c[3], c[2], c[0], heightMap_);
    TessellateRelief(*reliefRootB_, c[0], c[1], c[3], heightMap_, varianceThreshold);
    TessellateWater(*waterRootB_, c[0], c[1], c[3], heightMap_);
    SetDirty(MeshDirty);
}

void ReliefPatch::BuildMesh() {
    // A patch without trees, such as one just read from a file, keeps its loaded meshes, and its
    // dirty bit stays set.
    if ((dirty_ & MeshDirty) == 0 || !HasTrees()) return;
    // VertexOf copies vertices as raw bytes and ReliefCutHelper mixes them as a row of floats, so
    // a new field or padding has to be matched there too.
    static_assert(sizeof(ModifierVertex) == 32);
    const MapInfo& info = MapInfo::Instance();
    const float texelStep = info.ReliefDetail() * info.TexelScale();
    const float border = info.TerrainCellStep();
    const auto make = [&](const Corner& c) {
        ModifierVertex v;
        // i runs along x and U, j along z and V.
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
    // The water is built before relief_ is replaced, and the dirty bit falls last. If something
    // throws on the way, such as VertexOf on too many vertices, the old relief mesh remains and
    // the patch stays marked for another build.
    BuildWaterMesh();
    relief_.Swap(mesh);
    geometryStamp_ = NewGeometryStamp();
    ClearDirty(MeshDirty);
}

// Setting the bit first gets past the test in BuildMesh. The trees are used as they stand, so new
// heights show up but the choice of triangles does not change; that takes Tessellate.
void ReliefPatch::RebuildMesh() {
    SetDirty(MeshDirty);
    BuildMesh();
}

void ReliefPatch::BuildWaterMesh() {
    if (!HasTrees()) return;
    // Without ocean this empty mesh still replaces water_, so water left from an earlier shape of
    // the ground disappears.
    geometry::Mesh mesh;
    mesh.Reset(WaterVertex::FVF, geometry::TriangleList, 0, 0);
    if (hasOcean_) {
        mesh.Reset(WaterVertex::FVF, geometry::TriangleList, 128, 256);
        const MapInfo& info = MapInfo::Instance();
        const float step = heightMap_.GetParameters().ReliefDetail();
        const auto make = [&](const Corner& c) {
            WaterVertex v;
            // The surface is level at the sea level; the shape of the sea bed goes into Depth
            // alone.
            v.Position = origin_ + math::vec3(static_cast<float>(c.i) * step, info.SeaLevel(),
                                              static_cast<float>(c.j) * step);
            v.Depth = heightMap_.GetWaterDepth(c.i, c.j);
            return v;
        };
        // Triangles with three dry corners are left out. A wet midpoint between dry corners is not
        // lost by this, because VarianceWalk marks it for a split, which makes it a corner itself.
        const auto wet = [&](const Corner& l, const Corner& a, const Corner& r) {
            return heightMap_.IsBelowSea(l.i, l.j) || heightMap_.IsBelowSea(a.i, a.j) ||
                   heightMap_.IsBelowSea(r.i, r.j);
        };
        EmitTrees<WaterVertex>(mesh, *waterRootA_, *waterRootB_, heightMap_, make, wet);
    }
    mesh.UpdateSubset();
    water_.Swap(mesh);
    geometryStamp_ = NewGeometryStamp();
}

// Empty without trees. Relief triangles come in the order in which BuildMesh emits them; the water
// list also holds the dry triangles that BuildWaterMesh leaves out.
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

namespace {

// The relief triangles in a collector's volume: a triangle outside it ends its branch, a leaf
// inside is handed over.
class VolumeWalk {
public:
    VolumeWalk(TriangleCollector& collector, const HeightMap& heights, const math::vec3& origin)
        : collector_(collector), heights_(heights), origin_(origin) {}

    void Run(const TriangleNode& node, const Corner& l, const Corner& a, const Corner& r) {
        const math::vec3 pl = At(l), pa = At(a), pr = At(r);
        if (!InVolume(collector_, pl, pa, pr)) return;
        if (!node.IsSplit()) {
            collector_.Receive(pl, pa, pr);
            return;
        }
        const Corner m = Midpoint(l, r);
        Run(*node.GetLeftChild(), a, m, l);
        Run(*node.GetRightChild(), r, m, a);
    }

    static bool InVolume(const TriangleCollector& collector, const math::vec3& a,
                         const math::vec3& b, const math::vec3& c) {
        // Only the test uses the collector's space. Receive is given the points as they were
        // before the transform.
        const math::mat4x4& into = collector.GetTransform();
        return collector.Overlaps(a.Transformed(into), b.Transformed(into), c.Transformed(into));
    }

private:
    math::vec3 At(const Corner& c) const { return origin_ + heights_.GetPosition(c.i, c.j); }

    TriangleCollector& collector_;
    const HeightMap& heights_;
    const math::vec3& origin_;
};

} // namespace

void ReliefPatch::CollectTriangles(TriangleCollector& collector, ModifierTriangles modifiers) {
    // Without trees no ground is handed over, only the modifiers if they are asked for.
    if (HasTrees()) {
        const RootCorners roots(heightMap_);
        const Corner* c = roots.c;
        VolumeWalk walk(collector, heightMap_, origin_);
        walk.Run(*reliefRootA_, c[3], c[2], c[0]);
        walk.Run(*reliefRootB_, c[0], c[1], c[3]);
    }
    if (modifiers != ModifierTriangles::Include) return;
    for (const Modifier* modifier : modifiers_.GetModifiers()) {
        // Modifier vertices already include the patch's origin, so they are tested and handed over
        // as they stand, unlike grid samples.
        const geometry::Mesh& mesh = modifier->GetMesh();
        geometry::ForEachIndexedTriangle(
            mesh.GetIndexBuffer(), mesh.GetVertexBuffer(),
            [&](std::uint32_t, const math::vec3& a, const math::vec3& b, const math::vec3& c) {
                if (VolumeWalk::InVolume(collector, a, b, c)) collector.Receive(a, b, c);
            });
    }
}

namespace {

// One flag for all patches: while it is false, loading a patch ends after its modifiers.
bool fullPatchRead = true;

// The probe looks straight down from here, so it can only find ground that lies below this height.
constexpr float kReliefProbeHeight = 1000.0f;

math::ray ReliefProbe(float x, float z) {
    return math::ray(math::vec3(x, kReliefProbeHeight, z), math::vec3::NEG_UNIT_Y);
}

// The height of the vertical line through (x, z) on the triangle's plane, when it meets the
// triangle.
bool HeightOnTriangle(const math::vec3& a, const math::vec3& b, const math::vec3& c, float x,
                      float z, float& height) {
    // The line has no ends, so ground below 0 is found as well, and height is written only on
    // success. For (0, 0, 0), (4, 4, 0) and (0, 0, 4) with x = z = 1 the plane is y = x, the hit
    // lies inside and the height is 1.
    math::vec3 hit;
    const math::plane plane = math::plane::FromPoints(a, b, c);
    if (!plane.IntersectLine(hit, math::vec3(x, 0.0f, z), math::vec3(x, 1.0f, z))) return false;
    if (!math::PointInTriangle(a, b, c, hit)) return false;
    height = hit.y;
    return true;
}

class TreeDescent {
public:
    TreeDescent(const HeightMap& heights, const math::vec3& origin, float x, float z)
        : heights_(heights), origin_(origin), x_(x), z_(z) {}

    bool Run(const TriangleNode& node, const Corner& l, const Corner& a, const Corner& r,
             float& height) const {
        const math::vec3 pl = At(l), pa = At(a), pr = At(r);
        // Seen from above, two children exactly fill their parent, so a miss here rules out the
        // whole branch whatever its heights are.
        if (!math::PointInTriangle2D(math::vec2(x_, z_), math::vec2(pl.x, pl.z),
                                     math::vec2(pa.x, pa.z), math::vec2(pr.x, pr.z))) {
            return false;
        }
        if (node.IsSplit()) {
            const Corner m = Midpoint(l, r);
            // A point on the edge between the children lies in both. The left one answers first,
            // and the right one is asked if the left finds nothing.
            return Run(*node.GetLeftChild(), a, m, l, height) ||
                   Run(*node.GetRightChild(), r, m, a, height);
        }
        return HeightOnTriangle(pl, pa, pr, x_, z_, height);
    }

private:
    math::vec3 At(const Corner& c) const { return origin_ + heights_.GetPosition(c.i, c.j); }

    const HeightMap& heights_;
    const math::vec3& origin_;
    float x_;
    float z_;
};

} // namespace

bool IsFullPatchRead() {
    return fullPatchRead;
}

// Use one guard at a time: the destructor sets the flag to true whatever it was before, so the end
// of an inner guard would end the reduced reading of an outer one.
ReducedPatchRead::ReducedPatchRead() {
    fullPatchRead = false;
}

ReducedPatchRead::~ReducedPatchRead() {
    fullPatchRead = true;
}

ReliefPatch::SurfData::SurfData() = default;
// Written out because the mesh is copied through CopyMesh. A new field has to be added here and in
// the assignment below.
ReliefPatch::SurfData::SurfData(const SurfData& other)
    : Texture(other.Texture), Subsets(other.Subsets) {
    Mesh.CopyMesh(other.Mesh);
}
ReliefPatch::SurfData& ReliefPatch::SurfData::operator=(const SurfData& other) {
    Texture = other.Texture;
    Mesh.CopyMesh(other.Mesh);
    Subsets = other.Subsets;
    return *this;
}
ReliefPatch::SurfData::~SurfData() = default;

// Takes heights from the grid at the tree's corners, so changed heights count even before the mesh
// is rebuilt. A point on the diagonal is tried in tree A first.
bool ReliefPatch::DescendTrees(float x, float z, float& height) const {
    if (!HasTrees()) return false;
    const RootCorners roots(heightMap_);
    const Corner* c = roots.c;
    const TreeDescent descent(heightMap_, origin_, x, z);
    return descent.Run(*reliefRootA_, c[3], c[2], c[0], height) ||
           descent.Run(*reliefRootB_, c[0], c[1], c[3], height);
}

// The ground without modifiers. If the trees are absent or the point falls through them, a ray
// from above tries the finished mesh. When that misses too, height keeps the caller's value.
bool ReliefPatch::GetBaseHeight(const math::vec3& point, float& height) const {
    if (HasTrees()) {
        if (DescendTrees(point.x, point.z, height)) return true;
        debug::LogLine(L"ReleifPatch::GetBaseHeight Not found intersect with triangles");
    } else {
        debug::LogLine(L"ReliefPatch::GetBaseHeight used on non editing patch");
    }
    math::vec3 hit;
    if (!relief_.IntersectRay(hit, ReliefProbe(point.x, point.z))) return false;
    height = hit.y;
    return true;
}

float ReliefPatch::GetTriangleHeight(float x, float z) const {
    float height = 0.0f;
    // A result of 0 can mean a miss as well as ground at 0; only DescendTrees itself tells them
    // apart.
    return DescendTrees(x, z, height) ? height : 0.0f;
}

// The highest modifier over the point wins. When none covers it, height is left alone, and
// GetTerrainInfo depends on that.
bool ReliefPatch::GetSplineHeight(const math::vec3& point, float& height) const {
    bool found = false;
    float best = -math::MAX_FLOAT;
    for (const Modifier* modifier : modifiers_.GetModifiers()) {
        float h = 0.0f;
        if (modifier->GetHeight(point, h) && h > best) {
            best = h;
            found = true;
        }
    }
    if (found) height = best;
    return found;
}

bool ReliefPatch::GetGroundHeight(const math::vec3& point, float& height) const {
    float base = 0.0f;
    if (!GetBaseHeight(point, base)) return false;
    float spline = 0.0f;
    // While ModifiersStale is set the modifiers are passed over and the bare ground answers.
    if ((dirty_ & ModifiersStale) == 0 && GetSplineHeight(point, spline)) {
        base = std::max(base, spline);
    }
    height = base;
    return true;
}

bool ReliefPatch::GetPrecomputedHeight(const math::vec3& point, float& height) const {
    if (precomputed_.Empty()) return false;
    // Interpolates along x in the near and the far row, then between the rows along z. With 1 and
    // 3 in the near row, 2 and 6 in the far one, Fx = 0.5 and Fz = 0.25, near is 2, far is 4 and
    // the height is 2.5.
    const MapInfo::CellCorners c =
        MapInfo::Instance().GetCellCorners(point.x - origin_.x, point.z - origin_.z);
    const float* h = precomputed_.Data();
    const float near = h[c.I00] + (h[c.I10] - h[c.I00]) * c.Fx;
    const float far = h[c.I01] + (h[c.I11] - h[c.I01]) * c.Fx;
    height = near + (far - near) * c.Fz;
    return true;
}

void ReliefPatch::GetHeightRange(float& minHeight, float& maxHeight) const {
    heightMap_.GetRange(minHeight, maxHeight);
}

std::int32_t ReliefPatch::GetTerrainInfo(const math::vec3& point) const {
    float base = 0.0f;
    if (heightMap_.Empty() || !GetBaseHeight(point, base)) return terrain_word::Undetermined;
    // With this start value, a point that no modifier covers lets the ground win both comparisons
    // below.
    float modifierHeight = -math::MAX_FLOAT;
    GetSplineHeight(point, modifierHeight);
    // The higher surface decides, so a modifier standing above the water is not under the sea, nor
    // is a point exactly at sea level.
    if (MapInfo::Instance().SeaLevel() > std::max(modifierHeight, base)) {
        return terrain_word::UnderSea;
    }
    // A modifier on top gives its own word. Only those that know both height and terrain take
    // part, and the highest of them wins; if there is none, the answer is -1.
    if (modifierHeight > base) {
        float best = -math::MAX_FLOAT;
        std::int32_t word = -1;
        for (const Modifier* modifier : modifiers_.GetModifiers()) {
            float h = 0.0f;
            std::int32_t terrain = -1;
            if (modifier->GetHeightAndTerrain(point, h, terrain) && h > best) {
                best = h;
                word = terrain;
            }
        }
        return word;
    }
    const std::int32_t word = terrainMap_.GetTerrainInfo(point.x - origin_.x, point.z - origin_.z,
                                                         GameMap::Instance().GetTerrainLayers());
    // A word with its top four bits all set, such as -1, counts as no answer from the terrain map.
    if ((static_cast<std::uint32_t>(word) & 0xF0000000u) != 0xF0000000u) return word;
    debug::Log(boost::wformat(L"can't determine terrain type and passability for point %d") %
               point);
    return terrain_word::Undetermined;
}

void ReliefPatch::InitFlat(float height, std::int32_t baseLayerId) {
    heightMap_.Fill(height);
    terrainMap_.Reset(baseLayerId, GameMap::Instance().GetTerrainLayers());
    // Needed for level ground too, to replace the marks of former heights. The trees keep their
    // old shape until the next Tessellate.
    ComputeVariance();
    ReleasePrecomputedHeights();
    SetDirty(MeshDirty);
}

// The flags change only when the terrain map reports that it was painted. Unlike PaintColors, this
// also drops the precomputed heights.
bool ReliefPatch::PaintLayer(const math::box& area, LayerBrush& brush,
                             const UndoSnapshot* snapshot) {
    if (!terrainMap_.PaintLayer(area, origin_, brush, snapshot,
                                GameMap::Instance().GetTerrainLayers())) {
        return false;
    }
    SetDirty(TerrainChanged);
    SetModified(true);
    ReleasePrecomputedHeights();
    return true;
}

bool ReliefPatch::PaintColors(const math::box& area, ColorBrush& brush,
                              const UndoSnapshot* snapshot) {
    if (!terrainMap_.PaintColors(area, origin_, brush, snapshot)) return false;
    SetDirty(TerrainChanged);
    SetModified(true);
    return true;
}

void ReliefPatch::ClearTerrainMap() {
    terrainMap_.ClearLayers();
}

void ReliefPatch::PurgeUnusedLayers() {
    terrainMap_.PurgeUnusedLayers(GameMap::Instance().GetTerrainLayers());
}

bool ReliefPatch::OptimizeLayers() {
    return terrainMap_.OptimizeLayers(GameMap::Instance().GetTerrainLayers());
}

void ReliefPatch::RebuildLayerEffects() {
    terrainMap_.RebuildLayerEffects(GameMap::Instance().GetTerrainLayers());
}

// The patch counts as modified only if the layer was really removed. The purge and optimise calls
// above leave that mark to their callers.
bool ReliefPatch::RemoveLayer(std::int32_t layerId) {
    if (!terrainMap_.RemoveLayer(layerId, GameMap::Instance().GetTerrainLayers())) return false;
    SetModified(true);
    return true;
}

std::int32_t ReliefPatch::GetLayerDataCount() const {
    return terrainMap_.GetLayerDataCount();
}

void ReliefPatch::GetLayerNames(std::vector<std::wstring>& names, std::int32_t& count) const {
    terrainMap_.GetLayerNames(names, count, GameMap::Instance().GetTerrainLayers());
}

std::shared_ptr<UndoSnapshot> ReliefPatch::GetUndoSnapshot(std::int32_t kind,
                                                           std::int32_t layerId) {
    return terrainMap_.GetUndoSnapshot(kind, layerId);
}

// The set of modifiers is itself the cut helper. The patch keeps ownership, so the pointer must
// not outlive it.
geometry::CutHelper<ModifierVertex>* ReliefPatch::GetCutHelper() {
    return &modifiers_;
}

// Feeds the finished meshes where CollectTriangles walks the trees. It therefore works on a patch
// without trees, and shows the relief as last built or loaded.
void ReliefPatch::GatherTriangles(TriangleSink& sink) {
    sink.FeedMesh(relief_);
    for (const Modifier* modifier : modifiers_.GetModifiers())
        sink.FeedMesh(modifier->GetMesh());
}

void ReliefPatch::ReleasePrecomputedHeights() {
    // An empty array is the sign that there are no precomputed heights: GetPrecomputedHeight then
    // fails and PrecomputeHeights may run again.
    precomputed_.Resize(0);
    SetModified(true);
}

// Samples the ground, raises the samples to the modifiers and keeps the result. False means either
// that heights were already there or that the caller's range did not grow. The samples stay in a
// local array until the end, so a failure on the way leaves no half-filled grid.
bool ReliefPatch::PrecomputeHeights(PrecomputeFunctor& provider, float& minHeight,
                                    float& maxHeight) {
    if (!precomputed_.Empty()) return false;
    const std::int32_t s = MapInfo::Instance().CornerStride();
    common::SimpleArray<float> samples(static_cast<std::uint32_t>(s * s));
    float previous = 0.0f;
    for (std::int32_t i = 0; i < s; ++i) {
        for (std::int32_t j = 0; j < s; ++j) {
            // Rows i run along z and columns j along x, one map unit apart, the other way round
            // from a Corner.
            const float x = origin_.x + static_cast<float>(j);
            const float z = origin_.z + static_cast<float>(i);
            float h = previous;
            // A point without ground takes over the sample before it, bridge included, or 0 if it
            // is the very first.
            if (!GetBaseHeight(math::vec3(x, 0.0f, z), h)) {
                debug::Log(boost::wformat(L"BaseHeight for %d not found") % math::vec3(x, 0.0f, z));
                h = previous;
            }
            float bridge = 0.0f;
            if (provider.GetHeight(bridge, x, z)) h = std::max(h, bridge);
            samples[static_cast<std::uint32_t>(i * s + j)] = h;
            previous = h;
        }
    }

    // Grid columns (or rows) from the smallest clamped trunc + 1 to the largest clamped trunc.
    const auto span = [s](float a, float b, float c, std::int32_t& first, std::int32_t& last) {
        // Corners at 2.3, 4 and 5.7 give 3 as the smallest next and 5 as the largest cell, so 3 to
        // 5 are tried. A sliver from 2.3 to 2.7 gives 3 to 2, and the loops below do not run.
        // Clamping happens before the cast, so a far-off corner cannot overflow the integer.
        const auto cell = [s](float v) {
            return static_cast<std::int32_t>(std::clamp(std::trunc(v), 0.0f, float(s - 1)));
        };
        const auto next = [s](float v) {
            return static_cast<std::int32_t>(std::clamp(std::trunc(v) + 1.0f, 0.0f, float(s - 1)));
        };
        first = std::min({next(a), next(b), next(c)});
        last = std::max({cell(a), cell(b), cell(c)});
    };
    const auto raise = [&](std::uint32_t, const math::vec3& a, const math::vec3& b,
                           const math::vec3& c) {
        // Tries the samples in the rectangle around the triangle. Clamping can bring in border
        // samples that the triangle does not reach; HeightOnTriangle turns those down. A sample
        // only ever rises.
        std::int32_t col0 = 0, col1 = 0, row0 = 0, row1 = 0;
        span(a.x - origin_.x, b.x - origin_.x, c.x - origin_.x, col0, col1);
        span(a.z - origin_.z, b.z - origin_.z, c.z - origin_.z, row0, row1);
        for (std::int32_t row = row0; row <= row1; ++row) {
            for (std::int32_t col = col0; col <= col1; ++col) {
                float h = 0.0f;
                float& sample = samples[static_cast<std::uint32_t>(row * s + col)];
                if (HeightOnTriangle(a, b, c, origin_.x + float(col), origin_.z + float(row), h) &&
                    h > sample) {
                    sample = h;
                }
            }
        }
    };
    for (const Modifier* modifier : modifiers_.GetModifiers()) {
        const geometry::Mesh& mesh = modifier->GetMesh();
        geometry::ForEachIndexedTriangle(mesh.GetIndexBuffer(), mesh.GetVertexBuffer(), raise);
    }

    // The caller's range is widened by the samples and never narrowed, so any difference from
    // these values means it grew.
    const float oldMin = minHeight, oldMax = maxHeight;
    for (const float h : samples) {
        minHeight = std::min(minHeight, h);
        maxHeight = std::max(maxHeight, h);
    }
    precomputed_.Swap(samples);
    return minHeight != oldMin || maxHeight != oldMax;
}

void ReliefPatch::LoadEditorData(const poly::PolyContext& folder, const std::wstring& fileName) {
    // The modifiers are validated on each call, but the file is read only while the height grid is
    // empty, so heights already in the patch are not overwritten.
    modifiers_.Validate();
    if (!heightMap_.Empty()) return;
    try {
        poly::BinaryInputArchive in(folder, fileName);
        ReliefPatchEditorDataSerializer view(*this);
        in.GetArchive() >> boost::serialization::make_nvp("EditorData", view);
        in.RequireEnd();
    } catch (const common::exception& error) {
        throw COMMON_FAILURE(L"Missing editor data (%s (%s)). Load map unavailable") % fileName %
            error.GetText();
    } catch (...) {
        throw COMMON_FAILURE(L"Missing editor data (%s (unknown error). Load map unavailable") %
            fileName;
    }
}

void ReliefPatch::SaveEditorData(const poly::PolyContext& folder, const std::wstring& fileName) {
    poly::BinaryOutputArchive out(folder, fileName);
    // The view writes what serialize leaves out: the height grid and the subsets of the surf
    // meshes.
    const ReliefPatchEditorDataSerializer view(*this);
    out.GetArchive() << boost::serialization::make_nvp("EditorData", view);
    out.Close();
}

template <class Archive>
void ReliefPatch::SurfSubset::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& make_nvp("Id", Id);
    ar& make_nvp("VertexCount", VertexCount);
    ar& make_nvp("IndexCount", IndexCount);
}

template <class Archive>
void ReliefPatch::SurfData::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    // Subsets are not part of this record; the load of the editor data fills them in.
    ar& make_nvp("Texture", Texture);
    ar& make_nvp("Mesh", Mesh);
}

namespace {

// The patch's meshes are read as vertices of their kind: a mesh with vertices of another
// layout is refused rather than read past its rows.
template <class Vertex>
void RequireLayout(const geometry::Mesh& mesh, const wchar_t* what) {
    const geometry::VertexBuffer& vertices = mesh.GetVertexBuffer();
    // An empty mesh passes whatever its format, as it has no rows to misread.
    if (vertices.GetSize() == 0) return;
    if (vertices.GetFVF() != Vertex::FVF || vertices.GetStride() != sizeof(Vertex)) {
        throw COMMON_FAILURE(L"%s of vertex format 0x%x and stride %u, not 0x%x and %u") % what %
            vertices.GetFVF() % vertices.GetStride() % Vertex::FVF % sizeof(Vertex);
    }
}

} // namespace

template <class Archive>
void ReliefPatch::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    // The order of the fields is the file format, for writing and reading alike.
    ar& make_nvp("BasePatch", boost::serialization::base_object<BasePatch>(*this));
    // Loading replaces the meshes just as building does, so it takes a new stamp as well.
    if constexpr (Archive::is_loading::value) geometryStamp_ = NewGeometryStamp();
    ar& make_nvp("Relief", relief_);
    ar& make_nvp("Modifiers", modifiers_);
    if constexpr (Archive::is_loading::value) {
        // These two checks stand before the early return, so a reduced read makes them too.
        RequireLayout<ModifierVertex>(relief_, L"Relief mesh");
        for (const Modifier* modifier : modifiers_.GetModifiers())
            RequireLayout<ModifierVertex>(modifier->GetMesh(), L"Modifier mesh");
        // A patch read only to cut decals onto it needs no more.
        if (!IsFullPatchRead()) return;
    }
    // A reduced read never gets here and leaves these fields as they were. Saving writes them
    // whatever the flag says.
    ar& make_nvp("HasOcean", hasOcean_);
    ar& make_nvp("Water", water_);
    ar& make_nvp("TerrainMap", terrainMap_);
    ar& make_nvp("HM", precomputed_);
    ar& make_nvp("Surf", surf_);
    if constexpr (Archive::is_loading::value) {
        // Kept in 64 bits so that the square cannot overflow: a stride of 33 asks for 1089
        // samples. GetPrecomputedHeight indexes the array without a check of its own, so a shorter
        // one must not get in.
        const std::int64_t s = MapInfo::Instance().CornerStride();
        if (!precomputed_.Empty() && precomputed_.Size() != s * s) {
            throw COMMON_FAILURE(L"Precomputed heights of %u samples do not fit patches of %d x %d "
                                 L"samples") %
                precomputed_.Size() % s % s;
        }
        RequireLayout<WaterVertex>(water_, L"Water mesh");
        for (const SurfData& surf : surf_)
            RequireLayout<SurfVertex>(surf.Mesh, L"Surf mesh");
        terrainMap_.RebuildLayerEffects(GameMap::Instance().GetTerrainLayers());
    }
}

template <class Archive>
void ReliefPatchEditorDataSerializer::save(Archive& ar, const unsigned int) const {
    using boost::serialization::make_nvp;
    ar << make_nvp("HeightMap", patch_.heightMap_);
    // The count goes first so that load knows how many mappings follow. They are tied to the surf
    // meshes by position alone, so both must keep the same order.
    const auto count = static_cast<std::int32_t>(patch_.surf_.size());
    ar << make_nvp("SurfMeshCount", count);
    for (const ReliefPatch::SurfData& surf : patch_.surf_)
        ar << make_nvp("SurfMeshMapping", surf.Subsets);
}

template <class Archive>
void ReliefPatchEditorDataSerializer::load(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    // Everything is read into locals and given to the patch only at the end, so an archive that
    // fails midway leaves the patch as it was.
    HeightMap heights;
    ar >> make_nvp("HeightMap", heights);
    std::int32_t count = 0;
    ar >> make_nvp("SurfMeshCount", count);
    if (count < 0) { throw COMMON_FAILURE(L"Editor data with a surf mesh count of %d") % count; }
    std::vector<std::vector<ReliefPatch::SurfSubset>> mappings;
    for (std::int32_t k = 0; k < count; ++k) {
        std::vector<ReliefPatch::SurfSubset> mapping;
        ar >> make_nvp("SurfMeshMapping", mapping);
        // Mappings beyond the patch's surf meshes are read past and dropped.
        if (static_cast<std::size_t>(k) < patch_.surf_.size())
            mappings.push_back(std::move(mapping));
    }
    patch_.heightMap_ = heights;
    // Surf meshes without a mapping go: one mapping for two meshes removes the second. As extra
    // mappings were dropped above, both lists now have the same length and k is valid in each.
    if (patch_.surf_.size() > mappings.size()) patch_.surf_.resize(mappings.size());
    for (std::size_t k = 0; k < mappings.size(); ++k)
        patch_.surf_[k].Subsets = std::move(mappings[k]);
}

} // namespace map

// The serialize templates are defined in this source only, so their archive types have to be
// instantiated here.
HV3_INSTANTIATE_SERIALIZE(map::ReliefPatch::SurfSubset)
HV3_INSTANTIATE_SERIALIZE(map::ReliefPatch::SurfData)
HV3_INSTANTIATE_SERIALIZE(map::ReliefPatch)
template void
map::ReliefPatchEditorDataSerializer::save<poly::BinaryOArchive>(poly::BinaryOArchive&,
                                                                 const unsigned int) const;
// Editor data is saved with the binary output archive and loaded with the binary input archive
// only; another archive type needs its own line here.
template void
map::ReliefPatchEditorDataSerializer::load<poly::BinaryIArchive>(poly::BinaryIArchive&,
                                                                 const unsigned int);
