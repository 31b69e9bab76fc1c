/*
 * Tests four land unit kinds in two suites. The first makes objects from descs, or builds bare
 * ones and hands them a prepared record, and checks the state that results. The second runs once
 * per archive form: it fills the records, writes the object list, loads it into new objects and
 * compares a second save with the first byte for byte. Both suites hold a world and, declared
 * after it, a list of the objects to deactivate, so that deactivation comes while the world still
 * stands. On loading, records are applied to the whole list before links are restored.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <boost/serialization/vector.hpp>

#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/Debug/LogCapture.h"
#include "Common/GameComponents/Descs/DescManager.h"
#include "Common/GameComponents/GameObjects/Descs/CannonDesc.h"
#include "Common/GameComponents/GameObjects/Descs/SoldierDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TankDesc.h"
#include "Common/GameComponents/GameObjects/ObjectRecordSupport.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Cannon.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Tank.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Vehicle.h"
#include "LandUnitWorld.h"

#include <gtest/gtest.h>

// The tank, vehicle, cannon and soldier made through the object manager from their descs,
// their set-up from the desc, and their records filled, stored, loaded and applied.
namespace {

using object_testing::Form;
using object_testing::LandUnitWorld;
using objects::Cannon;
using objects::GameObjectPtr;
using objects::Soldier;
using objects::Tank;
using objects::Vehicle;

// Members hold their containers: deactivation breaks the links.
struct LuDeactivateOnExit {
    std::vector<GameObjectPtr> objects;
    // The body runs before the vector itself is destroyed, so each object is still referenced
    // while it is deactivated. Entries must not be null, as they are dereferenced without a check.
    ~LuDeactivateOnExit() {
        for (const GameObjectPtr& object : objects)
            object->Deactivate();
    }
};

class LandUnitKinds : public ::testing::Test {
protected:
    LandUnitWorld world_;
    // Must stay below world_: members are destroyed in reverse order, so the objects are
    // deactivated before the world goes.
    LuDeactivateOnExit exit_;

    // Wraps the world's Make and notes the object for deactivation at exit. A null result is
    // handed back without being noted, so callers check the pointer themselves.
    template <class Kind>
    boost::intrusive_ptr<Kind> Make(const std::wstring& desc, const math::vec3& at = {}) {
        boost::intrusive_ptr<Kind> object = LandUnitWorld::Make<Kind>(desc, at);
        if (object) exit_.objects.push_back(object);
        return object;
    }
};

TEST_F(LandUnitKinds, EachKindIsMadeByItsTypeNameAndClonedWithANewId) {
    struct Case {
        const wchar_t* desc;
        const char* typeName;
        int leafId;
        std::uint32_t kindFlags;
        // Lambdas without captures convert to these plain function pointers. That lets each row
        // carry its own dynamic_cast target, which has to be known at compile time.
        bool (*isKind)(const objects::GameObject&);
        bool (*isRecord)(const objects::GameObjectSaveState&);
    };
    const Case cases[] = {
        {LandUnitWorld::kLuTank, "Tank", 18, 0,
         [](const objects::GameObject& o) { return dynamic_cast<const Tank*>(&o) != nullptr; },
         [](const objects::GameObjectSaveState& r) {
             return dynamic_cast<const objects::TankSaveState*>(&r) != nullptr;
         }},
        {LandUnitWorld::kLuTractor, "Vehicle", 24, 0,
         [](const objects::GameObject& o) { return dynamic_cast<const Vehicle*>(&o) != nullptr; },
         [](const objects::GameObjectSaveState& r) {
             return dynamic_cast<const objects::VehicleSaveState*>(&r) != nullptr;
         }},
        {LandUnitWorld::kLuCannon, "Cannon", 4, 0,
         [](const objects::GameObject& o) { return dynamic_cast<const Cannon*>(&o) != nullptr; },
         [](const objects::GameObjectSaveState& r) {
             const auto* record = dynamic_cast<const objects::CannonSaveState*>(&r);
             // This row also pins the battle state of a record that CreateSaveState has just
             // returned, with no FillSaveState call in between.
             return record != nullptr && record->BattleState == 1;
         }},
        {LandUnitWorld::kLuRifleman, "Soldier", 14, 0x4008,
         [](const objects::GameObject& o) { return dynamic_cast<const Soldier*>(&o) != nullptr; },
         [](const objects::GameObjectSaveState& r) {
             return dynamic_cast<const objects::SoldierSaveState*>(&r) != nullptr;
         }},
    };
    const auto owner = LandUnitWorld::AddPlayer(3, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typeName);
        objects::Transformation place;
        place.SetPosition({3.0f, 0.0f, 4.0f});
        const GameObjectPtr object = objects::CreateGameObject(c.desc, place);
        exit_.objects.push_back(object);
        ASSERT_TRUE(c.isKind(*object));
        EXPECT_EQ(common::ToUtf8(object->GetObjectTypeName()), c.typeName);
        EXPECT_EQ(object->GetLeafId(), c.leafId);
        EXPECT_EQ(object->Category, 0);
        // The mask 0x400E picks bits 1, 2, 3 and 14. A soldier must have 3 and 14 set and 1 and 2
        // clear; the other kinds must have all four clear. Bits outside the mask are not looked
        // at.
        EXPECT_EQ(object->GameObjectFlags & 0x400Eu, c.kindFlags);
        EXPECT_TRUE(c.isRecord(*object->CreateSaveState()));

        object->SetPlayer(owner);
        // Read right before Clone and inside the loop, because the objects made for this row and
        // the earlier ones have ids of their own. The copy must take the very next number.
        const std::int32_t next = managers::ObjectManager::Instance().ObjectIds + 1;
        const GameObjectPtr copy = object->Clone();
        exit_.objects.push_back(copy);
        ASSERT_TRUE(c.isKind(*copy));
        EXPECT_EQ(copy->Id, next);
        EXPECT_EQ(copy->DescName, object->DescName);
        // The owner was set after creation and the position came in with the transformation, so
        // the clone has to take both from the object and not from the desc.
        EXPECT_EQ(copy->GetPlayer(), owner);
        EXPECT_EQ(copy->GetPosition(), (math::vec3{3.0f, 0.0f, 4.0f}));
    }
}

// No tick and no order comes between making the soldier and these checks, so they show the work of
// the set-up alone.
TEST_F(LandUnitKinds, AFreshSoldierRunsIdlyInItsStandingZone) {
    const auto soldier = Make<Soldier>(LandUnitWorld::kLuRifleman);
    ASSERT_TRUE(soldier);
    EXPECT_EQ(soldier->MovementPosture, Soldier::MP_Running);
    EXPECT_EQ(soldier->ActionState, Soldier::SAS_Idle);
    EXPECT_EQ(soldier->Experience, 250.0f);
    // The desc regenerates its first ammunition every 15 ticks.
    EXPECT_EQ(soldier->RegenerateTimeOut, 15);
    // Checked as a range, from 300 up to but not including 600, so the test does not rest on one
    // exact value.
    EXPECT_GE(soldier->IdleTimer, 300);
    EXPECT_LT(soldier->IdleTimer, 600);
    EXPECT_EQ(soldier->GetAnimationEndTick(), -1);
    // One of the running idle tracks (2 and 3 of the model) is set.
    const int track = soldier->GetModel().GetAnimationTrack();
    EXPECT_TRUE(track == 2 || track == 3) << track;

    EXPECT_EQ(soldier->CurrentZone, 0);
    // There is one flag per damage zone of the model, and only the one at CurrentZone is 1. Zone 0
    // gives {1, 0, 0}; the sitting soldier restored further down has zone 1 and {0, 1, 0}.
    EXPECT_EQ(soldier->GetModel().GetState().DamageZoneFlags, (std::vector<std::uint8_t>{1, 0, 0}));
    EXPECT_EQ(soldier->SpeedFactor, 1.0f);
    EXPECT_EQ(soldier->TurnFactor, 1.0f);
    EXPECT_EQ(soldier->SplashFactor, 1.0f);
    // Fire origins sit at the centres of the posture zones.
    EXPECT_EQ(soldier->FireOrigins[0].GetTranslation(), (math::vec3{0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(soldier->FireOrigins[2].GetTranslation(), (math::vec3{0.0f, 0.5f, 0.0f}));
    // Slot 3 is in use although the model has three zones, numbered 0 to 2, so FireOrigins is not
    // indexed by zone number.
    EXPECT_EQ(soldier->FireOrigins[3].GetTranslation(), (math::vec3{0.0f, 0.25f, 0.0f}));
    EXPECT_EQ(soldier->AvailableOrders & 0xFu, 0xFu);
    EXPECT_EQ(soldier->EnabledOrders & 0xEu, 0xEu);
    // 0xF300 covers bits 8, 9 and 12 to 15. A rifleman has none of them; the sapper in a later
    // test has four of the six.
    EXPECT_EQ(soldier->AvailableOrders & 0xF300u, 0u);
}

// A soldier is its own crew: gains shrink toward the maximum of 10000, never passed; a tank's
// gain is shared by its two riflemen.
TEST_F(LandUnitKinds, ASoldiersExperienceIsItsOwnAndStopsAtTheMaximum) {
    struct Case {
        float before;
        float amount;
        float after;
    };
    // The results fit a gain of amount x (1 - before / 10000), then a cut at the maximum. 250 +
    // 1000 x 0.975 is 1225 and 9000 + 5000 x 0.1 is 9500. 9000 + 20000 x 0.1 would be 11000 and is
    // cut to 10000. At the maximum the factor is zero, so nothing is added.
    const Case cases[] = {
        {0.0f, 1000.0f, 1000.0f},      {250.0f, 1000.0f, 1225.0f}, {9000.0f, 5000.0f, 9500.0f},
        {9000.0f, 20000.0f, 10000.0f}, {10000.0f, 1.0f, 10000.0f},
    };
    const auto soldier = Make<Soldier>(LandUnitWorld::kLuRifleman);
    ASSERT_TRUE(soldier);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.before) + " + " + testing::PrintToString(c.amount));
        soldier->Experience = c.before;
        soldier->AddCrewExperience(c.amount);
        EXPECT_FLOAT_EQ(soldier->GetCrewExperience(), c.after);
    }
    // Setting a level does not shrink it as adding does: 300 is stored as given, and 12000 is only
    // cut to the maximum.
    soldier->SetCrewExperienceLevel(12000.0f);
    EXPECT_EQ(soldier->Experience, 10000.0f);
    soldier->SetCrewExperienceLevel(300.0f);
    EXPECT_EQ(soldier->Experience, 300.0f);

    const auto tank = Make<Tank>(LandUnitWorld::kLuTank);
    ASSERT_TRUE(tank);
    // Starting both members at zero makes the shrink factor 1, so the sharing shows by itself:
    // 2000 / 2 gives 1000 to each.
    for (const GameObjectPtr& member : tank->Crew.Members)
        static_cast<Soldier&>(*member).Experience = 0.0f;
    tank->AddCrewExperience(2000.0f);
    for (const GameObjectPtr& member : tank->Crew.Members)
        EXPECT_FLOAT_EQ(static_cast<Soldier&>(*member).Experience, 1000.0f);
    // The tank reports 1000 and not 2000, so its crew experience is not the sum over the members.
    EXPECT_FLOAT_EQ(tank->GetCrewExperience(), 1000.0f);
}

TEST_F(LandUnitKinds, ASappersDescGivesItsAbilitiesToOrdersAndStatus) {
    const auto sapper = Make<Soldier>(LandUnitWorld::kLuSapper);
    ASSERT_TRUE(sapper);
    EXPECT_EQ(sapper->Type, objects::SoldierDesc::Sapper);
    // 0xC300 within the mask means bits 8, 9, 14 and 15 are set while 12 and 13 are clear.
    EXPECT_EQ(sapper->AvailableOrders & 0xF300u, 0xC300u);
    EXPECT_EQ(sapper->AbilityFlags & 0x60u, 0x60u);
    // The mask joins the ability bits with the 0xE group that the rifleman also has enabled, so
    // one comparison shows that the abilities are added to the common orders and do not replace
    // them.
    EXPECT_EQ(sapper->EnabledOrders & 0xF30Eu, 0xC30Eu);
    // No first ammunition: nothing regenerates.
    EXPECT_EQ(sapper->RegenerateTimeOut, 0);
    EXPECT_TRUE(sapper->CanLayMines());
    EXPECT_TRUE(sapper->CanSearchMines());
    EXPECT_TRUE(sapper->CanUseBinocular());
}

// Each row spoils the sapper's desc or its model, expects creation to throw with a message naming
// the cause, and then puts both back for the next row.
TEST_F(LandUnitKinds, ASoldierWithoutAUsableMineOrZoneIsNotMade) {
    struct Case {
        const char* name;
        void (*spoil)(objects::SoldierDesc& sapper);
        std::wstring message;
    };
    const Case cases[] = {
        {"empty mine desc", [](objects::SoldierDesc& d) { d.SapperDesc.MineDescName.clear(); },
         L"Empty MineDesc in "},
        {"a soldier for a mine",
         [](objects::SoldierDesc& d) { d.SapperDesc.MineDescName = LandUnitWorld::kLuRifleman; },
         L"Incorrect MineDesc Units/grenadier.dsc"},
        {"a missing mine desc",
         [](objects::SoldierDesc& d) { d.SapperDesc.MineDescName = L"Mines/none.dsc"; },
         L"Incorrect MineDesc Mines/none.dsc"},
        {"no prone zone",
         [](objects::SoldierDesc& d) {
             // This row spoils the model instead of the desc: it drops the last damage zone and
             // gives the shortened shape to the sapper. The parameter stays, unused, because the
             // lambda has to match the table's function type.
             desc_testing::ModelShape shape = LandUnitWorld::SoldierModelShape();
             shape.damageZones.pop_back();
             LandUnitWorld::GiveLuModel(LandUnitWorld::kLuSapper, shape);
             (void)d;
         },
         L"Incorrect DamageZone(\"damagezone_prone\") in Units/sapper.dsc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil(static_cast<objects::SoldierDesc&>(LandUnitWorld::Desc(LandUnitWorld::kLuSapper)));
        try {
            Make<Soldier>(LandUnitWorld::kLuSapper);
            // ADD_FAILURE notes the failure without leaving the test, so the clean-up below still
            // runs for the next row.
            ADD_FAILURE() << "the sapper was made";
        } catch (const common::failure& error) {
            EXPECT_NE(error.GetText().find(c.message), std::wstring::npos)
                << common::ToUtf8(error.GetText());
        }
        // Undoes both ways of spoiling. Releasing the desc drops the edited one, and the model row
        // needs the whole shape given back. Otherwise a row could fail because of the damage done
        // by the row before it.
        DescManager::Instance().ReleaseDesc(LandUnitWorld::kLuSapper);
        LandUnitWorld::GiveLuModel(LandUnitWorld::kLuSapper, LandUnitWorld::SoldierModelShape());
    }
    // A soldier that lays no mines needs no mine desc.
    auto& sapper =
        static_cast<objects::SoldierDesc&>(LandUnitWorld::Desc(LandUnitWorld::kLuSapper));
    // With -1 here the empty mine name, which failed in the first row, is accepted. Only order bit
    // 0x100 is lost with it; 0x200 stays.
    sapper.SapperDesc.SetMineTime = -1;
    sapper.SapperDesc.MineDescName.clear();
    const auto made = Make<Soldier>(LandUnitWorld::kLuSapper);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->AvailableOrders & 0x100u, 0u);
    EXPECT_EQ(made->AvailableOrders & 0x200u, 0x200u);
}

TEST_F(LandUnitKinds, ACannonIsDraggedOnlyByACrewItsDescNames) {
    // The reference is kept for the whole test: later edits through it reach the cannon when it is
    // set up again, without making a new one.
    auto& desc = static_cast<objects::CannonDesc&>(LandUnitWorld::Desc(LandUnitWorld::kLuCannon));
    // Has to be set before the cannon is made, so that its first set-up already sees this speed.
    desc.TerrainDescriptors[2].MaxSpeed = 0.2f;
    const auto cannon = Make<Cannon>(LandUnitWorld::kLuCannon);
    ASSERT_TRUE(cannon);
    EXPECT_EQ(cannon->AbilityFlags & objects::ability_flags::kCanMove,
              objects::ability_flags::kCanMove);
    ASSERT_EQ(cannon->Crew.GetCount(), 2);
    // Both 0 and -1 rule out dragging, although the cannon still has its crew of two. The ability
    // bit is checked after ReinitializeFromDesc, which works it out again from the edited desc.
    for (const int minimum : {0, -1}) {
        desc.MinDragging = minimum;
        cannon->ReinitializeFromDesc();
        EXPECT_EQ(cannon->AbilityFlags & objects::ability_flags::kCanMove, 0u) << minimum;
    }

    // Any infantry may serve the gun, also one whose desc says it may not man.
    const auto sapper = Make<Soldier>(LandUnitWorld::kLuSapper);
    const auto tractor = Make<Vehicle>(LandUnitWorld::kLuTractor);
    const auto tank = Make<Tank>(LandUnitWorld::kLuTank);
    // The answer depends on both sides: the same sapper is accepted by the cannon and refused by
    // the tank, and the cannon refuses a vehicle.
    EXPECT_TRUE(cannon->CanBeCrew(*sapper));
    EXPECT_FALSE(cannon->CanBeCrew(*tractor));
    EXPECT_FALSE(tank->CanBeCrew(*sapper));
}

TEST_F(LandUnitKinds, ACannonTakesThePoseOfItsSavedBattleState) {
    struct Case {
        std::int32_t saved;
        std::int32_t battleState;
        bool marchShown;
        bool battleShown;
        std::int32_t track; // the transition whose first key is the pose; -1 none
    };
    // Tracks: 0 "march_to_battle", 1 "battle_to_march". A gun turning to battle keeps turning
    // in the battle pose: the first ask whether it is in battle order ends the turn.
    const Case cases[] = {
        {0, 0, true, true, 1}, {1, 1, false, true, 0}, {2, 2, false, true, 0},
        {3, 0, true, true, 1}, {7, 0, true, true, -1}, {-1, 0, true, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        // Built bare instead of through Make, so the desc name, the id and the record are what the
        // restore has to work with.
        boost::intrusive_ptr<Cannon> cannon(new Cannon);
        exit_.objects.push_back(cannon);
        cannon->DescName = LandUnitWorld::kLuCannon;
        cannon->Id = 40;
        // Given a state beforehand, so that rows expecting 1 or 2 pass only if the restore really
        // changes it.
        cannon->UnitBattleState = objects::Unit::UBS_March;
        auto record = std::make_unique<objects::CannonSaveState>();
        record->BattleState = c.saved;
        // The cannon takes the record over here and the local pointer is empty afterwards, so the
        // record must be filled first.
        cannon->SetSaveState(std::move(record));
        cannon->RestoreFromSaveState();
        EXPECT_EQ(cannon->UnitBattleState, c.battleState);
        // Groups: 0 "battle", 1 "march".
        EXPECT_EQ(cannon->GetModel().IsGroupVisible(1), c.marchShown);
        // The march pose shows both groups and the battle pose hides only the march group, so the
        // check of group 1 is the one that tells the poses apart.
        EXPECT_EQ(cannon->GetModel().IsGroupVisible(0), c.battleShown);
        EXPECT_EQ(cannon->GetModel().GetLastPlayedTrack(), c.track);
        EXPECT_EQ(cannon->LeafCurrentState().ActionState, 0);
    }

    const auto cannon = Make<Cannon>(LandUnitWorld::kLuCannon);
    // The saving direction: the turn is written as 3, unchanged. It is the restore, not the save,
    // that turns 3 into 0.
    cannon->UnitBattleState = objects::Unit::UBS_ToMarch;
    cannon->FillSaveState();
    const auto* record = dynamic_cast<const objects::CannonSaveState*>(cannon->GetSaveState());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->BattleState, 3);
    // The record belongs to the cannon and the pointer above only borrows it, so it must not be
    // read after this call.
    cannon->ReleaseSaveState();
}

TEST_F(LandUnitKinds, ASoldierRestoresItsSavedPostureOrTakesOneFromItsBehaviour) {
    const auto soldier = Make<Soldier>(LandUnitWorld::kLuRifleman);
    // The values differ from those of a fresh soldier, which runs idly with 250 experience and an
    // idle timer of 300 or more. A field lost on the way would therefore show.
    soldier->MovementPosture = Soldier::MP_Sitting;
    soldier->ActionState = Soldier::SAS_Crew;
    soldier->Experience = 900.0f;
    soldier->IdleTimer = 77;
    soldier->SetAnimationEndTick(55);
    soldier->GetModel().PlayAnimation(4, 1.5f);
    // Marks the zones as changed, so that the missing zone flag checked below is the soldier's own
    // doing and not just a lack of changes.
    soldier->GetModel().SetMarks(objects::ObjectModel::DamageZonesChanged);
    soldier->FillSaveState();
    const auto* record = dynamic_cast<const objects::SoldierSaveState*>(soldier->GetSaveState());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->SoldierMovementState, Soldier::MP_Sitting);
    EXPECT_EQ(record->SoldierActionState, Soldier::SAS_Crew);
    EXPECT_EQ(record->Experience, 900.0f);
    EXPECT_EQ(record->AnimationTrack, 4);
    EXPECT_EQ(record->AnimationStart, 1.5f);
    // Track 4 is playing, so the record holds no last played track, only -1.
    EXPECT_EQ(record->LastPlayedTrack, -1);
    EXPECT_EQ(record->AnimationEnd, 55);
    EXPECT_EQ(record->IdleTimer, 77);
    // The soldier switches its zones itself: they are not stored.
    EXPECT_EQ(record->Flags & objects::save_flags::kDamageZones, 0u);

    boost::intrusive_ptr<Soldier> loaded(new Soldier);
    exit_.objects.push_back(loaded);
    loaded->DescName = LandUnitWorld::kLuRifleman;
    loaded->Id = 50;
    // The first soldier still owns its record and SetSaveState takes ownership, so the fields are
    // copied into a second record instead of passing the same one on.
    auto copy = std::make_unique<objects::SoldierSaveState>();
    copy->Experience = record->Experience;
    copy->SoldierMovementState = record->SoldierMovementState;
    copy->SoldierActionState = record->SoldierActionState;
    copy->AnimationTrack = record->AnimationTrack;
    copy->AnimationStart = record->AnimationStart;
    copy->LastPlayedTrack = record->LastPlayedTrack;
    copy->AnimationEnd = record->AnimationEnd;
    copy->IdleTimer = record->IdleTimer;
    loaded->SetSaveState(std::move(copy));
    loaded->RestoreFromSaveState();
    EXPECT_EQ(loaded->MovementPosture, Soldier::MP_Sitting);
    EXPECT_EQ(loaded->ActionState, Soldier::SAS_Crew);
    EXPECT_EQ(loaded->Experience, 900.0f);
    EXPECT_EQ(loaded->IdleTimer, 77);
    EXPECT_EQ(loaded->GetAnimationEndTick(), 55);
    EXPECT_EQ(loaded->GetModel().GetAnimationTrack(), 4);
    EXPECT_EQ(loaded->GetModel().GetAnimationStart(), 1.5f);
    // The zone is not among the copied fields; it follows from the posture. Sitting selects zone 1
    // and brings a speed factor of 0.5 and a view factor of 0.9.
    EXPECT_EQ(loaded->CurrentZone, 1);
    EXPECT_EQ(loaded->GetModel().GetState().DamageZoneFlags, (std::vector<std::uint8_t>{0, 1, 0}));
    EXPECT_EQ(loaded->SpeedFactor, 0.5f);
    EXPECT_EQ(loaded->ViewFactor, 0.9f);
    // Only now may the record go, since the copying above read from it.
    soldier->ReleaseSaveState();

    // Without a soldier's record the desc sets it up and the behaviour gives the posture.
    struct Case {
        std::int32_t behaviour;
        std::int32_t posture;
        float turnFactor;
    };
    // Behaviour 1 gives crawling and 2 gives sitting; both 3 and 0 give running.
    for (const Case c : {Case{1, Soldier::MP_Crawling, 0.1f}, Case{2, Soldier::MP_Sitting, 1.0f},
                         Case{3, Soldier::MP_Running, 1.0f}, Case{0, Soldier::MP_Running, 1.0f}}) {
        SCOPED_TRACE(c.behaviour);
        boost::intrusive_ptr<Soldier> plain(new Soldier);
        exit_.objects.push_back(plain);
        plain->DescName = LandUnitWorld::kLuRifleman;
        plain->Id = 60;
        plain->SoldierBehaviour = c.behaviour;
        // A tank's record on a soldier is not an error: the soldier's own part falls back to the
        // desc, which gives 250 experience as for a fresh one.
        plain->SetSaveState(std::make_unique<objects::TankSaveState>());
        plain->RestoreFromSaveState();
        EXPECT_EQ(plain->MovementPosture, c.posture);
        EXPECT_EQ(plain->Experience, 250.0f);
        // TurnFactor already contains the speed factor. A crawling soldier turns at a tenth of its
        // SpeedFactor; in the other postures the two are equal.
        EXPECT_FLOAT_EQ(plain->TurnFactor, plain->SpeedFactor * c.turnFactor) << "speed x turn";
        const std::vector<std::uint8_t>& zones = plain->GetModel().GetState().DamageZoneFlags;
        // Exactly one zone may be on, and it must be the one at CurrentZone. Stated this way the
        // check holds for every posture in the table.
        EXPECT_EQ(std::count(zones.begin(), zones.end(), 1), 1);
        EXPECT_EQ(zones[static_cast<std::size_t>(plain->CurrentZone)], 1);
        // After a restore the next state must stand where the current one does, so the soldier
        // does not start with a displacement between the two.
        EXPECT_EQ(plain->LeafNextState().Transformation.GetPosition(),
                  plain->LeafCurrentState().Transformation.GetPosition());
    }
}

TEST_F(LandUnitKinds, ATankLogsTrackParticlesItCannotLoadAndWorksOn) {
    auto& desc = static_cast<objects::TankDesc&>(LandUnitWorld::Desc(LandUnitWorld::kLuTank));
    {
        // The inner scope ends this capture before the second one begins. It shows that the
        // untouched desc logs no such message, so the lines counted below come from the name set
        // after it.
        testing_support::LogCapture log;
        const auto tank = Make<Tank>(LandUnitWorld::kLuTank);
        ASSERT_TRUE(tank);
        EXPECT_TRUE(tank->TrackSystems.empty());
        EXPECT_EQ(log.Text().find("Unable to load Track"), std::string::npos);
    }
    desc.TrackParticles = L"Particles/none.psy";
    testing_support::LogCapture log;
    const auto tank = Make<Tank>(LandUnitWorld::kLuTank);
    ASSERT_TRUE(tank);
    EXPECT_TRUE(tank->TrackSystems.empty());
    const std::vector<std::string> lines = log.Lines();
    // Both pieces must stand on the same line. They are searched for separately because the text
    // between the brackets is not fixed by the test.
    const auto count = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("Unit::ReinitializeFromDesc(") != std::string::npos &&
               line.find("): Unable to load Track(Particles/none.psy)") != std::string::npos;
    });
    // A single tank reports the file twice, yet its set-up runs to the end and leaves TrackSystems
    // empty.
    EXPECT_EQ(count, 2) << log.Text();
}

TEST_F(LandUnitKinds, AVehiclesExplosionCountdownStartsAgainWithItsDesc) {
    const auto tractor = Make<Vehicle>(LandUnitWorld::kLuTractor);
    tractor->ExplosionCountdown = 3;
    tractor->ReinitializeFromDesc();
    EXPECT_EQ(tractor->ExplosionCountdown, 0);
}

// --- stored and loaded as a mission does ---

class LandUnitCycle : public ::testing::TestWithParam<Form> {
protected:
    // Fills the records of the whole list before anything is written, because the archive stores
    // what the objects hold at that moment. They are released afterwards, so nothing of this save
    // stays on the live objects.
    std::string SaveLu(Form form, const std::vector<GameObjectPtr>& list) {
        for (const GameObjectPtr& object : list)
            object->FillSaveState();
        const std::string bytes = object_testing::Save(form, "Objects", list);
        for (const GameObjectPtr& object : list)
            object->ReleaseSaveState();
        return bytes;
    }
    // Works in separate passes: load, apply every record, then restore links and end the tick. An
    // object may be linked to one that stands later in the list, so links wait until all records
    // have been applied.
    std::vector<GameObjectPtr> LoadLu(Form form, const std::string& bytes) {
        std::vector<GameObjectPtr> list;
        object_testing::Load(form, bytes, "Objects", list);
        // Noted before any record is applied, so the objects are still deactivated if a restore
        // throws.
        exit_.objects.insert(exit_.objects.end(), list.begin(), list.end());
        for (const GameObjectPtr& object : list)
            object->RestoreFromSaveState();
        for (const GameObjectPtr& object : list) {
            object->RestoreLinks();
            object->EndTick();
        }
        return list;
    }

    LandUnitWorld world_;
    LuDeactivateOnExit exit_;
};

TEST_P(LandUnitCycle, KindsWithCrewsAreSavedLoadedAndSavedAgainAlike) {
    const Form form = GetParam();
    const auto tank = LandUnitWorld::Make<Tank>(LandUnitWorld::kLuTank, {10.0f, 0.0f, 10.0f});
    const auto tractor =
        LandUnitWorld::Make<Vehicle>(LandUnitWorld::kLuTractor, {20.0f, 0.0f, 10.0f});
    const auto cannon = LandUnitWorld::Make<Cannon>(LandUnitWorld::kLuCannon, {20.0f, 0.0f, 14.0f});
    const auto sapper = LandUnitWorld::Make<Soldier>(LandUnitWorld::kLuSapper, {30.0f, 0.0f, 5.0f});
    const std::vector<GameObjectPtr> first = {tank, tractor, cannon, sapper};
    // These objects come from the world's own Make, which does not fill this list, so they are put
    // in by hand. The assignment replaces the list and must come before LoadLu, which appends to
    // it.
    exit_.objects = first;
    // The originals go through EndTick just as loaded objects do in LoadLu, so both saves are
    // taken at the same step.
    for (const GameObjectPtr& object : first)
        object->EndTick();
    ASSERT_EQ(tank->Crew.GetCount(), 2);
    auto* gunner = dynamic_cast<Soldier*>(tank->Crew.GetMember(1).get());
    ASSERT_NE(gunner, nullptr);
    // The changes reach into the crew, whose members are not in the saved list themselves. A fresh
    // rifleman runs and has a time-out of 15, so crawling and 7 can only come from the stored
    // data.
    gunner->MovementPosture = Soldier::MP_Crawling;
    gunner->RegenerateTimeOut = 7;
    cannon->UnitBattleState = objects::Unit::UBS_March;
    sapper->Experience = 1200.0f;

    const std::string bytes = SaveLu(form, first);
    const std::vector<GameObjectPtr> second = LoadLu(form, bytes);
    ASSERT_EQ(second.size(), first.size());
    const auto* tank2 = dynamic_cast<Tank*>(second[0].get());
    const auto* cannon2 = dynamic_cast<Cannon*>(second[2].get());
    const auto* sapper2 = dynamic_cast<Soldier*>(second[3].get());
    ASSERT_TRUE(tank2 && dynamic_cast<Vehicle*>(second[1].get()) && cannon2 && sapper2);
    ASSERT_EQ(tank2->Crew.GetCount(), 2);
    const auto* gunner2 = dynamic_cast<Soldier*>(tank2->Crew.GetMember(1).get());
    ASSERT_NE(gunner2, nullptr);
    EXPECT_EQ(gunner2->MovementPosture, Soldier::MP_Crawling);
    EXPECT_EQ(gunner2->RegenerateTimeOut, 7);
    // The holder must be the newly loaded tank and not the first one, which is still alive at this
    // point.
    EXPECT_EQ(gunner2->GetHolder().get(), tank2);
    EXPECT_EQ(cannon2->UnitBattleState, objects::Unit::UBS_March);
    EXPECT_EQ(sapper2->Experience, 1200.0f);
    EXPECT_EQ(sapper2->AvailableOrders & 0xC300u, 0xC300u);
    // Saving the loaded objects must give the same bytes. This also catches written fields that
    // were lost or changed on loading and have no check of their own above.
    EXPECT_EQ(SaveLu(form, second), bytes);
}

INSTANTIATE_TEST_SUITE_P(BothForms, LandUnitCycle, ::testing::Values(Form::Binary, Form::Xml),
                         [](const auto& info) { return object_testing::FormName(info.param); });

} // namespace
