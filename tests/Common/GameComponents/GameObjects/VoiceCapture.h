#pragma once
// The voices queued while a capture lives: the named schemes are known, voices play at full
// volume, and the sound manager's queue is empty at both ends.
#include <string>
#include <vector>

#include "Common/Engine/Sound/SoundManager.h"

namespace object_testing {

class VoiceCapture {
public:
    explicit VoiceCapture(const std::vector<std::wstring>& schemes)
        : sounds_(SoundManager::Instance()) {
        for (const std::wstring& name : schemes) {
            SoundScheme scheme; // no variant is needed to queue a voice
            scheme.name = name;
            sounds_.AddScheme(scheme);
        }
        volume_ = sounds_.GetVolumeFactor(SoundManager::VoiceVolume);
        sounds_.SetVolumeFactor(SoundManager::VoiceVolume, 1.0f);
        sounds_.Reset(SoundManager::ResetScope::Everything);
    }
    ~VoiceCapture() {
        sounds_.Reset(SoundManager::ResetScope::Everything);
        sounds_.SetVolumeFactor(SoundManager::VoiceVolume, volume_);
    }
    VoiceCapture(const VoiceCapture&) = delete;
    VoiceCapture& operator=(const VoiceCapture&) = delete;

    std::vector<SoundRequest> Requests() const { return sounds_.GetPendingRequests(); }
    // The scheme names of the queued voices, in order.
    std::vector<std::wstring> Voices() const {
        std::vector<std::wstring> names;
        for (const SoundRequest& request : Requests())
            names.push_back(sounds_.GetScheme(request.scheme).name);
        return names;
    }

private:
    SoundManager& sounds_;
    float volume_ = 1.0f;
};

} // namespace object_testing
