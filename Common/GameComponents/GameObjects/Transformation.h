#pragma once
#include <boost/serialization/access.hpp>

#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Vector.h"

namespace objects {

// The placement of an object state: the world matrix (row vectors, translation in the fourth
// row), its rigid inverse, the up vector (the ground normal the object stands on) and the
// heading about that up vector, in -pi..pi.
class Transformation {
public:
    // The identity: up (0, 1, 0), heading 0.
    Transformation() = default;

    const math::mat4x4& GetMatrix() const { return matrix_; }
    const math::mat4x4& GetInverse() const { return inverse_; }
    const math::vec3& GetUp() const { return up_; }
    float GetHeading() const { return heading_; }
    math::vec3 GetPosition() const { return matrix_.GetTranslation(); }

    // Rotation about Y by the heading, then Y turned onto the up vector, at the position.
    void SetPosition(const math::vec3& position);
    void Set(const math::vec3& position, const math::vec3& up, float heading);
    // Rebuilt from the present position, up vector and heading.
    void Update();
    // Only the translation changes.
    void MoveTo(const math::vec3& point);
    // The heading wrapped into -pi..pi, then Update.
    void SetAngle(float heading);
    void SetUpVector(const math::vec3& up);
    // Onto ground of the height along the up vector, as units stand: a height within 0.03 of
    // the present one leaves the position, an up vector within 0.0001 (1 - dot) of the present
    // one leaves the tilt; only what changed is rebuilt.
    void FitToGround(float height, const math::vec3& up);
    // The matrix taken as given; inverse, up and heading derived from it.
    void SetMatrix(const math::mat4x4& matrix);
    void AssignMatrix(const math::mat4x4& matrix) { SetMatrix(matrix); }
    void UpdateFromMatrix();

private:
    math::mat4x4 matrix_;
    math::mat4x4 inverse_;
    math::vec3 up_ = math::vec3::UNIT_Y;
    float heading_ = 0.0f;

    friend class boost::serialization::access;
    // The first three columns of the matrix, "_11" .. "_43"; loading puts (0, 0, 0, 1) into
    // the fourth and derives the rest.
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// The drawn placement of units: a matrix with its up vector and heading, no inverse.
class RenderTransformation {
public:
    const math::mat4x4& GetMatrix() const { return matrix_; }
    const math::vec3& GetUp() const { return up_; }
    float GetHeading() const { return heading_; }

    void SetPosition(const math::vec3& position);
    void UpdateFromMatrix();
    // Small moves (0.03 per axis) with the same up and heading change nothing; a move with the
    // same up and heading only replaces the translation.
    void SetPlacement(const math::vec3& position, const math::vec3& up, float heading);

    math::mat4x4& MatrixRef() { return matrix_; }

private:
    math::mat4x4 matrix_;
    math::vec3 up_ = math::vec3::UNIT_Y;
    float heading_ = 0.0f;

    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// A drawn pose between two drawn placements: position and up linear in the factor, the heading
// by the shorter turn.
struct RenderPose {
    math::vec3 Position;
    math::vec3 Up;
    float Heading = 0.0f;
};
RenderPose InterpolateRenderPose(const RenderTransformation& from, const RenderTransformation& to,
                                 float factor);

// The construction of Transformation::SetPosition into a plain matrix.
void MakeTransform(math::mat4x4& out, const math::vec3& position, const math::vec3& up,
                   float heading);

// Up vector and heading of a matrix, as Transformation::UpdateFromMatrix derives them.
void DeriveUpAndHeading(const math::mat4x4& matrix, math::vec3& up, float& heading);

} // namespace objects
