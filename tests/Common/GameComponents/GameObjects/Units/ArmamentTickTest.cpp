/*
 * Drives an armament directly and pins the answers and states it produces. The ArmamentTick tests
 * build a TickOwner, whose callback edits the shared test descriptor before the armament is
 * initialised, and then set flags, states or angles by hand to start from an exact situation. The
 * choice tests run ChooseGun and TestFire over tables of cases. The motion tests read what Tick
 * decided from the Next values and call ApplyTurretAngles before the following tick where one
 * angle builds on the last. Gun 0 sits on turret 0, gun 1 in the hull.
 */
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ArmamentFixture.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/Descs/ArmamentDesc.h"
#include "Common/GameComponents/GameObjects/ObjectModel.h"
#include "Common/GameComponents/GameObjects/ObjectWorld.h"
#include "Common/GameComponents/GameObjects/Units/Armament.h"

#include <gtest/gtest.h>

// The armament at work without its unit: which gun answers a target or a place, the turret
// turning onto a target and back, and the guns' state machine.
namespace {

using objects::Armament;
using namespace armament_testing;

// Owns a descriptor, a model and the armament set up from both. The descriptor stays reachable
// because Release, Reset and IsReadyToFire take it, or one of its gun entries, again later.
struct TickOwner {
    explicit TickOwner(std::function<void(objects::ArmamentDesc&)> change = {}) {
        model.SetModel(ArmamentTestModel());
        // The change must come before Initialize and ResetWithAmmo, which read the descriptor; a
        // test that clears GunDescs here gets an armament with an empty Guns list.
        if (change) change(desc);
        armament.Initialize(desc, model);
        armament.ResetWithAmmo(desc);
    }

    objects::ArmamentDesc desc = ArmamentTestDesc();
    objects::ObjectModel model;
    Armament armament;
};

// The hull gun (index 1) faces +X with no sector to either side.
struct GunChoiceCase {
    const char* name;
    std::function<void(objects::ArmamentDesc&)> desc;
    // Runs after set-up, so it can raise flags that the ammunition reset would otherwise have had
    // a chance to touch.
    std::function<void(Armament&)> state;
    math::vec3 toTarget;
    bool acceptLowPriority;
    bool reportRange;
    std::int32_t expected;
    // The value the output argument must hold after the call; -1 means ChooseGun left it as the
    // test set it.
    float requiredRange;
};

// Each row isolates one rule of the choice. With the default priority of 1.0 a gun is taken only
// if low priorities are accepted, a priority of 0 rules a gun out even then, and above 1.0 the
// larger value wins: 1.5 against 3.0 picks gun 1.
TEST(ArmamentTick, ChooseGunAndTestFireAnswerByPriorityRangeAndSupplies) {
    using A = Armament;
    // Declared first, so it is destroyed after the target and every owner made below.
    object_testing::ObjectWorld world;
    const auto target = object_testing::ObjectWorld::MakeUnit();
    // Writes the same row of gun priorities for every target type, so the outcome does not hang on
    // the type of the unit used as target.
    const auto priorities = [](std::vector<float> row) {
        return [row](objects::ArmamentDesc& desc) {
            for (std::vector<float>& targetType : desc.PriorityTable)
                targetType = row;
        };
    };
    // Marks a single gun and leaves the other able to serve, unlike the armament-wide flags in the
    // last two rows.
    const auto flags = [](int gun, std::uint32_t bits) {
        return [gun, bits](Armament& armament) { armament.Guns[gun].GunFlags |= bits; };
    };
    // The offsets are distances from the armament: 50 lies within reach, 150 lies beyond the range
    // of 100, and 5 lies inside the dead zone of 10. At 150 with gun 0 out of ammunition, the
    // answer is the missing ammunition unless the range report is asked for; then it is
    // kTargetOutOfRange and the required range becomes 100.
    const GunChoiceCase cases[] = {
        {"priorities 1.0 need low priority accepted",
         {},
         {},
         {50, 0, 0},
         false,
         false,
         A::kNoGunChosen,
         0},
        {"priorities 1.0 with low priority: the first gun", {}, {}, {50, 0, 0}, true, false, 0, 0},
        {"the higher priority wins", priorities({1.5f, 3.0f}), {}, {50, 0, 0}, false, false, 1, 0},
        {"an entry past the row's end reads 1.0",
         priorities({0.0f}),
         {},
         {50, 0, 0},
         true,
         false,
         1,
         0},
        {"ammunition before range",
         {},
         flags(0, A::GunOutOfAmmo),
         {150, 0, 0},
         true,
         false,
         A::kAllOutOfAmmo,
         0},
        {"range reported first",
         {},
         flags(0, A::GunOutOfAmmo),
         {150, 0, 0},
         true,
         true,
         A::kTargetOutOfRange,
         100},
        {"crew before too far",
         {},
         flags(0, A::GunShortOfCrew),
         {150, 0, 0},
         true,
         false,
         A::kAllShortOfCrew,
         0},
        {"dead zone 10 at 5", {}, {}, {5, 0, 0}, true, false, A::kNoFireMode, 0},
        {"outside the hull's sector, the turret gun of priority 0",
         priorities({0.0f, 1.0f}),
         {},
         {0, 0, 50},
         true,
         false,
         A::kNoGunChosen,
         0},
        {"every gun short of crew",
         {},
         [](Armament& a) { a.ArmamentFlags |= A::AllShortOfCrew; },
         {50, 0, 0},
         true,
         false,
         A::kAllShortOfCrew,
         -1},
        {"every gun out of ammunition",
         {},
         [](Armament& a) { a.ArmamentFlags |= A::AllOutOfAmmo; },
         {50, 0, 0},
         true,
         false,
         A::kAllOutOfAmmo,
         -1},
    };
    for (const GunChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        TickOwner owner(c.desc);
        if (c.state) c.state(owner.armament);
        // Starting from -1 tells two paths apart. The armament-wide crew and ammunition flags
        // answer before the output is written, so -1 survives; the other rows end with 0, or with
        // 100 when the range is reported.
        float required = -1.0f;
        A::FireRangeTest test;
        test.ReportRequiredRange = c.reportRange;
        EXPECT_EQ(
            owner.armament.ChooseGun(*target, c.toTarget, required, c.acceptLowPriority, test),
            c.expected);
        EXPECT_EQ(required, c.requiredRange);
    }
    // An armament that was never initialised has no guns to offer and must answer so, even with
    // low priorities accepted.
    Armament unbound;
    float required = 0.0f;
    EXPECT_EQ(unbound.ChooseGun(*target, {50, 0, 0}, required, true, {}), A::kNoGunAvailable);
}

// Unlike ChooseGun, this takes no target and no priorities: the guns are tried in index order.
// Flagging gun 0 as short of crew is how the rows bring the hull gun forward.
TEST(ArmamentTick, TestFireTakesTheFirstGunThatReachesThePlace) {
    using A = Armament;
    struct Case {
        const char* name;
        std::function<void(objects::ArmamentDesc&)> desc;
        std::uint32_t mainFlags;
        math::vec3 toPlace;
        bool skipSector;
        bool reportRange;
        std::int32_t expected;
    };
    const auto noGuns = [](objects::ArmamentDesc& desc) { desc.GunDescs.clear(); };
    // Opens the hull gun a quarter turn to either side of +X. The place {50, 0, 40} lies about 39
    // degrees off and is inside, while {-50, 0, 1} lies almost straight behind and is outside.
    const auto wideHull = [](objects::ArmamentDesc& desc) {
        desc.GunDescs[1].LeftFiringSector = desc.GunDescs[1].RightFiringSector = math::HALF_PI;
    };
    const Case cases[] = {
        {"no guns", noGuns, 0, {50, 0, 0}, false, false, A::kNoGunAvailable},
        {"the turret gun first", {}, 0, {50, 0, 0}, false, false, 0},
        {"a gun short of crew is skipped", {}, A::GunShortOfCrew, {50, 0, 0}, false, false, 1},
        {"behind the hull gun's sector",
         wideHull,
         A::GunShortOfCrew,
         {-50, 0, 1},
         false,
         false,
         A::kNoGunAvailable},
        {"inside its sector", wideHull, A::GunShortOfCrew, {50, 0, 40}, false, false, 1},
        {"sector test skipped", {}, A::GunShortOfCrew, {-50, 0, 1}, true, false, 1},
        {"inside the dead zones", {}, 0, {5, 0, 0}, false, false, A::kNoFireMode},
        {"too far", {}, 0, {150, 0, 0}, false, false, A::kTargetTooFar},
        {"too far, the range reported", {}, 0, {150, 0, 0}, false, true, A::kTargetOutOfRange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TickOwner owner(c.desc);
        // The row without guns leaves Guns empty, so gun 0 may be flagged only after this check.
        if (!owner.armament.Guns.empty()) owner.armament.Guns[0].GunFlags |= c.mainFlags;
        float required = 0.0f;
        A::FireRangeTest test;
        test.SkipSectorTest = c.skipSector;
        test.ReportRequiredRange = c.reportRange;
        EXPECT_EQ(owner.armament.TestFire(c.toPlace, required, test), c.expected);
    }
}

// The place is measured from the turret for gun 0 and from the origin passed in for gun 1, against
// a dead zone of 10. For gun 1 the place at 11 passes from the zero origin, but from {5, 0, 0} it
// is only 6 away and fails.
TEST(ArmamentTick, DeadZonesCountFromTheTurretOrTheFallbackOrigin) {
    TickOwner owner([](objects::ArmamentDesc& desc) { desc.GunDescs[1].CanFireZenith = false; });
    const Armament& armament = owner.armament;
    // Where the turret of gun 0 stands. Adding it to the offsets makes 5 and 11 the exact
    // distances the gun sees.
    const math::vec3 turret{0.0f, 1.0f, 0.0f};
    EXPECT_FALSE(armament.IsOutsideDeadZone(turret + math::vec3(5, 0, 0), {}, 0));
    EXPECT_TRUE(armament.IsOutsideDeadZone(turret + math::vec3(11, 0, 0), {}, 0));
    EXPECT_TRUE(armament.IsOutsideDeadZone({11, 0, 0}, {}, 1));
    EXPECT_FALSE(armament.IsOutsideDeadZone({11, 0, 0}, {5, 0, 0}, 1));
    // An index beyond the gun list answers false instead of reading past its end.
    EXPECT_FALSE(armament.IsOutsideDeadZone({50, 0, 0}, {}, 7)) << "no such gun";
}

// The main gun aims by its turret at a point whose bearing lies the angle off the gun's.
void AimMainGunOff(TickOwner& owner, float angle) {
    Armament::Gun& gun = owner.armament.Guns[0];
    // Turn angles run against the bearing measured from +X towards +Z, so subtracting here makes
    // the turret's wanted turn come out as plus the given angle.
    const float a = gun.BaseBearing - angle;
    gun.LocalTarget = owner.armament.Turrets[0].Position +
                      math::vec3(std::cos(a) * 50.0f, 0.0f, std::sin(a) * 50.0f);
    gun.AimingMode = 1;
    // Assigned, not added: every other flag is dropped, so the gun starts armed and with nothing
    // left over from the reset.
    gun.GunFlags = Armament::GunArmed;
    gun.Next.State = Armament::GS_Aiming;
}

// An offset of 0.25 at 0.1 a tick takes three ticks. The last step has only 0.05 left and stops on
// the bearing instead of overshooting to 0.3, and the gun becomes aimed in that same tick, not one
// later.
TEST(ArmamentTick, ATurretTurnsByItsSpeedAndIsAimedOnTheLastStep) {
    TickOwner owner([](objects::ArmamentDesc& desc) { desc.TurretDescs[0].RotationSpeed = 0.1f; });
    AimMainGunOff(owner, 0.25f);
    const float expected[] = {0.1f, 0.2f, 0.25f};
    for (int tick = 0; tick < 3; ++tick) {
        SCOPED_TRACE(tick);
        owner.armament.Tick(false);
        EXPECT_NEAR(owner.armament.Turrets[0].NextTurnAngle, expected[tick], 1e-5f);
        EXPECT_EQ(owner.armament.Guns[0].Next.State,
                  tick < 2 ? Armament::GS_Aiming : Armament::GS_Aimed);
        EXPECT_EQ(owner.armament.TurretAimed, tick == 2);
        // Takes over the angle the tick worked out, so that the next tick steps on from 0.1 or 0.2
        // and not from rest again.
        EXPECT_TRUE(owner.armament.ApplyTurretAngles(owner.model));
    }

    // Beyond the turret's arc the aim fails, and the gun rests a tick later.
    TickOwner narrow([](objects::ArmamentDesc& desc) { desc.TurretDescs[0].TurnLeftAngle = 0.2f; });
    AimMainGunOff(narrow, 0.25f);
    narrow.armament.Tick(false);
    EXPECT_EQ(narrow.armament.Guns[0].Next.State, Armament::GS_AimFailed);
    narrow.armament.Tick(false);
    EXPECT_EQ(narrow.armament.Guns[0].Next.State, Armament::GS_Idle);
}

TEST(ArmamentTick, ATurretWithoutTurningSpeedTakesItsBearingAtOnce) {
    // The desc's default speed of 0: stepping by nothing, the gun would aim for ever and the
    // released turret never come back to rest.
    TickOwner owner([](objects::ArmamentDesc& desc) { desc.TurretDescs[0].RotationSpeed = 0.0f; });
    AimMainGunOff(owner, 0.25f);
    owner.armament.Tick(false);
    EXPECT_NEAR(owner.armament.Turrets[0].NextTurnAngle, 0.25f, 1e-5f);
    EXPECT_EQ(owner.armament.Guns[0].Next.State, Armament::GS_Aimed);
    EXPECT_TRUE(owner.armament.TurretAimed);
    owner.armament.ApplyTurretAngles(owner.model);

    Armament::Gun& gun = owner.armament.Guns[0];
    // Release is called on an armed gun, as in the reversing test below, where that leads to
    // GS_Reverse.
    gun.GunFlags |= Armament::GunArmed;
    gun.Release(owner.desc, 0);
    // Raising the flag by hand skips the waiting time of a reversing gun. One tick then has to do
    // all the rest: turn from 0.25 to 0, lower the flag and bring the gun to idle.
    owner.armament.Turrets[0].TurnToZeroFlag = true;
    owner.armament.Tick(false);
    EXPECT_NEAR(owner.armament.Turrets[0].NextTurnAngle, 0.0f, 1e-5f);
    EXPECT_EQ(gun.Next.State, Armament::GS_Idle);
    EXPECT_FALSE(owner.armament.Turrets[0].TurnToZeroFlag);

    // Its arc still holds.
    TickOwner narrow([](objects::ArmamentDesc& desc) {
        desc.TurretDescs[0].RotationSpeed = 0.0f;
        desc.TurretDescs[0].TurnLeftAngle = 0.2f;
    });
    AimMainGunOff(narrow, 0.25f);
    narrow.armament.Tick(false);
    EXPECT_EQ(narrow.armament.Guns[0].Next.State, Armament::GS_AimFailed);
}

// Release sets a wait of 5. Ticks one to four only count it down; the fifth raises TurnToZeroFlag
// and already takes the first step.
TEST(ArmamentTick, AReversingTurretWaitsThenTurnsBackToRest) {
    TickOwner owner([](objects::ArmamentDesc& desc) { desc.TurretDescs[0].RotationSpeed = 0.1f; });
    Armament& armament = owner.armament;
    Armament::Gun& gun = armament.Guns[0];
    gun.GunFlags |= Armament::GunArmed;
    gun.Release(owner.desc, 0);
    EXPECT_EQ(gun.Next.State, Armament::GS_Reverse);
    EXPECT_EQ(gun.WaitingCommandTimer, 5);
    // Both angles are set, the applied one and the upcoming one, so the turret stands still at
    // 0.25 while it waits.
    armament.Turrets[0].TurnAngle = armament.Turrets[0].NextTurnAngle = 0.25f;
    struct Step {
        bool turnToZero;
        float angle;
        std::int32_t state;
    };
    // Turning back at 0.1 gives 0.25, 0.15, 0.05. The last tick has less than a full step left,
    // lands on 0, lowers the flag and sends the gun to idle at once.
    const Step steps[] = {
        {false, 0.25f, Armament::GS_Reverse}, {false, 0.25f, Armament::GS_Reverse},
        {false, 0.25f, Armament::GS_Reverse}, {false, 0.25f, Armament::GS_Reverse},
        {true, 0.15f, Armament::GS_Reverse},  {true, 0.05f, Armament::GS_Reverse},
        {false, 0.0f, Armament::GS_Idle},
    };
    for (std::size_t tick = 0; tick < std::size(steps); ++tick) {
        SCOPED_TRACE(tick + 1);
        armament.Tick(false);
        EXPECT_EQ(armament.Turrets[0].TurnToZeroFlag, steps[tick].turnToZero);
        EXPECT_NEAR(armament.Turrets[0].NextTurnAngle, steps[tick].angle, 1e-5f);
        EXPECT_EQ(gun.Next.State, steps[tick].state);
        armament.ApplyTurretAngles(owner.model);
    }
}

// Follows one gun through three concerns: the stepwise move of its stock, the throw on values
// outside the known ones, and the repair that makes such a gun usable again.
TEST(ArmamentTick, StocksMoveToTheirFireTypeAndBadValuesThrowOrAreRepaired) {
    TickOwner owner([](objects::ArmamentDesc& desc) {
        desc.GunDescs[0].StockRotationSpeed = 0.1f;
        desc.GunDescs[0].StockDirectAngle = 0.3f;
    });
    Armament::Gun& gun = owner.armament.Guns[0];
    gun.Current.StockTurnAngle = 0.0f;
    // The gun must start in another fire type than the one requested, so that SetFireType(0)
    // begins a move to the direct elevation.
    gun.Current.FireType = 1;
    gun.GunFlags = Armament::GunArmed;
    gun.SetFireType(0, {50, 0, 0}, math::mat4x4());
    EXPECT_EQ(gun.Next.State, Armament::GS_MoveToDirect);
    // At 0.1 a tick the stock reaches 0.3 on the third tick, yet the gun is still in its moving
    // state then. Only the fourth tick finds the stock in place and enters the fire type, so
    // arrival and the change of state are one tick apart.
    for (const float angle : {0.1f, 0.2f, 0.3f}) {
        owner.armament.Tick(false);
        EXPECT_NEAR(gun.Next.StockTurnAngle, angle, 1e-5f);
        EXPECT_FALSE(gun.IsFireTypeState());
        owner.armament.ApplyTurretAngles(owner.model);
    }
    owner.armament.Tick(false);
    EXPECT_NEAR(gun.Next.StockTurnAngle, 0.3f, 1e-5f);
    EXPECT_TRUE(gun.IsFireTypeState());

    const objects::GunDescriptor& desc = owner.desc.GunDescs[0];
    EXPECT_THROW(gun.MoveStock(desc, 4), common::failure);
    // Tick throws on an aiming mode of 2, so the gun is put into the aiming state and armed to
    // make it look at the mode.
    gun.AimingMode = 2;
    gun.Next.State = Armament::GS_Aiming;
    gun.GunFlags |= Armament::GunArmed;
    EXPECT_THROW(owner.armament.Tick(false), common::failure);

    // What a file may hold is brought back into range once restored.
    gun.Current.FireType = 9;
    owner.armament.Guns[1].AimingMode = -3;
    // Modes are brought to the nearer end of 0 to 1: 2 becomes 1 and -3 becomes 0. A fire type of
    // 9 is not clamped but replaced by the descriptor's default.
    owner.armament.RepairRestoredGuns();
    EXPECT_EQ(gun.AimingMode, 1);
    EXPECT_EQ(gun.Current.FireType, desc.DefaultFireType);
    EXPECT_EQ(owner.armament.Guns[1].AimingMode, 0);
    EXPECT_NO_THROW(owner.armament.Tick(false));
}

TEST(ArmamentTick, AStockWithoutElevationSpeedTakesItsFireTypeAtOnce) {
    // The desc's default speed of 0, and a stock already at the wanted elevation: stepping by
    // nothing, the gun would stay in its MoveTo state for ever.
    struct Case {
        const char* name;
        float speed;
        float restingAngle;
    };
    // Half of EPSILON counts as no speed at all. Taken as a real step it would leave the stock
    // practically at 0 after the single tick below.
    const Case cases[] = {
        {"no speed, another elevation", 0.0f, 0.0f},
        {"no speed, already at the direct elevation", 0.0f, 0.3f},
        {"a speed within the tolerance", math::EPSILON * 0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TickOwner owner([&c](objects::ArmamentDesc& desc) {
            desc.GunDescs[0].StockRotationSpeed = c.speed;
            desc.GunDescs[0].StockDirectAngle = 0.3f;
        });
        Armament::Gun& gun = owner.armament.Guns[0];
        gun.Current.StockTurnAngle = c.restingAngle;
        gun.Current.FireType = 1;
        gun.GunFlags = Armament::GunArmed;
        gun.SetFireType(0, {50, 0, 0}, math::mat4x4());
        // One tick must both set the elevation and enter the fire type, where a stock with a real
        // speed needs a further tick after arriving.
        owner.armament.Tick(false);
        EXPECT_TRUE(gun.IsFireTypeState());
        EXPECT_EQ(gun.Next.FireType, 0);
        EXPECT_NEAR(gun.Next.StockTurnAngle, 0.3f, 1e-5f);
    }
}

TEST(ArmamentTick, AGunResetWhileFiringRestsInsteadOfFiringAtTheOrigin) {
    TickOwner owner;
    Armament::Gun& gun = owner.armament.Guns[0];
    gun.GunFlags = Armament::GunArmed;
    gun.BurstCount = gun.BurstShots = 3;
    // Both the current and the next state are set, so the gun is in the middle of a burst of three
    // when the reset comes.
    gun.Current.State = gun.Next.State = Armament::GS_BurstFire;
    owner.armament.Reset(owner.desc);
    EXPECT_EQ(gun.Next.State, Armament::GS_BurstFire) << "a reset keeps the state";
    // The reset leaves GS_BurstFire standing, so it falls to the next tick to notice that the
    // burst cannot go on and to put the gun to rest.
    owner.armament.Tick(false);
    EXPECT_EQ(gun.Next.State, Armament::GS_Idle);
}

// IsReadyToFire is not a plain query. On an armed gun that has no delay running it draws one,
// raises DelayFlag and answers false, so calling it changes the gun.
TEST(ArmamentTick, ReadinessWaitsForTheDelayDrawnWhenTheSequenceStarts) {
    TickOwner owner([](objects::ArmamentDesc& desc) { desc.GunDescs[0].DelayTime = 3; });
    Armament::Gun& gun = owner.armament.Guns[0];
    // Fixes the state of the shared random generator, so the delay drawn below is the same on
    // every run.
    math::GetGameRandom().SetState(1);
    gun.Next.State = Armament::GS_Ready;
    EXPECT_TRUE(gun.IsReadyToFire(owner.desc.GunDescs[0])) << "no sequence: at once";
    gun.GunFlags |= Armament::GunArmed;
    EXPECT_FALSE(gun.IsReadyToFire(owner.desc.GunDescs[0]));
    EXPECT_TRUE(gun.Next.DelayFlag);
    // For a DelayTime of 3 the drawn delay is at least 3 and below 6, that is, from the set time
    // up to but not including twice that.
    EXPECT_GE(gun.DelayTimer, 3);
    EXPECT_LT(gun.DelayTimer, 6);

    // The flight time of a shot: a tenth of a tick per metre, fixed on the first call.
    EXPECT_FALSE(gun.StartDelay(250.0f));
    EXPECT_EQ(gun.ExplosionTimer, 2);
    EXPECT_TRUE(gun.GunFlags & Armament::GunShotInFlight);
    // Stands in for the ticks of flight. With the timer at 0 the next call reports the flight as
    // over and clears the flag; the new distance of 900 does not begin another flight.
    gun.ExplosionTimer = 0;
    EXPECT_TRUE(gun.StartDelay(900.0f));
    EXPECT_FALSE(gun.GunFlags & Armament::GunShotInFlight);
}

// Both guns start armed, but after CancelAll only gun 0 still is. Pending waits and the turret's
// return to rest are dropped as well.
TEST(ArmamentTick, CancelAllReleasesEveryGunAndResetGunTimersRestartsTheWait) {
    TickOwner owner;
    Armament& armament = owner.armament;
    for (Armament::Gun& gun : armament.Guns)
        gun.GunFlags = Armament::GunArmed;
    armament.Turrets[0].TurnToZeroFlag = true;
    armament.Guns[0].WaitingCommandTimer = 3;
    armament.CancelAll();
    EXPECT_EQ(armament.Guns[0].GunFlags, Armament::GunReleased | Armament::GunArmed)
        << "gun 0 keeps its armed bit";
    EXPECT_EQ(armament.Guns[1].GunFlags, Armament::GunReleased);
    EXPECT_EQ(armament.Guns[0].WaitingCommandTimer, 0);
    EXPECT_FALSE(armament.Turrets[0].TurnToZeroFlag);

    // Only a gun whose current state is GS_Reverse gets its wait back, and it gets 10, not the 5
    // that Release gives. Gun 1 is in another state and stays at 0.
    armament.Guns[0].Current.State = Armament::GS_Reverse;
    armament.ResetGunTimers();
    EXPECT_EQ(armament.Guns[0].WaitingCommandTimer, 10);
    EXPECT_EQ(armament.Guns[1].WaitingCommandTimer, 0);
}

// The table is indexed by target type, then by gun. Row 2 holds one entry, so gun 1 falls past the
// row and type 40 past the table; both read 1.0, the neutral priority, as does a target type
// beyond its own list.
TEST(ArmamentDescPriorities, EntriesPastTheirListReadOne) {
    objects::ArmamentDesc desc = ArmamentTestDesc();
    desc.PriorityTable[2] = {0.5f};
    desc.TargetPriorities = {2.0f};
    EXPECT_EQ(desc.GetGunPriority(2, 0), 0.5f);
    EXPECT_EQ(desc.GetGunPriority(2, 1), 1.0f);
    EXPECT_EQ(desc.GetGunPriority(40, 0), 1.0f);
    EXPECT_EQ(desc.GetTargetPriority(0), 2.0f);
    EXPECT_EQ(desc.GetTargetPriority(5), 1.0f);
    EXPECT_TRUE(desc.IsValidGunIndex(1));
    EXPECT_FALSE(desc.IsValidGunIndex(2));
    EXPECT_FALSE(desc.IsValidGunIndex(-1));
}

} // namespace
