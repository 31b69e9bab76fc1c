#pragma once
// The order ids of the orders mission scripts give (their origin is order_types::kScript).
// Orders of one purpose share an id: a group order moves as the single one does.
#include <cstdint>

namespace objects::script_order_ids {

constexpr std::int32_t kCancel = 7;
constexpr std::int32_t kMove = 11;    // ChangeDislocationCommand, GroupMoveCommand
constexpr std::int32_t kAssault = 12; // AssaultCommand, GroupAssaultCommand
constexpr std::int32_t kAttackObject = 15;
constexpr std::int32_t kAttackPlace = 16;
constexpr std::int32_t kStartPlane = 17;
constexpr std::int32_t kConnect = 18;
constexpr std::int32_t kDisconnect = 19; // ConnectCommand without a target
constexpr std::int32_t kBoard = 21;
constexpr std::int32_t kUnloadAll = 25; // UnloadAllCommand, UnloadAllScriptCommand
constexpr std::int32_t kBoardToTrench = 36;
constexpr std::int32_t kUnloadTo = 37;
constexpr std::int32_t kDie = 39; // DieCommand, DisappearCommand
constexpr std::int32_t kMoveToZone = 42;

} // namespace objects::script_order_ids
