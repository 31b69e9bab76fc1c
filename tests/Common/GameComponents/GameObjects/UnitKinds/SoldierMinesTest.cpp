// Sappers and observers driven tick by tick from generator state 1: searching (own mines at
// once, others after the scan time), laying beside the mines already there with the stock the
// desc names, clearing by chance, two sappers for one mine, an interrupted clearing, the cells
// that layings ended without their mines let go of, a clearing as a load leaves it; and the
// binoculars, by order and on the soldier's own.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "../VoiceCapture.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/Descs/DetonationDesc.h"
#include "Common/GameComponents/GameObjects/Descs/HouseDesc.h"
#include "Common/GameComponents/GameObjects/Descs/MineDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/World/House.h"
#include "Common/GameComponents/GameObjects/World/Mine.h"
#include "SoldierWorld.h"

#include <gtest/gtest.h>

namespace {

using objects::GameObjectCommand;
using objects::GameObjectCommandPtr;
using objects::Mine;
using soldier_testing::Soldier;
using State = GameObjectCommand::State;
using SwBuilding = path_testing::ProbeThing<8, 4>;

// Sets up a sapper, an observer and two sorts of mine, with short working times that single tests
// stretch or change through SapperDesc(). Tests follow a work by three things: the mark on the map
// cell, the Claimed field of the mine and the list from Laid(). As one map and one side serve all
// cases of a test, each case takes its known mines off the side and its objects off the map, or
// works in a cell of its own.
class SoldierMines : public soldier_testing::SoldierWorld {
protected:
    static constexpr const wchar_t* kSapper = L"Units/sapper.dsc";
    static constexpr const wchar_t* kObserver = L"Units/observer.dsc";
    static constexpr const wchar_t* kTankMine = L"Mines/at.dsc";
    static constexpr const wchar_t* kPersonalMine = L"Mines/ap.dsc";
    static constexpr const wchar_t* kHut = L"Houses/hut.dsc";
    // Far above the few ticks a claim or the start of the kneeling takes, so tests can stop a
    // sapper in the middle of his work. Where that is still too short they raise it to 1000.
    static constexpr std::int32_t kScanTicks = 20; // 2.0 s
    static constexpr std::int32_t kLayTicks = 5;

    SoldierMines() {
        // The recorder stands in for Mine::Create, so a mine that a sapper lays lands in Laid().
        // Mines set down with MineAt() do not: the test of a sapper taken in places one and still
        // expects the list to be empty.
        managers::ObjectManager::Instance().RegisterCreator(L"Mine", &RecordMine);
        // Type 0 is cleared by TankDisarmChance and type 1 by PersonnelDisarmChance, as
        // ClearingByChance shows.
        for (const auto& [name, type] : {std::pair{kTankMine, 0}, std::pair{kPersonalMine, 1}}) {
            boost::intrusive_ptr<objects::MineDesc> mine(new objects::MineDesc);
            mine->DetonationDescName = kDetonation;
            mine->Type = type;
            world_.WriteDesc(name, mine);
        }
        const boost::intrusive_ptr<objects::SoldierDesc> sapper = MakeTrooperDesc();
        sapper->SapperDesc.MineScanTime = kScanTicks;
        sapper->SapperDesc.SetMineTime = kLayTicks;
        sapper->SapperDesc.MineScanRadius = 30.0f;
        sapper->SapperDesc.MineAmmoAmount = 1;
        sapper->SapperDesc.MineDescName = kTankMine;
        world_.WriteDesc(kSapper, sapper);
        object_testing::LandUnitWorld::GiveLuModel(kSapper, TrooperShape());
        const boost::intrusive_ptr<objects::SoldierDesc> observer = MakeTrooperDesc();
        observer->BinocularDistance = 100.0f;
        observer->BinocularSector = 0.5f;
        world_.WriteDesc(kObserver, observer);
        object_testing::LandUnitWorld::GiveLuModel(kObserver, TrooperShape());
        // The list is static and outlives a single test, so it is emptied before and after each
        // one. Left filled, it would upset the counts of the next test and hold mines of a world
        // that is gone.
        Laid().clear();
        enemy_ = object_testing::ObjectWorld::AddPlayer(2, 2);
    }
    ~SoldierMines() override { Laid().clear(); }

    // Static because the creator registered with the manager is a plain function without access to
    // the fixture object. The list holds counted references, so a mine can still be looked at
    // after it has left the map.
    static std::vector<objects::GameObjectPtr>& Laid() {
        static std::vector<objects::GameObjectPtr> laid;
        return laid;
    }
    static objects::GameObjectPtr RecordMine(const std::wstring& descName, std::int32_t id,
                                             const objects::Transformation& transform) {
        objects::GameObjectPtr mine = Mine::Create(descName, id, transform);
        Laid().push_back(mine);
        return mine;
    }
    // Gives the desc itself and not a copy, so a change applies to every sapper of the test. Loops
    // that vary a value therefore set it anew in each case.
    static objects::SoldierDesc& SapperDesc() {
        return static_cast<objects::SoldierDesc&>(object_testing::ObjectWorld::Desc(kSapper));
    }

    // Places a soldier of the owner's side. The observers come from here too, by passing their own
    // desc.
    boost::intrusive_ptr<Soldier> Sapper(const math::vec3& point, const wchar_t* desc = kSapper) {
        auto soldier = Place<Soldier>(point, 0.0f, desc);
        soldier->SetPlayer(owner_);
        return soldier;
    }
    // The side matters for more than the colours: a search finds an own mine at once, and an
    // enemy's can go off under the sapper's feet.
    boost::intrusive_ptr<Mine> MineAt(const math::vec3& point,
                                      const boost::intrusive_ptr<objects::Player>& side,
                                      const wchar_t* desc = kTankMine) {
        auto mine = Place<Mine>(point, 0.0f, desc);
        mine->SetPlayer(side);
        return mine;
    }
    // Both states at the point: the soldier stands there now.
    static void Teleport(objects::GameObject& object, const math::vec3& point) {
        object.CurrentStateRef().Transformation.SetPosition(point);
        object.NextStateRef().Transformation.SetPosition(point);
    }
    // Deep water east of x = 0 (the fourth column of cells), where no soldier walks.
    void FloodBeyondTheShore() {
        // The whole fourth column, row by row, so that there is no way round the water at either
        // end.
        for (int row = 0; row < kDimension; ++row)
            CellAt(3, row).WaterDepth = 300;
    }
    bool MarkedAt(const math::vec3& point) {
        return (map_.GetGridMap().GetCellAtPoint(point)->Flags & Mine::kCellMark) != 0;
    }
    // Compares the objects themselves, so another mine on the same spot does not count as known.
    // It looks at owner_ alone, the side the sappers belong to.
    bool Knows(const objects::GameObjectPtr& mine) const {
        for (const objects::GameObjectPtr& known : owner_->GetKnownMines()) {
            if (known == mine) return true;
        }
        return false;
    }

    boost::intrusive_ptr<objects::Player> enemy_;
};

// Three kinds of soldier or unit get orders they may not be able for. A missing ability ends the
// order without failing it, while a unit that is no soldier fails it.
TEST_F(SoldierMines, ASapperDescGivesItsAbilities) {
    // A negative time takes away the laying and nothing else; searching and clearing stay. It has
    // to be set before the sapper is placed, because his orders are read right after that.
    SapperDesc().SapperDesc.SetMineTime = -1;
    const auto searcher = Sapper(CellPoint(2, 2));
    EXPECT_TRUE(searcher->AvailableOrders & Soldier::SoldierOrderBits::kSearchMines);
    EXPECT_TRUE(searcher->AvailableOrders & Soldier::SoldierOrderBits::kSapperWork);
    EXPECT_FALSE(searcher->AvailableOrders & Soldier::SoldierOrderBits::kLayMines);
    const GameObjectCommandPtr lay = Give<objects::MineCommand>(*searcher, 26, math::vec3());
    driver_.Step();
    EXPECT_EQ(lay->GetState(), State::Done) << "no ability: ends at once";

    const auto rifleman = Trooper(CellPoint(3, 3));
    for (const GameObjectCommandPtr& order : {Give<objects::MineSearchCommand>(*rifleman, 27),
                                              Give<objects::DemineCommand>(*rifleman, 28)}) {
        RunUntilEnded(*order, 3);
        EXPECT_NE(order->GetState(), State::Failed) << "a rifleman's search only ends";
    }
    const auto truck = Truck(CellPoint(4, 4));
    const GameObjectCommandPtr other = Give<objects::MineSearchCommand>(*truck, 27);
    driver_.Step();
    EXPECT_EQ(other->GetState(), State::Failed) << "not a soldier";
}

TEST_F(SoldierMines, ASearchFindsOwnMinesAtOnceAndOthersAfterTheScanTime) {
    const math::vec3 here = CellPoint(2, 2);
    struct Case {
        const char* name;
        bool own;
        int ticks; // until the search ends
        bool demineQueued;
    };
    // The own mine is found in the first tick. The enemy's takes the 20 ticks of the scan and one
    // more, so 21, still below the limit of 40 that would make the count meaningless.
    const Case cases[] = {{"an own mine", true, 1, true},
                          {"an enemy's mine", false, kScanTicks + 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sapper = Sapper(here);
        // Ten away and sixty away with a scan radius of 30, so one mine lies clearly inside and
        // one clearly outside, for either side.
        const auto near = MineAt(here + math::vec3(10.0f, 0.0f, 0.0f), c.own ? owner_ : enemy_);
        const auto far = MineAt(here + math::vec3(0.0f, 0.0f, 60.0f), c.own ? owner_ : enemy_);
        const GameObjectCommandPtr search = Give<objects::MineSearchCommand>(*sapper, 27);
        EXPECT_EQ(RunUntilEnded(*search, 40), c.ticks);
        EXPECT_EQ(search->GetState(), State::Done);
        EXPECT_TRUE(Knows(near));
        EXPECT_FALSE(Knows(far)) << "beyond the scan radius";
        EXPECT_TRUE(sapper->IsMineInScanRadius(here));
        // Seen from 30 further west, the near mine is 10 + 30 = 40 away and out of the radius. The
        // far one is not known, so it plays no part.
        EXPECT_FALSE(sapper->IsMineInScanRadius(here - math::vec3(30.0f, 0.0f, 0.0f)))
            << "a known mine 40 away";
        // A search queues a clearing by itself for a mine of the own side, but not for an enemy's.
        // The order may stand anywhere in the queue, hence the look at each entry.
        const bool demine =
            std::any_of(sapper->MicroAICommands.begin(), sapper->MicroAICommands.end(),
                        [](const GameObjectCommandPtr& order) {
                            return dynamic_cast<objects::DemineCommand*>(order.get()) != nullptr;
                        });
        EXPECT_EQ(demine, c.demineQueued);
        // Empties the queue before the mine goes, so that a clearing the search has queued does
        // not start on it.
        sapper->MicroAICommands.clear();
        owner_->RemoveKnownMine(near.get());
        Remove(sapper);
        Remove(near);
        Remove(far);
    }
}

TEST_F(SoldierMines, LayingAMineBesideThoseAlreadyThere) {
    const math::vec3 here = CellPoint(2, 2);
    const math::vec3 point = here + math::vec3(0.5f, 0.0f, 0.0f);
    // The moves off taken cells from generator state 1: u, side, u', side' per try.
    math::RandomGenerator replay;
    // A second generator in the same state draws the same numbers as the laying will. The sequence
    // must match draw for draw: x before z, and for each axis first the size and then the side.
    replay.SetState(1);
    math::vec3 ninth = point;
    for (int tries = 0; tries < 9; ++tries) {
        for (float* axis : {&ninth.x, &ninth.z}) {
            // A draw of 0 gives u = -4 and one in the middle gives about 0. The second draw then
            // adds 4 or takes 4 away, so a first draw of 0 moves the point by 0 or by -8. No
            // single move is longer than 8, which the check below holds it to.
            const float u =
                (static_cast<float>(replay.Next(32767)) * 2.0f / 32767.0f - 1.0f) * 4.0f;
            const float move = u + (replay.Next(2) == 1 ? 4.0f : -4.0f);
            EXPECT_LE(std::abs(move), 8.0f);
            *axis += move;
        }
    }
    struct Case {
        const char* name;
        bool everyCellTaken;
        math::vec3 expected;
    };
    const Case cases[] = {{"a free cell", false, point},
                          {"nine taken cells: the last point", true, ninth}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With every cell marked, each of the nine tries lands on a taken cell, and the last point
        // is used all the same. With none marked, the point asked for is kept and no number is
        // drawn.
        for (int column = 0; column < kDimension; ++column) {
            for (int row = 0; row < kDimension; ++row)
                CellAt(column, row).Flags = c.everyCellTaken ? Mine::kCellMark : 0;
        }
        const auto sapper = Sapper(point);
        sapper->Armament.Ammo2 = 1;
        const GameObjectCommandPtr lay = Give<objects::MineCommand>(*sapper, 26, point);
        // The point is chosen as the order starts, from generator state 1.
        testing_support::TickDriver::SetRandomState(1);
        // Run by hand straight after the generator is set. In a driven tick something else might
        // draw first, and the point would no longer match the replay.
        lay->Execute(*sapper);
        EXPECT_FLOAT_EQ(sapper->MinePoint.x, c.expected.x);
        EXPECT_FLOAT_EQ(sapper->MinePoint.z, c.expected.z);
        // True in both cases for different reasons: the laying marks the cell when it was free,
        // and the loop above has marked it when all were taken.
        EXPECT_TRUE(map_.GetGridMap().GetCellAtPoint(point)->Flags & Mine::kCellMark);
        // Puts him at the chosen point, wherever the nine moves led, so the case does not depend
        // on a walk there.
        Teleport(*sapper, sapper->MinePoint);
        RunUntilEnded(*lay, 40);
        EXPECT_EQ(lay->GetState(), State::Done);
        ASSERT_EQ(Laid().size(), 1u);
        EXPECT_EQ(Laid()[0]->GetPlayer(), owner_);
        EXPECT_FLOAT_EQ(Laid()[0]->NextState().Transformation.GetPosition().x, c.expected.x);
        EXPECT_EQ(sapper->ActionState, Soldier::SAS_Idle);
        // One mine's worth was given and one mine was laid. Laid() is emptied below, so that the
        // count of one holds for the next case too.
        EXPECT_EQ(sapper->GetAmmo2(), 0);
        Laid().clear();
        Remove(sapper);
    }
}

TEST_F(SoldierMines, TheStockIsCheckedWhereTheDescSaysButTakenFromTheSecond) {
    const math::vec3 here = CellPoint(2, 2);
    struct Case {
        std::int32_t index;
        std::int32_t ammo1;
        std::int32_t ammo2;
        State second;
        std::int32_t ammo1After;
        std::int32_t ammo2After;
    };
    // With index 1 the check looks at the second counter: it holds 1, the first mine takes it to
    // 0, and the next order fails. With index 0 the check looks at the first counter and finds 5
    // both times, while the mines are still paid for from the second, which goes from 3 to 1.
    const Case cases[] = {{1, 5, 1, State::Failed, 5, 0}, {0, 5, 3, State::Done, 5, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "counter " << c.index);
        SapperDesc().SapperDesc.MineAmmoIndex = c.index;
        // Both cases lay on the same two cells, and the marks of the first case would make the
        // second one move its points away.
        for (int column = 0; column < kDimension; ++column) {
            for (int row = 0; row < kDimension; ++row)
                CellAt(column, row).Flags = 0;
        }
        const auto sapper = Sapper(here);
        sapper->Armament.Ammo1 = c.ammo1;
        sapper->Armament.Ammo2 = c.ammo2;
        for (int order = 0; order < 2; ++order) {
            // Each mine beside the sapper, on a cell of its own.
            const math::vec3 point = CellPoint(1 + order, 1);
            // Half a unit from the point, so he begins to lay without walking. The two points are
            // in columns 1 and 2 of row 1, so the second order does not find its cell taken by the
            // first mine.
            Teleport(*sapper, point + math::vec3(0.5f, 0.0f, 0.0f));
            const GameObjectCommandPtr lay = Give<objects::MineCommand>(*sapper, 26, point);
            RunUntilEnded(*lay, 80);
            EXPECT_EQ(lay->GetState(), order == 0 ? State::Done : c.second);
        }
        EXPECT_EQ(sapper->GetAmmo1(), c.ammo1After);
        EXPECT_EQ(sapper->GetAmmo2(), c.ammo2After);
        Laid().clear();
        Remove(sapper);
    }
}

TEST_F(SoldierMines, ClearingByChance) {
    struct Case {
        const char* name;
        const wchar_t* mine;
        float tank;
        float personnel;
        bool exploded;
        std::int32_t carried; // of the two the sapper holds; at 1 there is room for just one
    };
    // The chances are 1 and 0, so chance decides nothing. In each row the other sort's chance has
    // the opposite value: a clearing that read the wrong one would turn a certain success into a
    // blast, or the reverse.
    const Case cases[] = {{"anti-tank, certain", kTankMine, 1.0f, 0.0f, false, 0},
                          {"anti-tank, hopeless", kTankMine, 0.0f, 1.0f, true, 0},
                          {"anti-personnel, certain", kPersonalMine, 0.0f, 1.0f, false, 1}};
    int column = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case on a cell of its own, away from the blasts of the others.
        const math::vec3 here = CellPoint(++column, 1);
        SapperDesc().SapperDesc.DisarmChance.TankDisarmChance = c.tank;
        SapperDesc().SapperDesc.DisarmChance.PersonnelDisarmChance = c.personnel;
        // The desc's stock is the most he can carry, here 2. A sapper with 1 has room for exactly
        // one more, one with 0 has room to spare.
        static_cast<objects::UnitDesc&>(SapperDesc()).Armament.Ammo2 = 2;
        const auto sapper = Sapper(here);
        sapper->Armament.Ammo2 = c.carried;
        // The side's own mine: an enemy's would go off under the sapper's feet.
        const auto mine = MineAt(here + math::vec3(0.5f, 0.0f, 0.0f), owner_, c.mine);
        // One tick for the mine to mark its cell, which is asserted next. Otherwise the check at
        // the end, that the mark is gone, would prove nothing.
        driver_.Step();
        ASSERT_TRUE(map_.GetGridMap().GetCellAtPoint(mine->GetPosition())->Flags & Mine::kCellMark);
        owner_->AddKnownMine(mine.get());
        const std::size_t blasts = MadeOf<objects::Detonation>();
        const GameObjectCommandPtr clear = Give<objects::DemineCommand>(*sapper, 28);
        // After the second tick the sapper has chosen his mine and claimed it, though he is far
        // from done with it.
        driver_.Step();
        driver_.Step();
        EXPECT_EQ(sapper->TargetMine, objects::GameObjectPtr(mine));
        EXPECT_TRUE(mine->Claimed);
        RunUntilEnded(*clear, 60);
        EXPECT_EQ(clear->GetState(), State::Done);
        EXPECT_TRUE(mine->IsDyingOrDead());
        // Counted as a difference, because detonations of earlier cases may be included in the
        // total.
        EXPECT_EQ(MadeOf<objects::Detonation>() - blasts, c.exploded ? 1u : 0u);
        EXPECT_FALSE(Knows(mine));
        // The stock goes up by one in the hopeless case as well, where the mine blew up instead of
        // being disarmed.
        EXPECT_EQ(sapper->GetAmmo2(), c.carried + 1) << "the stock given back";
        // Time for the dead mine to leave the map and take its mark along. The pointer held here
        // still gives its position.
        driver_.Run(20);
        EXPECT_FALSE(map_.GetGridMap().GetCellAtPoint(mine->GetPosition())->Flags &
                     Mine::kCellMark);
        Remove(sapper);
    }
}

TEST_F(SoldierMines, TwoSappersNeverShareAMineAndAnInterruptedOneLetsItGo) {
    const math::vec3 here = CellPoint(2, 2);
    SapperDesc().SapperDesc.MineScanTime = 1000; // never done meanwhile
    const auto first = Sapper(here);
    const auto second = Sapper(here + math::vec3(0.0f, 0.0f, 2.0f));
    const auto mine = MineAt(here + math::vec3(6.0f, 0.0f, 0.0f), enemy_);
    owner_->AddKnownMine(mine.get());
    const GameObjectCommandPtr one = Give<objects::DemineCommand>(*first, 28);
    driver_.Step();
    driver_.Step();
    ASSERT_EQ(first->TargetMine, objects::GameObjectPtr(mine));
    const GameObjectCommandPtr two = Give<objects::DemineCommand>(*second, 28);
    // The one known mine is claimed by the first sapper, so the second has nothing to do. That
    // counts as Done and not as a failure.
    RunUntilEnded(*two, 4);
    EXPECT_EQ(two->GetState(), State::Done) << "nothing left to claim";
    EXPECT_NE(second->TargetMine, objects::GameObjectPtr(mine));

    // The mark alone changes nothing yet; the order ends and gives up its claim in the tick after
    // it.
    one->MarkInterrupted();
    driver_.Step();
    EXPECT_EQ(one->GetState(), State::Done);
    EXPECT_FALSE(mine->Claimed);
    const GameObjectCommandPtr three = Give<objects::DemineCommand>(*second, 28);
    driver_.Step();
    driver_.Step();
    EXPECT_EQ(second->TargetMine, objects::GameObjectPtr(mine)) << "free for the next one";

    // A known mine that went off meanwhile is not chosen again and again: the order ends.
    mine->Die(objects::GameObject::Remains::Without);
    // The mine is still on the side's list although it is dead. The limit of four ticks catches a
    // clearing that would pick it, drop it and pick it again without end.
    const GameObjectCommandPtr four = Give<objects::DemineCommand>(*first, 28);
    RunUntilEnded(*four, 4);
    EXPECT_EQ(four->GetState(), State::Done);
    EXPECT_NE(first->TargetMine, objects::GameObjectPtr(mine));
    owner_->RemoveKnownMine(mine.get());
}

// The shore at x = 0 on the row z = -20: a sapper west of it, the point or mine east of it.
struct SmOutOfReach {
    const char* name;
    float sapperX;
    float targetX;
    std::int32_t origin;
    bool endsShort; // the walk ends at the shore, between one and two arrival distances away
};
// In the second row the two are 1.5 apart with the shore halfway between them. The sapper can get
// no nearer than 0.75 without stepping into the water, which is short of his arrival distance but
// not by much.
const SmOutOfReach kSmOutOfReach[] = {{"no way across the water (the player's order)", -3.0f, 20.0f,
                                       objects::order_types::kInterface, false},
                                      {"the walk ends short at the shore (a script's order)",
                                       -0.75f, 0.75f, objects::order_types::kScript, true}};
// Ample for these walks. RunUntilEnded() gives the ticks it took, so a result below the limit
// means that the order ended by itself.
constexpr int kSmWalkLimit = 400;

TEST_F(SoldierMines, AClearingLetsGoOfAMineItCannotWalkToAndFails) {
    FloodBeyondTheShore();
    for (const SmOutOfReach& c : kSmOutOfReach) {
        SCOPED_TRACE(c.name);
        const auto sapper = Sapper({c.sapperX, 0.0f, -20.0f});
        const auto mine = MineAt({c.targetX, 0.0f, -20.0f}, enemy_);
        owner_->AddKnownMine(mine.get());
        // Built by hand and not with Give, since the origin changes with the row.
        const GameObjectCommandPtr clear(new objects::DemineCommand(28, {}, c.origin));
        clear->Add(*sapper, objects::AddMode::Append);
        EXPECT_LT(RunUntilEnded(*clear, kSmWalkLimit), kSmWalkLimit);
        EXPECT_EQ(clear->GetState(), State::Failed);
        EXPECT_FALSE(mine->Claimed) << "let go for other sappers";
        EXPECT_EQ(sapper->TargetMine, objects::GetNullGameObject());
        EXPECT_TRUE(Knows(mine));
        // Tells a walk that really ended short from one that never began or one that got there:
        // more than one arrival distance is left, and less than two.
        const float left = (mine->GetPosition() - sapper->GetPosition()).Length();
        if (c.endsShort) {
            EXPECT_GT(left, SapperDesc().DistanceToDestination);
            EXPECT_LT(left, 2.0f * SapperDesc().DistanceToDestination);
        }

        // A sapper who has not tried the mine before must be able to choose it. It has to be both
        // unclaimed and still known for that, although it lies just as far out of reach for him.
        const auto other = Sapper({-5.0f, 0.0f, -25.0f});
        const GameObjectCommandPtr take = Give<objects::DemineCommand>(*other, 28);
        driver_.Step();
        driver_.Step();
        EXPECT_EQ(other->TargetMine, objects::GameObjectPtr(mine)) << "another sapper takes it";
        EXPECT_TRUE(mine->Claimed);
        other->MicroAICommands.clear();
        Remove(other);
        Remove(sapper);
        owner_->RemoveKnownMine(mine.get());
        Remove(mine);
    }

    // Of two mines, the nearer beyond the water is passed over and the other cleared; the
    // clearing fails for the one it left, which it never chose again.
    SapperDesc().SapperDesc.DisarmChance.TankDisarmChance = 1.0f;
    // The wet mine is 23 away and the dry one 25, so the wet one is tried first. Were the dry one
    // nearer, the test would not show that the clearing goes on after a mine it had to give up.
    const auto sapper = Sapper({-3.0f, 0.0f, -20.0f});
    const auto wet = MineAt({20.0f, 0.0f, -20.0f}, enemy_);
    const auto dry = MineAt({-3.0f, 0.0f, 5.0f}, enemy_);
    owner_->AddKnownMine(wet.get());
    owner_->AddKnownMine(dry.get());
    const GameObjectCommandPtr clear = Give<objects::DemineCommand>(*sapper, 28);
    int choices = 0;
    int ticks = 0;
    for (; ticks < kSmWalkLimit &&
           (clear->GetState() == State::New || clear->GetState() == State::Running);
         ++ticks) {
        // Kept from before the tick, so a choice is counted when the target turns into the wet
        // mine and not in every tick it stays there. A clearing that came back to it would bring
        // the count to 2.
        const objects::GameObjectPtr before = sapper->TargetMine;
        driver_.Step();
        choices +=
            sapper->TargetMine == objects::GameObjectPtr(wet) && before != sapper->TargetMine;
    }
    EXPECT_LT(ticks, kSmWalkLimit);
    // Failed although one mine was cleared: a single mine given up is enough.
    EXPECT_EQ(clear->GetState(), State::Failed);
    EXPECT_EQ(choices, 1);
    EXPECT_TRUE(dry->IsDyingOrDead()) << "cleared";
    EXPECT_FALSE(wet->IsDyingOrDead());
    EXPECT_FALSE(wet->Claimed);
    EXPECT_TRUE(Knows(wet));
    owner_->RemoveKnownMine(wet.get());
}

// The mine a sapper kneels over goes before he has cleared it: a script makes it disappear, it
// is blown up, or the player walks him off and sends him back. He gets up, and the next mine is
// walked to and cleared from within reach; one he cannot walk to still fails the order, left
// where it lies.
TEST_F(SoldierMines, AClearingWhoseMineGoesUnderWayStartsOverAtTheNext) {
    // The ways the sapper loses the mine under his hands. In the first two it is gone for good,
    // while after WalkedOff it still lies there and has to be cleared along with the next one.
    enum class Gone { Disappears, BlownUp, WalkedOff };
    struct Case {
        const char* name;
        Gone gone;
        float nextX; // of the second mine; east of the shore it lies beyond the water
        std::int32_t origin;
    };
    const Case cases[] = {
        {"the mine made to disappear (the player's order)", Gone::Disappears, -3.0f,
         objects::order_types::kInterface},
        {"the mine blown up (a script's order)", Gone::BlownUp, -3.0f,
         objects::order_types::kScript},
        {"walked off by the player and sent back", Gone::WalkedOff, -3.0f,
         objects::order_types::kInterface},
        {"the next mine beyond the water", Gone::Disappears, 20.0f, objects::order_types::kScript}};
    FloodBeyondTheShore();
    SapperDesc().SapperDesc.DisarmChance.TankDisarmChance = 1.0f;
    // A blast that hurts nobody: the sapper lives through the mine going off beside him.
    static_cast<objects::DetonationDesc&>(object_testing::ObjectWorld::Desc(kDetonation)).Radius =
        0.0f;
    // The arrival distance and a little more for rounding. A mine cleared from further off than
    // this was cleared without walking to it.
    const float reach = SapperDesc().DistanceToDestination + math::EPSILON;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const math::vec3 start(-3.0f, 0.0f, -20.0f);
        const auto sapper = Sapper(start);
        // Half a unit away, so he kneels down almost at once. The next mine is 20 or more away and
        // cannot be reached from the same spot.
        const auto first = MineAt(start + math::vec3(0.0f, 0.0f, 0.5f), enemy_);
        const bool wet = c.nextX > 0.0f;
        const auto next = MineAt({c.nextX, 0.0f, wet ? -20.0f : 0.0f}, enemy_);
        owner_->AddKnownMine(first.get());
        owner_->AddKnownMine(next.get());
        // Not const, because the player's walk ends this order and a new one takes its place, and
        // the loop below may swap in a copy as well.
        GameObjectCommandPtr clear(new objects::DemineCommand(28, {}, c.origin));
        clear->Add(*sapper, objects::AddMode::Append);
        for (int tick = 0; tick < 20 && !sapper->DisarmingStarted; ++tick)
            driver_.Step();
        ASSERT_TRUE(sapper->DisarmingStarted);
        ASSERT_EQ(sapper->TargetMine, objects::GameObjectPtr(first));
        // Five ticks of the 20 the disarming takes, so some progress has been made that must not
        // count for the next mine.
        driver_.Run(5);
        ASSERT_EQ(clear->GetState(), State::Running) << "still kneeling";

        // Whatever is cleared from now on, is cleared with the sapper beside it.
        std::vector<boost::intrusive_ptr<Mine>> toClear{next};
        switch (c.gone) {
            case Gone::Disappears:
                // Three ends that differ in what they leave behind: no mine and no blast, a blast
                // beside the sapper, or a mine that is whole and no longer claimed.
                first->Disappear();
                break;
            case Gone::BlownUp:
                first->Explode();
                break;
            case Gone::WalkedOff: {
                const GameObjectCommandPtr walk(new objects::ChangeDislocationCommand(
                    11, {start + math::vec3(-15.0f, 0.0f, 0.0f), 0.0f},
                    objects::order_types::kInterface));
                // Replace puts the walk in place of the clearing, as the player's click does. The
                // old order must then be Done and its claim given up before the new one is added.
                walk->Add(*sapper, objects::AddMode::Replace);
                ASSERT_LT(RunUntilEnded(*walk, kSmWalkLimit), kSmWalkLimit);
                EXPECT_EQ(clear->GetState(), State::Done);
                EXPECT_FALSE(first->Claimed);
                clear = new objects::DemineCommand(28, {}, c.origin);
                clear->Add(*sapper, objects::AddMode::Replace);
                // The first mine is alive again as a target. It goes to the front of the list to
                // be checked for its distance like the next one.
                toClear.insert(toClear.begin(), first);
                break;
            }
        }
        // The clearing under way: the one given, or the copy that goes on after a flight.
        const auto underWay = [&] {
            // Looks in the queue instead of at the pointer held, as the order that goes on may be
            // another object than the one given.
            for (const GameObjectCommandPtr& order : sapper->MicroAICommands) {
                if (dynamic_cast<objects::DemineCommand*>(order.get()) &&
                    (order->GetState() == State::New || order->GetState() == State::Running))
                    return order;
            }
            return GameObjectCommandPtr();
        };
        // -1 means not cleared yet. Each mine needs its own distance, taken in the first tick it
        // is found dead, before the sapper moves on.
        std::vector<float> clearedAt(toClear.size(), -1.0f);
        int ticks = 0;
        for (; ticks < kSmWalkLimit && underWay(); ++ticks) {
            // Remembered each tick, so that after the loop this is the clearing that ran last, and
            // its end state is the one checked.
            clear = underWay();
            driver_.Step();
            for (std::size_t i = 0; i < toClear.size(); ++i) {
                if (clearedAt[i] < 0.0f && toClear[i]->IsDyingOrDead())
                    clearedAt[i] = (toClear[i]->GetPosition() - sapper->GetPosition()).Length();
            }
        }
        EXPECT_LT(ticks, kSmWalkLimit);
        if (wet) {
            EXPECT_EQ(clear->GetState(), State::Failed);
            // For the mine beyond the water the list has just this one entry, because WalkedOff is
            // not combined with it.
            EXPECT_LT(clearedAt[0], 0.0f) << "left where it lies";
            EXPECT_FALSE(next->Claimed);
            EXPECT_TRUE(Knows(next));
        } else {
            EXPECT_EQ(clear->GetState(), State::Done);
            for (const float distance : clearedAt) {
                EXPECT_GE(distance, 0.0f) << "cleared";
                EXPECT_LT(distance, reach);
            }
        }
        EXPECT_FALSE(sapper->DisarmingStarted);
        EXPECT_NE(sapper->ActionState, Soldier::SAS_Mine) << "on his feet";

        owner_->RemoveKnownMine(first.get());
        owner_->RemoveKnownMine(next.get());
        for (const auto& mine : {first, next}) {
            // A mine that went under way has already left the map or is leaving it, so only one
            // still alive is removed by hand.
            if (!mine->IsDyingOrDead()) Remove(mine);
        }
        Remove(sapper);
    }
}

TEST_F(SoldierMines, ALayingFailsWhenItsPointCannotBeReachedAndLetsGoOfItsCell) {
    FloodBeyondTheShore();
    // The player's sappers speak their failures.
    SapperDesc().Acknowledges.Sounds[Voice::CommandFailed] = L"failed";
    // With country 1 the sound "failed" is looked for as "germany.failed". The side is also made
    // the current one, so that its men are the player's own.
    owner_->Country = 1;
    object_testing::ObjectWorld::MakeCurrent(owner_);
    for (const SmOutOfReach& c : kSmOutOfReach) {
        SCOPED_TRACE(c.name);
        const object_testing::VoiceCapture voices({L"germany.failed"});
        const math::vec3 point(c.targetX, 0.0f, -20.0f);
        const auto sapper = Sapper({c.sapperX, 0.0f, -20.0f});
        sapper->Armament.Ammo2 = 1;
        const GameObjectCommandPtr lay(new objects::MineCommand(26, {point}, c.origin));
        lay->Add(*sapper, objects::AddMode::Append);
        // One tick is enough for the order to start and to mark its cell, well before it finds out
        // that the point is beyond reach.
        driver_.Step();
        ASSERT_EQ(sapper->MinePoint, point);
        EXPECT_TRUE(MarkedAt(point)) << "the point's cell taken as the laying starts";
        EXPECT_LT(RunUntilEnded(*lay, kSmWalkLimit), kSmWalkLimit);
        EXPECT_EQ(lay->GetState(), State::Failed);
        EXPECT_FALSE(MarkedAt(point)) << "no mine comes there";
        EXPECT_TRUE(Laid().empty());
        // The stock is spent on a mine that was laid, not on the attempt.
        EXPECT_EQ(sapper->GetAmmo2(), 1);
        // The player hears of his own order failing, while a script's order fails in silence.
        EXPECT_EQ(voices.Voices().size(), c.origin == objects::order_types::kInterface ? 1u : 0u);
        Remove(sapper);
    }
}

// A laying that ends without its mine, called off or with its sapper gone, on the way or on
// his knees, lets go of the cell it took: the next laying asked for that point takes it. A
// sapper called off on his knees gets up, with no order after it as well.
TEST_F(SoldierMines, ALayingEndedWithoutItsMineLetsGoOfItsCell) {
    // The first three leave a living sapper whose order must end as Done; with Killed and
    // Disappears there is nobody left to end it, and the cell must be freed all the same.
    enum class End { ScriptStops, PlayerWalksOff, Interrupted, Killed, Disappears };
    struct Case {
        const char* name;
        End end;
        bool kneeling;
    };
    const Case cases[] = {{"stopped on the way by a script", End::ScriptStops, false},
                          {"stopped on his knees by a script", End::ScriptStops, true},
                          {"walked off on his knees by the player", End::PlayerWalksOff, true},
                          {"called off on his knees, no order after it", End::Interrupted, true},
                          {"killed on the way", End::Killed, false},
                          {"killed on his knees", End::Killed, true},
                          {"made to disappear on the way by a script", End::Disappears, false}};
    // Never laid meanwhile.
    SapperDesc().SapperDesc.SetMineTime = 1000;
    int column = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case in the middle of a cell of its own.
        const math::vec3 point = CellPoint(column % kDimension, 1 + column / kDimension);
        ++column;
        // From 0.5 he is on his knees within the three ticks below, and from 15 he is still
        // walking. The asserts after those ticks make sure that each case starts from the state it
        // is named for.
        const math::vec3 start = point + math::vec3(0.0f, 0.0f, c.kneeling ? 0.5f : -15.0f);
        const auto sapper = Sapper(start);
        sapper->Armament.Ammo2 = 1;
        const GameObjectCommandPtr lay = Give<objects::MineCommand>(*sapper, 26, point);
        driver_.Run(3);
        ASSERT_EQ(lay->GetState(), State::Running);
        ASSERT_EQ(sapper->MinePoint, point);
        ASSERT_TRUE(MarkedAt(point)) << "taken as the laying starts";
        ASSERT_EQ(sapper->ActionState == Soldier::SAS_Mine, c.kneeling);
        switch (c.end) {
            // The pointer is a temporary: after Add() the sapper's queue is what keeps the order.
            // Replace makes it push out the laying.
            case End::ScriptStops:
                GameObjectCommandPtr(
                    new objects::CancelCommand(7, {}, objects::order_types::kScript))
                    ->Add(*sapper, objects::AddMode::Replace);
                break;
            case End::PlayerWalksOff:
                GameObjectCommandPtr(new objects::ChangeDislocationCommand(
                                         11, {start + math::vec3(-10.0f, 0.0f, 0.0f), 0.0f},
                                         objects::order_types::kInterface))
                    ->Add(*sapper, objects::AddMode::Replace);
                break;
            case End::Interrupted:
                lay->MarkInterrupted();
                break;
            case End::Killed:
                sapper->Die(objects::GameObject::Remains::With);
                break;
            case End::Disappears:
                sapper->Disappear();
                break;
        }
        // A single tick has to be enough for the cell to be let go. The later check, after he has
        // got up, makes sure that it is not marked again.
        driver_.Step();
        EXPECT_FALSE(MarkedAt(point)) << "no mine comes there";
        const bool alive = c.end != End::Killed && c.end != End::Disappears;
        if (alive) {
            EXPECT_EQ(lay->GetState(), State::Done);
            // Getting up takes some ticks, so his stance is looked at after 30 and not right away.
            driver_.Run(30);
            EXPECT_NE(sapper->ActionState, Soldier::SAS_Mine) << "on his feet";
        }
        EXPECT_FALSE(MarkedAt(point));
        EXPECT_TRUE(Laid().empty());
        // The spot is not lost: the next laying asked for it takes it.
        const auto next = Sapper(point + math::vec3(0.0f, 0.0f, 10.0f));
        next->Armament.Ammo2 = 1;
        Give<objects::MineCommand>(*next, 26, point);
        driver_.Step();
        // That the point is unchanged is the proof. A cell still taken would have moved the new
        // laying to another spot, as in the test of the nine tries.
        EXPECT_EQ(next->MinePoint, point);
        EXPECT_TRUE(MarkedAt(point));
        next->MicroAICommands.clear();
        Remove(next);
        if (alive) Remove(sapper);
    }
}

// Two sappers sent to one point take a cell each. The laying that ends without its mine lets go
// of its own cell only; the mine laid keeps its cell marked, as does a mine a laying moved off.
TEST_F(SoldierMines, TwoSappersSentToOnePointEachLetGoOfTheirOwnCell) {
    struct Case {
        const char* name;
        bool firstEnds; // else the second
        bool killed;    // else called off
    };
    const Case cases[] = {{"the first called off", true, false},
                          {"the second killed on the way", false, true}};
    // Near a corner of four cells: a move off it leaves the cell.
    const math::vec3 point = CellPoint(2, 2) + math::vec3(19.5f, 0.0f, 19.5f);
    // Gives the address of the cell, so comparing two results tells whether two points lie in the
    // same cell, whatever their distance.
    const auto cellOf = [this](const math::vec3& at) {
        return map_.GetGridMap().GetCellAtPoint(at).get();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The mine of the first case has marked cells around the same corner, which would change
        // where the second case's points go.
        for (int column = 0; column < kDimension; ++column) {
            for (int row = 0; row < kDimension; ++row)
                CellAt(column, row).Flags = 0;
        }
        testing_support::TickDriver::SetRandomState(1);
        const auto first = Sapper(point + math::vec3(-12.0f, 0.0f, 0.0f));
        const auto second = Sapper(point + math::vec3(12.0f, 0.0f, 0.0f));
        std::vector<GameObjectCommandPtr> orders;
        for (const auto& sapper : {first, second}) {
            sapper->Armament.Ammo2 = 1;
            orders.push_back(Give<objects::MineCommand>(*sapper, 26, point));
        }
        // Both orders start in this tick. The first one takes the point as asked, and the second
        // finds the cell marked and moves off.
        driver_.Step();
        ASSERT_EQ(first->MinePoint, point);
        ASSERT_NE(cellOf(second->MinePoint), cellOf(point)) << "moved off the first one's cell";
        ASSERT_TRUE(MarkedAt(point));
        ASSERT_TRUE(MarkedAt(second->MinePoint));
        const auto& ending = c.firstEnds ? first : second;
        const auto& going = c.firstEnds ? second : first;
        // The two points are copied, as the sappers' own fields change when a laying ends or a new
        // one begins.
        const math::vec3 lost = ending->MinePoint;
        const math::vec3 kept = going->MinePoint;
        if (c.killed) {
            ending->Die(objects::GameObject::Remains::With);
        } else {
            (c.firstEnds ? orders[0] : orders[1])->MarkInterrupted();
        }
        // Both halves matter: a laying that freed the point it was asked for, and not the one it
        // took, would wipe the other sapper's mark here.
        driver_.Step();
        EXPECT_FALSE(MarkedAt(lost));
        EXPECT_TRUE(MarkedAt(kept)) << "the other laying's";

        // The other lays its mine there, and the cell stays marked under it.
        Teleport(*going, kept + math::vec3(0.5f, 0.0f, 0.0f));
        const GameObjectCommandPtr& laying = c.firstEnds ? orders[1] : orders[0];
        SapperDesc().SapperDesc.SetMineTime = kLayTicks;
        RunUntilEnded(*laying, 200);
        EXPECT_EQ(laying->GetState(), State::Done);
        ASSERT_EQ(Laid().size(), 1u);
        driver_.Step();
        EXPECT_TRUE(MarkedAt(kept));

        // Sent into the mine's cell (by the corner), a laying moves off it; called off, it
        // leaves the mine's mark.
        going->Armament.Ammo2 = 1;
        // He has just used up his one mine. The new one is written into the field directly, so
        // what he is able to do has to be worked out again.
        going->UpdateFireAbility();
        // The point asked for lies 19.5 from the middle of its cell on both axes, so another 0.5
        // leads to the corner at 20, where four cells meet.
        const math::vec3 corner = point + math::vec3(0.5f, 0.0f, 0.5f);
        // Half a unit from the corner, towards the cell of the mine. With the mine east and south
        // of the corner that is +0.5 in x and -0.5 in z. The assert below confirms that it is the
        // right cell out of the four.
        const math::vec3 byTheMine(corner.x + (kept.x < corner.x ? -0.5f : 0.5f), 0.0f,
                                   corner.z + (kept.z < corner.z ? -0.5f : 0.5f));
        ASSERT_EQ(cellOf(byTheMine), cellOf(kept));
        const GameObjectCommandPtr again = Give<objects::MineCommand>(*going, 26, byTheMine);
        driver_.Step();
        ASSERT_NE(cellOf(going->MinePoint), cellOf(kept));
        const math::vec3 moved = going->MinePoint;
        ASSERT_TRUE(MarkedAt(moved));
        // The laying was asked for the mine's cell but took another. Called off, it must free the
        // cell it took and not the one it was asked for.
        again->MarkInterrupted();
        driver_.Step();
        EXPECT_FALSE(MarkedAt(moved));
        EXPECT_TRUE(MarkedAt(kept)) << "under the mine";
        EXPECT_EQ(again->GetState(), State::Done);

        // These mines were made by the sappers and not by the test, so the list is the one place
        // to find them for removal.
        for (const auto& mine : Laid())
            Remove(mine);
        Laid().clear();
        Remove(going);
        if (!c.killed) Remove(ending);
    }
}

// Two mines in one cell: the one that goes off, dies or a sapper clears leaves the cell's mark
// to the other, whichever of the two the tick takes first, and after it has left the map.
TEST_F(SoldierMines, ACellKeepsItsMarkWhileAMineStillLiesInIt) {
    // Three ways for a mine to go, each tried on the first and on the second made. Which of the
    // two the tick handles first could otherwise hide a mark wiped too late or too early.
    enum class Leave { GoesOff, Dies, Cleared };
    struct Case {
        const char* name;
        Leave leave;
        bool firstLeaves; // else the second made
    };
    const Case cases[] = {{"the first goes off", Leave::GoesOff, true},
                          {"the second goes off", Leave::GoesOff, false},
                          {"the first dies", Leave::Dies, true},
                          {"the second dies", Leave::Dies, false},
                          {"the first cleared", Leave::Cleared, true},
                          {"the second cleared", Leave::Cleared, false}};
    SapperDesc().SapperDesc.DisarmChance.TankDisarmChance = 1.0f;
    int column = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case in a cell of its own, away from the blasts of the others.
        const math::vec3 here = CellPoint(column % kDimension, 1 + 2 * (column / kDimension));
        ++column;
        const auto first = MineAt(here, owner_);
        // Four apart and near the middle of a cell that reaches 20 to each side, so both mines
        // mark the same cell.
        const auto second = MineAt(here + math::vec3(4.0f, 0.0f, 0.0f), owner_);
        driver_.Step();
        ASSERT_TRUE(MarkedAt(here));
        const auto& leaving = c.firstLeaves ? first : second;
        const auto& staying = c.firstLeaves ? second : first;
        boost::intrusive_ptr<Soldier> sapper;
        switch (c.leave) {
            case Leave::GoesOff:
                leaving->Explode();
                driver_.Step();
                break;
            case Leave::Dies:
                leaving->Die(objects::GameObject::Remains::With);
                driver_.Step();
                break;
            case Leave::Cleared: {
                sapper = Sapper(leaving->GetPosition() + math::vec3(0.0f, 0.0f, -1.0f));
                // Only the mine that is to go is made known, which keeps the sapper from choosing
                // the other one.
                owner_->AddKnownMine(leaving.get());
                Give<objects::DemineCommand>(*sapper, 28);
                // Up to the tick the mine is cleared in.
                for (int tick = 0; tick < 100 && !leaving->IsDyingOrDead(); ++tick)
                    driver_.Step();
                break;
            }
        }
        ASSERT_TRUE(leaving->IsDyingOrDead());
        // Looked at twice: in the tick of the death, when the mark might be wiped at once, and 30
        // ticks later, when the dead mine has left the map.
        EXPECT_TRUE(MarkedAt(here)) << "the tick it leaves";
        driver_.Run(30);
        ASSERT_FALSE(staying->IsDyingOrDead());
        EXPECT_TRUE(MarkedAt(here)) << "gone from the map";
        Remove(staying);
        if (sapper) Remove(sapper);
    }
}

// A clearing called off while the sapper kneels over his mine gets him up, whether an order
// comes after it or not; the mine is let go for others.
TEST_F(SoldierMines, AClearingCalledOffOnHisKneesGetsHimUp) {
    SapperDesc().SapperDesc.MineScanTime = 1000; // never done meanwhile
    // The two ends differ in what follows: a script's stop is itself an order in the queue, while
    // after a bare interruption the queue holds nothing that could get him up.
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "stopped by a script" : "no order after it");
        const math::vec3 here = CellPoint(stopped ? 2 : 3, 2);
        const auto sapper = Sapper(here);
        const auto mine = MineAt(here + math::vec3(0.5f, 0.0f, 0.0f), enemy_);
        owner_->AddKnownMine(mine.get());
        const GameObjectCommandPtr clear = Give<objects::DemineCommand>(*sapper, 28);
        // Stops as soon as the disarming has started, with at most ten ticks for it. The assert
        // after it catches a sapper who never knelt down.
        for (int tick = 0; tick < 10 && !sapper->DisarmingStarted; ++tick)
            driver_.Step();
        ASSERT_EQ(sapper->ActionState, Soldier::SAS_Mine);
        if (stopped) {
            GameObjectCommandPtr(new objects::CancelCommand(7, {}, objects::order_types::kScript))
                ->Add(*sapper, objects::AddMode::Replace);
        } else {
            clear->MarkInterrupted();
        }
        driver_.Step();
        EXPECT_EQ(clear->GetState(), State::Done);
        EXPECT_FALSE(mine->Claimed);
        driver_.Run(30);
        EXPECT_EQ(sapper->ActionState, Soldier::SAS_Idle) << "on his feet";
        EXPECT_FALSE(sapper->DisarmingStarted);
        EXPECT_FALSE(mine->IsDyingOrDead());
        owner_->RemoveKnownMine(mine.get());
        Remove(mine);
        Remove(sapper);
    }
}

// A sapper at his work, on his way or on his knees, whom a holder takes in: a truck fetches him
// onto a seat where he rides unseen, or onto one where he lives and his orders run, or a house
// takes him into its garrison. His laying or clearing ends there: the cell his laying marked and
// the mine his clearing claimed are free for another sapper, he is neither kneeling nor walking,
// nothing is laid or cleared while he rides, and put out again he does not walk on to the old
// point.
TEST_F(SoldierMines, ASapperTakenInAtHisWorkEndsItAndLetsGoOfWhatItHeld) {
    enum class Work { Laying, Clearing };
    // The two seats differ in the Locator of the desc, -1 for the hidden one and 0 for the other.
    // On the second the rider's orders run on, so there the work has to be ended and not just left
    // standing.
    enum class Into { HiddenSeat, LivingSeat, Garrison };
    struct Case {
        const char* name;
        Work work;
        bool kneeling;
        Into into;
    };
    const Case cases[] = {
        {"laying on his knees, fetched onto a hidden seat", Work::Laying, true, Into::HiddenSeat},
        {"laying on his knees, fetched onto a seat where he lives", Work::Laying, true,
         Into::LivingSeat},
        {"laying on his way, fetched onto a seat where he lives", Work::Laying, false,
         Into::LivingSeat},
        {"laying on his way, taken into a garrison", Work::Laying, false, Into::Garrison},
        {"clearing on his knees, fetched onto a hidden seat", Work::Clearing, true,
         Into::HiddenSeat},
        {"clearing on his knees, taken into a garrison", Work::Clearing, true, Into::Garrison},
        {"clearing on his way, fetched onto a seat where he lives", Work::Clearing, false,
         Into::LivingSeat},
    };
    boost::intrusive_ptr<objects::HouseDesc> hut(new objects::HouseDesc);
    hut->Health = 500.0f;
    hut->Garrison = 2;
    world_.WriteDesc(kHut, hut);
    // Never laid nor cleared meanwhile.
    SapperDesc().SapperDesc.SetMineTime = 1000;
    SapperDesc().SapperDesc.MineScanTime = 1000;
    objects::VehicleDesc& truckDesc = unit_testing::UnitWorld::TruckDesc();
    int column = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set for each case before its vehicle is placed. The desc is shared, so the value of the
        // case before would otherwise stay.
        truckDesc.PassengersDescriptors[0].Locator = c.into == Into::LivingSeat ? 0 : -1;
        // Each case in the middle of a cell of its own.
        const math::vec3 point = CellPoint(column % kDimension, 1 + column / kDimension);
        ++column;
        // As in the test of the layings that end: 0.5 away he kneels, 15 away he is still on his
        // way.
        const math::vec3 start = point + math::vec3(0.0f, 0.0f, c.kneeling ? 0.5f : -15.0f);
        const auto sapper = Sapper(start);
        sapper->Armament.Ammo2 = 1;
        boost::intrusive_ptr<Mine> mine;
        GameObjectCommandPtr work;
        if (c.work == Work::Laying) {
            work = Give<objects::MineCommand>(*sapper, 26, point);
            driver_.Run(3);
            ASSERT_TRUE(MarkedAt(point));
        } else {
            mine = MineAt(point, owner_);
            owner_->AddKnownMine(mine.get());
            work = Give<objects::DemineCommand>(*sapper, 28);
            // Kneeling once his disarming has begun; on his way once the mine is his.
            const auto atWork = [&] {
                // The two fields are set at different times: the claim comes with the choice of
                // the mine, the disarming only once he has reached it. Waiting for the wrong one
                // would catch him in the other state.
                return c.kneeling ? sapper->DisarmingStarted != 0 : mine->Claimed != 0;
            };
            for (int tick = 0; tick < 10 && !atWork(); ++tick)
                driver_.Step();
            ASSERT_TRUE(mine->Claimed);
        }
        ASSERT_EQ(work->GetState(), State::Running);
        ASSERT_EQ(sapper->ActionState == Soldier::SAS_Mine, c.kneeling);
        ASSERT_EQ((sapper->MovingFlags & objects::moving_flags::kMoving) != 0, !c.kneeling);

        // The holder is put down near where he is now and not near where he started, since a
        // walking sapper has moved in the meantime.
        const math::vec3 at = sapper->GetPosition();
        objects::GameObjectPtr holder;
        if (c.into == Into::Garrison) {
            const auto house =
                Place<objects::House>(at + math::vec3(0.0f, 0.0f, -6.0f), 0.0f, kHut);
            house->SetPlayer(owner_);
            house->AddToGarrison(sapper);
            sapper->EnterContainer(house->CurrentState().Transformation.GetMatrix(), house);
            holder = house;
        } else {
            const auto truck = Tank(at + math::vec3(2.0f, 0.0f, 0.0f));
            // The truck takes him in by an order of its own, and he is given none. His work must
            // end although nothing in his own queue asks for it.
            const GameObjectCommandPtr load(new objects::LoadCommand(
                23, {objects::GameObjectPtr(sapper)}, objects::order_types::kScript));
            load->Add(*truck, objects::AddMode::Append);
            RunUntilEnded(*load, 30);
            ASSERT_EQ(load->GetState(), State::Done);
            holder = truck;
        }
        ASSERT_EQ(sapper->GetHolder(), holder);
        // Checked with no further tick in between, so the work has to end in the act of taking him
        // in and not when his orders run next.
        EXPECT_EQ(work->GetState(), State::Done) << "the work ends as he is taken in";
        EXPECT_NE(sapper->ActionState, Soldier::SAS_Mine);
        EXPECT_FALSE(sapper->MovingFlags & objects::moving_flags::kMoving);
        if (c.work == Work::Laying) {
            EXPECT_FALSE(MarkedAt(point)) << "no mine comes there";
        } else {
            EXPECT_FALSE(mine->Claimed) << "let go for other sappers";
            EXPECT_EQ(sapper->TargetMine, objects::GetNullGameObject());
            EXPECT_FALSE(sapper->DisarmingStarted);
        }

        // Forty ticks of riding, in which an order that was merely put aside would show itself by
        // a laid or cleared mine or by his climbing out.
        driver_.Run(40);
        EXPECT_EQ(sapper->GetHolder(), holder) << "he rides on";
        EXPECT_TRUE(Laid().empty());
        if (mine) { EXPECT_FALSE(mine->IsDyingOrDead()); }
        // The cell or the mine is free for the next sapper.
        const auto next = Sapper(point + math::vec3(0.0f, 0.0f, 10.0f));
        next->Armament.Ammo2 = 1;
        if (c.work == Work::Laying) {
            Give<objects::MineCommand>(*next, 26, point);
            driver_.Step();
            EXPECT_EQ(next->MinePoint, point);
        } else {
            Give<objects::DemineCommand>(*next, 28);
            driver_.Run(2);
            EXPECT_EQ(next->TargetMine, objects::GameObjectPtr(mine));
        }
        // His queue is emptied by hand and the order not ended, so his walk and his claim on the
        // mine are undone by hand as well. This keeps him from taking part in the rest of the
        // case.
        next->MicroAICommands.clear();
        next->StopMovingAndNotify();
        if (mine) mine->Claimed = 0;

        // Put out again, he walks to no old point.
        const GameObjectCommandPtr unload(
            new objects::UnloadAllCommand(25, {}, objects::order_types::kScript));
        // Given to the holder, and the same order serves for a truck and for a house.
        unload->Add(*holder, objects::AddMode::Append);
        RunUntilEnded(*unload, 20);
        ASSERT_EQ(unload->GetState(), State::Done);
        ASSERT_FALSE(sapper->GetHolder());
        driver_.Run(60);
        // Sixty ticks would be time to get to the old point and kneel there. More than 4 away, he
        // has neither walked to it nor been put out on top of it.
        EXPECT_GT((sapper->GetPosition() - point).Length(), 4.0f);
        EXPECT_TRUE(Laid().empty());

        if (mine) {
            owner_->RemoveKnownMine(mine.get());
            Remove(mine);
        }
        for (const objects::GameObjectPtr& object :
             std::vector<objects::GameObjectPtr>{next, sapper, holder})
            Remove(object);
    }
}

// A clearing as a load leaves it (its mine, its progress and the side's known mines not kept)
// goes on with the mine the sapper knelt over or walked to, cleared afresh from within reach;
// with no mine there it fails, and he is on his feet.
TEST_F(SoldierMines, AClearingLoadedMidwayGoesOnWithItsMineOrFails) {
    // MineGone starts from a kneeling sapper as well; the mine is taken away only after the loaded
    // state has been made.
    enum class At { Kneeling, Walking, MineGone };
    struct Case {
        const char* name;
        At at;
        State end;
    };
    const Case cases[] = {{"kneeling over the mine", At::Kneeling, State::Done},
                          {"walking to the mine", At::Walking, State::Done},
                          {"the mine gone", At::MineGone, State::Failed}};
    SapperDesc().SapperDesc.DisarmChance.TankDisarmChance = 1.0f;
    int column = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const math::vec3 here = CellPoint(++column, 2);
        const bool walking = c.at == At::Walking;
        const auto sapper = Sapper(here + math::vec3(0.0f, 0.0f, walking ? -15.0f : 0.0f));
        const auto mine = MineAt(here + math::vec3(0.5f, 0.0f, 0.0f), enemy_);
        owner_->AddKnownMine(mine.get());
        const GameObjectCommandPtr clear = Give<objects::DemineCommand>(*sapper, 28);
        // A walking sapper is driven for the full ten ticks. A kneeling one stops earlier, as soon
        // as the disarming has begun.
        for (int tick = 0; tick < 10 && (walking || !sapper->DisarmingStarted); ++tick)
            driver_.Step();
        ASSERT_EQ(sapper->ActionState == Soldier::SAS_Mine, !walking);
        ASSERT_EQ(sapper->MovingFlags & objects::moving_flags::kMoving ? 1 : 0, walking ? 1 : 0);
        // What a load leaves of it.
        sapper->ClearingBegun = 0;
        // These fields are reset while the order stays Running and the sapper keeps his place and
        // stance. From those alone the clearing has to find its mine again.
        sapper->DisarmingStarted = 0;
        sapper->TargetMine = objects::GetNullGameObject();
        mine->Claimed = 0;
        owner_->RemoveKnownMine(mine.get());
        if (c.at == At::MineGone) mine->Disappear();

        float clearedAt = -1.0f;
        int ticks = 0;
        for (; ticks < 100 && clear->GetState() == State::Running; ++ticks) {
            driver_.Step();
            // A mine made to disappear counts as dead from the start, so that case is left out and
            // its distance stays at -1.
            if (clearedAt < 0.0f && mine->IsDyingOrDead() && c.at != At::MineGone)
                clearedAt = (mine->GetPosition() - sapper->GetPosition()).Length();
        }
        EXPECT_EQ(clear->GetState(), c.end);
        if (c.end == State::Done) {
            // At least the 20 ticks of a whole scan. Fewer would mean that progress from before
            // the load had been counted.
            EXPECT_GE(ticks, kScanTicks) << "disarmed with a fresh countdown";
            EXPECT_GE(clearedAt, 0.0f) << "cleared";
            EXPECT_LT(clearedAt, SapperDesc().DistanceToDestination + math::EPSILON);
        }
        EXPECT_NE(sapper->ActionState, Soldier::SAS_Mine) << "on his feet";
        EXPECT_EQ(sapper->TargetMine, objects::GetNullGameObject());
        EXPECT_FALSE(Knows(mine));
        if (!mine->IsDyingOrDead()) Remove(mine);
        Remove(sapper);
    }
}

TEST_F(SoldierMines, BinocularsByOrderInAndOutsideABuilding) {
    const math::vec3 here = CellPoint(2, 2);
    struct Case {
        const char* name;
        bool inBuilding;
    };
    const Case cases[] = {{"outside: turns first", false}, {"in a building: at once", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto observer = Sapper(here, kObserver);
        boost::intrusive_ptr<SwBuilding> building;
        if (c.inBuilding) {
            building = PlaceThing<SwBuilding>(here);
            // He is given the building as his container directly, with no seat or garrison list.
            // That is all the order needs to treat him as inside.
            observer->SetContainer(building);
        }
        const GameObjectCommandPtr look = Give<objects::BinocularViewCommand>(
            *observer, 35, here + math::vec3(0.0f, 0.0f, 30.0f));
        if (c.inBuilding) {
            // The building's garrison lives with the building: the order is run by hand.
            look->Execute(*observer);
        } else {
            // More than one tick, since outside he first has to turn towards the point. In the
            // building a single run of the order is enough.
            EXPECT_GT(RunUntilEnded(*look, 60), 1);
        }
        EXPECT_EQ(look->GetState(), State::Done);
        EXPECT_EQ(observer->ActionState, Soldier::SAS_Binocular);
        EXPECT_TRUE(observer->BinocularVisibility);
        // Taken out of the container before either is removed, so that he does not leave the map
        // as a member of a building that goes next.
        observer->SetContainer(nullptr);
        Remove(observer);
        if (building) Remove(building);
    }
    // His desc sets no binocular distance. Like other missing abilities on a soldier, it ends the
    // order as Done and does not fail it.
    const auto rifleman = Trooper(here);
    const GameObjectCommandPtr none = Give<objects::BinocularViewCommand>(*rifleman, 35, here);
    driver_.Step();
    EXPECT_EQ(none->GetState(), State::Done) << "without binoculars it only ends";
}

// Each row sets the whole state the check looks at and calls it once by hand, so the rows do not
// depend on each other or on ticks.
TEST_F(SoldierMines, WatchingIsCheckedPeriodically) {
    const math::vec3 here = CellPoint(2, 2);
    struct Case {
        const char* name;
        std::int32_t state;
        std::int32_t behaviour;
        std::int32_t friends;
        std::int32_t enemies;
        std::int32_t after;
    };
    // A watch by order lasts under behaviour 1, and under behaviour 2 as long as friends are
    // around. One begun on his own ends at the next check even among friends. From idle a watch
    // begins with friends near and no enemy; the row with one of each stays idle.
    const Case cases[] = {
        {"by order, aggressive", Soldier::SAS_Binocular, 1, 0, 0, Soldier::SAS_Binocular},
        {"by order, among friends", Soldier::SAS_Binocular, 2, 1, 0, Soldier::SAS_Binocular},
        {"by order, alone", Soldier::SAS_Binocular, 2, 0, 0, Soldier::SAS_Idle},
        {"on its own: ended", Soldier::SAS_AutoBinocular, 2, 1, 0, Soldier::SAS_Idle},
        {"idle among friends", Soldier::SAS_Idle, 2, 1, 0, Soldier::SAS_AutoBinocular},
        {"idle, an enemy around", Soldier::SAS_Idle, 2, 1, 1, Soldier::SAS_Idle},
        {"idle and alone", Soldier::SAS_Idle, 2, 0, 0, Soldier::SAS_Idle}};
    const auto observer = Sapper(here, kObserver);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        observer->SetActionState(c.state);
        observer->MicroAIBehaviour = c.behaviour;
        observer->HouseFriends = c.friends;
        observer->HouseEnemies = c.enemies;
        // With the timeout at 0 the check is due in this very call. Otherwise the call could pass
        // without looking at anything.
        observer->CheckGroupMAITimeout = 0;
        observer->RecruitCrew();
        EXPECT_EQ(observer->ActionState, c.after);
    }
    // Begun on its own among friends, then ended at the next check.
    observer->HouseFriends = 1;
    // Goes on from the last row, idle under behaviour 2 with no enemy, so the friend just added is
    // the one thing that changed.
    observer->RecruitCrew();
    EXPECT_EQ(observer->ActionState, Soldier::SAS_AutoBinocular);
    EXPECT_TRUE(observer->BinocularVisibility);
    // The second check ends the watch and has to switch BinocularVisibility off with it, and not
    // the action state alone.
    observer->RecruitCrew();
    EXPECT_EQ(observer->ActionState, Soldier::SAS_Idle);
    EXPECT_FALSE(observer->BinocularVisibility) << "the normal view is back";
}

} // namespace
