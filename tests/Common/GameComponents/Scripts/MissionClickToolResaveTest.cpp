// A mission saved while a tractor drives where the player clicked (the order made by the
// click's command descriptor) and is drawn frame by frame between the ticks is loaded and saved
// by the built tool with every byte kept; loaded again here, the player's order goes on to the
// clicked point. A mission that stores an order mask play never leaves on a tractor (none, or
// orders it is not offered) loads with the mask worked out from what the tractor can do, and a
// click then offers what play would; one play leaves loads as stored.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Orders/CommandDescs.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameTimer.h"
#include "ToolResaveWorld.h"

namespace {

constexpr const wchar_t* kMctTractor = L"Units/tractor.dsc";
const math::vec3 kMctClicked{-24.0f, 0.0f, 24.0f};

class MissionClickToolResave : public mission_testing::ToolResaveWorld {
protected:
    void SetUp() override { WriteDesc(kMctTractor, TractorDesc()); }

    // Ticks of the driver, each followed by two drawn frames inside the tick.
    static void RunDrawn(testing_support::TickDriver& driver, objects::Unit& unit, int ticks) {
        for (int tick = 0; tick < ticks; ++tick) {
            driver.Step();
            for (const float part : {0.25f, 0.75f}) {
                const float seconds = (static_cast<float>(unit.CurrentState().Epoch) + part) *
                                      GameTimer::Instance().GetSecondsPerTick();
                GameTimer::Instance().GetClock().SetTime(seconds);
                unit.DoUpdateAnimation(unit.GetInterpolationFactor());
            }
        }
    }
};

TEST_F(MissionClickToolResave, TheToolKeepsEveryByteAndTheClickedMoveGoesOn) {
    WriteMission([](const PlayerPtr& player) {
        return std::vector<objects::GameObjectPtr>{MakeObject(kMctTractor, {10, 0, 10}, player)};
    });
    Load();
    OpenGround();
    const auto tractor = UnitById(1);
    ASSERT_TRUE(tractor);

    // The player clicks on open ground: the move descriptor, and its order.
    const objects::GameObjectCommandDescPtr desc = tractor->GetContextCommandDesc(
        objects::GetNullGameObject(), kMctClicked + math::vec3(0, 30, 0), kMctClicked);
    ASSERT_TRUE(desc);
    ASSERT_EQ(11, desc->CommandId);
    static_cast<objects::GameObjectContextCommandDesc&>(*desc).CreateCommand()->Add(
        *tractor, objects::AddMode::Replace);

    testing_support::TickDriver::SetRandomState(1);
    testing_support::TickDriver driver;
    RunDrawn(driver, *tractor, 30);
    ASSERT_TRUE(tractor->MovingFlags & objects::moving_flags::kMoving) << "under way";

    EXPECT_EQ(ResaveWithTool(), "");

    Reload();
    const auto reloaded = UnitById(1);
    ASSERT_TRUE(reloaded);
    const auto order = reloaded->GetFrontCommand();
    ASSERT_TRUE(order);
    EXPECT_EQ(11, order->GetCmdId());
    EXPECT_EQ(objects::order_types::kInterface, order->GetOrderType());
    testing_support::TickDriver more;
    RunDrawn(more, *reloaded, 400);
    const math::vec3 at = reloaded->GetPosition();
    EXPECT_LT((math::vec3(at.x, 0.0f, at.z) - kMctClicked).Length(), 10.0f) << "it got there";
}

TEST_F(MissionClickToolResave, AStoredOrderMaskLoadsAsFarAsPlayCouldHaveMadeIt) {
    namespace ob = objects::order_bits;
    // What play gives the tractor: its base order, move and rotate.
    constexpr std::uint32_t kPlayed = ob::kBase | ob::kMove | ob::kRotate;
    struct Row {
        const char* what;
        std::uint32_t stored;
        std::uint32_t loaded;
        bool movesOnClick;
    };
    const Row rows[] = {
        {"as play left it", kPlayed, kPlayed, true},
        {"without move and rotate, as play leaves a tractor that cannot move", ob::kBase, ob::kBase,
         false},
        {"none, as an editor leaves it", 0u, kPlayed, true},
        {"every bit", 0xFFFFFFFFu, kPlayed, true},
        {"an order it is not offered", kPlayed | ob::kUnload, kPlayed, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        mission_.Reset();
        ClearWorld();
        WriteMission([&row](const PlayerPtr& player) {
            const objects::GameObjectPtr tractor = MakeObject(kMctTractor, {10, 0, 10}, player);
            tractor->EnabledOrders = row.stored;
            return std::vector<objects::GameObjectPtr>{tractor};
        });
        Load();
        OpenGround();
        const auto tractor = UnitById(1);
        ASSERT_TRUE(tractor);
        EXPECT_EQ(tractor->AvailableOrders, kPlayed);
        EXPECT_EQ(tractor->EnabledOrders, row.loaded);

        // The player clicks on open ground, and the tractor drives off when he is offered a move.
        const objects::GameObjectCommandDescPtr desc = tractor->GetContextCommandDesc(
            objects::GetNullGameObject(), kMctClicked + math::vec3(0, 30, 0), kMctClicked);
        const bool offersMove = desc && desc->CommandId == 11;
        EXPECT_EQ(offersMove, row.movesOnClick);
        if (offersMove) {
            static_cast<objects::GameObjectContextCommandDesc&>(*desc).CreateCommand()->Add(
                *tractor, objects::AddMode::Replace);
        }
        testing_support::TickDriver::SetRandomState(1);
        testing_support::TickDriver driver;
        RunDrawn(driver, *tractor, 30);
        EXPECT_EQ((tractor->MovingFlags & objects::moving_flags::kMoving) != 0, row.movesOnClick);

        // Saved from here, the mask is one play leaves: the tool keeps every byte.
        const std::uint32_t played = tractor->EnabledOrders;
        EXPECT_EQ(ResaveWithTool(), "");
        Reload();
        const auto reloaded = UnitById(1);
        ASSERT_TRUE(reloaded);
        EXPECT_EQ(reloaded->EnabledOrders, played);
    }
}

} // namespace
