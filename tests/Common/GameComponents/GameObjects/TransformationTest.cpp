/*
 * Checks how placements turn into matrices and back. A plain transformation is set from position,
 * up vector and heading, then read again through its matrix and inverse; the drawn one is fed
 * successive placements to see which of them rebuild it. The last test queries an object model
 * holder that was given no model.
 */
#include "Common/GameComponents/GameObjects/Transformation.h"

#include <cmath>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/GameObjects/ObjectModel.h"

#include <gtest/gtest.h>

namespace {

constexpr float kPi = 3.14159265358979f;

TEST(Transformation, HeadingsSurviveTheMatrixInBothSigns) {
    // Both signs of a quarter turn share a cosine of 0, and 3 and -3 lie close to the wrap at pi,
    // so a heading read from the cosine alone would fail here.
    for (float heading : {0.0f, 0.7f, -kPi / 2, kPi / 2, 3.0f, -3.0f}) {
        SCOPED_TRACE(heading);
        objects::Transformation place;
        place.Set({1, 2, 3}, math::vec3::UNIT_Y, heading);
        objects::Transformation read;
        read.SetMatrix(place.GetMatrix());
        EXPECT_NEAR(read.GetHeading(), heading, 1e-5f);
        EXPECT_NEAR(read.GetUp().y, 1.0f, 1e-6f);
        EXPECT_EQ(read.GetPosition(), (math::vec3{1, 2, 3}));
        // The inverse undoes the placement.
        EXPECT_TRUE(math::Multiply(read.GetMatrix(), read.GetInverse()).Equals(math::mat4x4()));
    }
}

TEST(Transformation, AnglesWrapAndDegenerateUpVectorsVanish) {
    objects::Transformation place;
    place.SetAngle(4.0f);
    // 4.0 lies past pi, so one full turn comes off: 4.0 - 6.2832 = -2.2832.
    EXPECT_FLOAT_EQ(place.GetHeading(), 4.0f - 2 * kPi);

    // With no rotation part there is no up direction to normalize; the answer must be exactly
    // zero, not NaN.
    math::mat4x4 flat = math::mat4x4::Zero();
    flat(3, 3) = 1.0f;
    place.SetMatrix(flat);
    EXPECT_EQ(place.GetUp(), math::vec3::ZERO);

    // A tilted up vector is kept, heading and position too.
    const math::vec3 tilted = math::vec3{0.0f, 1.0f, 1.0f} * (1.0f / std::sqrt(2.0f));
    place.Set({5, 0, 0}, tilted, 0.5f);
    objects::Transformation read;
    read.SetMatrix(place.GetMatrix());
    EXPECT_NEAR(read.GetUp().y, tilted.y, 1e-5f);
    EXPECT_NEAR(read.GetUp().z, tilted.z, 1e-5f);
    EXPECT_NEAR(read.GetHeading(), 0.5f, 1e-5f);
}

TEST(Transformation, MovingKeepsTheRotation) {
    objects::Transformation place;
    place.Set({0, 0, 0}, math::vec3::UNIT_Y, 1.0f);
    const math::mat4x4 turned = place.GetMatrix();
    place.MoveTo({7, 8, 9});
    EXPECT_EQ(place.GetPosition(), (math::vec3{7, 8, 9}));
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(place.GetMatrix()(row, column), turned(row, column));
    }
    // The inverse has to follow the move as well, or it would still undo the old position.
    EXPECT_TRUE(math::Multiply(place.GetMatrix(), place.GetInverse()).Equals(math::mat4x4()));
}

TEST(RenderTransformation, SmallMovesWithTheSameTurnChangeNothing) {
    objects::RenderTransformation drawn;
    drawn.SetPlacement({0, 0, 0}, math::vec3::UNIT_Y, 1.0f);
    drawn.SetPlacement({1, 0, 0}, math::vec3::UNIT_Y, 1.0f);
    const math::mat4x4 before = drawn.GetMatrix();
    // A step of 0.02 with up vector and heading unchanged is too small to touch the matrix.
    drawn.SetPlacement({1.02f, 0, 0}, math::vec3::UNIT_Y, 1.0f);
    EXPECT_EQ(drawn.GetMatrix(), before);
    // A longer move replaces only the translation.
    drawn.SetPlacement({3, 0, 0}, math::vec3::UNIT_Y, 1.0f);
    EXPECT_EQ(drawn.GetMatrix().GetTranslation(), (math::vec3{3, 0, 0}));
    EXPECT_EQ(drawn.GetMatrix()(0, 0), before(0, 0));
    // A new heading rebuilds the rotation.
    drawn.SetPlacement({3, 0, 0}, math::vec3::UNIT_Y, -1.0f);
    EXPECT_FLOAT_EQ(drawn.GetHeading(), -1.0f);
    // Headings 1 and -1 have the same cosine, so the diagonal could not tell them apart; this
    // element carries the sine, whose sign flips.
    EXPECT_NE(drawn.GetMatrix()(0, 2), before(0, 2));
}

TEST(ObjectModelHolder, OutOfRangeQueriesAnswerNothingButStillMark) {
    objects::ObjectModel holder;
    EXPECT_EQ(holder.GetTrackTime(-1), 0.0f);
    // There is no zone 3 to change, yet the mark is set, and it is the only one.
    holder.SetDamageZoneState(3, 1);
    EXPECT_EQ(holder.GetMarks(), objects::ObjectModel::DamageZonesChanged);
    EXPECT_FALSE(holder.IsValidLocator(0));
    EXPECT_EQ(holder.GetBoundingBox(), math::box());
}

} // namespace
