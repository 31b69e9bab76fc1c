#pragma once
#include <cstddef>
#include <cstdint>
#include <list>

#include <boost/intrusive_ptr.hpp>
#include <boost/serialization/access.hpp>
#include <boost/serialization/assume_abstract.hpp>

#include "Common/BaseComponents/Common/Counted.h"
#include "Common/BaseComponents/Common/RecycledBlocks.h"

namespace objects {

class GameObject;
class GameObjectCommand;

// Orders come and go by the thousand: their nodes, as the orders themselves, are recycled.
using CommandQueue = std::list<boost::intrusive_ptr<GameObjectCommand>,
                               common::RecycledAllocator<boost::intrusive_ptr<GameObjectCommand>>>;

// Who gave an order (OrderType); the trace lines print the letter at this index of "HAIMS".
namespace order_types {
constexpr std::int32_t kInterface = 0;   // the command descriptors of the interface
constexpr std::int32_t kScript = 1;      // script order functions, groups, spawn tables
constexpr std::int32_t kUnitLogic = 2;   // the unit's own logic
constexpr std::int32_t kKindRoutine = 3; // order routines of unit kinds
constexpr std::int32_t kSpare = 4;       // printable, given by nobody
} // namespace order_types

// How Add queues an order. Other values queue nothing.
enum class AddMode : std::int32_t { Replace = 0, PushFront = 1, Append = 2, Interject = 3 };

// An order given to an object. Counted: the queues, pending spawn orders and the creators hold
// it. The object processes the front order of each of its two queues once per tick; processing
// dispatches into the operation of the object that carries the order out (Execute), which moves
// the order through its states. Archives store orders through this base under the key of the
// concrete class.
class GameObjectCommand : public common::basic_counted {
public:
    enum class State : std::int32_t { New = 0, Running = 1, Interrupted = 2, Done = 3, Failed = 4 };

    ~GameObjectCommand() override;

    // Orders are made and dropped by the thousand (a script orders every unit of a side):
    // their memory is recycled. The sized release gets the size of the order's own class.
    static void* operator new(std::size_t bytes) { return common::TakeRecycledBlock(bytes); }
    static void operator delete(void* memory, std::size_t bytes) {
        common::GiveRecycledBlock(memory, bytes);
    }

    // Queues the order on the object: refuses the null object with a failure; ignores a dying
    // or dead object, a script order under the order lock and (units) an interface order while
    // the unit switches between march and battle with nothing queued.
    virtual void Add(GameObject& object, AddMode mode) = 0;
    // A new order of the same class, state New, sharing the targets and events.
    virtual boost::intrusive_ptr<GameObjectCommand> Clone() const = 0;
    // One tick of the order at the front of its queue.
    virtual void Process(GameObject& object);
    // Removes the order from its queue.
    virtual void Finish(GameObject& object) = 0;
    // The start and finish lines of a traced object.
    virtual void LogStart(const GameObject&) const {}
    virtual void LogFinish(const GameObject&) const {}
    // Hands the order to the object's operation for its class; fails it on other kinds.
    virtual void Execute(GameObject& object) = 0;

    State GetState() const { return commandState_; }
    // The executing operations drive the state.
    void SetState(State state) { commandState_ = state; }
    std::int32_t GetOrderType() const { return orderType_; }
    std::int32_t GetCmdId() const { return cmdId_; }
    // The letter of the origin in "HAIMS"; '?' for a value no creator gives.
    wchar_t GetOriginLetter() const;

    void MarkInterrupted() { commandState_ = State::Interrupted; }

protected:
    // As loading makes it: state New, origin 0, no order id.
    GameObjectCommand() = default;
    // As the creators make it: state New. An order without an id has CmdId -1.
    GameObjectCommand(std::int32_t cmdId, std::int32_t orderType)
        : orderType_(orderType), cmdId_(cmdId) {}
    // A copy is a fresh order (Clone): state New, the same origin and id.
    GameObjectCommand(const GameObjectCommand& other)
        : common::basic_counted(other), orderType_(other.orderType_), cmdId_(other.cmdId_) {}
    GameObjectCommand& operator=(const GameObjectCommand&) = delete;

    // The queue discipline of both bases, on the queue each of them uses.
    void Add(GameObject& object, CommandQueue& queue, AddMode mode);
    void Finish(GameObject& object, CommandQueue& queue);

private:
    State commandState_ = State::New;
    std::int32_t orderType_ = 0;
    std::int32_t cmdId_ = -1;

    friend class boost::serialization::access;
    // "CommandState", "OrderType", "CmdId": the bases store it under "GameObjectCommand".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

using GameObjectCommandPtr = boost::intrusive_ptr<GameObjectCommand>;

// Base of the orders queued on MicroAICommands: every order but the three behaviour orders.
class MicroAIBaseCommand : public GameObjectCommand {
public:
    void Add(GameObject& object, AddMode mode) override;
    void Finish(GameObject& object) override;

protected:
    using GameObjectCommand::GameObjectCommand;
    MicroAIBaseCommand(const MicroAIBaseCommand&) = default;

private:
    friend class boost::serialization::access;
    // "GameObjectCommand".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// Base of the behaviour orders, queued on StateCommands: executed once at their first
// processing (unless interrupted before) and removed in the same processing.
class StateBaseCommand : public GameObjectCommand {
public:
    void Add(GameObject& object, AddMode mode) override;
    void Process(GameObject& object) override;
    void Finish(GameObject& object) override;

protected:
    using GameObjectCommand::GameObjectCommand;
    StateBaseCommand(const StateBaseCommand&) = default;

private:
    friend class boost::serialization::access;
    // "GameObjectCommand".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// Known to the archives as a state order; nothing makes, stores or runs one.
class SetPlayerCommand : public StateBaseCommand {
protected:
    SetPlayerCommand() = default;
};

} // namespace objects

BOOST_SERIALIZATION_ASSUME_ABSTRACT(objects::GameObjectCommand)
BOOST_SERIALIZATION_ASSUME_ABSTRACT(objects::MicroAIBaseCommand)
BOOST_SERIALIZATION_ASSUME_ABSTRACT(objects::StateBaseCommand)
BOOST_SERIALIZATION_ASSUME_ABSTRACT(objects::SetPlayerCommand)
