/*
 * Rocks, jumps and drives hulls by hand and compares what is drawn with values worked out in the
 * test. One fixture writes the rock's fields and the game clock, asks for an interpolated
 * transform and reads the drawn up vector back; the cargo test does the same through the explosion
 * countdown. The other fixture moves a tank step by step and counts the particles in its track
 * systems, where one particle is one mark. Low detail is not switched off again within a test, so
 * its checks come last.
 */
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Common/BaseComponents/Debug/LogCapture.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/GameObjects/Descs/TankDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/PartSys/Emitter.h"
#include "Common/GameComponents/PartSys/PartSysArchiveTypes.h"
#include "Common/GameComponents/PartSys/ParticleSystem.h"
#include "Common/GameComponents/PartSys/ParticleSystemFile.h"
#include "HullWorld.h"

#include <gtest/gtest.h>

// How tanks and vehicles are drawn between ticks: the hull rock, a damped sway over 15 ticks
// (1.5 s) about the hull's side axis or a firing gun's; the jump of an exploded vehicle's
// cargo over its four ticks; the tank's track marks, one per track and step of more than the
// square root of 0.15.
namespace {

namespace rf = objects::render_flags;
namespace of = objects::object_flags;

class HullAnimation : public hull_testing::HullWorld {
protected:
    // Ticks last a tenth of a second, so a rock started at tick 10 starts at 1.0 s on the game
    // clock.
    static constexpr std::int32_t kStart = 10;

    // The hull at the tick with a rock started at kStart, drawn at the game time.
    void DrawAt(objects::Unit& unit, std::int32_t tick, float seconds, std::int32_t locator = -1) {
        // Tick and clock are set apart: the tick decides whether the rock still runs, the clock
        // where in its sway it is.
        SetTick(unit, tick);
        unit.Rocking.Tick = kStart;
        unit.Rocking.Locator = locator;
        unit.Rocking.Amplitude = kRockPower;
        GameTimer::Instance().GetClock().SetTime(seconds);
        // Cleared before each draw, or a flag left by the previous case could pass for this one's
        // result.
        unit.RenderFlags &= ~rf::kApplied;
        unit.InterpolateRenderTransform(0.5f);
    }
    // The sway after e seconds of a rock.
    static float RockAngle(float e) {
        // The first sine is the envelope, falling from 1 at the start to 0 at 1.5 s; the second is
        // one full sway a second. The result is in radians.
        return std::sin(math::HALF_PI * (1.5f - e) / 1.5f) * std::sin(math::TWO_PI * e) *
               kRockPower;
    }
    // The angle between up and the vertical, without a sign. The cap at 1 matters because rounding
    // can push the dot product just past it, where acos gives NaN.
    static float Tilt(const math::vec3& up) {
        return std::acos(std::min(1.0f, math::Dot(math::Normalized(up), math::vec3::UNIT_Y)));
    }
};

TEST_F(HullAnimation, ARockSwaysTheDrawnHullAndDiesOutAfterFifteenTicks) {
    struct Case {
        const char* what;
        std::int32_t tick;
        float elapsed;
        bool rocking;
    };
    // At 0 s, 1.5 s and in the last case the sway is zero in any event, so there the applied flag
    // is what tells a running rock from a finished one. The two cases between have a real tilt: at
    // 0.125 s it is 0.991 * 0.707 * kRockPower.
    const Case cases[] = {
        {"at its start", kStart, 0.0f, true},
        {"an eighth of a second in", kStart + 1, 0.125f, true},
        {"a quarter of a second in", kStart + 2, 0.25f, true},
        {"after 1.5 s", kStart + 14, 1.5f, true},
        {"over at start + 15", kStart + 15, 1.0f, false},
    };
    for (const bool tank : {true, false}) {
        auto unit = Hull(tank, CellPoint(2, 2));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(tank ? "tank: " : "vehicle: ") + c.what);
            DrawAt(*unit, c.tick, static_cast<float>(kStart) * 0.1f + c.elapsed);
            const math::vec3 up = DrawnUp(*unit);
            EXPECT_NEAR(Tilt(up), c.rocking ? std::fabs(RockAngle(c.elapsed)) : 0.0f, 1e-4f);
            EXPECT_NEAR(up.z, 0.0f, 1e-6f) << "about the hull's side axis";
            EXPECT_EQ((unit->RenderFlags & rf::kApplied) != 0, c.rocking);
        }
        Remove(unit);
    }
    // Pins the helper formula to a literal, so a mistake shared by helper and game would show: sin
    // 75° = 0.9659, times sin 90° = 1, times a rock power of 0.3, gives 0.2898.
    EXPECT_NEAR(RockAngle(0.25f), 0.2898f, 1e-4f);
}

TEST_F(HullAnimation, AGunsRockSwaysAboutTheGunsAxisAndLowDetailDrawsTheStateOnly) {
    auto tank = Hull(true, CellPoint(2, 2));
    // The gun's locator turned a quarter about the vertical: its side axis is the hull's
    // length.
    tank->GetModel().GetModel()->Locators[kGunLocator].Transform.RotationAxis(math::vec3::UNIT_Y,
                                                                              math::HALF_PI);
    DrawAt(*tank, kStart + 2, static_cast<float>(kStart) * 0.1f + 0.25f, kGunLocator);
    math::vec3 up = DrawnUp(*tank);
    EXPECT_NEAR(Tilt(up), RockAngle(0.25f), 1e-4f);
    // The rock about the hull's side axis kept z at zero; about the gun's turned axis the lean
    // goes into z and x stays at zero instead.
    EXPECT_NEAR(up.x, 0.0f, 1e-6f);

    SetLowDetail();
    // The same moment as above, where the sway is at 0.2898, so a level hull here can come from
    // low detail alone.
    DrawAt(*tank, kStart + 2, static_cast<float>(kStart) * 0.1f + 0.25f);
    up = DrawnUp(*tank);
    EXPECT_NEAR(Tilt(up), 0.0f, 1e-6f);
    EXPECT_FALSE(tank->RenderFlags & rf::kApplied);
    EXPECT_EQ(tank->GetRenderTransform().GetTranslation(), CellPoint(2, 2));
}

TEST_F(HullAnimation, AnExplodedCargoLiftsTheVehicleAndDropsItOverFourTicks) {
    auto vehicle = Hull(false, CellPoint(2, 2));
    auto& exploded = static_cast<objects::Vehicle&>(*vehicle);
    struct Case {
        std::int32_t countdown;
        float factor;
        float lift;
    };
    // The lift is sin(45° * (4 - countdown + factor)): countdown 2 at factor 0.5 gives sin 112.5°
    // = 0.9239, countdown 1 at factor 1 gives sin 180° = 0. Countdown 0 means no jump, whatever
    // the factor.
    const Case cases[] = {{4, 0.0f, 0.0f},       {3, 0.0f, 0.70710677f}, {2, 0.0f, 1.0f},
                          {2, 0.5f, 0.9238795f}, {1, 0.0f, 0.70710677f}, {1, 1.0f, 0.0f},
                          {0, 0.5f, 0.0f}};
    const std::int32_t id = vehicle->Id;
    // High detail has to run first, since SetLowDetail is not undone between the passes.
    for (const bool low : {false, true}) {
        if (low) SetLowDetail();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.countdown) + " at " + std::to_string(c.factor) +
                         (low ? " at low detail" : ""));
            exploded.ExplosionCountdown = c.countdown;
            vehicle->RenderFlags &= ~rf::kApplied;
            vehicle->InterpolateRenderTransform(c.factor);
            EXPECT_NEAR(vehicle->GetRenderTransform().GetTranslation().y, c.lift, 1e-6f);
            // The flag follows the countdown and not the lift: it is set at countdown 4 although
            // the vehicle is still on the ground. Unlike the rock, the jump is also drawn at low
            // detail, without its tilt.
            EXPECT_EQ((vehicle->RenderFlags & rf::kApplied) != 0, c.countdown != 0);
            // The lean depends on the object's id and grows with the lift. Id 13 at full lift
            // leans by (13 % 5 - 2) * 0.1 = 0.1 in x and (13 % 6 - 3) * 0.1 = -0.2 in z.
            const math::vec3 tilt =
                low ? math::vec3::UNIT_Y
                    : math::Normalized({static_cast<float>(id % 5 - 2) * c.lift * 0.1f, 1.0f,
                                        static_cast<float>(id % 6 - 3) * c.lift * 0.1f});
            EXPECT_NEAR(math::Dot(DrawnUp(*vehicle), tilt), 1.0f, 1e-6f);
        }
    }
}

class TrackMarks : public hull_testing::HullWorld {
protected:
    static partsys::ParticleSystemPtr TrackSystem() {
        partsys::EmitterPtr emitter(new partsys::Emitter(L"Track"));
        emitter->MaxParticles = 16;
        partsys::ParticleSystemPtr system(new partsys::ParticleSystem());
        system->AddEmitter(emitter);
        // Started and then kept from emitting, so the particles counted later are the marks the
        // tank adds itself.
        emitter->Start();
        emitter->StopEmitting();
        return system;
    }
    // A tank with both tracks, their last marks under its pivots.
    boost::intrusive_ptr<objects::Tank> MarkingTank() {
        auto tank = boost::static_pointer_cast<objects::Tank>(Hull(true, CellPoint(2, 2)));
        // Drawn once before the marks are laid, because their positions are taken from the render
        // transform.
        tank->DoUpdateAnimation(1.0f);
        // System and position are pushed together, so the same index in both lists means the same
        // track.
        for (const std::int32_t pivot : objects::Tank::kTrackPivots) {
            tank->TrackSystems.push_back(TrackSystem());
            tank->TrackPositions.push_back(
                math::TransformCoord(tank->GetPivotPosition(pivot), tank->GetRenderTransform()));
        }
        return tank;
    }
    static std::vector<std::int32_t> Marks(const objects::Tank& tank) {
        std::vector<std::int32_t> marks;
        for (const partsys::ParticleSystemPtr& system : tank.TrackSystems)
            marks.push_back(system->GetEmitter(0)->GetParticles().GetCount());
        return marks;
    }
    // The tank moved along its length and drawn there.
    static void Drive(objects::Tank& tank, float distance, bool moved = true) {
        objects::Transformation& place = tank.NextStateRef().Transformation;
        place.MoveTo(place.GetPosition() + math::vec3(distance, 0, 0));
        tank.SyncRenderState();
        tank.CopyLeafState();
        // Cleared before the optional mark, so that moved = false gives a tank that has changed
        // place without being flagged for a new drawing.
        tank.GameObjectFlags &= ~of::kTransformChanged;
        if (moved) tank.MarkTransformChanged();
        tank.DoUpdateAnimation(1.0f);
    }
};

TEST_F(TrackMarks, EachTrackMarksTheGroundOnlyPastTheSquareRootOfFifteenHundredths) {
    auto tank = MarkingTank();
    Drive(*tank, 0.38f);
    EXPECT_EQ(Marks(*tank), (std::vector<std::int32_t>{0, 0})) << "0.1444 is not past 0.15";
    // The last mark has not moved, so the steps add up: 0.38 + 0.01 = 0.39, and 0.39 squared is
    // 0.1521.
    Drive(*tank, 0.01f);
    EXPECT_EQ(Marks(*tank), (std::vector<std::int32_t>{1, 1})) << "0.1521 is";
    EXPECT_EQ(tank->TrackPositions[0],
              math::TransformCoord(tank->GetPivotPosition(0), tank->GetRenderTransform()));
    // Now 0.59 from the first position but 0.2 from the last mark; 0.04 is not past 0.15.
    Drive(*tank, 0.2f);
    EXPECT_EQ(Marks(*tank), (std::vector<std::int32_t>{1, 1})) << "counted from the last mark";
    Drive(*tank, 1.0f, false);
    EXPECT_EQ(Marks(*tank), (std::vector<std::int32_t>{1, 1})) << "not drawn anew: no mark";
    // The tank stands 1.2 past its last mark. Once flagged it leaves a single mark per track for
    // the whole distance, not one for every 0.39.
    tank->GameObjectFlags |= of::kTransformChanged;
    tank->DoUpdateAnimation(1.0f);
    EXPECT_EQ(Marks(*tank), (std::vector<std::int32_t>{2, 2}));
    SetLowDetail();
    Drive(*tank, 1.0f);
    EXPECT_EQ(Marks(*tank), (std::vector<std::int32_t>{2, 2})) << "none at low detail";
}

TEST_F(TrackMarks, ARockingTankIsDrawnAnewAndLeavesMarks) {
    auto tank = MarkingTank();
    SetTick(*tank, 20);
    tank->Rocking.Tick = 19;
    tank->Rocking.Locator = -1;
    tank->Rocking.Amplitude = kRockPower;
    GameTimer::Instance().GetClock().SetTime(1.9f); // the rock's start: no sway yet
    // With this flag clear, the rock is the one reason left to draw the tank anew.
    tank->GameObjectFlags &= ~of::kTransformChanged;
    // Puts the first track's last mark 1 m away and leaves the second's under its pivot, which
    // shows that each track measures its own distance.
    tank->TrackPositions[0] += math::vec3(1, 0, 0);
    tank->DoUpdateAnimation(1.0f);
    EXPECT_TRUE(tank->RenderFlags & rf::kApplied);
    EXPECT_EQ(Marks(*tank), (std::vector<std::int32_t>{1, 0}));
}

TEST_F(TrackMarks, OnlyAOneEmitterPrototypeMakesTheTracks) {
    std::filesystem::create_directories(world_.Root() / "Media/Particles");
    partsys::RegisterArchiveTypes();
    for (const int emitters : {1, 2}) {
        partsys::ParticleSystem system;
        for (int i = 0; i < emitters; ++i) {
            partsys::EmitterPtr emitter(new partsys::Emitter(L"Track"));
            emitter->MaxParticles = 16;
            system.AddEmitter(emitter);
        }
        partsys::SaveParticleSystemFile(system, emitters == 1 ? L"hulltrack.psy" : L"twin.psy");
    }
    // The desc is shared by the tanks made from it, so the name must be set before Hull creates
    // one, and it is cleared at the end of the test.
    auto& desc = static_cast<objects::TankDesc&>(object_testing::ObjectWorld::Desc(kThingDesc));
    for (const bool twin : {false, true}) {
        SCOPED_TRACE(twin ? "two emitters" : "one emitter");
        desc.TrackParticles = twin ? L"twin.psy" : L"hulltrack.psy";
        // Opened before the tank is created, so that messages from loading the prototype would be
        // caught.
        testing_support::LogCapture log;
        auto tank = boost::static_pointer_cast<objects::Tank>(Hull(true, CellPoint(2, 2)));
        // A rejected prototype leaves the systems empty while both positions remain. Code that
        // walks the positions must not take it that a system exists at the same index; the drive
        // below goes through that case.
        EXPECT_EQ(tank->TrackSystems.size(), twin ? 0u : 2u);
        EXPECT_EQ(tank->TrackPositions.size(), 2u);
        EXPECT_EQ(log.Text(), "") << "dropped without a message";
        Drive(*tank, 1.0f);
        const std::vector<std::int32_t> expected =
            twin ? std::vector<std::int32_t>{} : std::vector<std::int32_t>{1, 1};
        EXPECT_EQ(Marks(*tank), expected);
        Remove(tank);
    }
    desc.TrackParticles.clear();
}

} // namespace
