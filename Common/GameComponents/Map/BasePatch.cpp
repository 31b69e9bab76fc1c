/*
 * Supplies the default behaviour of a map patch, the links between adjoining patches and the
 * reading and writing of patch records. Most operations here do nothing or report failure, so a
 * concrete kind overrides what it supports. Links are kept on both patches, and clearing one side
 * clears the matching side of the neighbour. Records go through a base class pointer, with the
 * base class registered first in both directions, and a patch that is read back is handed on only
 * if its kind is known.
 */
#include "Common/GameComponents/Map/BasePatch.h"

#include <boost/archive/detail/iserializer.hpp>
#include <boost/archive/detail/oserializer.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/singleton.hpp>

#include "Common/BaseComponents/Archives/PolyArchives.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/GameComponents/Map/PatchSides.h"

namespace map {

BasePatch::BasePatch() = default;

// Pure, and run by every kind's destructor.
BasePatch::~BasePatch() = default;

void BasePatch::LoadEditorData(const poly::PolyContext&, const std::wstring&) {}

void BasePatch::SaveEditorData(const poly::PolyContext&, const std::wstring&) {}

std::int32_t BasePatch::GetTerrainInfo(const math::vec3&) const {
    return 0;
}

void BasePatch::SetOrigin(const math::box&) {}

// ReadPatch rejects this value, so a kind that is to be loaded from a record has to return its
// own.
std::int32_t BasePatch::GetKind() const {
    return UnknownKind;
}

// Links both patches at once: the other one gets this patch on the opposite side. A side outside 0
// to 3 is ignored. Passing null drops only this patch's link, while ClearNeighbour drops both
// ends.
void BasePatch::SetNeighbour(int side, BasePatch* patch) {
    if (side < 0 || side > 3 || neighbours_[side] == patch) return;
    neighbours_[side] = patch;
    if (patch != nullptr) patch->neighbours_[GetOppositeNeighbour(side)] = this;
}

// The output arguments are left as the caller set them, so they need sensible values before the
// call.
void BasePatch::SampleGround(float, float, float, float&, float&, math::vec3&, float&,
                             std::int32_t&, TerrainRequest) const {}

void BasePatch::RenderLayers() {}

void BasePatch::RenderWithEffect(render::EffectInstance*) {}

void BasePatch::RenderLayerHighlight(std::int32_t) {}

void BasePatch::RenderPasses(std::uint32_t) {}

// The hit point is not written when the answer is false; the same holds for the other intersection
// defaults below.
bool BasePatch::IntersectRayInBox(const math::box&, const math::ray&, math::vec3&,
                                  IntersectMode) const {
    return false;
}

bool BasePatch::IntersectSegmentInBox(const math::box&, const math::vec3&, const math::vec3&,
                                      math::vec3&, IntersectMode) const {
    return false;
}

bool BasePatch::IntersectRay(const math::ray&, math::vec3&, IntersectMode) const {
    return false;
}

bool BasePatch::IntersectSegment(const math::vec3&, const math::vec3&, math::vec3&,
                                 IntersectMode) const {
    return false;
}

float BasePatch::GetWaterLevel(float, float) const {
    return 0.0f;
}

// Unlike the silent defaults, this and the precomputed, ground and spline height queries throw, so
// a kind without its own version cannot pass off an unset height as a result.
bool BasePatch::GetBaseHeight(const math::vec3&, float&) const {
    throw PatchCallError(L"BasePatch GetBaseHeight Called");
}

// Falls back on the water level, which is 0 by default.
float BasePatch::GetTriangleHeight(float x, float z) const {
    return GetWaterLevel(x, z);
}

bool BasePatch::GetPrecomputedHeight(const math::vec3&, float&) const {
    throw PatchCallError(L"BasePatch GetPrecomputedHeight Called");
}

bool BasePatch::GetGroundHeight(const math::vec3&, float&) const {
    throw PatchCallError(L"BasePatch GetGroundHeight Called");
}

bool BasePatch::GetSplineHeight(const math::vec3&, float&) const {
    throw PatchCallError(L"BasePatch GetSplineHeight Called");
}

// Neither bound is touched, so a caller merging ranges over several patches keeps what it had.
void BasePatch::GetHeightRange(float&, float&) const {}

void BasePatch::CollectTriangles(TriangleCollector&, ModifierTriangles) {}

void BasePatch::AddToRenderCache(MapRenderCache&) {}

void BasePatch::AddSurfToRenderCache(MapRenderCache&) {}

void BasePatch::InitFlat(float, std::int32_t) {}

bool BasePatch::ApplyHeightBrush(const math::box&, HeightBrush&) {
    return false;
}

bool BasePatch::PaintLayer(const math::box&, LayerBrush&, const UndoSnapshot*) {
    return false;
}

bool BasePatch::PaintColors(const math::box&, ColorBrush&, const UndoSnapshot*) {
    return false;
}

void BasePatch::Tessellate(std::uint8_t, float) {}

void BasePatch::ComputeVariance() {}

void BasePatch::SetDirty(std::uint32_t) {}

void BasePatch::BuildMesh() {}

void BasePatch::RebuildMesh() {}

bool BasePatch::CopyEdgeHeights(const BasePatch*, int) {
    return false;
}

bool BasePatch::IsRelief() const {
    return false;
}

void BasePatch::ClearContextSets(PatchContextSets& context) {
    context.First.clear();
    context.Second.clear();
}

void BasePatch::ClearTerrainMap() {}

void BasePatch::PurgeUnusedLayers() {}

bool BasePatch::OptimizeLayers() {
    return false;
}

void BasePatch::SetHighlightEffect(render::EffectInstance*) {}

void BasePatch::RebuildLayerEffects() {}

bool BasePatch::RemoveLayer(std::int32_t) {
    return false;
}

bool BasePatch::MergeLayers(std::int32_t, const std::vector<std::int32_t>&, MergedSources,
                            LayerStrokeRecorder*) {
    return false;
}

// Null means there is no cut helper, so callers have to test the result before using it.
geometry::CutHelper<ModifierVertex>* BasePatch::GetCutHelper() {
    return nullptr;
}

bool BasePatch::PrecomputeHeights(PrecomputeFunctor&, float&, float&) {
    return false;
}

void BasePatch::CutRelief(const geometry::ClipPolygon&, geometry::Mesh&) {}

void BasePatch::ReleasePrecomputedHeights() {}

void BasePatch::DrawPrecomputedHeights() {}

std::int32_t BasePatch::GetLayerDataCount() const {
    return 0;
}

// The count becomes -1, not 0, so it differs from the size of the emptied name list.
void BasePatch::GetLayerNames(std::vector<std::wstring>& names, std::int32_t& count) const {
    names.clear();
    count = -1;
}

void BasePatch::GatherTriangles(TriangleSink&) {}

// Clearing the string keeps a reused buffer from carrying another patch's undo data.
void BasePatch::SaveUndoData(std::int32_t, std::string& data, std::int32_t) {
    data.clear();
}

std::shared_ptr<UndoSnapshot> BasePatch::GetUndoSnapshot(std::int32_t, std::int32_t) {
    return nullptr;
}

void BasePatch::RestoreUndoData(std::int32_t, const std::string&) {}

void BasePatch::Resample(const MapInfo&) {}

bool BasePatch::PlantGrass(const math::vec3&, const math::vec3&, GrassBrush&,
                           GrassPatchContainer&) {
    return false;
}

void BasePatch::DropOntoGround(std::vector<std::vector<math::vec3>>&) {}

void BasePatch::ClearDirty(std::uint32_t) {}

bool BasePatch::AddSurf(const SurfObject&) {
    return false;
}

bool BasePatch::RebuildSurf(const std::vector<const SurfObject*>&, const math::box&) {
    return false;
}

bool BasePatch::RemoveSurf(const SurfObject&) {
    return false;
}

void BasePatch::GetEdgeHeights(int, std::vector<float>&) const {}

void BasePatch::SetEdgeHeights(int, const std::vector<float>&) {}

// Without meshes of its own, the patch still says which edge a side uses: sides 0 and 1 give the
// left edge, 2 and 3 the right. For any other side the edge fields stay as they were.
void BasePatch::GetEdgeTriangles(int side, EdgeTriangles& edge) {
    edge.Relief = nullptr;
    edge.Water = nullptr;
    if (side == 0 || side == 1) {
        edge.ReliefEdge = edge.WaterEdge = LeftEdge;
    } else if (side == 2 || side == 3) {
        edge.ReliefEdge = edge.WaterEdge = RightEdge;
    }
}

void BasePatch::ClearNeighbour(int side) {
    if (side < 0 || side > 3) return;
    BasePatch* neighbour = neighbours_[side];
    // The link is dropped before the neighbour is called, which ends the mutual recursion: the
    // neighbour clears its own link and calls back here, where the side is already null. Clearing
    // it afterwards would make the two patches call each other without end.
    neighbours_[side] = nullptr;
    if (neighbour != nullptr) neighbour->ClearNeighbour(GetOppositeNeighbour(side));
}

// The base destructor does not unlink, so neighbours go on pointing at this patch until their
// links are cleared.
void BasePatch::ClearNeighbours() {
    for (int side = 0; side < 4; ++side)
        ClearNeighbour(side);
}

// The base writes no fields, neighbour links included, so links have to be set again after
// loading.
template <class Archive>
void BasePatch::serialize(Archive&, const unsigned int) {}

namespace {

// Patch records give the patch class itself the first class id of the record and track it as
// a class saved through pointers: what the library does for a pointer whose declared class is
// concrete, and what stored patch files hold. For the abstract class it does neither by
// itself, so both are done here before the record.
void RegisterPatchClass(poly::BinaryIArchive& ar) {
    using boost::archive::detail::iserializer;
    // Class ids follow the order of registration, so this has to run before the record is read and
    // match what the writer registers.
    ar.register_basic_serializer(
        boost::serialization::singleton<
            iserializer<poly::BinaryIArchive, BasePatch>>::get_const_instance());
}

void RegisterPatchClass(poly::BinaryOArchive& ar) {
    using boost::archive::detail::oserializer;
    using boost::archive::detail::pointer_oserializer;
    using boost::serialization::singleton;
    // Its being there is what marks the class as saved through pointers.
    singleton<pointer_oserializer<poly::BinaryOArchive, BasePatch>>::get_const_instance();
    // Mirrors the reading side; registering another class ahead of this one would shift the ids in
    // the record.
    ar.register_basic_serializer(
        singleton<oserializer<poly::BinaryOArchive, BasePatch>>::get_const_instance());
}

} // namespace

// Registers the base class, loads through a base pointer so that the archive creates the stored
// kind, then checks the result. The caller owns the returned patch.
std::unique_ptr<BasePatch> ReadPatch(poly::BinaryIArchive& ar) {
    RegisterPatchClass(ar);
    // Starts as null so that the delete in the handler is harmless when loading fails before a
    // patch exists.
    BasePatch* loaded = nullptr;
    try {
        ar >> boost::serialization::make_nvp("Patch", loaded);
    } catch (...) {
        // The archive hands over a patch that failed part way; it is ours to delete.
        delete loaded;
        throw;
    }
    // From here the patch is owned, so the checks below can throw without leaking it.
    std::unique_ptr<BasePatch> patch(loaded);
    // An archive can hold a null pointer, which loads without an error and has to be caught
    // separately.
    if (patch == nullptr) throw COMMON_FAILURE(L"Patch record holds no patch");
    const std::int32_t kind = patch->GetKind();
    if (kind != ReliefKind && kind != OceanKind) {
        throw COMMON_FAILURE(L"Patch record holds a patch of unknown kind %d") % kind;
    }
    return patch;
}

void WritePatch(poly::BinaryOArchive& ar, const BasePatch& patch) {
    RegisterPatchClass(ar);
    // Saving through a pointer makes the archive record the actual kind, which ReadPatch needs to
    // create the right object.
    const BasePatch* pointer = &patch;
    ar << boost::serialization::make_nvp("Patch", pointer);
}

std::unique_ptr<BasePatch> ReadPatchFile(const poly::PolyContext& folder,
                                         const std::wstring& fileName) {
    // Opened outside the try block, so a failure to open the file is not reworded below.
    poly::BinaryInputArchive in(folder, fileName);
    try {
        return ReadPatch(in.GetArchive());
    } catch (const common::exception& error) {
        // Adds the file name to the error text; exceptions of other types pass through unchanged.
        throw COMMON_FAILURE(L"Patch file %s: %s") % fileName % error.GetText();
    }
}

void WritePatchFile(const poly::PolyContext& folder, const std::wstring& fileName,
                    const BasePatch& patch) {
    poly::BinaryOutputArchive out(folder, fileName);
    WritePatch(out.GetArchive(), patch);
    // Reached only once the whole record is written; if WritePatch throws, this call is skipped.
    out.Close();
}

} // namespace map

HV3_INSTANTIATE_SERIALIZE(map::BasePatch)
