/*
 * Checks the two damage formulas against fixed numbers. A table of cases runs through one
 * parameterised test, and a separate test covers the direct hit on a soldier, whose bonus depends
 * on chance. A row carries its formula as a function pointer, so both formulas share one test
 * body. The game's random generator is shared state: both tests put it at state 1 first and read
 * the state afterwards to count the draws.
 */
#include "Common/GameComponents/GameObjects/DamageFormulas.h"

#include <gtest/gtest.h>

#include <ostream>

#include "Common/BaseComponents/Math/Random.h"

namespace {

using objects::CalcDirectDamage;
using objects::CalcSplashDamage;

struct DamageCase {
    // Also becomes the last part of the gtest name, so it must be unique in the table and made of
    // letters, digits or underscores.
    const char* name;
    float (*formula)(int, float, float, float);
    int kind;
    float power;
    float armor;
    // A distance for CalcDirectDamage, a factor for CalcSplashDamage. Power 30 on kind 0 at
    // distance 100 expects 30 / log10(100) / 3 = 5.
    float distanceOrFactor;
    float expected;
    float tolerance; // 0: the float result exactly
};

// Test names in listings show the case, not its bytes.
void PrintTo(const DamageCase& c, std::ostream* out) {
    *out << c.name;
}

class DamageFormula : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamageFormula, GivesTheBalancingValue) {
    const DamageCase& c = GetParam();
    math::GetGameRandom().SetState(1);
    const float result = c.formula(c.kind, c.power, c.armor, c.distanceOrFactor);
    if (c.tolerance == 0.0f) {
        // Allows 4 units in the last place. Rows whose expected value is itself rounded, such as
        // 0.3247, bring an absolute tolerance instead.
        EXPECT_FLOAT_EQ(c.expected, result);
    } else {
        EXPECT_NEAR(c.expected, result, c.tolerance);
    }
    // A direct hit on a soldier may draw for its bonus. For the other rows the state must still be
    // the 1 set above.
    if (c.kind != objects::SoldierTarget || c.formula != &CalcDirectDamage) {
        EXPECT_EQ(1u, math::GetGameRandom().GetState()) << "no draw from the game generator";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamageFormula,
    ::testing::Values(
        // Distances up to 10 keep the whole power; beyond, power is divided by log10.
        DamageCase{"DirectObjectAtTen", &CalcDirectDamage, 0, 30, 0, 10, 10, 0},
        DamageCase{"DirectObjectAtHundred", &CalcDirectDamage, 0, 30, 0, 100, 5, 0},
        DamageCase{"DirectUnitArmorOneIsUnarmoured", &CalcDirectDamage, 1, 12, 1, 3, 6, 0},
        DamageCase{"DirectUnitUnarmouredFar", &CalcDirectDamage, 1, 40, 0.5f, 1000,
                   40.0f / 3 * 0.5f, 1e-5f},
        DamageCase{"DirectUnitArmoured", &CalcDirectDamage, 1, 10, 10, 0, 0.3247f, 1e-4f},
        // r exceeds the power: the result is capped at power x 0.2.
        DamageCase{"DirectUnitCappedAtPower", &CalcDirectDamage, 1, 1000, 2, 0, 200, 0},
        DamageCase{"DirectUnknownKind", &CalcDirectDamage, 3, 30, 0, 0, 0, 0},
        DamageCase{"DirectNegativeKind", &CalcDirectDamage, -1, 30, 0, 0, 0, 0},
        DamageCase{"SplashObject", &CalcSplashDamage, 0, 30, 5, 0.5f, 5, 0},
        DamageCase{"SplashUnitArmorTen", &CalcSplashDamage, 1, 50, 10, 0.5f, 5, 0},
        DamageCase{"SplashUnitArmoured", &CalcSplashDamage, 1, 100, 100, 1, 100.0f / 3 * 0.2f,
                   1e-5f},
        DamageCase{"SplashSoldierIgnoresPowerAndArmor", &CalcSplashDamage, 2, 999, 999, 0.5f, 100,
                   0},
        DamageCase{"SplashUnknownKind", &CalcSplashDamage, 3, 30, 0, 1, 0, 0},
        DamageCase{"SplashNegativeKind", &CalcSplashDamage, -1, 30, 0, 1, 0, 0}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

TEST(DamageFormula, DirectHitOnSoldierDrawsOnceForItsBonus) {
    math::RandomGenerator& game = math::GetGameRandom();
    game.SetState(1);
    // Draws from state 1: 41 (no bonus), 18467 (bonus), 6334 (no bonus), 26500 (bonus).
    EXPECT_EQ(30.0f, CalcDirectDamage(objects::SoldierTarget, 30, 0, 0));
    // 2745024 / 65536 rounds down to 41, the first draw listed above, so the generator has moved
    // on by one step from state 1.
    EXPECT_EQ(2745024u, game.GetState()) << "exactly one draw";
    EXPECT_EQ(80.0f, CalcDirectDamage(objects::SoldierTarget, 30, 0, 0));
    // The order of these calls matters, since each one uses up the next draw of the list.
    EXPECT_EQ(30.0f, CalcDirectDamage(objects::SoldierTarget, 30, 0, 0));
    // The distance scaling comes first: 100 / log10(100) + 50.
    EXPECT_EQ(100.0f, CalcDirectDamage(objects::SoldierTarget, 100, 0, 100));
}

} // namespace
