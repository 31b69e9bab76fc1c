#pragma once

#include "Common/GameComponents/GameObjects/Descs/GameObjectDesc.h"
#include "Common/GameComponents/GameObjects/Descs/LeafDesc.h"

#include <boost/serialization/export.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace objects {

// The desc of detonations: blast damage and radius, and the particles, sound and crater
// decals by the terrain type the blast goes off on. Its file holds none of the common items.
class DetonationDesc : public LeafDesc<DetonationDesc, GameObjectDesc> {
public:
    // Its descriptor tree (built in Descriptors/).
    std::unique_ptr<common::FieldDescriptor> CreateDescriptor() override;
    // The common table, then the blast, the fallback particles and sound, "Terrains" (tables
    // at the keys 0..12 with "Particles", "DecalDescs" and "Sound") and "TimeToLive"
    // (seconds). Reading keeps an entry of "Terrains" that is no table.
    int ExportToLua(Lua& lua, const std::wstring& fileName) override;
    void ImportFromLua(Lua& lua) override;

    // Entries of the terrain table: one per terrain type 0..12.
    static constexpr std::size_t TerrainCount = 13;

    struct TerrainDescriptor {
        std::vector<std::wstring> ParticleSystems;
        std::vector<std::wstring> DecalDescs;
        std::wstring Sound;

        template <class Archive>
        void serialize(Archive& ar, unsigned int version);
    };

    float Damage = 0.0f;
    float Radius = 0.0f;
    // Used when no terrain entry applies.
    std::vector<std::wstring> ObjectParticles;
    std::wstring ObjectSound;
    float DecalSize = -1.0f;
    float DecalSizeDispersion = 0.0f;
    int TimeToLive = 0; // ticks
    TerrainDescriptor Terrains[TerrainCount];

    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::DetonationDesc, "DetonationDesc")
