// A mission saved while a gun's crew member is out fetching rounds from a box beside it: the
// gun keeps no link to him, so he is saved as crew outside any seat. The built tool loads and
// saves it as it was saved here; loaded again here, the fetch ends with the next tick, the man
// goes free (the gun recruits him back once it can), and the gun fetches again when it needs
// rounds. One killed out there, saved as he falls, loads dead and stays so: his death plays out,
// counted before the save only, and the gun sends another of its crew.
#include <vector>

#include "Common/GameComponents/GameObjects/Descs/CannonDesc.h"
#include "Common/GameComponents/GameObjects/Descs/SupplyDesc.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "Common/GameComponents/GameObjects/Units/ArmamentFixture.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/Models/ModelFile.h"
#include "ToolResaveWorld.h"

#include <gtest/gtest.h>

namespace {

constexpr const wchar_t* kGfGun = L"Units/pak.dsc";
constexpr const wchar_t* kGfGunner = L"Units/gunner.dsc";
constexpr const wchar_t* kGfBox = L"Supplies/ammobox.dsc";
constexpr std::int32_t kGfGunId = 1;

namespace of = objects::object_flags;
using State = objects::GameObjectCommand::State;

class MissionGunFetchToolResave : public mission_testing::ToolResaveWorld {
protected:
    void SetUp() override {
        WriteCrewSoldier(kGfGunner, L"Gunner", L"gunner.xmdl");
        WriteDesc(kGfGunner, WalkingSoldierDesc(L"Gunner", L"gunner.xmdl"));
        boost::intrusive_ptr<objects::CannonDesc> gun = TowedGunDesc(kGfGunner, 3);
        gun->ModelFile = L"gun.xmdl";
        gun->ConnectorLocator = -1;
        gun->BoundingRadius = 2.0f;
        gun->Armament = armament_testing::ArmamentTestDesc();
        gun->SupplyAmmo1Cost = 1;
        gun->SupplyAmmo2Cost = 1;
        WriteDesc(kGfGun, gun);
        std::filesystem::create_directories(world_.Root() / "Media/Models");
        boost::intrusive_ptr<models::Model> model = armament_testing::ArmamentTestModel();
        model->Box = math::box(math::vec3::ZERO, {1.0f, 1.0f, 1.0f});
        models::SaveModelFile(model, L"gun.xmdl");
        boost::intrusive_ptr<objects::SupplyDesc> box(new objects::SupplyDesc);
        box->SupplyType = 3;
        box->Ammo = 100;
        box->BoundingRadius = 1.0f;
        box->SupplyingRate = 0.1f;
        WriteDesc(kGfBox, box);
    }

    // The gun (its crew of three) with a box of rounds beside it, out of rounds: it sends its
    // last crew member to the box by itself. Returns him, half-way through the fetch.
    objects::UnitPtr LoadGunFetching() {
        WriteMission([](const PlayerPtr& player) {
            return std::vector<objects::GameObjectPtr>{MakeObject(kGfGun, {20, 0, 20}, player),
                                                       MakeObject(kGfBox, {24, 0, 20}, player)};
        });
        Load();
        OpenGround();
        const auto gun = UnitById(kGfGunId);
        if (!gun) return nullptr;
        gun->Armament.Ammo1 = 0;
        gun->CheckSupplyTimeout = 0;
        testing_support::TickDriver driver;
        driver.Run(30);
        return gun->GetUnloadedCrewRef();
    }
};

TEST_F(MissionGunFetchToolResave, AFetchSavedMidWayEndsOnceLoadedAndTheGunFetchesAgain) {
    enum class Killed { No, AtOnce, ATickBefore }; // the man, before the save
    struct Case {
        const char* name;
        bool gunDisappears; // a script removes the gun between the load and the first tick
        Killed killed;
    };
    const Case cases[] = {
        {"the gun stays", false, Killed::No},
        {"the gun disappears after the load", true, Killed::No},
        {"the man killed at the box, saved at once", false, Killed::AtOnce},
        {"the man killed at the box, saved a tick later", false, Killed::ATickBefore},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const objects::UnitPtr away = LoadGunFetching();
        ASSERT_TRUE(away) << "a crew member is out for rounds";
        const std::int32_t manId = away->Id;
        ASSERT_TRUE(UnitById(kGfGunId)->Callbacks & objects::callback_kinds::kSupply);
        const bool killed = c.killed != Killed::No;
        if (killed) {
            away->TakeDamage(nullptr, 1000.0f);
            ASSERT_TRUE(away->GameObjectFlags & of::kDead);
            if (c.killed == Killed::ATickBefore) testing_support::TickDriver().Step();
            ASSERT_EQ(UnitById(manId), away) << "he lies there";
        }
        managers::ObjectManager::Instance().ResetLostCounters();

        EXPECT_EQ(ResaveWithTool(), "");

        Reload();
        const auto gun = UnitById(kGfGunId);
        const auto man = UnitById(manId);
        ASSERT_TRUE(gun && man);
        EXPECT_FALSE(man->GetHolder());
        EXPECT_EQ(gun->Crew.GetCount(), 2);
        testing_support::TickDriver driver;
        if (c.gunDisappears) gun->Disappear();
        // Blue.
        objects::Player& owner = *managers::ObjectManager::Instance().GetPlayer(1);
        owner.LostStat = {};
        driver.Step();
        // The fetch is over: he carries nothing and belongs to no seat.
        if (!c.gunDisappears) { EXPECT_FALSE(gun->Callbacks & objects::callback_kinds::kSupply); }
        if (killed) {
            EXPECT_TRUE(man->GameObjectFlags & of::kDead);
            EXPECT_EQ(man->AvailableOrders, 0u);
            EXPECT_FALSE(man->GameObjectFlags & of::kSelectable);
            if (c.killed == Killed::AtOnce) {
                // Saved again while his death plays out, he is kept as he died: crew-marked.
                driver.Run(4);
                ASSERT_TRUE(UnitById(manId));
                managers::ObjectManager::Instance().ResetLostCounters();
                EXPECT_EQ(ResaveWithTool(), "") << "saved as his death plays out";
            }
            // Short of rounds again, it sends one of the two left, is filled up and has him
            // back; the dead man's death plays out, counted before the save.
            gun->Armament.Ammo1 = 0;
            gun->CheckSupplyTimeout = 0;
            for (int tick = 0; tick < 600 && (UnitById(manId) || gun->Crew.GetCount() < 2 ||
                                              gun->Armament.Ammo1 < gun->GetMaxAmmo1());
                 ++tick)
                driver.Step();
            EXPECT_FALSE(UnitById(manId)) << "his death over";
            EXPECT_EQ(gun->Armament.Ammo1, gun->GetMaxAmmo1());
            EXPECT_EQ(gun->Crew.GetCount(), 2);
            EXPECT_FALSE(gun->Crew.Contains(man.get()));
            EXPECT_EQ(owner.LostStat.Total, 0);
        } else {
            EXPECT_FALSE(man->IsDyingOrDead());
            EXPECT_FALSE(man->GameObjectFlags & of::kCrew);
            EXPECT_TRUE(man->GameObjectFlags & of::kSelectable);
            EXPECT_EQ(man->MicroAIState, objects::Unit::MAS_Free);
        }

        if (!killed && !c.gunDisappears) {
            // Short of rounds again, it sends for them, and takes the man back into its crew.
            gun->Armament.Ammo1 = 0;
            gun->CheckSupplyTimeout = 0;
            driver.Run(200);
            EXPECT_EQ(gun->Armament.Ammo1, gun->GetMaxAmmo1());
            EXPECT_EQ(gun->Crew.GetCount(), 3);
            EXPECT_TRUE(gun->Crew.Contains(man.get()));
        } else if (c.gunDisappears) {
            // He walks where the player sends him.
            const math::vec3 goal(20, 0, 30);
            const float start = (man->GetPosition() - goal).Length();
            objects::GameObjectCommandPtr walk(new objects::ChangeDislocationCommand(
                11, {goal, 0.0f}, objects::order_types::kInterface));
            walk->Add(*man, objects::AddMode::Replace);
            for (int tick = 0; tick < 100 && (walk->GetState() == State::New ||
                                              walk->GetState() == State::Running);
                 ++tick)
                driver.Step();
            EXPECT_EQ(walk->GetState(), State::Done);
            EXPECT_LT((man->GetPosition() - goal).Length(), 0.5f * start);
        }
        mission_.Reset();
        ClearWorld();
    }
}

} // namespace
