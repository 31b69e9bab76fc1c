#pragma once
#include <cstdint>

#include "Common/BaseComponents/Geometry/CutHelper.h"
#include "Common/BaseComponents/Math/Plane.h"
#include "Common/GameComponents/Map/TerrainVertices.h"

namespace geometry {
class Mesh;
}

namespace map {

class SurfObject;

// Lays a surf object's strip onto one patch's relief. Every strip triangle keeps the relief
// triangles inside its prism: first the parts below the sea level, as a water surface just
// above the sea; then the parts between the sea level and the top of the strip's box, as a
// shore band fading out with height. Output vertices take the strip's attributes at their
// place in the strip triangle; the output is an indexed triangle list.
class SurfCutter : public geometry::CutHelper<SurfVertex> {
public:
    enum class Mode : std::int32_t {
        None = 0,         // emit nothing
        NoteInside = 1,   // only note that a polygon arrived
        ShoreBand = 2,    // strip attributes, alpha fading with height, lifted 0.1
        WaterSurface = 3, // strip attributes, at the sea level + 0.1
        Copy = 4,         // the clipped vertices unchanged
    };

    static constexpr float kLift = 0.1f;

    // The output mesh loses its vertices and indices and takes surf vertices.
    SurfCutter(const SurfObject& surf, geometry::Mesh& output);

    // Both passes of every strip triangle over the relief mesh's indexed triangles (positions
    // taken from the first three floats of each vertex).
    void Cut(const geometry::Mesh& relief);
    void EmitPolygon() override;
    // The output's storage shrinks to its contents and its draw range covers it. False when a
    // polygon was dropped because its vertices would have needed numbers beyond 16 bits.
    bool Finish() override;

    // Whether any polygon of three or more vertices arrived.
    bool GotPolygon() const { return gotPolygon_; }

private:
    void CutRelief(const geometry::Mesh& relief, int planeCount);

    Mode mode_ = Mode::None;
    bool gotPolygon_ = false;
    bool dropped_ = false;
    float level_ = 0.0f;
    const SurfObject& surf_;
    geometry::Mesh& output_;
    const SurfVertex* a_ = nullptr;
    const SurfVertex* b_ = nullptr;
    const SurfVertex* c_ = nullptr;
    math::plane planes_[5];
};

} // namespace map
