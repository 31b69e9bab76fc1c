// A mission saved in the middle of an attack on a place: the order running, the micro-AI's
// state, target and timers. The built tool loads and saves it keeping every byte; loaded again
// here, the attack ends after its burst as it would have.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Common/GameComponents/GameObjects/Descs/TankDesc.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "Common/GameComponents/GameObjects/Units/ArmamentFixture.h"
#include "Common/GameComponents/Models/ModelFile.h"
#include "ToolResaveWorld.h"

#include <gtest/gtest.h>

namespace {

constexpr const wchar_t* kAttacker = L"Units/attacker.dsc";
// The same guns left at the desc's speeds (no turret turning, no stock elevation), the main gun
// resting in ballistic fire.
constexpr const wchar_t* kStiffAttacker = L"Units/stiffattacker.dsc";
// The attacker out of shells for its turret gun and slow to turn: it aims its hull gun by
// turning on the spot, 0.05 a tick.
constexpr const wchar_t* kHullAttacker = L"Units/hullattacker.dsc";

// Each test follows one path: write a mission, load it, drive it until the attack is under way,
// pass the saved mission through the tool, reload it and let the attack finish. The three descs
// and the gun model are written by SetUp, so a mission may name any of them.
class MissionAttackToolResave : public mission_testing::ToolResaveWorld {
protected:
    void SetUp() override {
        WriteDesc(kAttacker, AttackerDesc());
        // Each call to AttackerDesc builds a new desc, so the changes made for this variant and
        // the next leave the plain attacker as it was written.
        boost::intrusive_ptr<objects::TankDesc> stiff = AttackerDesc();
        stiff->Name = L"Stiff attacker";
        stiff->Armament.TurretDescs[0].RotationSpeed = 0.0f;
        stiff->Armament.GunDescs[0].DefaultFireType = 1;
        WriteDesc(kStiffAttacker, stiff);
        boost::intrusive_ptr<objects::TankDesc> hull = AttackerDesc();
        hull->Name = L"Hull attacker";
        hull->MaxTurnSpeed = 0.05f;
        hull->TurnAcceleration = 0.05f;
        // With no shells for the turret gun, gun 1 is chosen; its own stock, Ammo2, stays at 30.
        hull->Armament.Ammo1 = 0;
        WriteDesc(kHullAttacker, hull);
        std::filesystem::create_directories(world_.Root() / "Media/Models");
        boost::intrusive_ptr<models::Model> model = armament_testing::ArmamentTestModel();
        model->Box = math::box(math::vec3::ZERO, {2.0f, 1.5f, 2.0f});
        // The name must match the ModelFile set in AttackerDesc, since all three descs refer to
        // this one model.
        models::SaveModelFile(model, L"gun.xmdl");
    }

    static boost::intrusive_ptr<objects::TankDesc> AttackerDesc() {
        boost::intrusive_ptr<objects::TankDesc> tank(new objects::TankDesc);
        tank->Name = L"Attacker";
        tank->Health = 80.0f;
        tank->ModelFile = L"gun.xmdl";
        tank->MicroAIMinTimeout = 7;
        tank->MicroAIMaxTimeout = 30;
        objects::ArmamentDesc& armament = tank->Armament;
        armament = armament_testing::ArmamentTestDesc();
        armament.TurretDescs[0].RotationSpeed = 1.0f;
        // Taken by reference, so the settings reach the desc itself and not a copy of each gun.
        for (objects::GunDescriptor& gun : armament.GunDescs) {
            gun.DefaultFireType = 0;
            gun.MinShooting = 0;
            gun.AmmoAmount = 1;
        }
        objects::GunDescriptor& main = armament.GunDescs[0];
        // The tests count on this burst of four: one saves with BurstCount at 2 and expects two
        // more shots, another expects the stock to fall by exactly 4.
        main.BurstShots = 4;
        main.BurstDispersion = 0;
        main.ReloadTime = 3;
        main.BurstReloadTime = 20;
        // Thirty shells outlast a burst of four many times over, so an attack that ends here does
        // not end for want of ammunition.
        armament.Ammo1 = armament.Ammo2 = 30;
        return tank;
    }

    // A copy by value of the micro-AI's state, with the target held as an id. It can be compared
    // after the mission is reloaded, when the units are looked up afresh.
    struct MicroAIRecord {
        std::int32_t orderState;
        std::int32_t state;
        std::uint32_t flags;
        std::int32_t target;
        std::int32_t timers[3];
        std::uint32_t callbacks;
    };
    static MicroAIRecord RecordOf(const objects::Unit& unit) {
        // A unit without a running order gives -1 as its order state, and one without a target
        // gives 0 as its target.
        const auto order = unit.GetFrontCommand();
        return {order ? static_cast<std::int32_t>(order->GetState()) : -1,
                unit.MicroAIState,
                unit.MicroAIFlags,
                unit.MicroAITarget ? unit.MicroAITarget->Id : 0,
                {unit.CheckMicroAITimeout, unit.CheckGroupMAITimeout, unit.CheckSupplyTimeout},
                unit.Callbacks};
    }
};

TEST_F(MissionAttackToolResave, AMissionSavedMidAttackKeepsTheMicroAIThroughTheTool) {
    // Two units, looked up below as ids 1 and 2: the first attacks, the second only serves as its
    // remembered target.
    WriteMission([](const PlayerPtr& player) {
        return std::vector<objects::GameObjectPtr>{MakeObject(kAttacker, {10, 0, 10}, player),
                                                   MakeObject(kAttacker, {10, 0, 40}, player)};
    });
    Load();
    const auto tank = UnitById(1);
    ASSERT_TRUE(tank);
    OpenGround();
    // A fixed random state makes each run alike, so the burst is caught at the same point every
    // time.
    testing_support::TickDriver::SetRandomState(1);
    testing_support::TickDriver driver;
    const objects::GameObjectCommandPtr order(new objects::AttackPlaceCommand(
        16, {math::vec3(50, 0, 20)}, objects::order_types::kScript));
    order->Add(*tank, objects::AddMode::Replace);
    // The last target the search chose is kept by id.
    tank->MicroAITarget = UnitById(2);
    const objects::Armament::Gun& gun = tank->Armament.Guns[0];
    // Steps one tick at a time to stop right in the middle of the burst. The cap of 40 makes a gun
    // that does not fire fail the check below instead of looping for ever.
    for (std::int32_t tick = 0; tick < 40 && gun.BurstCount != 2; ++tick)
        driver.Step();
    ASSERT_EQ(gun.BurstCount, 2) << "two shots fired, two to come";
    ASSERT_EQ(tank->MicroAIState, objects::Unit::MAS_AttackPlace);
    // Taken before the tool runs, as the values that the reloaded unit must show again.
    const MicroAIRecord driven = RecordOf(*tank);
    const std::int32_t ammo = tank->Armament.Ammo1;
    ASSERT_EQ(driven.orderState,
              static_cast<std::int32_t>(objects::GameObjectCommand::State::Running));
    ASSERT_EQ(driven.target, 2);

    // Expected rather than asserted, so the checks after the reload still run and report when the
    // tool's result differs.
    EXPECT_EQ(ResaveWithTool(), "");

    Reload();
    const auto restored = UnitById(1);
    ASSERT_TRUE(restored);
    const MicroAIRecord back = RecordOf(*restored);
    EXPECT_EQ(back.orderState, driven.orderState);
    EXPECT_EQ(back.state, driven.state);
    EXPECT_EQ(back.flags, driven.flags);
    EXPECT_EQ(back.target, driven.target);
    EXPECT_EQ(back.timers[0], driven.timers[0]);
    // The recruiting timer is stored with a group only; this unit has none.
    EXPECT_EQ(back.timers[2], driven.timers[2]);
    EXPECT_EQ(back.callbacks, driven.callbacks);
    // The burst ends, and with it the attack on the place.
    testing_support::TickDriver resumed;
    resumed.Run(12);
    // BurstCount was 2 when saved, so exactly two more shells go: a lost count would show as a
    // different stock, such as 4 fewer for a burst begun anew.
    EXPECT_EQ(restored->Armament.Ammo1, ammo - 2);
    EXPECT_TRUE(restored->MicroAICommands.empty());
    EXPECT_EQ(restored->MicroAIState, objects::Unit::MAS_Free);
}

// Saved before the first shot, while the gun still has to leave fire type 1 for type 0. The whole
// burst must therefore come after loading, from a gun whose desc gives it no turret speed.
TEST_F(MissionAttackToolResave, AGunWithoutTurningOrElevationSpeedSavedAsItAimsFiresOnceLoaded) {
    WriteMission([](const PlayerPtr& player) {
        return std::vector<objects::GameObjectPtr>{MakeObject(kStiffAttacker, {10, 0, 10}, player)};
    });
    Load();
    const auto tank = UnitById(1);
    ASSERT_TRUE(tank);
    OpenGround();
    testing_support::TickDriver::SetRandomState(1);
    testing_support::TickDriver driver;
    const objects::GameObjectCommandPtr order(new objects::AttackPlaceCommand(
        16, {math::vec3(50, 0, 20)}, objects::order_types::kScript));
    order->Add(*tank, objects::AddMode::Replace);
    // The order running, its gun given the place: the stock must leave its ballistic rest.
    driver.Run(2);
    ASSERT_EQ(order->GetState(), objects::GameObjectCommand::State::Running);
    const std::int32_t ammo = tank->Armament.Ammo1;
    // Ensures the save falls before the burst, so that the fall of 4 checked at the end belongs
    // wholly to the reloaded mission.
    ASSERT_EQ(ammo, 30) << "nothing fired yet";

    EXPECT_EQ(ResaveWithTool(), "");

    Reload();
    const auto restored = UnitById(1);
    ASSERT_TRUE(restored);
    testing_support::TickDriver resumed;
    resumed.Run(40);
    EXPECT_EQ(restored->Armament.Ammo1, ammo - 4) << "its burst of four";
    // The desc rests the gun at fire type 1, so 0 here shows that the aim really changed after
    // loading.
    EXPECT_EQ(restored->Armament.Guns[0].Current.FireType, 0);
    EXPECT_TRUE(restored->MicroAICommands.empty());
    EXPECT_EQ(restored->MicroAIState, objects::Unit::MAS_Free);
}

TEST_F(MissionAttackToolResave, AUnitSavedAsItTurnsToAimItsHullGunFiresOnceLoaded) {
    WriteMission([](const PlayerPtr& player) {
        return std::vector<objects::GameObjectPtr>{MakeObject(kHullAttacker, {10, 0, 10}, player)};
    });
    Load();
    const auto tank = UnitById(1);
    ASSERT_TRUE(tank);
    OpenGround();
    testing_support::TickDriver::SetRandomState(1);
    testing_support::TickDriver driver;
    const objects::GameObjectCommandPtr order(new objects::AttackPlaceCommand(
        16, {math::vec3(-30, 0, 10)}, objects::order_types::kInterface));
    order->Add(*tank, objects::AddMode::Replace);
    // Four ticks at 0.05 turn the unit by 0.2 at most, which leaves it still turning when it is
    // saved.
    driver.Run(4);
    ASSERT_EQ(order->GetState(), objects::GameObjectCommand::State::Running);
    ASSERT_EQ(tank->GunIndex, 1) << "the hull gun, the turret gun having no shells";
    ASSERT_EQ(tank->NextUnitState().MovingState, objects::UMS_TurningOnPlace);
    const std::int32_t ammo = tank->Armament.Ammo2;

    EXPECT_EQ(ResaveWithTool(), "");

    Reload();
    const auto restored = UnitById(1);
    ASSERT_TRUE(restored);
    testing_support::TickDriver resumed;
    // A longer run than in the other tests, as the slow turn must be finished before the hull gun
    // can fire.
    resumed.Run(120);
    // Only a fall is checked, not a number: AttackerDesc sets the burst size for gun 0 alone, and
    // the hull gun keeps the one from the shared armament desc.
    EXPECT_LT(restored->Armament.Ammo2, ammo) << "the hull gun fired once the unit faced the place";
    EXPECT_TRUE(restored->MicroAICommands.empty());
    EXPECT_EQ(restored->MicroAIState, objects::Unit::MAS_Free);
}

} // namespace
