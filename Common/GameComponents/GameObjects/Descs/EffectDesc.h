#pragma once

#include "Common/GameComponents/GameObjects/Descs/GameObjectDesc.h"
#include "Common/GameComponents/GameObjects/Descs/LeafDesc.h"

#include <boost/serialization/export.hpp>

namespace objects {

// The desc of effects: a sound and a particle system for a while. Of the common part its file
// holds only the sounds.
class EffectDesc : public LeafDesc<EffectDesc, GameObjectDesc> {
public:
    // Its descriptor tree (built in Descriptors/).
    std::unique_ptr<common::FieldDescriptor> CreateDescriptor() override;
    // The common table, then "Particles" and "TimeToLive" (seconds).
    int ExportToLua(Lua& lua, const std::wstring& fileName) override;
    void ImportFromLua(Lua& lua) override;

    std::vector<std::wstring> ParticleSystems; // one is picked at random per effect
    int TimeToLive = 0;                        // ticks; 0 or less: until something else ends it

    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::EffectDesc, "EffectDesc")
