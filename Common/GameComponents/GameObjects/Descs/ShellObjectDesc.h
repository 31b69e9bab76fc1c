#pragma once

#include "Common/GameComponents/GameObjects/Descs/GameObjectDesc.h"

#include <string>
#include <vector>

namespace objects {

// The desc base of projectiles (shells and torpedoes): flight speed and particle trails.
class ShellObjectDesc : public GameObjectDesc {
public:
    // One particle trail of the projectile. The name is exchanged with scripts only.
    struct TraceDescriptor {
        int Locator = 0;
        std::wstring ParticleSystem;
        std::wstring Name;

        template <class Archive>
        void serialize(Archive& ar, unsigned int version);
    };

    // The tree shells and torpedoes share (built in Descriptors/).
    std::unique_ptr<common::FieldDescriptor> CreateDescriptor() override;
    // The common table, then "Speed" (per second) and "Traces" (tables at the keys 0, 1 ...
    // with "Name", "Particles" and "Locator"); a table without traces gives none.
    int ExportToLua(Lua& lua, const std::wstring& fileName) override;
    void ImportFromLua(Lua& lua) override;

    float Speed = 15.0f; // horizontal speed per tick; per second in files
    std::vector<TraceDescriptor> Traces;

    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

} // namespace objects
