#pragma once
#include <cstdint>

#include <boost/serialization/access.hpp>

#include "Common/BaseComponents/Math/Box.h"
#include "Common/BaseComponents/Math/Plane.h"
#include "Common/BaseComponents/Math/Vector.h"

namespace poly {
class BinaryIArchive;
class BinaryOArchive;
} // namespace poly

namespace map {

// The stored map parameters: the "Parameters" record of "map.dat".
//
// Archive form (binary only): "MinHeight", "MaxHeight", "MapSize", "PatchSize",
// "ReliefDetail", "TerrainDetail", "SeaLevel", "DefGroundLevel" (32-bit floats), then
// NewPatchKind as a 32-bit integer without an item name.
struct MapInfoData {
    float MinHeight = -100.0f;
    float MaxHeight = 100.0f;
    float MapSize = 1024.0f;
    float PatchSize = 128.0f;
    float ReliefDetail = 4.0f;
    float TerrainDetail = 1.0f;
    float SeaLevel = 0.0f;
    float DefGroundLevel = 3.0f;
    // The kind of patch made for a leaf without a stored one: 0 relief, 1 ocean.
    std::int32_t NewPatchKind = 0;

    bool operator==(const MapInfoData& o) const;
    bool operator!=(const MapInfoData& o) const { return !(*this == o); }

    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

// Throws common::failure naming the first parameter that the map code cannot work with:
// non-finite values, sizes or details that are not positive, an empty height range, a map
// edge that is not the patch size or 32 times a power of two, fewer than three terrain cells
// per patch, an unknown patch kind, or grids too large for their counts.
void ValidateMapInfoData(const MapInfoData& data);

// The parameters of the loaded map and the values derived from them, read by every map
// component on every call. The derived values are zero until UpdateDerived runs.
class MapInfo {
public:
    // The process-wide parameters, made with the defaults on first use.
    static MapInfo& Instance();

    MapInfo() = default;

    const MapInfoData& GetData() const { return data_; }
    // Replaces the stored values as they are; UpdateDerived follows.
    void SetData(const MapInfoData& data) { data_ = data; }
    // Recomputes every derived value from the stored ones.
    void UpdateDerived();

    // The corner-grid cell of a patch-local point, for bilinear interpolation of per-corner
    // values: indices clamped to the grid, a fraction 0 where the two clamped indices meet.
    struct CellCorners {
        std::int32_t I00 = 0;
        std::int32_t I10 = 0;
        std::int32_t I01 = 0;
        std::int32_t I11 = 0;
        float Fx = 0.0f;
        float Fz = 0.0f;
    };
    CellCorners GetCellCorners(float x, float z) const;

    // Inward face planes of Bounds: 0 the +x face, 1 -x, 2 +z, 3 -z, 4 +y, 5 -y; any other
    // index the horizontal plane through the centre.
    math::plane GetFacePlane(int face) const;

    float MinHeight() const { return data_.MinHeight; }
    float MaxHeight() const { return data_.MaxHeight; }
    float MapSize() const { return data_.MapSize; }
    float PatchSize() const { return data_.PatchSize; }
    float ReliefDetail() const { return data_.ReliefDetail; }
    float TerrainDetail() const { return data_.TerrainDetail; }
    float SeaLevel() const { return data_.SeaLevel; }
    float DefGroundLevel() const { return data_.DefGroundLevel; }
    std::int32_t NewPatchKind() const { return data_.NewPatchKind; }

    const math::box& Bounds() const { return bounds_; }
    std::int32_t ReliefVertsPerSide() const { return reliefVertsPerSide_; }
    std::int32_t ReliefVertCount() const { return reliefVertCount_; }
    std::int32_t ReliefBorder() const { return reliefBorder_; }
    float ReliefStep() const { return reliefStep_; }
    double HeightScale() const { return heightScale_; }
    double HeightStep() const { return heightStep_; }
    std::uint16_t SeaLevelCode() const { return seaLevelCode_; }
    std::int32_t TerrainCellsPerPatch() const { return terrainCellsPerPatch_; }
    float TerrainCellStep() const { return terrainCellStep_; }
    float TexelScale() const { return texelScale_; }
    float TexelScaleInv() const { return texelScaleInv_; }
    float TexelSpan() const { return texelSpan_; }
    std::int32_t CornerStride() const { return cornerStride_; }
    const math::vec3& MapTexTransform() const { return mapTexTransform_; }

private:
    MapInfoData data_;

    math::box bounds_{math::vec3(0.0f, 0.0f, 0.0f), math::vec3(0.0f, 0.0f, 0.0f)};
    std::int32_t reliefVertsPerSide_ = 0;
    std::int32_t reliefVertCount_ = 0;
    std::int32_t reliefBorder_ = 0;
    float reliefStep_ = 0.0f;
    double heightScale_ = 0.0;
    double heightStep_ = 0.0;
    std::uint16_t seaLevelCode_ = 0;
    std::int32_t terrainCellsPerPatch_ = 0;
    float terrainCellStep_ = 0.0f;
    float texelScale_ = 0.0f;
    float texelScaleInv_ = 0.0f;
    float texelSpan_ = 0.0f;
    std::int32_t cornerStride_ = 0;
    math::vec3 mapTexTransform_;
};

// The item "Parameters" of "map.dat". Reading fills a MapInfoData, checks it
// (ValidateMapInfoData) and only then replaces the values of info and updates the derived
// ones: a refused record leaves info as it was.
void ReadParameters(poly::BinaryIArchive& ar, MapInfo& info);
void WriteParameters(poly::BinaryOArchive& ar, const MapInfo& info);

} // namespace map
