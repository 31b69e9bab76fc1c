#pragma once
// Tanks and vehicles on relief: the moving tests' grid and tick driver (game generator at
// state 1) with a ground of the test's own under every leaf of the map, a hull model whose
// four pivots stand 2 ahead and behind and 1 to each side, and a renderer at low graphics
// detail on demand.
#include <cstdint>
#include <memory>
#include <utility>

#include "Common/Engine/LowDetailRenderer.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/GameComponents/GameObjects/Descs/ModelFixture.h"
#include "Common/GameComponents/GameObjects/Descs/UnitDesc.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Tank.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Vehicle.h"
#include "Common/GameComponents/GameObjects/Units/MovingWorld.h"
#include "Common/GameComponents/GameTimer.h"
#include "Common/GameComponents/Map/GroundFunctionPatch.h"

namespace hull_testing {

using Ground = map_test::GroundFunction;

class HullWorld : public moving_testing::MovingWorld {
protected:
    static constexpr float kRockPower = 0.3f;
    // Locators of the hull model after its four pivots.
    static constexpr int kTurretLocator = 4;
    static constexpr int kBodyLocator = 5;
    static constexpr int kGunLocator = 6;

    HullWorld() {
        for (const wchar_t* name : {kTruck, kThingDesc}) {
            auto& desc = static_cast<objects::UnitDesc&>(object_testing::ObjectWorld::Desc(name));
            desc.RockPower = kRockPower;
            desc.Crew = 0;
            desc.CrewDescriptors.clear();
            desc.DistanceToDestination = kArrival;
            desc.TerrainDescriptors[0].MaxSpeed = 0.5f;
            desc.TerrainDescriptors[0].MaxAcceleration = 0.1f;
        }
        map_test::PutGroundUnderEveryLeaf(map_, ground_);
        savedTime_ = GameTimer::Instance().GetClock().GetGameTime();
    }
    ~HullWorld() override {
        GameTimer::Instance().GetClock().SetTime(savedTime_);
        if (lowDetail_) DeleteRenderer();
    }

    void SetLowDetail() {
        InstallRenderer(std::make_unique<engine_test::LowDetailRenderer>());
        lowDetail_ = true;
    }

    static boost::intrusive_ptr<models::Model> HullModel() {
        desc_testing::ModelShape shape;
        shape.locators = {{L"pivot_a", -1, {2, 0, 1}},
                          {L"pivot_b", -1, {2, 0, -1}},
                          {L"pivot_c", -1, {-2, 0, -1}},
                          {L"pivot_d", -1, {-2, 0, 1}},
                          {L"locator_turret", -1, {0, 2, 0}},
                          {L"locator_body", -1, {0, 1, 0}},
                          {L"gun", -1, {1, 2, 0}}};
        return desc_testing::MakeModel(shape);
    }

    // A tank or a vehicle wearing the hull model, its drawn placement on its state.
    boost::intrusive_ptr<objects::Unit> Hull(bool tank, const math::vec3& at) {
        boost::intrusive_ptr<objects::Unit> unit;
        if (tank) {
            unit = Place<objects::Tank>(at, 0.0f, kThingDesc);
        } else {
            unit = Place<objects::Vehicle>(at, 0.0f, kTruck);
        }
        unit->GetModel().SetModel(HullModel());
        for (int pivot = 0; pivot < 4; ++pivot)
            unit->GetDescPtr()->PivotLocators[pivot] = pivot;
        unit->SyncRenderState();
        unit->CopyLeafState();
        return unit;
    }

    static math::vec3 DrawnUp(const objects::GameObject& unit) {
        math::vec3 up;
        float heading = 0.0f;
        objects::DeriveUpAndHeading(unit.GetRenderTransform(), up, heading);
        return up;
    }

    Ground ground_ = [](float, float) { return 0.0f; };

private:
    float savedTime_ = 0.0f;
    bool lowDetail_ = false;
};

} // namespace hull_testing
