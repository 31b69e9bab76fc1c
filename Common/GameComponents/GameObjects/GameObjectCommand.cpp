#include "Common/GameComponents/GameObjects/GameObjectCommand.h"

#include <iterator>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/GameComponents/GameObjects/GameObject.h"

namespace objects {

GameObjectCommand::~GameObjectCommand() = default;

wchar_t GameObjectCommand::GetOriginLetter() const {
    static constexpr wchar_t kLetters[] = L"HAIMS";
    // A loaded file may hold any number here; a letter past the table would read beyond it.
    if (orderType_ < 0 || orderType_ > order_types::kSpare) return L'?';
    return kLetters[orderType_];
}

void GameObjectCommand::Add(GameObject& object, CommandQueue& queue, AddMode mode) {
    if (object.GetId() == 0) throw COMMON_FAILURE(L"GameObjectCommand::Add for NullGameObject");
    if (object.IsDyingOrDead()) return;
    if (object.GameObjectFlags & object_flags::kOrderLock) {
        if (orderType_ == order_types::kScript) return;
    } else if (orderType_ == order_types::kInterface) {
        // Set even when the order is dropped below: the player has taken the object over.
        object.GameObjectFlags |= object_flags::kOrderLock;
    }
    if (orderType_ == order_types::kInterface && object.DefersInterfaceOrders()) {
        if (queue.empty()) return;
        mode = AddMode::Append;
    }
    if (object.GameObjectFlags & object_flags::kTrace) LogStart(object);

    const GameObjectCommandPtr self(this);
    switch (mode) {
        case AddMode::Replace:
            for (const GameObjectCommandPtr& queued : queue)
                queued->MarkInterrupted();
            queue.push_back(self);
            break;
        case AddMode::PushFront:
            queue.push_front(self);
            break;
        case AddMode::Append:
            queue.push_back(self);
            break;
        case AddMode::Interject:
            if (queue.empty()) {
                queue.push_back(self);
                break;
            }
            if (queue.front()->GetState() == State::Done ||
                queue.front()->GetState() == State::Failed) {
                // An order that has ended only waits to leave the queue: there is nothing to
                // interrupt, and a copy would run it again. A soldier beside a train's rails is
                // told to step aside every tick: each of his escapes, once ended, came back marked
                // interrupted with a copy behind it, and the queue grew by two orders a tick.
                queue.insert(std::next(queue.begin()), self);
                break;
            }
            {
                // The interrupted order runs again afterwards as a fresh copy.
                GameObjectCommandPtr again = queue.front()->Clone();
                queue.front()->MarkInterrupted();
                const auto behindFront = std::next(queue.begin());
                queue.insert(behindFront, self);
                queue.insert(behindFront, std::move(again));
            }
            break;
        default:
            break;
    }
}

void GameObjectCommand::Process(GameObject& object) {
    switch (commandState_) {
        case State::New:
            object.OnCommandStarting();
            Execute(object);
            break;
        case State::Running:
        case State::Interrupted:
            Execute(object);
            break;
        case State::Done:
        case State::Failed:
            Finish(object);
            break;
        default:
            break;
    }
}

void GameObjectCommand::Finish(GameObject& object, CommandQueue& queue) {
    if (object.GameObjectFlags & object_flags::kTrace) LogFinish(object);
    {
        const GameObjectCommandPtr self(this);
        queue.remove(self);
    }
    object.OnCommandFinished();
}

template <class Archive>
void GameObjectCommand::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    auto state = static_cast<std::int32_t>(commandState_);
    ar& make_nvp("CommandState", state);
    commandState_ = static_cast<State>(state);
    ar& make_nvp("OrderType", orderType_);
    ar& make_nvp("CmdId", cmdId_);
}

void MicroAIBaseCommand::Add(GameObject& object, AddMode mode) {
    GameObjectCommand::Add(object, object.MicroAICommands, mode);
}

void MicroAIBaseCommand::Finish(GameObject& object) {
    GameObjectCommand::Finish(object, object.MicroAICommands);
}

template <class Archive>
void MicroAIBaseCommand::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("GameObjectCommand",
                                       boost::serialization::base_object<GameObjectCommand>(*this));
}

void StateBaseCommand::Add(GameObject& object, AddMode mode) {
    GameObjectCommand::Add(object, object.StateCommands, mode);
}

void StateBaseCommand::Process(GameObject& object) {
    if (GetState() == State::New) Execute(object);
    Finish(object);
}

void StateBaseCommand::Finish(GameObject& object) {
    GameObjectCommand::Finish(object, object.StateCommands);
}

template <class Archive>
void StateBaseCommand::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("GameObjectCommand",
                                       boost::serialization::base_object<GameObjectCommand>(*this));
}

} // namespace objects

HV3_INSTANTIATE_SERIALIZE(objects::GameObjectCommand)
HV3_INSTANTIATE_SERIALIZE(objects::MicroAIBaseCommand)
HV3_INSTANTIATE_SERIALIZE(objects::StateBaseCommand)
