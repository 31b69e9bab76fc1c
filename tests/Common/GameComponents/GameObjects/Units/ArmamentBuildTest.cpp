/*
 * These tests run BuildArmament on the in-memory desc and gun model and compare the bones, ability
 * bits and fire flags it returns with hand-worked values. The test class holds the desc, the model
 * and the armament, and a test changes the desc before it calls Build. The armament keeps the
 * address of the desc it was built from, so the two live side by side in the class. The refusal
 * table spoils a fresh desc per row and expects a common::failure whose text names the wrong
 * field.
 */
#include <string>

#include "ArmamentFixture.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/GameComponents/GameObjects/ObjectModel.h"
#include "Common/GameComponents/GameObjects/ObjectWorld.h"
#include "Common/GameComponents/GameObjects/Units/Armament.h"

#include <gtest/gtest.h>

// Building an owner's armament from its desc on its model: the bones it finds, the abilities it
// gives and the desc errors it refuses. Shell descs are looked up in the test world's files.
namespace {

using namespace armament_testing;
using object_testing::ObjectWorld;
using objects::Armament;
using objects::ArmamentBones;
using objects::ArmamentDesc;
namespace abilities = objects::armament_abilities;

// The members are built in declaration order, so the test world exists before the desc and the
// model, and it is destroyed after the armament.
class ArmamentBuild : public ::testing::Test {
protected:
    ArmamentBuild() { model_.SetModel(ArmamentTestModel()); }

    ArmamentBones Build() { return objects::BuildArmament(armament_, desc_, model_, L"tank.dsc"); }

    ObjectWorld world_;
    ArmamentDesc desc_ = ArmamentTestDesc();
    objects::ObjectModel model_;
    Armament armament_;
};

// The bone lists have one entry per turret or gun, in desc order. The hull gun has neither stock
// nor barrel locator, hence the -1 in second place.
TEST_F(ArmamentBuild, FindsTheBonesAndGivesTheFireAbilities) {
    const ArmamentBones built = Build();
    EXPECT_EQ(built.TurretBaseBones, (std::vector<std::int32_t>{1}));
    EXPECT_EQ(built.BarrelBones, (std::vector<std::int32_t>{3, -1}));
    EXPECT_EQ(built.StockBones, (std::vector<std::int32_t>{2, -1}));
    EXPECT_EQ(built.AbilityFlags, abilities::kCanFire | abilities::kDirectFire);
    EXPECT_EQ(built.FireFlags, 0u);
    // The armament is bound to the desc and the model.
    EXPECT_EQ(armament_.GetDesc(), &desc_);
    ASSERT_EQ(armament_.Guns.size(), 2u);
    EXPECT_EQ(armament_.Guns[0].StockBone, 2);
}

TEST_F(ArmamentBuild, GunKindsAndSharedBurstSoundsSetTheirBits) {
    objects::GunDescriptor& main = desc_.GunDescs[0];
    objects::GunDescriptor& hull = desc_.GunDescs[1];
    main.CanFireDirect = false;
    main.CanFireBallistic = true;
    // A ballistic gun must name a shell desc that the world can find, or the build throws before
    // any flags come back.
    main.ShellDesc = ObjectWorld::kShell;
    main.Sound = L"burst";
    hull.CanFireZenith = true;
    hull.BurstShots = 4;
    hull.Sound = L"burst";
    const ArmamentBones built = Build();
    // The bits are gathered over both guns: direct fire now comes from the hull gun alone,
    // ballistic from the main gun and zenith from the hull gun.
    EXPECT_EQ(built.AbilityFlags, abilities::kCanFire | abilities::kDirectFire |
                                      abilities::kBallisticFire | abilities::kZenithFire);
    EXPECT_EQ(built.FireFlags, objects::kSharedBurstSoundFireFlag);

    // Only multi-shot guns share a sound, and only the first sound counts.
    struct Case {
        int mainShots;
        const wchar_t* mainSound;
        const wchar_t* hullSound;
        bool shared;
    };
    // In the first row only the hull gun fires more than one shot, so there is no second burst gun
    // to share its sound with.
    for (const Case& c : {Case{1, L"burst", L"burst", false}, Case{3, L"", L"burst", false},
                          Case{3, L"a", L"b", false}, Case{3, L"a", L"a", true}}) {
        SCOPED_TRACE(testing::Message() << c.mainShots << " " << c.mainSound << c.hullSound);
        main.BurstShots = c.mainShots;
        main.Sound = c.mainSound;
        hull.Sound = c.hullSound;
        // The same armament is built again in each round. The build above did set the flag, so the
        // first row also shows that the flags are worked out afresh.
        EXPECT_EQ(Build().FireFlags != 0, c.shared);
    }
}

TEST_F(ArmamentBuild, ADescWithoutGunsBuildsNothing) {
    desc_.GunDescs.clear();
    desc_.PriorityTable.clear(); // not checked without guns
    // Three differs from the two guns of the test desc and from the none of this one, so a count
    // that is still three shows that the build left the armament alone.
    armament_.Guns.resize(3);
    const ArmamentBones built = Build();
    EXPECT_TRUE(built.TurretBaseBones.empty());
    EXPECT_EQ(built.AbilityFlags, 0u);
    EXPECT_EQ(armament_.Guns.size(), 3u);
    EXPECT_EQ(armament_.GetDesc(), nullptr);
}

TEST_F(ArmamentBuild, RefusesDescsThatDoNotFitTheModel) {
    struct Case {
        const char* name;
        void (*spoil)(ArmamentDesc& desc);
        const wchar_t* message;
    };
    // Each row breaks one thing in an otherwise valid desc, so the message can only come from that
    // check. The model has locators 0 to 4, which puts 7, 9 and 12 out of range.
    const Case cases[] = {
        {"15 priority rows", [](ArmamentDesc& d) { d.PriorityTable.resize(15); },
         L"Incorrect PriorityTable size in tank.dsc"},
        {"17 priority rows", [](ArmamentDesc& d) { d.PriorityTable.resize(17); },
         L"Incorrect PriorityTable size in tank.dsc"},
        {"base locator out of the model", [](ArmamentDesc& d) { d.TurretDescs[0].BaseLocator = 9; },
         L"Incorrect BaseLocator(9) in tank.dsc"},
        {"base locator on no bone",
         [](ArmamentDesc& d) { d.TurretDescs[0].BaseLocator = kLooseLocator; },
         L"Incorrect BaseLocator(4) in tank.dsc"},
        {"barrel locator", [](ArmamentDesc& d) { d.GunDescs[1].BarrelLocator = kLooseLocator; },
         L"Incorrect BarrelLocator(4) in tank.dsc"},
        {"stock locator", [](ArmamentDesc& d) { d.GunDescs[0].StockLocator = 12; },
         L"Incorrect StockLocator(12) in tank.dsc"},
        {"fire locator",
         [](ArmamentDesc& d) {
             // The first locator is good and the second is not, so checking the first alone would
             // miss the error.
             d.GunDescs[1].FireLocators = {kFireLocator, 7};
         },
         L"Incorrect PartSysLocator(7) in tank.dsc"},
        {"ballistic without shell", [](ArmamentDesc& d) { d.GunDescs[1].CanFireBallistic = true; },
         L"Empty ShellDesc for Gun(1)"},
        {"shell of another class",
         [](ArmamentDesc& d) {
             // The gun is made ballistic so that its shell desc matters; the path is filled, which
             // takes the build past the empty ShellDesc refusal and on to the lookup.
             d.GunDescs[0].CanFireBallistic = true;
             d.GunDescs[0].ShellDesc = ObjectWorld::kTank;
         },
         L"Incorrect ShellDesc Units/tank.dsc"},
        {"shell desc missing",
         [](ArmamentDesc& d) {
             d.GunDescs[0].CanFireBallistic = true;
             d.GunDescs[0].ShellDesc = L"Shells/none.dsc";
         },
         L"Incorrect ShellDesc Shells/none.dsc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArmamentDesc desc = ArmamentTestDesc();
        c.spoil(desc);
        Armament armament;
        try {
            objects::BuildArmament(armament, desc, model_, L"tank.dsc");
            // Reached only when nothing was thrown. The failure is not fatal, so the remaining
            // rows still run.
            ADD_FAILURE() << "built";
        } catch (const common::failure& error) {
            const std::wstring text = error.GetText();
            // The message is searched for as a part of the text, so the exception may carry more
            // around it.
            EXPECT_NE(text.find(c.message), std::wstring::npos) << error.what();
        }
    }
}

} // namespace
