/*
 * Hands out the process-wide sound device, tears down its OpenAL handles and passes the listener's
 * place and axes to OpenAL.
 */
#include "Common/Engine/Sound/SoundDevice.h"

#include <AL/al.h>

#include "Common/BaseComponents/Common/Singleton.h"

SoundDevice& SoundDevice::Instance() {
    return common::Singleton<SoundDevice>::Instance();
}

SoundDevice::~SoundDevice() {
    // The context goes first: alcCloseDevice fails while the device still has a context.
    if (context_ != nullptr) alcDestroyContext(context_);
    if (device_ != nullptr) alcCloseDevice(device_);
}

void SoundDevice::UpdateListener(const math::vec3& position, const math::vec3& forward,
                                 const math::vec3& up) {
    const ALfloat place[3] = {position.x, position.y, position.z};
    const ALfloat axes[6] = {forward.x, forward.y, forward.z, -up.x, -up.y, -up.z};
    alListenerfv(AL_POSITION, place);
    alListenerfv(AL_ORIENTATION, axes);
}
