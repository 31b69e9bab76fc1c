#include "Common/BaseComponents/Math/Random.h"

#include "Platform/Win32/CRand.h"

#include <algorithm>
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

// A point of the square [-1, 1]^2 from two draws of the C runtime generator, with its squared
// distance from the centre: the polar method takes it when it lies inside the unit disc.
struct DiscPoint {
    float a = 0.0f;
    float b = 0.0f;
    float s = 0.0f;
};

DiscPoint MakeDiscPoint(int r1, int r2) {
    DiscPoint point;
    point.a = static_cast<float>(r2) * UNIT_SCALE * 2.0f - 1.0f;
    point.b = static_cast<float>(r1) * UNIT_SCALE * 2.0f - 1.0f;
    point.s = point.a * point.a + point.b * point.b;
    return point;
}

// What a point inside the disc multiplies its coordinates by: two normal values.
float PolarMultiplier(float s) {
    return std::sqrt(-2.0f * std::log(s) / s);
}

// Two steps of the C runtime generator in one, from the same state as the first.
constexpr unsigned kTwoStepsMultiplier =
    platform::CRT_RAND_MULTIPLIER * platform::CRT_RAND_MULTIPLIER;
constexpr unsigned kTwoStepsIncrement =
    platform::CRT_RAND_MULTIPLIER * platform::CRT_RAND_INCREMENT + platform::CRT_RAND_INCREMENT;

} // namespace

int RandomGenerator::Next(int range) {
    // Dividing by zero is no answer; a caller passing an empty range gets 0.
    if (range <= 0) return 0;
    m_state = platform::crt_rand_step(m_state);
    return platform::crt_rand_value(m_state) % range;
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
    DiscPoint point;
    do {
        const int r1 = platform::crt_rand();
        const int r2 = platform::crt_rand();
        point = MakeDiscPoint(r1, r2);
    } while (point.s >= 1.0f);
    const float multiplier = PolarMultiplier(point.s);
    cache = {true, multiplier, point.a};
    return multiplier * point.b;
}

GaussianSource GaussianSource::Current() {
    const GaussianCache& cache = GetGaussianCache();
    GaussianSource source;
    source.state_ = platform::crt_state();
    source.pending_ = cache.pending;
    source.multiplier_ = cache.multiplier;
    source.uniform_ = cache.uniform;
    return source;
}

void GaussianSource::MakeCurrent() const {
    platform::crt_srand(state_);
    GetGaussianCache() = {pending_, multiplier_, uniform_};
}

void GaussianSource::Draw(float* out, std::size_t count) {
    std::size_t done = 0;
    if (count > 0 && pending_) {
        pending_ = false;
        if (out != nullptr) out[0] = multiplier_ * uniform_;
        done = 1;
    }
    // A batch's points inside the disc first, kept in order without a branch on the test (it
    // fails at random, a fifth of the time), then their values: the state stays in a register
    // and the logarithms do not wait on the draws. Moving past a run takes no logarithm but
    // for a pair whose second value is left pending. The points are kept coordinate by
    // coordinate, each tested as made: nothing waits on a store to be read back.
    constexpr std::size_t kBatch = 256;
    float as[kBatch];
    float bs[kBatch];
    float squares[kBatch];
    std::uint32_t state = state_;
    while (done < count) {
        const std::size_t pairs = std::min(kBatch, (count - done + 1) / 2);
        std::size_t inside = 0;
        while (inside < pairs) {
            const std::uint32_t first = platform::crt_rand_step(state);
            state = state * kTwoStepsMultiplier + kTwoStepsIncrement;
            const DiscPoint point =
                MakeDiscPoint(platform::crt_rand_value(first), platform::crt_rand_value(state));
            as[inside] = point.a;
            bs[inside] = point.b;
            squares[inside] = point.s;
            inside += point.s < 1.0f ? 1 : 0;
        }
        for (std::size_t k = 0; k < pairs; ++k) {
            if (count - done >= 2) {
                if (out != nullptr) {
                    const float multiplier = PolarMultiplier(squares[k]);
                    out[done] = multiplier * bs[k];
                    out[done + 1] = multiplier * as[k];
                }
                done += 2;
            } else {
                const float multiplier = PolarMultiplier(squares[k]);
                if (out != nullptr) out[done] = multiplier * bs[k];
                done = count;
                pending_ = true;
                multiplier_ = multiplier;
                uniform_ = as[k];
            }
        }
    }
    state_ = state;
}

void ClearRandomGaussianCache() {
    GetGaussianCache() = GaussianCache();
}

} // namespace math
