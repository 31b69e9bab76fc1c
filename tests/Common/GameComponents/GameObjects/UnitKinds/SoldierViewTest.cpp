// A soldier's posture sets how far it sees: its view range and its contour in the visibility map
// follow the posture's view factor.
#include "../World/HouseWorld.h"
#include "Common/GameComponents/GameObjects/Descs/SoldierDesc.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/MapTestSupport.h"
#include "LandUnitWorld.h"

#include <memory>

#include <gtest/gtest.h>

namespace {

using object_testing::LandUnitWorld;
using objects::Soldier;

// Runs soldiers in a real game map and checks two results against each other: the view range a
// soldier reports and the change the visibility map holds under its id. The constructor builds the
// map's trees, sizes the visibility map and writes a known range into the rifleman's desc, so a
// test's soldier must be made after that. Each test then places or restores a soldier, activates
// it and reads both results. The destructor deactivates a soldier still held in the fixture before
// it clears the map.
class SoldierView : public ::testing::Test {
protected:
    SoldierView() {
        map_.BuildTrees();
        map_.GetVisibilityMap().Resize();
        static_cast<objects::UnitDesc&>(LandUnitWorld::Desc(LandUnitWorld::kLuRifleman))
            .VisibleRange = kSvRange;
    }
    ~SoldierView() override {
        if (soldier_) soldier_->Deactivate();
        map_.Clear();
    }

    static map::MapInfoData Parameters() {
        map::MapInfoData data;
        data.MapSize = 512.0f;
        data.PatchSize = 32.0f;
        return data;
    }

    // A view range whose stamp radius differs for each factor of the posture table.
    static constexpr float kSvRange = 100.0f;

    // Members are built in declaration order, so the map parameters are in force before the world
    // and the map reference, and are destroyed after them.
    map_test::ScopedMapParameters parameters_{Parameters()};
    house_testing::HouseWorld world_;
    map::GameMap& map_ = map::GameMap::Instance();
    boost::intrusive_ptr<Soldier> soldier_;
};

TEST_F(SoldierView, ThePostureSetsTheViewRangeAndTheContourFollows) {
    soldier_ = LandUnitWorld::Make<Soldier>(LandUnitWorld::kLuRifleman, {40, 0, 40});
    ASSERT_TRUE(soldier_);
    soldier_->SetPlayer(LandUnitWorld::AddPlayer(1, 3));
    soldier_->Activate();
    map::VisibilityMap& visibility = map_.GetVisibilityMap();
    ASSERT_NE(soldier_->GetVisibilityContour(), nullptr);
    // Changes left from activation are taken here, so that one found later comes from a posture.
    soldier_->GetVisibilityContour()->Flags &= ~map::VisibilityPending;
    (void)visibility.TakeChanges();
    ASSERT_EQ(soldier_->MovementPosture, Soldier::MP_Running);
    EXPECT_FLOAT_EQ(soldier_->GetViewRange(), kSvRange);

    struct Case {
        std::int32_t posture;
        float factor;
    };
    // The factors give ranges 90, 80 and 100. Walking comes last because its factor equals the
    // full range the soldier starts with: after crawling it is a real change, from 80 to 100.
    const Case cases[] = {
        {Soldier::MP_Sitting, 0.9f}, {Soldier::MP_Crawling, 0.8f}, {Soldier::MP_Walking, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.posture);
        (void)visibility.TakeChanges();
        soldier_->MovementPosture = c.posture;
        soldier_->ApplyPostureParameters();
        const float range = kSvRange * c.factor;
        EXPECT_FLOAT_EQ(soldier_->GetViewRange(), range);
        const map::VisibilityChange* change = visibility.FindChange(soldier_->Id);
        ASSERT_NE(change, nullptr) << "the contour is redrawn";
        // The cast drops the fraction: sitting gives 90 * 0.25 = 22.5, so 22; crawling gives 20
        // and walking 25.
        EXPECT_EQ(change->Radius, static_cast<std::int32_t>(range * 0.25f));
    }
}

// Restored crawling from its record, a soldier enters the map seeing as a crawling one does.
TEST_F(SoldierView, ARestoredPostureKeepsItsViewFactor) {
    // Built by hand instead of through Make, so the desc name and the id must be filled in before
    // the restore.
    soldier_ = new Soldier;
    soldier_->DescName = LandUnitWorld::kLuRifleman;
    soldier_->Id = 50;
    auto record = std::make_unique<objects::SoldierSaveState>();
    record->SoldierMovementState = Soldier::MP_Crawling;
    soldier_->SetSaveState(std::move(record));
    soldier_->RestoreFromSaveState();
    ASSERT_EQ(soldier_->MovementPosture, Soldier::MP_Crawling);
    // Checked before activation, so the 80 comes from the restore alone.
    EXPECT_FLOAT_EQ(soldier_->GetViewRange(), kSvRange * 0.8f);

    soldier_->SetPlayer(LandUnitWorld::AddPlayer(1, 3));
    soldier_->Activate();
    const map::VisibilityChange* change = map_.GetVisibilityMap().FindChange(soldier_->Id);
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->Radius, static_cast<std::int32_t>(kSvRange * 0.8f * 0.25f));
}

// A garrisoned soldier enters the game seeing from his building; a crew member has no view of
// his own; one leaving the game lets go of the building he walked to.
TEST_F(SoldierView, AGarrisonSeesFromItsBuildingAndCrewNotAtAll) {
    using house_testing::HouseWorld;
    const auto side = LandUnitWorld::AddPlayer(1, 3);
    HouseWorld::HouseDescOf(HouseWorld::kBarn).AdjustVisibilityRange = 1.5f;
    const auto barn = HouseWorld::MakeHouse(HouseWorld::kBarn, {60, 0, 60});
    barn->SetPlayer(side);
    soldier_ = LandUnitWorld::Make<Soldier>(LandUnitWorld::kLuRifleman, {40, 0, 40});
    soldier_->SetPlayer(side);
    // He joins the garrison before activation, so his first contour is already the building's.
    barn->AddToGarrison(soldier_);
    soldier_->Activate();
    const map::VisibilityContour* contour = soldier_->GetVisibilityContour();
    ASSERT_NE(contour, nullptr) << "seen from the building";
    const map::VisibilityChange* change = map_.GetVisibilityMap().FindChange(soldier_->Id);
    ASSERT_NE(change, nullptr);
    EXPECT_NEAR(change->EyeHeight, barn->GetTargetHeight(), 1e-4f);
    // His desc still says 100; the barn's 1.5 makes it 150.
    EXPECT_FLOAT_EQ(soldier_->GetViewRange(), kSvRange * 1.5f) << "the building's view factor";

    auto crew = LandUnitWorld::Make<Soldier>(LandUnitWorld::kLuRifleman, {20, 0, 20});
    crew->SetPlayer(side);
    crew->GameObjectFlags |= objects::object_flags::kCrew;
    // The crew member is never activated, so the test sets this flag itself and calls the update
    // directly. The same call runs again with only the crew flag cleared, which shows that this
    // flag decides.
    crew->RuntimeFlags |= objects::runtime_flags::kInVisibility;
    crew->UpdateVisibilityContour(crew->CurrentState().Transformation.GetMatrix(), nullptr);
    EXPECT_EQ(crew->GetVisibilityContour(), nullptr);
    crew->GameObjectFlags &= ~objects::object_flags::kCrew;
    crew->UpdateVisibilityContour(crew->CurrentState().Transformation.GetMatrix(), nullptr);
    EXPECT_NE(crew->GetVisibilityContour(), nullptr) << "outside, the unit's contour";

    crew->TargetHouse = barn;
    crew->Deactivate();
    EXPECT_FALSE(crew->TargetHouse);
    // The soldier leaves before the building that holds him, and the reset keeps the destructor
    // from deactivating him twice.
    soldier_->Deactivate();
    barn->Deactivate();
    soldier_.reset();
}

} // namespace
