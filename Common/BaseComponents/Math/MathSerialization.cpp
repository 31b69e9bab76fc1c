// Archive forms of the math records: one serialize per type, items in file order under the
// names the files carry. Instantiated here only, for the game's four archive classes, so no
// other unit pulls in archive templates.
#include "Common/BaseComponents/Math/BaseCamera.h"
#include "Common/BaseComponents/Math/Box.h"
#include "Common/BaseComponents/Math/Color.h"
#include "Common/BaseComponents/Math/Frustrum.h"
#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Vector.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"

#include <boost/serialization/base_object.hpp>
#include <boost/serialization/nvp.hpp>

namespace math {

using boost::serialization::make_nvp;

template <class Archive>
void serialize(Archive& ar, vec2& v, unsigned int) {
    ar& make_nvp("X", v.x);
    ar& make_nvp("Y", v.y);
}

template <class Archive>
void serialize(Archive& ar, vec3& v, unsigned int) {
    ar& make_nvp("X", v.x);
    ar& make_nvp("Y", v.y);
    ar& make_nvp("Z", v.z);
}

template <class Archive>
void serialize(Archive& ar, vec4& v, unsigned int) {
    ar& make_nvp("X", v.x);
    ar& make_nvp("Y", v.y);
    ar& make_nvp("Z", v.z);
    ar& make_nvp("W", v.w);
}

template <class Archive>
void serialize(Archive& ar, color4& c, unsigned int) {
    ar& make_nvp("R", c.r);
    ar& make_nvp("G", c.g);
    ar& make_nvp("B", c.b);
    ar& make_nvp("A", c.a);
}

// The library's fixed-array form: "count" 4 and four "item" rows of "count" 4 and four floats.
template <class Archive>
void serialize(Archive& ar, mat4x4& m, unsigned int) {
    ar& make_nvp("data", m.data);
}

template <class Archive>
void serialize(Archive& ar, box& b, unsigned int) {
    ar& make_nvp("Origin", b.Origin);
    ar& make_nvp("Size", b.Size);
}

// The aspect ratio, planes and corners are rebuilt by the owner.
template <class Archive>
void serialize(Archive& ar, frustrum& f, unsigned int) {
    ar& make_nvp("FovY", f.FovY);
    ar& make_nvp("Height", f.Height);
    ar& make_nvp("ZNear", f.ZNear);
    ar& make_nvp("ZFar", f.ZFar);
}

// The matrices and the changed flag are not stored; the owner rebuilds them after loading.
template <class Archive>
void serialize(Archive& ar, BaseCamera& camera, unsigned int) {
    ar& make_nvp("frustrum", boost::serialization::base_object<frustrum>(camera));
    ar& make_nvp("Eye", camera.Eye);
    ar& make_nvp("Dir", camera.Dir);
    ar& make_nvp("Up", camera.Up);
    ar& make_nvp("Right", camera.Right);
}

template <class Archive>
void serialize(Archive& ar, CameraPosition& position, unsigned int) {
    ar& make_nvp("Eye", position.Eye);
    ar& make_nvp("Dir", position.Dir);
    ar& make_nvp("Up", position.Up);
}

} // namespace math

HV3_INSTANTIATE_FREE_SERIALIZE(math::serialize, math::vec2)
HV3_INSTANTIATE_FREE_SERIALIZE(math::serialize, math::vec3)
HV3_INSTANTIATE_FREE_SERIALIZE(math::serialize, math::vec4)
HV3_INSTANTIATE_FREE_SERIALIZE(math::serialize, math::color4)
HV3_INSTANTIATE_FREE_SERIALIZE(math::serialize, math::mat4x4)
HV3_INSTANTIATE_FREE_SERIALIZE(math::serialize, math::box)
HV3_INSTANTIATE_FREE_SERIALIZE(math::serialize, math::frustrum)
HV3_INSTANTIATE_FREE_SERIALIZE(math::serialize, math::BaseCamera)
HV3_INSTANTIATE_FREE_SERIALIZE(math::serialize, math::CameraPosition)
