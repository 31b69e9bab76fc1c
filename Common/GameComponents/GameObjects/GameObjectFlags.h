#pragma once
#include <cstdint>

// The three flag words of a game object and the process-wide debug word. Every operation that
// sets or tests a bit names it from here.
namespace objects {

// GameObjectFlags: the object's state.
namespace object_flags {
constexpr std::uint32_t kFogged = 0x1; // shown to other sides only while seen
constexpr std::uint32_t kAir = 0x2;
constexpr std::uint32_t kNaval = 0x4;
constexpr std::uint32_t kSoldier = 0x8;
constexpr std::uint32_t kRail = 0x10;
constexpr std::uint32_t kNoHealth = 0x20;
constexpr std::uint32_t kDying = 0x40;
constexpr std::uint32_t kDead = 0x80;
constexpr std::uint32_t kRemoved = 0x100;
constexpr std::uint32_t kStrategic = 0x200;
constexpr std::uint32_t kCrew = 0x400;
constexpr std::uint32_t kPassenger = 0x800;
constexpr std::uint32_t kInContainer = 0x1000;
constexpr std::uint32_t kShowBox = 0x2000;
constexpr std::uint32_t kUpright = 0x4000;
constexpr std::uint32_t kFixedPlacement = 0x8000;
constexpr std::uint32_t kLived = 0x10000;
constexpr std::uint32_t kTransformChanged = 0x20000;
constexpr std::uint32_t kStateChanged = 0x40000;
constexpr std::uint32_t kMoved = 0x80000;
constexpr std::uint32_t kSelectable = 0x100000;
constexpr std::uint32_t kPlacementRenderPending = 0x200000;
constexpr std::uint32_t kTrace = 0x400000;
constexpr std::uint32_t kValuesChanged = 0x800000;
constexpr std::uint32_t kContentsChanged = 0x1000000;
// Set by the first interface order; script orders are refused from then on.
constexpr std::uint32_t kOrderLock = 0x2000000;
} // namespace object_flags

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
constexpr std::uint32_t kDrawRadius = 0x100;
constexpr std::uint32_t kDebugModelPass = 0x200;
constexpr std::uint32_t kDrawDamageZones = 0x400;
} // namespace debug_flags

// The process-wide debug word, 0 at start.
std::uint32_t& DebugFlags();

} // namespace objects
