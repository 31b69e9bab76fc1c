/*
 * Holds the ground paint of one patch: a mask per layer id, a colour map, and the blend effects
 * derived from both. Brushes, merging, optimising and undo edit the masks or the colours, after
 * which a layer's Used flag says whether its mask has a non-zero texel. The effects follow from
 * the Used layers in the order of the layer container, so changes to the set of used layers or to
 * a texture pointer end in RebuildLayerEffects. Loading has no container at hand and leaves the
 * effects empty until that method is called.
 */
#include "Common/GameComponents/Map/TerrainMap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <boost/format.hpp>
#include <boost/serialization/map.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/utility.hpp>

#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/Engine/Texture.h"
#include "Common/Engine/TextureDesc.h"
#include "Common/Engine/TextureLock.h"
#include "Common/GameComponents/Map/BasePatch.h"
#include "Common/GameComponents/Map/LayerAlphaBlendEffect.h"
#include "Common/GameComponents/Map/LayerStrokeRecorder.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "Common/GameComponents/Map/TerrainLayer.h"
#include "Common/GameComponents/Map/TextureTexels.h"

namespace map {

namespace {

// Texels per side of the masks and of the colour map. It comes from the map parameters, so
// textures made under other parameters no longer fit; the RequireFitting functions catch that in
// records.
std::int32_t TerrainSide() {
    return MapInfo::Instance().TerrainCellsPerPatch();
}

// There is a single mip level, so a brush that writes texels has no smaller levels to bring up to
// date.
boost::intrusive_ptr<render::Texture> MakeTerrainTexture(std::int32_t format) {
    render::TextureDesc desc;
    desc.Type = render::TexturePlain;
    desc.Usage = render::UsageDynamic;
    desc.Width = desc.Height = TerrainSide();
    desc.Depth = 1;
    desc.MipLevels = 1;
    desc.Format = format;
    return new render::Texture(desc);
}

bool IsDrawn(const TerrainLayer& layer) {
    return (static_cast<std::uint32_t>(layer.TerrainId) & terrain_word::NotDrawn) == 0;
}

// Reads or writes the first byte of every texel of a mask.
class MaskTexels {
public:
    // Throwing here spares the loops a validity check per texel. Coordinates are not checked, so
    // callers stay within 0 to TerrainSide() - 1.
    MaskTexels(const render::Texture& mask, std::int32_t mode) : texels_(mask, mode) {
        if (!texels_.IsValid()) throw COMMON_FAILURE(L"Terrain mask holds no texels");
    }
    std::uint8_t& operator()(std::int32_t u, std::int32_t v) const { return *texels_.Texel(u, v); }
    void MarkModified() { texels_.MarkModified(); }
    std::int32_t TerrainSide() const { return texels_.Width(); }

private:
    TextureTexels texels_;
};

// Decides the Used flag. It stops at the first painted texel, so only an empty mask is read in
// full.
bool AnyNonZero(const render::Texture& mask) {
    const MaskTexels texels(mask, render::LockRead);
    for (std::int32_t v = 0; v < texels.TerrainSide(); ++v) {
        for (std::int32_t u = 0; u < texels.TerrainSide(); ++u) {
            if (texels(u, v) != 0) return true;
        }
    }
    return false;
}

// Texel addresses bytes, so the four bytes of a colour are copied rather than read through a cast
// pointer. The texture must hold four bytes per texel.
std::uint32_t ReadColor(const TextureTexels& texels, std::int32_t u, std::int32_t v) {
    std::uint32_t c = 0;
    std::memcpy(&c, texels.Texel(u, v), sizeof c);
    return c;
}

void WriteColor(const TextureTexels& texels, std::int32_t u, std::int32_t v, std::uint32_t c) {
    std::memcpy(texels.Texel(u, v), &c, sizeof c);
}

// The texel range [first, last) a brush area covers along one axis.
struct TexelRange {
    std::int32_t first = 0;
    std::int32_t last = 0;
    bool Empty() const { return first >= last; }
};

TexelRange BrushRange(float centre, float half, float origin) {
    const MapInfo& info = MapInfo::Instance();
    const std::int32_t d = info.TerrainCellsPerPatch();
    const float k = info.TexelScale();
    const float step = info.TerrainCellStep();
    const float fd = static_cast<float>(d);
    const auto texel = [&](float position) {
        const float t = std::trunc((position * k + step) * fd);
        // Bounded before converting: any float maps into the grid or just outside it.
        return static_cast<std::int32_t>(std::clamp(t, -1.0f, fd + 1.0f));
    };
    TexelRange range;
    // An area before the patch ends with last = 0 and one beyond it starts with first = d, so both
    // come out empty.
    range.first = std::clamp(texel(centre - half - origin - 0.5f), 0, d);
    range.last = std::max(texel(centre + half - origin + 0.5f), 0);
    // The end is exclusive, so an area that reaches texel d - 1 must end at d or the patch's last
    // texel could not be painted. With d = 8, an end of 7 becomes 8.
    if (range.last >= d - 1) range.last = d;
    return range;
}

// Measured from the patch origin. Texel 0 is centred half a span before the origin and texel 1
// half a span after it, matching the step added in BrushRange.
float TexelCentre(std::int32_t t) {
    return (static_cast<float>(t) - 0.5f) * MapInfo::Instance().TexelSpan();
}

// Textures read from a record must hold the texels the map parameters give a patch.
void RequireFittingColors(const render::Texture* colors) {
    // A missing colour map passes, since GetColor and PaintColors both test for one.
    const std::int32_t d = TerrainSide();
    if (colors != nullptr && !HasTexels(*colors, d, 4)) {
        throw COMMON_FAILURE(L"Colour map does not fit patches of %d x %d terrain cells") % d % d;
    }
}

// Unlike a colour map, a missing mask is refused, because the methods that read masks dereference
// the pointer without testing it.
void RequireFittingMask(std::int32_t layerId, const render::Texture* mask) {
    const std::int32_t d = TerrainSide();
    if (mask == nullptr || !HasTexels(*mask, d, 1)) {
        throw COMMON_FAILURE(L"Mask of layer %d does not fit patches of %d x %d terrain cells") %
            layerId % d % d;
    }
}

} // namespace

// Defaulted here, after Texture.h is included, so that copying and releasing the mask pointer sees
// the full texture type.
TerrainMap::LayerData::LayerData() = default;
TerrainMap::LayerData::LayerData(const LayerData& other) = default;
TerrainMap::LayerData& TerrainMap::LayerData::operator=(const LayerData& other) = default;
TerrainMap::LayerData::~LayerData() = default;

TerrainMap::TerrainMap() = default;

TerrainMap::~TerrainMap() = default;

// Uses the mapping of BrushRange but clamps to a real texel, so positions outside the patch read
// its border. Taking d = 8 and a scale and step of 0.125, 4 gives texel 5, while 7.5 gives 8 and
// is clamped to 7.
std::int32_t TerrainMap::TexelOf(float local) {
    const MapInfo& info = MapInfo::Instance();
    const std::int32_t d = info.TerrainCellsPerPatch();
    const float t =
        std::trunc((local * info.TexelScale() + info.TerrainCellStep()) * static_cast<float>(d));
    return static_cast<std::int32_t>(std::clamp(t, 0.0f, static_cast<float>(d - 1)));
}

// Starts the patch afresh with a uniformly grey colour map and a single, fully painted base layer.
void TerrainMap::Reset(std::int32_t baseLayerId, const TerrainLayerContainer& layers) {
    blendEffects_.clear();
    layers_.clear();
    colors_ = MakeTerrainTexture(render::FormatA8R8G8B8);
    {
        const TextureTexels texels(*colors_, render::LockWrite);
        if (!texels.IsValid()) throw COMMON_FAILURE(L"Colour map holds no texels");
        for (std::int32_t v = 0; v < texels.Height(); ++v) {
            for (std::int32_t u = 0; u < texels.Width(); ++u)
                WriteColor(texels, u, v, kGrey);
        }
    }
    // The fill of 0xFF also marks the layer Used, without which the rebuild below would give it no
    // blend effect.
    AddLayerData(baseLayerId, 0xFF);
    RebuildLayerEffects(layers);
}

// Meant for an id that layers_ does not hold yet: emplace would keep an existing entry and its
// Used flag while the loop still overwrote its mask. The callers clear the layers or look the id
// up first, and rebuild the effects themselves.
TerrainMap::LayerData& TerrainMap::AddLayerData(std::int32_t layerId, std::uint8_t fill) {
    LayerData fresh;
    fresh.Mask = MakeTerrainTexture(render::FormatX8);
    fresh.Used = fill != 0;
    LayerData& entry = layers_.emplace(layerId, std::move(fresh)).first->second;
    MaskTexels texels(*entry.Mask, render::LockWrite);
    for (std::int32_t v = 0; v < texels.TerrainSide(); ++v) {
        for (std::int32_t u = 0; u < texels.TerrainSide(); ++u)
            texels(u, v) = fill;
    }
    texels.MarkModified();
    return entry;
}

// The colour map stays.
void TerrainMap::ClearLayers() {
    blendEffects_.clear();
    layers_.clear();
}

// Walks the container from the bottom layer up, so the effects come out in that order. Existing
// instances are reused: if three exist and two layers qualify now, the first two are set again and
// the third is dropped by the resize.
void TerrainMap::RebuildLayerEffects(const TerrainLayerContainer& layers) {
    std::size_t next = 0;
    for (const TerrainLayer& layer : layers.GetLayers()) {
        if (!IsDrawn(layer)) continue;
        const auto found = layers_.find(layer.LayerId);
        // A layer needs an entry in this patch and some paint in it; otherwise it would cost a
        // draw that shows nothing.
        if (found == layers_.end() || !found->second.Used) continue;
        if (next == blendEffects_.size()) {
            blendEffects_.push_back(std::make_unique<LayerAlphaBlendEffectInstance>());
        }
        blendEffects_[next++]->SetLayer(&layer, colors_, found->second.Mask);
    }
    blendEffects_.resize(next);
}

// Drops layers without paint and layers whose id the container no longer knows. The effects are
// rebuilt only if something went, since they were set up with the masks of the erased entries.
bool TerrainMap::PurgeUnusedLayers(const TerrainLayerContainer& layers) {
    bool erased = false;
    for (auto it = layers_.begin(); it != layers_.end();) {
        if (!it->second.Used || layers.Find(it->first) == nullptr) {
            it = layers_.erase(it);
            erased = true;
        } else {
            ++it;
        }
    }
    if (erased) RebuildLayerEffects(layers);
    return erased;
}

bool TerrainMap::RemoveLayer(std::int32_t layerId, const TerrainLayerContainer& layers) {
    if (layers_.erase(layerId) == 0) return false;
    RebuildLayerEffects(layers);
    return true;
}

// Only layers that are known and painted are counted, though all are listed. A painted Grass, an
// unpainted Sand and an unknown id 9 give "Grass", "(Sand)" and "***Invalid Layer 9***" with a
// count of 1.
void TerrainMap::GetLayerNames(std::vector<std::wstring>& names, std::int32_t& count,
                               const TerrainLayerContainer& layers) const {
    names.clear();
    count = 0;
    for (const auto& [id, data] : layers_) {
        const TerrainLayer* layer = layers.Find(id);
        if (layer == nullptr) {
            names.push_back((boost::wformat(L"***Invalid Layer %d***") % id).str());
        } else if (data.Used) {
            names.push_back(layer->Name);
            ++count;
        } else {
            names.push_back((boost::wformat(L"(%s)") % layer->Name).str());
        }
    }
}

boost::intrusive_ptr<render::Texture> TerrainMap::GetHighlightMask(std::int32_t layerId) const {
    const auto found = layers_.find(layerId);
    if (found == layers_.end() || !found->second.Used) return nullptr;
    return found->second.Mask;
}

// Opens the mask for this one texel, so loops over many texels are better served by a single
// MaskTexels. A layer the patch lacks reads as unpainted; u and v must lie within the mask.
std::uint8_t TerrainMap::GetMaskValue(std::int32_t layerId, std::int32_t u, std::int32_t v) const {
    const auto found = layers_.find(layerId);
    if (found == layers_.end()) return 0;
    return MaskTexels(*found->second.Mask, render::LockRead)(u, v);
}

std::uint32_t TerrainMap::GetColor(std::int32_t u, std::int32_t v) const {
    if (!colors_) return 0;
    const TextureTexels texels(*colors_, render::LockRead);
    return texels.IsValid() ? ReadColor(texels, u, v) : 0;
}

// Copies the texels a stroke may change: kind 1 takes the mask of one layer, kinds 2 and 3 take
// the colours, and any other kind gives null. Rows follow one another, so with d = 64 texel u = 3,
// v = 2 lands at 131.
std::shared_ptr<UndoSnapshot> TerrainMap::GetUndoSnapshot(std::int32_t kind,
                                                          std::int32_t layerId) const {
    const std::int32_t d = TerrainSide();
    auto snapshot = std::make_shared<UndoSnapshot>();
    snapshot->Kind = kind;
    snapshot->Side = d;
    const std::size_t count = std::size_t(d) * std::size_t(d);
    if (kind == 1) {
        // A layer the patch lacks is kept as zeros, the same values PaintLayer gives a mask it
        // creates.
        snapshot->Mask.assign(count, 0);
        const auto found = layers_.find(layerId);
        if (found != layers_.end()) {
            const MaskTexels texels(*found->second.Mask, render::LockRead);
            for (std::int32_t v = 0; v < d; ++v) {
                for (std::int32_t u = 0; u < d; ++u)
                    snapshot->Mask[std::size_t(v) * d + u] = texels(u, v);
            }
        }
        return snapshot;
    }
    if (kind == 2 || kind == 3) {
        snapshot->Colors.assign(count, 0);
        if (colors_) {
            const TextureTexels texels(*colors_, render::LockRead);
            for (std::int32_t v = 0; texels.IsValid() && v < d; ++v) {
                for (std::int32_t u = 0; u < d; ++u)
                    snapshot->Colors[std::size_t(v) * d + u] = ReadColor(texels, u, v);
            }
        }
        return snapshot;
    }
    return nullptr;
}

// Runs the brush over the texels its area covers and lets it choose each new value. The result is
// true if a texel changed or the layer was created, even when the brush then painted nothing.
bool TerrainMap::PaintLayer(const math::box& area, const math::vec3& origin, LayerBrush& brush,
                            const UndoSnapshot* snapshot, const TerrainLayerContainer& layers) {
    const TexelRange us = BrushRange(area.Origin.x, area.Size.x, origin.x);
    const TexelRange vs = BrushRange(area.Origin.z, area.Size.z, origin.z);
    if (us.Empty() || vs.Empty()) return false;
    const std::int32_t id = brush.GetLayerId();
    bool changed = false;
    auto found = layers_.find(id);
    if (found == layers_.end()) {
        // A brush that may not create layers leaves a patch without the layer untouched.
        if (!brush.MayCreateLayer()) return false;
        AddLayerData(id, 0);
        RebuildLayerEffects(layers);
        found = layers_.find(id);
        changed = true;
    }
    LayerData& data = found->second;
    const bool wasUsed = data.Used;
    const std::int32_t d = TerrainSide();
    // A missing snapshot, or one whose mask has another size, such as a colour snapshot, is
    // ignored; the brush then gets the current value as the earlier one too.
    const bool hasBefore = snapshot != nullptr && snapshot->Mask.size() == std::size_t(d) * d;
    bool texelChanged = false;
    {
        // The block ends write access to the mask before AnyNonZero opens the same mask for
        // reading.
        MaskTexels texels(*data.Mask, render::LockWrite);
        for (std::int32_t v = vs.first; v < vs.last; ++v) {
            for (std::int32_t u = us.first; u < us.last; ++u) {
                std::uint8_t& texel = texels(u, v);
                const std::uint8_t before =
                    hasBefore ? snapshot->Mask[std::size_t(v) * d + u] : texel;
                const std::uint8_t value = brush.Paint(texel, origin.x + TexelCentre(u),
                                                       origin.z + TexelCentre(v), before);
                if (value != texel) {
                    texel = value;
                    texelChanged = true;
                }
            }
        }
        if (texelChanged) texels.MarkModified();
    }
    if (texelChanged) {
        // The whole mask has to be searched, because paint may remain outside the brush area. The
        // effects depend on the flag rather than on single texels, so they are rebuilt only when
        // it flips, as when the first paint lands or the last is erased.
        data.Used = AnyNonZero(*data.Mask);
        if (data.Used != wasUsed) RebuildLayerEffects(layers);
    }
    return changed || texelChanged;
}

// Works like PaintLayer on the colour map. The texels change inside the same texture object, so
// the blend effects need no rebuild, unlike in RestoreColorsUndo, where the texture is replaced.
bool TerrainMap::PaintColors(const math::box& area, const math::vec3& origin, ColorBrush& brush,
                             const UndoSnapshot* snapshot) {
    const TexelRange us = BrushRange(area.Origin.x, area.Size.x, origin.x);
    const TexelRange vs = BrushRange(area.Origin.z, area.Size.z, origin.z);
    if (us.Empty() || vs.Empty() || !colors_) return false;
    const std::int32_t d = TerrainSide();
    const bool hasBefore = snapshot != nullptr && snapshot->Colors.size() == std::size_t(d) * d;
    TextureTexels texels(*colors_, render::LockWrite);
    if (!texels.IsValid()) return false;
    bool changed = false;
    for (std::int32_t v = vs.first; v < vs.last; ++v) {
        for (std::int32_t u = us.first; u < us.last; ++u) {
            const std::uint32_t current = ReadColor(texels, u, v);
            const std::uint32_t before =
                hasBefore ? snapshot->Colors[std::size_t(v) * d + u] : current;
            const std::uint32_t value =
                brush.Paint(current, origin.x + TexelCentre(u), origin.z + TexelCentre(v), before);
            if (value != current) {
                WriteColor(texels, u, v, value);
                changed = true;
            }
        }
    }
    if (changed) texels.MarkModified();
    return changed;
}

// Removes paint that cannot be seen: a texel of a lower layer is cleared when a single higher
// layer is fully painted over the whole window of 25 x 25 texels around it. Two higher layers that
// cover the window only together do not count. Entries with ids unknown to the container go first,
// and a layer left without paint is erased.
bool TerrainMap::OptimizeLayers(const TerrainLayerContainer& layers) {
    bool changed = false;
    for (auto it = layers_.begin(); it != layers_.end();) {
        if (layers.Find(it->first) == nullptr) {
            it = layers_.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    const std::int32_t d = TerrainSide();
    constexpr std::int32_t kReach = 12;
    // Room for the window on every side: with d = 64 the padded grid is 88 wide and the table of
    // sums 89.
    const std::int32_t padded = d + 2 * kReach;
    const auto& list = layers.GetLayers();
    // Counts of texels not fully painted, summed over the rectangle from the padded origin;
    // the padding (outside the mask) counts as fully painted.
    std::vector<std::int32_t> sums(std::size_t(padded + 1) * (padded + 1));
    const auto sumAt = [&](std::int32_t x, std::int32_t y) -> std::int32_t& {
        return sums[std::size_t(y) * (padded + 1) + x];
    };
    for (std::size_t l = 0; l < list.size(); ++l) {
        if (!IsDrawn(list[l])) continue;
        const auto lower = layers_.find(list[l].LayerId);
        if (lower == layers_.end()) continue;
        bool lowerChanged = false;
        for (std::size_t m = l + 1; m < list.size(); ++m) {
            if (!IsDrawn(list[m])) continue;
            const auto upper = layers_.find(list[m].LayerId);
            // Two list entries with one id share a mask; without this test the layer would count
            // as its own cover and erase itself.
            if (upper == layers_.end() || upper == lower) continue;
            {
                const MaskTexels top(*upper->second.Mask, render::LockRead);
                std::fill(sums.begin(), sums.end(), 0);
                for (std::int32_t y = 0; y < padded; ++y) {
                    for (std::int32_t x = 0; x < padded; ++x) {
                        const std::int32_t u = x - kReach, v = y - kReach;
                        const bool inside = u >= 0 && v >= 0 && u < d && v < d;
                        const std::int32_t open = inside && top(u, v) != 0xFF ? 1 : 0;
                        // Adds the sums to the left and above and takes away the part they share.
                        // Row 0 and column 0 of the table stay 0, so the first texels need no
                        // special case.
                        sumAt(x + 1, y + 1) =
                            open + sumAt(x, y + 1) + sumAt(x + 1, y) - sumAt(x, y);
                    }
                }
            }
            MaskTexels bottom(*lower->second.Mask, render::LockWrite);
            bool any = false;
            for (std::int32_t v = 0; v < d; ++v) {
                for (std::int32_t u = 0; u < d; ++u) {
                    if (bottom(u, v) == 0) continue;
                    // The window u - 12 .. u + 12 is x = u .. u + 24 in padded coordinates.
                    const std::int32_t x0 = u, y0 = v, x1 = u + 2 * kReach + 1,
                                       y1 = v + 2 * kReach + 1;
                    // The four corners give the number of open texels in the window, with x1 and
                    // y1 one past its end. An upper texel of 254 at u = 20, v = 10 therefore keeps
                    // the lower paint from u = 8 to 32 and v = 0 to 22.
                    if (sumAt(x1, y1) - sumAt(x0, y1) - sumAt(x1, y0) + sumAt(x0, y0) == 0) {
                        bottom(u, v) = 0;
                        any = true;
                    }
                }
            }
            if (any) {
                bottom.MarkModified();
                lowerChanged = true;
            }
        }
        if (lowerChanged) {
            changed = true;
            lower->second.Used = AnyNonZero(*lower->second.Mask);
            // Erasing waits until the loop over the higher layers is done, because that loop keeps
            // using the iterator lower.
            if (!lower->second.Used) layers_.erase(lower);
        }
    }
    if (changed) RebuildLayerEffects(layers);
    return changed;
}

// Adds the masks of the source layers to the target's, creating the target if needed, and with
// MergedSources::Remove takes the sources off the patch. A recorder, if given, is told about each
// layer before it changes.
bool TerrainMap::MergeLayers(std::int32_t targetLayerId, const std::vector<std::int32_t>& sourceIds,
                             MergedSources sources, LayerStrokeRecorder* recorder,
                             const TerrainLayerContainer& layers) {
    // A layer merged into itself would only be doubled, or erased with the sources.
    const auto isSource = [&](std::int32_t id) { return id != targetLayerId; };
    // Checked before anything is touched, so a patch without painted sources gains no empty target
    // layer and no undo record.
    const bool anyUsed = std::any_of(sourceIds.begin(), sourceIds.end(), [&](std::int32_t id) {
        const auto found = layers_.find(id);
        return isSource(id) && found != layers_.end() && found->second.Used;
    });
    if (!anyUsed) return false;

    bool keptNow = false;
    auto target = layers_.find(targetLayerId);
    if (target == layers_.end()) {
        AddLayerData(targetLayerId, 0);
        target = layers_.find(targetLayerId);
        if (recorder != nullptr) recorder->MarkTargetAdded();
    } else if (recorder != nullptr) {
        // The stroke's first record of the target stands: the state kept before the stroke
        // first changed it, or the mark that the stroke added the layer.
        const LayerStrokeRecorder::LeafState* before = recorder->GetLeafState();
        const bool recorded =
            before != nullptr && (before->TargetAdded || before->Layers.count(targetLayerId) != 0);
        if (!recorded) {
            // Has to happen before the first texel is added, or the undo state would already
            // contain merged paint.
            recorder->KeepLayerState(targetLayerId);
            keptNow = true;
        }
    }

    bool changed = false;
    const std::int32_t d = TerrainSide();
    for (const std::int32_t id : sourceIds) {
        const auto source = layers_.find(id);
        // Ids the patch lacks are passed over. An id listed twice is added twice if the sources
        // stay; with Remove it is gone by the second time.
        if (!isSource(id) || source == layers_.end()) continue;
        {
            MaskTexels into(*target->second.Mask, render::LockWrite);
            const MaskTexels from(*source->second.Mask, render::LockRead);
            bool any = false;
            for (std::int32_t v = 0; v < d; ++v) {
                for (std::int32_t u = 0; u < d; ++u) {
                    std::uint8_t& texel = into(u, v);
                    // The sum is formed as int and capped, so 200 and 100 give 255 instead of
                    // wrapping round to 44.
                    const auto sum = static_cast<std::uint8_t>(std::min(255, texel + from(u, v)));
                    if (sum != texel) {
                        texel = sum;
                        any = true;
                    }
                }
            }
            if (any) into.MarkModified();
            changed = changed || any;
        }
        if (sources == MergedSources::Remove) {
            // The state must be kept before the erase, after which the layer's data is no longer
            // in the map.
            if (recorder != nullptr) recorder->KeepLayerState(id);
            layers_.erase(source);
            RebuildLayerEffects(layers);
        }
    }
    // A target created above began with Used false, so the flag has to be worked out before the
    // rebuild for the layer to get its effect.
    target->second.Used = AnyNonZero(*target->second.Mask);
    RebuildLayerEffects(layers);
    if (changed) return true;
    if (keptNow) recorder->ForgetLayerState(targetLayerId);
    return false;
}

// Writes the layer as it is now, before a change. A layer the patch lacks is written as added with
// no data, which tells RestoreLayerUndo to erase it.
void TerrainMap::SaveLayerUndo(poly::BinaryOArchive& ar, std::int32_t layerId) const {
    using boost::serialization::make_nvp;
    const auto found = layers_.find(layerId);
    const bool added = found == layers_.end();
    ar << make_nvp("LayerId", layerId);
    ar << make_nvp("LayerAdded", added);
    if (!added) ar << make_nvp("LayerData", found->second);
}

// Reads and checks the whole record before layers_ is changed, so a record that throws leaves the
// patch as it was.
void TerrainMap::RestoreLayerUndo(poly::BinaryIArchive& ar, const TerrainLayerContainer& layers) {
    using boost::serialization::make_nvp;
    std::int32_t id = 0;
    bool added = false;
    ar >> make_nvp("LayerId", id);
    ar >> make_nvp("LayerAdded", added);
    if (added) {
        ar.RequireEnd();
        layers_.erase(id);
    } else {
        LayerData data;
        ar >> make_nvp("LayerData", data);
        ar.RequireEnd();
        RequireFittingMask(id, data.Mask.get());
        // Replaces the layer's present state, or brings the layer back if it was removed since.
        layers_[id] = std::move(data);
    }
    RebuildLayerEffects(layers);
}

void TerrainMap::SaveColorsUndo(poly::BinaryOArchive& ar) const {
    ar << boost::serialization::make_nvp("ColorsBlend", colors_);
}

void TerrainMap::RestoreColorsUndo(poly::BinaryIArchive& ar, const TerrainLayerContainer& layers) {
    boost::intrusive_ptr<render::Texture> colors;
    ar >> boost::serialization::make_nvp("ColorsBlend", colors);
    ar.RequireEnd();
    RequireFittingColors(colors.get());
    colors_ = std::move(colors);
    // The effects were set up with the previous colour texture and need the new one.
    RebuildLayerEffects(layers);
}

// Searches from the top layer down and settles type and passability separately, each by the first
// sufficiently painted layer that does not opt out of it. A top word of 0x50000003 gives only
// passability; over a word of 5 the result is 0x40000005. An empty container gives -1.
std::int32_t TerrainMap::GetTerrainInfo(float localX, float localZ,
                                        const TerrainLayerContainer& layers) const {
    const auto& list = layers.GetLayers();
    if (list.empty()) return -1;
    const std::int32_t u = TexelOf(localX);
    const std::int32_t v = TexelOf(localZ);
    bool typeKnown = false, passKnown = false;
    std::int32_t type = 0;
    bool passable = false;
    for (auto layer = list.rbegin(); layer != list.rend(); ++layer) {
        const auto found = layers_.find(layer->LayerId);
        if (found == layers_.end() || !found->second.Used) continue;
        // A mask value equal to kDecidingMask does not decide yet; it has to be greater.
        if (MaskTexels(*found->second.Mask, render::LockRead)(u, v) <= kDecidingMask) continue;
        const auto word = static_cast<std::uint32_t>(layer->TerrainId);
        if (!typeKnown && (word & terrain_word::NoType) == 0) {
            type = layer->TerrainId & terrain_word::TypeMask;
            typeKnown = true;
        }
        if (!passKnown && (word & terrain_word::NoPassability) == 0) {
            passable = (word & terrain_word::Passable) != 0;
            passKnown = true;
        }
        if (typeKnown && passKnown) {
            return type | (passable ? static_cast<std::int32_t>(terrain_word::Passable) : 0);
        }
    }
    // Reached when type and passability were not both settled. The bottom layer's type is returned
    // whether or not that layer is painted here, and the mask strips its flags, so the passable
    // bit is clear.
    return list.front().TerrainId & terrain_word::TypeMask;
}

// Serves both the saved map and the undo records. Used is stored beside the mask, so reading does
// not have to search the texels.
template <class Archive>
void TerrainMap::LayerData::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& make_nvp("Mask", Mask);
    ar& make_nvp("Used", Used);
}

// The blend effects are not written, as they can be derived from these two members and the layer
// container.
template <class Archive>
void TerrainMap::save(Archive& ar, const unsigned int) const {
    using boost::serialization::make_nvp;
    ar << make_nvp("Colors", colors_);
    ar << make_nvp("Layers", layers_);
}

template <class Archive>
void TerrainMap::load(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    // Reads into locals and checks every texture before the members change, so a record that does
    // not fit leaves the present paint in place.
    boost::intrusive_ptr<render::Texture> colors;
    LayerMap layers;
    ar >> make_nvp("Colors", colors);
    ar >> make_nvp("Layers", layers);
    RequireFittingColors(colors.get());
    for (const auto& [id, data] : layers)
        RequireFittingMask(id, data.Mask.get());
    colors_ = std::move(colors);
    layers_.swap(layers);
    // The old effects belong to the replaced textures. The caller has to follow with
    // RebuildLayerEffects, or the patch has no layers to draw.
    blendEffects_.clear();
}

} // namespace map

// The template bodies exist only in this file, so they are instantiated here for code elsewhere to
// link against.
HV3_INSTANTIATE_SERIALIZE(map::TerrainMap::LayerData)
HV3_INSTANTIATE_SAVE_LOAD(map::TerrainMap)
