#pragma once
// An armed airplane over flat ground for the tests of its orders and weapons: the fighter of
// AirplaneFighter.h heading along +x; the ground a map of 3,200 (32 x 32 cells of 100, centred
// on the origin) at one height; our side and theirs.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "AirplaneFighter.h"
#include "AirplaneWorld.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/Descs/AirplaneDesc.h"
#include "Common/GameComponents/GameObjects/ObjectWorld.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Airplane.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GridBuilder.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "Common/GameComponents/Map/MapTestSupport.h"
#include "SeaAirWorld.h"

namespace airplane_testing {

class AirplaneCombatWorld : public ::testing::Test, public AirplaneNames {
protected:
    static constexpr std::int32_t kBomberType = 2;
    static constexpr std::int32_t kGun = airplane_testing::kGun;
    static constexpr std::int32_t kBombs = airplane_testing::kBombs;
    static constexpr std::int32_t kBombShots = airplane_testing::kBombShots;
    static constexpr float kAssaultAngle = airplane_testing::kAssaultAngle;

    AirplaneCombatWorld() {
        WriteFighter(world_);
        map::GameMap::Instance().BuildTrees();
        Ground(10.0f);
        math::GetGameRandom().SetState(1);
        ours_ = object_testing::ObjectWorld::AddPlayer(1, 1);
        theirs_ = object_testing::ObjectWorld::AddPlayer(2, 2);
    }
    ~AirplaneCombatWorld() override {
        for (const objects::GameObjectPtr& object : made_)
            object->Deactivate();
        map::GameMap::Instance().Clear();
    }

    static objects::AirplaneDesc& Desc() { return FighterDesc(); }
    static void Ground(float height) {
        map_test::BuildGrid(map::GameMap::Instance().GetGridMap(), 32, 100, height);
    }
    // A fighter of our side at the point, heading along +x, with its bombs and rounds.
    boost::intrusive_ptr<Airplane> Fighter(const math::vec3& position) {
        auto plane = SeaAirWorld::Make<Airplane>(kFighter, position);
        plane->SetPlayer(ours_);
        plane->Armament.Ammo1 = 200;
        plane->Armament.Ammo2 = 8;
        made_.push_back(plane);
        return plane;
    }
    // On the map and in the game, as the tick driver finds it.
    boost::intrusive_ptr<Airplane> FlyingFighter(const math::vec3& position) {
        auto plane = Fighter(position);
        map::GameMap::Instance().RegisterObject(plane);
        plane->Activate();
        return plane;
    }
    template <class Object>
    boost::intrusive_ptr<Object> Keep(boost::intrusive_ptr<Object> object) {
        made_.push_back(object);
        return object;
    }
    // A path of count points, as the flight leaves it with that many legs to go.
    static void GivePath(Airplane& plane, std::int32_t count) {
        map::PathPtr path(new map::Path);
        for (std::int32_t i = 0; i < count; ++i)
            path->PushBack({100.0f * float(i), 100.0f, 0.0f}, nullptr);
        plane.SetPath(path);
    }

    map_test::ScopedMapParameters parameters_{MapParameters()};
    SeaAirWorld world_;
    boost::intrusive_ptr<objects::Player> ours_;
    boost::intrusive_ptr<objects::Player> theirs_;
    std::vector<objects::GameObjectPtr> made_;

private:
    static map::MapInfoData MapParameters() {
        map::MapInfoData data;
        data.MapSize = 3200.0f;
        data.PatchSize = 400.0f;
        return data;
    }
};

} // namespace airplane_testing
