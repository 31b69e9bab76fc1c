/*
 * Checks the stored map parameters, derives from them the values the map code reads, and moves
 * them to and from the archive. Reading runs in a fixed order: fill a record, validate it, store
 * it, then recompute the derived values. The validation rules carry the derivation, which divides
 * by sizes and converts quotients to integers without testing them again. Nothing links the stored
 * and derived values automatically, so SetData has to be followed by UpdateDerived before the
 * derived getters or GetCellCorners are used.
 */
#include "Common/GameComponents/Map/MapInfo.h"

#include <cmath>

#include <boost/serialization/nvp.hpp>

#include "Common/BaseComponents/Archives/BinaryIArchive.h"
#include "Common/BaseComponents/Archives/BinaryOArchive.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Common/Singleton.h"
#include "Common/BaseComponents/Math/Cube.h"
#include "Common/BaseComponents/Math/MathConstants.h"

namespace map {

namespace {

// Leaf numbers are written as four hexadecimal digits in patch file names.
constexpr float kMaxPatchesPerSide = 256.0f;
// Object leaves are 32 m wide; a map of 1024 x 1024 object leaves is the largest we accept.
constexpr float kObjectLeafSize = 32.0f;
constexpr float kMaxObjectLeavesPerSide = 1024.0f;
// Relief samples and terrain cells along a patch side: their squares size every patch's
// arrays and textures.
constexpr float kMaxCellsPerPatchSide = 1024.0f;

// ratio is a power of two 2^k with k >= 0 and at most limit, and unit × ratio is exactly size.
bool IsPowerOfTwoMultiple(float size, float unit, float limit) {
    const float ratio = size / unit;
    // Written as a negation so that a NaN ratio is refused as well.
    if (!(ratio >= 1.0f) || ratio > limit) return false;
    int exponent = 0;
    // frexp returns a fraction from 0.5 up to, not including, 1, and exactly 0.5 for powers of
    // two: 1024 / 128 = 8 passes, 1536 / 128 = 12 gives 0.75 and fails.
    if (std::frexp(ratio, &exponent) != 0.5f) return false;
    // The division may have rounded; multiplying back shows whether the ratio is exact.
    return unit * ratio == size;
}

[[noreturn]] void Refuse(const wchar_t* parameter, const wchar_t* reason) {
    throw COMMON_FAILURE(L"Invalid map parameter %s: %s") % parameter % reason;
}

} // namespace

bool MapInfoData::operator==(const MapInfoData& o) const {
    return MinHeight == o.MinHeight && MaxHeight == o.MaxHeight && MapSize == o.MapSize &&
           PatchSize == o.PatchSize && ReliefDetail == o.ReliefDetail &&
           TerrainDetail == o.TerrainDetail && SeaLevel == o.SeaLevel &&
           DefGroundLevel == o.DefGroundLevel && NewPatchKind == o.NewPatchKind;
}

// One body serves both directions, so what is written is read back in the same order. Moving or
// retyping a field changes the layout of existing records.
template <class Archive>
void MapInfoData::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& make_nvp("MinHeight", MinHeight);
    ar& make_nvp("MaxHeight", MaxHeight);
    ar& make_nvp("MapSize", MapSize);
    ar& make_nvp("PatchSize", PatchSize);
    ar& make_nvp("ReliefDetail", ReliefDetail);
    ar& make_nvp("TerrainDetail", TerrainDetail);
    ar& make_nvp("SeaLevel", SeaLevel);
    ar& make_nvp("DefGroundLevel", DefGroundLevel);
    ar& NewPatchKind;
}

// The template body is visible only here, so each archive type that uses it needs its own
// instantiation.
template void MapInfoData::serialize<poly::BinaryOArchive>(poly::BinaryOArchive&, unsigned int);
template void MapInfoData::serialize<poly::BinaryIArchive>(poly::BinaryIArchive&, unsigned int);

void ValidateMapInfoData(const MapInfoData& d) {
    const struct {
        const wchar_t* name;
        float value;
    } floats[] = {
        {L"MinHeight", d.MinHeight},       {L"MaxHeight", d.MaxHeight},
        {L"MapSize", d.MapSize},           {L"PatchSize", d.PatchSize},
        {L"ReliefDetail", d.ReliefDetail}, {L"TerrainDetail", d.TerrainDetail},
        {L"SeaLevel", d.SeaLevel},         {L"DefGroundLevel", d.DefGroundLevel},
    };
    // Comes first because the comparisons and divisions below rely on finite numbers.
    for (const auto& f : floats) {
        if (!std::isfinite(f.value)) Refuse(f.name, L"not a finite number");
    }
    // Two finite limits can still lie further apart than a float can hold, and an infinite range
    // would make the height scale 0.
    if (!(d.MinHeight < d.MaxHeight) || !std::isfinite(d.MaxHeight - d.MinHeight)) {
        Refuse(L"MaxHeight", L"must lie above MinHeight");
    }
    // Picks MapSize, PatchSize, ReliefDetail and TerrainDetail by position, so the order of the
    // table above matters. The ratios below need them positive.
    for (const auto& f : {floats[2], floats[3], floats[4], floats[5]}) {
        if (!(f.value > 0.0f)) Refuse(f.name, L"must be positive");
    }
    if (!IsPowerOfTwoMultiple(d.MapSize, d.PatchSize, kMaxPatchesPerSide)) {
        Refuse(L"MapSize", L"must be PatchSize times a power of two, at most 256 patches");
    }
    if (!IsPowerOfTwoMultiple(d.MapSize, kObjectLeafSize, kMaxObjectLeavesPerSide)) {
        Refuse(L"MapSize", L"must be 32 times a power of two, at most 32768");
    }
    // Truncated as UpdateDerived does it. With only 2 cells the factor n - 2 there would be 0 and
    // its inverse infinite.
    const float terrainCells = std::trunc(d.PatchSize / d.TerrainDetail);
    if (terrainCells < 3.0f) Refuse(L"TerrainDetail", L"leaves fewer than 3 cells per patch");
    if (terrainCells > kMaxCellsPerPatchSide) {
        Refuse(L"TerrainDetail", L"gives more than 1024 cells per patch");
    }
    if (std::trunc(d.PatchSize / d.ReliefDetail) > kMaxCellsPerPatchSide) {
        Refuse(L"ReliefDetail", L"gives more than 1024 relief steps per patch");
    }
    if (d.NewPatchKind != 0 && d.NewPatchKind != 1) Refuse(L"NewPatchKind", L"must be 0 or 1");
}

MapInfo& MapInfo::Instance() {
    return common::Singleton<MapInfo>::Instance();
}

void MapInfo::UpdateDerived() {
    const MapInfoData& d = data_;
    const float halfMap = d.MapSize * 0.5f;
    bounds_.SetFromCorners(math::vec3(-halfMap, d.MinHeight, -halfMap),
                           math::vec3(halfMap, d.MaxHeight, halfMap));

    reliefBorder_ = 1;
    // One sample per step, one that closes the last step, and the border on both sides: 128 / 4 =
    // 32 steps give 32 + 2 + 1 = 35 samples, 1225 in the square.
    reliefVertsPerSide_ =
        static_cast<std::int32_t>(d.PatchSize / d.ReliefDetail) + 2 * reliefBorder_ + 1;
    reliefVertCount_ = reliefVertsPerSide_ * reliefVertsPerSide_;
    reliefStep_ = 1.0f / d.ReliefDetail;
    const float range = d.MaxHeight - d.MinHeight;
    // Heights are coded in 16 bits over the whole range. Step and scale are reciprocal: a range of
    // 200 gives a scale of 327.675 codes per unit.
    heightStep_ = static_cast<double>(range) * (1.0 / 65535.0);
    heightScale_ = 65535.0 / static_cast<double>(range);
    // A sea level outside the height range takes the nearest end code, since the conversion below
    // is defined only for values that fit 16 bits. Inside it truncates: level 0 in -100..100 gives
    // 32767.
    if (d.SeaLevel > d.MaxHeight) {
        seaLevelCode_ = 0xFFFF;
    } else if (d.MinHeight > d.SeaLevel) {
        seaLevelCode_ = 0;
    } else {
        seaLevelCode_ = static_cast<std::uint16_t>(static_cast<double>(d.SeaLevel - d.MinHeight) *
                                                   heightScale_);
    }

    const std::int32_t n = static_cast<std::int32_t>(d.PatchSize / d.TerrainDetail);
    terrainCellsPerPatch_ = n;
    // A patch covers n - 2 of the n texels of its texture: with n = 128 and a patch 128 wide, the
    // full width maps to 126 / 128 of the texture.
    texelScale_ = static_cast<float>(n - 2) / (d.PatchSize * static_cast<float>(n));
    texelScaleInv_ = 1.0f / texelScale_;
    terrainCellStep_ = 1.0f / static_cast<float>(n);
    // The width on the map of one texel, here 128 / 126, about 1.016.
    texelSpan_ =
        (0.5f * terrainCellStep_) * texelScaleInv_ - (-0.5f * terrainCellStep_) * texelScaleInv_;

    // One corner per whole unit plus the closing one: 129 for a patch 128 wide.
    cornerStride_ = static_cast<std::int32_t>(d.PatchSize) + 1;

    if (std::fabs(d.MapSize) > math::EPSILON) {
        mapTexTransform_ = math::vec3(1.0f / d.MapSize, d.MapSize * 0.5f, 0.5f);
    }
}

MapInfo::CellCorners MapInfo::GetCellCorners(float x, float z) const {
    const std::int32_t s = cornerStride_;
    const auto clamp = [s](std::int32_t i) { return i < 0 ? 0 : (i >= s ? s - 1 : i); };
    // Far outside the grid every answer is the same border cell; bounding first keeps the
    // conversion defined for any float.
    const auto truncate = [s](float v) {
        // NaN also ends here. Both -2 and its neighbour -1 clamp to 0, so the two indices meet and
        // the fraction is 0.
        if (!(v >= -2.0f)) return -2;
        // At the far side s and s + 1 both clamp to s - 1 in the same way.
        return v > static_cast<float>(s) ? s : static_cast<std::int32_t>(v);
    };
    const std::int32_t ix = truncate(x);
    const std::int32_t iz = truncate(z);
    const std::int32_t x0 = clamp(ix);
    const std::int32_t x1 = clamp(ix + 1);
    const std::int32_t z0 = clamp(iz);
    const std::int32_t z1 = clamp(iz + 1);
    CellCorners c;
    c.Fx = x0 == x1 ? 0.0f : x - static_cast<float>(x0);
    c.Fz = z0 == z1 ? 0.0f : z - static_cast<float>(z0);
    // Rows run along x. At stride 129 the point (10.25, 3) gives I00 = 10 + 3 * 129 = 397, I11 =
    // 11 + 4 * 129 = 527 and Fx = 0.25.
    c.I00 = x0 + z0 * s;
    c.I10 = x1 + z0 * s;
    c.I01 = x0 + z1 * s;
    c.I11 = x1 + z1 * s;
    return c;
}

math::plane MapInfo::GetFacePlane(int face) const {
    return math::cube(bounds_.Origin, bounds_.Size).GetFacePlane(face);
}

void ReadParameters(poly::BinaryIArchive& ar, MapInfo& info) {
    MapInfoData data;
    ar >> boost::serialization::make_nvp("Parameters", data);
    ValidateMapInfoData(data);
    info.SetData(data);
    info.UpdateDerived();
}

// Only the stored values are written; the derived ones are computed again on reading.
void WriteParameters(poly::BinaryOArchive& ar, const MapInfo& info) {
    ar << boost::serialization::make_nvp("Parameters", info.GetData());
}

} // namespace map
