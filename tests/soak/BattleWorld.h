#pragma once
// The soak's mission world: the tool resave world (a mission folder "Single/m" on the hand-made
// map, saved here, loaded and saved by the built tool, loaded again) with the descs and models
// of every kind of the battles, the battle ground laid after every load, and the steps the other
// parts of the soak take on it.
#include <cstdint>
#include <string>
#include <vector>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/GameObjects/GameObject.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/Scripts/Mission.h"
#include "Common/GameComponents/Scripts/ToolResaveWorld.h"

namespace battle_soak {

class BattleWorld : public mission_testing::ToolResaveWorld {
public:
    using PlayerPtr = mission_testing::ToolResaveWorld::PlayerPtr;
    using PlaceObjects = mission_testing::ToolResaveWorld::PlaceObjects;

    // The mission written as the editor leaves it, with player "Blue" (id 1) and what place
    // makes, then loaded and played as a game plays it (EnterPlay): the battle ground laid, the
    // game generator at the state.
    void WriteAndLoad(const PlaceObjects& place, std::uint32_t randomState);
    // Saved here, then loaded and saved by the tool twice: it must keep every byte. Returns
    // what the tool changed or reported; empty when it kept every byte. The battle's seed and
    // the save's number name the folders BATTLE_SOAK_KEEP keeps it in.
    std::string SaveThroughTool(std::uint32_t seed, std::int32_t save);
    // Loaded again here from what the tool saved and played on as a game plays a saved battle
    // (EnterPlay), the ground laid and the game generator at the state; false when the load
    // failed.
    bool ReloadBattle(std::uint32_t randomState);
    // The mission and the world cleared, for the next battle.
    void EndBattle();
    Mission& GetMission() { return mission_; }

    // An object of the desc at the point, owned by the player (created as a mission makes it).
    static objects::GameObjectPtr Make(const std::wstring& desc, const math::vec3& point,
                                       const PlayerPtr& player) {
        return MakeObject(desc, point, player);
    }
    // Another side, listed with the manager (ids counted up from Blue's 1).
    static PlayerPtr AddSide(std::int32_t id, std::int32_t alliance, const std::wstring& name);

protected:
    BattleWorld() = default;
    // Every kind's desc and models (BattleKinds.cpp); once per world.
    void WriteKinds();

private:
    // After the mission's load: its objects enter play, each activated once, and the
    // generators are set to the state.
    static void EnterPlay(std::uint32_t randomState);
    // The game's generators (the game's, the presentation's, the C library's) at the state.
    static void SetGenerators(std::uint32_t randomState);
    // The objects of the map's list, in its order.
    static std::vector<objects::GameObjectPtr> MapObjects();
};

} // namespace battle_soak
