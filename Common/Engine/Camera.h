#pragma once
#include <cstdint>

#include <boost/serialization/access.hpp>
#include <boost/serialization/split_member.hpp>

#include "Common/BaseComponents/Math/BaseCamera.h"

namespace render {

struct Viewport;

// The renderer's camera: a base camera that fits its projection to a screen.
//
// Archive form: its base part under "BaseCamera"; loading rebuilds the matrices and the
// frustum.
class Camera : public math::BaseCamera {
public:
    Camera();

    // The focal length in pixels becomes height / tan(FovY / 2) and the aspect ratio
    // width / height; the view is rebuilt.
    virtual void SetScreenSize(std::int32_t width, std::int32_t height);
    // SetScreenSize with the viewport's size.
    virtual void FitViewport(const Viewport& viewport);

    // Pixels per unit of tan(angle) at the screen: height / tan(FovY / 2).
    float GetFocalLength() const { return focalLength_; }

private:
    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()

    float focalLength_ = 0.0f;
};

} // namespace render
