/*
 * Builds linked units by hand, saves them, loads the bytes into a second set of objects and checks
 * that the links join the new objects to each other. The static object list and group stand in for
 * a mission's registries: the fixture installs lookups over them, and loading swaps the list so
 * that ids lead to the loaded copies. A full round trip must also save to the same bytes again,
 * while a second test writes ids of the wrong kind into a record and expects empty links. Both
 * tests run for the binary and the XML form.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <boost/serialization/vector.hpp>

#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/GameComponents/GameObjects/ObjectRecordSupport.h"
#include "Common/GameComponents/Map/Path.h"
#include "UnitWorld.h"

#include <gtest/gtest.h>

// Units in the situations that change what they store, saved, loaded, relinked, ended and
// saved again as a mission does it: the same bytes in both forms, and the links back.
namespace {

using object_testing::Form;
using objects::GameObjectPtr;
using objects::Unit;
using objects::UnitPtr;
using unit_testing::ListGroup;
using unit_testing::UnitWorld;
using Objects = std::vector<GameObjectPtr>;

// The objects in play, for the manager's lookup by id.
Objects& ObjectsInPlay() {
    static Objects objects;
    return objects;
}

// Takes nothing but an id, so the list it searches has to live outside the fixture. An id that
// matches no object gives null, which the second test uses with 77.
GameObjectPtr FindInPlay(std::int32_t id) {
    for (const GameObjectPtr& object : ObjectsInPlay()) {
        if (object->Id == id) return object;
    }
    return nullptr;
}

boost::intrusive_ptr<ListGroup>& SituationGroup() {
    static boost::intrusive_ptr<ListGroup> group;
    return group;
}

// Gives null both before a group is set and for a name other than its own, so a unit can regain
// its group by the exact name alone.
objects::UnitGroupPtr FindSituationGroup(const std::wstring& name) {
    return SituationGroup() && SituationGroup()->GetGroupName() == name ? SituationGroup()
                                                                        : nullptr;
}

// Where two archives part, with what follows there in each; empty when they agree.
std::string FirstDifference(const std::string& got, const std::string& expected) {
    if (got == expected) return {};
    // This form of std::mismatch reads the second range as far as the first one goes, so the first
    // is cut to the shorter length. When one archive is a prefix of the other, the result is that
    // shorter length.
    const auto at = static_cast<std::size_t>(
        std::mismatch(got.begin(), got.begin() + std::min(got.size(), expected.size()),
                      expected.begin())
            .first -
        got.begin());
    // Starts up to 40 characters before the difference: at 100 the excerpt covers 60 to 179, at 10
    // it starts from 0. The start never passes the end of either string, so substr cannot throw.
    const std::size_t from = at > 40 ? at - 40 : 0;
    return "at " + std::to_string(at) + ": got [" + got.substr(from, 120) + "] expected [" +
           expected.substr(from, 120) + "]";
}

GameObjectPtr MarkAt(const math::vec3& position) {
    objects::Transformation place;
    place.SetPosition(position);
    return objects::CreateGameObject(object_testing::ObjectWorld::kTrigger, place);
}

class UnitSituations : public ::testing::TestWithParam<Form> {
protected:
    UnitSituations() {
        SituationGroup().reset(new ListGroup(L"Alpha", 3));
        objects::UnitGroup::SetFinder(&FindSituationGroup);
        managers::ObjectManager::Instance().SetObjectLookup(&FindInPlay);
    }
    // Both sets stay active until here, including after a failed ASSERT. They are deactivated
    // while the lookups are still installed, and the static list is then emptied so that no object
    // is carried into the next test.
    ~UnitSituations() override {
        for (const Objects* list : {&first_, &second_}) {
            for (const GameObjectPtr& object : *list)
                object->Deactivate();
        }
        ObjectsInPlay().clear();
        managers::ObjectManager::Instance().SetObjectLookup(nullptr);
        objects::UnitGroup::SetFinder(nullptr);
        SituationGroup().reset();
    }

    static UnitPtr Truck(const math::vec3& position) { return UnitWorld::MakeTruck(position); }

    // Saves the objects in play as a mission does: records filled, written, released.
    std::string SaveInPlay(Form form, const Objects& list) {
        for (const GameObjectPtr& object : list)
            object->FillSaveState();
        const std::string bytes = object_testing::Save(form, "Objects", list);
        for (const GameObjectPtr& object : list)
            object->ReleaseSaveState();
        return bytes;
    }

    // Reads them back: each record applied at once, links once every object exists, then the
    // tick ended.
    Objects LoadInPlay(Form form, const std::string& bytes) {
        Objects list;
        object_testing::Load(form, bytes, "Objects", list);
        // Must come before RestoreLinks: the originals are still alive in first_, and an id has to
        // find the loaded copy instead.
        ObjectsInPlay() = list;
        for (const GameObjectPtr& object : list)
            object->RestoreFromSaveState();
        // A separate pass, because a link may point further down the list: the tower at index 0
        // tows the truck at index 2.
        for (const GameObjectPtr& object : list) {
            object->RestoreLinks();
            object->EndTick();
        }
        return list;
    }

    // Declared first, so it is destroyed after the two lists that hold the objects.
    UnitWorld world_;
    Objects first_;
    Objects second_;
};

TEST_P(UnitSituations, SavedLoadedRelinkedEndedAndSavedAgainGiveTheSameBytes) {
    const Form form = GetParam();
    // A tower with a passenger, towing a second truck, in a group, following a third and
    // switched by it, driving a path toward a trigger it targets.
    const UnitPtr tower = Truck({10.0f, 0.0f, 10.0f});
    const UnitPtr towed = Truck({10.0f, 0.0f, 14.0f});
    const UnitPtr leader = Truck({30.0f, 0.0f, 10.0f});
    const UnitPtr supplier = Truck({50.0f, 0.0f, 50.0f});
    const UnitPtr turner = Truck({70.0f, 0.0f, 0.0f});
    const GameObjectPtr mark = MarkAt({5.0f, 0.0f, 5.0f});
    const auto passenger = UnitWorld::MakeSoldier({10.0f, 0.0f, 10.0f});
    tower->AddPassenger(passenger, -1);
    // The checks below index the loaded list by this order, with the trigger at 1. The passenger
    // is left out because it is written inside the tower.
    first_ = {tower, mark, towed, leader, supplier, turner};
    ObjectsInPlay() = first_;
    for (const GameObjectPtr& object : first_)
        object->EndTick();

    // Both ends of the tow are set here, and both are checked after loading.
    tower->SetChild(towed);
    towed->SetParent(tower);
    tower->JoinGroup(SituationGroup());
    tower->SetFollowUnit(leader, 12.0f);
    tower->StateChanger = leader;
    tower->MicroAITarget = mark;
    tower->RepairCount = 2;
    const map::PathPtr path(new map::Path);
    path->PushBack({20.0f, 0.0f, 10.0f}, nullptr);
    path->PushBack({25.0f, 0.0f, 12.0f}, nullptr);
    tower->SetPath(path);
    // The tick was ended above and is not ended again before saving, so these values are still in
    // the next state when the record is filled.
    objects::UnitState& moving = tower->NextUnitStateRef();
    moving.MovingState = objects::UMS_Moving;
    moving.Waypoint = {20.0f, 0.0f, 10.0f};
    moving.RouteDestination = {25.0f, 0.0f, 12.0f};
    moving.CurrentSpeed = 0.4f;
    moving.MaxSpeed = 0.5f;
    tower->MovingFlags = objects::moving_flags::kEngineOn | objects::moving_flags::kMoving;
    tower->DistanceToDest = 3.0f;
    tower->Dislocation = {25.0f, 0.0f, 12.0f};

    // A supplier serving the trigger, its crew member away.
    const objects::GameObjectPtr away = supplier->Crew.GetMember(0);
    // The pointer taken above keeps the crew member alive once the list is emptied. He is then
    // held through UnloadedCrew, and is still saved once.
    supplier->Crew.Members.clear();
    supplier->UnloadedCrew = objects::AsUnitPtr(away);
    supplier->SuppliedObject = mark;
    supplier->SuppliedObjectPosition = {5.0f, 0.0f, 5.0f};

    objects::UnitState& turning = turner->NextUnitStateRef();
    turning.MovingState = objects::UMS_TurningOnPlace;
    turning.TurnTarget = {75.0f, 0.0f, 5.0f};
    turner->MovingFlags = objects::moving_flags::kSuspended;
    turner->SuspendCount = 2;

    const std::string bytes = SaveInPlay(form, first_);
    // He is not in first_, so the destructor's loop does not reach him directly.
    away->Deactivate();
    second_ = LoadInPlay(form, bytes);
    ASSERT_EQ(second_.size(), first_.size());
    const UnitPtr tower2 = objects::AsUnitPtr(second_[0]);
    const UnitPtr towed2 = objects::AsUnitPtr(second_[2]);
    const UnitPtr leader2 = objects::AsUnitPtr(second_[3]);
    const UnitPtr supplier2 = objects::AsUnitPtr(second_[4]);
    const UnitPtr turner2 = objects::AsUnitPtr(second_[5]);
    ASSERT_TRUE(tower2 && towed2 && leader2 && supplier2 && turner2);
    EXPECT_EQ(tower2->Child, towed2);
    EXPECT_EQ(towed2->Parent, tower2);
    EXPECT_EQ(tower2->FollowUnit, leader2);
    EXPECT_EQ(tower2->StateChanger, leader2);
    EXPECT_EQ(tower2->MicroAITarget, second_[1]);
    // The group is not among the saved objects, so the loaded tower must end up with the same
    // instance the finder returns.
    EXPECT_EQ(tower2->GetGroupRef(), SituationGroup());
    ASSERT_NE(tower2->Path, nullptr);
    EXPECT_EQ(tower2->Path->GetPoints().size(), 2u);
    EXPECT_EQ(tower2->NextUnitState().Waypoint, (math::vec3{20.0f, 0.0f, 10.0f}));
    EXPECT_TRUE(tower2->MovingFlags & objects::moving_flags::kEngineOn);
    // The members came back inside their unit, marked and attached.
    ASSERT_EQ(tower2->Passengers.GetCount(), 1);
    EXPECT_EQ(tower2->Passengers.GetMember(0)->GetHolder(), tower2);
    ASSERT_EQ(tower2->Crew.GetCount(), 1);
    // Both bits of the mask, 0x1000 and 0x400, must be set; a plain truth test would pass with
    // one.
    EXPECT_EQ(tower2->Crew.GetMember(0)->GameObjectFlags & 0x1400u, 0x1400u);
    EXPECT_EQ(supplier2->SuppliedObject, second_[1]);
    ASSERT_NE(supplier2->UnloadedCrew, nullptr);
    // Compared by id, since the loaded crew member is a different object from the one saved.
    EXPECT_EQ(supplier2->UnloadedCrew->Id, away->Id);
    EXPECT_EQ(turner2->NextUnitState().TurnTarget, (math::vec3{75.0f, 0.0f, 5.0f}));
    EXPECT_EQ(turner2->SuspendCount, 2);

    EXPECT_EQ(FirstDifference(SaveInPlay(form, second_), bytes), "");
    // Every member is written once, inside its unit.
    if (form == Form::Xml) {
        std::size_t soldiers = 0;
        for (std::size_t at = bytes.find("<Name>Rifleman</Name>"); at != std::string::npos;
             at = bytes.find("<Name>Rifleman</Name>", at + 1))
            ++soldiers;
        // Five trucks' drivers (one away) and the passenger.
        EXPECT_EQ(soldiers, 6u);
    }
}

TEST_P(UnitSituations, LinksByIdTakeOnlyUnitsWhereTheLinkIsAUnit) {
    const Form form = GetParam();
    const UnitPtr truck = Truck({});
    const GameObjectPtr mark = MarkAt({5.0f, 0.0f, 5.0f});
    first_ = {truck, mark};
    ObjectsInPlay() = first_;
    truck->FillSaveState();
    auto* record = dynamic_cast<objects::UnitSaveState*>(truck->GetSaveState());
    namespace usf = objects::unit_save_flags;
    // The truck has none of these links, so the flags are set by hand along with the ids. The ids
    // belong to a trigger: the lookup finds it, yet each link must stay null.
    record->UnitFlags |= usf::kParent | usf::kChild | usf::kFollow | usf::kStateChanger;
    record->Parent = mark->Id;
    record->Child = mark->Id;
    record->FollowUnit = mark->Id;
    record->StateChanger = mark->Id;
    // This link may point to a trigger, as the first test shows, so its failing case needs an id
    // that finds nothing.
    record->MicroAITarget = 77; // no object has it
    // Saved directly because SaveInPlay would call FillSaveState again after these edits.
    const std::string bytes = object_testing::Save(form, "Objects", first_);
    truck->ReleaseSaveState();
    second_ = LoadInPlay(form, bytes);
    const UnitPtr loaded = objects::AsUnitPtr(second_[0]);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Parent, nullptr);
    EXPECT_EQ(loaded->Child, nullptr);
    EXPECT_EQ(loaded->FollowUnit, nullptr);
    EXPECT_EQ(loaded->StateChanger, nullptr);
    EXPECT_EQ(loaded->MicroAITarget, nullptr);
}

INSTANTIATE_TEST_SUITE_P(BothForms, UnitSituations, ::testing::Values(Form::Binary, Form::Xml),
                         [](const auto& info) { return object_testing::FormName(info.param); });

} // namespace
