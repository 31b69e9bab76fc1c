/*
 * Builds rays with a unit direction and carries rays through a matrix, leaving the arithmetic to
 * the vector functions.
 */
#include "Common/BaseComponents/Math/Ray.h"

#include "Common/BaseComponents/Math/Matrix.h"

namespace math {

ray ray::FromDirection(const vec3& origin, const vec3& direction) {
    return ray(origin, Normalized(direction));
}

void ray::Transformed(ray& out, const ray& r, const mat4x4& m) {
    const ray source = r;
    out.Origin = TransformCoord(source.Origin, m);
    // Not normalised again, so a scaling matrix changes the direction's length.
    out.Direction = TransformNormal(source.Direction, m);
}

} // namespace math
