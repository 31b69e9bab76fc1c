#pragma once
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/serialization/access.hpp>

#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/Transformation.h"
#include "Common/GameComponents/Models/ModelParts.h"

namespace objects {

// One of the two states of an object: where it stands and the tick the state belongs to. Every
// tick writes the tick and reads the place: the tick stands next to the placement's position.
struct GameObjectState {
    std::int32_t Epoch = 0;
    objects::Transformation Transformation;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// The states of the standing and the special kinds; they add nothing but their stored name.
struct StandingObjectState : GameObjectState {
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

struct SpecialObjectState : GameObjectState {
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// Bits of a save record's Flags: which parts it carries.
namespace save_flags {
constexpr std::uint32_t kFixedPlacement = 0x1; // GameObjectFlags 0x8000
constexpr std::uint32_t kSelectable = 0x2;     // ClassFlags 0x2
constexpr std::uint32_t kStrategic = 0x4;      // GameObjectFlags 0x200
constexpr std::uint32_t kModelFrames = 0x8;
constexpr std::uint32_t kDamageZones = 0x10;
constexpr std::uint32_t kDieEventName = 0x20;
// Nothing fills or stores these three; a record that has them restores nothing for them.
constexpr std::uint32_t kHealth = 0x40;
constexpr std::uint32_t kFuel = 0x80;
constexpr std::uint32_t kAmmo = 0x100;
constexpr std::uint32_t kCommands = 0x200;
constexpr std::uint32_t kShownFogged = 0x400;
constexpr std::uint32_t kGrenadeTimer = 0x800;
constexpr std::uint32_t kOrderLock = 0x1000;              // GameObjectFlags 0x2000000
constexpr std::uint32_t kPlacementRenderPending = 0x2000; // GameObjectFlags 0x200000
} // namespace save_flags

// What an object gathers of its transient parts for saving, and applies again after loading.
// Owned by the object's save-record slot; each kind stores its own class under "<Kind>Save".
class GameObjectSaveState {
public:
    GameObjectSaveState() = default;
    virtual ~GameObjectSaveState() = default;
    GameObjectSaveState(const GameObjectSaveState&) = delete;
    GameObjectSaveState& operator=(const GameObjectSaveState&) = delete;

    // The class version the archive reported on the last serialize.
    std::int32_t Version = 0;
    std::uint32_t Flags = 0;
    std::vector<models::ModelFrameState> ModelFrames;
    std::vector<std::uint8_t> DamageZones;
    std::wstring DieEventName;
    float Health = 0.0f;
    float Fuel = 0.0f;
    std::int32_t Ammo = 0;
    std::int32_t GrenadeTimer = 0;
    CommandQueue MicroAICommands;
    CommandQueue StateCommands;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

class StandingObjectSaveState : public GameObjectSaveState {
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

class SpecialObjectSaveState : public GameObjectSaveState {
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace objects
