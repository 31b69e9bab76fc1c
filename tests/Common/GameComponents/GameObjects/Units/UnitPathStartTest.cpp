// A unit setting off along a path: how it makes for its first point (forward, backward or
// turning first), what it sets for the controllers, a blocked start, and its traces.
#include <cmath>
#include <filesystem>

#include "Common/BaseComponents/Debug/LogCapture.h"
#include "Common/GameComponents/PartSys/PartSysArchiveTypes.h"
#include "Common/GameComponents/PartSys/ParticleSystem.h"
#include "Common/GameComponents/PartSys/ParticleSystemFile.h"
#include "PathWorld.h"

namespace {

using path_testing::PathWorld;
using path_testing::PwVehicle;
namespace ms = objects::moving_flags;

// Fixture shared by the three tests. It adds a fixed starting place and a path builder to the
// world set up by PathWorld.
class PathStart : public PathWorld {
protected:
    // The heading of a unit placed here is taken to be +x, so a positive x offset lies ahead and a
    // negative one behind.
    const math::vec3 here_{-20.0f, 0.0f, -20.0f};

    // A path of two points, the first at the angle (degrees, from the heading toward +z).
    static map::PathPtr PathAt(const math::vec3& from, float degrees) {
        // The first point lies 20 units from the start: from here_, 0 degrees gives (0, 0, -20)
        // and 180 degrees gives (-40, 0, -20). The second is half the first as a world position,
        // so it lies towards the world origin and not further along the angle; for 0 degrees it is
        // (0, 0, -10).
        const float radians = degrees * math::PI / 180.0f;
        const math::vec3 first = from + math::vec3(std::cos(radians), 0, std::sin(radians)) * 20.0f;
        map::PathPtr path(new map::Path);
        auto& grid = map::GameMap::Instance().GetGridMap();
        path->PushBack(first, grid.GetCellAtPoint(first));
        path->PushBack(first * 0.5f, grid.GetCellAtPoint(first * 0.5f));
        return path;
    }
};

// One row of the table: the angle of the first point, the description's limits and the mode
// expected from them.
struct ModeCase {
    const char* what;
    float degrees;
    // Signed x offset from here_, so -25 puts the route's destination at x = -45.
    float destination; // along -x when the waypoint lies behind, else along the heading
    bool allRound;
    // Limit in radians; 0.35 pi is 63 degrees, which is why 30 degrees drives on and 70 turns
    // first. The rows with pi lift this limit, so the all-round rows show that a unit with
    // FullTurn still turns first at 80 degrees, where one without it drives.
    float angleToDestination;
    std::int32_t mode;
};

TEST_F(PathStart, TheWaypointDecidesForwardBackwardOrTurningFirst) {
    const float pi = math::PI;
    const std::vector<ModeCase> cases = {
        {"ahead", 0.0f, 100.0f, false, 0.35f * pi, objects::Unit::kDriveForward},
        {"30 degrees off", 30.0f, 100.0f, false, 0.35f * pi, objects::Unit::kDriveForward},
        {"70 degrees off", 70.0f, 100.0f, false, 0.35f * pi, objects::Unit::kTurnFirst},
        {"behind, destination within ten radii", 180.0f, -25.0f, false, 0.35f * pi,
         objects::Unit::kDriveBackward},
        {"behind, destination farther", 180.0f, -100.0f, false, 0.35f * pi,
         objects::Unit::kTurnFirst},
        {"all-round, 60 degrees off", 60.0f, 100.0f, true, pi, objects::Unit::kDriveForward},
        {"all-round, 80 degrees off", 80.0f, 100.0f, true, pi, objects::Unit::kTurnFirst},
        {"not all-round, 80 degrees off", 80.0f, 100.0f, false, pi, objects::Unit::kDriveForward},
    };
    // This is a reference to the truck's description, so the changes made for each row would reach
    // later tests unless they are put back at the end.
    objects::VehicleDesc& desc = unit_testing::UnitWorld::TruckDesc();
    const float angleBefore = desc.AngleToDestination;
    for (const ModeCase& test : cases) {
        SCOPED_TRACE(test.what);
        desc.FullTurn = test.allRound;
        desc.AngleToDestination = test.angleToDestination;
        const auto unit = Place<PwVehicle>(here_);
        // The two factors differ so that a mix-up shows: speed and acceleration must scale by 0.8,
        // the turning values by 0.5.
        unit->SpeedFactor = 0.8f;
        unit->TurnFactor = 0.5f;
        // A tick other than zero lets the NextObstacleTick check below tell a value that was set
        // from a zero.
        SetTick(*unit, 9);
        objects::UnitState& next = unit->NextUnitStateRef();
        next.RouteDestination = here_ + math::vec3(test.destination, 0, 0);
        const map::PathPtr path = PathAt(here_, test.degrees);
        unit->SetPath(path);
        unit->StartAlongPath(next, path, true);

        EXPECT_EQ(next.Waypoint, path->GetPoints().front().Position);
        EXPECT_EQ(next.TurnTarget, next.Waypoint);
        // The classifier is asked again on the state the start left behind; the branches below
        // then check that the start acted on the same answer.
        EXPECT_EQ(unit->ClassifyWaypointTurn(next), test.mode);
        EXPECT_FLOAT_EQ(next.MaxTurnSpeed, desc.MaxTurnSpeed * 0.5f);
        EXPECT_FLOAT_EQ(next.TurnAcceleration, desc.TurnAcceleration * 0.5f);
        EXPECT_FLOAT_EQ(next.Acceleration, 0.08f) << "0.8 x the terrain's 0.1";
        const std::uint32_t started = ms::kSteering | ms::kTracks | ms::kEngineOn;
        EXPECT_EQ(unit->MovingFlags & started, started);
        EXPECT_FALSE(unit->MovingFlags & ms::kTurnStop);
        EXPECT_EQ(unit->NextObstacleTick, 9) << "the units around are looked at again at once";
        EXPECT_EQ(unit->TraceState, 0);
        // Turning first means turning on the spot: the speed is stopped and capped at zero while
        // the turn stays free.
        if (test.mode == objects::Unit::kTurnFirst) {
            EXPECT_EQ(next.MovingState, objects::UMS_Turning);
            EXPECT_EQ(next.MaxSpeed, 0.0f);
            EXPECT_TRUE(unit->MovingFlags & ms::kSpeedStop);
            EXPECT_FALSE(unit->MovingFlags & ms::kDriving);
        } else {
            EXPECT_EQ(next.MovingState, objects::UMS_Moving);
            EXPECT_FLOAT_EQ(next.MaxSpeed, 0.4f) << "0.8 x the terrain's 0.5";
            EXPECT_FALSE(unit->MovingFlags & ms::kSpeedStop);
            EXPECT_TRUE(unit->MovingFlags & ms::kDriving);
        }
        EXPECT_EQ((unit->MovingFlags & ms::kAlternativeTraces) != 0,
                  test.mode == objects::Unit::kDriveBackward);
        // The next row places its unit on the same spot, so this one must be gone by then.
        Remove(unit);
    }
    desc.FullTurn = false;
    desc.AngleToDestination = angleBefore;
}

TEST_F(PathStart, AStartBlockedByAUnitHoldsSpeedAndTurn) {
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "free");
        const auto unit = Place<PwVehicle>(here_);
        SetTick(*unit, 0);
        // The held flag is the only difference between the two runs.
        unit->MovingFlags |= held ? ms::kHeld : 0;
        objects::UnitState& next = unit->NextUnitStateRef();
        next.RouteDestination = here_ + math::vec3(100, 0, 0);
        const map::PathPtr path = PathAt(here_, 0.0f);
        // Stands on the first waypoint, 20 units straight ahead, and must be there before the
        // start looks around.
        const auto standing = Place<PwVehicle>(path->GetPoints().front().Position);
        unit->SetPath(path);
        // The forced look halts the unit on a positive draw.
        for (std::uint32_t state = 1;; ++state) {
            // The probe tries a state without touching the game's generator. Once a state gives a
            // positive first draw, the game's generator is set to it and so repeats that draw.
            // This comes after both units are placed, so nothing in between can use the draw up.
            math::RandomGenerator probe(state);
            if (probe.Next(2) > 0) {
                math::GetGameRandom().SetState(state);
                break;
            }
        }
        unit->StartAlongPath(next, path, false);
        if (held) {
            EXPECT_EQ(next.MovingState, objects::UMS_Moving) << "a held unit does not look";
        } else {
            EXPECT_EQ(next.MovingState, objects::UMS_Stopped);
            // Comparing with the whole mask demands both bits; a plain truth test would pass with
            // either one.
            EXPECT_EQ(unit->MovingFlags & (ms::kSpeedStop | ms::kTurnStop),
                      ms::kSpeedStop | ms::kTurnStop);
            EXPECT_EQ(next.RequiredSpeed, 0.0f);
            EXPECT_EQ(next.RequiredTurnSpeed, 0.0f);
            EXPECT_FALSE(unit->MovingFlags & ms::kTracks);
            EXPECT_EQ(unit->PathObstacles.size(), 1u);
        }
        Remove(standing);
        Remove(unit);
    }
}

TEST_F(PathStart, TracesAreBuiltOncePerTerrainAndAFailedOneStaysEmpty) {
    partsys::RegisterArchiveTypes();
    // Creates both levels of the folder before the two systems are saved by bare file name.
    std::filesystem::create_directories(world_.Root() / "Media/Particles");
    partsys::SaveParticleSystemFile(partsys::ParticleSystem(), L"dust.psys");
    partsys::SaveParticleSystemFile(partsys::ParticleSystem(), L"mud.psys");
    objects::VehicleDesc& desc = unit_testing::UnitWorld::TruckDesc();
    // The outer index is the trace and the inner one the terrain. Trace 0 has names for terrains 0
    // and 2, trace 1 has none, and trace 2 names a missing file for terrain 0 only.
    desc.Traces.resize(3);
    desc.Traces[0].ParticleSystems[0] = L"dust.psys";
    desc.Traces[0].ParticleSystems[2] = L"mud.psys";
    desc.Traces[2].ParticleSystems[0] = L"missing.psys";
    const testing_support::LogCapture log;
    const auto unit = Place<PwVehicle>(here_);

    unit->StartTraces(0);
    ASSERT_EQ(unit->TraceSystems.size(), 3u);
    // Holding the pointer keeps the first system alive, so it can be compared and examined after
    // the unit has replaced it.
    const partsys::ParticleSystemPtr dust = unit->TraceSystems[0];
    EXPECT_TRUE(dust);
    EXPECT_FALSE(unit->TraceSystems[1]) << "no name for the terrain: no trace";
    EXPECT_FALSE(unit->TraceSystems[2]);
    // Exactly one line: the missing file is reported, the empty name is not.
    EXPECT_EQ(log.Lines(),
              std::vector<std::string>{"Incorrect Trace(missing.psys) for Units/truck.dsc"});

    // Repeating the terrain must neither rebuild trace 0 nor try the missing file again, so the
    // log stays at one line.
    unit->StartTraces(0);
    EXPECT_EQ(unit->TraceSystems[0], dust) << "the traces of a terrain are built once";
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(unit->GetParticleSystems().empty());

    // A change of terrain replaces trace 0 with a new system and hands the old one, already
    // stopping, to the unit's own list.
    unit->StartTraces(2);
    EXPECT_TRUE(unit->TraceSystems[0]);
    EXPECT_NE(unit->TraceSystems[0], dust);
    EXPECT_TRUE(dust->IsStopping()) << "the old trace fades with the object";
    EXPECT_EQ(unit->GetParticleSystems().size(), 1u);
    EXPECT_FALSE(unit->TraceSystems[2]);

    unit->StopTraces();
    EXPECT_EQ(unit->TraceState, -1);
    EXPECT_FALSE(unit->TraceSystems[0]);
    // Empties the shared description so that later tests find no traces in it.
    desc.Traces.clear();
}

} // namespace
