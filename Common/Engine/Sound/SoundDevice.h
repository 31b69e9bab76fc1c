#pragma once
#include <AL/alc.h>

#include "Common/BaseComponents/Math/Vector.h"

// The OpenAL device and context of the process. This tool opens neither: both stay null, so
// every OpenAL call runs without a context and plays nothing.
class SoundDevice {
public:
    static SoundDevice& Instance();

    SoundDevice() = default;
    // Destroys the context and closes the device that are held.
    virtual ~SoundDevice();
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    ALCdevice* GetDevice() const { return device_; }
    ALCcontext* GetContext() const { return context_; }
    // Music is made only with both.
    virtual bool HasDeviceAndContext() const { return device_ != nullptr && context_ != nullptr; }

    // The listener's place and axes; OpenAL takes the up vector negated.
    void UpdateListener(const math::vec3& position, const math::vec3& forward,
                        const math::vec3& up);

private:
    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
};
