/*
 * Calls a ship's docking methods from Lua and checks both the value that comes back and the orders
 * left on the ship. The fixture registers the script classes, builds a ship, a harbor and a truck,
 * and publishes them as globals. Each test then evaluates snippets through the script state and
 * compares the ship's MicroAICommands, rendered as text, with the queue it expects.
 */
#include <cstdint>
#include <string>

#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/ScriptTestState.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Harbor.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Ship.h"
#include "Common/GameComponents/GameObjects/Units/UnitWorld.h"
#include "ShipHarborWorld.h"

#include <gtest/gtest.h>

// The script class "Ship": "Dock" and "Undock" queue the docking order of a ship that docks,
// return nothing for one that does not, and refuse what is no ship or no harbor.
namespace {

using objects::Ship;
using sea_air_testing::SeaAirWorld;

class ShipScript : public ship_testing::ShipHarborWorld {
protected:
    ShipScript() {
        Lua& lua = state_.GetLua();
        Ship::RegisterLuaClass(lua, L"Ship");
        for (const wchar_t* type : {L"Harbor", L"Vehicle"})
            objects::Unit::LuaBindOrders(lua, type);
        ship_ = ShipAt({-60, 0, -20});
        harbor_ = PlaceHarbor();
        truck_ = SeaAirWorld::Make<objects::Unit>(unit_testing::UnitWorld::kTruck);
        placed_.push_back(truck_);
        state_.SetGlobal("ship", [this](Lua& l) { return ship_->PushToLua(l); });
        state_.SetGlobal("harbor", [this](Lua& l) { return harbor_->PushToLua(l); });
        state_.SetGlobal("truck", [this](Lua& l) { return truck_->PushToLua(l); });
    }

    // The queued orders as "id:target id:origin" joined by spaces; replaced ones (interrupted,
    // left for the next processing) are not shown.
    std::string Queue() const {
        std::string text;
        for (const objects::GameObjectCommandPtr& order : ship_->MicroAICommands) {
            if (order->GetState() == objects::GameObjectCommand::State::Interrupted) continue;
            const auto* connect = dynamic_cast<const objects::ConnectCommand*>(order.get());
            // -1 stands for an order that is no ConnectCommand or has no object; the undocking
            // order 19 shows up that way.
            const std::int32_t target = connect && connect->Object ? connect->Object->Id : -1;
            // The harbor's run-time id is written as a word, which keeps the expected strings
            // independent of how ids are handed out.
            text += (text.empty() ? "" : " ") + std::to_string(order->GetCmdId()) + ":" +
                    (target == harbor_->Id ? "harbor" : std::to_string(target)) + ":" +
                    std::to_string(order->GetOrderType());
        }
        return text;
    }

    script_testing::ScriptTestState state_;
    boost::intrusive_ptr<Ship> ship_;
    boost::intrusive_ptr<objects::Harbor> harbor_;
    objects::UnitPtr truck_;
};

TEST_F(ShipScript, DockAndUndockQueueTheDockingOrderInPlaceOfTheQueueOrBehindIt) {
    EXPECT_EQ(state_.Eval("ship:Dock(harbor)"), "true");
    EXPECT_EQ(Queue(), "18:harbor:1");
    // With true the order goes behind the queue: 18 stays first and 19 follows.
    EXPECT_EQ(state_.Eval("ship:Undock(true)"), "true");
    EXPECT_EQ(Queue(), "18:harbor:1 19:-1:1");
    EXPECT_EQ(state_.Eval("ship:Dock(harbor, false)"), "true");
    EXPECT_EQ(Queue(), "18:harbor:1") << "in place of the queue";
    EXPECT_EQ(state_.Eval("ship:Undock()"), "true");
    EXPECT_EQ(Queue(), "19:-1:1");
}

TEST_F(ShipScript, AShipThatDoesNotDockGetsNothingAndABadArgumentRaises) {
    ShipDesc().UnloadType = 0;
    // select('#', ...) counts the returned values, so 0 proves that nothing came back; a returned
    // nil would count as 1.
    EXPECT_EQ(state_.Eval("select('#', ship:Dock(harbor))"), "0");
    EXPECT_EQ(state_.Eval("select('#', ship:Undock())"), "0");
    EXPECT_EQ(Queue(), "");
    // Docking is allowed again, so the refusals below are due to the arguments and not to
    // UnloadType.
    ShipDesc().UnloadType = 2;
    // The dot form passes self by hand, which lets a truck, a harbor or nil stand where the ship
    // belongs.
    const char* const wrong[] = {"ship.Dock(truck, harbor)", "ship:Dock(truck)", "ship:Dock()",
                                 "ship.Undock(harbor)", "ship.Undock(nil)"};
    for (const char* call : wrong)
        EXPECT_EQ(state_.Run(call), "[string \"t\"]:1: Incorrect argument") << call;
    EXPECT_EQ(Queue(), "");
}

} // namespace
