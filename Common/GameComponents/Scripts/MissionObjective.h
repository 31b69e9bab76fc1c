#pragma once
#include <cstdint>
#include <string>

#include <boost/intrusive_ptr.hpp>
#include <boost/noncopyable.hpp>
#include <boost/serialization/access.hpp>

#include "Common/BaseComponents/Common/Counted.h"
#include "Common/BaseComponents/Math/Vector.h"

class Lua;

namespace objects {
class Player;
}

namespace scripts {

// The states of an objective; ObjectiveStateNames holds their script names.
enum ObjectiveState : std::int32_t {
    ObjectiveActive = 0,
    ObjectiveDisabled = 1,
    ObjectiveCompleted = 2,
    ObjectiveFailed = 3,
    ObjectiveProceeding = 4,
};
constexpr std::int32_t kObjectiveStateCount = 5;
// "active", "disabled", "completed", "failed", "proceeding", indexed by the state.
extern const wchar_t* const ObjectiveStateNames[kObjectiveStateCount];
// The name of a state; the empty name for a value outside them (a file or script may hold
// any).
const wchar_t* GetObjectiveStateName(std::int32_t state);

// A named goal of the mission: its state, an optional position, who holds it, how long it must
// be held, texts and icon by id, and the sound schemes played when it completes. Objectives come
// only from the mission file. Durations are game ticks.
//
// Archive form: "Name", "Flags", "State", "Position" (only with PositionSet), "PlayerId",
// "AllianceId", "Timeout" (float seconds), "Timer", "CurrentPlayerId", "CurrentAllianceId"
// (these three only while proceeding), "IconId", "NameId", "TextId", "BriefTextId",
// "CompleteSound", "FailedSound". Saving or reading an objective that is not proceeding resets
// its timer and makes the current holders the completing ones.
class MissionObjective : public common::basic_counted, private boost::noncopyable {
public:
    // Bits of Flags.
    static constexpr std::int32_t PositionSet = 0x1;

    explicit MissionObjective(std::wstring name);
    ~MissionObjective() override;

    // False on a disabled objective. Otherwise the player takes it: at once without a timeout,
    // else it starts proceeding for a new alliance (the same alliance keeps its running timer).
    bool Proceed(const objects::Player& player);
    // Completed by the current holders; the current player hears CompleteSound when it is of
    // the completing alliance, else FailedSound, as "<country>.<scheme>".
    void Complete();
    void SetPosition(const math::vec3& position);

    // The script class "MissionObjective" (MissionObjectiveLua.cpp), with the state names as
    // constants.
    static void RegisterLuaClass(Lua& lua);
    // Pushes the objective as a script object of class "MissionObjective": 1, or 0 with
    // nothing pushed when the state has no such class.
    int PushToLua(Lua& lua);
    // The objective a script object at the index holds; anything else raises the Lua error
    // "incorrect object" at the level.
    static boost::intrusive_ptr<MissionObjective> FromLua(Lua& lua, int index, int level);

    std::wstring Name;
    std::int32_t Flags = 0;
    std::int32_t State = ObjectiveActive;
    math::vec3 Position;
    // Who completed it.
    std::int32_t PlayerId = 0;
    std::int32_t AllianceId = 0;
    // Who is taking it while it proceeds.
    std::int32_t CurrentPlayerId = 0;
    std::int32_t CurrentAllianceId = 0;
    // How long a proceeding objective must be held; 0 completes at once.
    std::int32_t Timeout = 0;
    // What is left of it while proceeding.
    std::int32_t Timer = 0;
    std::int32_t IconId = 0;
    std::int32_t NameId = -1;
    std::int32_t TextId = -1;
    std::int32_t BriefTextId = -1;
    std::wstring CompleteSound;
    std::wstring FailedSound;

private:
    MissionObjective();

    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace scripts
