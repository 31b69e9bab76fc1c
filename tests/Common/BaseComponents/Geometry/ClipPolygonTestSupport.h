#pragma once
#include <cmath>
#include <vector>

#include "Common/BaseComponents/Geometry/ClipPolygon.h"

namespace geometry::test {

inline PolygonContour Rectangle(double minX, double minY, double maxX, double maxY,
                                bool hole = false) {
    return PolygonContour{{{minX, minY}, {maxX, minY}, {maxX, maxY}, {minX, maxY}}, hole};
}

inline ClipPolygon MakePolygon(std::vector<PolygonContour> contours) {
    return ClipPolygon{std::move(contours)};
}

// Twice the signed area of a, b, c: positive counter-clockwise with x to the right, y up.
inline double TwiceArea(const PolygonVertex& a, const PolygonVertex& b, const PolygonVertex& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Inside by the even-odd rule over every contour.
inline bool Covers(const ClipPolygon& polygon, double x, double y) {
    bool inside = false;
    for (const PolygonContour& contour : polygon.Contours) {
        const std::vector<PolygonVertex>& v = contour.Vertices;
        for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
            if ((v[i].y > y) != (v[j].y > y) &&
                x < (v[j].x - v[i].x) * (y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
                inside = !inside;
        }
    }
    return inside;
}

} // namespace geometry::test
