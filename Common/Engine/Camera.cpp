/*
 * Fits a perspective camera to a screen size and stores it in Boost archives through its base
 * class.
 */
#include "Common/Engine/Camera.h"

#include <cmath>

#include <boost/serialization/base_object.hpp>
#include <boost/serialization/nvp.hpp>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/Engine/RenderTypes.h"

namespace render {

Camera::Camera() = default;

void Camera::SetScreenSize(std::int32_t width, std::int32_t height) {
    // The focal length is in pixels: a height of 600 and a FovY of 90 degrees give 600 / tan(45°)
    // = 600.
    focalLength_ = static_cast<float>(height) / std::tan(FovY * 0.5f);
    // A height of 0 has no aspect ratio, so the old one stays and no division by zero happens.
    if (height != 0) SetAspect(static_cast<float>(width) / static_cast<float>(height));
    Update();
}

void Camera::FitViewport(const Viewport& viewport) {
    SetScreenSize(viewport.Width, viewport.Height);
}

template <class Archive>
void Camera::save(Archive& ar, const unsigned int) const {
    ar << boost::serialization::make_nvp(
        "BaseCamera", boost::serialization::base_object<const math::BaseCamera>(*this));
}

template <class Archive>
void Camera::load(Archive& ar, const unsigned int) {
    ar >> boost::serialization::make_nvp(
              "BaseCamera", boost::serialization::base_object<math::BaseCamera>(*this));
    UpdateProjection();
    Update();
}

} // namespace render

HV3_INSTANTIATE_SAVE_LOAD(render::Camera)
