/*
 * Keeps a paint layer's derived transform in step with its scale and rotation, and finds layers by
 * id through an index of list positions. Copying and loading a layer derive the transform again,
 * and loading a container rebuilds its index. Code that edits the public fields or the list
 * directly must call UpdateTransform or RebuildIndex itself.
 */
#include "Common/GameComponents/Map/TerrainLayer.h"

#include <boost/serialization/nvp.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>

#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/Engine/Texture.h"

namespace map {

TerrainLayer::TerrainLayer() {
    UpdateTransform();
}

TerrainLayer::TerrainLayer(const TerrainLayer& other) {
    *this = other;
}

// Each field is copied by hand, so a new one has to be added here as well as in serialize. The
// transform is derived from the copied values, even if the source's own was stale.
TerrainLayer& TerrainLayer::operator=(const TerrainLayer& other) {
    DetailTexture = other.DetailTexture;
    LayerId = other.LayerId;
    Name = other.Name;
    BlendParams = other.BlendParams;
    Scale = other.Scale;
    PixelsPerMeter = other.PixelsPerMeter;
    Rotation = other.Rotation;
    TerrainId = other.TerrainId;
    UpdateTransform();
    return *this;
}

TerrainLayer::~TerrainLayer() = default;

void TerrainLayer::UpdateTransform() {
    math::mat4x4 scale;
    scale(0, 0) = scale(1, 1) = scale(2, 2) = Scale;
    math::mat4x4 rotation;
    // With the defaults, Scale 16 and Rotation 0, the rotation changes nothing and the product has
    // 16 on its first three diagonal places.
    rotation.RotationAxis(math::vec3::UNIT_Y, -Rotation);
    transform_ = math::Multiply(scale, rotation);
}

template <class Archive>
void TerrainLayer::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& make_nvp("LayerId", LayerId);
    ar& make_nvp("Name", Name);
    ar& make_nvp("DetailTexture", DetailTexture);
    ar& make_nvp("Scale", Scale);
    ar& make_nvp("Rotation", Rotation);
    ar& make_nvp("TerrainId", TerrainId);
    ar& make_nvp("PixelsPerMeter", PixelsPerMeter);
    ar& make_nvp("BlendParams", BlendParams);
    if constexpr (Archive::is_loading::value) UpdateTransform();
}

// The index stores positions, so they survive a reallocation of the list, but the returned pointer
// does not. Inserting, removing or reordering layers, or changing an id, calls for RebuildIndex
// first.
const TerrainLayer* TerrainLayerContainer::Find(std::int32_t layerId) const {
    const auto found = index_.find(layerId);
    return found == index_.end() ? nullptr : &layers_[found->second];
}

TerrainLayer* TerrainLayerContainer::Find(std::int32_t layerId) {
    const auto found = index_.find(layerId);
    return found == index_.end() ? nullptr : &layers_[found->second];
}

void TerrainLayerContainer::RebuildIndex() {
    index_.clear();
    // Two layers of one id: the lower one is found, as the first inserted.
    for (std::size_t i = 0; i < layers_.size(); ++i)
        index_.emplace(layers_[i].LayerId, i);
}

// maxLayerId_ keeps its value.
void TerrainLayerContainer::Clear() {
    layers_.clear();
    index_.clear();
}

template <class Archive>
void TerrainLayerContainer::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& make_nvp("Layers", layers_);
    ar& make_nvp("MaxLayerId", maxLayerId_);
    if constexpr (Archive::is_loading::value) RebuildIndex();
}

} // namespace map

HV3_INSTANTIATE_SERIALIZE(map::TerrainLayer)
HV3_INSTANTIATE_SERIALIZE(map::TerrainLayerContainer)
