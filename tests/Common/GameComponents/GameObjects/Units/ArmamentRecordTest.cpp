/*
 * Tests the stored form of an armament in the binary and the XML archive. Each case pairs a
 * fixture with a function that fills an armament and one that checks a loaded one. The fill is
 * saved and compared with the fixture, then the fixture is loaded, checked and saved again, so
 * writing and reading are each held against the same bytes. Further tests cut the input short,
 * falsify list counts and rename a key, and expect the archive's own exception.
 */
#include <cstring>
#include <stdexcept>
#include <string>

#include <boost/archive/archive_exception.hpp>

#include "Common/GameComponents/GameObjects/Descs/DescUnits.h"
#include "Common/GameComponents/GameObjects/ObjectRecordSupport.h"
#include "Common/GameComponents/GameObjects/Units/Armament.h"
#include "Common/GameComponents/GameObjects/World/Trigger.h"

#include <gtest/gtest.h>

// The stored form of an armament byte for byte against fixtures made by hand from the layout:
// no guns, an idle gun, and guns firing at an object and at a place.
namespace {

using object_testing::Form;
using objects::Armament;
using objects::Trigger;

// The root name is part of the XML form and has to be the same one that the Load calls pass.
std::string SaveArmamentRoot(Form form, const Armament& armament) {
    return object_testing::Save(form, "Armament", armament);
}

// The functions are plain pointers, so the lambdas that fill them can capture nothing.
struct ArmamentRecordCase {
    // Names the file to read and also becomes part of the test's name.
    const char* fixture;
    void (*fill)(Armament& armament);
    // Checks what was loaded.
    void (*check)(const Armament& loaded);
};

const ArmamentRecordCase kArmamentNoGuns{"armament-no-guns",
                                         [](Armament& armament) {
                                             // Without guns nothing but the empty list is stored.
                                             armament.Ammo1 = 5;
                                             // The ammunition, the flags and the turret are set
                                             // only to be lost: after loading, the check expects
                                             // them as in a newly made armament.
                                             armament.ArmamentFlags = Armament::AllOutOfAmmo;
                                             armament.Turrets.resize(1);
                                         },
                                         [](const Armament& loaded) {
                                             EXPECT_TRUE(loaded.Guns.empty());
                                             EXPECT_TRUE(loaded.Turrets.empty());
                                             EXPECT_EQ(loaded.Ammo1, 0);
                                             EXPECT_EQ(loaded.ArmamentFlags, 0u);
                                         }};

const ArmamentRecordCase kArmamentIdleGun{
    "armament-idle-gun",
    [](Armament& armament) {
        // Values are put into the parts that an idle gun does not store as well. If one of them
        // were written, the bytes would differ from the fixture.
        Armament::Gun gun;
        gun.Current.StockTurnAngle = 0.25f;
        gun.Current.FireType = 1;
        // An idle gun stores its state alone.
        gun.Current.RecoilSpeed = 0.5f;
        gun.Current.DelayFlag = true;
        gun.ReloadTimer = 7;
        gun.GunFlags = 0x8040;
        gun.TargetPosition = {1.0f, 1.0f, 1.0f};
        // The target is dropped on saving because the gun is idle, and the loaded gun has none.
        gun.TargetObject = object_testing::MakeFixtureTrigger(L"T9", 9, {});
        armament.Guns.push_back(gun);
        Armament::Turret turret;
        turret.Locked = true;
        // Set from degrees and checked in degrees, so the comparison with 90 can be exact.
        turret.TurnAngle = objects::units::DegreesToRadians(90.0f);
        turret.NextTurnAngle = 1.0f; // not stored
        armament.Turrets.push_back(turret);
        armament.ArmamentFlags = Armament::AllShortOfCrew;
        armament.Ammo1 = 12;
        armament.Ammo2 = 3;
    },
    [](const Armament& loaded) {
        ASSERT_EQ(loaded.Guns.size(), 1u);
        const Armament::Gun& gun = loaded.Guns[0];
        EXPECT_EQ(gun.Current.State, Armament::GS_Idle);
        EXPECT_EQ(gun.Current.StockTurnAngle, 0.25f);
        EXPECT_EQ(gun.Current.FireType, 1);
        EXPECT_EQ(gun.Current.RecoilSpeed, 0.0f);
        EXPECT_FALSE(gun.Current.DelayFlag);
        // Next was left at its defaults when the gun was filled, so these values must have been
        // copied from the current state on loading.
        EXPECT_EQ(gun.Next.StockTurnAngle, 0.25f);
        EXPECT_EQ(gun.Next.FireType, 1);
        // The rest of the gun stays as constructed.
        EXPECT_EQ(gun.ReloadTimer, 0);
        EXPECT_EQ(gun.GunFlags, Armament::GunReleased);
        EXPECT_EQ(gun.TargetPosition, math::vec3());
        EXPECT_EQ(gun.TargetObject, nullptr);
        ASSERT_EQ(loaded.Turrets.size(), 1u);
        EXPECT_TRUE(loaded.Turrets[0].Locked);
        EXPECT_FALSE(loaded.Turrets[0].TurnToZeroFlag);
        EXPECT_EQ(objects::units::RadiansToDegrees(loaded.Turrets[0].TurnAngle), 90.0f);
        // The 1.0 that was set before saving is gone; loading makes the next angle equal to the
        // current one.
        EXPECT_EQ(loaded.Turrets[0].NextTurnAngle, loaded.Turrets[0].TurnAngle);
        EXPECT_EQ(loaded.ArmamentFlags, Armament::AllShortOfCrew);
        EXPECT_EQ(loaded.Ammo1, 12);
        EXPECT_EQ(loaded.Ammo2, 3);
    }};

const ArmamentRecordCase kArmamentGunOnTarget{
    "armament-gun-on-target",
    [](Armament& armament) {
        Armament::Gun aiming;
        // The order is state, fire type, stock angle, recoil speed, recoil amount, delay flag. The
        // three floats differ, so a mix-up between them would show.
        aiming.Current = {Armament::GS_Aiming, 0, 0.125f, -0.5f, -0.25f, true};
        // The timers hold different tick counts, so two of them swapped in the stored form could
        // not go unnoticed.
        aiming.ReloadTimer = 3;
        aiming.DelayTimer = 5;
        aiming.ExplosionTimer = 10;
        aiming.ExplosionPoint = {1.0f, 2.0f, 3.0f};
        aiming.GunFlags = Armament::GunArmed | Armament::GunHasTarget;
        aiming.TurnPosition = {4.0f, 0.0f, 8.0f};
        aiming.BurstTimer = 15;
        aiming.BurstCount = 2;
        aiming.BurstShots = 3;
        aiming.AimingMode = 1;
        aiming.TargetObject = object_testing::MakeFixtureTrigger(L"T2", 6, {1.0f, 2.0f, 3.0f});
        aiming.PointOnObject = {0.0f, 1.5f, 0.0f};
        // The sum of the vector given to the trigger and the point on it: (1, 2, 3) + (0, 1.5, 0)
        // = (1, 3.5, 3).
        aiming.TargetPosition = {1.0f, 3.5f, 3.0f};
        // Neither the local target nor the next state is stored.
        aiming.LocalTarget = {9.0f, 9.0f, 9.0f};
        // Differs from the current state on purpose: the loaded gun must come back with Aiming in
        // both.
        aiming.Next.State = Armament::GS_Aimed;
        armament.Guns.push_back(aiming);

        Armament::Gun ready;
        ready.Current = {Armament::GS_Ready, 3, 0.0f, 0.0f, 0.0f, false};
        ready.DelayTimer = 20;
        // Without a target object and without GunHasTarget this gun fires at a place, and its
        // TargetPosition alone says where.
        ready.GunFlags = Armament::GunBallistic | Armament::GunArmed;
        ready.BurstCount = 1;
        ready.BurstShots = 1;
        ready.TargetPosition = {-8.0f, 0.0f, 16.0f};
        // A place has no point on an object.
        ready.PointOnObject = {5.0f, 5.0f, 5.0f};
        armament.Guns.push_back(ready);

        Armament::Turret turret;
        // The turret of the idle case sets Locked and leaves this flag off; here it is the other
        // way round, so the two flags cannot be confused.
        turret.TurnToZeroFlag = true;
        turret.TurretSoundPlayingFlag = true;
        turret.TurnAngle = objects::units::DegreesToRadians(-45.0f);
        armament.Turrets.push_back(turret);
        armament.ArmamentFlags = Armament::Firing;
        armament.Ammo1 = 7;
    },
    [](const Armament& loaded) {
        ASSERT_EQ(loaded.Guns.size(), 2u);
        const Armament::Gun& aiming = loaded.Guns[0];
        EXPECT_EQ(aiming.Current.State, Armament::GS_Aiming);
        EXPECT_EQ(aiming.Current.RecoilSpeed, -0.5f);
        EXPECT_EQ(aiming.Current.RecoilAmount, -0.25f);
        EXPECT_TRUE(aiming.Current.DelayFlag);
        // The next state is the current one after loading.
        EXPECT_EQ(aiming.Next.State, Armament::GS_Aiming);
        EXPECT_EQ(aiming.Next.StockTurnAngle, 0.125f);
        EXPECT_TRUE(aiming.Next.DelayFlag);
        // Seconds back to whole ticks.
        EXPECT_EQ(aiming.ReloadTimer, 3);
        EXPECT_EQ(aiming.DelayTimer, 5);
        // Not set when the gun was filled, so it comes back as zero between neighbours that are
        // not.
        EXPECT_EQ(aiming.WaitingCommandTimer, 0);
        EXPECT_EQ(aiming.ExplosionTimer, 10);
        EXPECT_EQ(aiming.BurstTimer, 15);
        EXPECT_EQ(aiming.GunFlags, Armament::GunArmed | Armament::GunHasTarget);
        EXPECT_EQ(aiming.TurnPosition, (math::vec3{4.0f, 0.0f, 8.0f}));
        EXPECT_EQ(aiming.BurstCount, 2);
        EXPECT_EQ(aiming.BurstShots, 3);
        EXPECT_EQ(aiming.AimingMode, 1);
        // The gun holds its target through a base pointer, so the cast checks that loading made a
        // real Trigger again. A wrong class gives null, and the assertion stops the check before
        // the pointer is used.
        const auto* target = dynamic_cast<const Trigger*>(aiming.TargetObject.get());
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->Id, 6);
        EXPECT_EQ(target->Name, L"T2");
        EXPECT_EQ(aiming.PointOnObject, (math::vec3{0.0f, 1.5f, 0.0f}));
        EXPECT_EQ(aiming.TargetPosition, (math::vec3{1.0f, 3.5f, 3.0f}));
        EXPECT_EQ(aiming.LocalTarget, math::vec3());

        const Armament::Gun& ready = loaded.Guns[1];
        EXPECT_EQ(ready.Current.State, Armament::GS_Ready);
        EXPECT_EQ(ready.Current.FireType, 3);
        EXPECT_EQ(ready.DelayTimer, 20);
        EXPECT_EQ(ready.TargetObject, nullptr);
        // The (5, 5, 5) set before saving must not come back.
        EXPECT_EQ(ready.PointOnObject, math::vec3());
        EXPECT_EQ(ready.TargetPosition, (math::vec3{-8.0f, 0.0f, 16.0f}));

        ASSERT_EQ(loaded.Turrets.size(), 1u);
        EXPECT_TRUE(loaded.Turrets[0].TurnToZeroFlag);
        EXPECT_FALSE(loaded.Turrets[0].Locked);
        EXPECT_TRUE(loaded.Turrets[0].TurretSoundPlayingFlag);
        EXPECT_EQ(objects::units::RadiansToDegrees(loaded.Turrets[0].TurnAngle), -45.0f);
        EXPECT_EQ(loaded.Turrets[0].NextTurnAngle, loaded.Turrets[0].TurnAngle);
        EXPECT_EQ(loaded.ArmamentFlags, Armament::Firing);
        EXPECT_EQ(loaded.Ammo1, 7);
        EXPECT_EQ(loaded.Ammo2, 0);
    }};

// Takes copies of the cases above, so it has to stand below them. A new case runs in both forms
// once it is added here.
const ArmamentRecordCase kArmamentRecordCases[] = {kArmamentNoGuns, kArmamentIdleGun,
                                                   kArmamentGunOnTarget};

// Returns what the loaded armament saves to, for comparison with the bytes it came from. A failed
// assertion inside the check only leaves the check, so the armament is still saved and compared.
std::string ReloadArmament(Form form, const ArmamentRecordCase& c, const std::string& bytes) {
    Armament loaded;
    object_testing::Load(form, bytes, "Armament", loaded);
    c.check(loaded);
    return SaveArmamentRoot(form, loaded);
}

// The parameter is one pair of archive form and case.
class ArmamentRecord : public ::testing::TestWithParam<std::tuple<Form, ArmamentRecordCase>> {};

TEST_P(ArmamentRecord, WritesTheHandMadeBytesAndReadsThemBackUnchanged) {
    const auto [form, c] = GetParam();
    const std::string expected = object_testing::ReadFixture(form, c.fixture);
    Armament armament;
    c.fill(armament);
    // Writing and reading are held against the fixture separately. A plain round trip would pass
    // even if both sides had the same mistake.
    EXPECT_EQ(SaveArmamentRoot(form, armament), expected);
    EXPECT_EQ(ReloadArmament(form, c, expected), expected);
}

// Every cut fails with the archive's error; whatever was read is freed (the sanitizer build
// watches).
TEST_P(ArmamentRecord, EveryTruncationFailsWithTheArchiveError) {
    const auto [form, c] = GetParam();
    const std::string fixture = object_testing::ReadFixture(form, c.fixture);
    // The form is captured as a copy under its own name because, before C++20, a lambda cannot
    // capture a structured binding directly.
    object_testing::ExpectEveryCutFails(fixture, object_testing::RootEnd(form, fixture),
                                        [&, form = form](const std::string& cut) {
                                            // A new armament for each cut: it is destroyed as the
                                            // exception leaves the lambda, together with any guns
                                            // and targets already read.
                                            Armament loaded;
                                            object_testing::Load(form, cut, "Armament", loaded);
                                        });
}

// Two forms times three cases give six parameters, and both tests of the suite run on each of
// them.
INSTANTIATE_TEST_SUITE_P(BothForms, ArmamentRecord,
                         ::testing::Combine(::testing::Values(Form::Binary, Form::Xml),
                                            ::testing::ValuesIn(kArmamentRecordCases)),
                         [](const auto& info) {
                             std::string name =
                                 std::string(object_testing::FormName(std::get<0>(info.param))) +
                                 "_" + std::get<1>(info.param).fixture;
                             // GoogleTest allows only letters, digits and underscores in a
                             // parameter name, so armament-idle-gun turns into armament_idle_gun.
                             for (char& ch : name) {
                                 if (ch == '-') ch = '_';
                             }
                             return name;
                         });

// Counts beyond the input end at the end of the input, without room made for them first; what
// was read before is freed.
TEST(ArmamentRecordDamage, CountsBeyondTheInputFailWithTheArchiveError) {
    const std::string fixture = object_testing::ReadFixture(Form::Binary, "armament-gun-on-target");
    // The class information, count and item version of the gun and the turret lists.
    const std::string guns("\x00\x00\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00", 12);
    // The length is given explicitly because the bytes contain zeros, at which a plain C string
    // would end.
    const std::string turrets("\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01", 13);
    struct Case {
        const char* name;
        std::string find;
        // Offset of the four count bytes within the pattern, not within the fixture.
        std::size_t countAt;
        std::uint32_t count;
    };
    // One item too many is the smallest false count and the input simply runs out. The huge ones
    // would show any attempt to make room for the whole list first.
    const Case cases[] = {
        {"guns 3", guns, 4, 3},
        {"guns 2^31-1", guns, 4, 0x7fffffff},
        {"guns 2^32-1", guns, 4, 0xffffffff},
        {"turrets 2", turrets, 2, 2},
        {"turrets 2^31-1", turrets, 2, 0x7fffffff},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string lying = c.find;
        // Only the four count bytes change and the length stays the same, so the data behind them
        // keeps its place. For the first row, a count of 2 becomes 3.
        std::memcpy(lying.data() + c.countAt, &c.count, 4);
        const std::string bytes = object_testing::PatchOnce(fixture, c.find, lying);
        Armament loaded;
        // The type matters: an allocation or length error from making room for 2^31-1 items is not
        // an archive_exception and would fail here.
        EXPECT_THROW(object_testing::Load(Form::Binary, bytes, "Armament", loaded),
                     boost::archive::archive_exception);
    }
}

TEST(ArmamentRecordDamage, AnUnknownKeyFailsWithTheArchiveError) {
    const std::string fixture = object_testing::ReadFixture(Form::Xml, "armament-gun-on-target");
    // The opening and the closing tag are both renamed, so the XML stays well formed and the
    // failure comes from the key itself, not from tags that do not match.
    std::string renamed = object_testing::PatchOnce(fixture, "<PointOnObject>", "<PointOnTarget>");
    renamed = object_testing::PatchOnce(renamed, "</PointOnObject>", "</PointOnTarget>");
    Armament loaded;
    EXPECT_THROW(object_testing::Load(Form::Xml, renamed, "Armament", loaded),
                 boost::archive::archive_exception);
}

} // namespace
