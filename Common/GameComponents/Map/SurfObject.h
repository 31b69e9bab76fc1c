#pragma once
#include <cstdint>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/serialization/access.hpp>
#include <boost/serialization/split_member.hpp>

#include "Common/BaseComponents/Geometry/Mesh.h"
#include "Common/BaseComponents/Math/BasicFunc.h"
#include "Common/BaseComponents/Math/Box.h"
#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Vector.h"

namespace render {
class Texture;
}

namespace map {

// A shore-surf strip: a band between two lines along a shore (BackLine on the land side,
// FrontLine on the water side, point by point, in strip coordinates placed by Transform), with
// waves of texture running across it. Its strip mesh (map::SurfVertex, a triangle list) is
// built after every load; the surf cutter lays it onto each patch's relief.
//
// Archive form: "Id", "Height", "Scale", "Texture" (counted texture), "Speed", "Interval",
// "StartTime", "Alpha", "Transform", "FrontLine", "BackLine", "Patches", "Box". Saved through
// pointers of its own type.
class SurfObject {
public:
    // Id 0, empty lines and patches, Alpha 0 to 0, no texture, an empty mesh.
    SurfObject();
    ~SurfObject();
    SurfObject(const SurfObject&) = delete;
    SurfObject& operator=(const SurfObject&) = delete;

    // The strip mesh: one column of vertices per Alpha key across the strip (BackLine at key
    // time 0, FrontLine at 1), one row per line point, two triangles per cell. Fewer than two
    // keys, or no line point, give an empty mesh. Draws the wave phase (StartTime not above 0)
    // and the start of the along-strip coordinate from the runtime generator. A strip that
    // would need vertex numbers beyond 16 bits throws common::failure.
    void BuildMesh();
    // Derives the inverse of Transform.
    void UpdateInverseTransform();

    const geometry::Mesh& GetMesh() const { return mesh_; }
    const math::mat4x4& GetInverseTransform() const { return inverseTransform_; }

    std::int32_t Id = 0;
    std::vector<std::int32_t> Patches;
    std::vector<math::vec3> FrontLine;
    std::vector<math::vec3> BackLine;
    float Height = 0.0f;
    float Scale = 1.0f;
    float Speed = 0.0f;
    float Interval = 0.0f;
    float StartTime = 0.0f;
    math::LinearFunc<float> Alpha;
    math::mat4x4 Transform;
    math::box Box;
    boost::intrusive_ptr<render::Texture> Texture;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& ar, unsigned int version) const;
    // Refuses lines of different lengths (common::failure), then builds the mesh.
    template <class Archive>
    void load(Archive& ar, unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()

    math::mat4x4 inverseTransform_;
    geometry::Mesh mesh_;
};

} // namespace map
