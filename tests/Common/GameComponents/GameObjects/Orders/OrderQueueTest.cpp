// The queue discipline of the orders: Add in its four modes with its refusals, both processing
// tables, Finish and the trace lines they write.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../ObjectWorld.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/Debug/LogCapture.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/ScriptEvents/ScriptEventStore.h"
#include "OrderTestSupport.h"

namespace {

using namespace objects;
using object_testing::ObjectWorld;
using State = GameObjectCommand::State;
namespace ot = order_types;

// A micro-AI order whose execution is written down: it starts (New -> Running), runs until it
// has run `ticks` times, and stops when interrupted.
class JournalOrder : public MicroAIBaseCommand {
public:
    // With ticks = 1 the first Execute starts the order and the second runs and ends it. The
    // default of 1000 is far beyond the ticks these tests give, so such an order stays Running
    // until something interrupts it.
    JournalOrder(std::string name, std::vector<std::string>& journal, int ticks = 1000)
        : MicroAIBaseCommand(11, ot::kScript), name_(std::move(name)), journal_(journal),
          ticks_(ticks) {}

    // The copy takes over the name and the ticks that are left, and writes to the same journal, so
    // its lines continue those of the order it was copied from.
    GameObjectCommandPtr Clone() const override { return new JournalOrder(*this); }
    void Execute(GameObject&) override {
        switch (GetState()) {
            case State::New:
                journal_.push_back(name_ + " starts");
                // Starting uses up this call; the first "runs" line needs another Execute.
                SetState(State::Running);
                break;
            case State::Running:
                journal_.push_back(name_ + " runs");
                // Counted down before the test, so a count of 1 ends in the first run, and so
                // would 0.
                if (--ticks_ <= 0) SetState(State::Done);
                break;
            case State::Interrupted:
                journal_.push_back(name_ + " stops");
                // An interrupted order gets one Execute to stop in, and Done then lets the queue
                // drop it.
                SetState(State::Done);
                break;
            default:
                break;
        }
    }

private:
    std::string name_;
    // A reference, so the journal must outlive the orders. The tests declare it before the unit
    // whose queue holds them.
    std::vector<std::string>& journal_;
    int ticks_;
};

// A queue as (order id, state) pairs, front first.
using QueueView = std::vector<std::pair<std::int32_t, State>>;

// Takes ids and states by value at the moment of the call, so orders that change later do not
// alter the view, and a mismatch shows as plain pairs.
QueueView ViewOf(const CommandQueue& queue) {
    QueueView view;
    for (const GameObjectCommandPtr& order : queue)
        view.emplace_back(order->GetCmdId(), order->GetState());
    return view;
}

// Shared ground of the queue tests: a world that exists while a unit is in use, and a maker of
// orders that differ by id, origin and state.
class OrderQueue : public ::testing::Test {
protected:
    OrderQueue() { object_testing::EnsureRegistered(); }

    // A cancel order standing for any micro-AI order: its id tells it apart in the queue.
    static GameObjectCommandPtr Order(std::int32_t cmdId, std::int32_t origin,
                                      State state = State::New) {
        // The state is set directly, without running the order, so a queue can be laid out in
        // whatever situation a test needs.
        GameObjectCommandPtr order(new CancelCommand(cmdId, {}, origin));
        order->SetState(state);
        return order;
    }

    // Belongs to the fixture, so it is destroyed after the locals of the test body, the units
    // among them.
    ObjectWorld world_;
};

// One row of the Add table: the queue and the unit as they stand before, the mode and origin of
// the added order, and what must be left afterwards.
struct AddCase {
    const char* name;
    QueueView before; // script orders with these ids and states
    AddMode mode;
    std::int32_t origin;
    bool switchingPosture;
    std::uint32_t flags; // GameObjectFlags of the unit
    QueueView after;     // the new order has id 99
    // Whether a traced unit gets a line from this Add. Refusals and the posture drop write none; a
    // mode outside the four does write one, although nothing is queued.
    bool logged;
};

// Each row runs twice, untraced and traced, and must give the same queue both times. The row with
// {1 Running, 2 New} shows Interject at full length: 1 becomes Interrupted, 99 goes behind it, a
// New copy of 1 follows, and 2 keeps its place at the end. If the front is already Done or Failed
// there is nothing to resume, so no copy is made.
TEST_F(OrderQueue, AddQueuesByModeAndRefusesWhatItMust) {
    const std::vector<AddCase> cases = {
        {"replace interrupts the whole queue",
         {{1, State::Running}, {2, State::New}, {3, State::New}},
         AddMode::Replace,
         ot::kScript,
         false,
         0,
         {{1, State::Interrupted},
          {2, State::Interrupted},
          {3, State::Interrupted},
          {99, State::New}},
         true},
        {"push front leaves the current order running",
         {{1, State::Running}},
         AddMode::PushFront,
         ot::kScript,
         false,
         0,
         {{99, State::New}, {1, State::Running}},
         true},
        {"append",
         {{1, State::Running}},
         AddMode::Append,
         ot::kScript,
         false,
         0,
         {{1, State::Running}, {99, State::New}},
         true},
        {"interject on an empty queue appends",
         {},
         AddMode::Interject,
         ot::kKindRoutine,
         false,
         0,
         {{99, State::New}},
         true},
        {"interject puts a fresh copy of the front behind the new order",
         {{1, State::Running}, {2, State::New}},
         AddMode::Interject,
         ot::kKindRoutine,
         false,
         0,
         {{1, State::Interrupted}, {99, State::New}, {1, State::New}, {2, State::New}},
         true},
        {"interject behind a front that is done copies nothing",
         {{1, State::Done}, {2, State::New}},
         AddMode::Interject,
         ot::kKindRoutine,
         false,
         0,
         {{1, State::Done}, {99, State::New}, {2, State::New}},
         true},
        {"interject behind a front that failed copies nothing",
         {{1, State::Failed}},
         AddMode::Interject,
         ot::kKindRoutine,
         false,
         0,
         {{1, State::Failed}, {99, State::New}},
         true},
        {"interject copies a front that was interrupted before",
         {{1, State::Interrupted}},
         AddMode::Interject,
         ot::kKindRoutine,
         false,
         0,
         {{1, State::Interrupted}, {99, State::New}, {1, State::New}},
         true},
        {"a mode outside the four logs and queues nothing",
         {{1, State::Running}},
         static_cast<AddMode>(7),
         ot::kScript,
         false,
         0,
         {{1, State::Running}},
         true},
        {"switching posture turns an interface order into an append",
         {{1, State::Running}},
         AddMode::Replace,
         ot::kInterface,
         true,
         0,
         {{1, State::Running}, {99, State::New}},
         true},
        {"switching posture drops an interface order given to an empty queue",
         {},
         AddMode::Replace,
         ot::kInterface,
         true,
         0,
         {},
         false},
        {"switching posture leaves script orders alone",
         {{1, State::Running}},
         AddMode::Replace,
         ot::kScript,
         true,
         0,
         {{1, State::Interrupted}, {99, State::New}},
         true},
        {"a dying object takes nothing",
         {{1, State::Running}},
         AddMode::Append,
         ot::kScript,
         false,
         object_flags::kDying,
         {{1, State::Running}},
         false},
        {"a dead object takes nothing",
         {},
         AddMode::Append,
         ot::kInterface,
         false,
         object_flags::kDead,
         {},
         false},
        {"the order lock refuses script orders",
         {{1, State::Running}},
         AddMode::Replace,
         ot::kScript,
         false,
         object_flags::kOrderLock,
         {{1, State::Running}},
         false},
        {"the order lock takes other orders",
         {{1, State::Running}},
         AddMode::Append,
         ot::kUnitLogic,
         false,
         object_flags::kOrderLock,
         {{1, State::Running}, {99, State::New}},
         true},
    };
    for (bool traced : {false, true}) {
        for (const AddCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (traced ? ", traced" : ""));
            // Created anew for each row, so the lines counted below come from this row alone.
            testing_support::LogCapture log;
            const auto unit = ObjectWorld::MakeUnit();
            // The row's flags are added to those the unit was made with, and the trace bit only in
            // the second pass.
            unit->GameObjectFlags |= c.flags | (traced ? object_flags::kTrace : 0);
            unit->SwitchingPosture = c.switchingPosture;
            // Pushed into the queue directly: going through Add would refuse orders on a locked or
            // dying unit, reset the layout by mode and write trace lines of its own.
            for (const auto& [id, state] : c.before)
                unit->MicroAICommands.push_back(Order(id, ot::kScript, state));
            const GameObjectCommandPtr added = Order(99, c.origin);
            added->Add(*unit, c.mode);
            EXPECT_EQ(ViewOf(unit->MicroAICommands), c.after);
            const std::vector<std::string> lines = log.Lines();
            if (traced && c.logged) {
                // The origin serves as an index into the five letters, so a row must use 0 to 4. A
                // script order is 1 and gives A: on a unit with id 12 the line reads
                // "CancelCommandA(12,0)".
                const std::string letter(1, "HAIMS"[c.origin]);
                ASSERT_EQ(lines.size(), 1u);
                EXPECT_EQ(lines[0],
                          "CancelCommand" + letter + "(" + std::to_string(unit->GetId()) + ",0)");
            } else {
                // Reached by the untraced pass and by traced rows that are refused or dropped.
                EXPECT_TRUE(lines.empty());
            }
            // The copy made by Interject is a new order, not the front one again.
            if (c.mode == AddMode::Interject && c.after.size() > 2) {
                // Compares pointers, not contents, since a copy has the same id as its front. The
                // size condition makes sure a third entry exists to step to. In the row whose
                // front is Done the third entry is order 2, which differs anyway.
                EXPECT_NE(*std::next(unit->MicroAICommands.begin(), 2),
                          unit->MicroAICommands.front());
            }
            // The states queue is never touched.
            EXPECT_TRUE(unit->StateCommands.empty());
        }
    }
}

// Follows the order lock through its life: a script order leaves it unset, the first interface
// order sets it, and from then on script orders are refused while interface orders still queue.
TEST_F(OrderQueue, TheFirstInterfaceOrderLocksOutScriptOrdersForGood) {
    const auto unit = ObjectWorld::MakeUnit();
    Order(5, ot::kScript)->Add(*unit, AddMode::Append);
    EXPECT_EQ(unit->GameObjectFlags & object_flags::kOrderLock, 0u);

    // Set even though the posture switch drops the order.
    unit->SwitchingPosture = true;
    // The drop needs an empty queue. With order 5 still in it, the interface order would be
    // appended instead.
    unit->MicroAICommands.clear();
    Order(6, ot::kInterface)->Add(*unit, AddMode::Replace);
    EXPECT_TRUE(unit->MicroAICommands.empty());
    EXPECT_NE(unit->GameObjectFlags & object_flags::kOrderLock, 0u);
    unit->SwitchingPosture = false;

    // The posture switch is over by now, so the lock alone keeps this order out.
    Order(7, ot::kScript)->Add(*unit, AddMode::Append);
    EXPECT_TRUE(unit->MicroAICommands.empty());
    Order(8, ot::kInterface)->Add(*unit, AddMode::Append);
    Order(9, ot::kInterface)->Add(*unit, AddMode::Append);
    EXPECT_EQ(ViewOf(unit->MicroAICommands), (QueueView{{8, State::New}, {9, State::New}}));
}

// Add on the null object must throw before it changes anything, neither the queue, nor the flags,
// nor the order's reference count.
TEST_F(OrderQueue, TheNullObjectIsRefusedAndTheOrderStaysWithItsCaller) {
    const GameObjectPtr null = managers::ObjectManager::Instance().GetNullGameObject();
    ASSERT_EQ(null->GetId(), 0);
    const GameObjectCommandPtr order = Order(4, ot::kInterface);
    try {
        order->Add(*null, AddMode::Append);
        // Reached only if Add returned normally. An exception of another type passes the handler
        // below and fails the test as well.
        ADD_FAILURE() << "no failure";
    } catch (const common::failure& error) {
        // Searches for a part of the text, so whatever surrounds the message may differ.
        EXPECT_NE(common::ToUtf8(error.GetText()).find("GameObjectCommand::Add for NullGameObject"),
                  std::string::npos);
    }
    // The local pointer is the one holder left, so the refused call kept no reference.
    EXPECT_EQ(order->GetRefCount(), 1);
    EXPECT_TRUE(null->MicroAICommands.empty());
    // An interface order locks an ordinary unit even when it is dropped. The null object comes
    // from a shared manager, so a lock left on it would outlast this test.
    EXPECT_EQ(null->GameObjectFlags & object_flags::kOrderLock, 0u);
}

// Replace does not throw queued orders away: each one is interrupted, gets its turn to stop and
// then leaves, and the new order waits behind them.
TEST_F(OrderQueue, ReplaceStopsAndRemovesEachQueuedOrderBeforeTheNewOneStarts) {
    std::vector<std::string> journal;
    const auto unit = ObjectWorld::MakeUnit();
    // The temporary pointer ends with the statement; from then on the queue holds the order.
    for (const char* name : {"a", "b", "c"})
        GameObjectCommandPtr(new JournalOrder(name, journal))->Add(*unit, AddMode::Append);
    unit->ProcessCommands(); // a starts
    GameObjectCommandPtr(new JournalOrder("n", journal))->Add(*unit, AddMode::Replace);
    // Stopping and leaving take a tick each: a stops, a leaves, b stops, b leaves, c stops, c
    // leaves, and on the seventh tick n starts. One tick more would add "n runs".
    for (int tick = 0; tick < 7; ++tick)
        unit->ProcessCommands();
    EXPECT_EQ(journal,
              (std::vector<std::string>{"a starts", "a stops", "b stops", "c stops", "n starts"}));
    EXPECT_EQ(unit->MicroAICommands.size(), 1u);
    // Only orders that were new when they reached the front were started.
    EXPECT_EQ(unit->CommandStarts, 2);
}

// PushFront leaves the state of the order behind it untouched, so that order goes on as Running
// when it is at the front again and is not started a second time.
TEST_F(OrderQueue, AnOrderPushedAheadDoesNotRestartTheRunningOne) {
    std::vector<std::string> journal;
    const auto unit = ObjectWorld::MakeUnit();
    GameObjectCommandPtr(new JournalOrder("a", journal))->Add(*unit, AddMode::Append);
    unit->ProcessCommands();
    GameObjectCommandPtr(new JournalOrder("p", journal, 1))->Add(*unit, AddMode::PushFront);
    // The four ticks are p starts, p runs and is Done, p leaves, a runs.
    for (int tick = 0; tick < 4; ++tick)
        unit->ProcessCommands();
    EXPECT_EQ(journal, (std::vector<std::string>{"a starts", "p starts", "p runs", "a runs"}));
    // One start for a and one for p; the return to a adds none.
    EXPECT_EQ(unit->CommandStarts, 2);
    EXPECT_EQ(unit->MicroAICommands.front()->GetState(), State::Running);
}

// Unlike PushFront, Interject stops the current order and later begins it anew from a copy, which
// is why "a starts" appears twice.
TEST_F(OrderQueue, InterjectRunsTheInterruptedOrderAgainAsACopy) {
    std::vector<std::string> journal;
    const auto unit = ObjectWorld::MakeUnit();
    GameObjectCommandPtr(new JournalOrder("a", journal))->Add(*unit, AddMode::Append);
    unit->ProcessCommands();
    GameObjectCommandPtr(new JournalOrder("e", journal, 1))->Add(*unit, AddMode::Interject);
    // The six ticks are a stops, a leaves, e starts, e runs and is Done, e leaves, the copy of a
    // starts.
    for (int tick = 0; tick < 6; ++tick)
        unit->ProcessCommands();
    EXPECT_EQ(journal,
              (std::vector<std::string>{"a starts", "a stops", "e starts", "e runs", "a starts"}));
}

// Behaviour orders have a queue of their own, which Live works through even on a dying object, one
// order per call, while the micro-AI queue stands still.
TEST_F(OrderQueue, BehaviourOrdersRunOncePerTickAlsoOnADyingObject) {
    testing_support::LogCapture log;
    const auto unit = ObjectWorld::MakeUnit();
    // Set before the first Add, because the lines written on adding are part of the expected log.
    unit->GameObjectFlags |= object_flags::kTrace;
    GameObjectCommandPtr(new ChangeFiringBehaviourCommand(-1, {1}, ot::kScript))
        ->Add(*unit, AddMode::Append);
    GameObjectCommandPtr(new ChangeMicroAIBehaviourCommand(-1, {3}, ot::kScript))
        ->Add(*unit, AddMode::Append);
    // Kept in a local pointer so its state can be checked after the Live calls.
    const GameObjectCommandPtr micro = Order(5, ot::kScript);
    micro->Add(*unit, AddMode::Append);
    // The mode was the same Append as for the cancel order; the kind of the order decides which
    // queue takes it.
    ASSERT_EQ(unit->StateCommands.size(), 2u);

    // Comes after the three Add calls, since a dying object refuses new orders.
    unit->GameObjectFlags |= object_flags::kDying;
    unit->Live(1);
    EXPECT_EQ(unit->StateCommands.size(), 1u);
    unit->Live(2);
    EXPECT_TRUE(unit->StateCommands.empty());
    // The micro-AI queue waits while the object dies.
    EXPECT_EQ(micro->GetState(), State::New);
    EXPECT_EQ(unit->CommandStarts, 0);
    const std::string id = std::to_string(unit->GetId());
    // Three lines from adding, in the order of the calls, then one "=Finished" line for each
    // behaviour order. The cancel order has no second line because it never ran.
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                               "ChangeFiringBehaviourCommandA(" + id + ",0)",
                               "ChangeMicroAIBehaviourCommandA(" + id + ",0)",
                               "CancelCommandA(" + id + ",0)",
                               "ChangeFiringBehaviourCommandA(" + id + ",0)=Finished",
                               "ChangeMicroAIBehaviourCommandA(" + id + ",0)=Finished",
                           }));
}

// In the states queue an interrupted order is removed without being executed, whereas a micro-AI
// order in that state still gets an Execute to stop in.
TEST_F(OrderQueue, AnInterruptedBehaviourOrderLeavesWithoutEffect) {
    const auto unit = ObjectWorld::MakeUnit();
    // This pointer keeps the order alive after the queue drops it, so its last state can be read.
    const GameObjectCommandPtr order(new ChangeMovingBehaviourCommand(-1, {2}, ot::kScript));
    order->Add(*unit, AddMode::Append);
    unit->InterruptStateCommands();
    unit->Live(1);
    EXPECT_TRUE(unit->StateCommands.empty());
    // Not executed: a unit's moving behaviour order would have ended Done or Failed.
    EXPECT_EQ(order->GetState(), State::Interrupted);
}

// A set-event order does its work in a single Execute whatever its state, so the interruption does
// not keep the event from being raised.
TEST_F(OrderQueue, OrdersThatActAtOnceIgnoreAnInterruption) {
    // The store is one shared instance: an event left by another test would make the check below
    // pass without the order, so it is emptied here and again at the end.
    ScriptEventStore::Instance().Clear();
    const auto unit = ObjectWorld::MakeUnit();
    const GameObjectCommandPtr order(new SetEventCommand({L"reached", nullptr}, ot::kScript));
    order->Add(*unit, AddMode::Append);
    unit->InterruptCommands();
    unit->ProcessCommands();
    EXPECT_TRUE(ScriptEventStore::Instance().IsEventPresent(L"reached"));
    // Done and gone within the same tick, where a failed cancel order stays in the queue until the
    // next one.
    EXPECT_TRUE(unit->MicroAICommands.empty());
    EXPECT_EQ(order->GetState(), State::Done);
    ScriptEventStore::Instance().Clear();
}

// An order that has ended keeps the front for the rest of its tick. The next tick only removes it,
// and the order behind it has its turn on the tick after that.
TEST_F(OrderQueue, FinishingAnOrderRecordsTheTickAndTheQueueMovesOn) {
    const auto unit = ObjectWorld::MakeUnit();
    const GameObjectCommandPtr first = Order(1, ot::kScript);
    const GameObjectCommandPtr second = Order(2, ot::kScript);
    first->Add(*unit, AddMode::Append);
    second->Add(*unit, AddMode::Append);
    // Nothing carries a cancel order out on this kind: it fails, and leaves at the next tick.
    unit->ProcessCommands();
    EXPECT_EQ(first->GetState(), State::Failed);
    EXPECT_EQ(unit->GetCurrentCommandId(), 1);
    unit->ProcessCommands();
    // Still New: the second tick went into removing the first order and did not start this one.
    EXPECT_EQ(ViewOf(unit->MicroAICommands), (QueueView{{2, State::New}}));
    // The queue has let go of its reference, which leaves the local pointer.
    EXPECT_EQ(first->GetRefCount(), 1);
}

// Origins 0 to 4 have the letters H, A, I, M and S. The values just outside that range, 5 and -1,
// must give the question mark and not read beyond the letters.
TEST(OrderOrigin, PrintsAQuestionMarkForAnOriginNoCreatorGives) {
    for (const auto& [origin, letter] : std::vector<std::pair<std::int32_t, wchar_t>>{
             {0, L'H'}, {1, L'A'}, {2, L'I'}, {3, L'M'}, {4, L'S'}, {5, L'?'}, {-1, L'?'}}) {
        const CancelCommand order(7, {}, origin);
        EXPECT_EQ(order.GetOriginLetter(), letter) << origin;
    }
}

} // namespace
