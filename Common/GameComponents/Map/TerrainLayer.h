#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/serialization/access.hpp>

#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Vector.h"

namespace render {
class Texture;
}

namespace map {

// Bits of a terrain word (layers, modifier runs, GetTerrainInfo).
namespace terrain_word {
inline constexpr std::int32_t TypeMask = 0x0FFFFFFF;
inline constexpr std::uint32_t NoType = 0x10000000;        // a layer that does not decide the type
inline constexpr std::uint32_t NotDrawn = 0x20000000;      // no blend effect, no optimising
inline constexpr std::uint32_t Passable = 0x40000000;      // the passability flag
inline constexpr std::uint32_t NoPassability = 0x80000000; // does not decide passability
inline constexpr std::int32_t Undetermined = 0x40000007;
inline constexpr std::int32_t UnderSea = 9;
} // namespace terrain_word

// One paint layer of the map: a detail texture with its tiling, and the terrain type and
// passability of the ground painted with it.
//
// Archive form: "LayerId", "Name", "DetailTexture", "Scale", "Rotation", "TerrainId",
// "PixelsPerMeter", "BlendParams"; the transform is derived again after reading.
class TerrainLayer {
public:
    TerrainLayer();
    TerrainLayer(const TerrainLayer& other);
    TerrainLayer& operator=(const TerrainLayer& other);
    ~TerrainLayer();

    // diag(Scale, Scale, Scale, 1) x the rotation by -Rotation about the y axis.
    void UpdateTransform();
    const math::mat4x4& GetTransform() const { return transform_; }

    boost::intrusive_ptr<render::Texture> DetailTexture;
    std::int32_t LayerId = 0;
    std::wstring Name = L"Layer 0";
    math::vec2 BlendParams{4.0f, 1.0f};
    float Scale = 16.0f;
    float PixelsPerMeter = 16.0f;
    float Rotation = 0.0f;
    std::int32_t TerrainId = 7;

    template <class Archive>
    void serialize(Archive& ar, unsigned int version);

private:
    math::mat4x4 transform_;
};

// The map's layers, bottom layer first, with an index by id.
//
// Archive form: "Layers" (the list), "MaxLayerId"; the index is rebuilt after reading.
class TerrainLayerContainer {
public:
    // Null when absent.
    const TerrainLayer* Find(std::int32_t layerId) const;
    TerrainLayer* Find(std::int32_t layerId);
    void RebuildIndex();
    void Clear();

    std::vector<TerrainLayer>& GetLayers() { return layers_; }
    const std::vector<TerrainLayer>& GetLayers() const { return layers_; }
    std::int32_t GetMaxLayerId() const { return maxLayerId_; }
    void SetMaxLayerId(std::int32_t id) { maxLayerId_ = id; }

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);

    std::map<std::int32_t, std::size_t> index_;
    std::vector<TerrainLayer> layers_;
    std::int32_t maxLayerId_ = 0;
};

} // namespace map
