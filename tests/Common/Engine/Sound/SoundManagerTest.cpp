/*
 * Drives a sound manager whose device reports itself open while no OpenAL context exists, so the
 * checks read the manager's own records: pending requests, active sounds, cached streams, music
 * channels and the interface sound. A request names a scheme; it is dropped when the scheme is
 * unknown, out of hearing or already pending for the same object, and is otherwise queued by
 * priority. The manager's time moves with requests and not with the clock, so tests that depend on
 * time go through At first. ActiveSounds adds hand-made records of sounds to the same fixture.
 */
#include "Common/Engine/Sound/SoundManager.h"

#include <cfloat>

#include "SoundManagerFixture.h"

namespace {

using namespace sound_testing;
using Attachment = SoundManager::Attachment;
using Placement = SoundManager::Placement;

TEST_F(SoundManagerTest, AnObjectsSecondRequestOfAPendingSchemeIsDropped) {
    manager_.AddScheme(Scheme(L"engine", {Variant(L"e.wav")}));
    manager_.AddScheme(Scheme(L"horn", {Variant(L"h.wav")}));
    const EmitterPtr tank(new Emitter()), truck(new Emitter());

    manager_.Play(tank.get(), {}, L"engine", Attachment::Attached, Placement::NonPositional);
    // Dropped although position and placement differ from the request before: object and scheme
    // alone decide.
    manager_.Play(tank.get(), {5, 0, 0}, L"engine", Attachment::Attached, Placement::Positional);
    manager_.Play(tank.get(), {}, L"horn", Attachment::Attached, Placement::NonPositional);
    manager_.Play(truck.get(), {}, L"engine", Attachment::Attached, Placement::NonPositional);
    // Requests without an object are never merged.
    manager_.PlayAt({}, L"engine");
    manager_.PlayAt({}, L"engine");

    // Each requesting object is held once, besides the requests holding it.
    EXPECT_EQ(manager_.GetRequestingObjectCount(), 2u);
    // Read before the requests are copied below, because each copy would hold the object once
    // more. The count is made up of tank itself, its requests for engine and horn, and its entry
    // among the requesting objects.
    EXPECT_EQ(tank->GetRefCount(), 1 + 2 + 1);
    const std::vector<SoundRequest> requests = manager_.GetPendingRequests();
    // Engine and horn for tank, engine for truck and the two without an object.
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                            [&](const SoundRequest& r) { return r.object == tank; }),
              2);
}

// A new request goes in front of lower priorities but behind equal ones, so arrivals of 5, 5, 8, 2
// and 8 end up as 8, 8, 5, 5, 2. The distances divide 100 without rounding, so equal priorities
// are truly equal.
TEST_F(SoundManagerTest, RequestsQueueByFallingPriorityEqualOnesInArrivalOrder) {
    // Gain 1 without bonus and range 1: priority 100 / distance.
    manager_.AddScheme(Scheme(L"a", {Variant(L"a.wav")}));
    manager_.PlayAt({20, 0, 0}, L"a");     // 5
    manager_.PlayAt({0, 20, 0}, L"a");     // 5, after the first
    manager_.PlayAt({12.5f, 0, 0}, L"a");  // 8, before both
    manager_.PlayAt({0, 0, 50}, L"a");     // 2, last
    manager_.PlayAt({0, -12.5f, 0}, L"a"); // 8, after the other 8

    const std::vector<SoundRequest> requests = manager_.GetPendingRequests();
    const std::vector<math::vec3> expected = {
        {12.5f, 0, 0}, {0, -12.5f, 0}, {20, 0, 0}, {0, 20, 0}, {0, 0, 50}};
    ASSERT_EQ(requests.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(requests[i].position, expected[i]) << i;
    }
    EXPECT_FLOAT_EQ(requests[0].priority, 8.0f);
    EXPECT_FLOAT_EQ(requests[4].priority, 2.0f);
}

// A positional request gets 100 x range x gain / distance: range 2 and gain 3 at (6, 8, 0), 10
// units away, give 600 / 10 = 60. A non-positional one leaves out gain and distance, so gain 5 and
// range 2 give 2. The bonus raises 20 to 40 in the first kind and 2 to 3 in the second.
TEST_F(SoundManagerTest, PriorityFromRangeGainBonusAndDistance) {
    const struct {
        const char* name;
        float gain;
        float range;
        bool noBonus;
        Placement placement;
        math::vec3 position;
        // With a range of 0 the priority is 0 even at the listener; FLT_MAX is for schemes that do
        // have a range.
        float expected;
    } cases[] = {
        {"positional", 1, 2, true, Placement::Positional, {0, 10, 0}, 20},
        {"with the bonus", 1, 2, false, Placement::Positional, {0, 10, 0}, 40},
        {"scheme gain", 3, 2, true, Placement::Positional, {6, 8, 0}, 60},
        {"non-positional", 5, 2, true, Placement::NonPositional, {0, 10, 0}, 2},
        {"non-positional with the bonus", 5, 2, false, Placement::NonPositional, {}, 3},
        // At the listener's very place: first of all rather than a division by zero.
        {"at the listener", 1, 2, true, Placement::Positional, {}, FLT_MAX},
        {"no range at the listener", 1, 0, true, Placement::Positional, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A manager of its own for each case, so that its queue holds this one request.
        SoundManager manager(device_);
        manager.AddScheme(Scheme(L"s", {Variant(L"s.wav")}, c.gain, c.range, c.noBonus));
        manager.Play(nullptr, c.position, L"s", Attachment::Detached, c.placement);
        const std::vector<SoundRequest> requests = manager.GetPendingRequests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_FLOAT_EQ(requests[0].priority, c.expected);
        EXPECT_EQ(requests[0].nonPositional, c.placement == Placement::NonPositional);
        EXPECT_TRUE(requests[0].detached);
    }
}

TEST_F(SoundManagerTest, TheListenerMovesThePriorityAndTheTickIsStamped) {
    // The tick source is static and so shared by all managers; the fixture's destructor clears it
    // again.
    SoundManager::SetGameTickSource([] { return std::int32_t{4711}; });
    manager_.AddScheme(Scheme(L"a", {Variant(L"a.wav")}));
    manager_.SetListener({100, 0, 0}, {0, 0, 1}, {0, 1, 0});
    EXPECT_EQ(manager_.GetListenerPosition(), (math::vec3{100, 0, 0}));
    // Ten units from the listener, so 100 / 10 = 10. Measured from the origin it would be less
    // than 1.
    manager_.PlayAt({110, 0, 0}, L"a");
    const std::vector<SoundRequest> requests = manager_.GetPendingRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FLOAT_EQ(requests[0].priority, 10.0f);
    EXPECT_EQ(requests[0].tick, 4711);
}

TEST_F(SoundManagerTest, UnknownSchemesAreLoggedAndQueueNothing) {
    LogCapture log;
    const EmitterPtr tank(new Emitter());
    manager_.Play(tank.get(), {}, L"Nope", Attachment::Attached, Placement::Positional);
    manager_.PlayInterface(L"Nope2", SoundManager::InterfaceMode::Replace);
    // Names are compared exactly.
    manager_.AddScheme(Scheme(L"Engine", {Variant(L"e.wav")}));
    manager_.PlayAt({}, L"engine");
    // Play and PlayAt report under the same word, PlaySound, while PlayInterface uses its own
    // name.
    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>{"PlaySound: sound scheme \"Nope\" not found",
                                        "PlayInterface: sound scheme \"Nope2\" not found",
                                        "PlaySound: sound scheme \"engine\" not found"}));
    EXPECT_TRUE(manager_.GetPendingRequests().empty());
    // A failed request leaves no entry for the object either, which would go on holding a
    // reference to it.
    EXPECT_EQ(manager_.GetRequestingObjectCount(), 0u);
}

TEST_F(SoundManagerTest, PositionalRequestsNeedAnAudibleVariant) {
    // Heard within 1 x 200 units of the listener.
    manager_.AddScheme(Scheme(L"far", {Variant(L"f.wav", false)}));
    manager_.PlayAt({0, 0, 199}, L"far");
    // Exactly 200 units is already out of range, so the limit itself is not included.
    manager_.PlayAt({0, 200, 0}, L"far");
    ASSERT_EQ(manager_.GetPendingRequests().size(), 1u);
    EXPECT_EQ(manager_.GetPendingRequests()[0].position, (math::vec3{0, 0, 199}));
}

TEST_F(SoundManagerTest, ForObjectTakesItsPositionAndDetachedRequestsDropIt) {
    manager_.AddScheme(Scheme(L"a", {Variant(L"a.wav")}));
    manager_.AddScheme(Scheme(L"b", {Variant(L"b.wav")}));
    const EmitterPtr tank(new Emitter({3, 4, 0}));
    manager_.PlayForObject(tank.get(), L"a", Attachment::Attached);
    // A detached request goes on without the object: the position is taken from it, but no
    // reference is kept.
    manager_.PlayForObject(tank.get(), L"b", Attachment::Detached);

    const std::vector<SoundRequest> requests = manager_.GetPendingRequests();
    // The two schemes have the same values and the object has one position, so the priorities are
    // equal and the order is that of arrival.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].object, tank);
    EXPECT_EQ(requests[0].position, (math::vec3{3, 4, 0}));
    EXPECT_FALSE(requests[0].detached);
    EXPECT_EQ(requests[1].object, nullptr);
    EXPECT_TRUE(requests[1].detached);
    // The one counted is for scheme a; the detached request adds none.
    EXPECT_EQ(manager_.GetRequestingObjectCount(), 1u);
}

TEST_F(SoundManagerTest, VoicesAtTheOriginOnlyWhileTheVoiceVolumeIsOn) {
    manager_.AddScheme(Scheme(L"germany.yes", {Variant(L"y.wav")}));
    const EmitterPtr tank(new Emitter({3, 4, 0}));
    manager_.SetVolumeFactor(SoundManager::VoiceVolume, 0.0f);
    // At a factor of 0 the request is not queued at all, rather than queued as a silent sound.
    manager_.PlayForObjectAtOrigin(tank.get(), L"germany.yes");
    EXPECT_TRUE(manager_.GetPendingRequests().empty());

    manager_.SetVolumeFactor(SoundManager::VoiceVolume, 0.5f);
    manager_.PlayForObjectAtOrigin(tank.get(), L"germany.yes");
    const std::vector<SoundRequest> requests = manager_.GetPendingRequests();
    ASSERT_EQ(requests.size(), 1u);
    // Unlike a detached request from PlayForObject, this one keeps its object. The position is the
    // origin and not the object's (3, 4, 0).
    EXPECT_EQ(requests[0].object, tank);
    EXPECT_EQ(requests[0].position, math::vec3::ZERO);
    EXPECT_TRUE(requests[0].nonPositional);
    EXPECT_TRUE(requests[0].detached);
}

TEST_F(SoundManagerTest, TheStreamCacheEvictsTheOldestOnceAboveItsLimit) {
    const std::string half(16 * 1024 * 1024, 'h'); // 16 MiB of 8-bit mono
    folder_.Write("a.wav", Wave(1, 8, half));
    folder_.Write("b.wav", Wave(1, 8, half));
    folder_.Write("c.wav", Wave(1, 8, "c"));

    // Cache entries carry the manager's time, so each step goes through At to give its stream a
    // later stamp than the one before.
    At(1);
    manager_.GetStream(L"a.wav");
    At(2);
    manager_.GetStream(L"b.wav");
    // 32 MiB exactly stays.
    EXPECT_EQ(manager_.GetStreamCacheSize(), 0x2000000u);
    EXPECT_TRUE(manager_.IsStreamCached(L"a.wav"));

    // One byte more evicts the least recently used.
    At(3);
    const sound::SoundStream* c = manager_.GetStream(L"c.wav");
    EXPECT_EQ(c->GetSize(), 1u);
    EXPECT_FALSE(manager_.IsStreamCached(L"a.wav"));
    EXPECT_TRUE(manager_.IsStreamCached(L"b.wav"));
    // What is left is b with 0x1000000 bytes and c with 1.
    EXPECT_EQ(manager_.GetStreamCacheSize(), 0x1000001u);
    // The same pointer shows that the stream was not loaded again.
    EXPECT_EQ(manager_.GetStream(L"c.wav"), c); // a hit

    // A use refreshes an entry: b, used now, outlives c.
    At(4);
    manager_.GetStream(L"b.wav");
    At(5);
    // Loading a again brings the total to 0x2000001, one byte over the limit. c was last used at 3
    // and b at 4, so c goes, and the total is back at exactly the limit.
    manager_.GetStream(L"a.wav");
    EXPECT_TRUE(manager_.IsStreamCached(L"b.wav"));
    EXPECT_FALSE(manager_.IsStreamCached(L"c.wav"));
    EXPECT_EQ(manager_.GetStreamCacheSize(), 0x2000000u);
}

TEST_F(SoundManagerTest, StreamsUsedNowAndEmptyStreamsAreNeverEvicted) {
    const std::string half(16 * 1024 * 1024, 'h');
    folder_.Write("a.wav", Wave(1, 8, half));
    folder_.Write("b.wav", Wave(1, 8, half));
    folder_.Write("c.wav", Wave(1, 8, "cc"));
    LogCapture log;
    At(7);
    // A file that cannot be loaded still gets an entry, with an empty stream, and the caller gets
    // that stream instead of null.
    EXPECT_EQ(manager_.GetStream(L"missing.wav")->GetSize(), 0u);
    At(9);
    manager_.GetStream(L"a.wav");
    manager_.GetStream(L"b.wav");
    manager_.GetStream(L"c.wav");
    // Two bytes over the limit, and still nothing goes. a, b and c carry the present time 9, so
    // they count as in use. The missing one is older, from 7, but has no bytes to give back.
    EXPECT_EQ(manager_.GetStreamCacheSize(), 0x2000002u);
    for (const wchar_t* name : {L"missing.wav", L"a.wav", L"b.wav", L"c.wav"})
        EXPECT_TRUE(manager_.IsStreamCached(name)) << name;
}

TEST_F(SoundManagerTest, MusicPlaysChannel0PreparesChannel1AndKeepsTheSameFile) {
    folder_.Write("m0.wav", Wave(2, 16, Counting(400)));
    folder_.Write("m1.ogg", EncodeOgg(2, 22050, 1000));
    manager_.SetVolumeFactor(SoundManager::InterfaceVolume, 0.25f);
    manager_.SetVolumeFactor(SoundManager::MusicVolume, 0.5f);
    // ChannelVolume stands for the channel's own factor: the music volume 0.5 on channel 0 and the
    // interface volume 0.25 on channel 1.
    manager_.PlayMusic(0, L"m0.wav", SoundManager::ChannelVolume);
    manager_.PlayMusic(1, L"m1.ogg", SoundManager::ChannelVolume);

    const auto music0 = manager_.GetMusic(0);
    const auto music1 = manager_.GetMusic(1);
    ASSERT_TRUE(music0 && music1);
    EXPECT_EQ(music0->GetState(), AL_PLAYING);
    EXPECT_EQ(music0->GetVolume(), 0.5f);
    // Music on channel 1 is loaded with its volume set, but PlayMusic does not start it.
    EXPECT_EQ(music1->GetState(), AL_STOPPED);
    EXPECT_EQ(music1->GetVolume(), 0.25f);

    // The file is already on the channel, so the call changes nothing: the object stays, and so
    // does its volume, although another kind of volume is asked for.
    manager_.PlayMusic(0, L"m0.wav", SoundManager::VoiceVolume);
    EXPECT_EQ(manager_.GetMusic(0), music0);
    EXPECT_EQ(music0->GetVolume(), 0.5f);

    // Another file replaces the music; one that cannot be made empties the channel.
    manager_.PlayMusic(1, L"m0.wav", SoundManager::VoiceVolume);
    ASSERT_TRUE(manager_.GetMusic(1));
    EXPECT_NE(manager_.GetMusic(1), music1);
    // The voice factor was not set in this test, so it has its initial value of 1.
    EXPECT_EQ(manager_.GetMusic(1)->GetVolume(), 1.0f);
    LogCapture log;
    manager_.PlayMusic(1, L"gone.ogg", SoundManager::ChannelVolume);
    // Music made from an empty stream throws. The manager does not pass the exception on, and the
    // old music does not stay on the channel.
    EXPECT_EQ(manager_.GetMusic(1), nullptr);
    // Outside the channels: nothing.
    manager_.PlayMusic(2, L"m0.wav", SoundManager::ChannelVolume);
    manager_.PlayMusic(-1, L"m0.wav", SoundManager::ChannelVolume);
    EXPECT_EQ(manager_.GetMusic(2), nullptr);
}

TEST_F(SoundManagerTest, MusicNeedsAnOpenDevice) {
    folder_.Write("m0.wav", Wave(2, 16, Counting(400)));
    // A plain SoundDevice that was not opened, in place of the fixture's device that reports
    // itself open. The file exists, so the device alone is the reason that no music is made.
    SoundDevice closed;
    SoundManager manager(closed);
    manager.PlayMusic(0, L"m0.wav", SoundManager::ChannelVolume);
    EXPECT_EQ(manager.GetMusic(0), nullptr);
}

TEST_F(SoundManagerTest, ResetKeepsMusicChannel0AndTheSchemesUnlessEverythingGoes) {
    folder_.Write("m.wav", Wave(2, 16, Counting(400)));
    folder_.Write("i.wav", Wave(1, 8, "ii"));
    manager_.AddScheme(Scheme(L"click", {Variant(L"i.wav")}));
    manager_.PlayMusic(0, L"m.wav", SoundManager::ChannelVolume);
    manager_.PlayMusic(1, L"m.wav", SoundManager::ChannelVolume);
    const EmitterPtr tank(new Emitter());
    manager_.Play(tank.get(), {}, L"click", Attachment::Attached, Placement::NonPositional);
    manager_.PlayInterface(L"click", SoundManager::InterfaceMode::Replace);
    ActiveSound sound;
    sound.object = tank;
    // Moved in, so that no reference to tank stays behind in the local record. The count of 1
    // after the reset depends on it.
    manager_.AddActiveSound(std::move(sound));
    const auto music0 = manager_.GetMusic(0);
    // Makes sure that there is something to clear; otherwise the checks for null after the reset
    // would prove nothing.
    ASSERT_TRUE(music0 && manager_.GetMusic(1) && manager_.GetInterfaceSound());
    ASSERT_TRUE(manager_.IsStreamCached(L"i.wav"));

    manager_.Reset(SoundManager::ResetScope::KeepMusicChannel0);
    EXPECT_EQ(manager_.GetMusic(0), music0);
    EXPECT_EQ(music0->GetState(), AL_PLAYING);
    EXPECT_EQ(manager_.GetMusic(1), nullptr);
    EXPECT_EQ(manager_.GetInterfaceSound(), nullptr);
    EXPECT_TRUE(manager_.GetPendingRequests().empty());
    EXPECT_TRUE(manager_.GetActiveSounds().empty());
    EXPECT_EQ(manager_.GetRequestingObjectCount(), 0u);
    EXPECT_EQ(manager_.GetStreamCacheSize(), 0u);
    EXPECT_FALSE(manager_.IsStreamCached(L"i.wav"));
    // The pending request, the entry among the requesting objects and the active sound have all
    // let go of the object; the test's own pointer is what remains.
    EXPECT_EQ(tank->GetRefCount(), 1);
    EXPECT_NE(manager_.FindScheme(L"click"), nullptr);

    manager_.Reset(SoundManager::ResetScope::Everything);
    EXPECT_EQ(manager_.GetMusic(0), nullptr);
    // The schemes outlast the full reset as well, so of the things checked here the scope decides
    // about the music on channel 0 alone.
    EXPECT_NE(manager_.FindScheme(L"click"), nullptr);
}

TEST_F(SoundManagerTest, TheInterfaceSoundWaitsForTheSchemesIntervalByTheLastRequestsTime) {
    folder_.Write("i.wav", Wave(1, 8, Counting(10)));
    folder_.Write("j.wav", Wave(1, 8, Counting(20)));
    SoundScheme click = Scheme(L"click", {Variant(L"i.wav")});
    click.minInterval = 100;
    click.volume = 0.5f;
    manager_.AddScheme(click);
    manager_.AddScheme(Scheme(L"beep", {Variant(L"j.wav")}));
    manager_.SetVolumeFactor(SoundManager::InterfaceVolume, 0.75f);

    // Before any request the manager's time is 0: the interval has not passed.
    clock_.now = 5000;
    manager_.PlayInterface(L"click", SoundManager::InterfaceMode::Replace);
    EXPECT_EQ(manager_.GetInterfaceSound(), nullptr);

    // From here the manager's time is 150. The scheme was last played at 0, so 150 of the required
    // 100 milliseconds have passed.
    At(150);
    manager_.PlayInterface(L"click", SoundManager::InterfaceMode::Replace);
    const auto first = manager_.GetInterfaceSound();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetBuffer().frames, 10u);
    // The scheme's own volume becomes the gain factor and the interface volume the gain, so the
    // two are kept apart in the sample.
    EXPECT_EQ(first->GetGainFactor(), 0.5f);
    EXPECT_EQ(first->GetGain(), 0.75f);
    EXPECT_EQ(manager_.FindScheme(L"click")->lastPlayed, 150u);

    // Kept while one is held, unless replaced.
    manager_.PlayInterface(L"beep", SoundManager::InterfaceMode::KeepCurrent);
    // The sound held has no context to play in, and it still blocks the new one: in this mode what
    // counts is that a sound is held, not that it can be heard.
    EXPECT_EQ(manager_.GetInterfaceSound(), first);
    manager_.PlayInterface(L"beep", SoundManager::InterfaceMode::Replace);
    ASSERT_TRUE(manager_.GetInterfaceSound());
    EXPECT_EQ(manager_.GetInterfaceSound()->GetBuffer().frames, 20u);
    // Too soon again: the replacement is no sound at all.
    manager_.PlayInterface(L"click", SoundManager::InterfaceMode::Replace);
    // The time is still 150 and click was last played at 150, so 0 of 100 milliseconds have
    // passed. The beep that was held goes nevertheless, because Replace gives it up even when
    // nothing takes its place.
    EXPECT_EQ(manager_.GetInterfaceSound(), nullptr);
}

// Active sounds of an object, as a request worker would record them.
class ActiveSounds : public SoundManagerTest {
protected:
    ActiveSounds() {
        // 44100 bytes of 8-bit mono are 44100 frames, the number that the test of IsEndingWithin
        // counts with.
        folder_.Write("loop.wav", Wave(1, 8, std::string(44100, 'l')));
        for (const wchar_t* name : {L"idle", L"engine", L"gun", L"death"})
            manager_.AddScheme(Scheme(name, {Variant(L"loop.wav")}));
    }

    // Makes a record of a sound without adding it, so that a test can set flags first. The scheme
    // must be one of the four from the constructor, since the result of the index lookup is used
    // without a check. The sample is loaded but does not run, as there is no context.
    ActiveSound Sound(const EmitterPtr& object, const std::wstring& scheme,
                      bool withSample = true) {
        ActiveSound sound;
        sound.object = object;
        sound.scheme = *manager_.FindSchemeIndex(scheme);
        if (withSample) {
            // The local variable sound does not get in the way of the namespace here: a name
            // before :: is looked up among namespaces and types.
            sound.sample = new sound::Sample();
            sound.sample->Load(manager_.GetStream(L"loop.wav"));
        }
        return sound;
    }

    // Gives the scheme names of the object's active sounds in the manager's order, so a comparison
    // checks both which ones are left and their order.
    std::vector<std::wstring> Remaining(const EmitterPtr& object) {
        std::vector<std::wstring> names;
        for (const ActiveSound& sound : manager_.GetActiveSounds()) {
            if (sound.object == object) names.push_back(manager_.GetScheme(sound.scheme).name);
        }
        return names;
    }

    EmitterPtr tank_{new Emitter()};
    EmitterPtr truck_{new Emitter()};
};

TEST_F(ActiveSounds, StopSchemeEndsALoopAfterItsPassAndRemovesOtherSounds) {
    ActiveSound idle = Sound(tank_, L"idle");
    idle.looping = true;
    idle.sample->SetLooping(true);
    manager_.AddActiveSound(idle);
    ActiveSound engine = Sound(tank_, L"engine");
    engine.looping = true;
    // Set on top of looping, this makes the sound go at once, while idle, which merely loops, may
    // finish its pass.
    engine.alwaysPlaying = true;
    manager_.AddActiveSound(engine);
    manager_.AddActiveSound(Sound(tank_, L"gun"));
    ActiveSound death = Sound(tank_, L"death");
    death.keep = true;
    manager_.AddActiveSound(death);
    manager_.AddActiveSound(Sound(truck_, L"gun"));
    manager_.Play(tank_.get(), {}, L"gun", Attachment::Attached, Placement::NonPositional);

    manager_.StopSchemes(tank_.get(), {L"idle", L"engine", L"gun", L"death"});

    // The loop stays until its pass ends; always-playing and unkept sounds go; kept ones stay.
    EXPECT_EQ(Remaining(tank_), (std::vector<std::wstring>{L"idle", L"death"}));
    EXPECT_EQ(Remaining(truck_), std::vector<std::wstring>{L"gun"});
    // idle was added first and is still there, so it is entry 0.
    EXPECT_FALSE(manager_.GetActiveSounds()[0].looping);
    // The manager's record is a copy, but both point to one sample, so the loop switched off there
    // shows here as well.
    EXPECT_FALSE(idle.sample->IsLooping());
    // A request still waiting for one of the stopped schemes is withdrawn too, or the sound would
    // start after the stop.
    EXPECT_TRUE(manager_.GetPendingRequests().empty());
}

TEST_F(ActiveSounds, StopObjectSoundsSparesSurvivorsAndOtherObjects) {
    manager_.AddActiveSound(Sound(tank_, L"idle"));
    ActiveSound death = Sound(tank_, L"death");
    // This flag alone keeps a sound through StopObjectSounds; idle, without it, is removed.
    death.survivesObjectStop = true;
    manager_.AddActiveSound(death);
    manager_.AddActiveSound(Sound(truck_, L"idle"));
    manager_.Play(tank_.get(), {}, L"gun", Attachment::Attached, Placement::NonPositional);
    manager_.Play(truck_.get(), {}, L"gun", Attachment::Attached, Placement::NonPositional);

    manager_.StopObjectSounds(tank_.get());

    EXPECT_EQ(Remaining(tank_), std::vector<std::wstring>{L"death"});
    EXPECT_EQ(Remaining(truck_), std::vector<std::wstring>{L"idle"});
    const std::vector<SoundRequest> requests = manager_.GetPendingRequests();
    // The waiting request of tank went together with its sounds, and that of truck is untouched.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].object, truck_);
}

TEST_F(ActiveSounds, IsEndingWithinComparesTheSecondsWithTheFramesLeft) {
    manager_.AddActiveSound(Sound(tank_, L"idle")); // 44100 frames
    manager_.AddActiveSound(Sound(tank_, L"engine", false));
    EXPECT_FALSE(manager_.IsEndingWithin(tank_.get(), L"idle", 0.5f));
    // The 44100 frames count for one second, and exactly that much time is not enough: the seconds
    // asked for must be more than what is left. So 0.5 and 1.0 give false and 1.5 gives true.
    EXPECT_FALSE(manager_.IsEndingWithin(tank_.get(), L"idle", 1.0f));
    EXPECT_TRUE(manager_.IsEndingWithin(tank_.get(), L"idle", 1.5f));
    // Nothing to end: without a sample, or without a sound of the scheme.
    EXPECT_TRUE(manager_.IsEndingWithin(tank_.get(), L"engine", 0.0f));
    EXPECT_TRUE(manager_.IsEndingWithin(tank_.get(), L"gun", 0.0f));
    EXPECT_TRUE(manager_.IsEndingWithin(truck_.get(), L"idle", 0.0f));
}

TEST_F(ActiveSounds, ARequestReplacesAFinishedSoundButNotARunningLoop) {
    // Has no sample at all, so it is the looping and alwaysPlaying flags that make it count as
    // running.
    ActiveSound loop = Sound(tank_, L"engine", false);
    loop.looping = true;
    loop.alwaysPlaying = true;
    manager_.AddActiveSound(loop);
    manager_.AddActiveSound(Sound(tank_, L"gun")); // stopped: no context plays it

    manager_.Play(tank_.get(), {}, L"engine", Attachment::Attached, Placement::NonPositional);
    manager_.Play(tank_.get(), {}, L"gun", Attachment::Attached, Placement::NonPositional);

    // The finished gun was taken out when its request came in, and the request waits in its place.
    // The request for engine was dropped because the loop is still there.
    EXPECT_EQ(Remaining(tank_), std::vector<std::wstring>{L"engine"});
    const std::vector<SoundRequest> requests = manager_.GetPendingRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(manager_.GetScheme(requests[0].scheme).name, L"gun");
}

TEST_F(ActiveSounds, AScheduledSoundCountsAsPlayingAndStartsOnceItsTimeHasPassed) {
    ActiveSound later = Sound(tank_, L"gun");
    // Looping matters for the second half. Without a context the sample does not run, and a
    // stopped sound that does not loop would give way to the new request.
    later.looping = true;
    later.startTime = 1000;
    manager_.AddActiveSound(later);

    // The start time must be passed and not just reached: at 1000 the sound is still scheduled,
    // yet it already turns the request away.
    At(1000);
    manager_.Play(tank_.get(), {}, L"gun", Attachment::Attached, Placement::NonPositional);
    ASSERT_EQ(manager_.GetActiveSounds().size(), 1u);
    EXPECT_EQ(manager_.GetActiveSounds()[0].startTime, 1000u);
    EXPECT_TRUE(manager_.GetPendingRequests().empty());

    At(1001);
    manager_.Play(tank_.get(), {}, L"gun", Attachment::Attached, Placement::NonPositional);
    ASSERT_EQ(manager_.GetActiveSounds().size(), 1u);
    // A start time of 0 marks a sound that is no longer waiting. It has been started and goes on
    // blocking requests for its scheme, as the empty queue shows.
    EXPECT_EQ(manager_.GetActiveSounds()[0].startTime, 0u);
    EXPECT_TRUE(manager_.GetPendingRequests().empty());
}

} // namespace
