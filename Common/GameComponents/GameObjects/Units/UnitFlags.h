#pragma once
#include <cstdint>

// The flag words of a unit and the bits of the order masks units use. Every operation that
// sets or tests a bit names it from here.
namespace objects {

// AbilityFlags: what the unit can do.
namespace ability_flags {
constexpr std::uint32_t kCanMove = 0x1;
constexpr std::uint32_t kCanRotate = 0x2;
constexpr std::uint32_t kCanFire = 0x4;
constexpr std::uint32_t kCanTow = 0x8;
constexpr std::uint32_t kCanBeTowed = 0x10;
constexpr std::uint32_t kDirectFireGun = 0x80;
constexpr std::uint32_t kBallisticFireGun = 0x100;
constexpr std::uint32_t kZenithFireGun = 0x200;
constexpr std::uint32_t kDeckSeats = 0x400; // passengers stand on deck at fixed seats
} // namespace ability_flags

// RuntimeFlags: state bits that are never saved.
namespace runtime_flags {
constexpr std::uint32_t kPlayerOrder = 0x1;
constexpr std::uint32_t kPlayerFire = 0x2;
constexpr std::uint32_t kConnecting = 0x4;
constexpr std::uint32_t kGunChanged = 0x8;
constexpr std::uint32_t kAssault = 0x10;
constexpr std::uint32_t kInVisibility = 0x20;
constexpr std::uint32_t kLeftTrackDestroyed = 0x40;
constexpr std::uint32_t kRightTrackDestroyed = 0x80;
constexpr std::uint32_t kEngineOnFire = 0x100;
constexpr std::uint32_t kSupplyBegun = 0x200;
constexpr std::uint32_t kSupplying = 0x400;
constexpr std::uint32_t kSinking = 0x800;
constexpr std::uint32_t kImmobilized = 0x1000;
} // namespace runtime_flags

// MicroAIFlags: results of callbacks and order progress; saved.
namespace microai_flags {
constexpr std::uint32_t kMoveDone = 0x1;
constexpr std::uint32_t kMoveFailed = 0x2;
constexpr std::uint32_t kTurnDone = 0x4;
constexpr std::uint32_t kTurnFailed = 0x8;
constexpr std::uint32_t kFireDone = 0x10;
constexpr std::uint32_t kFireFailed = 0x20;
constexpr std::uint32_t kNotReadyToFire = 0x40;
constexpr std::uint32_t kAutoFireOff = 0x80;
constexpr std::uint32_t kMovingSuspendedByGun = 0x400;
constexpr std::uint32_t kUnloadingBoxes = 0x800;
// Both results of the last move, cleared before a new one.
constexpr std::uint32_t kMoveResults = kMoveDone | kMoveFailed;
} // namespace microai_flags

// MovingFlags: the bits the unit core reads; the moving state machine owns the rest.
namespace moving_flags {
constexpr std::uint32_t kMoving = 0x1;
constexpr std::uint32_t kSuspending = 0x4;
constexpr std::uint32_t kSuspended = 0x8;
constexpr std::uint32_t kResuming = 0x10;
constexpr std::uint32_t kMovedThisTick = 0x20;
constexpr std::uint32_t kDriving = 0x40;
constexpr std::uint32_t kTurnedThisTick = 0x80;
constexpr std::uint32_t kSteering = 0x100;
constexpr std::uint32_t kSpeedStop = 0x400;
constexpr std::uint32_t kTurnStop = 0x800;
constexpr std::uint32_t kTracks = 0x2000;
constexpr std::uint32_t kAlternativeTraces = 0x4000; // also: reversing toward the waypoint
constexpr std::uint32_t kSwitching = 0x8000;
constexpr std::uint32_t kHitchPhase = 0x10000;
constexpr std::uint32_t kHeld = 0x20000; // kept from moving, as while switching
constexpr std::uint32_t kEngineOn = 0x40000;
constexpr std::uint32_t kGroupMove = 0x80000;
} // namespace moving_flags

// FireFlags: the bits the unit core reads.
namespace fire_flags {
constexpr std::uint32_t kReaimAfterAnimation = 0x1;
constexpr std::uint32_t kInFirePosition = 0x2;
constexpr std::uint32_t kGunFired = 0x10;
constexpr std::uint32_t kGunAiming = 0x20;
constexpr std::uint32_t kLowFuelReported = 0x40;
constexpr std::uint32_t kOutOfFuelHandled = 0x80;
constexpr std::uint32_t kGunChosen = 0x100; // an attack order's gun is chosen and in range
constexpr std::uint32_t kGunAimed = 0x200;  // that gun has been aimed
} // namespace fire_flags

// Callbacks: completion reports still due, by kind.
namespace callback_kinds {
constexpr std::uint32_t kMoving = 0x1;
constexpr std::uint32_t kTurning = 0x2;
constexpr std::uint32_t kSupply = 0x4;
constexpr std::uint32_t kFiring = 0x8;
} // namespace callback_kinds

// The desc's "SupplyType": what a supply unit (or a depot) gives.
namespace supply_types {
constexpr std::int32_t kFuel = 1;
constexpr std::int32_t kRepair = 2;
constexpr std::int32_t kAmmo = 3;
constexpr std::int32_t kMedical = 4;
} // namespace supply_types

// Bits of AvailableOrders and EnabledOrders.
namespace order_bits {
constexpr std::uint32_t kBase = 0x1;
constexpr std::uint32_t kMove = 0x6;
constexpr std::uint32_t kRotate = 0x8;
constexpr std::uint32_t kDirectFire = 0x10;
constexpr std::uint32_t kFire = 0x20;
constexpr std::uint32_t kFireOrders = 0x30;
constexpr std::uint32_t kUnload = 0x40;
constexpr std::uint32_t kTow = 0x80;
constexpr std::uint32_t kRefuel = 0x400;
constexpr std::uint32_t kResupply = 0x800;
constexpr std::uint32_t kHeal = 0x1000;
constexpr std::uint32_t kRepair = 0x2000;
// What a unit that cannot move loses.
constexpr std::uint32_t kMovementAndServices = 0x3C0E;
} // namespace order_bits

} // namespace objects
