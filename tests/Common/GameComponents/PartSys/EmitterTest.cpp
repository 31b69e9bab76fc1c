// Emitters: construction and clones, the emission schedule, starting, and how one particle is
// made (shape, direction, speed and the terms of its motion).
#include <cmath>
#include <vector>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Random.h"
#include "PartSysTestSupport.h"
#include "Platform/Win32/CRand.h"

namespace partsys_test {
namespace {

using partsys::EmitSegment;
using partsys::Emitter;
using partsys::EmitterPtr;
using partsys::ParticleSystem;
using partsys::ParticleSystemPtr;

// Checks emitters one at a time, with the game clock set by hand so that start times are exact. A
// test fills in an emitter's fields, rebuilds what is derived from them with UpdateAxes or
// BuildEmitSchedule where needed, calls Start to get room for particles, then either asks the
// schedule when the next particle is due or calls EmitParticle and reads the particles back. Tests
// that emit put the emitter in a system first, because the owner's transform takes part in placing
// a particle. The clock is shared by the whole process, so it returns to zero before and after
// each test.
class EmitterTest : public ::testing::Test {
protected:
    void SetUp() override { SetGameTime(0.0f); }
    void TearDown() override { SetGameTime(0.0f); }
};

// Keys are fractions: a key's time is multiplied by the life and its value by the speed. With life
// 2 and speed 10, the key (0.5, 1) becomes a segment starting at 1 s with a rate of 10 per second.
// The schedule is built last because it is derived from the curve, the life and the speed
// together.
EmitterPtr MakeEmitter(const std::vector<std::pair<float, float>>& emitKeys, float life,
                       float speed) {
    EmitterPtr emitter(new Emitter(L"e"));
    math::LinearFunc<float>::Nodes nodes;
    for (const auto& key : emitKeys)
        nodes.emplace_back(key.first, key.second);
    emitter->EmitFunc.SetNodes(nodes);
    emitter->Life = life;
    emitter->EmitSpeed = speed;
    emitter->BuildEmitSchedule();
    return emitter;
}

// A system owning one emitter, so that particles are placed by its transform.
ParticleSystemPtr Own(const EmitterPtr& emitter, const math::mat4x4& transform = math::mat4x4()) {
    // The returned pointer is the only one made here to the system, so the caller holds it for as
    // long as it emits.
    ParticleSystemPtr system(new ParticleSystem());
    system->AddEmitter(emitter);
    system->SetTransform(transform);
    return system;
}

TEST_F(EmitterTest, ADefaultEmitterStartedAtTenHasItsScheduleAtTheFirstParticle) {
    SetGameTime(10.0f);
    Emitter emitter(L"e");
    emitter.Start();
    EXPECT_FLOAT_EQ(10.0f, emitter.GetStartTime());
    EXPECT_FLOAT_EQ(10.0f, emitter.GetCycleStart());
    // Segment times count from the start of the cycle, not on the game clock: the first one starts
    // at 0 although the emitter started at 10. The fields are start time, rate, slope of the rate
    // and kind.
    const std::vector<EmitSegment> schedule = {{0.0f, 5.0f, 0.0f, EmitSegment::ConstantRate},
                                               {1.0f, 0.0f, 0.0f, EmitSegment::NoEmission}};
    EXPECT_EQ(schedule, emitter.GetSchedule());
    EXPECT_EQ(0.0f, emitter.GetNextEmissionTime());
    EXPECT_EQ(0.0f, emitter.GetCountDue());
    EXPECT_EQ(1024, emitter.GetParticles().GetCapacity());
    EXPECT_TRUE(emitter.IsEmitting());
    EXPECT_FALSE(emitter.IsFinished());
    // EmitStart delays the start.
    emitter.EmitStart = 1.5f;
    // A second Start at the same clock time takes the new delay: 10 + 1.5 = 11.5.
    emitter.Start();
    EXPECT_FLOAT_EQ(11.5f, emitter.GetStartTime());
}

// A segment's slope is the change of rate up to the next key divided by the time between them:
// from 0 to 10 over one second gives 10, and back to 0 gives -10. The last key has nothing after
// it, so its entry closes the schedule with NoEmission; that is why the single key of value 1 is
// expected with rate 0.
TEST_F(EmitterTest, TheScheduleHasOneEntryPerKeyOfTheEmitCurve) {
    const float inf = math::MAX_FLOAT;
    struct Case {
        const char* what;
        std::vector<std::pair<float, float>> keys;
        float life, speed;
        std::vector<EmitSegment> schedule;
    };
    const std::vector<Case> cases = {
        {"rise and fall",
         {{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}},
         2.0f,
         10.0f,
         {{0.0f, 0.0f, 10.0f, EmitSegment::LinearRate},
          {1.0f, 10.0f, -10.0f, EmitSegment::LinearRate},
          {2.0f, 0.0f, 0.0f, EmitSegment::NoEmission}}},
        {"a pause between two rates",
         {{0.0f, 1.0f}, {0.25f, 1.0f}, {0.25f, 0.0f}, {0.75f, 0.0f}, {1.0f, 0.0f}},
         4.0f,
         2.0f,
         // Two keys at one time make a segment of no length: it gets no slope.
         {{0.0f, 2.0f, 0.0f, EmitSegment::ConstantRate},
          {1.0f, 2.0f, 0.0f, EmitSegment::ConstantRate},
          {1.0f, 0.0f, 0.0f, EmitSegment::NoEmission},
          {3.0f, 0.0f, 0.0f, EmitSegment::NoEmission},
          {4.0f, 0.0f, 0.0f, EmitSegment::NoEmission}}},
        {"one key", {{0.0f, 1.0f}}, 1.0f, 5.0f, {{0.0f, 0.0f, 0.0f, EmitSegment::NoEmission}}},
        {"no key", {}, 1.0f, 5.0f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const EmitterPtr emitter = MakeEmitter(c.keys, c.life, c.speed);
        EXPECT_EQ(c.schedule, emitter->GetSchedule());
        // In the pause case the rate falls from 2 to 0 between two keys at 1 s; dividing by that
        // zero length would give an infinite slope and spoil every time computed from it.
        for (const EmitSegment& segment : emitter->GetSchedule())
            EXPECT_TRUE(std::isfinite(segment.Slope));
        // Nothing is due from a curve that never emits.
        if (c.schedule.size() <= 1) {
            // Start is what works out the first emission time; MAX_FLOAT stands for never.
            emitter->Start();
            EXPECT_EQ(inf, emitter->GetNextEmissionTime());
        }
    }
}

// The count due is the integral of the rate from the start of the current segment to the given
// time, rounded up. The next emission time is where that integral reaches the count, so on a
// sloping segment it is the root of a quadratic.
TEST_F(EmitterTest, SchedulingFindsTheCountDueAndWhenTheNextParticleIs) {
    const EmitterPtr emitter = MakeEmitter({{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}}, 2.0f, 10.0f);
    emitter->Start();
    // The rising segment: the rate is 10 t, its integral 5 t^2.
    EXPECT_EQ(0.0f, emitter->GetNextEmissionTime());
    emitter->ScheduleNextEmission(0.5f);
    EXPECT_EQ(0u, emitter->GetCurrentSegment());
    EXPECT_EQ(2.0f, emitter->GetCountDue()); // ceil(1.25)
    // Solving 5 t^2 = 2 gives t = 0.632, the moment the second particle is due.
    EXPECT_NEAR(std::sqrt(40.0f) / 10.0f, emitter->GetNextEmissionTime(), 1e-6);
    // The falling segment: its rate 10 - 10 (t - 1).
    emitter->ScheduleNextEmission(1.5f);
    EXPECT_EQ(1u, emitter->GetCurrentSegment());
    // The five particles of the rising segment are not counted: with u = 0.5 s into this segment,
    // 10 u - 5 u^2 = 3.75.
    EXPECT_EQ(4.0f, emitter->GetCountDue()); // ceil(3.75)
    // Here 10 u - 5 u^2 = 4 has the roots 0.553 and 1.447. The smaller one is taken, as the larger
    // lies beyond the one-second segment, and the segment's start at 1 s is added.
    EXPECT_NEAR(1.0f + (10.0f - std::sqrt(20.0f)) / 10.0f, emitter->GetNextEmissionTime(), 1e-6);
    // Past the last key nothing is due.
    emitter->ScheduleNextEmission(2.5f);
    EXPECT_EQ(math::MAX_FLOAT, emitter->GetNextEmissionTime());
}

// With a flat curve the integral is rate times time, so the time of particle n is n / rate: 5 / 4
// = 1.25 s.
TEST_F(EmitterTest, AConstantRateSchedulesEveryParticleAtItsShare) {
    const EmitterPtr emitter = MakeEmitter({{0.0f, 1.0f}, {1.0f, 1.0f}}, 2.0f, 4.0f);
    emitter->Start();
    emitter->ScheduleNextEmission(1.1f);
    EXPECT_EQ(5.0f, emitter->GetCountDue()); // ceil(4.4)
    EXPECT_FLOAT_EQ(1.25f, emitter->GetNextEmissionTime());
}

TEST_F(EmitterTest, AClonesSharesTheTextureAndStartsEmpty) {
    SetGameTime(3.0f);
    const ParticleSystemPtr system = SmokeSystem();
    const EmitterPtr prototype = system->GetEmitter(0);
    // Set on the prototype so that cloning has to deal with a value whose inverse would be
    // infinite.
    prototype->Deceleration = 0.0f;
    const EmitterPtr clone = prototype->Clone();
    EXPECT_EQ(prototype->GetTexture(), clone->GetTexture());
    EXPECT_EQ(prototype->GetSchedule(), clone->GetSchedule());
    EXPECT_EQ(prototype->GetShapeAxisU(), clone->GetShapeAxisU());
    EXPECT_EQ(L"Smoke", clone->Name);
    EXPECT_EQ(system.get(), clone->GetOwner());
    // Room for particles is made by Start, not by cloning, so a prototype and its unstarted clones
    // hold no particle storage.
    EXPECT_EQ(0, clone->GetParticles().GetCapacity());
    // Until Start runs, no emission is scheduled, even though the clone already counts as
    // emitting.
    EXPECT_EQ(math::MAX_FLOAT, clone->GetNextEmissionTime());
    EXPECT_TRUE(clone->IsAlive());
    EXPECT_TRUE(clone->IsEmitting());
    // Drag is kept above zero, with its inverse.
    EXPECT_EQ(math::EPSILON, clone->Deceleration);
    EXPECT_FLOAT_EQ(1.0f / math::EPSILON, clone->GetInverseDeceleration());
    // A never-started clone has no room.
    clone->EmitParticle();
    // Emitting with a capacity of zero must do nothing, not write past the storage.
    EXPECT_EQ(0, clone->GetParticles().GetCount());
}

// The capacity is fixed at Start from MaxParticles. Changing MaxParticles later has no effect
// until the next Start, which keeps the particles if the size is the same and drops them if it
// differs.
TEST_F(EmitterTest, EmittingStopsAtMaxParticlesAndARestartKeepsTheStorageOfTheSameSize) {
    const EmitterPtr emitter(new Emitter(L"e"));
    const ParticleSystemPtr system = Own(emitter);
    emitter->MaxParticles = 3;
    emitter->Start();
    for (int i = 0; i < 5; ++i)
        emitter->EmitParticle();
    // The two calls beyond the capacity are ignored; no older particle is replaced.
    EXPECT_EQ(3, emitter->GetParticles().GetCount());
    emitter->StopEmitting();
    EXPECT_FALSE(emitter->IsEmitting());
    // The emitter was stopped, so this does restart it, and the three particles survive because
    // the capacity is still 3.
    emitter->EnsureStarted();
    EXPECT_TRUE(emitter->IsEmitting());
    EXPECT_EQ(3, emitter->GetParticles().GetCount());
    emitter->EnsureStarted(); // emitting: no restart
    emitter->MaxParticles = 4;
    // Going from 3 to 4 needs new storage, which starts empty.
    emitter->Start();
    EXPECT_EQ(0, emitter->GetParticles().GetCount());
    EXPECT_EQ(4, emitter->GetParticles().GetCapacity());
    // A negative maximum must end up as no room at all, not as a huge size.
    emitter->MaxParticles = -1;
    emitter->Start();
    emitter->EmitParticle();
    EXPECT_EQ(0, emitter->GetParticles().GetCount());
}

// The motion is kept as terms of a closed form, so a position can be computed for any age without
// stepping. With drag time k, the velocity at birth is Drift - Offset / k, here -9.81 + 15.81 = 6
// along Y.
TEST_F(EmitterTest, ADirectedParticleGetsTheTermsOfItsMotion) {
    SetGameTime(2.0f);
    const EmitterPtr emitter(new Emitter(L"e"));
    const ParticleSystemPtr system = Own(emitter);
    // The length of Direction counts: it is not normalized, so the launch speed is 2 * 3 = 6.
    emitter->Direction = math::vec3(0.0f, 2.0f, 0.0f);
    emitter->ParticleSpeed = 3.0f;
    emitter->GravityInfluence = 1.0f;
    emitter->Start();
    emitter->EmitParticle();
    ASSERT_EQ(1, emitter->GetParticles().GetCount());
    const partsys::Particle& p = emitter->GetParticles()[0];
    EXPECT_FLOAT_EQ(2.0f, p.BirthTime);
    EXPECT_FLOAT_EQ(1.0f, p.DragTime);
    EXPECT_FLOAT_EQ(1.0f, p.Life);
    EXPECT_FLOAT_EQ(1.0f, p.Size);
    EXPECT_EQ(0, p.ImageIndex);
    // Drift is the velocity that drag and gravity settle at: gravity times the drag time of 1.
    EXPECT_EQ(math::vec3(0.0f, -9.81f, 0.0f), p.Drift);
    EXPECT_NEAR(0.0f, p.Offset.x, 1e-6);
    EXPECT_NEAR(-15.81f, p.Offset.y, 1e-5);
    EXPECT_NEAR(0.0f, p.Offset.z, 1e-6);
    // The closed form: at birth the particle is where it was made, moving at (0, 6, 0).
    EXPECT_EQ(p.Position, p.PositionAt(0.0f));
    // A forward difference over one millisecond stands in for the velocity at birth. The tolerance
    // below is wide because the speed already changes within the step and the two positions are
    // close together in float.
    const float h = 1e-3f;
    EXPECT_NEAR(6.0f, (p.PositionAt(h).y - p.Position.y) / h, 0.05f);
}

TEST_F(EmitterTest, APointShapeEmitsAtTheCentrePlacedByTheOwner) {
    const EmitterPtr emitter(new Emitter(L"e"));
    math::mat4x4 transform;
    transform.SetTranslation(math::vec3(10.0f, 0.0f, -5.0f));
    const ParticleSystemPtr system = Own(emitter, transform);
    emitter->Center = math::vec3(1.0f, 2.0f, 3.0f);
    // A large size shows that the point shape ignores it.
    emitter->Size = 50.0f;
    emitter->Start();
    for (int i = 0; i < 3; ++i)
        emitter->EmitParticle();
    // The centre (1, 2, 3) moved by (10, 0, -5).
    for (const partsys::Particle& p : emitter->GetParticles())
        EXPECT_EQ(math::vec3(11.0f, 2.0f, -2.0f), p.Position);
}

TEST_F(EmitterTest, EveryShapeEmitsOnOrInsideItself) {
    struct Case {
        int form;
        bool onSurface; // at distance Size from the centre, else at most Size
        bool inPlane;   // in the plane of the shape axes
    };
    // Read with the checks below, form 1 is a line along Orientation, 2 a ring, 3 a disc, 4 the
    // surface of a sphere and 5 its inside.
    const Case cases[] = {
        {1, false, false}, {2, true, true}, {3, false, true}, {4, true, false}, {5, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        const EmitterPtr emitter(new Emitter(L"e"));
        const ParticleSystemPtr system = Own(emitter);
        emitter->Form = c.form;
        emitter->Size = 2.0f;
        emitter->Center = math::vec3(1.0f, 1.0f, 1.0f);
        // Unit length matters: the dot products below are distances only because of it.
        emitter->Orientation = math::Normalized(math::vec3(1.0f, 1.0f, 0.0f));
        // The in-plane axes are derived from Orientation, so they are refreshed after it changes
        // and before anything is emitted.
        emitter->UpdateAxes();
        emitter->MaxParticles = 50;
        emitter->Start();
        for (int i = 0; i < 50; ++i)
            emitter->EmitParticle();
        for (const partsys::Particle& p : emitter->GetParticles()) {
            const math::vec3 offset = p.Position - emitter->Center;
            const float distance = offset.Length();
            // A particle right at the centre is exempt from the surface check.
            if (c.onSurface && distance > 1e-3f) { EXPECT_NEAR(2.0f, distance, 1e-4); }
            EXPECT_LE(distance, 2.0f + 1e-4f);
            if (c.inPlane) { EXPECT_NEAR(0.0f, math::Dot(offset, emitter->Orientation), 1e-4); }
            if (c.form == 1) {
                // The offset is parallel to Orientation exactly when its projection on that axis
                // is as long as the offset itself.
                EXPECT_NEAR(distance, std::fabs(math::Dot(offset, emitter->Orientation)), 1e-4);
            }
        }
    }
}

TEST_F(EmitterTest, DirectionsFollowTheTypeSpreadAndDeviation) {
    // Places and spreads come from the presentation generator. From some states a particle is
    // placed within EPSILON of the axis through the centre, where the spread has no sideways
    // direction to take and the particle leaves slower: the test draws from a state of its own,
    // whatever ran before it.
    math::GetPresentationRandom().SetState(1);
    // The C runtime generator is put in a fixed state too, so the test repeats whatever was drawn
    // earlier.
    platform::crt_srand(1);
    struct Case {
        int type;
        float deviation, spread; // radians
        float minAngle, maxAngle;
    };
    const float pi = math::PI;
    // For type 0 the angle from Direction runs from the deviation to the deviation plus the
    // spread: 0.25 and 0.5 give 0.25 to 0.75. Type 1 may leave at any angle.
    const Case cases[] = {
        {0, 0.0f, 0.0f, 0.0f, 0.0f},
        {0, 0.5f, 0.0f, 0.5f, 0.5f},
        {0, 0.25f, 0.5f, 0.25f, 0.75f},
        {1, 0.0f, 0.0f, 0.0f, pi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type * 100 + c.deviation * 10 + c.spread);
        const EmitterPtr emitter(new Emitter(L"e"));
        const ParticleSystemPtr system = Own(emitter);
        emitter->Type = c.type;
        emitter->Direction = math::vec3(0.0f, 0.0f, 1.0f);
        emitter->EmitDeviation = c.deviation;
        emitter->EmitSpread = c.spread;
        emitter->ParticleSpeed = 2.0f;
        // Form 3 places particles away from the centre, which gives the spread a sideways
        // direction to take.
        emitter->Form = 3;
        emitter->UpdateAxes();
        emitter->MaxParticles = 40;
        emitter->Start();
        for (int i = 0; i < 40; ++i)
            emitter->EmitParticle();
        for (const partsys::Particle& p : emitter->GetParticles()) {
            // Without gravity, the velocity is -Offset / k.
            const math::vec3 velocity = p.Offset * (-1.0f / p.DragTime);
            // Tilting the direction must not change the speed.
            EXPECT_NEAR(2.0f, velocity.Length(), 1e-4);
            // Rounding can push the cosine just past 1, where acos gives NaN; the clamp prevents
            // that.
            const float angle = std::acos(std::clamp(velocity.z / velocity.Length(), -1.0f, 1.0f));
            EXPECT_GE(angle, c.minAngle - 1e-3f);
            EXPECT_LE(angle, c.maxAngle + 1e-3f);
        }
    }
}

// Unknown values of Type and Form are tolerated: the particle is still made, but with no velocity
// and at the origin, not at Center.
TEST_F(EmitterTest, AnotherTypeGivesNoMotionOfItsOwn) {
    const EmitterPtr emitter(new Emitter(L"e"));
    const ParticleSystemPtr system = Own(emitter);
    emitter->Type = 7;
    emitter->Form = 9;
    emitter->Center = math::vec3(1.0f, 1.0f, 1.0f);
    emitter->Start();
    emitter->EmitParticle();
    const partsys::Particle& p = emitter->GetParticles()[0];
    EXPECT_EQ(math::vec3(), p.Offset);
    EXPECT_EQ(math::vec3(), p.Position);
}

TEST_F(EmitterTest, PlaneTypeOneTurnsEachParticleByTheSystemsHeading) {
    const EmitterPtr emitter(new Emitter(L"e"));
    math::mat4x4 transform;
    // A quarter turn about Y: the first row is (0, 0, 1), whose angle in x and z is pi / 2.
    transform(0, 0) = 0.0f;
    // Together with the other three entries this keeps the matrix a pure rotation.
    transform(0, 2) = 1.0f;
    transform(2, 0) = -1.0f;
    transform(2, 2) = 0.0f;
    const ParticleSystemPtr system = Own(emitter, transform);
    emitter->PlaneType = 1;
    emitter->StartAngle = 0.25f;
    emitter->Start();
    emitter->EmitParticle();
    EXPECT_FLOAT_EQ(0.25f + math::PI / 2, emitter->GetParticles()[0].Angle);
    // Other plane types keep the angle.
    emitter->PlaneType = 0;
    // PlaneType is read at each emission, so no restart is needed, and the first particle keeps
    // the angle it was given.
    emitter->EmitParticle();
    EXPECT_FLOAT_EQ(0.25f, emitter->GetParticles()[1].Angle);
}

TEST_F(EmitterTest, ImagesFollowTheTextureType) {
    struct Case {
        int textureType, imageId, minImage, maxImage;
    };
    // Texture type 0 gives image 0. Otherwise images are numbered from 1, so ImageId 3 becomes
    // image 4, and an ImageId of -1 allows 1 to 4.
    const Case cases[] = {{0, 3, 0, 0}, {1, 3, 4, 4}, {2, 0, 1, 1}, {1, -1, 1, 4}};
    for (const Case& c : cases) {
        const EmitterPtr emitter(new Emitter(L"e"));
        const ParticleSystemPtr system = Own(emitter);
        emitter->TextureType = c.textureType;
        emitter->ImageId = c.imageId;
        // Twenty particles give the varying choice several chances to leave its range.
        emitter->MaxParticles = 20;
        emitter->Start();
        for (int i = 0; i < 20; ++i)
            emitter->EmitParticle();
        for (const partsys::Particle& p : emitter->GetParticles()) {
            EXPECT_GE(p.ImageIndex, c.minImage) << c.textureType << " " << c.imageId;
            EXPECT_LE(p.ImageIndex, c.maxImage) << c.textureType << " " << c.imageId;
        }
    }
}

} // namespace
} // namespace partsys_test
