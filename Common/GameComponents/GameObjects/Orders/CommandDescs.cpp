/*
 * Supplies the fallback answers of the command descriptor system: a game object offers no
 * descriptors unless its class overrides the queries, and a descriptor throws when asked for an
 * order in a form it does not implement. It also fills the plain record that describes an offered
 * order, through one shared helper that the context descriptors call with their own target and
 * point.
 */
#include "Common/GameComponents/GameObjects/Orders/CommandDescs.h"

#include "Common/BaseComponents/Common/Exception.h"

namespace objects {

GameObjectCommandDesc::~GameObjectCommandDesc() = default;

GameObjectCommandDescPtr GameObject::GetCursorCommandDesc(const math::vec3&) {
    return nullptr;
}

GameObjectCommandDescPtr GameObject::GetContextCommandDesc(GameObjectPtr, const math::vec3&,
                                                           const math::vec3&) {
    return nullptr;
}

GameObjectCommandDescPtr GameObject::GetObjectCommandDesc(GameObjectPtr, const math::vec3&) {
    return nullptr;
}

// Clears the list, so a caller reusing it does not keep the buttons of the object asked before.
void GameObject::GetOrderCommandDescs(CommandDescList& descs) {
    descs.clear();
}

namespace command_descs {
// Never returns, which lets the cursor descriptor's overrides call it in place of returning an
// order or a record.
void ThrowCursorCommand() {
    throw COMMON_FAILURE(L"Called CursorCommand");
}
} // namespace command_descs

GameObjectCommandPtr GameObjectContextCommandDesc::CreateCommandContextMulti(const math::vec3&) {
    throw COMMON_FAILURE(L"CreateCommand is not realized (ContextMulti)!");
}

CommandData GameObjectContextCommandDesc::MakeCommandData(std::int32_t value,
                                                          const math::vec3& position,
                                                          std::uint8_t flag) const {
    // The -1 says that the record has no target; the point is the caller's, not one captured by
    // the descriptor.
    return MakeRecord(value, -1, flag, position);
}

CommandData GameObjectContextCommandDesc::MakeRecord(std::int32_t value, std::int32_t targetId,
                                                     std::uint8_t flag,
                                                     const math::vec3& position) const {
    CommandData data;
    data.CommandId = CommandId;
    data.Value = value;
    data.TargetId = targetId;
    // The byte widens without sign, so 0xFF is stored as 0x000000FF and the upper 24 bits stay 0.
    data.Flag = flag;
    data.Position = position;
    return data;
}

// The text of the first keeps its unclosed parenthesis: callers may match it as it stands.
GameObjectCommandPtr GameObjectOrderCommandDesc::CreateCommandPositionOnObject(const GameObjectPtr&,
                                                                               const math::vec3&) {
    throw COMMON_FAILURE(L"CreateCommand is not realized (Position on Object!");
}

// Reached when a descriptor without a point form is given a point; callers choose the method by
// Kind to avoid this.
GameObjectCommandPtr GameObjectOrderCommandDesc::CreateCommandPosition(const math::vec3&) {
    throw COMMON_FAILURE(L"CreateCommand is not realized (Position, MultiPosition)!");
}

GameObjectCommandPtr GameObjectOrderCommandDesc::CreateCommandObject(const GameObjectPtr&) {
    throw COMMON_FAILURE(L"CreateCommand is not realized (Object)!");
}

GameObjectCommandPtr GameObjectOrderCommandDesc::CreateCommandState() {
    throw COMMON_FAILURE(L"CreateCommand is not realized (State)!");
}

} // namespace objects
