/*
 * Builds placement matrices from position, up vector and heading, and derives up and heading back
 * from a matrix. Transformation keeps its inverse in step with every change, while
 * RenderTransformation has none to maintain. Only the matrix is archived; loading recomputes the
 * rest from it. Setters store up and heading first, because SetPosition rebuilds from the stored
 * values.
 */
#include "Common/GameComponents/GameObjects/Transformation.h"

#include <cmath>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Math/Angles.h"
#include "Common/BaseComponents/Math/MathConstants.h"

namespace objects {

namespace {

bool TransformationIsYAxis(const math::vec3& v) {
    // Accepts +Y only; -Y fails, which is how DeriveUpAndHeading tells the direction of a turn.
    return std::fabs(v.x) <= math::EPSILON && std::fabs(v.y - 1.0f) <= math::EPSILON &&
           std::fabs(v.z) <= math::EPSILON;
}

// The twelve stored items of a placement matrix; the fourth column is never stored.
template <class Archive>
void SerializeMatrixColumns(Archive& ar, math::mat4x4& m) {
    static const char* const kNames[4][3] = {
        {"_11", "_12", "_13"}, {"_21", "_22", "_23"}, {"_31", "_32", "_33"}, {"_41", "_42", "_43"}};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 3; ++column)
            ar& boost::serialization::make_nvp(kNames[row][column], m.data[row][column]);
    }
    // The archive holds no fourth column, so loading restores the constant one of an affine
    // matrix.
    if constexpr (Archive::is_loading::value) {
        m.data[0][3] = 0.0f;
        m.data[1][3] = 0.0f;
        m.data[2][3] = 0.0f;
        m.data[3][3] = 1.0f;
    }
}

} // namespace

void MakeTransform(math::mat4x4& out, const math::vec3& position, const math::vec3& up,
                   float heading) {
    math::mat4x4 turn;
    turn.RotationAxis(math::vec3::UNIT_Y, heading);
    math::mat4x4 tilt;
    tilt.RotationBetween(math::vec3::UNIT_Y, up);
    // With row vectors the turn applies first and leaves Y alone, then the tilt carries Y onto up.
    // Swapped, the heading would swing the tilted up vector about the world's Y.
    math::MultiplyTo(out, turn, tilt);
    out.SetTranslation(position);
}

void DeriveUpAndHeading(const math::mat4x4& matrix, math::vec3& up, float& heading) {
    // MakeTransform sends Y to the up vector, so transforming Y recovers it; normalizing removes
    // any scale.
    up = math::vec3::UNIT_Y;
    up.TransformNormal(matrix);
    if (up.Length() <= math::EPSILON) {
        up = math::vec3::ZERO;
    } else {
        up.Normalize();
    }
    math::vec3 forward = math::vec3::UNIT_X;
    forward.TransformNormal(matrix);
    math::mat4x4 untilt;
    // Undoing the tilt brings the forward vector back to the level plane, where its angle from X
    // is the heading alone.
    untilt.RotationBetween(up, math::vec3::UNIT_Y);
    forward.TransformNormal(untilt);
    math::vec3 axis;
    heading = math::AxisAngleBetween(axis, math::vec3::UNIT_X, forward);
    // The angle between two vectors carries no sign; the axis supplies it, so a turn about -Y
    // becomes a negative heading.
    if (!TransformationIsYAxis(axis)) heading = -heading;
}

void Transformation::SetPosition(const math::vec3& position) {
    MakeTransform(matrix_, position, up_, heading_);
    math::mat4x4::FastInverse(inverse_, matrix_);
}

void Transformation::Set(const math::vec3& position, const math::vec3& up, float heading) {
    // The heading is stored as passed, without the wrapping that SetAngle does, so callers pass
    // one already in -pi..pi.
    up_ = up;
    heading_ = heading;
    SetPosition(position);
}

void Transformation::Update() {
    SetPosition(GetPosition());
}

void Transformation::MoveTo(const math::vec3& point) {
    matrix_.SetTranslation(point);
    // The inverse depends on the translation too, so it is renewed even though the rotation stays.
    math::mat4x4::FastInverse(inverse_, matrix_);
}

void Transformation::SetAngle(float heading) {
    heading_ = math::NormalizeAngle(heading);
    Update();
}

void Transformation::SetUpVector(const math::vec3& up) {
    up_ = up;
    Update();
}

void Transformation::FitToGround(float height, const math::vec3& up) {
    constexpr float kGroundHeightBand = 0.03f;
    constexpr float kGroundUpTolerance = 0.0001f;
    const math::vec3 position = GetPosition();
    // The dot product measures the angle only for unit vectors; a tolerance of 0.0001 is a tilt of
    // about 0.8 degrees.
    const bool sameUp = std::fabs(1.0f - math::Dot(up, up_)) <= kGroundUpTolerance;
    // Compared with the stored height, so small steps add up instead of being lost: from 2.00, a
    // height of 2.02 is ignored, but a following 2.04 moves the object to 2.04.
    if (std::fabs(height - position.y) <= kGroundHeightBand) {
        if (!sameUp) SetUpVector(up);
    } else if (sameUp) {
        MoveTo({position.x, height, position.z});
    } else {
        Set({position.x, height, position.z}, up, heading_);
    }
}

void Transformation::SetMatrix(const math::mat4x4& matrix) {
    matrix_ = matrix;
    UpdateFromMatrix();
}

void Transformation::UpdateFromMatrix() {
    math::mat4x4::FastInverse(inverse_, matrix_);
    DeriveUpAndHeading(matrix_, up_, heading_);
}

template <class Archive>
void Transformation::serialize(Archive& ar, const unsigned int) {
    SerializeMatrixColumns(ar, matrix_);
    if constexpr (Archive::is_loading::value) UpdateFromMatrix();
}

void RenderTransformation::SetPosition(const math::vec3& position) {
    MakeTransform(matrix_, position, up_, heading_);
}

void RenderTransformation::UpdateFromMatrix() {
    // Needed after writing through MatrixRef, since up_ and heading_ otherwise still describe the
    // former matrix.
    DeriveUpAndHeading(matrix_, up_, heading_);
}

void RenderTransformation::SetPlacement(const math::vec3& position, const math::vec3& up,
                                        float heading) {
    // Wrapped before comparing, because heading_ is kept wrapped here and a full extra turn must
    // not count as a change.
    const float wrapped = math::NormalizeAngle(heading);
    const bool sameTurn =
        std::fabs(1.0f - (up.x * up_.x + up.y * up_.y + up.z * up_.z)) <= 0.0001f &&
        std::fabs(wrapped - heading_) <= math::EPSILON;
    const bool near = (position - matrix_.GetTranslation()).IsWithin(0.03f);
    // The 0.03 band applies only while the turn is unchanged: a shift of 0.02 is then skipped, but
    // together with a new heading it is taken over exactly.
    if (sameTurn) {
        if (!near) matrix_.SetTranslation(position);
        return;
    }
    heading_ = wrapped;
    up_ = up;
    SetPosition(position);
}

template <class Archive>
void RenderTransformation::serialize(Archive& ar, const unsigned int) {
    SerializeMatrixColumns(ar, matrix_);
    if constexpr (Archive::is_loading::value) UpdateFromMatrix();
}

RenderPose InterpolateRenderPose(const RenderTransformation& from, const RenderTransformation& to,
                                 float factor) {
    const math::vec3 start = from.GetMatrix().GetTranslation();
    // The blended up vector is not normalized: halfway between (0, 1, 0) and (1, 0, 0) it is (0.5,
    // 0.5, 0), about 0.71 long. Headings of 3.0 and -3.0 blend across pi, a turn of about 0.28,
    // not back through 0.
    return {start + (to.GetMatrix().GetTranslation() - start) * factor,
            from.GetUp() + (to.GetUp() - from.GetUp()) * factor,
            math::LerpAngle(from.GetHeading(), to.GetHeading(), factor)};
}

} // namespace objects

HV3_INSTANTIATE_SERIALIZE(objects::Transformation)
HV3_INSTANTIATE_SERIALIZE(objects::RenderTransformation)
