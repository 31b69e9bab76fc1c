#pragma once
#include <cstdint>

#include <boost/intrusive_ptr.hpp>
#include <boost/serialization/access.hpp>
#include <boost/serialization/assume_abstract.hpp>

#include "Common/BaseComponents/Common/Counted.h"

namespace objects {

class GameObject;

// An order given to an object. Counted: object queues and pending spawn orders hold them.
// The order classes derive from it; archives store them through this base under their keys.
class GameObjectCommand : public common::basic_counted {
public:
    enum class State : std::int32_t { New = 0, Running = 1, Interrupted = 2, Done = 3, Failed = 4 };

    // An order without an id has CmdId -1.
    GameObjectCommand(State state, std::int32_t orderType, std::int32_t cmdId)
        : commandState_(state), orderType_(orderType), cmdId_(cmdId) {}

    State GetState() const { return commandState_; }
    std::int32_t GetOrderType() const { return orderType_; }
    std::int32_t GetCmdId() const { return cmdId_; }

    void MarkInterrupted() { commandState_ = State::Interrupted; }

    virtual boost::intrusive_ptr<GameObjectCommand> Clone() const = 0;
    // One tick of the order on the object that holds it at the front of a queue.
    virtual void Process(GameObject& object) = 0;

protected:
    GameObjectCommand() = default;

private:
    State commandState_ = State::New;
    std::int32_t orderType_ = 0;
    std::int32_t cmdId_ = -1;

    friend class boost::serialization::access;
    // "CommandState", "OrderType", "CmdId": the order classes store it under
    // "GameObjectCommand".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace objects

BOOST_SERIALIZATION_ASSUME_ABSTRACT(objects::GameObjectCommand)
