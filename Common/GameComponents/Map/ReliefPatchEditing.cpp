// The editor's operations on a relief patch: height brush, layer merging, undo strings,
// resampling and the grass brush.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include <boost/serialization/nvp.hpp>

#include "Common/BaseComponents/Archives/BinaryIArchive.h"
#include "Common/BaseComponents/Archives/BinaryOArchive.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/Grass.h"
#include "Common/GameComponents/Map/ReliefPatch.h"
#include "Common/GameComponents/Map/TerrainBrushes.h"
#include "Common/GameComponents/Map/TerrainLayer.h"

namespace map {

namespace {

// The samples [first, last) along one axis under a brush reaching from low to high (world),
// the border included.
struct BrushSpan {
    int first = 0;
    int last = 0;
};

// Turns a world interval into sample indices: the offset from the patch's origin times the samples
// per world unit, cut to a whole number. With a step of 1 and an origin of 0, 2.5 to 5.5 gives
// first = 2 and last = 6, so samples 2 to 5 are visited.
BrushSpan HeightBrushSpan(float low, float high, float origin, const HeightMap& heights) {
    const float step = heights.GetParameters().ReliefStep();
    const int border = heights.GetBorder();
    // Indices run from -border up to, but not including, this end, because the stored side counts
    // the border on both sides.
    const int end = heights.GetStoredSide() - border;
    // Bounded as a float: any area, however far or broken, maps onto the grid's ends.
    const auto sample = [&](float position, float past) {
        float t = std::trunc((position - origin) * step) + past;
        // Written as a negated test so that NaN also lands on the lower end; a plain t < -border
        // would let it through to the integer cast.
        if (!(t > float(-border))) t = float(-border);
        if (t > float(end)) t = float(end);
        return static_cast<int>(t);
    };
    return BrushSpan{sample(low, 0.0f), sample(high, 1.0f)};
}

template <class Write>
std::string WriteUndoString(const Write& write) {
    // The archive lives in its own block so that it is destroyed before the string is taken, and
    // whatever its destructor still writes is included.
    std::ostringstream out;
    {
        poly::BinaryOArchive archive(out);
        write(archive);
    }
    return out.str();
}

// The values arrive as plain integers, and RestoreUndoData accepts the range from the first to the
// last. A new kind therefore needs that bound moved and its own branch there, or it would be read
// as colours.
enum UndoKind : std::int32_t {
    UndoHeights = 0,
    UndoLayer = 1,
    UndoColors = 2,
    UndoColorsToo = 3,
};

constexpr float kGrassLift = 0.2f;
// Must stay equal to the 32767 that draw() in PlantGrass divides by, since the two together scale
// a draw to the unit range.
constexpr int kGrassDrawRange = 0x7FFF;

// The grass brush's tints: lightening maps a channel into the upper half, darkening into the
// lower.
math::color4 GrassTint(const math::color4& c, bool lighten) {
    // A channel of 0.4 becomes 0.7 when lightened and 0.2 when darkened. Alpha is mapped like the
    // colours.
    const auto map = [lighten](float v) { return lighten ? 0.5f + v / 2.0f : v / 2.0f; };
    return math::color4(map(c.r), map(c.g), map(c.b), map(c.a));
}

} // namespace

// Asks the brush for a new height at each sample under the area, whose Size counts as half
// extents. Returns true only if a sample was written; otherwise the patch is not marked dirty or
// modified.
bool ReliefPatch::ApplyHeightBrush(const math::box& area, HeightBrush& brush) {
    if (heightMap_.Empty()) return false;
    const BrushSpan is = HeightBrushSpan(area.Origin.x - area.Size.x, area.Origin.x + area.Size.x,
                                         origin_.x, heightMap_);
    const BrushSpan js = HeightBrushSpan(area.Origin.z - area.Size.z, area.Origin.z + area.Size.z,
                                         origin_.z, heightMap_);
    const float step = heightMap_.GetParameters().ReliefDetail();
    bool changed = false;
    for (int j = js.first; j < js.last; ++j) {
        for (int i = is.first; i < is.last; ++i) {
            const float h = brush.GetHeight(heightMap_.GetHeight(i, j),
                                            static_cast<float>(i) * step + origin_.x,
                                            static_cast<float>(j) * step + origin_.z);
            // Tested before Quantise, so a brush answer that is infinite or NaN leaves the sample
            // as it was.
            if (!std::isfinite(h)) continue;
            // Compares stored codes, not floats: a change too small to alter the code does not
            // count, unless the brush insists on it.
            if (HeightMap::Quantise(h, heightMap_.GetParameters()) == heightMap_.GetCode(i, j) &&
                !brush.ForcesChange()) {
                continue;
            }
            heightMap_.SetHeight(i, j, h);
            changed = true;
        }
    }
    if (!changed) return false;
    ComputeVariance();
    SetDirty(HeightsChanged | ModifiersStale);
    SetModified(true);
    // IntersectSegmentInBox prefers the precomputed grid while it is not empty, so keeping it
    // would go on answering with the old ground.
    ReleasePrecomputedHeights();
    return true;
}

bool ReliefPatch::MergeLayers(std::int32_t targetLayerId,
                              const std::vector<std::int32_t>& sourceIds, MergedSources sources,
                              LayerStrokeRecorder* recorder) {
    // Counted before the merge, which may erase source entries. The caller still gets only the
    // merge's own result, so the patch can be marked modified while false is returned.
    const std::int32_t entries = terrainMap_.GetLayerDataCount();
    const bool merged = terrainMap_.MergeLayers(targetLayerId, sourceIds, sources, recorder,
                                                GameMap::Instance().GetTerrainLayers());
    // Sources erased without a target texel changing change the patch all the same.
    if (merged || terrainMap_.GetLayerDataCount() != entries) SetModified(true);
    return merged;
}

void ReliefPatch::SaveUndoData(std::int32_t kind, std::string& data, std::int32_t layerId) {
    using boost::serialization::make_nvp;
    switch (kind) {
        case UndoHeights:
            data = WriteUndoString([&](poly::BinaryOArchive& ar) {
                const HeightMap& heights = heightMap_;
                ar << make_nvp("Heights", heights);
            });
            break;
        case UndoLayer:
            data = WriteUndoString(
                [&](poly::BinaryOArchive& ar) { terrainMap_.SaveLayerUndo(ar, layerId); });
            break;
        case UndoColors:
        case UndoColorsToo:
            data =
                WriteUndoString([&](poly::BinaryOArchive& ar) { terrainMap_.SaveColorsUndo(ar); });
            break;
        default:
            // An unknown kind empties the string, so the caller is not left with data from an
            // earlier save.
            data.clear();
            break;
    }
}

void ReliefPatch::RestoreUndoData(std::int32_t kind, const std::string& data) {
    if (kind < UndoHeights || kind > UndoColorsToo) return;
    poly::BinaryIArchive ar(data.data(), data.size());
    const TerrainLayerContainer& layers = GameMap::Instance().GetTerrainLayers();
    if (kind == UndoHeights) {
        // Read into a local map and checked for leftover bytes first: if either step throws, the
        // patch keeps its present heights.
        HeightMap heights;
        ar >> boost::serialization::make_nvp("Heights", heights);
        ar.RequireEnd();
        heightMap_ = heights;
        // The water map and the variance are brought up to date from the restored heights before
        // the patch is marked dirty.
        heightMap_.UpdateWaterMap();
        ComputeVariance();
        SetDirty(HeightsChanged);
        SetModified(true);
        ReleasePrecomputedHeights();
        return;
    }
    if (kind == UndoLayer) {
        terrainMap_.RestoreLayerUndo(ar, layers);
    } else {
        terrainMap_.RestoreColorsUndo(ar, layers);
    }
    SetDirty(TerrainChanged);
    SetModified(true);
}

void ReliefPatch::Resample(const MapInfo& newParameters) {
    heightMap_.Resample(newParameters);
    SetDirty(HeightsChanged);
    SetDirty(MeshDirty);
    SetModified(true);
}

// Tint and Subtract choose the action: 0 and 0 plant, 0 and 1 remove, 1 and 0 lighten, 1 and 1
// darken; other pairs return false. The radius is a third of the vector's horizontal length, so
// (3, y, 4) gives about 1.67.
bool ReliefPatch::PlantGrass(const math::vec3& centre, const math::vec3& radiusVector,
                             GrassBrush& brush, GrassPatchContainer& grass) {
    const float radius =
        std::sqrt(radiusVector.x * radiusVector.x + radiusVector.z * radiusVector.z) / 3.0f;
    const math::vec2 at(centre.x, centre.z);
    // Density is a percentage for recolouring, but the wanted number of tufts for planting.
    const float strength = static_cast<float>(brush.Density) / 100.0f;
    if (brush.Tint == 0 && brush.Subtract == 1) return grass.RemoveInRadius(at, radius);
    if (brush.Tint == 1 && (brush.Subtract == 0 || brush.Subtract == 1)) {
        return grass.Recolour(at, radius, GrassTint(brush.Colour, brush.Subtract == 0), strength);
    }
    if (brush.Tint != 0 || brush.Subtract != 0 || !brush.Desc) return false;

    math::RandomGenerator& random = math::GetPresentationRandom();
    const auto draw = [&random] {
        return static_cast<float>(random.Next(kGrassDrawRange)) / 32767.0f;
    };
    const float half = MapInfo::Instance().PatchSize() / 2.0f;
    const GrassDesc& desc = *brush.Desc;
    // The kind's container is looked up, or made, with the first tuft: a stroke that plants
    // nothing here leaves no empty kind behind.
    GrassContainer* kind = nullptr;
    // Only the shortfall is tried: a density of 10 with 4 tufts present makes 6 attempts, and with
    // 12 present none.
    const std::int32_t wanted = brush.Density - grass.CountInRadius(at, radius);
    for (std::int32_t k = 0; k < wanted; ++k) {
        // The square root spreads tufts evenly over the disc's area: a draw of 0.25 lands at half
        // the radius, and the inner half holds a quarter of the area.
        const float rho = std::sqrt(draw()) * radius;
        const float theta = (2.0f * draw() - 1.0f) * math::PI;
        const math::vec3 point(centre.x + std::sin(theta) * rho, centre.y,
                               centre.z + std::cos(theta) * rho);
        // Points beyond the patch's square are dropped and not drawn again, so a brush over the
        // edge plants fewer than wanted.
        if (std::fabs(point.x - origin_.x - half) > half ||
            std::fabs(point.z - origin_.z - half) > half) {
            continue;
        }
        // Starts at the brush centre's height, which stands if GetGroundHeight writes nothing.
        float ground = point.y;
        GetGroundHeight(point, ground);
        Grass tuft;
        tuft.Pos = math::vec3(point.x, ground + kGrassLift, point.z);
        tuft.Angle = (2.0f * draw() - 1.0f) * math::HALF_PI;
        // With Size 1, Variation 0.2 and a scale of 2, tufts come out between 1.6 and 2.4.
        tuft.Size = ((2.0f * draw() - 1.0f) * desc.Variation + desc.Size) * brush.ScaleFactor;
        tuft.Color = Grass::kDefaultColor;
        if (kind == nullptr) {
            const auto found = grass.FindByDesc(desc);
            // The pointer stays good for the whole stroke because the loop adds no further
            // container once it is set.
            kind = found != grass.GetContainers().end() ? &*found : &grass.Add(brush.Desc);
        }
        kind->Elements.push_back(tuft);
    }
    return kind != nullptr;
}

} // namespace map
