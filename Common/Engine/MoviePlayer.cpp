#include "Common/Engine/MoviePlayer.h"

namespace render {

MoviePlayerDS::MoviePlayerDS() = default;

MoviePlayerDS::~MoviePlayerDS() {
    Release();
}

bool MoviePlayerDS::Stop() {
    if (state_ != Running && state_ != Paused) return false;
    state_ = Stopped;
    return true;
}

void MoviePlayerDS::Release() {
    skipped_ = false;
    state_ = NoMovie;
}

void MoviePlayerDS::OnDeviceLost() {
    drawing_ = false;
}

void MoviePlayerDS::OnDeviceReset() {
    drawing_ = true;
}

} // namespace render
