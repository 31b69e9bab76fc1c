#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/serialization/access.hpp>
#include <boost/serialization/split_member.hpp>

#include "Common/BaseComponents/Math/Box.h"
#include "Common/BaseComponents/Math/Vector.h"

namespace render {
class Texture;
}

namespace poly {
class BinaryIArchive;
class BinaryOArchive;
} // namespace poly

namespace map {

class LayerAlphaBlendEffectInstance;
class LayerStrokeRecorder;
class TerrainLayerContainer;
enum class MergedSources : bool;

// What one texel held before an editing stroke began: a copy of a layer's mask (kind 1) or of
// the colour map (kinds 2 and 3), d x d texels row by row.
class UndoSnapshot {
public:
    std::int32_t Kind = 0;
    std::int32_t Side = 0;
    std::vector<std::uint8_t> Mask;
    std::vector<std::uint32_t> Colors;
};

// Computes a layer's new mask value at a texel.
class LayerBrush {
public:
    virtual ~LayerBrush() = default;
    virtual std::int32_t GetLayerId() const = 0;
    // Whether painting may give the patch data for a layer it has none of.
    virtual bool MayCreateLayer() const = 0;
    // From the current value, the texel centre in world x and z, and the value before the
    // stroke (the current one without a snapshot).
    virtual std::uint8_t Paint(std::uint8_t current, float x, float z, std::uint8_t before) = 0;
};

// Computes a new colour at a texel of the colour map, as LayerBrush does for masks.
class ColorBrush {
public:
    virtual ~ColorBrush() = default;
    virtual std::uint32_t Paint(std::uint32_t current, float x, float z, std::uint32_t before) = 0;
};

// The paint of one relief patch: an 8-bit mask per layer used on it, a colour map, and the
// blend effect instances that draw the used layers, bottom to top. Textures are d x d
// (d = TerrainCellsPerPatch); the patch covers texels 1 .. d - 1, the rest is a border.
//
// Archive form: "Colors" (counted texture), "Layers" (pairs: "first" the layer id, "second"
// the data: "Mask", "Used"). Reading checks every texture against the map parameters (pixels
// held, d x d texels, a colour map of 32-bit texels) and refuses others with common::failure;
// the blend effects are rebuilt after reading.
class TerrainMap {
public:
    struct LayerData {
        boost::intrusive_ptr<render::Texture> Mask; // the value is the first byte of a texel
        bool Used = false;                          // some texel is not 0

        LayerData();
        LayerData(const LayerData& other);
        LayerData& operator=(const LayerData& other);
        ~LayerData();

        template <class Archive>
        void serialize(Archive& ar, unsigned int version);
    };
    using LayerMap = std::map<std::int32_t, LayerData>;
    using BlendEffects = std::vector<std::unique_ptr<LayerAlphaBlendEffectInstance>>;

    static constexpr std::uint32_t kGrey = 0x40808080;
    // A mask value above this decides the terrain of its texel.
    static constexpr std::uint8_t kDecidingMask = 50;

    TerrainMap();
    ~TerrainMap();
    TerrainMap(const TerrainMap&) = delete;
    TerrainMap& operator=(const TerrainMap&) = delete;

    // A new patch: the grey colour map and the base layer painted everywhere.
    void Reset(std::int32_t baseLayerId, const TerrainLayerContainer& layers);
    // The entry of the layer (made with a new mask when absent), every mask texel := fill.
    LayerData& AddLayerData(std::int32_t layerId, std::uint8_t fill);
    // Deletes the effects and all layer data; the colour map stays.
    void ClearLayers();
    // One effect per layer of the container, bottom to top, that is drawn (bit 29 clear) and
    // has used data here.
    void RebuildLayerEffects(const TerrainLayerContainer& layers);
    // Erases data that is not used or whose layer is gone; true when anything was erased.
    bool PurgeUnusedLayers(const TerrainLayerContainer& layers);
    bool RemoveLayer(std::int32_t layerId, const TerrainLayerContainer& layers);
    std::int32_t GetLayerDataCount() const { return static_cast<std::int32_t>(layers_.size()); }
    // The entries in id order: a used layer's name, "(name)" for an unused one, "***Invalid
    // Layer <id>***" for a layer the container lacks; count := the used layers named.
    void GetLayerNames(std::vector<std::wstring>& names, std::int32_t& count,
                       const TerrainLayerContainer& layers) const;
    // The mask of a used layer, else null.
    boost::intrusive_ptr<render::Texture> GetHighlightMask(std::int32_t layerId) const;
    // Kind 1: the layer's mask (zeros without data); kinds 2 and 3: the colours; else null.
    std::shared_ptr<UndoSnapshot> GetUndoSnapshot(std::int32_t kind, std::int32_t layerId) const;

    // Paints the texels under the brush area (world box; origin: the patch's). True when a
    // texel changed.
    bool PaintLayer(const math::box& area, const math::vec3& origin, LayerBrush& brush,
                    const UndoSnapshot* snapshot, const TerrainLayerContainer& layers);
    bool PaintColors(const math::box& area, const math::vec3& origin, ColorBrush& brush,
                     const UndoSnapshot* snapshot);
    // Clears texels of a layer wherever a drawn layer above it is fully painted for 12 texels
    // around; drops layers left empty and data of layers that are gone.
    bool OptimizeLayers(const TerrainLayerContainer& layers);
    // Adds the masks of the source layers that have data into the target's (saturating at
    // 255), the target made when absent, and erases the sources when asked. The recorder
    // (optional) keeps the states the stroke changes: the target's first record of the stroke
    // stands, and a state kept by this call is dropped again when nothing changed. True when
    // a target texel changed; false at once when no source has used data.
    bool MergeLayers(std::int32_t targetLayerId, const std::vector<std::int32_t>& sourceIds,
                     MergedSources sources, LayerStrokeRecorder* recorder,
                     const TerrainLayerContainer& layers);

    // Undo records, items of a binary archive of their own. One layer: "LayerId",
    // "LayerAdded" (the map has no data for it) and, unless added, "LayerData". The colours:
    // "ColorsBlend". Restoring reads everything aside and checks the textures against the map
    // parameters (common::failure) before it replaces anything; the effects are rebuilt.
    void SaveLayerUndo(poly::BinaryOArchive& ar, std::int32_t layerId) const;
    void RestoreLayerUndo(poly::BinaryIArchive& ar, const TerrainLayerContainer& layers);
    void SaveColorsUndo(poly::BinaryOArchive& ar) const;
    void RestoreColorsUndo(poly::BinaryIArchive& ar, const TerrainLayerContainer& layers);

    // The terrain word at a patch-local point: the layers from the top down whose mask
    // exceeds 50 there decide type and passability; what they leave open, the bottom layer's
    // type decides. -1 when the container has no layer.
    std::int32_t GetTerrainInfo(float localX, float localZ,
                                const TerrainLayerContainer& layers) const;

    // The texel of a patch-local coordinate, within 0 .. d - 1.
    static std::int32_t TexelOf(float local);
    // The mask value of a layer at a texel; 0 without data.
    std::uint8_t GetMaskValue(std::int32_t layerId, std::int32_t u, std::int32_t v) const;
    std::uint32_t GetColor(std::int32_t u, std::int32_t v) const;

    const boost::intrusive_ptr<render::Texture>& GetColors() const { return colors_; }
    const LayerMap& GetLayers() const { return layers_; }
    const BlendEffects& GetBlendEffects() const { return blendEffects_; }

private:
    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& ar, unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()

    boost::intrusive_ptr<render::Texture> colors_;
    LayerMap layers_;
    BlendEffects blendEffects_;
};

} // namespace map
