// A garrisoned house thinking on its own, driven tick by tick: its guns' target among the
// visible enemies, the pace of its decisions, window fire, its medics, the soldiers it calls in
// or has storm it, and its attack orders.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "../UnitKinds/SoldierWorld.h"
#include "../Units/ArmamentFixture.h"
#include "Common/BaseComponents/Debug/LogCapture.h"
#include "Common/GameComponents/GameObjects/Descs/HouseDesc.h"
#include "Common/GameComponents/GameObjects/Descs/ShellDesc.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/World/House.h"
#include "Common/GameComponents/GameTimer.h"
#include "Common/GameComponents/Map/ObjectSet.h"

#include <gtest/gtest.h>

namespace {

using objects::GameObjectCommand;
using objects::GameObjectCommandPtr;
using objects::GameObjectPtr;
using objects::House;
using State = GameObjectCommand::State;

// The house with guns and a window. The tests of targets, window fire and attack orders use it.
constexpr const wchar_t* kHmBunker = L"Houses/bunker.dsc";
// The house with no guns and no windows, so a test in it sees only what the garrison and the
// soldiers around it do. The tests of medics, boarding and storming use it.
constexpr const wchar_t* kHmCottage = L"Houses/cottage.dsc";
// A trooper who stays no medic when a test makes the troopers medics.
constexpr const wchar_t* kHmWounded = L"Units/wounded.dsc";
// The bunker has one window, at (3, 2, 0), facing +X.
const char* const kHmStormGolden = HV3_TEST_DATA_DIR "/microai/house-storming-400.log";
// Occupation waits until a soldier's last order is longer ago than its behaviour's pause.
constexpr std::int32_t kHmStartTick = 1000;

// The game timer at a tick of its own before the driver of a test starts from it.
struct HmTimerStart {
    // The fixture's driver_ already exists when a test body starts, so a test that needs this
    // start tick builds its own TickDriver after this object and steps that one instead of
    // driver_.
    explicit HmTimerStart(std::int32_t tick) { GameTimer::Instance().SetCurrentTick(tick); }
};

// A scene of one house at kCentre with a garrison, soldiers around it and a driver to step it. A
// test picks what the house sees through seen_ and when it thinks through its two countdowns.
// gtest builds the fixture anew for each test, so the descs are written again before a test
// changes them.
class HouseMicroAI : public soldier_testing::SoldierWorld {
protected:
    HouseMicroAI() {
        enemy_ = object_testing::ObjectWorld::AddPlayer(2, 2);
        objects::SoldierDesc& trooper = TrooperDesc();
        trooper.AlarmRange = 100.0f;
        trooper.TargetCost = 10;
        // One gun and, below, a priority table with a single column to match it. The bunker
        // further down has two guns and so two columns.
        trooper.Armament.GunDescs = {objects::GunDescriptor()};
        trooper.Armament.PriorityTable.assign(objects::ArmamentDesc::PriorityRows, {2.0f});
        trooper.Armament.TargetPriorities.assign(objects::ArmamentDesc::PriorityRows, 1.0f);
        trooper.Armament.Ammo1 = 50;

        // The tests lean on these numbers: the alarm range of 50 lies between the enemies at 49.9
        // and 50.1, and the timeouts of 5 and 20 are the two countdowns a decision leaves behind.
        boost::intrusive_ptr<objects::HouseDesc> bunker(new objects::HouseDesc);
        bunker->Name = L"Bunker";
        bunker->ModelFile = L"gun.xmdl";
        bunker->Health = 1000.0f;
        // Room for two soldiers. The tests that put three men into the cottage raise this value in
        // its desc first.
        bunker->Garrison = 2;
        bunker->BoundingRadius = 5.0f;
        bunker->AlarmRange = 50.0f;
        bunker->MicroAIMinTimeout = 5;
        bunker->MicroAIMaxTimeout = 20;
        bunker->Armament = armament_testing::ArmamentTestDesc();
        objects::ArmamentDesc& guns = bunker->Armament;
        for (objects::GunDescriptor& gun : guns.GunDescs) {
            gun.DefaultFireType = 0;
            gun.BurstDispersion = 0;
            // One unit of ammo a shot makes Ammo1 a shot counter: a burst of two lowers it by
            // exactly 2, which the attack order test relies on.
            gun.AmmoAmount = 1;
            gun.MinShooting = 0;
            gun.ReloadTime = 2;
            gun.BurstReloadTime = 10;
        }
        guns.TurretDescs[0].RotationSpeed = 1.0f;
        // Only the main gun is worth a target without low priorities.
        guns.PriorityTable.assign(objects::ArmamentDesc::PriorityRows, {2.0f, 0.0f});
        guns.TargetPriorities.assign(objects::ArmamentDesc::PriorityRows, 1.0f);
        guns.Ammo1 = guns.Ammo2 = 50;
        // The desc has to be written before the model is set, because HouseDesc() below finds it
        // by its name.
        world_.WriteDesc(kHmBunker, bunker);
        boost::intrusive_ptr<models::Model> model = armament_testing::ArmamentTestModel();
        model->Box = math::box({0.0f, 2.0f, 0.0f}, {4.0f, 2.0f, 4.0f});
        // The locator is only moved, not turned, so the window faces along +X. For a house placed
        // with no rotation the muzzle is then at kCentre + (3, 2, 0), the point the window test
        // expects.
        models::Locator window;
        window.Name = L"locator_fireposition_window";
        window.ParentBone = -1;
        window.Type = 2;
        window.Transform.SetTranslation({3.0f, 2.0f, 0.0f});
        model->Locators.push_back(window);
        HouseDesc(kHmBunker).TakeModel(model);

        // The same without guns or windows.
        boost::intrusive_ptr<objects::HouseDesc> cottage(new objects::HouseDesc);
        cottage->Name = L"Cottage";
        cottage->ModelFile = L"gun.xmdl";
        cottage->Health = 1000.0f;
        cottage->Garrison = 2;
        cottage->BoundingRadius = 5.0f;
        cottage->MicroAIMinTimeout = 5;
        cottage->MicroAIMaxTimeout = 20;
        world_.WriteDesc(kHmCottage, cottage);
        HouseDesc(kHmCottage).TakeModel(armament_testing::ArmamentTestModel());

        // A desc separate from the one TrooperDesc() returns. When a test gives the troopers a
        // SupplyType, the soldiers of this desc stay plain patients and never compete for the role
        // of healer.
        world_.WriteDesc(kHmWounded, MakeTrooperDesc());
        object_testing::LandUnitWorld::GiveLuModel(kHmWounded, TrooperShape());

        // The owner's visible enemies are whatever the test has put into seen_, so no sight
        // calculation decides the result. Only driver_ carries this hook; a test with a driver of
        // its own has to set one if it needs visible enemies.
        driver_.SetPlayerListsHook([this](std::int32_t) { owner_->VisibleEnemies = seen_; });
    }

    // Gives the stored desc itself, not a copy, so changes through it last for the rest of the
    // test. The tests make them before they place the house. A name that belongs to another kind
    // of desc throws std::bad_cast.
    static objects::HouseDesc& HouseDesc(const std::wstring& name) {
        return dynamic_cast<objects::HouseDesc&>(object_testing::ObjectWorld::Desc(name));
    }
    // A house of the side at the centre of the grid, manned by soldiers of that side.
    boost::intrusive_ptr<House> Manned(const boost::intrusive_ptr<objects::Player>& side,
                                       int members, const std::wstring& desc = kHmBunker) {
        auto house = Place<House>(kCentre, 0.0f, desc);
        // With zero members nobody enters and the house only takes its side; together with the
        // null player this makes a neutral, empty house.
        for (int i = 0; i < members; ++i) {
            const auto soldier = Trooper(kCentre);
            soldier->SetPlayer(side);
            house->AddToGarrison(soldier);
            soldier->EnterContainer(house->CurrentState().Transformation.GetMatrix(), house);
        }
        house->SetPlayer(side);
        return house;
    }
    // The offset is counted from the house, not from the map's origin. Placing the enemy does not
    // make him visible: the owner's side sees him only once the test lists him in seen_.
    boost::intrusive_ptr<objects::Soldier> Enemy(const math::vec3& offset) {
        const auto soldier = Trooper(kCentre + offset);
        soldier->SetPlayer(enemy_);
        return soldier;
    }
    // A wounded soldier of the owner who is no medic, taken into the house.
    boost::intrusive_ptr<objects::Soldier> Wounded(House& house, float health) {
        // Both calls below are needed, as in Manned: AddToGarrison enters him in the house's list,
        // and EnterContainer gives the soldier his holder and the place where it stands. His
        // health is set first, so he is already a patient when he goes in.
        const auto soldier = Place<objects::Soldier>(kCentre, 0.0f, kHmWounded);
        soldier->SetPlayer(owner_);
        soldier->Health = health;
        house.AddToGarrison(soldier);
        soldier->EnterContainer(house.CurrentState().Transformation.GetMatrix(), &house);
        return soldier;
    }
    // The cast and the index are unchecked: the garrison must have that many members and all must
    // be soldiers. The reference follows the man, not the slot, so it still means the same soldier
    // after others have left.
    static objects::Soldier& Member(const House& house, std::size_t index) {
        return static_cast<objects::Soldier&>(*house.Garrison.Members[index]);
    }
    // The front order of the object's queue, or null.
    static const GameObjectCommand* FrontOrder(const objects::GameObject& object) {
        // The pointer is borrowed from the queue and is good only while the order stays in it.
        return object.MicroAICommands.empty() ? nullptr : object.MicroAICommands.front().get();
    }
    // Looks at the front order alone; one waiting behind it does not count. An empty queue gives
    // false, since a dynamic_cast of null is null.
    template <class Order>
    static bool Queued(const objects::GameObject& object) {
        return dynamic_cast<const Order*>(FrontOrder(object)) != nullptr;
    }
    // The decision step runs in the next tick.
    void Decide(House& house) {
        // A countdown of 1 runs out in the very next tick. Occupation is put 100 ticks away, so
        // that the step shows the decision alone and no soldier is called in or sent to storm at
        // the same time.
        house.DecisionCountdown = 1;
        house.OccupationCountdown = 100;
        driver_.Step();
    }

    static inline const math::vec3 kCentre = CellPoint(3, 3);
    boost::intrusive_ptr<objects::Player> enemy_;
    // What the owner's side sees from the next tick on. The list keeps its pointers until the test
    // refills it, even to objects already removed from the world, so a loop over cases has to
    // clear or replace it.
    std::vector<GameObjectPtr> seen_;
};

// Each case sets the gun's reach, places the enemies, runs one decision and checks two separate
// results: how many enemies were counted within the alarm range, and which one the house and its
// main gun took.
TEST_F(HouseMicroAI, TheGunsTakeTheBestEnemyWithinTheAlarmRange) {
    struct Case {
        const char* name;
        std::vector<math::vec3> enemies;
        int current; // the index of the current target, -1 for none
        // Becomes the main gun's DirectMaxRadius and is independent of the alarm range of 50. With
        // a reach of 30 an enemy at 40 raises the alarm count to 1 and still leaves the house
        // without a target.
        float reach;
        std::int32_t alarms;
        int chosen; // -1: no target
    };
    // Equal distances make the ties: 30 along X and 30 along Z are worth the same, so only the
    // place in the list or the current target can decide. In the first case the enemy at 60 is
    // beyond 50, which leaves one alarm and index 1 chosen.
    const Case cases[] = {
        {"at 60 not counted, at 40 counted and chosen", {{0, 0, 60}, {0, 0, 40}}, -1, 100.0f, 1, 1},
        {"counted even when no gun reaches", {{40, 0, 0}}, -1, 30.0f, 1, -1},
        {"a tie goes to the first listed", {{30, 0, 0}, {0, 0, 30}}, -1, 100.0f, 2, 0},
        {"the current target wins the tie", {{30, 0, 0}, {0, 0, 30}}, 1, 100.0f, 2, 1},
        {"the nearer outweighs its place in the list", {{40, 0, 0}, {0, 0, 30}}, -1, 100.0f, 2, 1},
        {"at 49.9 counted, at 50.1 not", {{0, 0, -50.1f}, {0, 0, 49.9f}}, -1, 100.0f, 1, 1},
    };
    // Each case alone, then among a crowd of enemies just beyond the alarm range all around,
    // the case's own listed among them: a search that looks only near the house must find what
    // the walk of the whole list finds, in the list's order.
    for (const int crowd : {0, 240}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name + std::string(crowd > 0 ? ", in a crowd" : ""));
            HouseDesc(kHmBunker).Armament.GunDescs[0].DirectMaxRadius = c.reach;
            // The house needs a garrison here: with nobody inside it counts no enemies at all.
            const auto house = Manned(owner_, 2);
            std::vector<GameObjectPtr> named;
            for (const math::vec3& offset : c.enemies)
                named.push_back(Enemy(offset));
            seen_.clear();
            for (int i = 0; i < crowd; ++i) {
                // Spreads the case's own enemies through the crowd in their own order: the first
                // goes in before crowd member 0, the second before member 100. A crowd of 240 has
                // slots for three, enough for the cases above.
                const std::size_t slot = static_cast<std::size_t>(i / 100);
                if (i % 100 == 0 && slot < named.size()) seen_.push_back(named[slot]);
                const float angle = 2.4f * static_cast<float>(i);
                // The distances run from 51 to 51 + 4.5 * 12 = 105, all beyond the alarm range of
                // 50, so the expected alarm counts are the same with and without the crowd.
                const float distance = 51.0f + 4.5f * static_cast<float>(i % 13);
                seen_.push_back(
                    Enemy({distance * std::cos(angle), 0.0f, distance * std::sin(angle)}));
            }
            if (crowd == 0) seen_ = named;
            // Has to be set before the decision, which compares the others with the target the
            // house already has.
            if (c.current >= 0) house->CurrentTarget = named[c.current];
            Decide(*house);
            EXPECT_EQ(house->AlarmCount, c.alarms);
            if (c.chosen < 0) {
                // With no enemy in reach the house keeps the target it had before, here none, and
                // the gun is released instead of being left aiming.
                EXPECT_EQ(house->CurrentTarget, c.current >= 0 ? named[c.current] : nullptr);
                EXPECT_TRUE(house->Armament.Guns[0].GunFlags & objects::Armament::GunReleased);
            } else {
                EXPECT_EQ(house->CurrentTarget, named[c.chosen]);
                EXPECT_EQ(house->Armament.Guns[0].TargetObject, named[c.chosen]);
            }
            // The next case puts its house on the same spot, so anyone left standing would be in
            // its surroundings. The case's own enemies are in seen_ too, with or without a crowd,
            // and go with the rest.
            for (const GameObjectPtr& enemy : seen_)
                Remove(enemy);
            Remove(house);
        }
    }
}

TEST_F(HouseMicroAI, DecisionsComeEveryMaxTimeoutAndEveryMinTimeoutWithEnemiesNear) {
    const auto house = Manned(owner_, 1);
    house->DecisionCountdown = 1;
    // Far beyond the ticks this test runs, so occupation never interferes.
    house->OccupationCountdown = 1000;
    driver_.Step();
    EXPECT_EQ(house->DecisionCountdown, 20);
    // Counts the 20 down to 1 without a decision. The enemy can then be listed just before the
    // tick that decides, and that one step shows both the count and the shorter pace.
    driver_.Run(19);
    EXPECT_EQ(house->DecisionCountdown, 1);
    seen_ = {Enemy({20, 0, 0})};
    driver_.Step();
    EXPECT_EQ(house->AlarmCount, 1);
    EXPECT_EQ(house->DecisionCountdown, 5);
    // Nobody in the garrison: nothing is counted, the pace is the slow one again.
    house->Garrison.Clear();
    // The countdown stood at 5, so the fifth tick decides. The enemy is still listed and near; the
    // count falls to 0 only because the garrison is empty.
    driver_.Run(5);
    EXPECT_EQ(house->AlarmCount, 0);
    EXPECT_EQ(house->DecisionCountdown, 20);
}

// Calls the window assignment directly and runs no ticks, so the targets need not be in seen_ and
// the soldier's queue holds just what this one call gave him.
TEST_F(HouseMicroAI, AWindowFiresAtTargetsItFacesUpToAQuarterTurn) {
    struct Case {
        const char* name;
        math::vec3 offset;
        bool fires;
    };
    // The angle is measured from the window, not from the middle of the house. The window is at x
    // = 3, so a target at (3, 0, 30) lies at (0, -2, 30) from it, which has no part along +X:
    // exactly a quarter turn, and still allowed.
    const Case cases[] = {{"ahead", {30, 0, 0}, true},
                          {"behind", {-30, 0, 0}, false},
                          {"at exactly 90 degrees", {3, 0, 30}, true}};
    const auto house = Manned(owner_, 1);
    objects::Soldier& soldier = Member(*house, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same soldier serves all cases. An order left from the case before would make Queued
        // true for a target he may not fire at.
        soldier.MicroAICommands.clear();
        const auto target = Enemy(c.offset);
        house->AssignWindowFire(house->Garrison.Members[0], target);
        // An assertion, not an expectation, because the unchecked cast below needs an order of
        // this type at the front.
        ASSERT_EQ(Queued<objects::AttackFromHouseCommand>(soldier), c.fires);
        if (c.fires) {
            const auto& order =
                static_cast<const objects::AttackFromHouseCommand&>(*FrontOrder(soldier));
            EXPECT_EQ(order.Position, target->GetPosition());
            EXPECT_EQ(order.Burst, 1);
            EXPECT_EQ(order.GetOrderType(), objects::order_types::kUnitLogic);
            // The shot leaves the window toward the target.
            EXPECT_EQ(order.Transform.GetTranslation(), kCentre + math::vec3(3, 2, 0));
            // The order's transform turns +X into the direction of the shot. Both vectors are
            // brought to length 1, so their dot product is the cosine of the angle between them; a
            // tolerance of 1e-4 allows a little under one degree.
            math::vec3 direction = math::TransformNormal(math::vec3::UNIT_X, order.Transform);
            direction = direction * (1.0f / direction.Length());
            const math::vec3 wanted = (target->GetPosition() - order.Transform.GetTranslation());
            EXPECT_NEAR(math::Dot(direction, wanted * (1.0f / wanted.Length())), 1.0f, 1e-4f);
        }
        Remove(target);
    }
}

TEST_F(HouseMicroAI, AMedicFindsAPatientThenAWindowTargetEvenWhenWindowFireIsBlocked) {
    // Makes both members medics, as they share this desc. Which of them acts as one in the test is
    // settled by who already has a patient.
    TrooperDesc().SupplyType = objects::supply_types::kMedical;
    // Slow enough that the medic, serving from the house, still has the patient a tick later.
    TrooperDesc().SupplyingRate = 0.01f;
    const auto house = Manned(owner_, 2, kHmCottage);
    objects::Soldier* doctor = &Member(*house, 1);
    // A medic who has a patient already is a member like any other.
    objects::Soldier& patient = Member(*house, 0);
    // At 40 health he needs a medic, and by already supplying the other man he is not free to look
    // for a patient himself. The doctor is thus the only medic who can choose.
    patient.Health = 40.0f;
    patient.SuppliedObject = house->Garrison.Members[1];
    // With this behaviour set the ordinary member does not look for window targets, as his
    // HouseEnemies of 0 shows, while the free medic still does.
    house->SetFiringBehaviour(1);
    seen_ = {Enemy({30, 0, 0})};
    Decide(*house);
    EXPECT_EQ(doctor->SuppliedObject, house->Garrison.Members[0]);
    EXPECT_TRUE(patient.RuntimeFlags & objects::runtime_flags::kSupplying);
    // The cottage has no windows: the medic looked for a target, the other did not.
    EXPECT_EQ(doctor->HouseEnemies, 1);
    EXPECT_EQ(patient.HouseEnemies, 0);
    // With a patient the medic is a member like any other: blocked.
    doctor->HouseEnemies = 0;
    Decide(*house);
    EXPECT_EQ(doctor->HouseEnemies, 0);
    // The two men point at each other. Clearing both ends breaks the ring, so that neither keeps
    // the other alive after the test.
    doctor->SuppliedObject.reset();
    patient.SuppliedObject.reset();
}

TEST_F(HouseMicroAI, APatientWhoseMedicGoesIsHealedByTheNextMedic) {
    TrooperDesc().SupplyType = objects::supply_types::kMedical;
    // A point of health a tick.
    TrooperDesc().SupplyingRate = 1.0f;
    // Two medics and the patient need three places, one more than the cottage has by default.
    HouseDesc(kHmCottage).Garrison = 3;
    namespace rf = objects::runtime_flags;
    // A short delay, so the man sent out by the door has left well within the ten ticks the loop
    // below allows.
    HouseDesc(kHmCottage).UnloadDelay = 2;
    enum class Way { OutByTheDoor, Shot, KilledByAScript, VanishedByAScript };
    struct Case {
        const char* name;
        Way way;
    };
    const Case cases[] = {{"out by the door", Way::OutByTheDoor},
                          {"shot dead", Way::Shot},
                          {"killed by a script", Way::KilledByAScript},
                          {"vanished by a script", Way::VanishedByAScript}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two medics and a wounded soldier who is no medic.
        const auto house = Manned(owner_, 2, kHmCottage);
        const auto patient = Wounded(*house, 40.0f);
        const GameObjectPtr first = house->Garrison.Members[0];
        // Taken before the first medic leaves, since the garrison's indices may shift afterwards.
        // The reference still means the second medic.
        objects::Soldier& second = Member(*house, 1);
        Decide(*house);
        ASSERT_EQ(static_cast<objects::Soldier&>(*first).SuppliedObject, GameObjectPtr(patient));
        // A patient has one medic at a time. The second stays free although he is able to heal,
        // and that is what lets him take over later.
        ASSERT_EQ(second.SuppliedObject, nullptr) << "the patient is taken";
        driver_.Run(5);
        const float healed = patient->Health;
        EXPECT_GT(healed, 40.0f);
        // The four ways differ in who gets the order: the unloading goes to the house, dying and
        // vanishing go to the soldier himself, and the shot is plain damage with no order at all.
        switch (c.way) {
            case Way::OutByTheDoor:
                (new objects::UnloadCommand(-1, {first}, objects::order_types::kScript))
                    ->Add(*house, objects::AddMode::Replace);
                break;
            case Way::Shot: {
                const auto shooter = Enemy({40, 0, 0});
                first->TakeDamage(shooter, 1000.0f);
                // The shooter is needed only as the source of the damage and takes no part in the
                // ticks that follow.
                Remove(shooter);
                break;
            }
            case Way::KilledByAScript:
                (new objects::DieCommand(39, {}, objects::order_types::kScript))
                    ->Add(*first, objects::AddMode::Replace);
                break;
            case Way::VanishedByAScript:
                (new objects::DisappearCommand(39, {}, objects::order_types::kScript))
                    ->Add(*first, objects::AddMode::Replace);
                break;
        }
        // The ways take different numbers of ticks, so the loop stops as soon as the house has let
        // him go. The assertion after it tells that from running out of ticks.
        for (int tick = 0; tick < 10 && house->Garrison.Contains(first.get()); ++tick)
            driver_.Step();
        ASSERT_FALSE(house->Garrison.Contains(first.get()));
        EXPECT_FALSE(patient->RuntimeFlags & rf::kSupplying) << "the heal ended with him";
        EXPECT_EQ(static_cast<objects::Soldier&>(*first).SuppliedObject, nullptr);
        // No one heals him from outside, or from the grave.
        const float left = patient->Health;
        // No decision falls into this stretch. The last one set the countdown to 20, and at most 5
        // + 10 + 3 = 18 ticks have passed since, so the second medic cannot take the patient
        // before Decide below. More ticks here would break the check on his health.
        driver_.Run(3);
        EXPECT_FLOAT_EQ(patient->Health, left);
        Decide(*house);
        EXPECT_EQ(second.SuppliedObject, GameObjectPtr(patient)) << "the next medic takes him";
        EXPECT_TRUE(patient->RuntimeFlags & rf::kSupplying);
        // At a point of health a tick, 100 ticks cover up to 100 missing points; the limit only
        // keeps a failed heal from looping forever.
        for (int tick = 0; tick < 100 && !patient->HasFullHealth(); ++tick)
            driver_.Step();
        EXPECT_TRUE(patient->HasFullHealth());
        EXPECT_FALSE(patient->RuntimeFlags & rf::kSupplying);
        // The medic lets go by himself once the patient is whole, and is free for another.
        EXPECT_EQ(second.SuppliedObject, nullptr);
        Remove(first);
        Remove(patient);
        Remove(house);
    }
}

// One medic and two wounded men: the one he heals is killed or made to vanish, and he has to let
// go of him before he can take the other.
TEST_F(HouseMicroAI, AMedicWhosePatientFallsTakesTheNextOne) {
    TrooperDesc().SupplyType = objects::supply_types::kMedical;
    TrooperDesc().SupplyingRate = 1.0f;
    HouseDesc(kHmCottage).Garrison = 3;
    struct Case {
        const char* name;
        bool vanishes;
    };
    for (const Case& c : {Case{"killed by a script", false}, Case{"vanished by a script", true}}) {
        SCOPED_TRACE(c.name);
        const auto house = Manned(owner_, 1, kHmCottage);
        objects::Soldier& medic = Member(*house, 0);
        // The man placed first is also the worse off, 30 against 60, and the medic starts with
        // him. The other waits as the next patient.
        const std::vector<boost::intrusive_ptr<objects::Soldier>> wounded = {
            Wounded(*house, 30.0f), Wounded(*house, 60.0f)};
        Decide(*house);
        ASSERT_EQ(medic.SuppliedObject, GameObjectPtr(wounded[0]));
        // Held by the base pointer, so both kinds of end go through the same call to Add.
        objects::GameObjectCommandPtr end;
        if (c.vanishes) {
            end = new objects::DisappearCommand(39, {}, objects::order_types::kScript);
        } else {
            end = new objects::DieCommand(39, {}, objects::order_types::kScript);
        }
        end->Add(*wounded[0], objects::AddMode::Replace);
        // He falls in his own tick, after the medic's; the medic lets go in the next.
        driver_.Run(2);
        EXPECT_EQ(medic.SuppliedObject, nullptr) << "nobody heals the fallen";
        EXPECT_FALSE(wounded[0]->RuntimeFlags & objects::runtime_flags::kSupplying);
        const float fallen = wounded[0]->Health;
        // The second wounded man is in the house all this time, yet the medic does not turn to
        // him: a new patient is chosen only in a decision, and the next one is still more than ten
        // ticks away.
        driver_.Run(3);
        EXPECT_FLOAT_EQ(wounded[0]->Health, fallen);
        Decide(*house);
        EXPECT_EQ(medic.SuppliedObject, GameObjectPtr(wounded[1]));
        for (const auto& soldier : wounded)
            Remove(soldier);
        Remove(house);
    }
}

// A wounded soldier whose medic in the field falls part-way through the heal, shot or by a
// script, is taken by the medic of the house he goes into.
TEST_F(HouseMicroAI, APatientWhoseFieldMedicFallsIsHealedInAHouse) {
    TrooperDesc().SupplyType = objects::supply_types::kMedical;
    TrooperDesc().SupplyingRate = 1.0f;
    namespace rf = objects::runtime_flags;
    enum class Way { Shot, KilledByAScript, VanishedByAScript };
    struct Case {
        const char* name;
        Way way;
    };
    const Case cases[] = {{"shot dead", Way::Shot},
                          {"killed by a script", Way::KilledByAScript},
                          {"vanished by a script", Way::VanishedByAScript}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto house = Manned(owner_, 1, kHmCottage);
        // The house stands only 20 away from the scene in the field. With both countdowns at 1000
        // it neither decides nor calls anyone until Decide resets them, so the first part belongs
        // to the field medic alone.
        house->DecisionCountdown = house->OccupationCountdown = 1000;
        objects::Soldier& houseMedic = Member(*house, 0);
        const math::vec3 field = kCentre + math::vec3(20.0f, 0.0f, 0.0f);
        const auto medic = Trooper(field);
        // Close beside the medic, within his reach. This desc keeps him from being a medic
        // himself.
        const auto patient =
            Place<objects::Soldier>(field + math::vec3(2.0f, 0.0f, 0.0f), 0.0f, kHmWounded);
        patient->SetPlayer(owner_);
        patient->Health = 30.0f;
        // His supply micro-AI takes the wounded man.
        medic->CheckSupplyTimeout = 0;
        // Stops at the first point healed. The medic then falls in the middle of the heal, with
        // the patient above 30 and his flag still set, as the three assertions confirm.
        for (int tick = 0; tick < 20 && patient->Health <= 30.0f; ++tick)
            driver_.Step();
        ASSERT_EQ(medic->SuppliedObject, GameObjectPtr(patient));
        ASSERT_GT(patient->Health, 30.0f);
        ASSERT_TRUE(patient->RuntimeFlags & rf::kSupplying);
        switch (c.way) {
            case Way::Shot:
                medic->TakeDamage(Enemy({40, 0, 0}), 1000.0f);
                break;
            case Way::KilledByAScript:
                (new objects::DieCommand(39, {}, objects::order_types::kScript))
                    ->Add(*medic, objects::AddMode::Replace);
                break;
            case Way::VanishedByAScript:
                (new objects::DisappearCommand(39, {}, objects::order_types::kScript))
                    ->Add(*medic, objects::AddMode::Replace);
                break;
        }
        driver_.Run(2);
        ASSERT_TRUE(medic->IsDyingOrDead());
        EXPECT_FALSE(patient->RuntimeFlags & rf::kSupplying) << "the heal ended with him";
        // Taken into the house, he is the next patient of its medic, who heals him whole.
        house->AddToGarrison(patient);
        patient->EnterContainer(house->CurrentState().Transformation.GetMatrix(), house);
        // Replaces the countdown of 1000, so the house's medic looks over the garrison in the next
        // tick and finds the new man.
        Decide(*house);
        EXPECT_EQ(houseMedic.SuppliedObject, GameObjectPtr(patient));
        for (int tick = 0; tick < 100 && !patient->HasFullHealth(); ++tick)
            driver_.Step();
        EXPECT_TRUE(patient->HasFullHealth());
        EXPECT_EQ(houseMedic.SuppliedObject, nullptr);
        Remove(medic);
        Remove(patient);
        Remove(house);
    }
}

// Runs one occupation step for each case and looks at the orders it left: a neutral house gives a
// Board order to one soldier, an enemy's house brings storm orders to the soldiers near it.
TEST_F(HouseMicroAI, ANeutralHouseCallsTheNearestSoldierAnOwnedOneHasItsEnemiesStormIt) {
    HmTimerStart start(kHmStartTick);
    testing_support::TickDriver driver;
    // Riflemen may serve as crew.
    unit_testing::UnitWorld::RiflemanDesc().CanBeCrew = true;
    // The riflemen get the troopers' model, so the two kinds differ here in being crew and not in
    // shape.
    object_testing::LandUnitWorld::GiveLuModel(kRifleman, TrooperShape());
    struct Case {
        const char* name;
        int members; // of the enemy; 0: a neutral house
        float health;
        std::vector<bool> called;
    };
    // The soldiers stand at 8, 12, 14 and 40. The rifleman at 8 is crew, and four times 8 is 32,
    // so the trooper at 12 counts as the nearest. The one at 40 is too far away even for storming.
    // In the last case 100 of the cottage's 1000 health is the tenth at which nobody is sent.
    const Case cases[] = {
        {"neutral: the nearest, crew counted four times", 0, 1000.0f, {false, true, false, false}},
        {"owned by the enemy: every soldier storms", 1, 1000.0f, {true, true, true, false}},
        {"at a tenth of its health nobody", 1, 100.0f, {false, false, false, false}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto house =
            Manned(c.members > 0 ? enemy_ : objects::GetNullPlayer(), c.members, kHmCottage);
        house->Health = c.health;
        std::vector<boost::intrusive_ptr<objects::Soldier>> soldiers = {
            Place<objects::Soldier>(kCentre + math::vec3(8, 0, 0), 0.0f, kRifleman),
            Trooper(kCentre + math::vec3(0, 0, 12)), Trooper(kCentre + math::vec3(-14, 0, 0)),
            Trooper(kCentre + math::vec3(40, 0, 0))};
        for (const auto& soldier : soldiers)
            soldier->SetPlayer(owner_);
        // The reverse of Decide: occupation is due in the next tick and the decision is kept out
        // of it.
        house->DecisionCountdown = 100;
        house->OccupationCountdown = 1;
        driver.Step();
        for (std::size_t i = 0; i < soldiers.size(); ++i) {
            SCOPED_TRACE(i);
            // The kind of order depends on who holds the house: its enemies storm it, while a
            // neutral one is simply boarded.
            const bool called = c.members > 0 ? Queued<objects::StormHouseCommand>(*soldiers[i])
                                              : Queued<objects::BoardCommand>(*soldiers[i]);
            EXPECT_EQ(called, c.called[i]);
        }
        // The new countdown is checked as a range, 5 to 24 ticks, and not as one fixed value.
        EXPECT_GE(house->OccupationCountdown, 5);
        EXPECT_LT(house->OccupationCountdown, 25);
        for (const auto& soldier : soldiers)
            Remove(soldier);
        Remove(house);
    }
}

// A soldier who walks into a house of his own side or of nobody, by the player's or a script's
// Board, by the house's own call or by a storm order on a house of his side, goes inside as a
// stormer does: off the map, at the house's middle, not drawn, his action the crew's. The
// house's unload puts him back on the map once, on his feet beside it.
TEST_F(HouseMicroAI, ASoldierEnteringAFriendlyHouseLeavesTheMapUntilTheHousePutsHimOut) {
    HmTimerStart start(kHmStartTick);
    testing_support::TickDriver driver;
    // Keeps the unloading below well within its limit of ten ticks.
    HouseDesc(kHmCottage).UnloadDelay = 2;
    enum class Way { PlayersBoard, ScriptsBoard, HousesCall, ScriptsStorm };
    struct Case {
        const char* name;
        Way way;
        bool ownerless;
    };
    const Case cases[] = {{"the player's Board of a house of his side", Way::PlayersBoard, false},
                          {"a script's Board of an ownerless house", Way::ScriptsBoard, true},
                          {"called in by an ownerless house", Way::HousesCall, true},
                          {"a script's storm of a house of his side", Way::ScriptsStorm, false}};
    // Counts the entries instead of just finding one, so a soldier listed twice after coming out
    // shows up as 2, where exactly 1 is expected.
    const auto onMap = [this](const objects::GameObject& object) {
        const objects::MapObjectList& all = map_.GetAllObjects().GetObjects();
        return std::count_if(all.begin(), all.end(), [&](const map::MapObjectPtr& listed) {
            return listed.get() == &object;
        });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A house of his own side starts with one man, which leaves one of the cottage's two
        // places for the soldier. An ownerless house starts empty and must belong to his side once
        // he is in.
        const auto house = Manned(c.ownerless ? objects::GetNullPlayer() : owner_,
                                  c.ownerless ? 0 : 1, kHmCottage);
        house->DecisionCountdown = 100;
        // Only in the case of the house's own call is occupation due at once; there the soldier
        // gets no order from the test. In the others his order is already there from the first
        // tick.
        house->OccupationCountdown = c.way == Way::HousesCall ? 1 : 100;
        const auto soldier = Trooper(kCentre + math::vec3(8, 0, 0));
        // The smart pointer owns the new order while it is being added. Replace makes it the
        // soldier's only order.
        const auto give = [&](GameObjectCommand* order) {
            GameObjectCommandPtr(order)->Add(*soldier, objects::AddMode::Replace);
        };
        switch (c.way) {
            case Way::PlayersBoard:
                give(new objects::BoardCommand(21, {house}, objects::order_types::kInterface));
                break;
            case Way::ScriptsBoard:
                give(new objects::BoardCommand(21, {house}, objects::order_types::kScript));
                break;
            case Way::HousesCall:
                break;
            case Way::ScriptsStorm:
                give(new objects::StormHouseCommand(22, {house}, objects::order_types::kScript));
                break;
        }
        // A limit on the walk of 8 units to the house. The assertion after the loop fails if he
        // has not arrived by then.
        for (int tick = 0; tick < 200 && !house->Garrison.Contains(soldier.get()); ++tick)
            driver.Step();
        ASSERT_TRUE(house->Garrison.Contains(soldier.get()));
        // One more tick after he joins the garrison, so the checks see him settled inside and not
        // in the middle of entering. The same is done after he comes out.
        driver.Step();
        EXPECT_EQ(house->GetPlayer(), owner_);
        EXPECT_EQ(soldier->GetHolder(), GameObjectPtr(house));
        EXPECT_EQ(onMap(*soldier), 0);
        EXPECT_FALSE(soldier->IsDrawable());
        EXPECT_LT((soldier->GetPosition() - house->GetPosition()).Length(), 1.0e-3f)
            << (soldier->GetPosition() - house->GetPosition()).Length() << " from the middle";
        EXPECT_EQ(soldier->ActionState, objects::Soldier::SAS_Crew);

        GameObjectCommandPtr(
            new objects::UnloadCommand(-1, {soldier}, objects::order_types::kScript))
            ->Add(*house, objects::AddMode::Replace);
        for (int tick = 0; tick < 10 && house->Garrison.Contains(soldier.get()); ++tick)
            driver.Step();
        ASSERT_FALSE(house->Garrison.Contains(soldier.get()));
        driver.Step();
        EXPECT_EQ(soldier->GetHolder(), nullptr);
        EXPECT_FALSE(soldier->GameObjectFlags & objects::object_flags::kInContainer);
        EXPECT_EQ(onMap(*soldier), 1);
        EXPECT_TRUE(soldier->IsDrawable());
        // On the ring around a house without an entrance: 0.5 to 1.5 out for the cottage.
        EXPECT_GT((soldier->GetPosition() - house->GetPosition()).Length(), 0.4f);
        EXPECT_NE(soldier->ActionState, objects::Soldier::SAS_Crew);
        Remove(soldier);
        Remove(house);
    }
}

// The same order is given once as the player's and once as a script's. The player's goes on burst
// after burst, while the script's is done after the first.
TEST_F(HouseMicroAI, APlayersAttackOrderAimsAgainAfterEachBurstAnAIsEnds) {
    HouseDesc(kHmBunker).Armament.GunDescs[0].BurstShots = 2;
    for (const std::int32_t origin :
         {objects::order_types::kInterface, objects::order_types::kScript}) {
        SCOPED_TRACE(origin);
        const auto house = Manned(owner_, 2);
        // Longer than the 60 ticks of the loop, so the house makes no choice of its own and the
        // guns follow the order alone.
        house->DecisionCountdown = house->OccupationCountdown = 1000;
        const auto target = Enemy({30, 0, 0});
        target->Health = 1.0e6f; // it outlives the bursts
        // The test keeps its own pointer, so it can still read the state after the queue has
        // dropped a finished order.
        const GameObjectCommandPtr order(
            new objects::AttackObjectCommand(15, {target, math::vec3()}, origin));
        order->Add(*house, objects::AddMode::Replace);
        const std::int32_t ammo = house->Armament.Ammo1;
        int ticks = 0;
        for (; ticks < 60 && order->GetState() != State::Done; ++ticks)
            driver_.Step();
        if (origin == objects::order_types::kInterface) {
            // Still firing: three bursts of two at least.
            EXPECT_NE(order->GetState(), State::Done);
            // Six rounds are three bursts of two, as each shot costs one unit of ammo. It is a
            // lower limit; the script's order below must have used exactly 2.
            EXPECT_LE(house->Armament.Ammo1, ammo - 6);
            EXPECT_EQ(house->MicroAIState, House::AttackingObject);
        } else {
            EXPECT_EQ(order->GetState(), State::Done);
            EXPECT_EQ(house->Armament.Ammo1, ammo - 2);
            EXPECT_EQ(house->MicroAIState, House::HouseFree);
        }
        // The player's order is still running at this point, so the queue is emptied before its
        // target is removed.
        house->MicroAICommands.clear();
        Remove(target);
        Remove(house);
    }
}

TEST_F(HouseMicroAI, AttackOrdersOfAHouseWithoutGunsOrOutOfReach) {
    const auto cottage = Manned(owner_, 1, kHmCottage);
    const auto target = Enemy({30, 0, 0});
    const GameObjectCommandPtr onObject(
        new objects::AttackObjectCommand(15, {target, math::vec3()}, 0));
    // Executed directly, without the queue or a tick. A house without guns reports the order as
    // done at once, not as failed, and so does not hold up anything behind it.
    onObject->Execute(*cottage);
    EXPECT_EQ(onObject->GetState(), State::Done);
    // An order that was already interrupted when it is executed ends as failed, even in a house
    // that has no guns to carry it out.
    const GameObjectCommandPtr interrupted(new objects::AttackPlaceCommand(16, {{}}, 0));
    interrupted->SetState(State::Interrupted);
    interrupted->Execute(*cottage);
    EXPECT_EQ(interrupted->GetState(), State::Failed);

    // A house with guns refuses a target that is not an enemy.
    const auto bunker = Manned(owner_, 1);
    // The target is a man of the bunker's own garrison and therefore of its own side. The refusal
    // also leaves the house in its free state.
    const GameObjectCommandPtr friendly(
        new objects::AttackObjectCommand(15, {bunker->Garrison.Members[0], {}}, 0));
    friendly->Execute(*bunker);
    EXPECT_EQ(friendly->GetState(), State::Failed);
    EXPECT_EQ(bunker->MicroAIState, House::HouseFree);
    // Starts here so that it holds only what FirePlace logs. Comparing the whole list demands that
    // single line and no other.
    testing_support::LogCapture log;
    bunker->FirePlace(kCentre + math::vec3(150, 0, 0), 0);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"Incorrect distance to fire (" +
                                                    std::to_string(bunker->GetId()) + ")"});
    EXPECT_TRUE(bunker->Armament.Guns[0].GunFlags & objects::Armament::GunReleased);
}

TEST_F(HouseMicroAI, APlaceBeyondTheDirectRangeIsShelledAndOneNearIsShotAt) {
    // These changes go into the shared desc, so they are made before the bunker is placed.
    objects::GunDescriptor& main = HouseDesc(kHmBunker).Armament.GunDescs[0];
    main.CanFireBallistic = true;
    main.BallisticDeadZone = 50.0f;
    main.ShellDesc = L"Shells/round.dsc";
    // The gun names its shell by path, so a desc has to exist under that name before it is used.
    world_.WriteDesc(main.ShellDesc, new objects::ShellDesc);
    const auto bunker = Manned(owner_, 1);
    const objects::Armament::Gun& gun = bunker->Armament.Guns[0];
    // At 80 the place is beyond the ballistic dead zone of 50 as well, yet the gun moves to direct
    // fire: shelling is left for places the direct range does not cover, such as the one at 110
    // below.
    bunker->FirePlace(kCentre + math::vec3(80, 0, 0), 0);
    EXPECT_EQ(gun.Next.State, objects::Armament::GS_MoveToDirect);
    EXPECT_FALSE(gun.GunFlags & objects::Armament::GunBallistic);
    // The burst keeps the ballistic fire type its place asked for.
    bunker->FirePlace(kCentre + math::vec3(110, 0, 0), 0);
    EXPECT_EQ(gun.Next.State, objects::Armament::GS_MoveToBallistic);
    EXPECT_TRUE(gun.GunFlags & objects::Armament::GunBallistic);
    // An accepted place leaves the gun armed and not released, the opposite of the refused shot at
    // 150 in the test before.
    EXPECT_TRUE(gun.GunFlags & objects::Armament::GunArmed);
    EXPECT_FALSE(gun.GunFlags & objects::Armament::GunReleased);
}

// Records a whole storming as text, one line for each change, and compares it with a stored file.
// Any change in the order of events, the tick they fall on or the random numbers drawn shows up as
// a difference.
TEST_F(HouseMicroAI, ThreeSoldiersStormAGarrisonedHouseGolden) {
    HmTimerStart start(kHmStartTick);
    testing_support::TickDriver driver;
    // A house without guns or windows: its garrison fights the stormers inside. They stand at
    // its door already.
    const auto house = Manned(enemy_, 2, kHmCottage);
    Member(*house, 0).Health = 30.0f;
    Member(*house, 1).Health = 60.0f;
    // Both steps are due in the first tick, so the house decides and the storming is ordered from
    // the start.
    house->DecisionCountdown = 1;
    house->OccupationCountdown = 1;
    std::vector<boost::intrusive_ptr<objects::Soldier>> attackers = {
        Trooper(kCentre + math::vec3(4, 0, 2)), Trooper(kCentre + math::vec3(-3, 0, 4)),
        Trooper(kCentre + math::vec3(1, 0, -5))};
    for (const auto& attacker : attackers)
        attacker->SetPlayer(owner_);
    // This test's own driver lacks the fixture's hook, and here the house's side is the one that
    // needs to see. An attacker who has fallen or gone inside drops out of the list, which is
    // built anew at each call.
    driver.SetPlayerListsHook([&](std::int32_t) {
        enemy_->VisibleEnemies.clear();
        for (const auto& attacker : attackers) {
            if (!attacker->IsDyingOrDead() && attacker->IsOutside())
                enemy_->VisibleEnemies.push_back(attacker);
        }
    });
    std::ostringstream trace;
    // Each soldier's storming and fall are written once, at the first tick they are seen; without
    // these flags the trace would repeat them every tick.
    std::vector<bool> storming(attackers.size(), false);
    std::vector<bool> fallen(attackers.size(), false);
    std::size_t assault = 0;
    // A copy of the members, with the owner and the ammo below, to compare against after each
    // tick. A line is written only when one of them differs.
    std::vector<GameObjectPtr> garrison = house->Garrison.Members;
    std::int32_t owner = house->PlayerId;
    std::int32_t ammo = house->Armament.Ammo1;
    for (std::int32_t tick = 1; tick <= 400; ++tick) {
        driver.Step();
        // The checks below run in a fixed order, which is also the order of lines that share a
        // tick. Moving one changes the trace although the game behaves the same.
        for (std::size_t i = 0; i < attackers.size(); ++i) {
            const objects::Soldier& attacker = *attackers[i];
            if (!storming[i] && Queued<objects::StormHouseCommand>(attacker)) {
                storming[i] = true;
                trace << tick << " soldier " << i << " storms\n";
            }
            if (!fallen[i] && attacker.IsDyingOrDead()) {
                fallen[i] = true;
                trace << tick << " soldier " << i << " falls\n";
            }
        }
        if (house->AssaultGroup.size() != assault) {
            assault = house->AssaultGroup.size();
            trace << tick << " assault " << assault << "\n";
        }
        // Compares who is inside, not how they are: a wound alone writes no line. Health is
        // printed only when someone joins or leaves, rounded to a whole number.
        if (house->Garrison.Members != garrison) {
            garrison = house->Garrison.Members;
            trace << tick << " garrison";
            for (const GameObjectPtr& member : garrison) {
                // An attacker is named by his place in the list above; anyone not found there was
                // in the house from the beginning and is written as a defender.
                const auto at = std::find(attackers.begin(), attackers.end(), member);
                trace << " " << (at == attackers.end() ? "defender" : "soldier ")
                      << (at == attackers.end() ? "" : std::to_string(at - attackers.begin()))
                      << " health " << std::lround(member->Health);
            }
            trace << "\n";
        }
        if (house->PlayerId != owner) {
            owner = house->PlayerId;
            trace << tick << " owner " << owner << "\n";
        }
        if (house->Armament.Ammo1 != ammo) {
            trace << tick << " house fires " << ammo - house->Armament.Ammo1 << "\n";
            ammo = house->Armament.Ammo1;
        }
    }
    // The state of the random generator at the end reveals an extra or missing draw even when the
    // events above came out the same.
    trace << "Random " << math::GetGameRandom().GetState() << "\n";
    // With this variable set the test writes its own trace as the new stored file and then
    // compares the trace with itself. Only a run without it checks anything. The temporary stream
    // closes at the end of the statement, so the file is complete before it is read below.
    if (std::getenv("HV3_WRITE_GOLDEN") != nullptr) std::ofstream(kHmStormGolden) << trace.str();
    std::ifstream golden(kHmStormGolden);
    // Stops with the path when the file cannot be opened, instead of comparing the trace with an
    // empty text.
    ASSERT_TRUE(golden) << kHmStormGolden;
    const std::string expected((std::istreambuf_iterator<char>(golden)),
                               std::istreambuf_iterator<char>());
    EXPECT_EQ(trace.str(), expected);
}

} // namespace
