#pragma once
// The phases of the manoeuvres a save is most telling in, one row each: a gun changing its
// battle state in a hitch or an unhitching, a tractor backing onto its gun, a tow driven off to
// be unhitched, a wagon closing up, an airplane rolling out or landing, a soldier being fetched,
// a service under way. Random save ticks seldom land in them; a battle saves once at each phase
// it reaches, besides.
#include <set>
#include <string>
#include <vector>

#include "Common/GameComponents/GameObjects/GameObject.h"
#include "WorldView.h"

namespace battle_soak {

struct SavePhase {
    const char* name;
    // Whether the object, live after the tick, is in this phase of its manoeuvre.
    bool (*at)(const WorldView& view, const objects::GameObject& object);
};
const std::vector<SavePhase>& SavePhases();

// The phases a battle has saved at: each once, so that a battle saves at most once a phase.
class PhaseSaves {
public:
    // The first phase of the table the world is in after the tick and no save of the battle
    // caught yet; null when none. Marked as saved.
    const char* Due(const WorldView& view);

private:
    std::set<std::string> saved_;
};

} // namespace battle_soak
