#pragma once

#include <cstddef>
#include <cstdint>

namespace math {

// Linear congruential generator whose whole state is one 32-bit word, so a holder can reset it
// to a known value and replay the same sequence.
class RandomGenerator {
public:
    explicit RandomGenerator(std::uint32_t state = 1) : m_state(state) {}

    std::uint32_t GetState() const { return m_state; }
    void SetState(std::uint32_t state) { m_state = state; }

    // 0 <= result < range for range 1..32768 (results never reach 32768); a range of 0 or less
    // gives 0 and leaves the state as it was.
    int Next(int range);
    // Uniform in [0, x): Next(32767) x x / 32767.
    float NextFloat(float x);
    // Uniform in [-x, x): (Next(32767) x 2 / 32767 - 1) x x.
    float NextSignedFloat(float x);

private:
    std::uint32_t m_state;
};

// The game logic's generator: state 1 (as right after a mission load) until a mission sets it.
RandomGenerator& GetGameRandom();
// The presentation generator (particles, grass, purely visual motion), seeded with the
// calendar time in seconds on first use.
RandomGenerator& GetPresentationRandom();

// Helpers on the C runtime generator (platform::crt_rand), for presentation only.
// rand() / 32767, uniform in [0, 1].
float RandomFloat();
// (rand() / 32767 - 0.5) x 2x, uniform in [-x, x].
float RandomRange(float x);
// A standard normal value by the polar method; each draw of a pair serves two calls.
float RandomGaussian();
// Drops a pending second value, so the next RandomGaussian draws a new pair (after reseeding
// the C runtime generator, a replay starts from a known point).
void ClearRandomGaussianCache();

// Where RandomGaussian stands (the C runtime generator's state and the pending second value),
// copied: a run of many values is drawn from a copy several times faster than call by call,
// and a copy can be put back, so that a run taken now is drawn later.
class GaussianSource {
public:
    // Where RandomGaussian stands now.
    static GaussianSource Current();
    // RandomGaussian goes on from here.
    void MakeCurrent() const;
    // The next count values into out, as that many calls of RandomGaussian from here would
    // give them, and the source moves past them; with a null out it only moves past them.
    void Draw(float* out, std::size_t count);

private:
    GaussianSource() = default;

    std::uint32_t state_ = 1;
    bool pending_ = false;
    float multiplier_ = 0.0f;
    float uniform_ = 0.0f;
};

} // namespace math
