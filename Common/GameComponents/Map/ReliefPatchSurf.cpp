// A relief patch's shore-surf meshes kept in step with the map's surf objects, and the relief
// cut under an outline.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Geometry/ClipPolygon.h"
#include "Common/BaseComponents/Geometry/CutMesh.h"
#include "Common/Engine/Texture2DEffect.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "Common/GameComponents/Map/ReliefCutHelper.h"
#include "Common/GameComponents/Map/ReliefPatch.h"
#include "Common/GameComponents/Map/SurfCutter.h"
#include "Common/GameComponents/Map/SurfObject.h"

namespace map {

namespace {

// Surf meshes of one texture take further strips while both counts stay below this.
constexpr std::uint32_t kSurfMergeLimit = 10000;
// What a run's 16-bit counts hold.
constexpr std::uint32_t kSurfRunLimit = 0xFFFF;

// The surf mesh without one run of vertices and indices; the indices of the runs after it
// move down with their vertices.
geometry::Mesh SurfWithoutRun(const geometry::Mesh& mesh, std::uint32_t firstVertex,
                              std::uint32_t vertexCount, std::uint32_t firstIndex,
                              std::uint32_t indexCount, std::int32_t id) {
    // The caller works out the offsets from run counts, so the bounds are tested before anything
    // is copied. RemoveSurf calls this before it touches its own lists, so a throw here leaves the
    // patch as it was.
    const geometry::VertexBuffer& vertices = mesh.GetVertexBuffer();
    const geometry::IndexBuffer& indices = mesh.GetIndexBuffer();
    if (firstVertex + vertexCount > vertices.GetSize() ||
        firstIndex + indexCount > indices.GetSize()) {
        throw COMMON_FAILURE(L"Surf mesh of %u vertices and %u indices does not hold the run of "
                             L"surf %d") %
            vertices.GetSize() % indices.GetSize() % id;
    }
    const std::uint32_t endVertex = firstVertex + vertexCount;
    geometry::Mesh out;
    out.Reset(SurfVertex::FVF, geometry::TriangleList, vertices.GetSize() - vertexCount,
              indices.GetSize() - indexCount);
    geometry::VertexBuffer& kept = out.GetVertexBuffer();
    if (firstVertex > 0) kept.AppendVertices(vertices.GetData(), 0, firstVertex);
    if (endVertex < vertices.GetSize()) {
        kept.AppendVertices(vertices.GetData(), endVertex, vertices.GetSize() - endVertex);
    }
    std::vector<std::uint16_t> numbers;
    numbers.reserve(indices.GetSize() - indexCount);
    // Kept triangles must not point into the removed run; this holds because each strip brings its
    // own vertices. With runs of 4, 6 and 5 vertices and the second removed, endVertex is 10:
    // index 12 becomes 6, while index 3 stays.
    for (std::uint32_t k = 0; k < indices.GetSize(); ++k) {
        if (k >= firstIndex && k < firstIndex + indexCount) continue;
        const std::uint16_t index = indices[k];
        numbers.push_back(index >= endVertex ? static_cast<std::uint16_t>(index - vertexCount)
                                             : index);
    }
    out.GetIndexBuffer().Append(numbers.data(), static_cast<std::uint32_t>(numbers.size()), 0);
    out.UpdateSubset();
    return out;
}

} // namespace

// Removes the first run found with this surf's Id and stops there. One is enough as long as
// AddSurf, which removes before it adds, is the way runs get in. False means no mesh held the surf
// and nothing changed.
bool ReliefPatch::RemoveSurf(const SurfObject& surf) {
    for (auto data = surf_.begin(); data != surf_.end(); ++data) {
        std::vector<SurfSubset>& subsets = data->Subsets;
        const auto run = std::find_if(subsets.begin(), subsets.end(),
                                      [&](const SurfSubset& s) { return s.Id == surf.Id; });
        if (run == subsets.end()) continue;
        // A run stores only its counts, so its start is the sum of the runs before it. After runs
        // of 4 vertices and 6 indices, then 6 and 12, the third starts at vertex 10 and index 18.
        // The order of Subsets must therefore match the order of the strips in the mesh.
        std::uint32_t firstVertex = 0, firstIndex = 0;
        for (auto before = subsets.begin(); before != run; ++before) {
            firstVertex += before->VertexCount;
            firstIndex += before->IndexCount;
        }
        // Built before the run is erased, because the call still reads through the iterator and
        // may throw; until it returns, list and mesh agree.
        geometry::Mesh rest = SurfWithoutRun(data->Mesh, firstVertex, run->VertexCount, firstIndex,
                                             run->IndexCount, surf.Id);
        subsets.erase(run);
        // A mesh whose last run went is dropped with its texture entry. The erase invalidates the
        // loop's iterator, so the function has to return without another step of the loop.
        if (subsets.empty()) {
            surf_.erase(data);
        } else {
            data->Mesh.Swap(rest);
        }
        SetModified(true);
        return true;
    }
    return false;
}

// Replaces the surf's strip on this patch: cut, check, remove the old run, then store the new one.
// True means that the surf meshes changed, by a removal, an addition or both.
bool ReliefPatch::AddSurf(const SurfObject& surf) {
    // Cut first: the strip on this relief does not depend on the surf meshes, and a strip that
    // cannot be kept leaves them as they were.
    geometry::Mesh strip;
    SurfCutter cutter(surf, strip);
    cutter.Cut(relief_);
    cutter.Finish();
    const std::uint32_t vertexCount = strip.GetVertexBuffer().GetSize();
    const std::uint32_t indexCount = strip.GetIndexBuffer().GetSize();
    // The counts are narrowed to 16 bits below. 65535 still fits, but 65536 would turn into 0 and
    // shift the computed start of the runs after it.
    if (vertexCount > kSurfRunLimit || indexCount > kSurfRunLimit) {
        throw COMMON_FAILURE(L"Surf %d needs %u vertices and %u indices on one patch, more than "
                             L"a run can count") %
            surf.Id % vertexCount % indexCount;
    }
    const bool removed = RemoveSurf(surf);
    // The surf no longer touches this relief, so no empty run is stored, and the result tells only
    // whether an old one went.
    if (vertexCount < 1) return removed;

    const SurfSubset run{surf.Id, static_cast<std::uint16_t>(vertexCount),
                         static_cast<std::uint16_t>(indexCount)};
    for (SurfData& data : surf_) {
        const geometry::Mesh& mesh = data.Mesh;
        // The second count is in triangles, hence the division by 3. The sum must stay under the
        // limit: a mesh of 9000 vertices takes a strip of 999 but not one of 1000.
        if (!render::SameTexture(data.Texture, surf.Texture) ||
            mesh.GetVertexBuffer().GetStride() != sizeof(SurfVertex) ||
            mesh.GetVertexBuffer().GetSize() + vertexCount >= kSurfMergeLimit ||
            mesh.GetIndexBuffer().GetSize() / 3 + indexCount / 3 >= kSurfMergeLimit) {
            continue;
        }
        // Strip and run both go to the end of their lists, which keeps the order that RemoveSurf
        // sums over.
        data.Mesh.Append(strip);
        data.Mesh.UpdateSubset();
        data.Subsets.push_back(run);
        SetModified(true);
        return true;
    }
    // Reached when no mesh could take the strip. A strip may exceed the merge limit by itself; it
    // then gets its own mesh, which accepts no further strips.
    SurfData& fresh = surf_.emplace_back();
    fresh.Texture = surf.Texture;
    fresh.Mesh.Swap(strip);
    fresh.Subsets.push_back(run);
    SetModified(true);
    return true;
}

// Starts from an empty list and adds each surf whose box meets the patch. The result tells whether
// a strip was added, not whether the patch changed: a patch that only loses its surfs is marked
// modified yet returns false.
bool ReliefPatch::RebuildSurf(const std::vector<const SurfObject*>& surfs,
                              const math::box& patchBox) {
    // Emptying the list changes the patch too.
    if (!surf_.empty()) SetModified(true);
    surf_.clear();
    bool added = false;
    for (const SurfObject* surf : surfs) {
        // The box test spares distant surfs the cut, which runs every strip triangle against the
        // whole relief.
        if (surf != nullptr && patchBox.OverlapsTransformed(surf->Box, surf->Transform) &&
            AddSurf(*surf)) {
            added = true;
        }
    }
    return added;
}

// An outline that is empty or misses the patch leaves the output as it was; otherwise the output's
// old content is replaced.
void ReliefPatch::CutRelief(const geometry::ClipPolygon& polygon, geometry::Mesh& output) {
    if (polygon.Contours.empty()) return;
    const float half = MapInfo::Instance().PatchSize() / 2.0f;
    // The box takes a centre and half sizes, and origin_ is the patch's low corner. With a patch
    // size of 64 the centre lies 32 from the origin on x and z, and the square spans 0 to 64. The
    // height is zero because the outline is clipped in plan.
    const math::box square(origin_ + math::vec3(half, 0.0f, half), math::vec3(half, 0.0f, half));
    geometry::ClipPolygon inside;
    geometry::BoxToPolygon(polygon, inside, square);
    if (inside.Contours.empty()) return;
    geometry::Mesh cut;
    // The cut changes the mesh it is given, so it works on a copy and the patch keeps its whole
    // relief.
    cut.CopyMesh(relief_);
    geometry::CutMesh(geometry::ClipOperation::Intersection, cut, inside, ReliefCutHelper());
    output.Swap(cut);
}

} // namespace map
