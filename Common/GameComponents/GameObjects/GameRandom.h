#pragma once
// Draws of the game logic from the game generator, which a replay resets to a known state.
#include "Common/BaseComponents/Math/Random.h"

namespace objects {

// Uniform in [0, x).
inline float RandomFloat(float x) {
    return math::GetGameRandom().NextFloat(x);
}

// Uniform in [-x, x).
inline float RandomSignedFloat(float x) {
    return math::GetGameRandom().NextSignedFloat(x);
}

} // namespace objects
