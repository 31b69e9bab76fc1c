/*
 * Pins down the tolerant comparisons: where the tolerance ends, and what each function answers for
 * NaN. The results are computed while the table is built, and the loop then compares them with the
 * expected values.
 */
#include "Common/BaseComponents/Math/FloatCompare.h"

#include "Common/BaseComponents/Math/MathConstants.h"

#include <gtest/gtest.h>

#include <limits>

namespace math {
namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

TEST(FloatCompareTest, ToleranceIsInclusiveAndNaNHandlingIsPerFunction) {
    struct Case {
        const char* name;
        bool actual;
        bool expected;
    };
    // Comparing with NaN is false, so IsEqual and IsZero say false, yet IsLessOrEqual and
    // IsNotAbove must say true. Rewriting either pair with the opposite comparison would flip
    // these answers. IsNotAbove asks about its second argument: 1.0001 is above 1, -5 is not.
    const Case cases[] = {
        {"IsEqual within", IsEqual(0.0f, 1.1e-5f, EPSILON), true},
        {"IsEqual at EPSILON", IsEqual(0.0f, EPSILON, EPSILON), true},
        {"IsEqual beyond", IsEqual(0.0f, 1.3e-5f, EPSILON), false},
        {"IsEqual NaN", IsEqual(NaN, 0.0f, EPSILON), false},
        {"IsZero within", IsZero(-1.1e-5f, EPSILON), true},
        {"IsZero beyond", IsZero(1.3e-5f, EPSILON), false},
        {"IsZero NaN", IsZero(NaN, EPSILON), false},
        {"IsLessOrEqual less", IsLessOrEqual(1.0f, 2.0f, EPSILON), true},
        {"IsLessOrEqual slightly above", IsLessOrEqual(1.00001f, 1.0f, EPSILON), true},
        {"IsLessOrEqual above", IsLessOrEqual(1.0001f, 1.0f, EPSILON), false},
        {"IsLessOrEqual NaN", IsLessOrEqual(NaN, 1.0f, EPSILON), true},
        {"IsNotAbove b slightly above a", IsNotAbove(1.0f, 1.00001f, EPSILON), true},
        {"IsNotAbove b above a", IsNotAbove(1.0f, 1.0001f, EPSILON), false},
        {"IsNotAbove b below a", IsNotAbove(1.0f, -5.0f, EPSILON), true},
        {"IsNotAbove NaN", IsNotAbove(1.0f, NaN, EPSILON), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.actual) << c.name;
}

} // namespace
} // namespace math
