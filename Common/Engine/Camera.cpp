#include "Common/Engine/Camera.h"

#include <cmath>

#include "Common/Engine/RenderTypes.h"

namespace render {

Camera::Camera() = default;

void Camera::SetScreenSize(std::int32_t width, std::int32_t height) {
    focalLength_ = static_cast<float>(height) / std::tan(FovY * 0.5f);
    if (height != 0) SetAspect(static_cast<float>(width) / static_cast<float>(height));
    Update();
}

void Camera::FitViewport(const Viewport& viewport) {
    SetScreenSize(viewport.Width, viewport.Height);
}

} // namespace render
