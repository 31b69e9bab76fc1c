/*
 * Turns requests for named schemes into a queue ordered by priority, keeps the list of active
 * sounds, and plays interface sounds and music directly. Play locks and calls PlaySound, which
 * stamps the time, works out a priority and inserts the request; started sounds come in through
 * AddActiveSound. Requests and active sounds refer to schemes by index, so the scheme table may
 * replace entries but must not shift them. The time of the last request also serves as the clock
 * for scheme intervals and for the age of cached streams.
 */
#include "Common/Engine/Sound/SoundManager.h"

#include <algorithm>
#include <cfloat>
#include <functional>
#include <utility>

#include <boost/format.hpp>

#include "Common/BaseComponents/Common/Singleton.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/Engine/Sound/SoundDevice.h"
#include "Platform/Win32/Clock.h"

namespace {

// One for the process, not one per manager; PlaySound checks it for null before calling it.
SoundManager::GameTickSource gameTickSource = nullptr;

// Sample frames per second by which a remaining length is measured.
constexpr float FramesPerSecond = 44100.0f;
// A non-positional request's base priority.
constexpr float NonPositionalBase = 2.0f;

// Moves the items that match out of the vector, which is whole again before they are
// destroyed: releasing an object may call back into the manager.
template <class T, class Predicate>
std::vector<T> TakeIf(std::vector<T>& items, Predicate matches) {
    // Stable, so the kept items hold their order, which the priority-sorted requests depend on.
    // With A B C and B matching, the vector becomes A C B and kept points at B.
    const auto kept = std::stable_partition(items.begin(), items.end(),
                                            [&](const T& item) { return !matches(item); });
    // Moved out before the erase, so the erase destroys only emptied items and the references
    // themselves live on in taken.
    std::vector<T> taken(std::make_move_iterator(kept), std::make_move_iterator(items.end()));
    items.erase(kept, items.end());
    return taken;
}

// The first item that matches, moved out the same way.
template <class T, class Predicate>
std::vector<T> TakeFirst(std::vector<T>& items, Predicate matches) {
    std::vector<T> taken;
    const auto found = std::find_if(items.begin(), items.end(), matches);
    if (found != items.end()) {
        taken.push_back(std::move(*found));
        items.erase(found);
    }
    return taken;
}

// Empties a member; what it held is destroyed once the member is empty.
template <class T>
void Drop(T& member) {
    // T{} is null for an intrusive pointer and empty for a vector; for the whole music_ array it
    // nulls both channels.
    T taken = std::exchange(member, T{});
}

} // namespace

void SoundManager::SetGameTickSource(GameTickSource source) {
    gameTickSource = source;
}

SoundManager& SoundManager::Instance() {
    return common::Singleton<SoundManager>::Instance();
}

SoundManager::SoundManager() : SoundManager(SoundDevice::Instance()) {}

SoundManager::SoundManager(SoundDevice& device) : device_(device) {}

SoundManager::~SoundManager() {
    // The members are emptied by hand while all of them are still alive, so a released object that
    // calls back meets a usable manager; the recursive lock lets it in on this thread.
    std::lock_guard<std::recursive_mutex> lock(mainLock_);
    // No request worker runs in this program, so there is no thread to end.
    Drop(requestingObjects_);
    Drop(music_);
    Drop(interfaceSound_);
    Drop(pendingRequests_);
    Drop(activeSounds_);
    Drop(streamCache_);
}

// ---- Requests ----

void SoundManager::PlaySound(sound::SoundEmitter* object, const math::vec3& position,
                             const std::wstring& schemeName, Attachment attachment,
                             Placement placement) {
    // Set before anything else, because IsStillPlaying and PickVariant compare against it. It
    // moves even when the request is then refused.
    currentTime_ = platform::GetClock().TimeGetTime();
    // Below 0 means that no gain has been picked yet; the active-sound branch may fill it, which
    // spares a second draw further down.
    float base = -1.0f;
    if (object != nullptr) {
        // A generic lambda, so that one test serves both SoundRequest and ActiveSound through
        // their object and scheme members.
        const auto sameSound = [&](const auto& item) {
            return item.object == object && schemes_[item.scheme].name == schemeName;
        };
        // One waiting request per object and scheme: a repeat is dropped and the queued one keeps
        // its position and tick. Requests without an object are not compared.
        if (std::any_of(pendingRequests_.begin(), pendingRequests_.end(), sameSound)) return;
        const auto active = std::find_if(activeSounds_.begin(), activeSounds_.end(), sameSound);
        if (active != activeSounds_.end()) {
            // IsStillPlaying comes first because it also acts: it starts a sample whose start time
            // has passed, whether or not the sound loops.
            if (IsStillPlaying(*active) && active->looping) return;
            // A one-shot or finished sound gives way to the new request, but only once a variant
            // has been picked; otherwise the old entry stays in the list.
            base = schemes_[active->scheme].PickVariant(*this, position);
            if (base < 0.0f) return;
            TakeFirst(activeSounds_, sameSound);
        }
    }

    const std::optional<std::size_t> found = FindSchemeIndex(schemeName);
    if (!found) {
        debug::Log(boost::wformat(L"PlaySound: sound scheme \"%s\" not found") % schemeName);
        return;
    }
    SoundScheme& scheme = schemes_[*found];
    const bool nonPositional = placement == Placement::NonPositional;
    if (nonPositional) {
        base = NonPositionalBase;
    } else if (base < 0.0f) {
        // Refused when the scheme's interval has not passed or no drawn variant is audible from
        // the listener's place.
        base = scheme.PickVariant(*this, position);
        if (base < 0.0f) return;
    }
    // Unless the scheme opts out, a gain of 1 becomes 2 and the non-positional base goes from 2 to
    // 3.
    if (!scheme.noBonus) base += 1.0f;

    SoundRequest request;
    request.object = object;
    request.scheme = *found;
    request.position = position;
    request.detached = attachment == Attachment::Detached;
    request.nonPositional = nonPositional;
    request.tick = gameTickSource != nullptr ? gameTickSource() : 0;
    // Non-positional priority is the base alone. A positional one grows with range and falls with
    // distance: range 10 and base 2 at distance 50 give 10 * 2 * 100 / 50 = 40.
    if (nonPositional) {
        request.priority = base;
    } else {
        // A request at the listener's very place outranks every other.
        const float numerator = scheme.range * base * 100.0f;
        // This takes the listener lock inside the main lock. Keep that order: code holding the
        // listener lock must not go on to take the main lock.
        const float distance = (position - GetListenerPosition()).Length();
        // Avoids a division by zero; at distance 0 a numerator that is not positive gives priority
        // 0.
        request.priority = distance > 0.0f    ? numerator / distance
                           : numerator > 0.0f ? FLT_MAX
                                              : 0.0f;
    }
    InsertRequest(std::move(request));
    if (object != nullptr) AddRequestingObject(object);
}

void SoundManager::InsertRequest(SoundRequest request) {
    // Before the first of lower priority: equal priorities keep their arrival order.
    const auto at = std::upper_bound(
        pendingRequests_.begin(), pendingRequests_.end(), request.priority,
        [](float priority, const SoundRequest& other) { return other.priority < priority; });
    // With priorities 40, 20, 20, 3 a new 20 lands just before the 3. The binary search relies on
    // the vector already being sorted from high to low, so requests must enter through here.
    pendingRequests_.insert(at, std::move(request));
}

void SoundManager::AddRequestingObject(sound::SoundEmitter* object) {
    const auto at = std::lower_bound(
        requestingObjects_.begin(), requestingObjects_.end(), object,
        [](const boost::intrusive_ptr<sound::SoundEmitter>& held, sound::SoundEmitter* wanted) {
            // std::less gives a total order over unrelated pointers, which the plain < operator
            // does not promise.
            return std::less<sound::SoundEmitter*>()(held.get(), wanted);
        });
    // lower_bound lands on the object itself if it is already held, so this test keeps entries
    // unique. The insert takes a reference that the manager gives up only in Reset or its
    // destructor.
    if (at == requestingObjects_.end() || at->get() != object)
        requestingObjects_.insert(at, object);
}

// Not a pure query: a sample that is due gets started here and its start time cleared.
bool SoundManager::IsStillPlaying(ActiveSound& sound) {
    if (sound.alwaysPlaying) return true;
    if (!sound.sample) return false;
    // A delayed sound counts as playing while it waits. With a start time of 1500 it starts at the
    // first check where the current time is 1501 or later.
    if (sound.startTime != 0) {
        if (currentTime_ > sound.startTime) {
            sound.startTime = 0;
            sound.sample->Play();
        }
        return true;
    }
    return sound.sample->IsPlaying();
}

void SoundManager::Play(sound::SoundEmitter* object, const math::vec3& position,
                        const std::wstring& schemeName, Attachment attachment,
                        Placement placement) {
    // Keeps the object alive while PlaySound may drop the manager's own reference to it. Declared
    // before the lock, so it is released after the unlock.
    const boost::intrusive_ptr<sound::SoundEmitter> hold(object);
    std::lock_guard<std::recursive_mutex> lock(mainLock_);
    PlaySound(object, position, schemeName, attachment, placement);
}

void SoundManager::PlayAt(const math::vec3& position, const std::wstring& schemeName) {
    // With no object, PlaySound skips its duplicate check, so each call can queue a request of its
    // own.
    Play(nullptr, position, schemeName, Attachment::Detached, Placement::Positional);
}

void SoundManager::PlayForObject(sound::SoundEmitter* object, const std::wstring& schemeName,
                                 Attachment attachment) {
    if (object == nullptr) return;
    const boost::intrusive_ptr<sound::SoundEmitter> hold(object);
    // A detached sound is queued without its object, so a later stop for that object does not find
    // it and repeats are not merged.
    Play(attachment == Attachment::Detached ? nullptr : object, object->GetPosition(), schemeName,
         attachment, Placement::Positional);
}

void SoundManager::PlayForObjectAtOrigin(sound::SoundEmitter* object,
                                         const std::wstring& schemeName) {
    // At volume 0 nothing is queued and the time of the last request does not move.
    if (GetVolumeFactor(VoiceVolume) > 0.0f) {
        // The object is passed on although the request is detached, so the voice can still be
        // stopped through it. The priority of a non-positional request does not use the position.
        Play(object, math::vec3::ZERO, schemeName, Attachment::Detached, Placement::NonPositional);
    }
}

void SoundManager::PlayInterface(const std::wstring& schemeName, InterfaceMode mode) {
    std::lock_guard<std::recursive_mutex> lock(mainLock_);
    if (mode != InterfaceMode::Replace && interfaceSound_) return;
    SoundScheme* scheme = FindScheme(schemeName);
    if (scheme == nullptr) {
        debug::Log(boost::wformat(L"PlayInterface: sound scheme \"%s\" not found") % schemeName);
        return;
    }
    // The new sample is made and started before the old one is let go. A null result, from a
    // scheme without variants or within its interval, still replaces the old sound and leaves the
    // slot empty.
    boost::intrusive_ptr<sound::Sample> sample = CreateSample(*scheme, InterfaceVolume);
    Drop(interfaceSound_);
    interfaceSound_ = std::move(sample);
}

void SoundManager::PlayMusic(int channel, const std::wstring& fileName, int volumeIndex) {
    std::lock_guard<std::recursive_mutex> lock(mainLock_);
    // Without a device and context no Music is made and both channels keep what they hold.
    if (!device_.HasDeviceAndContext()) return;
    if (channel < 0 || channel >= static_cast<int>(MusicChannelCount)) return;
    boost::intrusive_ptr<sound::Music>& slot = music_[static_cast<std::size_t>(channel)];
    // Asking again for the file a channel already holds neither restarts it nor changes its
    // volume.
    if (slot && slot->GetFileName() == fileName) return;
    try {
        const boost::intrusive_ptr<sound::Music> music(new sound::Music(fileName));
        // An index outside the factors takes the channel's own, as the default does.
        const bool ownIndex = volumeIndex >= 0 && volumeIndex < static_cast<int>(VolumeFactorCount);
        // ChannelVolume, -1, lies outside the factors: on channel 0 it gives factor 1, on channel
        // 1 factor 0.
        const int factor = ownIndex ? volumeIndex : channel == 0 ? MusicVolume : InterfaceVolume;
        music->SetVolume(volumeFactors_[static_cast<std::size_t>(factor)]);
        if (channel == 0) music->Play();
        // The old music is dropped only after the new one has been made, given its volume and, on
        // channel 0, started.
        Drop(slot);
        slot = music;
    } catch (...) {
        // Music that cannot be made leaves the channel silent; the stream logged why.
        Drop(slot);
    }
}

void SoundManager::SetListener(const math::vec3& position, const math::vec3& forward,
                               const math::vec3& up) {
    {
        // The lock covers just the stored position and ends before the device call, so a request
        // reading the position does not wait for OpenAL.
        std::lock_guard<std::recursive_mutex> lock(listenerLock_);
        listenerPosition_ = position;
    }
    device_.UpdateListener(position, forward, up);
}

void SoundManager::StopScheme(sound::SoundEmitter* object, const std::wstring& schemeName) {
    std::lock_guard<std::recursive_mutex> lock(mainLock_);
    const auto sameSound = [&](const auto& item) {
        return item.object == object && schemes_[item.scheme].name == schemeName;
    };
    // The waiting request goes too, or it could still start after the stop. The result lives until
    // the function returns, so releasing its object cannot disturb the steps below.
    const auto request = TakeFirst(pendingRequests_, sameSound);
    const auto active = std::find_if(activeSounds_.begin(), activeSounds_.end(), sameSound);
    if (active == activeSounds_.end()) return;
    // An ordinary loop is left to run out, a sound marked keep stays, and the rest are removed at
    // once. A second stop of the same loop finds looping already off and so removes it, unless
    // keep is set.
    if (active->sample && active->looping && !active->alwaysPlaying) {
        // A looping sound ends at the end of its current pass.
        active->looping = false;
        active->sample->SetLooping(false);
        active->sample->NotifyStop(schemes_[active->scheme].softStop ? 1 : 0);
    } else if (!active->keep) {
        const auto stopped = TakeFirst(activeSounds_, sameSound);
    }
}

void SoundManager::StopSchemes(sound::SoundEmitter* object,
                               const std::vector<std::wstring>& schemeNames) {
    std::lock_guard<std::recursive_mutex> lock(mainLock_);
    // StopScheme locks again, which the recursive mutex allows; the outer lock makes the whole
    // list one step for other threads.
    for (const std::wstring& name : schemeNames)
        StopScheme(object, name);
}

void SoundManager::StopObjectSounds(sound::SoundEmitter* object) {
    std::lock_guard<std::recursive_mutex> lock(mainLock_);
    // Harsher than StopScheme: loops are cut off at once and keep is not consulted. Both results
    // are held until the end, so objects are released after both lists are done. A null object
    // matches what was queued or played without one.
    const auto stopped = TakeIf(activeSounds_, [&](const ActiveSound& sound) {
        return sound.object == object && !sound.survivesObjectStop;
    });
    const auto requests = TakeIf(
        pendingRequests_, [&](const SoundRequest& request) { return request.object == object; });
}

bool SoundManager::IsEndingWithin(sound::SoundEmitter* object, const std::wstring& schemeName,
                                  float seconds) {
    std::lock_guard<std::recursive_mutex> lock(mainLock_);
    const auto active =
        std::find_if(activeSounds_.begin(), activeSounds_.end(), [&](const ActiveSound& sound) {
            return sound.object == object && schemes_[sound.scheme].name == schemeName;
        });
    // A missing sound, or one without a sample, counts as already ended.
    if (active == activeSounds_.end() || !active->sample) return true;
    // Half a second is 22050 frames, so 20000 frames left give true and 30000 give false.
    return seconds * FramesPerSecond > static_cast<float>(active->sample->GetRemainingFrames());
}

void SoundManager::Reset(ResetScope scope) {
    std::lock_guard<std::recursive_mutex> lock(mainLock_);
    Drop(interfaceSound_);
    Drop(music_[1]);
    Drop(activeSounds_);
    Drop(pendingRequests_);
    // Stream pointers obtained from GetStream are dead from here on.
    Drop(streamCache_);
    // Must be cleared together with the cache: GetStream adds to this sum and EvictStreams
    // subtracts from it.
    streamCacheSize_ = 0;
    Drop(requestingObjects_);
    // No request worker runs in this program, so there is no thread to end.
    if (scope == ResetScope::Everything) Drop(music_[0]);
}

// ---- Schemes ----

std::optional<std::size_t> SoundManager::FindSchemeIndex(const std::wstring& name) const {
    std::lock_guard<std::recursive_mutex> lock(mainLock_);
    // A linear search that respects letter case, unlike the keys inside an ini section.
    for (std::size_t i = 0; i < schemes_.size(); ++i) {
        if (schemes_[i].name == name) return i;
    }
    return std::nullopt;
}

const SoundScheme& SoundManager::GetScheme(std::size_t index) const {
    std::lock_guard<std::recursive_mutex> lock(mainLock_);
    // An index beyond the table throws std::out_of_range. The reference may go stale once
    // AddScheme grows the table.
    return schemes_.at(index);
}

SoundScheme* SoundManager::FindScheme(const std::wstring& name) {
    std::lock_guard<std::recursive_mutex> lock(mainLock_);
    const std::optional<std::size_t> index = FindSchemeIndex(name);
    // Points into the scheme table, so it must not be kept across an AddScheme that may make the
    // table grow.
    return index ? &schemes_[*index] : nullptr;
}

// Replacing overwrites the whole entry, so the last play time and current variant also come from
// the new scheme.
void SoundManager::AddScheme(SoundScheme scheme) {
    std::lock_guard<std::recursive_mutex> lock(mainLock_);
    // Requests and sounds name schemes by index, so a scheme keeps its place.
    if (const std::optional<std::size_t> index = FindSchemeIndex(scheme.name))
        schemes_[*index] = std::move(scheme);
    else
        schemes_.push_back(std::move(scheme));
}

void SoundManager::LoadSchemes(const std::wstring& iniFileName) {
    std::lock_guard<std::recursive_mutex> lock(mainLock_);
    // Sections with unreadable values have already been left out, so one bad scheme does not hold
    // back the others.
    for (SoundScheme& scheme : ReadSoundSchemes(iniFileName))
        AddScheme(std::move(scheme));
}

// ---- Samples and streams ----

sound::SoundStream* SoundManager::GetStream(const std::wstring& fileName) {
    std::lock_guard<std::recursive_mutex> lock(mainLock_);
    for (SoundCacheEntry& entry : streamCache_) {
        if (entry.fileName == fileName) {
            entry.lastUse = currentTime_;
            return entry.stream.get();
        }
    }
    // An unreadable file's empty stream is cached as well, so the file is not opened again until
    // Reset clears the cache.
    std::unique_ptr<sound::SoundStream> stream =
        sound::CreateSoundStream(fileName, sound::SoundStream::Decoding::Whole);
    // Taken before the entry becomes the owner; the stream itself stays put on the heap when the
    // vector grows.
    sound::SoundStream* opened = stream.get();
    streamCacheSize_ += opened->GetSize();
    streamCache_.push_back(SoundCacheEntry{fileName, std::move(stream), currentTime_});
    EvictStreams();
    return opened;
}

void SoundManager::EvictStreams() {
    // Least recently used first; what was used at the current time (the new stream
    // included) and empty streams stay.
    while (streamCacheSize_ > StreamCacheLimit) {
        auto oldest = streamCache_.end();
        for (auto entry = streamCache_.begin(); entry != streamCache_.end(); ++entry) {
            // Empty streams are passed over because removing them frees nothing. Example:
            // 20,000,000 bytes last used at 100, 10,000,000 at 200 and a new 8,000,000 at 300
            // exceed the 33,554,432 limit; the first entry goes, 18,000,000 remain and the loop
            // ends.
            if (entry->lastUse < currentTime_ && entry->stream->GetSize() != 0 &&
                (oldest == streamCache_.end() || entry->lastUse < oldest->lastUse)) {
                oldest = entry;
            }
        }
        // Nothing may be removed, so the cache stays above its limit for now; without this exit
        // the erase below would be given end().
        if (oldest == streamCache_.end()) return;
        streamCacheSize_ -= oldest->stream->GetSize();
        streamCache_.erase(oldest);
    }
}

boost::intrusive_ptr<sound::Sample> SoundManager::CreateSample(SoundScheme& scheme,
                                                               VolumeFactor factor) {
    std::lock_guard<std::recursive_mutex> lock(mainLock_);
    // With an interval of 500 and a last play at 1000, the scheme is refused until the current
    // time reaches 1500.
    if (scheme.variants.empty() ||
        scheme.minInterval > static_cast<float>(currentTime_ - scheme.lastPlayed)) {
        return nullptr;
    }
    const int count = static_cast<int>(scheme.variants.size());
    // Unlike PickVariant, this draws from all variants, may repeat the last one and does not test
    // whether it is audible.
    const SoundSchemeVariant& variant =
        scheme.variants[static_cast<std::size_t>(random_.Next(count))];
    boost::intrusive_ptr<sound::Sample> sample(new sound::Sample());
    // The order matters: Load makes the source, SetGainFactor only stores its value, and SetGain
    // then applies the product. A scheme volume of 0.5 and a factor of 0.8 give 0.4.
    sample->Load(GetStream(variant.fileName));
    sample->SetGainFactor(scheme.volume);
    sample->SetGain(GetVolumeFactor(factor));
    sample->Play();
    // PickVariant reads the same field, so a play here also holds back positional requests for the
    // scheme.
    scheme.lastPlayed = currentTime_;
    return sample;
}

void SoundManager::AddActiveSound(ActiveSound sound) {
    std::lock_guard<std::recursive_mutex> lock(mainLock_);
    // The scheme index must be valid, since later searches use it on the table without a range
    // check.
    activeSounds_.push_back(std::move(sound));
}

// ---- State ----

float SoundManager::GetVolumeFactor(VolumeFactor factor) const {
    std::lock_guard<std::recursive_mutex> lock(mainLock_);
    return volumeFactors_[static_cast<std::size_t>(factor)];
}

void SoundManager::SetVolumeFactor(VolumeFactor factor, float volume) {
    std::lock_guard<std::recursive_mutex> lock(mainLock_);
    // Only stored: samples and music made earlier keep the volume they were given.
    volumeFactors_[static_cast<std::size_t>(factor)] = volume;
}

math::vec3 SoundManager::GetListenerPosition() const {
    std::lock_guard<std::recursive_mutex> lock(listenerLock_);
    return listenerPosition_;
}

std::vector<SoundRequest> SoundManager::GetPendingRequests() const {
    std::lock_guard<std::recursive_mutex> lock(mainLock_);
    // A copy whose pointers hold references, so the objects in it stay alive as long as the caller
    // keeps it.
    return pendingRequests_;
}

std::vector<ActiveSound> SoundManager::GetActiveSounds() const {
    std::lock_guard<std::recursive_mutex> lock(mainLock_);
    return activeSounds_;
}

std::size_t SoundManager::GetRequestingObjectCount() const {
    std::lock_guard<std::recursive_mutex> lock(mainLock_);
    return requestingObjects_.size();
}

boost::intrusive_ptr<sound::Sample> SoundManager::GetInterfaceSound() const {
    std::lock_guard<std::recursive_mutex> lock(mainLock_);
    return interfaceSound_;
}

boost::intrusive_ptr<sound::Music> SoundManager::GetMusic(int channel) const {
    std::lock_guard<std::recursive_mutex> lock(mainLock_);
    if (channel < 0 || channel >= static_cast<int>(MusicChannelCount)) return nullptr;
    return music_[static_cast<std::size_t>(channel)];
}

std::uint64_t SoundManager::GetStreamCacheSize() const {
    std::lock_guard<std::recursive_mutex> lock(mainLock_);
    return streamCacheSize_;
}

bool SoundManager::IsStreamCached(const std::wstring& fileName) const {
    std::lock_guard<std::recursive_mutex> lock(mainLock_);
    // Does not touch lastUse, so asking does not protect an entry from eviction.
    return std::any_of(streamCache_.begin(), streamCache_.end(),
                       [&](const SoundCacheEntry& entry) { return entry.fileName == fileName; });
}
