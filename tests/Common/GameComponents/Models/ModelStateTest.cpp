/*
 * Checks how a ModelState plays animations and turns them into bone transforms. SetTrack takes its
 * start time from the game clock, AdvanceAnimation turns the current time into a time within the
 * track and writes each bone's Local from its keys, and UpdateBones multiplies the Locals down the
 * hierarchy into Transform and Inverse. The key cursor of each bone, the start and last times, and
 * the change flags carry over from call to call, so the order of calls matters. The last tests
 * cover how a state is set up, copied and stored.
 */
#include "Common/GameComponents/Models/ModelState.h"

#include <cmath>
#include <sstream>

#include <gtest/gtest.h>

#include "Common/BaseComponents/Archives/XmlIArchive.h"
#include "Common/BaseComponents/Archives/XmlOArchive.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/MathTestHelpers.h"
#include "Common/BaseComponents/Math/Quaternion.h"
#include "Common/GameComponents/GameTimer.h"
#include "Common/GameComponents/Models/Model.h"
#include "ModelTestSupport.h"

namespace {

using math::test::Near;
using models_test::Key;
using models_test::MakeBone;
using models_test::MakeSet;
using models_test::Translation;

// The game time the animations read.
void SetAnimationClock(float seconds) {
    GameTimer::Instance().GetClock().SetTime(seconds);
}

class AnimationTest : public ::testing::Test {
protected:
    // The clock belongs to a shared instance, so it is set to zero before and after each test to
    // keep tests independent.
    void SetUp() override { SetAnimationClock(0.0f); }
    void TearDown() override { SetAnimationClock(0.0f); }

    // Bone 1 of a root carries keys at 0, 1 and 2 moving it up by the time; a second set
    // drives bone 2 with one key. Track 0 runs 2 s.
    static boost::intrusive_ptr<models::Model> MovingModel(bool loop, float trackTime = 2.0f) {
        boost::intrusive_ptr<models::Model> model(new models::Model(L"m"));
        model->RootBone = MakeBone(L"root", 0, math::mat4x4());
        // The default offset of (5, 0, 0) differs from all the keys, so a pose that wrongly
        // included it would show up in x.
        model->RootBone->Childs.push_back(MakeBone(L"arm", 1, Translation(5, 0, 0), true));
        model->RootBone->Childs.push_back(MakeBone(L"hand", 2, math::mat4x4(), true));
        model->BoneCount = 3;
        models::AnimationTrack track;
        track.Name = L"lift";
        track.Loop = loop;
        track.TrackTime = trackTime;
        track.Sets.push_back(MakeSet(1, {Key(0, math::vec3(0, 0, 0)), Key(1, math::vec3(0, 1, 0)),
                                         Key(2, math::vec3(0, 2, 0))}));
        track.Sets.push_back(MakeSet(2, {Key(0, math::vec3(7, 0, 0))}));
        model->Animation.Tracks.push_back(track);
        // Same keys and length under another name, so switching tracks changes only the playback
        // state and not the expected poses.
        models::AnimationTrack other = track;
        other.Name = L"other";
        model->Animation.Tracks.push_back(other);
        return model;
    }

    static float Height(const models::ModelState& state, int bone) {
        // Reads the Local transform, which the keys write. For bone 1 the height equals the track
        // time, so it shows which time the keys were evaluated at.
        return state.Bones[static_cast<std::size_t>(bone)].Local.GetTranslation().y;
    }
};

TEST_F(AnimationTest, TrackTimeAcrossTheEndOfATrack) {
    struct Case {
        const char* what;
        bool loop;
        float trackTime;
        float now;
        float expectedTime;
        float expectedHeight; // of bone 1
        int expectedTrack;
        float expectedStart;
    };
    // With a start of 10 and a length of 2, now = 13 is 3 s in: one length is taken off, giving
    // time 1, and the start moves to 12. At 14.5 two lengths come off, giving 0.5 and a start of
    // 14. Without looping the time stops at 2 and the track ends. A looping track of zero length
    // also ends, at time 0, because there is no length to wrap around.
    const Case cases[] = {
        {"inside", false, 2.0f, 11.0f, 1.0f, 1.0f, 0, 10.0f},
        {"past the end", false, 2.0f, 13.0f, 2.0f, 2.0f, -1, 13.0f},
        {"looping past the end", true, 2.0f, 13.0f, 1.0f, 1.0f, 0, 12.0f},
        {"looping two lengths on", true, 2.0f, 14.5f, 0.5f, 0.5f, 0, 14.0f},
        {"looping, zero length", true, 0.0f, 10.5f, 0.0f, 0.0f, -1, 10.5f},
    };
    for (const Case& c : cases) {
        const auto model = MovingModel(c.loop, c.trackTime);
        models::ModelState state;
        model->InitState(state);
        // Set before SetTrack, which reads it as the start time. It stays at 10 while c.now is
        // passed as an argument, so a track that ends gets a StartTime of 10 from the clock and
        // not c.now.
        SetAnimationClock(10.0f);
        state.SetTrack(0);
        const float time = state.AdvanceAnimation(model->Animation, c.now);
        EXPECT_FLOAT_EQ(time, c.expectedTime) << c.what;
        EXPECT_FLOAT_EQ(Height(state, 1), c.expectedHeight) << c.what;
        EXPECT_EQ(state.Track, c.expectedTrack) << c.what;
        // LastTrack still names the track after it has ended and Track has become -1.
        EXPECT_EQ(state.LastTrack, 0) << c.what;
        // Ending a track restarts the clock at "now" (SetTrack(-1)).
        EXPECT_FLOAT_EQ(state.StartTime, c.expectedTrack == -1 ? 10.0f : c.expectedStart) << c.what;
        EXPECT_TRUE(state.Flags & models::ModelState::BonesChanged) << c.what;
    }
}

TEST_F(AnimationTest, ALoopRestartsTheKeySearchAndTheClockGoingBackChangesNothing) {
    const auto model = MovingModel(true);
    models::ModelState state;
    model->InitState(state);
    SetAnimationClock(10.0f);
    state.SetTrack(0);
    // 1.9 s lies between the keys at 1 and 2, so the cursor rests on key 1.
    EXPECT_FLOAT_EQ(state.AdvanceAnimation(model->Animation, 11.9f), 1.9f);
    EXPECT_EQ(state.Bones[1].KeyCursor, 1);
    // Past the end the search starts again at key 0, so 0.25 into the next loop is found.
    EXPECT_FLOAT_EQ(state.AdvanceAnimation(model->Animation, 12.25f), 0.25f);
    EXPECT_EQ(state.Bones[1].KeyCursor, 0);
    EXPECT_FLOAT_EQ(Height(state, 1), 0.25f);

    // Cleared so that any flag raised by the next call is visible.
    state.Flags = 0;
    // 11 is earlier than the last time of 12.25. The call returns the track time already reached,
    // 12.25 - 12 = 0.25, and leaves the pose, the last time and the flags alone.
    EXPECT_FLOAT_EQ(state.AdvanceAnimation(model->Animation, 11.0f), 0.25f);
    EXPECT_FLOAT_EQ(state.LastTime, 12.25f);
    EXPECT_FLOAT_EQ(Height(state, 1), 0.25f);
    EXPECT_EQ(state.Flags, 0u);

    // Before the start: nothing moves.
    state.SetTrack(1);
    // SetTrack has set LastTime back to 0, so this is not the backward clock again: now = 15 is
    // later than the last call but earlier than the start.
    state.StartTime = 20.0f;
    EXPECT_FLOAT_EQ(state.AdvanceAnimation(model->Animation, 15.0f), 0.0f);
    EXPECT_EQ(state.Flags, 0u);

    // No track, or one outside the tracks: 0 and nothing changes.
    state.Track = 7;
    // Track was written directly, without SetTrack, so AdvanceAnimation has to check the index
    // itself; the model has only tracks 0 and 1.
    EXPECT_FLOAT_EQ(state.AdvanceAnimation(model->Animation, 30.0f), 0.0f);
    EXPECT_EQ(state.Flags, 0u);
}

TEST_F(AnimationTest, KeysAtATime) {
    // The second key moves to (4, 8, 0) and makes a half turn about y, which makes the values in
    // between easy to work out.
    const models::AnimationSet two = MakeSet(
        0, {Key(0, math::vec3(0, 0, 0)), Key(1, math::vec3(4, 8, 0), math::vec4(0, 1, 0, 0))});
    models::AnimationKey key;
    EXPECT_EQ(two.Evaluate(key, 0.25f, 0), 0);
    EXPECT_TRUE(Near(math::vec3(1, 2, 0), key.Position));
    math::vec4 slerped;
    // A quarter of the way through a half turn is 45 degrees. The quaternion holds half of that
    // angle, 22.5 degrees or PI / 8, which is the value checked next.
    math::Slerp(slerped, math::vec4(0, 0, 0, 1), math::vec4(0, 1, 0, 0), 0.25f);
    EXPECT_TRUE(Near(slerped, key.Rotation));
    EXPECT_TRUE(
        Near(math::vec4(0, std::sin(math::PI / 8), 0, std::cos(math::PI / 8)), key.Rotation));

    // Within EPSILON past a key: that key exactly.
    EXPECT_EQ(two.Evaluate(key, 1.0f + math::EPSILON / 2, 0), 1);
    EXPECT_EQ(key.Position, math::vec3(4, 8, 0));
    EXPECT_EQ(key.Rotation, math::vec4(0, 1, 0, 0));

    // Before the first key the first pair extrapolates.
    two.Evaluate(key, -1.0f, 0);
    // Time -1 lies one whole interval before the first key, so the position is -1 times the step
    // of (4, 8, 0). The fraction is not clamped to 0 at this end.
    EXPECT_TRUE(Near(math::vec3(-4, -8, 0), key.Position));

    // Past the last key the search stops there and the last key holds.
    EXPECT_EQ(two.Evaluate(key, 5.0f, 0), 1);
    EXPECT_EQ(key.Position, math::vec3(4, 8, 0));
    // A cursor beyond the keys (left by a longer set of the same bone) is taken back.
    EXPECT_EQ(two.Evaluate(key, 0.5f, 9), 1);
    // Time 0.5 lies between the keys, but the search does not go back from its cursor. So the last
    // key is returned and not the midpoint (2, 4, 0), and a caller that moves back in time must
    // reset the cursor first.
    EXPECT_EQ(key.Position, math::vec3(4, 8, 0));

    const models::AnimationSet one = MakeSet(0, {Key(3, math::vec3(1, 2, 3))});
    // With a single key there is no pair to blend, so any time and even a cursor of 5 give that
    // key and index 0.
    for (float t : {-10.0f, 0.0f, 3.0f, 100.0f}) {
        EXPECT_EQ(one.Evaluate(key, t, 5), 0);
        EXPECT_EQ(key.Position, math::vec3(1, 2, 3)) << t;
    }

    const models::AnimationSet none = MakeSet(0, {});
    // An empty set is not an error: it answers with index 0 and the identity rotation. GetLastKey
    // has nothing to point to and returns null, so callers must test for that.
    EXPECT_EQ(none.Evaluate(key, 1.0f, 3), 0);
    EXPECT_EQ(key.Rotation, math::vec4(0, 0, 0, 1));
    EXPECT_EQ(none.GetLastKey(), nullptr);
    ASSERT_NE(one.GetLastKey(), nullptr);
    EXPECT_EQ(one.GetLastKey()->Time, 3.0f);
}

TEST_F(AnimationTest, SetsWithoutKeysOrBonesAreSkipped) {
    auto model = MovingModel(true);
    // This set comes after the one that moves bone 2 to (7, 0, 0). If it were not skipped, it
    // would overwrite that pose.
    model->Animation.Tracks[0].Sets.push_back(MakeSet(2, {}));
    // The model has three bones, so index 9 must be checked before the state's bones are accessed.
    model->Animation.Tracks[0].Sets.push_back(MakeSet(9, {Key(0, math::vec3(1, 1, 1))}));
    models::ModelState state;
    model->InitState(state);
    state.SetTrack(0);
    // The track started at clock 0 and loops after 2 s, so 2.5 gives a track time of 0.5.
    state.AdvanceAnimation(model->Animation, 2.5f);
    EXPECT_FLOAT_EQ(Height(state, 1), 0.5f);
    EXPECT_EQ(state.Bones[2].Local.GetTranslation(), math::vec3(7, 0, 0));
    // Sets the pose of the last keys directly, whatever the playing time, and has to skip the same
    // two sets.
    model->SetAnimationTrack(state, 0);
    EXPECT_FLOAT_EQ(Height(state, 1), 2.0f);
}

TEST_F(AnimationTest, SetTrackRestartsOnlyForAnotherTrack) {
    const auto model = MovingModel(false);
    models::ModelState state;
    model->InitState(state);
    SetAnimationClock(10.0f);
    state.SetTrack(0);
    state.AdvanceAnimation(model->Animation, 11.5f);
    // 1.5 s into the track lies between the keys at 1 and 2. A cursor other than 0 is needed here
    // for a later reset to be noticed.
    ASSERT_EQ(state.Bones[1].KeyCursor, 1);

    SetAnimationClock(12.0f);
    // Asking for the running track again, even at a later clock time, keeps its start, last time
    // and cursors, so callers can repeat the request without restarting the motion.
    state.SetTrack(0);
    EXPECT_FLOAT_EQ(state.StartTime, 10.0f);
    EXPECT_FLOAT_EQ(state.LastTime, 11.5f);
    EXPECT_EQ(state.Bones[1].KeyCursor, 1);

    // Another track takes its start from the clock, now 12, and clears what belonged to the old
    // one. The cursors must go back to 0, since the key search does not go back.
    state.SetTrack(1);
    EXPECT_FLOAT_EQ(state.StartTime, 12.0f);
    EXPECT_FLOAT_EQ(state.LastTime, 0.0f);
    EXPECT_EQ(state.Bones[1].KeyCursor, 0);
    EXPECT_EQ(state.LastTrack, 1);

    SetAnimationClock(13.0f);
    // -1 stops playback. It counts as a change, so the start time moves to 13, but LastTrack keeps
    // the last real track.
    state.SetTrack(-1);
    EXPECT_EQ(state.Track, -1);
    EXPECT_EQ(state.LastTrack, 1);
    EXPECT_FLOAT_EQ(state.StartTime, 13.0f);
}

TEST_F(AnimationTest, PlayAnimationContinuesFromTheGivenStart) {
    const auto model = MovingModel(true);
    models::ModelState state;
    model->InitState(state);
    SetAnimationClock(20.0f);
    // A restored animation: another track than the running one, started before "now".
    model->PlayAnimation(state, 0, 19.5f);
    EXPECT_EQ(state.Track, 0);
    // The given start wins over the clock value that SetTrack would use. The height above bone 1's
    // rest is then 20 - 19.5 = 0.5.
    EXPECT_FLOAT_EQ(state.StartTime, 19.5f);
    EXPECT_FLOAT_EQ(Height(state, 1), 0.5f);
    // The pose is composed at once; the animation replaces the arm's default transform.
    EXPECT_TRUE(Near(math::vec3(0, 0.5f, 0), state.Bones[1].Transform.GetTranslation()));

    // The running track with a new start.
    model->PlayAnimation(state, 0, 19.0f);
    // SetTrack ignores a request for the track already running, so the new start has to be applied
    // separately. The pose follows at once: 20 - 19 = 1.
    EXPECT_FLOAT_EQ(state.StartTime, 19.0f);
    EXPECT_FLOAT_EQ(Height(state, 1), 1.0f);

    // An index outside the two tracks stops the animation, just as -1 would, and is not remembered
    // as the last track.
    model->PlayAnimation(state, 5, 0.0f);
    EXPECT_EQ(state.Track, -1);
    EXPECT_EQ(state.LastTrack, 0);
}

TEST_F(AnimationTest, TrackPoseAndUpdates) {
    const auto model = MovingModel(false);
    models::ModelState state;
    model->InitState(state);
    // InitState leaves neither of the two lowest flags set, so the flags seen later come from the
    // calls under test.
    EXPECT_EQ(state.Flags & 0x3u, 0u);
    SetAnimationClock(3.0f);
    state.SetTrack(1);
    // Replaces the running track 1 by a fixed pose: Track becomes -1, LastTrack names the track
    // the pose came from, and each cursor goes to its set's last key, here index 2 of three.
    model->SetAnimationTrack(state, 0);
    EXPECT_EQ(state.Track, -1);
    EXPECT_EQ(state.LastTrack, 0);
    EXPECT_EQ(state.Bones[1].KeyCursor, 2);
    EXPECT_FLOAT_EQ(Height(state, 1), 2.0f);
    EXPECT_TRUE(Near(math::vec3(0, 2, 0), state.Bones[1].Transform.GetTranslation()));
    EXPECT_TRUE(state.Flags & models::ModelState::BonesChanged);
    // Composing the bones is what clears BonesChanged. SetAnimationTrack had already composed them
    // but left the flag set.
    model->UpdateBones(state);
    EXPECT_FALSE(state.Flags & models::ModelState::BonesChanged);

    // An index outside the tracks changes nothing.
    model->SetAnimationTrack(state, 2);
    // Neither LastTrack nor the flag that was just cleared may be touched.
    EXPECT_EQ(state.LastTrack, 0);
    EXPECT_FALSE(state.Flags & models::ModelState::BonesChanged);

    state.SetTrack(0);
    // Set by hand so that the check below can show UpdateAnimation clearing it.
    state.Flags |= models::ModelState::InstancesChanged;
    SetAnimationClock(4.0f);
    // The time comes from the game clock: the track started at 3 and it is now 4. The call also
    // composes the bones, so Transform is current without a call to UpdateBones.
    EXPECT_FLOAT_EQ(model->UpdateAnimation(state), 1.0f);
    EXPECT_FALSE(state.Flags & models::ModelState::InstancesChanged);
    EXPECT_TRUE(state.Flags & models::ModelState::BonesChanged);
    EXPECT_TRUE(Near(math::vec3(0, 1, 0), state.Bones[1].Transform.GetTranslation()));
}

TEST(ModelState, BonesComposeDownTheHierarchy) {
    // The three matrices turn about different axes and also move, so multiplying them in a wrong
    // order gives a different result.
    math::mat4x4 parentTransform;
    parentTransform.RotationAxis(math::vec3(0, 0, 1), 0.3f);
    parentTransform.SetTranslation(math::vec3(1, 2, 3));
    math::mat4x4 def;
    def.RotationAxis(math::vec3(1, 0, 0), 0.7f);
    def.SetTranslation(math::vec3(0, 4, 0));
    math::mat4x4 local;
    local.RotationAxis(math::vec3(0, 1, 0), -0.4f);
    local.SetTranslation(math::vec3(2, 0, 0));

    models::Model model(L"m");
    model.RootBone = MakeBone(L"root", 0, parentTransform);
    // Two children with the same default transform, of which only the second is animated, so any
    // difference between them comes from that flag.
    model.RootBone->Childs.push_back(MakeBone(L"still", 1, def));
    model.RootBone->Childs.push_back(MakeBone(L"moving", 2, def, true));
    model.BoneCount = 3;
    models::ModelState state;
    model.InitState(state);
    // A fresh state: animated bones start from their DefTransform, others from the identity.
    EXPECT_EQ(state.Bones[1].Local, math::mat4x4());
    EXPECT_EQ(state.Bones[2].Local, def);
    // The root has no parent, so its default transform is its final one, and InitState has already
    // composed it.
    EXPECT_TRUE(Near(parentTransform, state.Bones[0].Transform));

    state.Bones[1].Local = local;
    state.Bones[2].Local = local;
    // The Locals were written directly and not through an animation, so the change has to be
    // flagged by hand before the update.
    state.Flags |= models::ModelState::BonesChanged;
    model.UpdateBones(state);
    // Vectors are rows, so the bone's own motion comes first, then its default transform, then the
    // parent.
    EXPECT_TRUE(Near(math::Multiply(math::Multiply(local, def), parentTransform),
                     state.Bones[1].Transform));
    // For an animated bone the default transform is left out, because Local already takes its
    // place. Multiplying it in would apply the offset twice.
    EXPECT_TRUE(Near(math::Multiply(local, parentTransform), state.Bones[2].Transform));
    EXPECT_TRUE(
        Near(math::mat4x4(), math::Multiply(state.Bones[1].Transform, state.Bones[1].Inverse)));
}

TEST(ModelState, InitStateKeepsAStateSizedForTheModel) {
    const auto model = models_test::MakeFullModel();
    model->PrepareModel();
    models::ModelState state;
    model->InitState(state);
    ASSERT_EQ(state.Bones.size(), 4u);
    ASSERT_EQ(state.Frames.size(), 3u);
    // Visibility and damage start from the values in the model's frames, not from fixed defaults.
    EXPECT_FALSE(state.Frames[2].Visible);
    EXPECT_FLOAT_EQ(state.Frames[2].Damage, 0.25f);
    EXPECT_EQ(state.DamageZoneFlags, std::vector<std::uint8_t>({1, 1}));
    // The first subset is instanced: the state is not drawn singly.
    EXPECT_EQ(state.Flags, 0u);

    // Changes one thing of each kind before the second InitState. Frames and bones already have
    // the right sizes and keep their values, while the damage zone flags go back to 1 and, of the
    // four flag bits set, only Batched remains.
    state.Frames[0].Visible = false;
    state.Bones[3].Local = Translation(0, 0, 9);
    state.DamageZoneFlags = {0, 0};
    state.Flags = 0xF;
    model->InitState(state);
    EXPECT_FALSE(state.Frames[0].Visible);
    EXPECT_EQ(state.Bones[3].Local, Translation(0, 0, 9));
    EXPECT_EQ(state.DamageZoneFlags, std::vector<std::uint8_t>({1, 1}));
    EXPECT_EQ(state.Flags, models::ModelState::Batched);

    models::ModelState copy;
    copy.LastTime = 5.0f;
    copy.Flags = models::ModelState::DrawnSingly;
    state.Track = 1;
    state.StartTime = 3.0f;
    state.LastTime = 4.0f;
    // The copy starts without bones and takes them from the source, along with the track and start
    // time. LastTime keeps the copy's own 5 instead of the source's 4, and the flags become 0x3
    // rather than the source's.
    copy.Assign(state, *model);
    EXPECT_EQ(copy.Bones[3].Local, Translation(0, 0, 9));
    EXPECT_EQ(copy.Track, 1);
    EXPECT_FLOAT_EQ(copy.StartTime, 3.0f);
    EXPECT_FLOAT_EQ(copy.LastTime, 5.0f);
    EXPECT_EQ(copy.Flags, 0x3u);
}

TEST(ModelState, RecordsOfBoneAndFrameStates) {
    models::ModelState::BoneTransformState bone;
    bone.Local = Translation(1, 2, 3);
    // Transform is changed but Inverse is not updated here, so a correct Inverse after loading
    // must have been computed from Transform.
    bone.Transform.RotationAxis(math::vec3(0, 1, 0), 1.0f);
    bone.Transform.SetTranslation(math::vec3(4, 5, 6));
    bone.KeyCursor = 7;
    models::ModelFrameState frame;
    frame.Visible = false;
    frame.Damage = 0.5f;

    std::ostringstream out;
    {
        // The inner scope destroys the archive before the text is taken, so anything it writes at
        // its end is included.
        poly::XmlOArchive archive(out);
        archive << boost::serialization::make_nvp("Bone", bone);
        archive << boost::serialization::make_nvp("Frame", frame);
    }
    const std::string text = out.str();
    // The order of the fields is part of the format, and a bool is written as 0 or 1.
    EXPECT_LT(text.find("<Local"), text.find("<Transform"));
    EXPECT_NE(text.find("<Visible>0</Visible>\n\t<Damage>0.5</Damage>"), std::string::npos) << text;

    models::ModelState::BoneTransformState loadedBone;
    // Neither the 7 that was saved nor this 3 may survive: loading sets the cursor to 0, so the
    // next key search starts from the first key.
    loadedBone.KeyCursor = 3;
    models::ModelFrameState loadedFrame;
    poly::XmlIArchive archive(text.data(), text.size());
    // Items are read in the order in which they were written, the bone before the frame.
    archive >> boost::serialization::make_nvp("Bone", loadedBone);
    archive >> boost::serialization::make_nvp("Frame", loadedFrame);
    EXPECT_EQ(loadedBone.Local, bone.Local);
    EXPECT_EQ(loadedBone.Transform, bone.Transform);
    EXPECT_TRUE(Near(math::mat4x4(), math::Multiply(bone.Transform, loadedBone.Inverse)));
    EXPECT_EQ(loadedBone.KeyCursor, 0);
    EXPECT_EQ(loadedFrame, frame);
}

} // namespace
