#include "Common/BaseComponents/Math/Random.h"

#include "Platform/Win32/CRand.h"

#include <cmath>
#include <ctime>

namespace math {

namespace {

constexpr float UNIT_SCALE = 3.0518509e-05f;   // 1 / 32767
constexpr float SIGNED_SCALE = 6.1037019e-05f; // 2 / 32767

struct GaussianCache {
    bool pending = false;
    float multiplier = 0.0f;
    float uniform = 0.0f;
};

GaussianCache& GetGaussianCache() {
    static GaussianCache cache;
    return cache;
}

} // namespace

int RandomGenerator::Next(int range) {
    // Dividing by zero is no answer; a caller passing an empty range gets 0.
    if (range <= 0) return 0;
    m_state = m_state * 214013u + 2531011u;
    return static_cast<int>((m_state >> 16) & 0x7FFFu) % range;
}

float RandomGenerator::NextFloat(float x) {
    return static_cast<float>(Next(32767)) * x * UNIT_SCALE;
}

float RandomGenerator::NextSignedFloat(float x) {
    return (static_cast<float>(Next(32767)) * SIGNED_SCALE - 1.0f) * x;
}

RandomGenerator& GetGameRandom() {
    static RandomGenerator generator(1);
    return generator;
}

RandomGenerator& GetPresentationRandom() {
    static RandomGenerator generator(static_cast<std::uint32_t>(std::time(nullptr)));
    return generator;
}

float RandomFloat() {
    return static_cast<float>(platform::crt_rand()) * UNIT_SCALE;
}

float RandomRange(float x) {
    return (static_cast<float>(platform::crt_rand()) * UNIT_SCALE - 0.5f) * x * 2.0f;
}

float RandomGaussian() {
    GaussianCache& cache = GetGaussianCache();
    if (cache.pending) {
        cache.pending = false;
        return cache.multiplier * cache.uniform;
    }
    float a = 0.0f;
    float b = 0.0f;
    float s = 0.0f;
    do {
        const int r1 = platform::crt_rand();
        const int r2 = platform::crt_rand();
        a = static_cast<float>(r2) * UNIT_SCALE * 2.0f - 1.0f;
        b = static_cast<float>(r1) * UNIT_SCALE * 2.0f - 1.0f;
        s = a * a + b * b;
    } while (s >= 1.0f);
    const float multiplier = std::sqrt(-2.0f * std::log(s) / s);
    cache.multiplier = multiplier;
    cache.uniform = a;
    cache.pending = true;
    return multiplier * b;
}

void ClearRandomGaussianCache() {
    GetGaussianCache() = GaussianCache();
}

} // namespace math
