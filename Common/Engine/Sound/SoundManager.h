#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Common/BaseComponents/Math/Random.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/Engine/Sound/Music.h"
#include "Common/Engine/Sound/Sample.h"
#include "Common/Engine/Sound/SoundEmitter.h"
#include "Common/Engine/Sound/SoundScheme.h"
#include "Common/Engine/Sound/SoundStream.h"

class SoundDevice;

// A request waiting to be played, highest priority first.
struct SoundRequest {
    boost::intrusive_ptr<sound::SoundEmitter> object;
    float priority = 0.0f;
    std::size_t scheme = 0; // index in the scheme table
    math::vec3 position;
    bool detached = false;
    bool nonPositional = false;
    std::int32_t tick = 0; // the game clock's tick when it was made
};

// A sound being played for an object and a scheme.
struct ActiveSound {
    boost::intrusive_ptr<sound::SoundEmitter> object;
    std::size_t scheme = 0; // index in the scheme table
    boost::intrusive_ptr<sound::Sample> sample;
    std::uint32_t startTime = 0; // when the sample is due to start (ms); 0 for none
    bool looping = false;
    bool alwaysPlaying = false;
    bool keep = false;               // a stop of its scheme leaves it in place
    bool survivesObjectStop = false; // a stop of all its object's sounds leaves it in place
};

// A decoded sound kept for reuse, by file name.
struct SoundCacheEntry {
    std::wstring fileName;
    std::unique_ptr<sound::SoundStream> stream;
    std::uint32_t lastUse = 0;
};

// The process's sound: requests by scheme name, the sounds they play, the interface sound,
// two music channels and the listener. Every operation takes the main lock (SetListener only
// the listener lock; the listener is read under it from inside the main lock). Errors are
// logged, never thrown.
class SoundManager {
public:
    // Indices of the volume factors.
    enum VolumeFactor : int {
        InterfaceVolume = 0, // interface sounds and, by default, music channel 1
        MusicVolume = 1,     // by default music channel 0
        VoiceVolume = 2,     // voices played at an object's origin, off at 0
    };
    static constexpr std::size_t VolumeFactorCount = 3;
    static constexpr std::size_t MusicChannelCount = 2;
    // A volume index of PlayMusic that takes the channel's own factor.
    static constexpr int ChannelVolume = -1;
    // Decoded sounds stay cached up to this many bytes.
    static constexpr std::uint64_t StreamCacheLimit = 0x2000000;

    enum class Attachment { Attached = 0, Detached = 1 };
    enum class Placement { Positional = 0, NonPositional = 1 };
    enum class InterfaceMode { KeepCurrent = 0, Replace = 1 };
    enum class ResetScope { KeepMusicChannel0 = 0, Everything = 1 };

    // The game clock's current tick, stamped on every request. The clock belongs to the game
    // objects' library, above this one, which provides it at start-up; 0 until then.
    using GameTickSource = std::int32_t (*)();
    static void SetGameTickSource(GameTickSource source);

    static SoundManager& Instance();

    // On the process's sound device.
    SoundManager();
    explicit SoundManager(SoundDevice& device);
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // ---- Requests ----

    // Queues a request for the scheme; the caller holds the main lock (Play takes it).
    void PlaySound(sound::SoundEmitter* object, const math::vec3& position,
                   const std::wstring& schemeName, Attachment attachment, Placement placement);
    void Play(sound::SoundEmitter* object, const math::vec3& position,
              const std::wstring& schemeName, Attachment attachment, Placement placement);
    void PlayAt(const math::vec3& position, const std::wstring& schemeName);
    // At the object's current position; a detached sound does not follow the object.
    void PlayForObject(sound::SoundEmitter* object, const std::wstring& schemeName,
                       Attachment attachment);
    // Without a place (voices); only while the voice volume is above 0.
    void PlayForObjectAtOrigin(sound::SoundEmitter* object, const std::wstring& schemeName);
    void PlayInterface(const std::wstring& schemeName, InterfaceMode mode);
    // Channel 0 or 1; volumeIndex a VolumeFactor or ChannelVolume. Music plays only on an
    // open sound device; channel 1 is prepared, not started.
    void PlayMusic(int channel, const std::wstring& fileName, int volumeIndex);

    void SetListener(const math::vec3& position, const math::vec3& forward, const math::vec3& up);

    void StopScheme(sound::SoundEmitter* object, const std::wstring& schemeName);
    void StopSchemes(sound::SoundEmitter* object, const std::vector<std::wstring>& schemeNames);
    void StopObjectSounds(sound::SoundEmitter* object);
    // Whether the object's sound of the scheme ends within the seconds (true without one).
    bool IsEndingWithin(sound::SoundEmitter* object, const std::wstring& schemeName, float seconds);

    // Releases the interface sound, music channel 1, requests, active sounds, the stream
    // cache and the requesting objects; music channel 0 too for Everything. Schemes stay.
    void Reset(ResetScope scope);

    // ---- Schemes ----

    // The first scheme of exactly that name, or null.
    SoundScheme* FindScheme(const std::wstring& name);
    // Its place in the table, which requests and sounds name schemes by.
    std::optional<std::size_t> FindSchemeIndex(const std::wstring& name) const;
    const SoundScheme& GetScheme(std::size_t index) const;
    // Adds the scheme, or replaces the one of the same name in its place.
    void AddScheme(SoundScheme scheme);
    // Adds the schemes an ini file describes (see ReadSoundSchemes).
    void LoadSchemes(const std::wstring& iniFileName);

    // ---- Samples and streams ----

    // The decoded sound of a file of "Sounds/", from the cache or opened and cached; the
    // cache owns it. A file that cannot be read gives an empty stream.
    sound::SoundStream* GetStream(const std::wstring& fileName);
    // A started sample of a variant drawn at random, gained by the given factor; null while
    // the scheme's interval has not passed since its last play (by the time of the last
    // request) or when it has no variant.
    boost::intrusive_ptr<sound::Sample> CreateSample(SoundScheme& scheme, VolumeFactor factor);
    // Records a sound that a request has started: the hand-off of whatever plays requests.
    void AddActiveSound(ActiveSound sound);

    // ---- State ----

    float GetVolumeFactor(VolumeFactor factor) const;
    void SetVolumeFactor(VolumeFactor factor, float volume);
    // Milliseconds of the last request.
    std::uint32_t GetCurrentTime() const { return currentTime_; }
    math::vec3 GetListenerPosition() const;
    math::RandomGenerator& GetRandom() { return random_; }
    SoundDevice& GetDevice() const { return device_; }
    std::vector<SoundRequest> GetPendingRequests() const;
    std::vector<ActiveSound> GetActiveSounds() const;
    std::size_t GetRequestingObjectCount() const;
    boost::intrusive_ptr<sound::Sample> GetInterfaceSound() const;
    boost::intrusive_ptr<sound::Music> GetMusic(int channel) const;
    std::uint64_t GetStreamCacheSize() const;
    bool IsStreamCached(const std::wstring& fileName) const;

private:
    bool IsStillPlaying(ActiveSound& sound);
    void InsertRequest(SoundRequest request);
    void AddRequestingObject(sound::SoundEmitter* object);
    void EvictStreams();

    SoundDevice& device_;
    math::vec3 listenerPosition_;
    std::array<float, VolumeFactorCount> volumeFactors_{1.0f, 1.0f, 1.0f};
    std::uint32_t currentTime_ = 0;
    // Critical sections are re-entrant: Play holds the main lock while PlaySound runs.
    mutable std::recursive_mutex mainLock_;
    mutable std::recursive_mutex listenerLock_;
    math::RandomGenerator random_{1};
    std::vector<SoundCacheEntry> streamCache_;
    std::uint64_t streamCacheSize_ = 0;
    std::vector<SoundScheme> schemes_;
    std::vector<ActiveSound> activeSounds_;
    std::vector<SoundRequest> pendingRequests_;
    boost::intrusive_ptr<sound::Sample> interfaceSound_;
    std::array<boost::intrusive_ptr<sound::Music>, MusicChannelCount> music_;
    // Sorted by address, each once.
    std::vector<boost::intrusive_ptr<sound::SoundEmitter>> requestingObjects_;
};
