#pragma once
#include <cstdint>

#include "Common/GameComponents/Map/MapObjectFlags.h"

// The flag words of a game object besides GameObjectFlags (which the map reads too, so it lives
// with the map's object interface) and the process-wide debug word. Every operation that sets or
// tests a bit names it from these tables.
namespace objects {

// ClassFlags: the kind's bits and how the object relates to the current player.
namespace class_flags {
constexpr std::uint32_t kUnitOrMine = 0x1;
constexpr std::uint32_t kSelectable = 0x2;
constexpr std::uint32_t kSpecial = 0x4;
constexpr std::uint32_t kOwnedByCurrent = 0x8;
constexpr std::uint32_t kFriendly = 0x10;
constexpr std::uint32_t kEnemy = 0x20;
constexpr std::uint32_t kAlwaysVisible = 0x40;
} // namespace class_flags

// RenderFlags: what the local player sees of the object; 1 after construction.
namespace render_flags {
constexpr std::uint32_t kShown = 0x1;
constexpr std::uint32_t kInView = 0x2;
constexpr std::uint32_t kPickable = 0x4;
constexpr std::uint32_t kRefreshTransform = 0x10;
constexpr std::uint32_t kTickChange = 0x20;
constexpr std::uint32_t kJump = 0x40;
constexpr std::uint32_t kApplied = 0x80;
} // namespace render_flags

// The debug word: logging and debug drawing. Nothing in this tool sets it.
namespace debug_flags {
constexpr std::uint32_t kLogCreation = 0x1;
constexpr std::uint32_t kLogDeaths = 0x2;
constexpr std::uint32_t kTraceNewObjects = 0x8;
constexpr std::uint32_t kDrawBoxes = 0x40;
constexpr std::uint32_t kDetonationRings = 0x80;
constexpr std::uint32_t kDrawRadius = 0x100;
constexpr std::uint32_t kDebugModelPass = 0x200;
constexpr std::uint32_t kDrawDamageZones = 0x400;
// Units: their view and fire sectors, their group names.
constexpr std::uint32_t kDrawSectors = 0x800;
constexpr std::uint32_t kDrawGroupNames = 0x1000;
} // namespace debug_flags

// The process-wide debug word, 0 at start.
std::uint32_t& DebugFlags();

} // namespace objects
