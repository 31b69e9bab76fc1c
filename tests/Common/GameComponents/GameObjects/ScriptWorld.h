#pragma once
// A world for the tests of the script classes: the land unit kinds and houses of HouseWorld on a
// map of 128 m (four by four object leaves of 32 m, leaf 0 at the corner -64, -64), two players
// at war ("Axis", id 1 of alliance 1, the current one; "Reds", id 2 of alliance 2) and a Lua state
// (ScriptTestState) for the classes the test registers.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/ScriptTestState.h"
#include "Common/GameComponents/GameObjects/World/HouseWorld.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/MapTestSupport.h"
#include "Common/GameComponents/Map/Zone.h"

namespace script_testing {

class ScriptWorld : public ::testing::Test {
protected:
    ScriptWorld() {
        map_.BuildTrees();
        axis_ = house_testing::HouseWorld::AddPlayer(1, 1);
        axis_->Name = L"Axis";
        reds_ = house_testing::HouseWorld::AddPlayer(2, 2);
        reds_->Name = L"Reds";
        house_testing::HouseWorld::MakeCurrent(axis_);
    }
    ~ScriptWorld() override {
        for (const objects::GameObjectPtr& object : made_)
            object->Deactivate();
        made_.clear();
        map_.Clear();
    }

    static map::MapInfoData MapParameters() {
        map::MapInfoData data;
        data.MapSize = 128.0f;
        data.PatchSize = 32.0f;
        return data;
    }

    // An object of the desc made through the manager, owned by the player, indexed on the map.
    template <class Kind>
    boost::intrusive_ptr<Kind> Place(const std::wstring& descName, const math::vec3& at,
                                     const boost::intrusive_ptr<objects::Player>& owner) {
        const auto object = house_testing::HouseWorld::Make<Kind>(descName, at);
        EXPECT_NE(object, nullptr) << "no " << common::ToAnsi(descName);
        object->SetPlayer(owner);
        map_.RegisterObject(object);
        made_.push_back(object);
        return object;
    }
    // Made and owned, but off the map (a member of a container).
    template <class Kind>
    boost::intrusive_ptr<Kind> Make(const std::wstring& descName,
                                    const boost::intrusive_ptr<objects::Player>& owner) {
        const auto object = house_testing::HouseWorld::Make<Kind>(descName, {});
        object->SetPlayer(owner);
        made_.push_back(object);
        return object;
    }

    // A zone of the map's zones, of the leaves given (which need not be on the map).
    void AddZone(std::int32_t id, const wchar_t* name, std::vector<std::int32_t> leaves) {
        map::Zone zone(id);
        zone.Name = name;
        zone.Leaves = std::move(leaves);
        ASSERT_TRUE(map_.GetZones().Insert(zone, map::GameMap::GetObjectLeafCount()));
    }

    // The global takes the object's script object.
    template <class Object>
    void Bind(const char* name, const Object& object) {
        state_.SetGlobal(name, [&](Lua& lua) { return object->PushToLua(lua); });
    }

    map_test::ScopedMapParameters parameters_{MapParameters()};
    house_testing::HouseWorld world_;
    map::GameMap& map_ = map::GameMap::Instance();
    boost::intrusive_ptr<objects::Player> axis_;
    boost::intrusive_ptr<objects::Player> reds_;
    ScriptTestState state_;
    std::vector<objects::GameObjectPtr> made_;
};

} // namespace script_testing
