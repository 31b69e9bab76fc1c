// A soldier in a fight: the splash its posture takes, what experience spares it, its wounded
// voices, being run over, and its grenades (spacing, scatter, the throw's steps, a target
// without health).
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/Engine/Sound/SoundManager.h"
#include "Common/GameComponents/GameObjects/Descs/ArmamentDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "SoldierWorld.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using objects::Soldier;
namespace of = objects::object_flags;
using SwTank = path_testing::ProbeUnit<18, 0, objects::VehicleDesc>;
using SwTrench = path_testing::ProbeThing<22, 2>;

// Puts a single soldier through one combat event at a time (a splash, a hit, a collision, an aimed
// shot, a placement) and reads the outcome back from his health, flags, ammunition, animation
// track or the pending sound requests. The fixture adds two helpers to the shared soldier world:
// one writes a rifle and a grenade into the trooper desc, the other places a trooper of player 2.
// Tests that need the two guns arm the desc before they place their soldier. The grenade tests
// then run one tick before aiming, because a target's grenade timer of 0 has to lie in the past.
class SoldierCombat : public soldier_testing::SoldierWorld {
protected:
    // Two guns without turret: a rifle and the grenade, 0.1 of scatter per unit of distance,
    // half of it at full experience; the grenade's swing lasts 20 ticks of burst reload.
    static void ArmTroopers() {
        objects::ArmamentDesc& armament = TrooperDesc().Armament;
        objects::GunDescriptor rifle;
        rifle.FireLocators = {0, 1, 2};
        objects::GunDescriptor grenade;
        grenade.FireLocators = {0};
        // Ties the grenade to the second counter, Ammo2, whose fall the throw test watches; the
        // rifle keeps the descriptor's default.
        grenade.UseAmmo = 1;
        grenade.Accuracy = 0.1f;
        grenade.BurstReloadTime = 20;
        armament.GunDescs = {rifle, grenade};
        // Each row holds two equal entries, one for each gun in the list above, so the table
        // itself prefers neither. A third gun in this fixture would need a third entry here.
        armament.PriorityTable.assign(objects::ArmamentDesc::PriorityRows, {1.0f, 1.0f});
        armament.GrenadeSecondaryFire = true;
        armament.DispersionDecCoef = 0.5f;
        armament.Ammo1 = 10;
        armament.Ammo2 = 4;
    }
    boost::intrusive_ptr<Soldier> Enemy(const math::vec3& point) {
        auto soldier = Place<Soldier>(point, 0.0f, kTrooper);
        soldier->SetPlayer(object_testing::ObjectWorld::AddPlayer(2, 2));
        return soldier;
    }
};

// The posture's share scales the power the soldier's formula gets; that formula reads only
// the closeness, so both come to the same.
TEST_F(SoldierCombat, ACrawlingSoldierTakesAFifthOfASplashsPowerIntoTheFormula) {
    auto soldier = Trooper();
    const float standing = soldier->CalcSplashDamage(20.0f, 0.0f, 0.5f);
    soldier->SetMovementPosture(Soldier::MP_Crawling);
    // The factor is checked by itself because the damage follows the closeness alone and would not
    // reveal it. With 0.2, the crawling call's power of 100 becomes the 20 that the standing call
    // passed.
    EXPECT_FLOAT_EQ(soldier->SplashFactor, 0.2f);
    EXPECT_FLOAT_EQ(soldier->CalcSplashDamage(100.0f, 0.0f, 0.5f), standing);
    EXPECT_FLOAT_EQ(standing, 100.0f);
}

// One round of the first ammunition comes back each time the desc's regeneration time runs
// out, up to the maximum.
TEST_F(SoldierCombat, TheFirstAmmunitionRegeneratesARoundPerTimeUpToTheMaximum) {
    TrooperDesc().Armament.Ammo1 = 3;
    TrooperDesc().RegenerateTimeOut = 4;
    auto soldier = Trooper();
    soldier->PostureTimer = 1000;
    // Starts two rounds below the maximum of 3, so that 12 ticks show two rounds coming back and
    // then the cap holding.
    soldier->Armament.Ammo1 = 1;
    ASSERT_EQ(soldier->RegenerateTimeOut, 4);
    std::vector<std::int32_t> rounds;
    for (int tick = 0; tick < 12; ++tick) {
        driver_.Step();
        rounds.push_back(soldier->Armament.Ammo1);
    }
    // The round arrives on the tick in which the time runs out: with a time of 4 the fourth and
    // the eighth step add one, and the twelfth finds the maximum reached and adds none.
    EXPECT_EQ(rounds, (std::vector<std::int32_t>{1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3}));
    // Step 12 is the third time the timer runs out, so reading the full 4 here shows that it is
    // reloaded even when no round is added.
    EXPECT_EQ(soldier->RegenerateTimeOut, 4) << "the time runs on at the maximum";
}

TEST_F(SoldierCombat, ExperienceSparesLossesAndWoundsSpeak) {
    SoundManager& sounds = SoundManager::Instance();
    for (const wchar_t* name : {L"germany.wounded", L"germany.dying"}) {
        SoundScheme scheme;
        scheme.name = name;
        sounds.AddScheme(scheme);
    }
    // The sound manager is one instance shared by the whole process, so the voice volume is kept
    // here and put back at the end; otherwise later tests would run with this one's setting.
    const float volume = sounds.GetVolumeFactor(SoundManager::VoiceVolume);
    sounds.SetVolumeFactor(SoundManager::VoiceVolume, 1.0f);
    object_testing::ObjectWorld::MakeCurrent(owner_);
    auto soldier = Trooper();

    struct Case {
        float coefficient;
        float experience;
        float amount;
        bool crew;
        float health;
        const wchar_t* voice; // nullptr: silent
    };
    // The loss is the amount times (1 - coefficient * experience / 10000): 40 * (1 - 0.5 * 1) = 20
    // leaves 80, and 30 * (1 - 1 * 0.5) = 15 leaves 85. The voice goes by the loss after sparing,
    // not by the raw amount: 30 gives the dying voice when all of it is lost, but the wounded
    // voice when only 15 is. A loss of 3 is silent and one of 4 is not.
    const Case cases[] = {
        {0.5f, 10000.0f, 40.0f, false, 80.0f, L"germany.wounded"},
        {1.0f, 0.0f, 3.0f, false, 97.0f, nullptr},
        {1.0f, 0.0f, 4.0f, false, 96.0f, L"germany.wounded"},
        {1.0f, 0.0f, 30.0f, false, 70.0f, L"germany.dying"},
        {1.0f, 0.0f, 30.0f, true, 70.0f, nullptr},
        {1.0f, 5000.0f, 30.0f, false, 85.0f, L"germany.wounded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        // Drops the voice of the previous case, which would otherwise still be pending and break
        // the count of one request.
        sounds.Reset(SoundManager::ResetScope::Everything);
        // The coefficient is changed in the desc while the soldier is alive; the results only fit
        // if TakeDamage reads it there at the moment of the hit.
        TrooperDesc().DamageDecCoef = c.coefficient;
        soldier->Experience = c.experience;
        soldier->Health = 100.0f;
        // One soldier serves all the cases, so the crew flag has to be cleared as well as set. A
        // crew member loses the same 30 health but makes no sound.
        soldier->GameObjectFlags = c.crew ? (soldier->GameObjectFlags | of::kCrew)
                                          : (soldier->GameObjectFlags & ~of::kCrew);
        soldier->TakeDamage(nullptr, c.amount);
        EXPECT_FLOAT_EQ(soldier->Health, c.health);
        const std::vector<SoundRequest> requests = sounds.GetPendingRequests();
        if (c.voice == nullptr) {
            EXPECT_TRUE(requests.empty());
        } else {
            ASSERT_EQ(requests.size(), 1u);
            EXPECT_EQ(sounds.GetScheme(requests[0].scheme).name, c.voice);
        }
    }
    sounds.Reset(SoundManager::ResetScope::Everything);
    sounds.SetVolumeFactor(SoundManager::VoiceVolume, volume);
}

TEST_F(SoldierCombat, OnlyAnEnemyTankOrVehicleRunsASoldierOverOutsideATrench) {
    enum class By { EnemyTank, EnemyVehicle, OwnVehicle, EnemyCannon };
    struct Case {
        const char* name;
        By by;
        bool inTrench;
        bool dies;
    };
    const Case cases[] = {{"enemy tank", By::EnemyTank, false, true},
                          {"enemy vehicle", By::EnemyVehicle, false, true},
                          {"own vehicle", By::OwnVehicle, false, false},
                          {"enemy tank, trench", By::EnemyTank, true, false},
                          {"enemy cannon", By::EnemyCannon, false, false}};
    const auto enemy = object_testing::ObjectWorld::AddPlayer(2, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto soldier = Trooper(CellPoint(1, 1));
        objects::UnitPtr vehicle;
        if (c.by == By::EnemyTank) {
            vehicle = Place<SwTank>(CellPoint(1, 2));
        } else if (c.by == By::EnemyCannon) {
            vehicle = Place<path_testing::PwCannon>(CellPoint(1, 2));
        } else {
            // Both truck cases land here; they differ only in the player assigned below, which
            // shows that the side decides and not the kind of vehicle.
            vehicle = Truck(CellPoint(1, 2));
        }
        vehicle->SetPlayer(c.by == By::OwnVehicle ? owner_ : enemy);
        if (c.inTrench) soldier->SetContainer(PlaceThing<SwTrench>(CellPoint(1, 1)));
        // The enemy's total keeps growing from case to case, so it is read just before the
        // collision and only the difference counts.
        const std::int32_t kills = enemy->KilledStat.Total;
        soldier->OnCollision(*vehicle);
        EXPECT_EQ(soldier->IsDyingOrDead(), c.dies);
        EXPECT_EQ(soldier->Health == 0.0f, c.dies);
        EXPECT_EQ(enemy->KilledStat.Total, kills + (c.dies ? 1 : 0)) << "the driver's side";
        if (c.dies) { EXPECT_TRUE(soldier->GameObjectFlags & of::kValuesChanged); }
        soldier->SetContainer(nullptr);
    }
}

TEST_F(SoldierCombat, GrenadesAreSpacedByTheTargetsHealthAndScatterByExperience) {
    ArmTroopers();
    auto soldier = Trooper(CellPoint(2, 2));
    auto target = Enemy(CellPoint(2, 2) + math::vec3(10.0f, 0.0f, 0.0f));
    ASSERT_EQ(soldier->Armament.GetGunCount(), 2);
    const math::vec3 onTarget(0.0f, 0.5f, 0.0f);
    driver_.Step(); // a target's grenade timer of 0 lies behind the tick

    for (const float experience : {0.0f, 10000.0f}) {
        SCOPED_TRACE(experience);
        soldier->Experience = experience;
        // The timer sits on the target, not on the thrower. The first pass leaves it 50 ticks
        // ahead, so without this reset the second pass would get the rifle.
        target->GrenadeTimer = 0;
        soldier->FireFlags = 0;
        const std::int32_t now = soldier->NextState().Epoch;
        // A copy of the game's generator, taken before aiming because aiming advances the
        // original. It yields the same numbers the soldier is about to draw, which makes the
        // scattered aim predictable.
        math::RandomGenerator draws(math::GetGameRandom().GetState());
        soldier->AimGunAt(target, onTarget, 1);
        EXPECT_EQ(target->GrenadeTimer, now + 50) << "5000 / 100";
        EXPECT_TRUE(soldier->FireFlags & Soldier::kFireGrenadePending);
        EXPECT_TRUE(soldier->FireFlags & Soldier::kFireGrenadeAimed);
        const objects::Armament::Gun& gun = soldier->Armament.Guns[1];
        EXPECT_EQ(gun.Next.State, objects::Armament::GS_Grenade);
        EXPECT_TRUE(gun.GunFlags & objects::Armament::GunArmed);

        const math::vec3 point = target->GetPosition() + onTarget;
        // At a distance of 10 the scatter is 10 * 0.1 = 1.0 without experience and 0.5 at 10000.
        const float radius = 10.0f * 0.1f * (experience > 0.0f ? 0.5f : 1.0f);
        // The order of the two draws matters: the first is the angle around the vertical axis, the
        // second the elevation. Swapping them would predict another point.
        const float a = draws.NextSignedFloat(math::PI);
        const float b = draws.NextSignedFloat(math::PI);
        // The point lies on the surface of a flattened ball, not somewhere inside it. Its distance
        // is radius * sqrt(cos²b + 0.04 * sin²b), which is the full radius at b = 0 and a fifth of
        // it straight up or down.
        const math::vec3 aim =
            point + math::vec3(radius * std::cos(a) * std::cos(b), 0.2f * radius * std::sin(b),
                               radius * std::sin(a) * std::cos(b));
        EXPECT_NEAR((gun.TargetPosition - aim).Length(), 0.0f, 2e-3f);
        // Across the full radius, upward a fifth of it.
        const float off = (gun.TargetPosition - point).Length();
        EXPECT_LE(off, radius + 2e-3f);
        EXPECT_GE(off, 0.2f * radius - 2e-3f);

        // Within the 50 ticks the same target gets the rifle instead.
        soldier->FireFlags = 0;
        // No tick has passed since the first aim, so the timer still lies ahead. The flags were
        // cleared first, since a leftover aimed flag would look like a second grenade.
        soldier->AimGunAt(target, onTarget, 1);
        EXPECT_EQ(target->GrenadeTimer, now + 50);
        EXPECT_FALSE(soldier->FireFlags & Soldier::kFireGrenadeAimed);
    }
}

TEST_F(SoldierCombat, AThrowSwingsThenSpendsItsGrenadeThenFires) {
    ArmTroopers();
    auto soldier = Trooper(CellPoint(2, 2));
    auto target = Enemy(CellPoint(2, 2) + math::vec3(0.0f, 0.0f, 10.0f));
    driver_.Step();
    soldier->AimGunAt(target, math::vec3::ZERO, 1);
    ASSERT_TRUE(soldier->FireFlags & Soldier::kFireGrenadePending);
    std::vector<std::string> steps;
    std::wstring lastTrack;
    std::int32_t lastAmmo = soldier->Armament.Ammo2;
    // The limit of 60 ticks lets a throw that never finishes end in a failed comparison instead of
    // an endless loop.
    for (int tick = 0; tick < 60 && (soldier->FireFlags & Soldier::kFireGrenadePending); ++tick) {
        driver_.Step();
        const std::wstring track = TrackOf(*soldier);
        // Only a change of track counts, so an animation that lasts many ticks is recorded once.
        // The part with "_first" in its name is the swing, any other secondary fire track the
        // throw.
        if (track != lastTrack && track.find(L"firesecondary") == 0)
            steps.push_back(track.find(L"_first") != std::wstring::npos ? "swing" : "throw");
        lastTrack = track;
        // The end of the pending state is tested before the ammunition, so a grenade spent in the
        // very tick of the shot would not be listed. The expected order therefore also demands
        // that it is spent at least one tick earlier.
        if (!(soldier->FireFlags & Soldier::kFireGrenadePending)) {
            steps.push_back("gun fired");
        } else if (soldier->Armament.Ammo2 != lastAmmo) {
            steps.push_back("grenade spent");
        }
        lastAmmo = soldier->Armament.Ammo2;
    }
    const std::vector<std::string> expected = {"swing", "throw", "grenade spent", "gun fired"};
    EXPECT_EQ(steps, expected);
}

// Mended: a target without health would space its grenades by 5000 / 0 ticks.
TEST_F(SoldierCombat, ATargetWithoutHealthIsFiredAtNotGrenaded) {
    ArmTroopers();
    auto soldier = Trooper(CellPoint(2, 2));
    // The desc is changed before the target is placed; the assertion below makes sure that its
    // maximum health really is 0.
    object_testing::ObjectWorld::Desc(kThingDesc).Health = 0.0f;
    auto target = PlaceThing<path_testing::PwSupply>(CellPoint(2, 2) + math::vec3(8, 0, 0));
    ASSERT_EQ(target->GetMaxHealth(), 0.0f);
    // Moves the tick past the timer's 0, so that the missing health, and not the timer, is what
    // holds the grenade back.
    driver_.Step();
    soldier->AimGunAt(target, math::vec3::ZERO, 1);
    EXPECT_EQ(target->GrenadeTimer, 0);
    EXPECT_FALSE(soldier->FireFlags & Soldier::kFireGrenadePending);
    EXPECT_TRUE(soldier->Callbacks & objects::callback_kinds::kFiring) << "aimed as a gun";
}

TEST_F(SoldierCombat, UprightOnASlopeAlongItWhileCrawlingAndStillWithinTheBand) {
    const math::vec3 slope = math::Normalized(math::vec3(0.3f, 1.0f, 0.0f));
    map::Cell& cell = CellAt(2, 2);
    // Height and tilt come from separate fields: the cell is level at 1 m, while its normal leans
    // to the side.
    cell.MinHeight = cell.MaxHeight = 100; // 1 m
    cell.Normal = slope;
    struct Case {
        const char* name;
        std::int32_t posture;
        float startHeight;
        float height;
        bool alongSlope;
    };
    // A start at 0 is lifted to the ground at 1.0, while a start at 0.98 is near enough to stay
    // where it is. The direction of the body is still set in both.
    const Case cases[] = {{"standing", Soldier::MP_Running, 0.0f, 1.0f, false},
                          {"crawling", Soldier::MP_Crawling, 0.0f, 1.0f, true},
                          {"standing within the band", Soldier::MP_Running, 0.98f, 0.98f, false},
                          {"crawling within the band", Soldier::MP_Crawling, 0.98f, 0.98f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto soldier = Trooper(CellPoint(2, 2));
        soldier->PostureTimer = 1000;
        soldier->SetMovementPosture(c.posture);
        // This is a reference into the next state, so the checks below read what FixPlacement
        // wrote there.
        objects::Transformation& place = soldier->NextStateRef().Transformation;
        place.Set(CellPoint(2, 2) + math::vec3(0.0f, c.startHeight, 0.0f), math::vec3::UNIT_Y,
                  0.0f);
        soldier->MarkTransformChanged();
        soldier->FixPlacement();
        EXPECT_FLOAT_EQ(place.GetPosition().y, c.height);
        const math::vec3 up = c.alongSlope ? slope : math::vec3::UNIT_Y;
        EXPECT_NEAR(math::Dot(place.GetUp(), up), 1.0f, 1e-5f);
        Remove(soldier);
    }
}

TEST_F(SoldierCombat, FireOrdersFollowTheArmsAndMineLayingTheMinesCarried) {
    ArmTroopers();
    auto soldier = Trooper();
    namespace ob = objects::order_bits;
    constexpr std::uint32_t kLay = Soldier::SoldierOrderBits::kLayMines;
    soldier->AvailableOrders |= ob::kFireOrders | kLay;
    struct Case {
        const char* name;
        std::uint32_t armament;
        std::int32_t mines;
        bool fire;
        bool lay;
    };
    const Case cases[] = {
        {"armed, mines carried", 0, 1, true, true},
        {"every gun out of ammunition", objects::Armament::AllOutOfAmmo, 1, false, true},
        {"every gun short of crew", objects::Armament::AllShortOfCrew, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        soldier->Armament.ArmamentFlags = c.armament;
        soldier->Armament.Ammo2 = c.mines;
        // The fire orders start out opposite to the expected result, so an update that did nothing
        // would fail in each case.
        soldier->EnabledOrders = c.fire ? 0u : ob::kFireOrders | kLay;
        soldier->UpdateFireAbility();
        EXPECT_EQ(soldier->CanFire(), c.fire);
        EXPECT_EQ((soldier->EnabledOrders & ob::kFireOrders) == ob::kFireOrders, c.fire);
        EXPECT_EQ((soldier->EnabledOrders & kLay) != 0, c.lay);
    }
    // Without guns a soldier cannot fire.
    soldier->Armament.ArmamentFlags = 0;
    // The out of ammunition and short of crew flags are cleared first, so the empty gun list alone
    // has to stop him from firing.
    soldier->Armament.Guns.clear();
    soldier->UpdateFireAbility();
    EXPECT_FALSE(soldier->CanFire());
}

} // namespace
