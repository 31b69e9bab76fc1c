/*
 * Pins down the exact sequences, ranges and shared state of the random number code.
 * RandomGenerator keeps its own state, while RandomFloat, RandomRange and RandomGaussian draw from
 * the runtime generator seeded by crt_srand. Gaussian values are made in pairs and the second one
 * is cached, so a repeatable sequence needs both a seed and ClearRandomGaussianCache.
 * GaussianSource takes over that position, draws a run and hands the position back through
 * MakeCurrent.
 */
#include "Common/BaseComponents/Math/Random.h"

#include "Platform/Win32/CRand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

namespace math {
namespace {

TEST(RandomTest, FirstValuesFromStateOne) {
    RandomGenerator generator(1);
    EXPECT_EQ(41, generator.Next(32768));
    EXPECT_EQ(2745024u, generator.GetState());
    const int expected[] = {18467, 6334, 26500, 19169};
    for (int value : expected)
        EXPECT_EQ(value, generator.Next(32768));

    // Resetting the state replays the sequence.
    generator.SetState(1);
    // A smaller range takes the remainder of the same draw, so these are 41 and 67, and the
    // sequence advances exactly as it did for the full range.
    EXPECT_EQ(41 % 100, generator.Next(100));
    EXPECT_EQ(18467 % 100, generator.Next(100));
}

TEST(RandomTest, RangesBoundTheResult) {
    RandomGenerator generator(12345);
    int largest = 0;
    for (int i = 0; i < 20000; ++i) {
        EXPECT_EQ(0, generator.Next(1));
        const int wide = generator.Next(100000);
        largest = std::max(largest, wide);
        ASSERT_GE(wide, 0);
        const int small = generator.Next(7);
        ASSERT_GE(small, 0);
        ASSERT_LT(small, 7);
    }
    // A range above 32768 still yields 15-bit values only.
    EXPECT_LT(largest, 32768);
    // Shows that the wide draws reach the top of their span; a generator stuck on small values
    // would pass the upper limit alone.
    EXPECT_GT(largest, 32000);

    // An empty range answers 0 and leaves the sequence where it was.
    generator.SetState(1);
    EXPECT_EQ(0, generator.Next(0));
    EXPECT_EQ(0, generator.Next(-5));
    EXPECT_EQ(1u, generator.GetState());
}

TEST(RandomTest, FloatDraws) {
    RandomGenerator generator(1);
    // 41 % 32767 = 41, then 18467.
    EXPECT_FLOAT_EQ(41.0f * 2.0f / 32767.0f, generator.NextFloat(2.0f));
    EXPECT_FLOAT_EQ(18467.0f * 2.0f / 32767.0f - 1.0f, generator.NextSignedFloat(1.0f));

    // The draw is reduced modulo 32767 and then divided by 32767, so the largest fraction is 32766
    // / 32767 and the upper end stays excluded.
    for (int i = 0; i < 10000; ++i) {
        const float unsignedValue = generator.NextFloat(3.0f);
        ASSERT_GE(unsignedValue, 0.0f);
        ASSERT_LT(unsignedValue, 3.0f);
        const float signedValue = generator.NextSignedFloat(3.0f);
        ASSERT_GE(signedValue, -3.0f);
        ASSERT_LT(signedValue, 3.0f);
    }
}

TEST(RandomTest, ProcessWideGenerators) {
    // Until a mission sets it, the game generator is where a mission load leaves it.
    EXPECT_EQ(1u, GetGameRandom().GetState());
    EXPECT_EQ(&GetGameRandom(), &GetGameRandom());
    // The casts to void* compare plain addresses, whatever types the two accessors return.
    EXPECT_NE(static_cast<void*>(&GetGameRandom()), static_cast<void*>(&GetPresentationRandom()));
    GetGameRandom().Next(10);
    EXPECT_EQ(2745024u, GetGameRandom().GetState());
    // The generator outlives the test, so the state goes back to 1; otherwise a repeated run would
    // fail on its first check.
    GetGameRandom().SetState(1);
}

TEST(RandomTest, RuntimeHelpersStayInRange) {
    // These helpers divide the full 15-bit value by 32767, so 1.0 itself can occur and the bounds
    // below are inclusive, unlike those of NextFloat. The second draw gives (0.5636 - 0.5) * 4,
    // about 0.254.
    platform::crt_srand(1);
    EXPECT_FLOAT_EQ(41.0f / 32767.0f, RandomFloat());
    EXPECT_FLOAT_EQ((18467.0f / 32767.0f - 0.5f) * 4.0f, RandomRange(2.0f));

    platform::crt_srand(99);
    float lowest = 1.0f, highest = 0.0f;
    for (int i = 0; i < 100000; ++i) {
        const float value = RandomFloat();
        ASSERT_GE(value, 0.0f);
        ASSERT_LE(value, 1.0f);
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
        const float range = RandomRange(5.0f);
        ASSERT_GE(range, -5.0f);
        ASSERT_LE(range, 5.0f);
    }
    // Only the draws 0 to 32 fall below 0.001, which is about 100 hits expected in 100000 tries.
    EXPECT_LT(lowest, 0.001f);
    EXPECT_GT(highest, 0.999f);
}

TEST(RandomTest, GaussianPairsShareOneDraw) {
    // The first pair of runtime values after seeding decides the first two results.
    platform::crt_srand(7);
    float a = 0.0f, b = 0.0f, s = 1.0f;
    // Pairs outside the unit circle are thrown away and drawn again. The order matters: the first
    // draw of a pair becomes b, and b gives the first result, while a gives the cached second one.
    do {
        const int r1 = platform::crt_rand();
        const int r2 = platform::crt_rand();
        a = r2 * 3.0518509e-05f * 2.0f - 1.0f;
        b = r1 * 3.0518509e-05f * 2.0f - 1.0f;
        s = a * a + b * b;
    } while (s >= 1.0f);
    const float m = std::sqrt(-2.0f * std::log(s) / s);

    platform::crt_srand(7);
    // Reseeding alone is not enough, since a value cached by an earlier draw would be returned
    // first.
    ClearRandomGaussianCache();
    EXPECT_FLOAT_EQ(m * b, RandomGaussian());
    EXPECT_FLOAT_EQ(m * a, RandomGaussian());
}

TEST(RandomTest, AGaussianSourceDrawsWhatSingleDrawsGiveAndMovesOnAsTheyDo) {
    struct Case {
        const char* name;
        bool pending; // a second value waits from an earlier draw
        std::size_t count;
    };
    // Parity decides what is left behind. From a clear cache, 1001 values use 501 pairs and leave
    // one waiting; with one already waiting, 500 pairs suffice and none is left. For 600 values it
    // is the other way round.
    const Case cases[] = {
        {"none", false, 0},          {"none, one waiting", true, 0},
        {"one", false, 1},           {"one waiting only", true, 1},
        {"an odd run", false, 1001}, {"an odd run after one waiting", true, 1001},
        {"an even run", false, 600}, {"an even run after one waiting", true, 600},
    };
    const auto start = [](bool pending) {
        platform::crt_srand(99);
        ClearRandomGaussianCache();
        if (pending) RandomGaussian();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The single draws, then one more of each generator: where they were left.
        start(c.pending);
        // The extra slot holds the value after the run, which shows whether the cache was left
        // right; the raw draw after it shows the same for the runtime generator.
        std::vector<float> expected(c.count + 1);
        for (float& value : expected)
            value = RandomGaussian();
        const int expectedNext = platform::crt_rand();

        start(c.pending);
        GaussianSource source = GaussianSource::Current();
        std::vector<float> drawn(c.count + 1);
        source.Draw(drawn.data(), c.count);
        // Must come before the next RandomGaussian, which continues from the current position and
        // not from this source.
        source.MakeCurrent();
        drawn[c.count] = RandomGaussian();
        EXPECT_EQ(drawn, expected);
        EXPECT_EQ(platform::crt_rand(), expectedNext);

        // Moved past the run without its values: the same place.
        start(c.pending);
        GaussianSource past = GaussianSource::Current();
        // A null destination skips the values but still advances past them.
        past.Draw(nullptr, c.count);
        past.MakeCurrent();
        EXPECT_EQ(RandomGaussian(), expected[c.count]);
        EXPECT_EQ(platform::crt_rand(), expectedNext);
    }
}

TEST(RandomTest, GaussianHasMeanZeroAndUnitDeviation) {
    platform::crt_srand(2024);
    ClearRandomGaussianCache();
    const int count = 40000;
    double sum = 0.0, sumSquares = 0.0;
    for (int i = 0; i < count; ++i) {
        const double value = RandomGaussian();
        ASSERT_TRUE(std::isfinite(value));
        sum += value;
        sumSquares += value * value;
    }
    const double mean = sum / count;
    const double deviation = std::sqrt(sumSquares / count - mean * mean);
    // For 40000 samples the standard error of the mean is 1 / 200 = 0.005, so 0.03 leaves six of
    // them, and the fixed seed makes the outcome repeatable.
    EXPECT_NEAR(0.0, mean, 0.03);
    EXPECT_NEAR(1.0, deviation, 0.03);
}

} // namespace
} // namespace math
