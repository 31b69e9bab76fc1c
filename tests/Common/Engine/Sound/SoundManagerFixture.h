#pragma once
#include <gtest/gtest.h>

#include <AL/alc.h>
#include <boost/intrusive_ptr.hpp>

#include "Common/Engine/Sound/SoundDevice.h"
#include "Common/Engine/Sound/SoundManager.h"
#include "Platform/Win32/Clock.h"
#include "SoundTestSupport.h"

namespace sound_testing {

// The multimedia timer, set by hand.
class ManualClock : public platform::Clock {
public:
    std::int64_t PerformanceCounter() override { return 0; }
    std::int64_t PerformanceFrequency() override { return 1000000000; }
    std::uint32_t TimeGetTime() override { return now; }
    std::uint32_t now = 0;
};

// A device record that says it is open while holding no device: music is made, every
// OpenAL call still runs without a context.
class OpenLookingDevice : public SoundDevice {
public:
    bool HasDeviceAndContext() const override { return true; }
};

// A game object somewhere in the world.
class Emitter : public sound::SoundEmitter {
public:
    explicit Emitter(math::vec3 position = {}) : position_(position) {}
    math::vec3 GetPosition() const override { return position_; }

private:
    math::vec3 position_;
};
using EmitterPtr = boost::intrusive_ptr<Emitter>;

inline SoundSchemeVariant Variant(const std::wstring& file, bool nonPositional = true,
                                  float rangeFactor = 1.0f) {
    SoundSchemeVariant variant;
    variant.fileName = file;
    variant.nonPositional = nonPositional;
    variant.rangeFactor = rangeFactor;
    return variant;
}

inline SoundScheme Scheme(const std::wstring& name, std::vector<SoundSchemeVariant> variants,
                          float gain = 1.0f, float range = 1.0f, bool noBonus = true) {
    SoundScheme scheme;
    scheme.name = name;
    scheme.variants = std::move(variants);
    scheme.gain = gain;
    scheme.range = range;
    scheme.noBonus = noBonus;
    return scheme;
}

// A manager of its own on a device without a context, with a clock and a sound folder.
class SoundManagerTest : public ::testing::Test {
protected:
    SoundManagerTest() { platform::SetClock(&clock_); }
    ~SoundManagerTest() override {
        SoundManager::SetGameTickSource(nullptr);
        platform::SetClock(nullptr);
    }
    void SetUp() override { ASSERT_EQ(alcGetCurrentContext(), nullptr); }

    // Brings the manager's time (taken at every request) to the clock's.
    void At(std::uint32_t milliseconds) {
        clock_.now = milliseconds;
        if (manager_.FindScheme(L"clock") == nullptr) manager_.AddScheme(Scheme(L"clock", {}));
        manager_.PlayAt({}, L"clock"); // no variant: nothing is queued
    }

    ManualClock clock_;
    SoundFolder folder_;
    OpenLookingDevice device_;
    SoundManager manager_{device_};
};

} // namespace sound_testing
