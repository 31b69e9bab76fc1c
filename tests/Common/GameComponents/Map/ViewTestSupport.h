#pragma once
// Cameras of the view tests over the map folder fixture, whose ground lies at 10 m, and a
// performance counter they drive.
#include <cmath>
#include <cstdint>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/Map/MapCamera.h"
#include "Platform/Win32/Clock.h"

namespace map_test {

// Straight down from height over (x, z), seeing a square of half width half on the ground at
// 10 m.
inline void LookDown(map::MapCamera& camera, float x, float z, float height, float half) {
    camera.SetPerspective(2.0f * std::atan(half / (height - 10.0f)), 1.0f, 200.0f);
    camera.SetView(math::vec3(x, height, z), math::vec3(0, -1, 0), math::vec3(0, 0, 1));
    camera.Update();
}

// The process clock while it lives: a performance counter of a million counts a second that
// moves on by a fixed step at every reading.
class SteppingClock : public platform::Clock {
public:
    explicit SteppingClock(std::int64_t step) : step_(step) { platform::SetClock(this); }
    ~SteppingClock() override { platform::SetClock(nullptr); }
    SteppingClock(const SteppingClock&) = delete;
    SteppingClock& operator=(const SteppingClock&) = delete;
    std::int64_t PerformanceCounter() override { return now_ += step_; }
    std::int64_t PerformanceFrequency() override { return 1000000; }
    std::uint32_t TimeGetTime() override { return static_cast<std::uint32_t>(now_ / 1000); }

private:
    std::int64_t step_;
    std::int64_t now_ = 0;
};

} // namespace map_test
