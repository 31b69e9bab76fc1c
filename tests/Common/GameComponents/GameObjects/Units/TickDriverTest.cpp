// The test tick driver: who lives when, what enters and leaves the object index, the clock
// and the search budgets.
#include <algorithm>

#include "Common/GameComponents/GameTimer.h"
#include "MovingWorld.h"

namespace {

using moving_testing::MovingWorld;

// The ids of the probes in the order they lived, one entry for each time. The list is static
// because the probes write to it without knowing the fixture, so it outlasts a test and has to be
// cleared before it is read as the record of one run.
std::vector<std::int32_t>& DriverLivedIds() {
    static std::vector<std::int32_t> ids;
    return ids;
}

// A vehicle kind that notes when it lives: its moving tick runs after a parent's Live.
class DriverLiveProbe
    : public objects::GameObjectLeaf<DriverLiveProbe, objects::Unit, unit_testing::TestUnitState,
                                     unit_testing::TestUnitSave, objects::VehicleDesc, 24> {
public:
    using Leaf =
        objects::GameObjectLeaf<DriverLiveProbe, objects::Unit, unit_testing::TestUnitState,
                                unit_testing::TestUnitSave, objects::VehicleDesc, 24>;
    DriverLiveProbe(const std::wstring& descName, std::int32_t id,
                    const objects::Transformation& transform)
        : Leaf(descName, id, transform, 0, 0, 0) {}

    // Adds an entry on each call and does not filter repeats, so a probe that lived twice in one
    // tick shows up twice.
    void ProcessMovingStopped(float, float) override { DriverLivedIds().push_back(Id); }
};

class TickDriverTest : public MovingWorld {
protected:
    // Drops what an earlier test in the same process has left in the static list.
    TickDriverTest() { DriverLivedIds().clear(); }

    // Counts since the list was last cleared, not since the last tick.
    static int TimesLived(const objects::GameObject& object) {
        const auto& ids = DriverLivedIds();
        return static_cast<int>(std::count(ids.begin(), ids.end(), object.Id));
    }
    // Compares the object itself and not just its id, so another object found under the same id
    // does not count as this one.
    static bool Indexed(const objects::GameObject& object) {
        return map::GameMap::Instance().GetObject(object.Id).get() == &object;
    }
    // A probe made now but not yet in the index.
    boost::intrusive_ptr<DriverLiveProbe> Unplaced(const math::vec3& point) {
        objects::Transformation place;
        place.Set(point, math::vec3::UNIT_Y, 0.0f);
        // Takes the next id from the manager's own counter, so the probe cannot share an id with
        // an object that draws from it later.
        const std::int32_t id = ++managers::ObjectManager::Instance().ObjectIds;
        boost::intrusive_ptr<DriverLiveProbe> probe(
            static_cast<DriverLiveProbe*>(DriverLiveProbe::Create(kTruck, id, place).get()));
        probe->Activate();
        // The fixture keeps a reference too, beside the one returned to the test.
        placed_.push_back(probe);
        return probe;
    }
};

// Ids follow the order of placing, so placing the gun first and then the tower first covers both
// orders. In each the tower has to live first.
TEST_F(TickDriverTest, ATowerLivesBeforeItsTowedGunWhateverTheIds) {
    for (const bool gunFirst : {true, false}) {
        SCOPED_TRACE(gunFirst ? "gun has the lower id" : "tower has the lower id");
        // The comparison below takes the whole list, so the second round must start from an empty
        // one.
        DriverLivedIds().clear();
        boost::intrusive_ptr<DriverLiveProbe> gun;
        boost::intrusive_ptr<DriverLiveProbe> tower;
        if (gunFirst) gun = Place<DriverLiveProbe>(CellPoint(1, 1));
        tower = Place<DriverLiveProbe>(CellPoint(1, 1) + math::vec3(8.0f, 0, 0));
        if (!gunFirst) gun = Place<DriverLiveProbe>(CellPoint(1, 1));
        // The link is made from both ends: the gun knows its tower and the tower its gun.
        gun->SetParent(tower);
        tower->SetChild(gun);
        driver_.Step();
        // Comparing the whole list checks the order and also that neither of the two lived twice.
        EXPECT_EQ(DriverLivedIds(), (std::vector<std::int32_t>{tower->Id, gun->Id}));
        gun->DetachFromParent();
        Remove(gun);
        Remove(tower);
    }
}

TEST_F(TickDriverTest, APassengerLivesOnceThroughItsCarrier) {
    unit_testing::UnitWorld::TruckDesc().PassengersDescriptors[0].Locator = 0;
    const auto carrier = Place<DriverLiveProbe>(CellPoint(2, 2));
    const auto passenger = Place<DriverLiveProbe>(CellPoint(2, 2));
    carrier->InsertPassenger(passenger);
    passenger->EnterContainer(carrier->GetCurrentMatrix(), carrier);
    // Without a holder the passenger would live on its own and the counts below would prove
    // nothing about carriers.
    ASSERT_TRUE(passenger->GetHolder());
    driver_.Step();
    EXPECT_EQ(TimesLived(*carrier), 1);
    // If the driver reached the passenger directly as well as through the carrier, this would be
    // 2.
    EXPECT_EQ(TimesLived(*passenger), 1);
}

TEST_F(TickDriverTest, TheIndexTakesAddedObjectsAtOnceAndTheyLiveFromTheNextTick) {
    const auto added = Unplaced(CellPoint(3, 3));
    added->GameObjectFlags |= objects::object_flags::kRemoved; // as one that left a container
    // The hook adds the probe in the middle of a tick. It stays set for the later steps, where the
    // test for the index keeps it from adding the probe a second time.
    driver_.SetPlayerListsHook([&](std::int32_t) {
        if (!Indexed(*added)) map::GameMap::Instance().AddObject(added);
    });
    driver_.Step();
    EXPECT_TRUE(Indexed(*added));
    EXPECT_FALSE(added->GameObjectFlags & objects::object_flags::kRemoved) << "hit-testable";
    // The count is still zero although the object is already in the index: being found and living
    // start on different ticks.
    EXPECT_EQ(TimesLived(*added), 0);
    driver_.Step();
    EXPECT_EQ(TimesLived(*added), 1);

    // The dead leave the index.
    added->Die(objects::GameObject::Remains::Without);
    driver_.Step();
    EXPECT_FALSE(Indexed(*added));
}

TEST_F(TickDriverTest, TheClockAndTheBudgetsFollowTheDriver) {
    map::GridMap& grid = map::GameMap::Instance().GetGridMap();
    // The grid starts with other values than the driver's, so the 400 and 3 read below can only
    // have come from the step.
    grid.SetSearchBudgets(0, 0);
    driver_.SetSearchBudgets(400, 3);
    // The expectations are relative to this tick, so the driver may start from any number.
    const std::int32_t before = driver_.GetTick();
    driver_.Step();
    EXPECT_EQ(driver_.GetTick(), before + 1);
    EXPECT_EQ(GameTimer::Instance().GetTick(), before + 1);
    EXPECT_EQ(GameTimer::Instance().GetBaseTick(), before + 1);
    EXPECT_EQ(grid.GetExpansionBudget(), 400);
    EXPECT_EQ(grid.GetRequestBudget(), 3);
    // The grid hangs on the map's single instance, so the limits are lifted again here and do not
    // slow searches made after this test.
    grid.SetSearchBudgets(map::GridMap::kUnlimitedBudget, map::GridMap::kUnlimitedBudget);
}

} // namespace
