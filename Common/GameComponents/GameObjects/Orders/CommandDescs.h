#pragma once
// Command descriptors: what a unit offers an interface under the cursor, on a click, for a
// picked object and on the order panel, and how the offered order is made once the player
// confirms it. A context descriptor captures its target or point when it is made; an order
// descriptor (a panel button) is given them when it is pressed. The order gets the
// descriptor's order id as its CmdId and the interface's origin.
//
//   GameObjectCommandDescPtr desc = unit->GetContextCommandDesc(target, pickStart, pickPoint);
//   if (auto* context = dynamic_cast<GameObjectContextCommandDesc*>(desc.get()))
//       if (context->Kind != kCommandDescCursor) context->CreateCommand()->Add(*unit, mode);
#include <cstdint>
#include <utility>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Common/BaseComponents/Common/Counted.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/GameObjects/GameObject.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"

namespace objects {

// What the interface must supply before a descriptor can make its order (Kind).
enum CommandDescKind : std::int32_t {
    kCommandDescCursor = 0,        // nothing can be made: a cursor only
    kCommandDescState = 1,         // nothing: the order needs no input
    kCommandDescObject = 2,        // an object
    kCommandDescPosition = 3,      // a point
    kCommandDescMultiPosition = 4, // a point; several units may each get their own
    kCommandDescObjectPosition = 5 // a point on an object (start plane: a number and a point)
};

// The fixed record of an offered order, seven 32-bit words.
struct CommandData {
    std::int32_t CommandId = 0;
    std::int32_t Value = 0;
    // -1 when the record has no target.
    std::int32_t TargetId = -1;
    // The caller's byte in the low byte, the rest 0.
    std::uint32_t Flag = 0;
    math::vec3 Position;
};
static_assert(sizeof(CommandData) == 28, "seven 32-bit words");

class GameObjectCommandDesc : public common::basic_counted {
public:
    GameObjectCommandDesc(std::int32_t kind, std::int32_t cursorId, std::int32_t commandId)
        : Kind(kind), CursorId(cursorId), CommandId(commandId) {}
    ~GameObjectCommandDesc() override;
    GameObjectCommandDesc(const GameObjectCommandDesc&) = delete;
    GameObjectCommandDesc& operator=(const GameObjectCommandDesc&) = delete;

    std::int32_t Kind;
    std::int32_t CursorId;
    // Every order made gets it as CmdId.
    std::int32_t CommandId;
};

using GameObjectCommandDescPtr = boost::intrusive_ptr<GameObjectCommandDesc>;
using CommandDescList = std::vector<GameObjectCommandDescPtr>;

// Cursor and context descriptors: the payload was captured when the descriptor was made.
class GameObjectContextCommandDesc : public GameObjectCommandDesc {
public:
    using GameObjectCommandDesc::GameObjectCommandDesc;

    // The order for one of several units, each with a point of its own.
    virtual GameObjectCommandPtr CreateCommandContextMulti(const math::vec3& point);
    // The order from the captured payload.
    virtual GameObjectCommandPtr CreateCommand() = 0;
    // The record at the given point, without a target.
    virtual CommandData MakeCommandData(std::int32_t value, const math::vec3& position,
                                        std::uint8_t flag) const;
    // The record of the captured payload.
    virtual CommandData MakeCommandData(std::int32_t value, std::uint8_t flag) const = 0;

protected:
    CommandData MakeRecord(std::int32_t value, std::int32_t targetId, std::uint8_t flag,
                           const math::vec3& position) const;
};

// Order-panel buttons: the interface supplies the input when the button is pressed.
class GameObjectOrderCommandDesc : public GameObjectCommandDesc {
public:
    GameObjectOrderCommandDesc(std::int32_t kind, std::int32_t cursorId, std::int32_t commandId,
                               bool enabled)
        : GameObjectCommandDesc(kind, cursorId, commandId), Enabled(enabled) {}

    virtual GameObjectCommandPtr CreateCommandPositionOnObject(const GameObjectPtr& target,
                                                               const math::vec3& point);
    virtual GameObjectCommandPtr CreateCommandPosition(const math::vec3& point);
    virtual GameObjectCommandPtr CreateCommandObject(const GameObjectPtr& target);
    virtual GameObjectCommandPtr CreateCommandState();

    // The button can be pressed now.
    bool Enabled;
};

namespace command_descs {
// An order of the class with the descriptor's id, given by the interface. Its constructor
// checks the target.
template <class Command>
GameObjectCommandPtr Make(std::int32_t id, typename Command::PayloadType payload) {
    return GameObjectCommandPtr(new Command(id, std::move(payload), order_types::kInterface));
}
// The payload of an order on a target, its other values at their defaults.
template <class Command>
typename Command::PayloadType OnTarget(const GameObjectPtr& target) {
    typename Command::PayloadType payload;
    payload.Object = target;
    return payload;
}
// What a cursor descriptor answers to every request for an order.
[[noreturn]] void ThrowCursorCommand();
} // namespace command_descs

template <std::int32_t Id>
class GameObjectContextCommandCursorDesc final : public GameObjectContextCommandDesc {
public:
    explicit GameObjectContextCommandCursorDesc(std::int32_t cursorId)
        : GameObjectContextCommandDesc(kCommandDescCursor, cursorId, Id) {}

    GameObjectCommandPtr CreateCommand() override { command_descs::ThrowCursorCommand(); }
    CommandData MakeCommandData(std::int32_t, const math::vec3&, std::uint8_t) const override {
        command_descs::ThrowCursorCommand();
    }
    CommandData MakeCommandData(std::int32_t, std::uint8_t) const override {
        command_descs::ThrowCursorCommand();
    }
};

// Context descriptors that captured a point: their record carries it, without a target.
class GameObjectContextCommandPointDesc : public GameObjectContextCommandDesc {
public:
    GameObjectContextCommandPointDesc(std::int32_t kind, std::int32_t cursorId,
                                      std::int32_t commandId, const math::vec3& point)
        : GameObjectContextCommandDesc(kind, cursorId, commandId), Point(point) {}

    CommandData MakeCommandData(std::int32_t value, std::uint8_t flag) const override {
        return MakeRecord(value, -1, flag, Point);
    }
    using GameObjectContextCommandDesc::MakeCommandData;

    math::vec3 Point;
};

template <class Command, std::int32_t Id>
class GameObjectContextCommandMultiPositionDesc final : public GameObjectContextCommandPointDesc {
public:
    GameObjectContextCommandMultiPositionDesc(std::int32_t cursorId, const math::vec3& point)
        : GameObjectContextCommandPointDesc(kCommandDescMultiPosition, cursorId, Id, point) {}

    // A move of several units ends at the point itself.
    GameObjectCommandPtr CreateCommandContextMulti(const math::vec3& point) override {
        return command_descs::Make<Command>(Id, {point, 0.0f});
    }
    GameObjectCommandPtr CreateCommand() override { return CreateCommandContextMulti(Point); }
};

template <class Command, std::int32_t Id>
class GameObjectContextCommandPositionDesc final : public GameObjectContextCommandPointDesc {
public:
    GameObjectContextCommandPositionDesc(std::int32_t cursorId, const math::vec3& point)
        : GameObjectContextCommandPointDesc(kCommandDescPosition, cursorId, Id, point) {}

    GameObjectCommandPtr CreateCommand() override {
        return command_descs::Make<Command>(Id, {Point});
    }
};

template <class Command, std::int32_t Id>
class GameObjectContextCommandObjectDesc final : public GameObjectContextCommandDesc {
public:
    GameObjectContextCommandObjectDesc(std::int32_t cursorId, GameObjectPtr target)
        : GameObjectContextCommandDesc(kCommandDescObject, cursorId, Id),
          Target(std::move(target)) {}

    GameObjectCommandPtr CreateCommand() override {
        return command_descs::Make<Command>(Id, command_descs::OnTarget<Command>(Target));
    }
    CommandData MakeCommandData(std::int32_t value, std::uint8_t flag) const override {
        return MakeRecord(value, Target ? Target->Id : -1, flag, math::vec3::ZERO);
    }
    using GameObjectContextCommandDesc::MakeCommandData;

    GameObjectPtr Target;
};

template <class Command, std::int32_t Id>
class GameObjectContextCommandObjectPositionDesc final : public GameObjectContextCommandDesc {
public:
    // The point in the target's frame.
    GameObjectContextCommandObjectPositionDesc(std::int32_t cursorId, GameObjectPtr target,
                                               const math::vec3& point)
        : GameObjectContextCommandDesc(kCommandDescObjectPosition, cursorId, Id),
          Target(std::move(target)), Point(point) {}

    GameObjectCommandPtr CreateCommand() override {
        return command_descs::Make<Command>(Id, {Target, Point});
    }
    CommandData MakeCommandData(std::int32_t value, std::uint8_t flag) const override {
        return MakeRecord(value, Target ? Target->Id : -1, flag, Point);
    }
    using GameObjectContextCommandDesc::MakeCommandData;

    GameObjectPtr Target;
    math::vec3 Point;
};

template <class Command, std::int32_t Id>
class GameObjectOrderCommandStateDesc final : public GameObjectOrderCommandDesc {
public:
    GameObjectOrderCommandStateDesc(std::int32_t cursorId, bool enabled)
        : GameObjectOrderCommandDesc(kCommandDescState, cursorId, Id, enabled) {}

    GameObjectCommandPtr CreateCommandState() override {
        return command_descs::Make<Command>(Id, {});
    }
};

template <class Command, std::int32_t Id>
class GameObjectOrderCommandMultiPositionDesc final : public GameObjectOrderCommandDesc {
public:
    GameObjectOrderCommandMultiPositionDesc(std::int32_t cursorId, bool enabled)
        : GameObjectOrderCommandDesc(kCommandDescMultiPosition, cursorId, Id, enabled) {}

    GameObjectCommandPtr CreateCommandPosition(const math::vec3& point) override {
        return command_descs::Make<Command>(Id, {point, 0.0f});
    }
};

template <class Command, std::int32_t Id>
class GameObjectOrderCommandPositionDesc final : public GameObjectOrderCommandDesc {
public:
    GameObjectOrderCommandPositionDesc(std::int32_t cursorId, bool enabled)
        : GameObjectOrderCommandDesc(kCommandDescPosition, cursorId, Id, enabled) {}

    GameObjectCommandPtr CreateCommandPosition(const math::vec3& point) override {
        return command_descs::Make<Command>(Id, {point});
    }
};

template <class Command, std::int32_t Id>
class GameObjectOrderCommandObjectPositionDesc final : public GameObjectOrderCommandDesc {
public:
    GameObjectOrderCommandObjectPositionDesc(std::int32_t cursorId, bool enabled)
        : GameObjectOrderCommandDesc(kCommandDescObjectPosition, cursorId, Id, enabled) {}

    GameObjectCommandPtr CreateCommandPositionOnObject(const GameObjectPtr& target,
                                                       const math::vec3& point) override {
        return command_descs::Make<Command>(Id, {target, point});
    }
};

template <class Command, std::int32_t Id>
class GameObjectOrderCommandIntPositionDesc final : public GameObjectOrderCommandDesc {
public:
    GameObjectOrderCommandIntPositionDesc(std::int32_t cursorId, bool enabled)
        : GameObjectOrderCommandDesc(kCommandDescObjectPosition, cursorId, Id, enabled) {}

    // The number and the point (a plane's icon index and where it starts to).
    GameObjectCommandPtr CreateCommand(std::int32_t number, const math::vec3& point) {
        return command_descs::Make<Command>(Id, {number, point});
    }
};

// The descriptors of the system by order id.
using CancelOrderDesc = GameObjectOrderCommandStateDesc<CancelCommand, 7>;
using MoveContextDesc = GameObjectContextCommandMultiPositionDesc<ChangeDislocationCommand, 11>;
using MoveOrderDesc = GameObjectOrderCommandMultiPositionDesc<ChangeDislocationCommand, 11>;
using ApproachAttackContextDesc =
    GameObjectContextCommandObjectPositionDesc<AttackObjectCommand, 14>;
using AttackObjectContextDesc = GameObjectContextCommandObjectPositionDesc<AttackObjectCommand, 15>;
using AttackObjectOrderDesc = GameObjectOrderCommandObjectPositionDesc<AttackObjectCommand, 15>;
using AttackPlaceContextDesc = GameObjectContextCommandPositionDesc<AttackPlaceCommand, 16>;
using AttackPlaceOrderDesc = GameObjectOrderCommandPositionDesc<AttackPlaceCommand, 16>;
using StartPlaneOrderDesc = GameObjectOrderCommandIntPositionDesc<StartPlane, 17>;
using ConnectContextDesc = GameObjectContextCommandObjectDesc<ConnectCommand, 18>;
using BoardContextDesc = GameObjectContextCommandObjectDesc<BoardCommand, 21>;
using StormHouseContextDesc = GameObjectContextCommandObjectDesc<StormHouseCommand, 22>;
using RefuelContextDesc = GameObjectContextCommandObjectDesc<RefuelCommand, 29>;
using SupplyContextDesc = GameObjectContextCommandObjectDesc<SupplyCommand, 30>;
using HealContextDesc = GameObjectContextCommandObjectDesc<HealCommand, 31>;
using RepairContextDesc = GameObjectContextCommandObjectDesc<RepairCommand, 32>;
using RepairByKindContextDesc = GameObjectContextCommandObjectDesc<RepairCommand, 33>;
using SupplyFromContextDesc = GameObjectContextCommandObjectDesc<SupplyFromCommand, 34>;
using RefuelFromContextDesc = GameObjectContextCommandObjectDesc<RefuelFromCommand, 35>;
using UnloadToContextDesc = GameObjectContextCommandPositionDesc<UnloadToCommand, 37>;
using FollowContextDesc = GameObjectContextCommandObjectDesc<FollowCommand, 41>;
// Nothing to order.
using NoOrderCursorDesc = GameObjectContextCommandCursorDesc<48>;
// The target cannot be fired at in any mode at that distance.
using NoFireModeCursorDesc = GameObjectContextCommandCursorDesc<49>;
// The target is too far for every gun.
using TooFarCursorDesc = GameObjectContextCommandCursorDesc<50>;

// Cursor ids of the unit rules.
namespace command_cursors {
constexpr std::int32_t kOrderPanel = 10;
constexpr std::int32_t kTooFar = 11;
constexpr std::int32_t kNoFireMode = 12;
constexpr std::int32_t kNothing = 13;
constexpr std::int32_t kAttackPlace = 21;
constexpr std::int32_t kMove = 22;
constexpr std::int32_t kFollow = 23;
constexpr std::int32_t kUnloadTo = 25;
constexpr std::int32_t kRefuelFrom = 26;
constexpr std::int32_t kSupplyFrom = 27;
constexpr std::int32_t kBoard = 29;
constexpr std::int32_t kConnect = 30;
constexpr std::int32_t kRefuel = 31;
constexpr std::int32_t kHeal = 32;
constexpr std::int32_t kRepair = 33;
constexpr std::int32_t kSapperWork = 34;
constexpr std::int32_t kSupply = 35;
constexpr std::int32_t kStorm = 36;
constexpr std::int32_t kAttackObject = 37;
constexpr std::int32_t kApproachAttack = 38;
} // namespace command_cursors

} // namespace objects
