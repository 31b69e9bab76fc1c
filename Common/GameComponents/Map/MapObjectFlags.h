#pragma once
#include <cstdint>

// The state word of a game object (GameObjectFlags). It sits beside the map's object interface
// because the map's index reads it as much as the objects do.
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

} // namespace objects
