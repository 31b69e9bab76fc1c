#pragma once
#include <cstdint>
#include <vector>

#include <boost/serialization/access.hpp>

#include "Common/BaseComponents/Geometry/Mesh.h"
#include "Common/Engine/Material.h"
#include "Common/Engine/Texture.h"

namespace models {

// The most a subset can draw: the skinned effects take the transforms of at most 36 palette
// bones and one vector for each of at most 80 frames.
inline constexpr std::size_t kMaxPaletteBones = 36;
inline constexpr std::int32_t kMaxSubsetFrames = 80;

// The damage texture a subset gets when it has none.
inline constexpr const wchar_t* kNullDamageTexture = L"ModelTextures/null_damage.dds";

// One draw call's worth of a model: a range of one of its meshes, drawn with a material for
// a run of consecutive frames whose bones are given by the palette.
class Subset {
public:
    // EffectClass bits.
    enum : std::int32_t {
        Billboard = 0x1,         // drawn as a billboard rather than a mesh
        InstancingBucket = 0xF0, // set on loading; 0: not instanced
    };

    Subset();

    // Whether loading gave the subset an instancing bucket.
    bool IsInstanced() const { return (EffectClass & InstancingBucket) != 0; }
    // A material without texture gets the null texture, a subset without damage texture
    // kNullDamageTexture.
    void EnsureTextures();
    // The same damage texture and the same material (render::Material::IsSame).
    bool IsSameMaterial(const Subset& other) const;

    geometry::MeshSubset GeometryMeshSubset;
    std::int32_t MeshId = 0; // index into the model's meshes
    render::Material Material;
    std::int32_t StartFrame = 0;
    std::int32_t FrameCount = 0;
    render::TexturePtr DamageTexture;
    std::vector<std::int32_t> BonePalette; // bone ids, in palette order
    // Kept as read, but for the instancing bucket, which loading sets.
    std::int32_t EffectClass = 0;

private:
    friend class boost::serialization::access;
    // "GeometryMeshSubset", "MeshId", "Material", "StartFrame", "FrameCount", "BonePalette",
    // "EffectClass", "DamageTexture".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace models
