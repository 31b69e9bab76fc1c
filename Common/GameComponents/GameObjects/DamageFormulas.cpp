#include "Common/GameComponents/GameObjects/DamageFormulas.h"

#include <algorithm>
#include <cmath>

#include "Common/BaseComponents/Math/Random.h"

namespace objects {
namespace {

// Arithmetic is single precision; a logarithm or root is taken in double and its quotient
// stored back as a float, as the balancing values were computed.
float DivideByLog10(float value, float argument) {
    return static_cast<float>(static_cast<double>(value) /
                              std::log10(static_cast<double>(argument)));
}

} // namespace

float CalcDirectDamage(int kind, float power, float armor, float distance) {
    // Long shots lose power; at 10 or closer they keep all of it.
    if (distance > 10.0f) power = DivideByLog10(power, distance);
    switch (kind) {
        case ObjectTarget:
            return power * 0.33333334f;
        case UnitTarget: {
            if (armor <= 1.0f) return power * 0.5f;
            const float x = power / (armor * armor * 0.1f);
            const float t = x * 0.7692308f;
            const float y = std::max(x - 0.7f, 0.0f) * 1.6666666f;
            const float s = std::min(y, 1.0f);
            const float t2 = t * t;
            // The root is of y before its clamp to 1.
            const float root = static_cast<float>(std::sqrt(static_cast<double>(y)));
            const float r = ((root - t2) * s + t2) * power * 0.25f;
            return std::min(r, power) * 0.2f;
        }
        case SoldierTarget: {
            const int n = math::GetGameRandom().Next(32767);
            const float h = static_cast<float>(n) * 0.0030518509f + 1.0f;
            return h > 30.0f ? power + 50.0f : power;
        }
        default:
            return 0.0f;
    }
}

float CalcSplashDamage(int kind, float power, float armor, float factor) {
    switch (kind) {
        case ObjectTarget:
            return power * factor * 0.33333334f;
        case UnitTarget: {
            const float energy = power * factor;
            if (armor > 10.0f) return DivideByLog10(energy, armor * armor * 0.1f) * 0.2f;
            return energy * 0.2f;
        }
        case SoldierTarget:
            return factor * 200.0f;
        default:
            return 0.0f;
    }
}

} // namespace objects
