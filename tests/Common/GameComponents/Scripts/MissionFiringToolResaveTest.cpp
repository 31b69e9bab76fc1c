// Missions saved while guns fire: a tank in the middle of its burst, and a shell in the
// objects file. The built tool loads and saves them keeping every byte; loaded again here, the
// burst goes on where it was and the shell, whose flight no record holds, leaves at once.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Common/BaseComponents/Debug/LogCapture.h"
#include "Common/GameComponents/GameObjects/Descs/ShellDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TankDesc.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "Common/GameComponents/GameObjects/Units/ArmamentFixture.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Models/ModelFile.h"
#include "ToolResaveWorld.h"

#include <gtest/gtest.h>

namespace {

constexpr const wchar_t* kGunner = L"Units/gunner.dsc";
constexpr const wchar_t* kRound = L"Shells/round.dsc";

// Everything the missions need is written to disk in SetUp, because the tool is given the same
// descriptions and model to load that this process uses.
class MissionFiringToolResave : public mission_testing::ToolResaveWorld {
protected:
    void SetUp() override {
        boost::intrusive_ptr<objects::TankDesc> tank(new objects::TankDesc);
        tank->Name = L"Gunner";
        tank->Health = 80.0f;
        tank->ModelFile = L"gun.xmdl";
        objects::ArmamentDesc& armament = tank->Armament;
        armament = armament_testing::ArmamentTestDesc();
        armament.TurretDescs[0].RotationSpeed = 1.0f;
        // One round goes with each shot for both guns, so the fall in Ammo1 can be read as the
        // number of shots.
        for (objects::GunDescriptor& gun : armament.GunDescs) {
            gun.DefaultFireType = 0;
            gun.MinShooting = 0;
            gun.AmmoAmount = 1;
        }
        objects::GunDescriptor& main = armament.GunDescs[0];
        // Five shots, three ticks apart, then a reload of 20 ticks. That pause is longer than the
        // eight ticks run after the reload, so no second burst can blur the counts.
        main.BurstShots = 5;
        main.BurstDispersion = 0;
        main.ReloadTime = 3;
        main.BurstReloadTime = 20;
        armament.Ammo1 = armament.Ammo2 = 30;
        WriteDesc(kGunner, tank);
        WriteDesc(kRound, new objects::ShellDesc);
        // The tool loads the model from the data tree too.
        std::filesystem::create_directories(world_.Root() / "Media/Models");
        boost::intrusive_ptr<models::Model> model = armament_testing::ArmamentTestModel();
        model->Box = math::box(math::vec3::ZERO, {2.0f, 1.5f, 2.0f});
        models::SaveModelFile(model, L"gun.xmdl");
    }

    struct GunRecord {
        std::int32_t state;
        std::int32_t burstCount;
        std::int32_t reloadTimer;
        std::uint32_t gunFlags;
        math::vec3 target;
        float turretAngle;
        std::int32_t ammo;

        // Floats are compared exactly, with no tolerance: the aim point and the turret angle have
        // to come back from the file unchanged.
        bool operator==(const GunRecord& other) const {
            return state == other.state && burstCount == other.burstCount &&
                   reloadTimer == other.reloadTimer && gunFlags == other.gunFlags &&
                   target == other.target && turretAngle == other.turretAngle && ammo == other.ammo;
        }
    };
    // Returns a copy, so the values stay as they were while the mission is loaded anew. Ammo1
    // belongs to the armament and the angle to turret 0; the rest is read from gun 0.
    static GunRecord RecordOf(const objects::Unit& unit) {
        const objects::Armament::Gun& gun = unit.Armament.Guns.at(0);
        return {gun.Current.State,  gun.BurstCount,     gun.ReloadTimer,
                gun.GunFlags,       gun.TargetPosition, unit.Armament.Turrets.at(0).TurnAngle,
                unit.Armament.Ammo1};
    }
};

TEST_F(MissionFiringToolResave, AMissionSavedMidBurstKeepsItsGunsThroughTheTool) {
    WriteMission([](const PlayerPtr& player) {
        return std::vector<objects::GameObjectPtr>{MakeObject(kGunner, {10, 0, 10}, player)};
    });
    Load();
    const auto tank = UnitById(1);
    ASSERT_TRUE(tank);
    ASSERT_EQ(tank->Armament.GetGunCount(), 2);
    OpenGround();
    // A fixed random state makes the run repeat tick for tick.
    testing_support::TickDriver::SetRandomState(1);
    testing_support::TickDriver driver;
    const math::vec3 aim{40, 0, 30};
    ASSERT_TRUE(tank->AimGun(0, aim));
    tank->CheckFireDistance(aim, 0);
    const objects::Armament::Gun& gun = tank->Armament.Guns[0];
    // The turret may need some ticks to turn, so the loop waits for a state instead of a tick
    // count. The limit of 40 lets a gun that never fires fail at the check below instead of
    // hanging the test.
    for (std::int32_t tick = 0; tick < 40 && !(gun.BurstCount == 3 && gun.ReloadTimer == 2); ++tick)
        driver.Step();
    ASSERT_EQ(gun.BurstCount, 3) << "two shots fired, the third reloading";
    ASSERT_EQ(gun.Current.State, objects::Armament::GS_BurstFire);
    const GunRecord driven = RecordOf(*tank);

    EXPECT_EQ(ResaveWithTool(), "");

    Reload();
    const auto restored = UnitById(1);
    ASSERT_TRUE(restored);
    EXPECT_TRUE(RecordOf(*restored) == driven);
    // The burst goes on: the three shots left, one every three ticks.
    testing_support::TickDriver resumed;
    // The timer stood at 2 and each further shot takes 3 ticks, so 2 + 3 + 3 = 8 ticks see the
    // last three shots out.
    resumed.Run(8);
    EXPECT_EQ(restored->Armament.Guns[0].BurstCount, 0);
    EXPECT_EQ(restored->Armament.Ammo1, driven.ammo - 3);
}

TEST_F(MissionFiringToolResave, AShellInTheObjectsFileIsKeptByTheToolAndLeavesAtItsFirstTick) {
    WriteMission([](const PlayerPtr& player) {
        return std::vector<objects::GameObjectPtr>{MakeObject(kRound, {20, 5, 20}, player)};
    });
    Load();
    EXPECT_EQ(ResaveWithTool(), "");
    Reload();
    const map::MapObjectPtr shell = map::GameMap::Instance().GetObject(1);
    ASSERT_TRUE(shell);
    // Capturing starts after the loading, so the exact comparison below sees just what the single
    // tick logs.
    testing_support::LogCapture log;
    testing_support::TickDriver driver;
    driver.Step();
    // The pointer taken before the tick keeps the shell at hand, so its state can still be asked
    // once it is leaving.
    EXPECT_TRUE(objects::AsGameObject(shell)->IsDyingOrDead());
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Shell 1 has no flight and is removed"}));
}

} // namespace
