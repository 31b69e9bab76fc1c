// A soldier's posture sets how far it sees: its view range and its contour in the visibility map
// follow the posture's view factor.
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

    map_test::ScopedMapParameters parameters_{Parameters()};
    LandUnitWorld world_;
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
    soldier_->GetVisibilityContour()->Flags &= ~map::VisibilityPending;
    (void)visibility.TakeChanges();
    ASSERT_EQ(soldier_->MovementPosture, Soldier::MP_Running);
    EXPECT_FLOAT_EQ(soldier_->GetViewRange(), kSvRange);

    struct Case {
        std::int32_t posture;
        float factor;
    };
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
        EXPECT_EQ(change->Radius, static_cast<std::int32_t>(range * 0.25f));
    }
}

// Restored crawling from its record, a soldier enters the map seeing as a crawling one does.
TEST_F(SoldierView, ARestoredPostureKeepsItsViewFactor) {
    soldier_ = new Soldier;
    soldier_->DescName = LandUnitWorld::kLuRifleman;
    soldier_->Id = 50;
    auto record = std::make_unique<objects::SoldierSaveState>();
    record->SoldierMovementState = Soldier::MP_Crawling;
    soldier_->SetSaveState(std::move(record));
    soldier_->RestoreFromSaveState();
    ASSERT_EQ(soldier_->MovementPosture, Soldier::MP_Crawling);
    EXPECT_FLOAT_EQ(soldier_->GetViewRange(), kSvRange * 0.8f);

    soldier_->SetPlayer(LandUnitWorld::AddPlayer(1, 3));
    soldier_->Activate();
    const map::VisibilityChange* change = map_.GetVisibilityMap().FindChange(soldier_->Id);
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->Radius, static_cast<std::int32_t>(kSvRange * 0.8f * 0.25f));
}

} // namespace
