/*
 * Answers the map's queries for a leaf of open sea with constants and one flat square. SetOrigin
 * must run first: it stores the box and the vertices that the ray and segment tests and the render
 * cache read. The water level, base height and height range are instead read from MapInfo at each
 * call, so after a change of sea level SetOrigin has to run again to bring the stored square in
 * line with them.
 */
#include "Common/GameComponents/Map/OceanPatch.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Math/Plane.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "Common/GameComponents/Map/MapRenderCache.h"

namespace map {

namespace {

// The terrain word of ground under the sea level.
constexpr std::int32_t kUnderSea = 9;

} // namespace

OceanPatch::OceanPatch() = default;

OceanPatch::OceanPatch(std::int32_t) {}

OceanPatch::~OceanPatch() {
    ClearNeighbours();
}

std::int32_t OceanPatch::GetTerrainInfo(const math::vec3&) const {
    return kUnderSea;
}

void OceanPatch::SetOrigin(const math::box& leafBox) {
    const float sea = MapInfo::Instance().SeaLevel();
    box_ = leafBox;
    // Centring the box on the sea level keeps hits on the water plane inside its vertical extent,
    // whatever height the leaf box had.
    box_.Origin.y = sea;
    box_.Size.y = 0.5f;
    const float cx = leafBox.Origin.x, cz = leafBox.Origin.z;
    const float hx = leafBox.Size.x, hz = leafBox.Size.z;
    // Size is used as a half extent: a centre x of 32 with a size of 16 gives corners at 16 and
    // 48. The order must match kIndices, which expects the centre last, as vertex 4.
    const math::vec3 positions[5] = {{cx - hx, sea, cz - hz},
                                     {cx + hx, sea, cz - hz},
                                     {cx + hx, sea, cz + hz},
                                     {cx - hx, sea, cz + hz},
                                     {cx, sea, cz}};
    for (int i = 0; i < 5; ++i) {
        vertices_[i].Position = positions[i];
        vertices_[i].Depth = kDepth;
    }
}

std::int32_t OceanPatch::GetKind() const {
    return OceanKind;
}

void OceanPatch::SampleGround(float, float, float, float& minHeight, float& maxHeight,
                              math::vec3& normal, float& waterDepth, std::int32_t& terrain,
                              TerrainRequest) const {
    minHeight = maxHeight = -kDepth;
    normal = math::vec3::UNIT_Y;
    waterDepth = kDepth;
    terrain = kUnderSea;
}

bool OceanPatch::IntersectRayInBox(const math::box&, const math::ray& r, math::vec3& point,
                                   IntersectMode mode) const {
    return IntersectRay(r, point, mode);
}

bool OceanPatch::IntersectSegmentInBox(const math::box&, const math::vec3& start,
                                       const math::vec3& end, math::vec3& point,
                                       IntersectMode mode) const {
    return IntersectSegment(start, end, point, mode);
}

// The plane is endless, so the box then limits the hit to this leaf's square. The point is written
// only on success; a miss leaves the caller's value alone.
bool OceanPatch::IntersectRay(const math::ray& r, math::vec3& point, IntersectMode) const {
    math::vec3 hit;
    if (!math::plane(box_.Origin, math::vec3::UNIT_Y).IntersectRay(hit, r)) return false;
    if (!box_.Contains(hit)) return false;
    point = hit;
    return true;
}

bool OceanPatch::IntersectSegment(const math::vec3& start, const math::vec3& end, math::vec3& point,
                                  IntersectMode) const {
    math::vec3 hit;
    if (!math::plane(box_.Origin, math::vec3::UNIT_Y).IntersectSegment(hit, start, end)) {
        return false;
    }
    if (!box_.Contains(hit)) return false;
    point = hit;
    return true;
}

float OceanPatch::GetWaterLevel(float, float) const {
    return MapInfo::Instance().SeaLevel();
}

// The point is ignored since the floor is flat: a sea level of 10 gives -190 everywhere. The
// precomputed and ground heights come from here too.
bool OceanPatch::GetBaseHeight(const math::vec3&, float& height) const {
    height = MapInfo::Instance().SeaLevel() - kDepth;
    return true;
}

bool OceanPatch::GetPrecomputedHeight(const math::vec3& point, float& height) const {
    return GetBaseHeight(point, height);
}

bool OceanPatch::GetGroundHeight(const math::vec3& point, float& height) const {
    return GetBaseHeight(point, height);
}

bool OceanPatch::GetSplineHeight(const math::vec3&, float&) const {
    return false;
}

void OceanPatch::AddToRenderCache(MapRenderCache& cache) {
    // Only pointers are passed, without counts, so the sizes of 5 vertices and 12 indices must
    // stay as the cache expects them.
    cache.AddOceanFan(vertices_.data(), kIndices.data());
}

// The range spans the surface, not the floor: a sea level of 10 gives 9 to 10.5.
void OceanPatch::GetHeightRange(float& minHeight, float& maxHeight) const {
    const float sea = MapInfo::Instance().SeaLevel();
    minHeight = sea - 1.0f;
    maxHeight = sea + 0.5f;
}

template <class Archive>
void OceanPatch::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("BasePatch",
                                       boost::serialization::base_object<BasePatch>(*this));
}

} // namespace map

HV3_INSTANTIATE_SERIALIZE(map::OceanPatch)
