#pragma once
#include <array>
#include <cstdint>

#include <boost/serialization/export.hpp>

#include "Common/GameComponents/Map/BasePatch.h"
#include "Common/GameComponents/Map/TerrainVertices.h"

namespace map {

// A leaf of open sea: a flat square at the sea level over a nominal floor 200 m below it.
// Nothing of it is edited; every query answers with the sea.
//
// Archive form: the single item "BasePatch"; SetOrigin rebuilds the rest.
class OceanPatch : public BasePatch {
public:
    static constexpr float kDepth = 200.0f;
    // Four triangles around the centre vertex 4.
    static constexpr std::array<std::uint16_t, 12> kIndices = {0, 4, 1, 1, 4, 2, 2, 4, 3, 3, 4, 0};

    OceanPatch();
    // The map's creation argument; not used.
    explicit OceanPatch(std::int32_t creation);
    ~OceanPatch() override;

    std::int32_t GetTerrainInfo(const math::vec3& point) const override;
    void SetOrigin(const math::box& leafBox) override;
    std::int32_t GetKind() const override;
    void SampleGround(float x, float z, float radius, float& minHeight, float& maxHeight,
                      math::vec3& normal, float& waterDepth, std::int32_t& terrain,
                      TerrainRequest request) const override;
    bool IntersectRayInBox(const math::box& box, const math::ray& r, math::vec3& point,
                           IntersectMode mode) const override;
    bool IntersectSegmentInBox(const math::box& box, const math::vec3& start, const math::vec3& end,
                               math::vec3& point, IntersectMode mode) const override;
    bool IntersectRay(const math::ray& r, math::vec3& point, IntersectMode mode) const override;
    bool IntersectSegment(const math::vec3& start, const math::vec3& end, math::vec3& point,
                          IntersectMode mode) const override;
    float GetWaterLevel(float x, float z) const override;
    bool GetBaseHeight(const math::vec3& point, float& height) const override;
    bool GetPrecomputedHeight(const math::vec3& point, float& height) const override;
    bool GetGroundHeight(const math::vec3& point, float& height) const override;
    bool GetSplineHeight(const math::vec3& point, float& height) const override;
    void GetHeightRange(float& minHeight, float& maxHeight) const override;
    // The five vertices and twelve indices of the square into the cache's water.
    void AddToRenderCache(MapRenderCache& cache) override;

    // The leaf box at the sea level, half a metre high.
    const math::box& GetBox() const { return box_; }
    // The corners (-x -z, +x -z, +x +z, -x +z) and the centre of the square.
    const std::array<WaterVertex, 5>& GetVertices() const { return vertices_; }

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);

    math::box box_;
    std::array<WaterVertex, 5> vertices_;
};

} // namespace map

BOOST_CLASS_EXPORT_KEY2(map::OceanPatch, "OceanPatch")
