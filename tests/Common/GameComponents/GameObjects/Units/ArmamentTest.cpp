/*
 * Tests the armament at work on the shared desc and gun model. Initialize binds it to both, and
 * most tests then set guns, turrets or flags directly, make one call and look at the fields or at
 * the model's pose. Guns and turrets carry a current and a next value: ApplyTurretAngles turns
 * next into current and poses the bones whose change flags are set, Animate poses between the two,
 * and UpdateModel poses the current values. The crew and ammunition checks write marks into the
 * gun flags and into the flags of the whole armament, which IsReady reads.
 */
#include <cmath>
#include <memory>
#include <string>

#include "ArmamentFixture.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/GameObjects/Descs/ArmamentDesc.h"
#include "Common/GameComponents/GameObjects/ObjectModel.h"
#include "Common/GameComponents/GameObjects/ObjectRecordSupport.h"
#include "Common/GameComponents/GameObjects/Units/Armament.h"

#include <gtest/gtest.h>

// The live armament: binding to the desc and the model, resets, crew and ammunition checks and
// the bones it poses.
namespace {

using objects::Armament;
using objects::ArmamentDesc;
using namespace armament_testing;

// The armament keeps the address of the desc and its guns hold bone numbers of this model, so the
// three are kept together for the length of a test.
struct ArmamentTestOwner {
    ArmamentTestOwner() { model.SetModel(ArmamentTestModel()); }

    ArmamentDesc desc = ArmamentTestDesc();
    objects::ObjectModel model;
    Armament armament;
};

TEST(Armament, InitializeTakesTheModelPartOfEveryGunAndTurret) {
    ArmamentTestOwner owner;
    owner.armament.Initialize(owner.desc, owner.model);
    const Armament& armament = owner.armament;
    EXPECT_EQ(armament.GetDesc(), &owner.desc);
    ASSERT_EQ(armament.Guns.size(), 2u);
    ASSERT_EQ(armament.Turrets.size(), 1u);

    const Armament::Gun& main = armament.Guns[0];
    EXPECT_EQ(main.Index, 0);
    // The bearing comes from the fire locator at (2, 1, 2): atan2(2, 2) = pi/4. It passes through
    // floating point, hence the tolerance.
    EXPECT_NEAR(main.BaseBearing, math::PI / 4.0f, 1e-6f);
    EXPECT_EQ(main.StockBone, 2);
    // Read back from the stock locator's rotation, which the test model raises by this angle.
    EXPECT_NEAR(main.StockZeroAngle, kStockElevation, 1e-6f);
    EXPECT_EQ(main.BarrelBone, 3);
    // A new gun starts released and idle.
    EXPECT_EQ(main.GunFlags, Armament::GunReleased);
    EXPECT_EQ(main.Current.State, Armament::GS_Idle);

    const Armament::Gun& hull = armament.Guns[1];
    EXPECT_EQ(hull.Index, 1);
    EXPECT_EQ(hull.StockBone, -1);
    EXPECT_EQ(hull.BarrelBone, -1);
    EXPECT_EQ(hull.StockZeroAngle, 0.0f);

    EXPECT_EQ(armament.Turrets[0].BaseBone, 1);
    // The place of the base locator, (0, 1, 0).
    EXPECT_EQ(armament.Turrets[0].Position, (math::vec3{0.0f, 1.0f, 0.0f}));
}

TEST(Armament, InitializeWithoutValidLocatorsOrModelLeavesNoBones) {
    ArmamentTestOwner owner;
    // Three ways to end without a bone: an index out of range, a locator that no bone carries, and
    // no locator at all. Initialize takes them as -1, where BuildArmament refuses the first two
    // with an exception.
    owner.desc.TurretDescs[0].BaseLocator = 99;
    owner.desc.GunDescs[0].StockLocator = kLooseLocator; // valid, carried by no bone
    owner.desc.GunDescs[0].BarrelLocator = -1;
    owner.armament.Initialize(owner.desc, owner.model);
    EXPECT_EQ(owner.armament.Guns[0].StockBone, -1);
    EXPECT_EQ(owner.armament.Guns[0].BarrelBone, -1);
    EXPECT_EQ(owner.armament.Turrets[0].BaseBone, -1);
    EXPECT_EQ(owner.armament.Turrets[0].Position, math::vec3());

    // Without a model the guns and turrets are still made from the desc, two and one, but their
    // model part stays at -1 and zero.
    objects::ObjectModel noModel;
    Armament bare;
    bare.Initialize(ArmamentTestDesc(), noModel);
    ASSERT_EQ(bare.Guns.size(), 2u);
    EXPECT_EQ(bare.Guns[0].StockBone, -1);
    EXPECT_EQ(bare.Guns[0].BaseBearing, 0.0f);
    EXPECT_EQ(bare.Turrets[0].BaseBone, -1);
}

// A unit read from a file binds its desc afterwards: the gun states read must survive.
TEST(Armament, InitializeKeepsTheGunStatesReadFromAFile) {
    for (const object_testing::Form form :
         {object_testing::Form::Binary, object_testing::Form::Xml}) {
        SCOPED_TRACE(object_testing::FormName(form));
        ArmamentTestOwner owner;
        // The file is loaded before the desc is bound, so Initialize meets two guns that already
        // have a state and must not start them anew.
        object_testing::Load(form, object_testing::ReadFixture(form, "armament-gun-on-target"),
                             "Armament", owner.armament);
        // The file has two guns and the desc now three, so Initialize has to add one behind those
        // that were loaded.
        owner.desc.GunDescs.push_back(objects::GunDescriptor());
        owner.armament.Initialize(owner.desc, owner.model);

        const Armament& armament = owner.armament;
        ASSERT_EQ(armament.Guns.size(), 3u);
        const Armament::Gun& aiming = armament.Guns[0];
        EXPECT_EQ(aiming.Current.State, Armament::GS_Aiming);
        EXPECT_EQ(aiming.Next.State, Armament::GS_Aiming);
        EXPECT_EQ(aiming.ReloadTimer, 3);
        EXPECT_EQ(aiming.BurstCount, 2);
        ASSERT_NE(aiming.TargetObject, nullptr);
        EXPECT_EQ(aiming.TargetObject->Id, 6);
        EXPECT_EQ(aiming.StockBone, 2); // and the model part is bound
        EXPECT_EQ(armament.Guns[1].Current.State, Armament::GS_Ready);
        // Initialize numbers the loaded guns too, by their place in the list.
        EXPECT_EQ(armament.Guns[1].Index, 1);
        // A gun the file did not have starts new.
        EXPECT_EQ(armament.Guns[2].Index, 2);
        EXPECT_EQ(armament.Guns[2].Current.State, Armament::GS_Idle);
        EXPECT_EQ(armament.Guns[2].GunFlags, Armament::GunReleased);
        EXPECT_TRUE(armament.Turrets[0].TurnToZeroFlag);
        EXPECT_EQ(armament.Turrets[0].BaseBone, 1);
        EXPECT_EQ(armament.Ammo1, 7);

        // A desc with fewer guns keeps the first ones.
        owner.desc.GunDescs.resize(1);
        // Binding again with a single gun cuts the list from the end; the first gun is still
        // aiming.
        owner.armament.Initialize(owner.desc, owner.model);
        ASSERT_EQ(owner.armament.Guns.size(), 1u);
        EXPECT_EQ(owner.armament.Guns[0].Current.State, Armament::GS_Aiming);
    }
}

TEST(Armament, ResetPutsEveryGunAndTurretAtRest) {
    ArmamentTestOwner owner;
    Armament& armament = owner.armament;
    armament.Initialize(owner.desc, owner.model);
    armament.ArmamentFlags = Armament::Firing | Armament::AllOutOfAmmo;
    for (Armament::Gun& gun : armament.Guns) {
        gun.TargetObject = object_testing::MakeFixtureTrigger(L"T", 3, {});
        // Each field gets a value unlike its rest value, so a field that Reset forgets shows up
        // below.
        gun.ExplosionPoint = gun.TargetPosition = gun.LocalTarget = {1.0f, 2.0f, 3.0f};
        gun.TurnPosition = gun.PointOnObject = {4.0f, 5.0f, 6.0f};
        gun.GunFlags = Armament::GunArmed | Armament::GunHasTarget;
        gun.ReloadTimer = gun.BurstTimer = gun.DelayTimer = 4;
        gun.WaitingCommandTimer = gun.ExplosionTimer = gun.BurstCount = gun.BurstShots = 4;
        gun.AimingMode = 7;
        gun.Current.StockTurnAngle = 1.0f;
        gun.Current.FireType = 2;
        gun.Next.StockTurnAngle = 0.7f;
    }
    // In order: base bone, position, angle, next angle and three flags. Bone and position repeat
    // what Initialize found, because Reset is expected to keep the model part.
    armament.Turrets[0] = {1, {0.0f, 1.0f, 0.0f}, 0.5f, 0.6f, true, true, true};
    armament.Ammo1 = 1;
    armament.Reset(owner.desc);

    EXPECT_EQ(armament.ArmamentFlags, 0u);
    EXPECT_EQ(armament.Ammo1, 1); // a plain reset keeps the ammunition
    for (std::size_t i = 0; i < armament.Guns.size(); ++i) {
        SCOPED_TRACE(i);
        const Armament::Gun& gun = armament.Guns[i];
        EXPECT_EQ(gun.TargetObject, nullptr);
        EXPECT_EQ(gun.ExplosionPoint, math::vec3());
        EXPECT_EQ(gun.TargetPosition, math::vec3());
        EXPECT_EQ(gun.LocalTarget, math::vec3());
        EXPECT_EQ(gun.TurnPosition, math::vec3());
        EXPECT_EQ(gun.PointOnObject, math::vec3());
        EXPECT_EQ(gun.GunFlags, Armament::GunReleased);
        // All six were 4 before the reset, so one that was left out would make the sum 4 instead
        // of 0.
        EXPECT_EQ(gun.BurstTimer + gun.DelayTimer + gun.WaitingCommandTimer + gun.ExplosionTimer +
                      gun.BurstCount + gun.BurstShots,
                  0);
        // The reload timer is the one timer that Reset leaves running: it still holds the 4 set
        // above.
        EXPECT_EQ(gun.ReloadTimer, 4);
        // At rest the stock is back at the angle of its locator, 0.2 for the main gun and 0 for
        // the hull gun, not at zero for both.
        EXPECT_EQ(gun.Current.StockTurnAngle, gun.StockZeroAngle);
        EXPECT_EQ(gun.Current.FireType, owner.desc.GunDescs[i].DefaultFireType);
        // Next was given 0.7, away from the current angle, so equality here shows that both states
        // are reset.
        EXPECT_EQ(gun.Next.StockTurnAngle, gun.Current.StockTurnAngle);
        EXPECT_EQ(gun.Next.FireType, gun.Current.FireType);
        EXPECT_EQ(gun.StockBone, i == 0 ? 2 : -1); // the model part stays bound
    }
    // Both guns had 7 here, so the modes are chosen anew by Reset.
    EXPECT_EQ(armament.Guns[0].AimingMode, 1); // on a turret
    EXPECT_EQ(armament.Guns[1].AimingMode, 0); // the whole unit turns
    const Armament::Turret& turret = armament.Turrets[0];
    EXPECT_EQ(turret.TurnAngle, 0.0f);
    EXPECT_EQ(turret.NextTurnAngle, 0.0f);
    EXPECT_FALSE(turret.Locked || turret.TurnToZeroFlag || turret.TurretSoundPlayingFlag);
    EXPECT_EQ(turret.BaseBone, 1);
}

TEST(Armament, AmmunitionComesFromTheDescCapacities) {
    const ArmamentDesc desc = ArmamentTestDesc();
    struct Case {
        Armament::AmmoKinds kinds;
        std::int32_t ammo1;
        std::int32_t ammo2;
    };
    for (const Case& c : {Case{Armament::FillAmmo1, 10, 1}, Case{Armament::FillAmmo2, 1, 4},
                          Case{Armament::FillBothAmmo, 10, 4}}) {
        Armament armament;
        // Starting from 1, which is neither capacity, a kind that was not asked for can be
        // recognised as untouched.
        armament.Ammo1 = armament.Ammo2 = 1;
        armament.SetAmmo(desc, c.kinds);
        EXPECT_EQ(armament.Ammo1, c.ammo1);
        EXPECT_EQ(armament.Ammo2, c.ammo2);
    }
    Armament armament;
    armament.ArmamentFlags = Armament::AllOutOfAmmo;
    // Called without Initialize: it makes the two guns of the desc itself, fills both kinds and
    // clears the out-of-ammo mark.
    armament.ResetWithAmmo(desc);
    EXPECT_EQ(armament.Ammo1, 10);
    EXPECT_EQ(armament.Ammo2, 4);
    EXPECT_EQ(armament.ArmamentFlags, 0u);
    EXPECT_EQ(armament.Guns.size(), 2u);
}

TEST(Armament, CheckCrewMarksTheGunsTheCrewCannotServe) {
    using Seats = Armament::CrewSeats;
    struct Case {
        std::int32_t crew;
        Seats seats;
        std::uint32_t mainFlags; // the main gun needs two, the hull gun one
        std::uint32_t hullFlags;
        bool allShort;
    };
    // With a crew of one the main gun is short, since 1 < 2, but the hull gun can still be served,
    // so the armament as a whole is not marked. Only with a crew of none do both guns fall short
    // and the call returns false.
    const Case cases[] = {
        {2, Seats::AllTaken, 0, 0, false},
        // Free seats slow only a gun whose reload grows with missing crew.
        {2, Seats::SomeFree, Armament::GunCrewIncomplete, 0, false},
        {1, Seats::SomeFree, Armament::GunShortOfCrew | Armament::GunCrewIncomplete, 0, false},
        {0, Seats::SomeFree, Armament::GunShortOfCrew | Armament::GunCrewIncomplete,
         Armament::GunShortOfCrew, true},
    };
    // One armament goes through all rows, so the marks of the row before are still there when the
    // next call works them out again.
    ArmamentTestOwner owner;
    owner.armament.Initialize(owner.desc, owner.model);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.crew);
        const bool result = owner.armament.CheckCrew(c.crew, c.seats);
        // The guns also carry GunReleased, so only the two crew bits are compared.
        const std::uint32_t crewBits = Armament::GunShortOfCrew | Armament::GunCrewIncomplete;
        EXPECT_EQ(owner.armament.Guns[0].GunFlags & crewBits, c.mainFlags);
        EXPECT_EQ(owner.armament.Guns[1].GunFlags & crewBits, c.hullFlags);
        EXPECT_EQ((owner.armament.ArmamentFlags & Armament::AllShortOfCrew) != 0, c.allShort);
        EXPECT_EQ(result, !c.allShort);
        // Other bits stay.
        EXPECT_NE(owner.armament.Guns[1].GunFlags & Armament::GunReleased, 0u);
    }
    // Back to a full crew clears every mark.
    EXPECT_TRUE(owner.armament.CheckCrew(3, Seats::AllTaken));
    EXPECT_EQ(owner.armament.Guns[0].GunFlags, Armament::GunReleased);
    EXPECT_EQ(owner.armament.ArmamentFlags, 0u);
}

TEST(Armament, CheckAmmoMarksTheGunsThatCannotPayABurst) {
    struct Case {
        std::int32_t ammo1;
        std::int32_t ammo2;
        bool mainOut;
        bool hullOut;
    };
    // A main gun burst is reckoned at its greatest cost, (3 + 2) x 2 = 10 rounds. With 9 it counts
    // as out, even though the three certain shots would take only 6. The hull gun needs a single
    // round.
    const Case cases[] = {
        {10, 1, false, false},
        {9, 1, true, false},
        {10, 0, false, true},
        {9, 0, true, true},
    };
    // The same armament serves all rows: the third row brings the main gun back to 10 rounds after
    // it was marked out, so the check has to clear the mark as well as set it.
    ArmamentTestOwner owner;
    owner.armament.Initialize(owner.desc, owner.model);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ammo1 << " " << c.ammo2);
        owner.armament.Ammo1 = c.ammo1;
        owner.armament.Ammo2 = c.ammo2;
        const bool result = owner.armament.CheckAmmo();
        EXPECT_EQ((owner.armament.Guns[0].GunFlags & Armament::GunOutOfAmmo) != 0, c.mainOut);
        EXPECT_EQ((owner.armament.Guns[1].GunFlags & Armament::GunOutOfAmmo) != 0, c.hullOut);
        // The armament counts as out only when both guns are; one gun that can pay keeps it ready.
        const bool allOut = c.mainOut && c.hullOut;
        EXPECT_EQ((owner.armament.ArmamentFlags & Armament::AllOutOfAmmo) != 0, allOut);
        EXPECT_EQ(result, !allOut);
        EXPECT_EQ(owner.armament.IsReady(), !allOut);
    }
}

TEST(Armament, ABurstNeedsItsDispersionOnlyWhenItIsPositive) {
    struct Case {
        std::int32_t shots;
        std::int32_t dispersion;
        std::int32_t ammo;
        bool pays;
    };
    // Three shots and up to two more need 5 rounds, so 4 are not enough. If -2 were added as it
    // stands, one round would pay for the burst; the last row shows that 2 do not.
    const Case cases[] = {
        {3, 2, 5, true},   {3, 2, 4, false}, {1, 5, 1, true}, // a single shot draws no dispersion
        {3, -2, 3, true}, // nor does a negative one: the burst stays at its shots
        {3, -2, 2, false},
    };
    // Neither guns nor a bound desc are needed: the cost comes from the descriptor passed in and
    // is held against the armament's own ammunition.
    Armament armament;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shots << " " << c.dispersion << " " << c.ammo);
        objects::GunDescriptor gun;
        gun.BurstShots = c.shots;
        gun.BurstDispersion = c.dispersion;
        armament.Ammo1 = c.ammo;
        EXPECT_EQ(armament.HasAmmoForBurst(gun), c.pays);
    }
}

TEST(Armament, ChecksWithoutADescChangeNothing) {
    Armament armament;
    armament.Guns.resize(1);
    // With no crew a bound gun would be marked short. Without a desc there is no requirement to
    // compare with, so the checks report success and set no mark.
    EXPECT_TRUE(armament.CheckCrew(0, Armament::CrewSeats::SomeFree));
    EXPECT_TRUE(armament.CheckAmmo());
    EXPECT_EQ(armament.Guns[0].GunFlags, Armament::GunReleased);
    EXPECT_EQ(armament.ArmamentFlags, 0u);
}

TEST(Armament, ReadinessAndGunIndices) {
    Armament armament;
    EXPECT_FALSE(armament.IsReady()); // no gun
    EXPECT_FALSE(armament.IsValidGunIndex(0));
    // Two new guns are enough for readiness; neither a desc nor a model has to be bound.
    armament.Guns.resize(2);
    EXPECT_TRUE(armament.IsReady());
    EXPECT_EQ(armament.GetGunCount(), 2);
    EXPECT_TRUE(armament.IsValidGunIndex(1));
    EXPECT_FALSE(armament.IsValidGunIndex(2));
    EXPECT_FALSE(armament.IsValidGunIndex(-1));
    // The mark for the whole armament alone takes the readiness away, although the guns themselves
    // carry none.
    armament.ArmamentFlags = Armament::AllShortOfCrew;
    EXPECT_FALSE(armament.IsReady());
}

// The expected poses are made with a rotation about the axis named in the test, so whole matrices
// can be compared exactly.
math::mat4x4 ArmamentTestRotation(const math::vec3& axis, float angle) {
    math::mat4x4 m;
    m.RotationAxis(axis, angle);
    return m;
}

TEST(Armament, ApplyTurretAnglesPublishesTheNextStateAndPosesWhatChanged) {
    ArmamentTestOwner owner;
    Armament& armament = owner.armament;
    armament.Initialize(owner.desc, owner.model);
    // A reference to the live state, so the later checks see the new pose without asking for it
    // again. The barrel matrix below is a copy, since it must keep the old value.
    const models::ModelState& pose = owner.model.GetState();
    const math::mat4x4 restingBarrel = pose.Bones[3].Local;

    // Only the turret and the stock changed: the barrel keeps its pose.
    armament.Turrets[0].NextTurnAngle = 0.3f;
    Armament::Gun& main = armament.Guns[0];
    // The recoil amount changes as well, but BarrelsMoved is not set below. The flags decide which
    // bones are posed, not a comparison of the values.
    main.Next = {Armament::GS_Aiming, 0, 0.1f, -0.5f, -0.2f, true};
    armament.ArmamentFlags = Armament::TurretsTurned | Armament::StocksMoved | Armament::Firing;
    EXPECT_TRUE(armament.ApplyTurretAngles(owner.model));
    EXPECT_EQ(armament.Turrets[0].TurnAngle, 0.3f);
    EXPECT_EQ(main.Current.State, Armament::GS_Aiming);
    EXPECT_EQ(main.Current.RecoilAmount, -0.2f);
    EXPECT_TRUE(main.Current.DelayFlag);
    EXPECT_EQ(pose.Bones[1].Local, ArmamentTestRotation(math::vec3::UNIT_Y, 0.3f));
    // A positive stock angle turns about -X, which lifts +Z. The angle is used as it is, without
    // adding the zero angle of the stock.
    EXPECT_EQ(pose.Bones[2].Local, ArmamentTestRotation({-1.0f, 0.0f, 0.0f}, 0.1f));
    EXPECT_EQ(pose.Bones[3].Local, restingBarrel);
    // The bones are composed again, and the model flags are consumed.
    EXPECT_EQ(pose.Flags & models::ModelState::BonesChanged, 0u);
    // The root is at rest, so the turret's composed transform equals its local one. It would still
    // be the old matrix if the bones were not composed again.
    EXPECT_EQ(pose.Bones[1].Transform, pose.Bones[1].Local);
    // The change flags are used up by the call, while Firing, which says nothing about the pose,
    // stays.
    EXPECT_EQ(armament.ArmamentFlags, Armament::Firing);

    // A recoil alone moves the barrel and reports no turn.
    main.Next.RecoilAmount = -0.4f;
    armament.ArmamentFlags = Armament::BarrelsMoved;
    EXPECT_FALSE(armament.ApplyTurretAngles(owner.model));
    EXPECT_EQ(pose.Bones[3].Local.GetTranslation(), (math::vec3{0.0f, 0.0f, -0.4f}));

    // Without changes the states are still published and no bone moves.
    armament.Turrets[0].NextTurnAngle = 0.9f;
    main.Next.State = Armament::GS_Aimed;
    EXPECT_FALSE(armament.ApplyTurretAngles(owner.model));
    EXPECT_EQ(armament.Turrets[0].TurnAngle, 0.9f);
    EXPECT_EQ(main.Current.State, Armament::GS_Aimed);
    EXPECT_EQ(pose.Bones[1].Local, ArmamentTestRotation(math::vec3::UNIT_Y, 0.3f));
}

TEST(Armament, AnimatePosesAStockBetweenItsTwoStates) {
    ArmamentTestOwner owner;
    Armament& armament = owner.armament;
    armament.Initialize(owner.desc, owner.model);
    Armament::Gun& main = armament.Guns[0];
    main.Current.StockTurnAngle = 0.25f;
    main.Next.StockTurnAngle = 0.75f;
    // Half way between the two states: 0.25 + (0.75 - 0.25) x 0.5 = 0.5. No change flag was set
    // for it.
    armament.Animate(owner.model, 0.5f);
    const models::ModelState& pose = owner.model.GetState();
    EXPECT_EQ(pose.Bones[2].Local, ArmamentTestRotation({-1.0f, 0.0f, 0.0f}, 0.5f));
    EXPECT_EQ(pose.Bones[2].Transform, pose.Bones[2].Local) << "the bones composed again";
}

TEST(Armament, UpdateModelPosesTheCurrentValuesAndRecomputesLocalTargets) {
    ArmamentTestOwner owner;
    Armament& armament = owner.armament;
    armament.Initialize(owner.desc, owner.model);
    armament.Turrets[0].TurnAngle = 0.5f;
    armament.Turrets[0].NextTurnAngle = 0.1f; // not posed
    Armament::Gun& main = armament.Guns[0];
    // The state matters here: a gun that is aiming gets its local target worked out again, while
    // the idle hull gun keeps the one it has.
    main.Current = {Armament::GS_Aiming, 0, 0.25f, 0.0f, -0.3f, false};
    main.TargetPosition = {12.0f, 0.0f, 5.0f};
    Armament::Gun& hull = armament.Guns[1];
    hull.TargetPosition = {7.0f, 7.0f, 7.0f};
    hull.LocalTarget = {1.0f, 1.0f, 1.0f}; // idle: kept
    // ModelChanges covers the flags that UpdateModel uses up, so only Firing is left at the end.
    armament.ArmamentFlags = Armament::ModelChanges | Armament::Firing;

    math::mat4x4 owner10; // the owner stands at (10, 0, 0) turned a quarter about up
    owner10.RotationAxis(math::vec3::UNIT_Y, math::HALF_PI);
    owner10.SetTranslation({10.0f, 0.0f, 0.0f});
    armament.UpdateModel(owner.model, owner10);

    const models::ModelState& pose = owner.model.GetState();
    EXPECT_EQ(pose.Bones[1].Local, ArmamentTestRotation(math::vec3::UNIT_Y, 0.5f));
    EXPECT_EQ(pose.Bones[2].Local, ArmamentTestRotation({-1.0f, 0.0f, 0.0f}, 0.25f));
    EXPECT_EQ(pose.Bones[3].Local.GetTranslation(), (math::vec3{0.0f, 0.0f, -0.3f}));
    EXPECT_EQ(pose.Flags & models::ModelState::BonesChanged, 0u);
    // The target back in the owner's frame lands where the owner's transform puts it.
    const math::vec3 world = math::TransformCoord(main.LocalTarget, owner10);
    EXPECT_NEAR(world.x, 12.0f, 1e-5f);
    EXPECT_NEAR(world.y, 0.0f, 1e-5f);
    EXPECT_NEAR(world.z, 5.0f, 1e-5f);
    // Seen from the owner the target lies at (12 - 10, 0, 5 - 0) = (2, 0, 5), and 4 + 25 = 29.
    // Turning the owner does not change the distance.
    EXPECT_NEAR(main.LocalTarget.Length(), std::sqrt(29.0f), 1e-5f);
    EXPECT_EQ(hull.LocalTarget, (math::vec3{1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(armament.ArmamentFlags, Armament::Firing);
}

TEST(Armament, ReleaseTargetsDropsEveryTargetReference) {
    ArmamentTestOwner owner;
    owner.armament.Initialize(owner.desc, owner.model);
    const auto target = object_testing::MakeFixtureTrigger(L"T", 3, {});
    for (Armament::Gun& gun : owner.armament.Guns)
        gun.TargetObject = target;
    // One reference is held by the test and one by each of the two guns. After the release only
    // the test's own is left.
    EXPECT_EQ(target->GetRefCount(), 3);
    owner.armament.ReleaseTargets();
    EXPECT_EQ(target->GetRefCount(), 1);
    for (const Armament::Gun& gun : owner.armament.Guns)
        EXPECT_FALSE(gun.HasTarget());
}

TEST(Armament, AGunAimsAtATargetWhileArmedOnItAndItsBurstRuns) {
    const auto target = object_testing::MakeFixtureTrigger(L"T", 3, {});
    struct Case {
        std::uint32_t flags;
        bool withTarget;
        bool aiming;
    };
    // A gun counts only when it is armed, holds a target object and has not finished its burst.
    // The GunHasTarget flag alone is not enough, even with an object set.
    const Case cases[] = {
        {Armament::GunArmed, true, true},
        {Armament::GunArmed | Armament::GunBurstDone, true, false},
        {Armament::GunArmed, false, false},
        {Armament::GunHasTarget, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        Armament armament;
        armament.Guns.resize(2);
        // The second gun is the one set up, so the search must not stop at the first, which has no
        // target.
        armament.Guns[1].GunFlags = c.flags;
        if (c.withTarget) armament.Guns[1].TargetObject = target;
        EXPECT_EQ(armament.HasGunAimingAtTarget(), c.aiming);
    }
}

TEST(Armament, GunStatesHaveTheirDisplayNames) {
    EXPECT_STREQ(Armament::GetGunStateName(Armament::GS_Idle), L"Idle");
    EXPECT_STREQ(Armament::GetGunStateName(Armament::GS_MoveToBombardment), L"MoveToBombardment");
    EXPECT_STREQ(Armament::GetGunStateName(Armament::GS_BurstFire), L"BurstFire");
    // GS_Count is one past the last state and -1 one before the first; both give null instead of
    // reading outside the names.
    EXPECT_EQ(Armament::GetGunStateName(Armament::GS_Count), nullptr);
    EXPECT_EQ(Armament::GetGunStateName(-1), nullptr);
}

} // namespace
