// The attack orders driven tick by tick: on an object burst after burst or once, following a
// target out of range, on a place, and the refusals.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Common/BaseComponents/Debug/LogCapture.h"
#include "Common/Engine/Sound/SoundManager.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "MicroAIWorld.h"

namespace {

using microai_testing::PwVehicle;
using objects::GameObjectCommand;
using objects::GameObjectCommandPtr;
using State = objects::GameObjectCommand::State;
namespace mf = objects::microai_flags;
namespace ff = objects::fire_flags;

// A test queues an order on a unit, steps the driver, and reads the order's state and the unit's
// choice of gun. An order does nothing until the next step, so each test steps at least once
// between giving an order and looking at it. The voices go through the one sound manager of the
// process, which is why the fixture cleans up after itself.
class AttackOrders : public microai_testing::MicroAIWorld {
protected:
    using Voice = objects::UnitDesc::AcknowledgeSound::Voice;

    // Both sides see the whole map.
    AttackOrders() { map_.GetVisibilityMap().Resize(); }
    ~AttackOrders() override {
        // A negative volume means that Say was never called, so the sound manager was not touched
        // and nothing has to be put back.
        if (voiceVolume_ < 0.0f) return;
        SoundManager& sounds = SoundManager::Instance();
        sounds.Reset(SoundManager::ResetScope::Everything);
        sounds.SetVolumeFactor(SoundManager::VoiceVolume, voiceVolume_);
    }

    // The own side's trucks, of the current player, say the voice as the scheme
    // "germany.<name>" (no variant is needed to queue a voice); nothing is queued yet.
    void Say(Voice voice, const std::wstring& name) {
        SoundManager& sounds = SoundManager::Instance();
        unit_testing::UnitWorld::TruckDesc().Acknowledges.Sounds[voice] = name;
        SoundScheme scheme;
        scheme.name = L"germany." + name;
        sounds.AddScheme(scheme);
        // Kept on the first call only. A second Say in the same test would otherwise store the 1.0
        // set below as the volume to go back to.
        if (voiceVolume_ < 0.0f) voiceVolume_ = sounds.GetVolumeFactor(SoundManager::VoiceVolume);
        sounds.SetVolumeFactor(SoundManager::VoiceVolume, 1.0f);
        // Drops requests from before, so that TakeVoices sees only what the test itself causes.
        sounds.Reset(SoundManager::ResetScope::Everything);
        // The country and the prefix "germany." of the scheme belong together: with another
        // country the unit would look for its voice under another name.
        own_->Country = 1;
        object_testing::ObjectWorld::MakeCurrent(own_);
    }
    // The schemes of the voices queued since the last look, and by whom.
    std::vector<std::pair<std::wstring, const sound::SoundEmitter*>> TakeVoices() {
        // Reading also empties the queue, so each call gives only the voices since the one before.
        // The emitters are plain pointers, meant for comparing with a unit that the test still
        // holds.
        SoundManager& sounds = SoundManager::Instance();
        std::vector<std::pair<std::wstring, const sound::SoundEmitter*>> voices;
        for (const SoundRequest& request : sounds.GetPendingRequests())
            voices.emplace_back(sounds.GetScheme(request.scheme).name, request.object.get());
        sounds.Reset(SoundManager::ResetScope::Everything);
        return voices;
    }

    // The order replaces whatever the unit had queued. The test keeps the returned pointer to read
    // the state even after the unit has finished with the order. The origin tells a player's order
    // from a script's, and the two end differently.
    GameObjectCommandPtr AttackObject(objects::Unit& unit, const objects::GameObjectPtr& target,
                                      std::int32_t origin) {
        GameObjectCommandPtr order(
            new objects::AttackObjectCommand(15, {target, math::vec3::ZERO}, origin));
        order->Add(unit, objects::AddMode::Replace);
        return order;
    }
    GameObjectCommandPtr AttackPlace(objects::Unit& unit, const math::vec3& point,
                                     std::int32_t origin) {
        GameObjectCommandPtr order(new objects::AttackPlaceCommand(16, {point}, origin));
        order->Add(unit, objects::AddMode::Replace);
        return order;
    }
    // The object jumps at once, but its current state takes the new place only on the next tick,
    // so a step is needed before an order can see it there.
    static void MoveTo(objects::GameObject& object, const math::vec3& point) {
        math::mat4x4 place;
        place.SetTranslation(point);
        object.SetTransform(place);
    }
    // A player's attack on an enemy beyond the guns' reach, one tick under way.
    struct FarAttack {
        boost::intrusive_ptr<PwVehicle> tank;
        boost::intrusive_ptr<PwVehicle> target;
        GameObjectCommandPtr order;
    };
    // The first step settles both units in the world before the order is given, the second one
    // starts it. Tests take the result apart by the order of the members: tank, target, order.
    FarAttack AttackFarTarget() {
        FarAttack attack{Tank(CellPoint(0, 0)), Enemy(CellPoint(0, 0) + math::vec3(150, 0, 0)),
                         nullptr};
        driver_.Step();
        attack.order = AttackObject(*attack.tank, attack.target, objects::order_types::kInterface);
        driver_.Step();
        return attack;
    }
    // The unit's bursts over the ticks: the ammunition of the turret gun spent.
    std::int32_t ShotsOver(objects::Unit& unit, std::int32_t ticks) {
        // Counts by ammunition, so it is right only while nothing refills the unit during the run.
        const std::int32_t before = unit.Armament.Ammo1;
        driver_.Run(ticks);
        return before - unit.Armament.Ammo1;
    }

    // The volume to go back to, or -1 as long as Say has not changed it.
    float voiceVolume_ = -1.0f;
};

TEST_F(AttackOrders, ThePlayersAttackGoesOnBurstAfterBurstTheAIsEndsAfterOne) {
    struct Case {
        const char* name;
        std::int32_t origin;
        bool keepsAttacking;
    };
    // The same attack with two origins. Over 60 ticks the player's order fires more than once and
    // is still running, while the script's fires exactly once and has ended.
    const Case cases[] = {
        {"the player's order", objects::order_types::kInterface, true},
        {"the AI's order", objects::order_types::kScript, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tank = Tank(CellPoint(1, 1));
        tank->FiringBehaviour = 1; // no fire of its own
        auto target = Enemy(CellPoint(1, 1) + math::vec3(50, 0, 0));
        // The step lets both sides' places and owners take effect before the order is judged.
        driver_.Step();
        const GameObjectCommandPtr order = AttackObject(*tank, target, c.origin);
        driver_.Step();
        ASSERT_EQ(order->GetState(), State::Running);
        EXPECT_EQ(tank->MicroAIState, objects::Unit::MAS_AttackObject);
        EXPECT_EQ(tank->GunIndex, 0);
        EXPECT_TRUE(tank->FireFlags & ff::kGunChosen);
        const std::int32_t shots = ShotsOver(*tank, 60);
        EXPECT_EQ(order->GetState() == State::Running, c.keepsAttacking);
        if (c.keepsAttacking)
            EXPECT_GT(shots, 1);
        else
            EXPECT_EQ(shots, 1);
        // The target turned friend: the player's order ends too.
        target->SetPlayer(own_);
        // The script's order was done before and must stay so; for the player's this is the only
        // way it ends here.
        driver_.Step();
        EXPECT_EQ(order->GetState(), State::Done);
        EXPECT_EQ(tank->MicroAIState, objects::Unit::MAS_Free);
        // Both leave the map, so that the next round's tank has no old target or neighbour in its
        // way.
        Remove(target);
        Remove(tank);
    }
}

TEST_F(AttackOrders, AnAttackThatCannotStartFails) {
    struct Case {
        const char* name;
        std::function<void(PwVehicle& tank, PwVehicle& target)> setUp;
    };
    // Each case spoils one condition of an attack that would otherwise start: the target's side,
    // its visibility or the ammunition.
    const Case cases[] = {
        {"a friend", [this](PwVehicle&, PwVehicle& target) { target.SetPlayer(own_); }},
        {"out of sight",
         [](PwVehicle&, PwVehicle& target) {
             MoveTo(target, {5000.0f, 0.0f, 5000.0f});
         }},
        {"no ammunition",
         [](PwVehicle& tank, PwVehicle&) {
             // Both stocks have to be empty, or the other gun could still take the order. The
             // fields are written directly, so the unit is told of the change by hand.
             tank.Armament.Ammo1 = tank.Armament.Ammo2 = 0;
             tank.OnAmmoChanged();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tank = Tank(CellPoint(1, 1));
        auto target = Enemy(CellPoint(1, 1) + math::vec3(50, 0, 0));
        // Done before the step, so that a target that was moved away is already there in its
        // current state when the order is tried.
        c.setUp(*tank, *target);
        driver_.Step();
        const GameObjectCommandPtr order =
            AttackObject(*tank, target, objects::order_types::kScript);
        driver_.Step();
        // The order fails on its first tick, and the unit is free again instead of staying in the
        // attack state.
        EXPECT_EQ(order->GetState(), State::Failed);
        EXPECT_EQ(tank->MicroAIState, objects::Unit::MAS_Free);
        Remove(target);
        Remove(tank);
    }
}

TEST_F(AttackOrders, OnlyThePlayersOwnFailedOrderAnswersWithTheDescsVoice) {
    // Once is enough for all the cases, since the voice is set in the desc that the tanks share.
    Say(Voice::InvalidTarget, L"bad_target");
    struct Case {
        const char* name;
        std::int32_t origin;
        bool ownedByCurrent;
        bool voiced;
    };
    // The order fails in all three cases. A voice needs both the player's origin and a unit of the
    // current player, so taking away either one gives silence.
    const Case cases[] = {
        {"the player's order", objects::order_types::kInterface, true, true},
        {"a script's order", objects::order_types::kScript, true, false},
        {"a unit of another player", objects::order_types::kInterface, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Throws away what the round before may have left queued.
        TakeVoices();
        auto tank = Tank(CellPoint(1, 1), 0.0f, c.ownedByCurrent);
        auto target = Enemy(CellPoint(1, 1) + math::vec3(50, 0, 0));
        MoveTo(*target, {5000.0f, 0.0f, 5000.0f}); // out of sight
        driver_.Step();
        const GameObjectCommandPtr order = AttackObject(*tank, target, c.origin);
        driver_.Step();
        EXPECT_EQ(order->GetState(), State::Failed);
        const auto voices = TakeVoices();
        if (c.voiced) {
            // Asserted and not only expected, because the next lines read the first element.
            ASSERT_EQ(voices.size(), 1u);
            EXPECT_EQ(voices[0].first, L"germany.bad_target");
            EXPECT_EQ(voices[0].second, tank.get());
        } else {
            EXPECT_TRUE(voices.empty());
        }
        Remove(target);
        Remove(tank);
    }
}

// The distance to follow at may lie below the approach range by 4 at most and never above it. With
// an approach range of 100, for example, anything from 96 to 100 passes.
TEST_F(AttackOrders, ATargetOutOfRangeIsFollowedAtTheRangeLessUpToFour) {
    auto [tank, target, order] = AttackFarTarget();
    ASSERT_EQ(order->GetState(), State::Running);
    EXPECT_EQ(tank->GetFollowUnitRef().get(), target.get());
    // No gun is fixed while the target is out of reach; the choice is made again once the tank has
    // come closer.
    EXPECT_FALSE(tank->FireFlags & ff::kGunChosen);
    EXPECT_LE(tank->FollowDistance, tank->ApproachRange);
    EXPECT_GE(tank->FollowDistance, tank->ApproachRange - 4.0f);
    EXPECT_GT(tank->ApproachRange, 0.0f);
}

TEST_F(AttackOrders, AFailedFollowOfAUnitThatCannotMoveIsImmobilized) {
    auto [tank, target, order] = AttackFarTarget();
    ASSERT_EQ(order->GetState(), State::Running);
    // The two flags stand for a follow that has failed on a unit that is held, so the test need
    // not drive the tank into such a spot.
    tank->MovingFlags |= objects::moving_flags::kHeld;
    tank->MicroAIFlags |= mf::kMoveFailed;
    driver_.Step();
    EXPECT_EQ(order->GetState(), State::Failed);
    // A failed attack also lets go of the gun: -1 means none is chosen.
    EXPECT_EQ(tank->GunIndex, -1);
}

TEST_F(AttackOrders, TheRecheckAfterClosingInAnswersOutOfAmmoForADeadZone) {
    Say(Voice::OutOfAmmo, L"no_ammo");
    auto [tank, target, order] = AttackFarTarget();
    ASSERT_EQ(order->GetState(), State::Running);
    // Empties the queue after the start, so that the one voice found below belongs to the second
    // check of the guns.
    TakeVoices();
    // Closer than every dead zone: the first choice would say "too close".
    MoveTo(*target, tank->GetPosition() + math::vec3(3, 0, 0));
    // The target's new place reaches its current state on the next tick.
    driver_.Run(2);
    EXPECT_EQ(order->GetState(), State::Failed);
    const auto voices = TakeVoices();
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_EQ(voices[0].first, L"germany.no_ammo");
    EXPECT_EQ(voices[0].second, tank.get());
}

TEST_F(AttackOrders, ARecheckFindingNoGunWorthFiringFailsInsteadOfWaitingForever) {
    auto [tank, target, order] = AttackFarTarget();
    ASSERT_EQ(order->GetState(), State::Running);
    // Within reach now, but no gun is worth firing at the target any more.
    Guns().PriorityTable.assign(objects::ArmamentDesc::PriorityRows, {0.0f, 0.0f});
    // The target comes to 40 from the tank, well inside reach, so distance can no longer be the
    // reason for the failure.
    MoveTo(*target, tank->GetPosition() + math::vec3(40, 0, 0));
    driver_.Run(3);
    EXPECT_EQ(order->GetState(), State::Failed);
    EXPECT_EQ(tank->GunIndex, -1);
}

// A move order pushed in front of a running attack takes its follow away; once it ends, the
// attack takes the unit again: it follows the target anew where it can drive, and fails where
// it has run dry out of reach instead of waiting for good.
TEST_F(AttackOrders, AnAttackGoesOnAfterAnOrderPushedInFrontOfItEnds) {
    struct Case {
        const char* name;
        float fuel;
        bool followsAgain;
    };
    const Case cases[] = {
        {"fuel left", 100.0f, true},
        {"run dry", 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto [tank, target, order] = AttackFarTarget();
        ASSERT_EQ(order->GetState(), State::Running);
        ASSERT_EQ(tank->GetFollowUnitRef().get(), target.get());
        // The move leads to where the tank already stands, so it ends soon and the tank is still
        // out of reach of the target afterwards.
        const GameObjectCommandPtr here(new objects::ChangeDislocationCommand(
            11, {tank->GetPosition(), 0.0f}, objects::order_types::kUnitLogic));
        here->Add(*tank, objects::AddMode::PushFront);
        // The fuel is set after the attack has started to follow, since a dry tank could not have
        // begun to.
        tank->SetFuel(c.fuel);
        std::int32_t ticks = 0;
        // Either end will do: a tank without fuel may well fail the move instead of finishing it.
        const auto ended = [&] {
            return here->GetState() == State::Done || here->GetState() == State::Failed;
        };
        // The limit keeps the test from hanging if the order never ends; the assert after the loop
        // tells the two ways out apart.
        while (ticks < 400 && !ended()) {
            driver_.Step();
            ++ticks;
        }
        ASSERT_TRUE(ended());
        // Gives the attack a few ticks to become the front order again and to decide between
        // following and failing.
        driver_.Run(3);
        if (c.followsAgain) {
            EXPECT_EQ(order->GetState(), State::Running);
            EXPECT_EQ(tank->GetFollowUnitRef().get(), target.get());
            EXPECT_EQ(tank->MicroAIState, objects::Unit::MAS_AttackObject);
        } else {
            EXPECT_EQ(order->GetState(), State::Failed);
            EXPECT_EQ(tank->GunIndex, -1);
        }
        Remove(target);
        Remove(tank);
    }
}

TEST_F(AttackOrders, AMoveHeldByTheAimOfAnAttackPushedInFrontGoesOnOnceTheAttackEnds) {
    auto tank = Tank(CellPoint(1, 1));
    tank->FiringBehaviour = 1; // no fire of its own
    auto target = Enemy(CellPoint(1, 1) + math::vec3(50, 0, 0));
    driver_.Step();
    // The move goes along z and the target lies along x, so driving does not bring the tank nearer
    // to the target.
    const GameObjectCommandPtr move(new objects::ChangeDislocationCommand(
        11, {CellPoint(1, 1) + math::vec3(0, 0, 10), 0.0f}, objects::order_types::kScript));
    move->Add(*tank, objects::AddMode::Replace);
    driver_.Step();
    ASSERT_EQ(move->GetState(), State::Running);
    const GameObjectCommandPtr attack(new objects::AttackObjectCommand(
        15, {target, math::vec3::ZERO}, objects::order_types::kInterface));
    // The move stays in the queue behind the attack and has to be taken up again later.
    attack->Add(*tank, objects::AddMode::PushFront);
    std::int32_t ticks = 0;
    // Waits for the moment when the gun holds the tank still to aim. The assert after the loop
    // makes sure that this moment came and the limit was not simply reached.
    while (ticks < 200 && !(tank->MicroAIFlags & mf::kMovingSuspendedByGun)) {
        driver_.Step();
        ++ticks;
    }
    ASSERT_TRUE(tank->MicroAIFlags & mf::kMovingSuspendedByGun);
    // The target turns friend while the gun aims: the attack ends before its burst.
    target->SetPlayer(own_);
    driver_.Step();
    ASSERT_EQ(attack->GetState(), State::Done);
    ticks = 0;
    // The loop also ends when the move fails or when time runs out, which is why Done is checked
    // separately afterwards.
    while (ticks < 400 && move->GetState() == State::Running) {
        driver_.Step();
        ++ticks;
    }
    EXPECT_EQ(move->GetState(), State::Done);
    // Were the flag left behind by the attack that ended early, nothing would release the tank and
    // the move would wait without end.
    EXPECT_FALSE(tank->MicroAIFlags & mf::kMovingSuspendedByGun);
}

TEST_F(AttackOrders, AnAttackOnAPlaceEndsAfterOneBurst) {
    auto tank = Tank(CellPoint(1, 1));
    // Keeps the tank from firing on its own, so that the shots counted below belong to the order.
    tank->FiringBehaviour = 1;
    const GameObjectCommandPtr order = AttackPlace(*tank, CellPoint(1, 1) + math::vec3(50, 0, 0),
                                                   objects::order_types::kInterface);
    driver_.Step();
    ASSERT_EQ(order->GetState(), State::Running);
    EXPECT_EQ(tank->MicroAIState, objects::Unit::MAS_AttackPlace);
    const std::int32_t shots = ShotsOver(*tank, 60);
    // One burst even though the order comes from the player. An attack on an object with the same
    // origin goes on firing.
    EXPECT_EQ(shots, 1);
    EXPECT_EQ(order->GetState(), State::Done);
    EXPECT_EQ(tank->GunIndex, -1);
}

// An attack on a place pushed in front of a running one lets the gun go when it ends: the one
// behind chooses its gun again and fires its burst instead of waiting for good on no gun.
TEST_F(AttackOrders, AnAttackOnAPlaceBehindOnePushedInFrontFiresOnceAtTheFrontAgain) {
    auto tank = Tank(CellPoint(1, 1));
    tank->FiringBehaviour = 1;
    const GameObjectCommandPtr behind = AttackPlace(*tank, CellPoint(1, 1) + math::vec3(50, 0, 0),
                                                    objects::order_types::kInterface);
    driver_.Step();
    ASSERT_EQ(behind->GetState(), State::Running);
    // The second place lies at a right angle to the first, so the turret has to turn away and then
    // back again.
    const GameObjectCommandPtr front(new objects::AttackPlaceCommand(
        16, {CellPoint(1, 1) + math::vec3(0, 0, 50)}, objects::order_types::kInterface));
    front->Add(*tank, objects::AddMode::PushFront);
    std::int32_t ticks = 0;
    while (ticks < 200 && front->GetState() != State::Done) {
        driver_.Step();
        ++ticks;
    }
    ASSERT_EQ(front->GetState(), State::Done);
    // Losing the gun to the order in front must not end the one behind.
    ASSERT_EQ(behind->GetState(), State::Running);
    // Counted from the end of the front order, so its own shot is not in the number: the single
    // burst is that of the order behind.
    EXPECT_EQ(ShotsOver(*tank, 200), 1);
    EXPECT_EQ(behind->GetState(), State::Done);
    EXPECT_EQ(tank->GunIndex, -1);
}

// The player's attack on an object, behind an attack on a place pushed in front of it, has its
// gun let go when that one ends: it chooses its gun again and fires burst after burst at the
// target instead of waiting for good on no gun.
TEST_F(AttackOrders, AnAttackOnAnObjectBehindOnePushedInFrontFiresAtTheFrontAgain) {
    auto tank = Tank(CellPoint(1, 1));
    tank->FiringBehaviour = 1;
    auto target = Enemy(CellPoint(1, 1) + math::vec3(50, 0, 0));
    driver_.Step();
    const GameObjectCommandPtr behind =
        AttackObject(*tank, target, objects::order_types::kInterface);
    driver_.Step();
    ASSERT_EQ(behind->GetState(), State::Running);
    const GameObjectCommandPtr front(new objects::AttackPlaceCommand(
        16, {CellPoint(1, 1) + math::vec3(0, 0, 50)}, objects::order_types::kInterface));
    front->Add(*tank, objects::AddMode::PushFront);
    std::int32_t ticks = 0;
    while (ticks < 200 && front->GetState() != State::Done) {
        driver_.Step();
        ++ticks;
    }
    ASSERT_EQ(front->GetState(), State::Done);
    // More than one burst shows that the player's attack is truly going on again. A single one
    // could be mistaken for the way an attack on a place ends.
    EXPECT_GT(ShotsOver(*tank, 200), 1);
    EXPECT_EQ(behind->GetState(), State::Running);
    EXPECT_EQ(tank->MicroAIState, objects::Unit::MAS_AttackObject);
}

TEST_F(AttackOrders, AnAttackOnAPlaceFiresWhicheverFireTypeTheGunRestsIn) {
    // The guns' stocks have no elevation speed (the desc's default): a gun resting in ballistic
    // fire takes the direct elevation at once instead of waiting for it for ever; a turret
    // without turning speed faces the place at once.
    struct Case {
        const char* name;
        bool cannon;
        std::int32_t restingFireType;
        float turretSpeed;
    };
    const Case cases[] = {
        {"a vehicle's gun resting in direct fire", false, 0, 1.0f},
        {"a vehicle's gun resting in ballistic fire", false, 1, 1.0f},
        {"a vehicle's turret without turning speed", false, 0, 0.0f},
        {"a cannon's gun resting in ballistic fire, its turret without speed", true, 1, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both descs are changed before the unit is made, because the armament is built from them
        // and takes over the resting fire type, as the assert further down checks.
        Guns().GunDescs[0].DefaultFireType = c.restingFireType;
        Guns().TurretDescs[0].RotationSpeed = c.turretSpeed;
        // Guards the premise of the test: with a speed above zero the gun could turn to the
        // elevation by itself and the cases would show nothing.
        ASSERT_EQ(Guns().GunDescs[0].StockRotationSpeed, 0.0f);
        objects::UnitPtr unit;
        if (c.cannon) {
            unit = Place<path_testing::PwCannon>(CellPoint(1, 1));
            // A cannon is armed by hand and in this order: the model first, because the armament
            // is built against it, then the guns, and only then their ammunition.
            unit->GetModel().SetModel(armament_testing::ArmamentTestModel());
            objects::BuildArmament(unit->Armament, Guns(), unit->GetModel(), unit->DescName);
            unit->Armament.ResetWithAmmo(Guns());
            unit->SetPlayer(own_);
        } else {
            unit = Tank(CellPoint(1, 1));
        }
        unit->FiringBehaviour = 1;
        ASSERT_EQ(unit->Armament.Guns[0].Current.FireType, c.restingFireType);
        const GameObjectCommandPtr order = AttackPlace(
            *unit, CellPoint(1, 1) + math::vec3(50, 0, 0), objects::order_types::kInterface);
        driver_.Step();
        ASSERT_EQ(order->GetState(), State::Running);
        EXPECT_EQ(ShotsOver(*unit, 60), 1);
        EXPECT_EQ(order->GetState(), State::Done);
        // Type 0 is direct fire. The gun has to end there also where it rested in type 1.
        EXPECT_EQ(unit->Armament.Guns[0].Current.FireType, 0) << "fired directly";
        Remove(unit);
    }
}

TEST_F(AttackOrders, APlaceOutOfRange) {
    struct Case {
        const char* name;
        bool cannon;
        State state;
    };
    // The same place, 180 away, for both. The vehicle can close the distance and the order runs,
    // while the cannon cannot and fails on the first tick.
    const Case cases[] = {
        {"a vehicle drives closer", false, State::Running},
        {"a cannon answers too far", true, State::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        objects::UnitPtr unit;
        if (c.cannon)
            unit = Place<path_testing::PwCannon>(CellPoint(0, 0));
        else
            unit = Tank(CellPoint(0, 0));
        if (c.cannon) {
            unit->GetModel().SetModel(armament_testing::ArmamentTestModel());
            objects::BuildArmament(unit->Armament, Guns(), unit->GetModel(), unit->DescName);
            unit->Armament.ResetWithAmmo(Guns());
            unit->SetPlayer(own_);
        }
        const math::vec3 place = CellPoint(0, 0) + math::vec3(180, 0, 0);
        const GameObjectCommandPtr order =
            AttackPlace(*unit, place, objects::order_types::kInterface);
        driver_.Step();
        EXPECT_EQ(order->GetState(), c.state);
        if (c.state == State::Running) {
            EXPECT_TRUE(unit->MovingFlags & objects::moving_flags::kMoving);
            // The tank aims to stop between nine tenths of the approach range and the full range.
            // With a range of 100 that is 90 to 100: close enough to fire, but no closer than
            // needed.
            const float distance = unit->DistanceToDest;
            EXPECT_LE(distance, unit->ApproachRange);
            EXPECT_GE(distance, unit->ApproachRange * 0.9f);
        }
        Remove(unit);
    }
}

TEST_F(AttackOrders, AFireTypeNoDistanceAllowsIsLogged) {
    auto tank = Tank(CellPoint(1, 1));
    // The capture has to exist before the call, or the line would be missed.
    testing_support::LogCapture log;
    tank->CheckFireDistance(CellPoint(1, 1) + math::vec3(150, 0, 0), 0);
    bool logged = false;
    // Looks for the text with this unit's id among all lines, so other messages logged meanwhile
    // do no harm.
    for (const std::string& line : log.Lines())
        logged = logged || line.find("Incorrect distance to fire (" + std::to_string(tank->Id) +
                                     ")") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(AttackOrders, OwnMoveOrdersReplaceTheQueue) {
    auto tank = Tank(CellPoint(1, 1));
    const GameObjectCommandPtr first(
        new objects::RotateCommand(9, {CellPoint(4, 4)}, objects::order_types::kScript));
    first->Add(*tank, objects::AddMode::Replace);
    // No tick runs in this test: the old order is interrupted by the call itself, and the new one
    // waits at the back of the queue, still unstarted.
    tank->OrderMoveTo(CellPoint(3, 1), 5.0f);
    ASSERT_EQ(tank->MicroAICommands.size(), 2u);
    EXPECT_EQ(first->GetState(), State::Interrupted);
    const GameObjectCommandPtr own = tank->MicroAICommands.back();
    EXPECT_EQ(own->GetCmdId(), 11);
    // The move is marked as the unit's own, so it can be told from the orders of a player or a
    // script.
    EXPECT_EQ(own->GetOrderType(), objects::order_types::kUnitLogic);
    EXPECT_EQ(own->GetState(), State::New);
}

} // namespace
