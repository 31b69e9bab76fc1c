// Soldiers storming a farmhouse whose door is in its wall, driven tick by tick: they break in by
// the door and fight from the middle of the house until it is theirs, leave the house when the
// storm is called off, are let go when they or the house fall or vanish, and take it when its
// garrison goes another way; one kept in both of its lists is the garrison's alone.
#include <algorithm>
#include <string>
#include <vector>

#include "../UnitKinds/SoldierWorld.h"
#include "Common/GameComponents/GameObjects/Descs/HouseDesc.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/World/House.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "HouseWorld.h"

#include <gtest/gtest.h>

namespace {

using house_testing::HouseWorld;
using objects::GameObjectCommand;
using objects::GameObjectCommandPtr;
using objects::GameObjectPtr;
using objects::House;
using objects::Soldier;
using State = GameObjectCommand::State;
namespace ot = objects::order_types;

// Two places, its door in the east wall 22 m from its middle.
constexpr const wchar_t* kHsFarmhouse = L"Houses/farmhouse.dsc";
// The same without a door: stormers come up to its walls.
constexpr const wchar_t* kHsBarn = L"Houses/doorless.dsc";
constexpr float kHsDoor = 22.0f;
constexpr std::int32_t kHsStormId = 22;

class HouseStorm : public soldier_testing::SoldierWorld {
protected:
    HouseStorm() {
        enemy_ = object_testing::ObjectWorld::AddPlayer(2, 2);
        TrooperDesc().BoundingRadius = 1.0f;
        for (const wchar_t* name : {kHsFarmhouse, kHsBarn}) {
            boost::intrusive_ptr<objects::HouseDesc> desc = HouseWorld::TwoPlaceHouseDesc(
                name, std::wstring(name == kHsFarmhouse ? L"farmhouse" : L"doorless") + L".xmdl");
            desc->MicroAIMinTimeout = 5;
            desc->MicroAIMaxTimeout = 20;
            world_.WriteDesc(name, desc);
            house_testing::HouseModelShape shape = HouseWorld::BarnShape();
            shape.locators.clear();
            if (name == kHsFarmhouse) shape.locators = {L"locator_entrance"};
            boost::intrusive_ptr<models::Model> model =
                HouseWorld::MakeHouseModel(desc->ModelFile, shape);
            if (name == kHsFarmhouse) model->Locators[0].Transform.SetTranslation({kHsDoor, 0, 0});
            HouseWorld::HouseDescOf(name).TakeModel(model);
        }
    }

    // The house of the enemy in the middle of the grid (or at the point), held by two defenders of
    // that health; it makes no decisions of its own during a test.
    boost::intrusive_ptr<House> Held(const std::wstring& desc, float health,
                                     const math::vec3& at = kCentre) {
        auto house = Place<House>(at, 0.0f, desc);
        for (int i = 0; i < 2; ++i) {
            const auto defender = Trooper(at);
            defender->SetPlayer(enemy_);
            defender->Health = health;
            house->AddToGarrison(defender);
            defender->EnterContainer(house->CurrentState().Transformation.GetMatrix(), house);
        }
        house->SetPlayer(enemy_);
        house->DecisionCountdown = house->OccupationCountdown = 100000;
        return house;
    }
    // A veteran of the player outside the door, whose storm strength beats a weak defender.
    boost::intrusive_ptr<Soldier> Stormer() {
        const auto soldier = Trooper(kCentre + math::vec3(kHsDoor + 8.0f, 0, 0));
        soldier->Experience = 10000.0f;
        return soldier;
    }
    // The order given to the object, replacing its queue.
    static GameObjectCommandPtr Order(objects::GameObject& object, GameObjectCommand* order) {
        const GameObjectCommandPtr held(order);
        held->Add(object, objects::AddMode::Replace);
        return held;
    }
    static GameObjectCommandPtr Storm(Soldier& soldier, const GameObjectPtr& house,
                                      std::int32_t origin = ot::kScript) {
        return Order(soldier, new objects::StormHouseCommand(kHsStormId, {house}, origin));
    }
    static bool Storming(const House& house, const Soldier& soldier) {
        return std::count(house.AssaultGroup.begin(), house.AssaultGroup.end(), &soldier) == 1;
    }
    // Ticks until the soldier has broken in, at most the limit; true when he has.
    bool RunUntilBrokenIn(const House& house, const Soldier& soldier, int limit) {
        for (int tick = 0; tick < limit && !Storming(house, soldier); ++tick)
            driver_.Step();
        return Storming(house, soldier);
    }
    static bool Inside(const House& house, const Soldier& soldier) {
        return soldier.GetHolder() == GameObjectPtr(const_cast<House*>(&house)) &&
               (soldier.GameObjectFlags & House::kMemberMarks) == House::kMemberMarks;
    }
    static bool InGarrison(const House& house, const Soldier& soldier) {
        return house.Garrison.Contains(&soldier);
    }

    static inline const math::vec3 kCentre = CellPoint(3, 3);
    boost::intrusive_ptr<objects::Player> enemy_;
};

TEST_F(HouseStorm, AStormerBreaksInAndFightsWhereverTheDoorIs) {
    struct Case {
        const char* name;
        const wchar_t* house;
        std::int32_t origin;
    };
    const Case cases[] = {{"a door in the wall, by a script", kHsFarmhouse, ot::kScript},
                          {"a door in the wall, by the player", kHsFarmhouse, ot::kInterface},
                          {"no door, by a script", kHsBarn, ot::kScript}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto house = Held(c.house, 1.0f);
        const std::vector<GameObjectPtr> defenders = house->Garrison.Members;
        const auto stormer = Stormer();
        const GameObjectCommandPtr storm = Storm(*stormer, house, c.origin);
        ASSERT_TRUE(RunUntilBrokenIn(*house, *stormer, 100));
        driver_.Step();
        EXPECT_TRUE(Inside(*house, *stormer));
        EXPECT_TRUE(house->CaptureSoundPlaying);
        // Two fights, each within 40 ticks.
        EXPECT_LT(RunUntilEnded(*storm, 100), 100);
        EXPECT_EQ(storm->GetState(), State::Done);
        for (const GameObjectPtr& defender : defenders)
            EXPECT_TRUE(defender->IsDyingOrDead());
        driver_.Step();
        EXPECT_EQ(house->GetPlayer(), owner_) << "taken";
        EXPECT_EQ(house->Garrison.Members, std::vector<GameObjectPtr>{stormer});
        EXPECT_TRUE(house->AssaultGroup.empty());
        EXPECT_TRUE(Inside(*house, *stormer));
        EXPECT_FLOAT_EQ(stormer->Health, 50.0f) << "half his health";
        EXPECT_FALSE(house->CaptureSoundPlaying);
        EXPECT_FALSE(stormer->RuntimeFlags & objects::runtime_flags::kPlayerOrder);
        Remove(stormer);
        Remove(house);
    }
}

TEST_F(HouseStorm, AStormCalledOffLeavesTheHouseByTheDoor) {
    struct Case {
        const char* name;
        std::int32_t origin;
        bool storm; // called off by a storm of the other house, else by a move
    };
    const Case cases[] = {{"a script's move", ot::kScript, false},
                          {"the player's move", ot::kInterface, false},
                          {"a script's storm of another house", ot::kScript, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto house = Held(kHsFarmhouse, 1000.0f);
        const auto other = Held(kHsBarn, 1000.0f, kCentre + math::vec3(0, 0, -60));
        const auto stormer = Stormer();
        const GameObjectCommandPtr storm = Storm(*stormer, house);
        ASSERT_TRUE(RunUntilBrokenIn(*house, *stormer, 100));
        const math::vec3 away = kCentre + math::vec3(kHsDoor + 20.0f, 0, 0);
        const GameObjectCommandPtr next =
            c.storm ? Storm(*stormer, other, c.origin)
                    : Order(*stormer,
                            new objects::ChangeDislocationCommand(11, {away, 0.0f}, c.origin));
        driver_.Step();
        EXPECT_EQ(storm->GetState(), State::Done);
        EXPECT_TRUE(house->AssaultGroup.empty());
        EXPECT_FALSE(InGarrison(*house, *stormer));
        EXPECT_TRUE(HouseWorld::IsOut(*stormer));
        EXPECT_LT((stormer->GetPosition() - house->GetPosition()).Length(), kHsDoor + 6.0f)
            << "out by the door";
        EXPECT_EQ(house->GetPlayer(), enemy_);
        EXPECT_EQ(house->Garrison.GetCount(), 2);
        driver_.Step();
        EXPECT_FALSE(house->CaptureSoundPlaying);
        // The order that called him off is carried out.
        if (c.storm) {
            EXPECT_TRUE(RunUntilBrokenIn(*other, *stormer, 300));
            EXPECT_FALSE(Storming(*house, *stormer));
        } else {
            EXPECT_LT(RunUntilEnded(*next, 200), 200);
            EXPECT_EQ(next->GetState(), State::Done);
            EXPECT_LT((stormer->GetPosition() - away).Length(), 2.0f);
        }
        Remove(stormer);
        Remove(house);
        Remove(other);
    }
}

TEST_F(HouseStorm, AStormerOrHouseThatFallsOrVanishesEndsTheStorm) {
    enum class Who { Stormer, House };
    struct Case {
        const char* name;
        Who who;
        bool vanishes;
    };
    const Case cases[] = {{"the stormer killed by a script", Who::Stormer, false},
                          {"the stormer vanished by a script", Who::Stormer, true},
                          {"the house destroyed", Who::House, false},
                          {"the house vanished by a script", Who::House, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto house = Held(kHsFarmhouse, 1000.0f);
        const std::vector<GameObjectPtr> defenders = house->Garrison.Members;
        const auto stormer = Stormer();
        const GameObjectCommandPtr storm = Storm(*stormer, house);
        ASSERT_TRUE(RunUntilBrokenIn(*house, *stormer, 100));
        objects::GameObject& gone =
            c.who == Who::Stormer ? static_cast<objects::GameObject&>(*stormer) : *house;
        if (c.vanishes) {
            Order(gone, new objects::DisappearCommand(39, {}, ot::kScript));
        } else if (c.who == Who::Stormer) {
            Order(gone, new objects::DieCommand(39, {}, ot::kScript));
        } else {
            house->TakeDamage(stormer, 2000.0f);
        }
        // The storm order ends first, then the script's order is carried out.
        driver_.Run(4);
        EXPECT_TRUE(house->AssaultGroup.empty());
        EXPECT_FALSE(InGarrison(*house, *stormer));
        EXPECT_EQ(stormer->GetHolder(), nullptr);
        // Gone with the house that vanished, else fallen or vanished himself.
        EXPECT_EQ(stormer->IsDyingOrDead(), c.who == Who::Stormer || !c.vanishes);
        EXPECT_TRUE(stormer->MicroAICommands.empty());
        if (c.who == Who::Stormer) {
            EXPECT_FALSE(house->CaptureSoundPlaying);
            EXPECT_EQ(house->GetPlayer(), enemy_);
            EXPECT_EQ(house->Garrison.Members, defenders);
        }
        Remove(stormer);
        Remove(house);
    }
}

TEST_F(HouseStorm, AGarrisonGoneAnotherWayLeavesTheHouseToTheStormers) {
    enum class Way { Shelled, OutByTheDoor, KilledByAScript, VanishedByAScript };
    struct Case {
        const char* name;
        Way way;
        bool brokenIn; // the garrison goes after he broke in, else while he walks to the door
    };
    const Case cases[] = {{"shelled", Way::Shelled, true},
                          {"out by the door", Way::OutByTheDoor, true},
                          {"killed by a script", Way::KilledByAScript, true},
                          {"vanished by a script", Way::VanishedByAScript, true},
                          {"out by the door before he broke in", Way::OutByTheDoor, false}};
    for (const Case& c : cases) {
        for (const wchar_t* kind : {kHsFarmhouse, kHsBarn}) {
            SCOPED_TRACE(std::string(c.name) +
                         (kind == kHsBarn ? ", no door" : ", a door in the wall"));
            const auto house = Held(kind, 1.0f);
            const std::vector<GameObjectPtr> defenders = house->Garrison.Members;
            const auto stormer = Stormer();
            stormer->FiringBehaviour = 1;
            // No fight comes before the garrison is gone.
            stormer->StormTimer = 1000;
            const GameObjectCommandPtr storm = Storm(*stormer, house);
            if (c.brokenIn) {
                ASSERT_TRUE(RunUntilBrokenIn(*house, *stormer, 100));
            } else {
                driver_.Step();
            }
            switch (c.way) {
                case Way::Shelled:
                    house->HitGarrison(stormer, 1.0e6f);
                    break;
                case Way::OutByTheDoor:
                    Order(*house, new objects::UnloadAllCommand(25, {}, ot::kScript));
                    break;
                case Way::KilledByAScript:
                case Way::VanishedByAScript:
                    for (const GameObjectPtr& defender : defenders) {
                        if (c.way == Way::KilledByAScript) {
                            Order(*defender, new objects::DieCommand(39, {}, ot::kScript));
                        } else {
                            Order(*defender, new objects::DisappearCommand(39, {}, ot::kScript));
                        }
                    }
                    break;
            }
            for (int tick = 0; tick < 100 && house->GetPlayer() != owner_; ++tick)
                driver_.Step();
            driver_.Step();
            EXPECT_EQ(house->GetPlayer(), owner_) << "taken by the stormers' side";
            EXPECT_EQ(house->Garrison.Members, std::vector<GameObjectPtr>{stormer});
            EXPECT_TRUE(house->AssaultGroup.empty()) << "in one list only";
            EXPECT_TRUE(Inside(*house, *stormer));
            EXPECT_EQ(storm->GetState(), State::Done);
            EXPECT_FALSE(house->CaptureSoundPlaying);
            // A soldier who walked into an empty house takes it as one who boards it.
            EXPECT_EQ(house->FiringBehaviour, c.brokenIn ? 2 : 1);
            for (const GameObjectPtr& defender : defenders) {
                EXPECT_FALSE(house->Garrison.Contains(defender.get()));
                EXPECT_EQ(defender->GetHolder(), nullptr);
            }
            Remove(stormer);
            Remove(house);
            for (const GameObjectPtr& defender : defenders)
                Remove(defender);
        }
    }
}

// A defender or a stormer whom a script takes out of the game between two ticks (the script
// function that removes objects runs his own Disappear) leaves the house's list at once, as a
// mission saved then must show: the house has a place free, or is nobody's with the last
// defender gone, and the storm goes on without him.
TEST_F(HouseStorm, OneTakenOutOfTheGameLeavesTheHousesListsAtOnce) {
    enum class Who { Defender, LastDefender, Stormer };
    struct Case {
        const char* name;
        Who who;
    };
    const Case cases[] = {{"a defender", Who::Defender},
                          {"the last defender", Who::LastDefender},
                          {"a stormer", Who::Stormer}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto house = Held(kHsFarmhouse, 1000.0f);
        const std::vector<GameObjectPtr> defenders = house->Garrison.Members;
        const auto stormer = Stormer();
        stormer->StormTimer = 1000;
        Storm(*stormer, house);
        ASSERT_TRUE(RunUntilBrokenIn(*house, *stormer, 100));
        ASSERT_TRUE(house->EnabledOrders & objects::order_bits::kUnload);
        if (c.who == Who::LastDefender) {
            defenders[0]->Disappear();
            driver_.Step();
            ASSERT_EQ(house->Garrison.GetCount(), 1);
        }
        const GameObjectPtr gone = c.who == Who::Stormer ? GameObjectPtr(stormer) : defenders[1];
        gone->Disappear();

        EXPECT_FALSE(house->Garrison.Contains(gone.get()));
        EXPECT_FALSE(std::count(house->AssaultGroup.begin(), house->AssaultGroup.end(), gone));
        EXPECT_FALSE(gone->GameObjectFlags & House::kMemberMarks);
        EXPECT_EQ(gone->GetHolder(), nullptr);
        switch (c.who) {
            case Who::Defender:
                EXPECT_EQ(house->GetFreePlaces(), 1);
                EXPECT_EQ(house->GetPlayer(), enemy_);
                EXPECT_TRUE(Storming(*house, *stormer));
                break;
            case Who::LastDefender:
                EXPECT_EQ(house->GetFreePlaces(), 2);
                EXPECT_EQ(house->GetPlayer()->Id, 0) << "an emptied house is nobody's";
                EXPECT_FALSE(house->EnabledOrders & objects::order_bits::kUnload);
                break;
            case Who::Stormer:
                EXPECT_TRUE(house->AssaultGroup.empty());
                EXPECT_EQ(house->Garrison.Members, defenders);
                break;
        }
        Remove(stormer);
        Remove(house);
        for (const GameObjectPtr& defender : defenders)
            Remove(defender);
    }
}

// A storm whose walk to the door stops short where it can never get closer fails, and leaves the
// soldier outside and free: the door lies off the map (the farmhouse 10 inside the map's east
// edge, its door 22 out in its east wall), or deep water lies between him and the house. The same
// storm with nothing in the way is won.
TEST_F(HouseStorm, AStormWhoseDoorCanNeverBeReachedFails) {
    enum class Way { Open, DoorOffTheMap, WaterBetween };
    struct Case {
        const char* name;
        Way way;
        std::int32_t origin;
    };
    const Case cases[] = {
        {"nothing in the way", Way::Open, ot::kScript},
        {"the door off the map, a script's", Way::DoorOffTheMap, ot::kScript},
        {"the door off the map, the player's", Way::DoorOffTheMap, ot::kInterface},
        {"water between, a script's", Way::WaterBetween, ot::kScript}};
    // The grid's east edge.
    const float east = kDimension * kCellSize / 2.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const math::vec3 at =
            c.way == Way::DoorOffTheMap ? math::vec3(east - 10.0f, 0.0f, kCentre.z) : kCentre;
        ASSERT_TRUE(map::GameMap::Instance().IsInside(at + math::vec3(9.0f, 0, 0)));
        ASSERT_EQ(map::GameMap::Instance().IsInside(at + math::vec3(kHsDoor, 0, 0)),
                  c.way != Way::DoorOffTheMap);
        const auto house = Held(kHsFarmhouse, 1.0f, at);
        // Deep water over the column of cells west of the house, all the grid down.
        if (c.way == Way::WaterBetween) {
            for (int row = 0; row < kDimension; ++row)
                CellAt(2, row).WaterDepth = 300;
        }
        const auto stormer =
            Trooper(at - math::vec3(c.way == Way::WaterBetween ? 70.0f : 30.0f, 0.0f, 0.0f));
        stormer->Experience = 10000.0f;
        const GameObjectCommandPtr storm = Storm(*stormer, house, c.origin);
        RunUntilEnded(*storm, 1500);
        if (c.way == Way::Open) {
            EXPECT_EQ(storm->GetState(), State::Done);
            EXPECT_TRUE(Inside(*house, *stormer));
        } else {
            EXPECT_EQ(storm->GetState(), State::Failed);
            EXPECT_TRUE(HouseWorld::IsOut(*stormer));
            EXPECT_FALSE(Storming(*house, *stormer));
            EXPECT_FALSE(stormer->MovingFlags & objects::moving_flags::kMoving);
            EXPECT_FALSE(stormer->RuntimeFlags & objects::runtime_flags::kPlayerOrder);
            EXPECT_EQ(stormer->MicroAIState, objects::Unit::MAS_Free);
            driver_.Run(20);
            EXPECT_TRUE(HouseWorld::IsOut(*stormer));
            EXPECT_EQ(house->Garrison.GetCount(), 2);
        }
        for (int row = 0; row < kDimension; ++row)
            CellAt(2, row).WaterDepth = 0;
        const std::vector<GameObjectPtr> defenders = house->Garrison.Members;
        Remove(stormer);
        Remove(house);
        for (const GameObjectPtr& defender : defenders)
            Remove(defender);
    }
}

// A stormer hemmed in by halted trucks, the cells between them closed to him, is held in one
// place: while the truck ahead may yet drive off he waits, and once it has he walks on to the
// door and breaks in; held for the bound, he gives the storm up there instead of setting out
// again for good, outside and free.
TEST_F(HouseStorm, AStormerHeldInOnePlaceByUnitsRoundHimGivesUpAfterTheBound) {
    constexpr int kNever = -1;
    constexpr int kBound = objects::Unit::kHemmedInBound;
    const struct {
        const char* name;
        int drivesOffAt; // the truck ahead drives off at this tick of the storm
        State ends;
    } cases[] = {
        {"the trucks stay", kNever, State::Failed},
        {"the truck ahead drives off at tick 50", 50, State::Done},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto house = Held(kHsFarmhouse, 1.0f);
        const math::vec3 start = CellPoint(1, 1);
        std::vector<objects::UnitPtr> around;
        objects::UnitPtr ahead;
        for (int column = 0; column <= 2; ++column) {
            for (int row = 0; row <= 2; ++row) {
                if (column == 1 && row == 1) continue;
                if (column == 1 || row == 1) {
                    around.push_back(Truck(CellPoint(column, row)));
                    if (column == 2) ahead = around.back();
                } else {
                    CellAt(column, row).HumanPassability = 100;
                }
            }
        }
        const auto stormer = Trooper(start);
        stormer->Experience = 10000.0f;
        // The trucks round him take their places on the map.
        driver_.Step();
        const GameObjectCommandPtr storm = Storm(*stormer, house);
        int ticks = 0;
        while (ticks < 2000 &&
               (storm->GetState() == State::New || storm->GetState() == State::Running)) {
            if (ticks == c.drivesOffAt) {
                ahead->AbilityFlags |=
                    objects::ability_flags::kCanMove | objects::ability_flags::kCanRotate;
                Order(*ahead, new objects::ChangeDislocationCommand(11, {CellPoint(5, 0), 0.0f},
                                                                    ot::kScript));
            }
            driver_.Step();
            ++ticks;
        }
        EXPECT_EQ(storm->GetState(), c.ends) << ticks;
        if (c.ends == State::Failed) {
            EXPECT_LT(math::Distance(stormer->GetPosition(), start), 1.0f) << "he never got away";
            EXPECT_GE(ticks, kBound) << "held for the bound";
            EXPECT_LT(ticks, kBound + 50) << "and given up then";
            EXPECT_TRUE(HouseWorld::IsOut(*stormer));
            EXPECT_FALSE(Storming(*house, *stormer));
            EXPECT_FALSE(stormer->MovingFlags & objects::moving_flags::kMoving);
            EXPECT_EQ(stormer->MicroAIState, objects::Unit::MAS_Free);
        } else {
            EXPECT_GT(ticks, c.drivesOffAt);
            EXPECT_TRUE(Inside(*house, *stormer));
        }
        const std::vector<GameObjectPtr> defenders = house->Garrison.Members;
        Remove(stormer);
        Remove(house);
        for (const GameObjectPtr& defender : defenders)
            Remove(defender);
        for (const objects::UnitPtr& truck : around)
            Remove(truck);
        for (int column = 0; column <= 2; ++column) {
            for (int row = 0; row <= 2; ++row)
                CellAt(column, row).HumanPassability = 10;
        }
    }
}

TEST_F(HouseStorm, AStormerKeptInBothListsIsTheGarrisonsAloneAndTheHouseHisSides) {
    // As a mission saved while a stormer had walked into the house his side emptied, his storm
    // over, keeps them: an ownerless house, him in its garrison and in its assault group.
    for (const bool ownerless : {true, false}) {
        SCOPED_TRACE(ownerless ? "ownerless" : "his side's");
        const auto house = Place<House>(kCentre, 0.0f, kHsBarn);
        house->DecisionCountdown = house->OccupationCountdown = 100000;
        const auto stormer = Stormer();
        house->AddToGarrison(stormer);
        house->AddToAssaultGroup(stormer);
        stormer->EnterContainer(house->CurrentState().Transformation.GetMatrix(), house);
        house->SetPlayer(ownerless ? objects::GetNullPlayer() : owner_);
        stormer->SetPlayer(owner_);
        house->CaptureSoundPlaying = true;
        driver_.Step();
        EXPECT_EQ(house->Garrison.Members, std::vector<GameObjectPtr>{stormer});
        EXPECT_TRUE(house->AssaultGroup.empty());
        EXPECT_TRUE(Inside(*house, *stormer));
        EXPECT_EQ(house->GetPlayer(), owner_);
        EXPECT_EQ(stormer->GetPlayer(), owner_);
        EXPECT_FLOAT_EQ(stormer->Health, 100.0f) << "not taken in a second time";
        EXPECT_FALSE(house->CaptureSoundPlaying);
        Remove(stormer);
        Remove(house);
    }
}

} // namespace
