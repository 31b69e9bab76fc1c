/*
 * Builds the points of a circular sector: an arc turned about the Y axis to both sides of
 * direction and, on request, its two straight edges. StepCount makes each wanted step a whole
 * count, and the actual step is then recomputed to fill the range exactly. Points are stored
 * symmetrically about the middle element, which lies along direction.
 */
#include "Common/BaseComponents/Geometry/SectorGrid.h"

#include <cmath>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Math/Matrix.h"

namespace geometry {

namespace {

constexpr double kMaxSteps = 1 << 20;

// floor(length / step), at least 1.
int StepCount(float length, float step, const wchar_t* what) {
    // A zero step gives infinity or NaN here, and the negated tests below refuse both before the
    // cast to int.
    const double count = std::floor(double(length) / double(step));
    if (!(step > 0.0f) || !(count <= kMaxSteps)) {
        throw COMMON_FAILURE(L"Sector grid: %s step %g for %g") % what % step % length;
    }
    return count < 1.0 ? 1 : static_cast<int>(count);
}

} // namespace

void BuildSectorGrid(std::vector<math::vec3>& points, const math::vec3& centre,
                     const math::vec3& direction, float radius, float angle, float angleStep,
                     float radialStep, SectorEdges edges) {
    std::vector<math::vec3>().swap(points);
    const float half = angle / 2.0f;
    const int arcSteps = StepCount(half, angleStep, L"angle");
    const int radialSteps = StepCount(radius, radialStep, L"radial");
    const float step = half / arcSteps;
    math::mat4x4 turnPlus, turnMinus;
    turnPlus.RotationAxis(math::vec3::UNIT_Y, step);
    turnMinus.RotationAxis(math::vec3::UNIT_Y, -step);

    // With 4 arc steps and 2 radial steps, middle is 4 + 3 = 7 of 15 points: 0 to 2 and 12 to 14
    // are edges, 3 to 11 the arc.
    const int middle = arcSteps + (edges == SectorEdges::With ? radialSteps + 1 : 0);
    points.resize(2 * std::size_t(middle) + 1);
    points[middle] = centre + direction * radius;
    math::vec3 plus = direction, minus = direction;
    for (int k = 1; k <= arcSteps; ++k) {
        plus.TransformNormal(turnPlus);
        minus.TransformNormal(turnMinus);
        points[middle + k] = centre + plus * radius;
        points[middle - k] = centre + minus * radius;
    }
    // The arc loop has left plus and minus at the arc's ends, so the edges must come after it.
    if (edges == SectorEdges::With) {
        const float radialLength = radius / radialSteps;
        for (int k = 0; k <= radialSteps; ++k) {
            points[k] = centre + minus * (radialLength * k);
            points[2 * middle - k] = centre + plus * (radialLength * k);
        }
    }
}

} // namespace geometry
