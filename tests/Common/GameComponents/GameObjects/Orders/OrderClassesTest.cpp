// Every order class through the same checks: its export key and cast, both stored forms, Clone,
// its trace lines and what it does on an object that has no operation for it.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <boost/serialization/void_cast.hpp>

#include "../ObjectWorld.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/Debug/LogCapture.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Lua/LuaValue.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/ScriptEvents/ScriptEventStore.h"
#include "OrderTestSupport.h"

namespace {

using namespace objects;
using order_testing::Form;
using State = GameObjectCommand::State;

// One origin serves the whole table, so the read-back test can compare every loaded order with
// this constant.
constexpr std::int32_t kFromScript = order_types::kScript;

// A target of the orders that need one: a trigger, stored whole under its key.
GameObjectPtr OrderClassTarget() {
    // Made on the first call and kept for the whole run. All orders share this one object, which
    // lets the Clone test count references on it.
    static const GameObjectPtr target = object_testing::MakeFixtureTrigger(L"Target", 77, {});
    return target;
}

// The three numbers in row 3 differ, so a stored form that swapped them would not read back the
// same.
math::mat4x4 OrderClassTransform() {
    math::mat4x4 m;
    m(3, 0) = 4.0f;
    m(3, 1) = 5.0f;
    m(3, 2) = 6.0f;
    return m;
}

// One row is the parameter of one run of each OrderClass test. The function builds a new order on
// every call, because the tests change the state of the order they get.
struct OrderClassRow {
    const char* key;
    std::function<GameObjectCommandPtr()> make;
    std::string start;  // for a script order on object 12 in tick 340
    std::string finish; // empty: the class writes none
    // After the first processing on a trigger, which has no operation for any order.
    State onTrigger;
    // Taken out of the queue in that processing.
    bool leavesAtOnce;
};

// The lambdas copy what they capture, so they stay valid after this function returns. The target
// is reached through a function pointer and called only inside them: building the table creates
// neither an order nor the target.
std::vector<OrderClassRow> OrderClassRows() {
    const math::vec3 move{100.0f, 0.0f, 250.5f};
    const math::vec3 p{1.0f, 2.0f, 3.0f};
    const auto t = OrderClassTarget;
    return {
        {"AssaultCommand",
         [=] {
             // Only the place shows up in the trace line; the 5.0 beside it does not. The
             // read-back test covers it through the stored bytes.
             return new AssaultCommand(12, {move, 5.0f}, kFromScript);
         },
         "AssaultToA(12,340)=(100,0,250.5)", "AssaultToA(12,340)=Finished", State::Failed, false},
        {"AttackFromHouseCommand",
         [=] {
             return new AttackFromHouseCommand(15, {OrderClassTransform(), p, 4}, kFromScript);
         },
         "AttackFromHouseCommandA(12,340)", "AttackFromHouseCommandA(12,340)=Finished",
         State::Failed, false},
        {"AttackObjectCommand",
         [=] {
             return new AttackObjectCommand(14, {t(), p}, kFromScript);
         },
         "AttackObjectCommandA(12,340)", "AttackObjectCommandA(12,340)=Finished", State::Failed,
         false},
        {"AttackPlaceCommand",
         [=] {
             // The trace line holds six significant digits: 1234.567 is written as 1234.57, while
             // -2 and 0.125 come out whole.
             return new AttackPlaceCommand(16, {{1234.567f, -2.0f, 0.125f}}, kFromScript);
         },
         "AttackPlaceCommandA(12,340)=(1234.57,-2,0.125)", "AttackPlaceCommandA(12,340)=Finished",
         State::Failed, false},
        {"BinocularViewCommand",
         [=] {
             // The expected text has a blank after each comma, unlike the other rows that print a
             // position.
             return new BinocularViewCommand(-1, {{1.5f, 2.0f, 3.0f}}, kFromScript);
         },
         "BinocularViewCommandA(12,340)=(1.5, 2, 3)", "BinocularViewCommandA(12,340)=Finished",
         State::Failed, false},
        {"BoardCommand", [=] { return new BoardCommand(21, {t()}, kFromScript); },
         "BoardCommandA(12,340)", "BoardCommandA(12,340)=Finished", State::Failed, false},
        {"BoardToTrenchCommand",
         [=] {
             return new BoardToTrenchCommand(36, {t(), 2}, kFromScript);
         },
         "BoardToTrenchCommandA(12,340)", "BoardToTrenchCommandA(12,340)=Finished", State::Failed,
         false},
        {"CancelCommand", [=] { return new CancelCommand(7, {}, kFromScript); },
         "CancelCommandA(12,340)", "", State::Failed, false},
        {"ChangeCargoGroupCommand",
         [=] { return new ChangeCargoGroupCommand({L"Reserve"}, kFromScript); },
         "ChangeCargoGroupCommandA(12,340,Reserve)", "", State::Done, true},
        {"ChangeDislocationCommand",
         [=] {
             return new ChangeDislocationCommand(11, {move, 0.0f}, kFromScript);
         },
         "ChangeDislocationCommandA(12,340)=(100,0,250.5)",
         "ChangeDislocationCommandA(12,340)=Finished", State::Failed, false},
        {"ChangeFiringBehaviourCommand",
         [=] { return new ChangeFiringBehaviourCommand(-1, {2}, kFromScript); },
         "ChangeFiringBehaviourCommandA(12,340)", "ChangeFiringBehaviourCommandA(12,340)=Finished",
         State::Done, true},
        {"ChangeGroupCommand", [=] { return new ChangeGroupCommand({L"Alpha"}, kFromScript); },
         "ChangeGroupCommandA(12,340,Alpha)", "", State::Done, true},
        {"ChangeMicroAIBehaviourCommand",
         [=] { return new ChangeMicroAIBehaviourCommand(-1, {3}, kFromScript); },
         "ChangeMicroAIBehaviourCommandA(12,340)",
         "ChangeMicroAIBehaviourCommandA(12,340)=Finished", State::Done, true},
        {"ChangeMovingBehaviourCommand",
         [=] { return new ChangeMovingBehaviourCommand(-1, {1}, kFromScript); },
         "ChangeMovingBehaviourCommandA(12,340)", "ChangeMovingBehaviourCommandA(12,340)=Finished",
         State::Failed, true},
        {"ConnectCommand", [=] { return new ConnectCommand(19, {nullptr}, kFromScript); },
         "ConnectCommandA(12,340)", "ConnectCommandA(12,340)=Finished", State::Failed, false},
        {"DemineCommand", [=] { return new DemineCommand(28, {}, kFromScript); },
         "DemineCommandA(12,340)", "DemineCommandA(12,340)=Finished", State::Failed, false},
        {"DieCommand", [=] { return new DieCommand(39, {}, kFromScript); }, "DieCommandA(12,340)",
         "", State::Done, true},
        {"DisappearCommand", [=] { return new DisappearCommand(39, {}, kFromScript); },
         "DisappearCommandA(12,340)", "", State::Done, true},
        {"DisconnectCommand",
         [=] {
             return new DisconnectCommand(-1, {{4.0f, 5.0f, 6.0f}}, kFromScript);
         },
         "DisonnectCommandA(12,340)", "DisonnectCommandA(12,340)=Finished", State::Failed, false},
        {"EscapeCommand",
         [=] {
             return new EscapeCommand(11, {{7.0f, 8.0f, 9.0f}}, kFromScript);
         },
         "EscapeCommandA(12,340)=(7,8,9)", "EscapeCommandA(12,340)=Finished", State::Failed, false},
        {"FollowCommand",
         [=] {
             // This class writes no finish line, yet it still stays queued after failing and
             // leaves only in the second processing.
             return new FollowCommand(41, {t(), 15.0f}, kFromScript);
         },
         "FollowCommandA(12,340)", "", State::Failed, false},
        {"GroupAssaultCommand",
         [=] {
             return new GroupAssaultCommand(12, {p, 4.0f}, kFromScript);
         },
         "GroupAssaultToA(12,340)=(1,2,3)", "GroupAssaultToA(12,340)=Finished", State::Failed,
         false},
        {"GroupMoveCommand",
         [=] {
             return new GroupMoveCommand(11, {p, 4.0f}, kFromScript);
         },
         "GroupMoveCommandA(12,340)=(1,2,3)", "GroupMoveCommandA(12,340)=Finished", State::Failed,
         false},
        {"HealCommand", [=] { return new HealCommand(31, {t()}, kFromScript); },
         "HealCommandA(12,340)", "HealCommandA(12,340)=Finished", State::Failed, false},
        {"LoadCommand", [=] { return new LoadCommand(23, {t()}, kFromScript); },
         "LoadCommandA(12,340)", "LoadCommandA(12,340)=Finished", State::Failed, false},
        {"MineCommand", [=] { return new MineCommand(-1, {p}, kFromScript); },
         "MineCommandA(12,340)", "MineCommandA(12,340)=Finished", State::Failed, false},
        {"MineSearchCommand", [=] { return new MineSearchCommand(-1, {}, kFromScript); },
         "MineSearchCommandA(12,340)", "MineSearchCommandA(12,340)=Finished", State::Failed, false},
        {"MoveToZoneCommand",
         [=] {
             // Of the payload only the 5 is traced, in brackets after the object and the tick.
             return new MoveToZoneCommand(42, {5, 0.0f}, kFromScript);
         },
         "MoveToZoneCommandA(12,340)=(5)", "MoveToZoneCommandA(12,340)=Finished", State::Failed,
         false},
        {"RefuelCommand", [=] { return new RefuelCommand(29, {t()}, kFromScript); },
         "RefuelCommandA(12,340)", "RefuelCommandA(12,340)=Finished", State::Failed, false},
        {"RefuelFromCommand", [=] { return new RefuelFromCommand(35, {t()}, kFromScript); },
         "RefuelFromCommandA(12,340)", "RefuelFromCommandA(12,340)=Finished", State::Failed, false},
        {"RepairCommand", [=] { return new RepairCommand(32, {t()}, kFromScript); },
         "RepairCommandA(12,340)", "RepairCommandA(12,340)=Finished", State::Failed, false},
        {"RotateCommand",
         [=] {
             return new RotateCommand(-1, {{0.5f, 0.0f, -1.0f}}, kFromScript);
         },
         "RotateCommandA(12,340)=(0.5,0,-1)", "RotateCommandA(12,340)=Finished", State::Failed,
         false},
        {"SetEventCommand",
         [=] {
             // The event may be null: the order is still stored, cloned and carried out, and
             // counts as done.
             return new SetEventCommand({L"reached", nullptr}, kFromScript);
         },
         "SetEventCommandA(12,340)", "", State::Done, true},
        {"StartPlane",
         [=] {
             // The first payload value, 3, stands between the object id and the tick, in the start
             // line and in the finish line alike.
             return new StartPlane(17, {3, p}, kFromScript);
         },
         "StartPlaneA(12,3,340)", "StartPlaneA(12,3,340)=Finished", State::Failed, false},
        {"StormHouseCommand", [=] { return new StormHouseCommand(22, {t()}, kFromScript); },
         "StormHouseCommandA(12,340)", "StormHouseCommandA(12,340)=Finished", State::Failed, false},
        {"SupplyCommand", [=] { return new SupplyCommand(30, {t()}, kFromScript); },
         "SupplyCommandA(12,340)", "SupplyCommandA(12,340)=Finished", State::Failed, false},
        {"SupplyFromCommand", [=] { return new SupplyFromCommand(34, {t()}, kFromScript); },
         "SupplyFromCommandA(12,340)", "SupplyFromCommandA(12,340)=Finished", State::Failed, false},
        {"UnloadAllCommand", [=] { return new UnloadAllCommand(25, {}, kFromScript); },
         "UnloadAllCommandA(12,340)", "UnloadAllCommandA(12,340)=Finished", State::Failed, false},
        {"UnloadAllScriptCommand", [=] { return new UnloadAllScriptCommand(25, {}, kFromScript); },
         "UnloadAllScriptCommandA(12,340)", "UnloadAllScriptCommandA(12,340)=Finished",
         State::Failed, false},
        {"UnloadCommand", [=] { return new UnloadCommand(-1, {t()}, kFromScript); },
         "UnloadCommandA(12,340)", "UnloadCommandA(12,340)=Finished", State::Failed, false},
        {"UnloadToCommand", [=] { return new UnloadToCommand(37, {p}, kFromScript); },
         "UnloadToCommandA(12,340)", "UnloadToCommandA(12,340)=Finished", State::Failed, false},
    };
}

// Runs each TEST_P below once for every row of the table, with a new object world each time.
class OrderClass : public ::testing::TestWithParam<OrderClassRow> {
protected:
    // The archive types must be registered before an order is saved or its key is looked up. The
    // helper does it once per process, so repeated calls cost nothing.
    void SetUp() override { object_testing::EnsureRegistered(); }

    // A trigger made from its desc as a mission makes it (dying plays the desc's sound), with
    // id 12 and its current state in tick 340.
    static GameObjectPtr Holder(bool traced) {
        const GameObjectPtr holder =
            CreateGameObject(object_testing::ObjectWorld::kTrigger, Transformation());
        // Id and tick are what the trace lines show as (12,340). They are set before the holder is
        // handed out, because adding an order already writes its start line.
        holder->Id = 12;
        holder->CurrentStateRef().Epoch = 340;
        if (traced) holder->GameObjectFlags |= object_flags::kTrace;
        return holder;
    }

    // As a member it is built before SetUp and the test body, so the trigger's desc file exists
    // when Holder asks for it.
    object_testing::ObjectWorld world_;
};

// The set drops repeated keys, so 41 rows with one key used twice would give 40 and fail. A new
// order class needs a row in the table and a higher count here.
TEST(OrderClassTable, HoldsEveryClassOnce) {
    std::set<std::string> keys;
    for (const OrderClassRow& row : OrderClassRows())
        keys.insert(row.key);
    EXPECT_EQ(keys.size(), 41u);
}

TEST_P(OrderClass, IsStoredUnderItsKeyAndCastsToTheOrderBase) {
    const OrderClassRow& row = GetParam();
    const GameObjectCommandPtr order = row.make();
    EXPECT_EQ(order_testing::KeyOf(*order), row.key);

    using Info = boost::serialization::type_info_implementation<GameObjectCommand>::type;
    // The lookup starts from the base class and uses the order's dynamic type, so it yields the
    // record of the concrete class, or null if that class was never registered.
    const auto& base = boost::serialization::singleton<Info>::get_const_instance();
    const boost::serialization::extended_type_info* derived =
        base.get_derived_extended_type_info(*order);
    ASSERT_NE(derived, nullptr);
    // Compares addresses: the key must lead to the very same type record, not just to one of equal
    // name.
    EXPECT_EQ(boost::serialization::extended_type_info::find(row.key), derived);
    // The cast to the base is made when an archive first meets the class.
    order_testing::SaveCommand(Form::Binary, order);
    // A dynamic_cast to const void* gives the address of the most derived object. Upcasting from
    // there through the registered casts must arrive at the address of the GameObjectCommand part.
    const void* most = dynamic_cast<const void*>(order.get());
    EXPECT_EQ(boost::serialization::void_upcast(*derived, base, most),
              static_cast<const void*>(order.get()));
}

TEST_P(OrderClass, ReadsBackAsWrittenInBothForms) {
    const OrderClassRow& row = GetParam();
    const GameObjectCommandPtr order = row.make();
    // A state other than New is set, because a loaded order that had lost its state could
    // otherwise pass by starting out as New.
    order->SetState(State::Interrupted);
    for (Form form : {Form::Binary, Form::Xml}) {
        SCOPED_TRACE(object_testing::FormName(form));
        const std::string bytes = order_testing::SaveCommand(form, order);
        const GameObjectCommandPtr loaded = order_testing::LoadCommand(form, bytes);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(order_testing::KeyOf(*loaded), row.key);
        EXPECT_EQ(loaded->GetState(), State::Interrupted);
        EXPECT_EQ(loaded->GetOrderType(), kFromScript);
        EXPECT_EQ(loaded->GetCmdId(), order->GetCmdId());
        // Saving the loaded order again must give identical bytes. This covers the payload of
        // every class without naming its fields, and it works for targets too, which are loaded as
        // separate objects and could not be compared by pointer.
        EXPECT_EQ(order_testing::SaveCommand(form, loaded), bytes);
    }
}

TEST_P(OrderClass, CloneIsAFreshOrderSharingThePayload) {
    const OrderClassRow& row = GetParam();
    // Each count is read through a temporary pointer that adds one itself, which cancels out in
    // the difference. For a class with a target, 2 before and 3 after give held = 1, and 2 + 2 * 1
    // = 4 is expected once the clone exists. A class without a target has held = 0 and the count
    // must not move.
    const std::int32_t before = OrderClassTarget()->GetRefCount();
    const GameObjectCommandPtr order = row.make();
    const std::int32_t held = OrderClassTarget()->GetRefCount() - before;
    // The original leaves the New state before it is cloned, so the checks below can tell a fresh
    // state from a copied one.
    order->SetState(State::Running);
    const GameObjectCommandPtr copy = order->Clone();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), order.get());
    EXPECT_EQ(order_testing::KeyOf(*copy), row.key);
    EXPECT_EQ(copy->GetState(), State::New);
    EXPECT_EQ(order->GetState(), State::Running);
    // Nothing but the local pointer may own the clone; a higher count would mean a reference that
    // is never given back.
    EXPECT_EQ(copy->GetRefCount(), 1);
    // The copy holds the target as the original does.
    EXPECT_EQ(OrderClassTarget()->GetRefCount(), before + 2 * held);
    // The state is part of the stored form, so the original goes back to New before the texts are
    // compared; what is left to differ is the origin, the id and the payload.
    order->SetState(State::New);
    EXPECT_EQ(order_testing::SaveCommand(Form::Xml, copy),
              order_testing::SaveCommand(Form::Xml, order));
}

TEST_P(OrderClass, TracesItsStartAndFinishAndFailsWhereNothingCarriesItOut) {
    const OrderClassRow& row = GetParam();
    testing_support::LogCapture log;
    // The event store is a singleton that outlives the fixture, and some orders may leave events
    // in it. It is cleared before and after, so tests do not see each other's events.
    ScriptEventStore::Instance().Clear();
    const GameObjectPtr holder = Holder(true);
    const GameObjectCommandPtr order = row.make();
    order->Add(*holder, AddMode::Append);
    // An order puts itself into one of two queues depending on its class. Which one is settled
    // here, before processing, because afterwards both may be empty.
    const bool stateQueue = holder->MicroAICommands.empty();
    // A reference, not a copy: the size checks below see the queue as it changes while the order
    // is processed.
    const CommandQueue& queue = stateQueue ? holder->StateCommands : holder->MicroAICommands;
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{row.start});

    // The first processing tries to carry the order out. An order with leavesAtOnce is gone from
    // the queue after it; the others stay there as Failed, and the second call takes them out and
    // writes their finish line, if they have one.
    order->Process(*holder);
    EXPECT_EQ(order->GetState(), row.onTrigger);
    if (!row.leavesAtOnce) {
        EXPECT_EQ(queue.size(), 1u);
        order->Process(*holder);
    }
    EXPECT_TRUE(queue.empty());
    // The whole log is compared, so an extra line or a finish line written twice fails as well.
    std::vector<std::string> expected{row.start};
    if (!row.finish.empty()) expected.push_back(row.finish);
    EXPECT_EQ(log.Lines(), expected);
    ScriptEventStore::Instance().Clear();
}

// Adds and processes the same orders with the trace flag unset. Two calls cover both kinds of row;
// for an order that left the queue in the first call, the second one reaches it outside any queue
// and must stay silent too.
TEST_P(OrderClass, WritesNoLineForAnUntracedObject) {
    const OrderClassRow& row = GetParam();
    testing_support::LogCapture log;
    const GameObjectPtr holder = Holder(false);
    const GameObjectCommandPtr order = row.make();
    order->Add(*holder, AddMode::Append);
    order->Process(*holder);
    order->Process(*holder);
    EXPECT_TRUE(log.Lines().empty());
    ScriptEventStore::Instance().Clear();
}

// The key becomes the end of the test name, so it has to be unique and made of letters, digits or
// underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(EveryClass, OrderClass, ::testing::ValuesIn(OrderClassRows()),
                         [](const auto& info) { return std::string(info.param.key); });

// Constructors ---------------------------------------------------------------------------------

struct TargetCheckRow {
    const char* message;
    // Builds an order on the given target and drops it at once; only whether the constructor
    // throws matters.
    std::function<void(const GameObjectPtr&)> make;
};

TEST(OrderConstructors, RefuseTheNullObjectAsTarget) {
    object_testing::EnsureRegistered();
    // A real object with id 0, not a null pointer. It differs from the accepted target only in its
    // name and id, so the id is what the constructors refuse it for.
    const GameObjectPtr none = object_testing::MakeFixtureTrigger(L"None", 0, {});
    const GameObjectPtr target = OrderClassTarget();
    const math::vec3 p{1.0f, 2.0f, 3.0f};
    // These lambdas capture by reference, which holds because the rows are used only inside this
    // test.
    const std::vector<TargetCheckRow> rows = {
        {"AttackObject: incorrect target",
         [&](const GameObjectPtr& o) {
             AttackObjectCommand(14, {o, p}, 0);
         }},
        {"Board: incorrect target", [&](const GameObjectPtr& o) { BoardCommand(21, {o}, 0); }},
        {"BoardToTrench: incorrect target",
         [&](const GameObjectPtr& o) {
             BoardToTrenchCommand(36, {o, 1}, 0);
         }},
        {"Follow: incorrect target",
         [&](const GameObjectPtr& o) {
             FollowCommand(41, {o, 5.0f}, 0);
         }},
        {"Heal: incorrect target", [&](const GameObjectPtr& o) { HealCommand(31, {o}, 0); }},
        {"Load: incorrect target", [&](const GameObjectPtr& o) { LoadCommand(23, {o}, 0); }},
        {"Refuel: incorrect target", [&](const GameObjectPtr& o) { RefuelCommand(29, {o}, 0); }},
        {"RefuelFrom: incorrect target",
         [&](const GameObjectPtr& o) { RefuelFromCommand(35, {o}, 0); }},
        {"Repair: incorrect target", [&](const GameObjectPtr& o) { RepairCommand(32, {o}, 0); }},
        {"Supply: incorrect target", [&](const GameObjectPtr& o) { SupplyCommand(30, {o}, 0); }},
        {"SupplyFrom: incorrect target",
         [&](const GameObjectPtr& o) { SupplyFromCommand(34, {o}, 0); }},
    };
    for (const TargetCheckRow& row : rows) {
        SCOPED_TRACE(row.message);
        // Read before the attempt and compared after the catch, when the payload built for the
        // failed constructor has been destroyed.
        const std::int32_t refs = none->GetRefCount();
        try {
            row.make(none);
            ADD_FAILURE() << "no failure";
        } catch (const common::failure& error) {
            // The text must name the order class and also the source file in which the failure was
            // raised.
            const std::string text = common::ToUtf8(error.GetText());
            EXPECT_NE(text.find(row.message), std::string::npos) << text;
            EXPECT_NE(text.find("Orders.cpp"), std::string::npos) << text;
        }
        // The reference the constructor took went with it.
        EXPECT_EQ(none->GetRefCount(), refs);
        // A null pointer is refused like the object with id 0, while the same call with a proper
        // target passes, which shows that the other arguments are not the cause.
        EXPECT_THROW(row.make(nullptr), common::failure);
        EXPECT_NO_THROW(row.make(target));
    }
}

TEST(OrderConstructors, ConnectTakesAUnitOrNoTarget) {
    object_testing::ObjectWorld world;
    // The unit needs the tank desc, which is why this test has a world of its own.
    const auto unit = object_testing::ObjectWorld::MakeUnit();
    EXPECT_NO_THROW(ConnectCommand(19, {nullptr}, 1));
    EXPECT_NO_THROW(ConnectCommand(18, {unit}, 0));
    try {
        // The target is an object with a valid id that the other constructors accept; it is
        // refused here because it is a trigger and not a unit.
        ConnectCommand(18, {OrderClassTarget()}, 0);
        ADD_FAILURE() << "no failure";
    } catch (const common::failure& error) {
        EXPECT_NE(common::ToUtf8(error.GetText()).find("ConnectCommand: incorrect target"),
                  std::string::npos);
    }
}

TEST(OrderConstructors, GiveTheOrderIdsOfTheirRows) {
    // This constructor takes no order id, and the order reports -1. The two group orders below
    // take none either and both report 40.
    const SetEventCommand event({L"e", nullptr}, order_types::kUnitLogic);
    EXPECT_EQ(event.GetCmdId(), -1);
    EXPECT_EQ(event.GetOrderType(), order_types::kUnitLogic);
    EXPECT_EQ(ChangeGroupCommand({L"g"}, 1).GetCmdId(), 40);
    EXPECT_EQ(ChangeCargoGroupCommand({L"g"}, 1).GetCmdId(), 40);
    const AttackPlaceCommand attack(16, {{1.0f, 2.0f, 3.0f}}, order_types::kInterface);
    EXPECT_EQ(attack.GetCmdId(), 16);
    EXPECT_EQ(attack.GetState(), GameObjectCommand::State::New);
    // Loading starts from origin 0, no id and an empty payload.
    const FollowCommand loaded;
    // The default constructor must not check the target: it leaves Object null, which the
    // constructor with arguments refuses with a failure.
    EXPECT_EQ(loaded.GetCmdId(), -1);
    EXPECT_EQ(loaded.GetOrderType(), 0);
    EXPECT_FALSE(loaded.Object);
}

// A copy shares the event, so a function value keeps the mark of where it came from: one
// dumped here still loads, bytes from a file still never do.
TEST(SetEventCommandCopy, KeepsTheOriginOfAFunctionValue) {
    Lua lua;
    ASSERT_TRUE(lua.DoString(L"function f() return 1 end", L"t"));
    // The function stays on top of the stack through both rounds, where index -1 finds it.
    lua.GetGlobal("f");
    for (const bool dumpedHere : {true, false}) {
        scripts::LuaValue value;
        if (dumpedHere) {
            value.FromLua(lua, -1);
        } else {
            // Writes the dumped bytes straight into the value, past FromLua, so the value does not
            // get the mark of having been dumped here.
            lua.DumpFunction(value.SetFunction().Bytes, -1);
        }
        const GameObjectCommandPtr order(
            new SetEventCommand({L"e", new scripts::Event(value)}, kFromScript));
        const GameObjectCommandPtr clone = order->Clone();
        // The base pointer gives no access to the event, so the clone is cast to its own class;
        // null would mean Clone made another kind of order.
        const auto* copy = dynamic_cast<const SetEventCommand*>(clone.get());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->Event->GetValue().GetFunction().IsDumpedHere(), dumpedHere);
        // Puts the stack back to its height at the end of the round, removing the pushed value, so
        // the function is on top again for the next round.
        const Lua::StackTopGuard guard(lua);
        copy->Event->GetValue().Push(lua);
        // With the mark the push yields a callable function, without it something that is not a
        // function, although both values were dumped from the same one.
        EXPECT_EQ(lua.IsFunction(-1), dumpedHere);
    }
}

} // namespace
