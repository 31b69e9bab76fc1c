#pragma once
// The battle's own generator: every choice of the soak (what stands where, who is ordered what
// and when, who dies) comes from it, so that one seed gives one battle. The game's generator is
// separate; the soak only sets its state through the tick driver.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace battle_soak {

class BattleRandom {
public:
    explicit BattleRandom(std::uint32_t seed)
        : state_(0x9E3779B97F4A7C15ull * (std::uint64_t{seed} + 1)) {}

    // splitmix64: small, fast and good enough for choices.
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. count - 1; 0 for a count below 1.
    std::int32_t Below(std::int32_t count) {
        return count < 1 ? 0 : static_cast<std::int32_t>(Next() % std::uint64_t(count));
    }
    std::int32_t Between(std::int32_t low, std::int32_t high) {
        return low + Below(high - low + 1);
    }
    float Uniform(float low, float high) {
        return low + (high - low) * static_cast<float>(Next() >> 40) / float(1 << 24);
    }
    bool Chance(float probability) { return Uniform(0.0f, 1.0f) < probability; }
    std::uint32_t Word() { return static_cast<std::uint32_t>(Next() >> 32); }
    template <class T>
    const T& Pick(const std::vector<T>& items) {
        return items[static_cast<std::size_t>(Below(static_cast<std::int32_t>(items.size())))];
    }

private:
    std::uint64_t state_;
};

} // namespace battle_soak
