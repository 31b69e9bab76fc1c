// A whole sortie through the tick driver: a fighter parked on its airfield is launched by a
// StartPlane order toward a place, waits out the airfield's "UnloadDelay", takes off, flies two
// attack passes round the place, comes back, lands and parks again. The trace of the launch,
// the flight states, the bombs (each with whether the airplane was inside its patrol circle)
// and the game generator's final state with its draw count must match the golden log, and a
// second run must trace the same. At the fighter's ordinary, wider turn it still bombs over the
// place twice and parks.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "AirplaneFighter.h"
#include "AirplaneWorld.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"

#include <gtest/gtest.h>

namespace {

using airplane_testing::AirplaneFlightWorld;

const char* const kSortieGolden = HV3_TEST_DATA_DIR "/airplanes/sortie.log";
constexpr std::int32_t kFighterIcon = 4;
constexpr std::int32_t kSortieTicks = 4000;
// The generator's draws are counted by replaying it from its start; a run draws far fewer.
constexpr std::int32_t kMostDraws = 10000000;

class AirplaneSortie : public AirplaneFlightWorld {
protected:
    AirplaneSortie() {
        airplane_testing::WriteFighter(world_);
        SetFlight(airplane_testing::FighterDesc());
        objects::AirplaneDesc& fighter = airplane_testing::FighterDesc();
        fighter.IconIndex = kFighterIcon;
        ordinaryTurnSpeed_ = fighter.MaxTurnSpeed;
        // Turning tight enough to pass within twice the arrival distance of the pass's points,
        // and pulling out of the dive above the ground.
        fighter.MaxTurnSpeed = 0.15f;
        fighter.HeightSpeed = 0.05f;
        fighter.HeightAcceleration = 0.1f;
    }

    // How many draws lead the game generator from the state to the final one.
    static std::int32_t CountDraws(std::uint32_t start, std::uint32_t final) {
        math::RandomGenerator replay;
        replay.SetState(start);
        for (std::int32_t draws = 0; draws < kMostDraws; ++draws) {
            if (replay.GetState() == final) return draws;
            replay.Next(32767);
        }
        return -1;
    }

    // One sortie from a fresh airfield, the generator at 1; its trace.
    std::string Fly() {
        testing_support::TickDriver::SetRandomState(1);
        const auto field = PlaceAirfield({-200, 0, -100});
        const auto plane = ParkPlane(*field, airplane_testing::kFighter);
        const objects::GameObjectCommandPtr launch(new objects::StartPlane(
            17, {kFighterIcon, {300, 0, 300}}, objects::order_types::kScript));
        launch->Add(*field, objects::AddMode::Replace);
        std::ostringstream trace;
        State launchState = launch->GetState();
        std::int32_t action = plane->LeafNextState().ActionState;
        bool bombing = false;
        trace << "state " << action << "\n";
        for (std::int32_t tick = 1; tick <= kSortieTicks; ++tick) {
            driver_.Step();
            if (launch->GetState() != launchState) {
                launchState = launch->GetState();
                trace << tick << " launch " << static_cast<int>(launchState) << "\n";
            }
            const std::int32_t now = plane->LeafNextState().ActionState;
            if (now != action) trace << tick << " state " << now << "\n";
            action = now;
            const bool released = (plane->MovingFlags & Airplane::kBombsReleasedFlag) != 0;
            if (released && !bombing) {
                const bool inside = plane->IsInsidePatrolCircle();
                trace << tick << " bombs " << (inside ? "inside" : "OUTSIDE") << "\n";
                EXPECT_TRUE(inside) << "bombs at tick " << tick;
            }
            bombing = released;
            if (tick > 10 && action == objects::AAS_Parked) break;
        }
        const std::uint32_t final = math::GetGameRandom().GetState();
        trace << "Random " << final << " after " << CountDraws(1, final) << " draws\n";
        // Out of the world before the next run.
        for (const objects::GameObjectPtr& object :
             {objects::GameObjectPtr(plane), objects::GameObjectPtr(field)}) {
            object->Deactivate();
            object->MicroAICommands.clear();
            object->StateCommands.clear();
            map_.UnregisterObject(*object);
            placed_.erase(std::find(placed_.begin(), placed_.end(), object));
        }
        return trace.str();
    }

    float ordinaryTurnSpeed_ = 0.0f;
};

TEST_F(AirplaneSortie, ALaunchedFighterAttacksTwiceAndComesBackToItsSeat) {
    const std::string first = Fly();
    EXPECT_EQ(Fly(), first) << "a second run traces the same";
    if (std::getenv("HV3_WRITE_GOLDEN") != nullptr) std::ofstream(kSortieGolden) << first;
    std::ifstream golden(kSortieGolden);
    ASSERT_TRUE(golden) << kSortieGolden;
    const std::string expected((std::istreambuf_iterator<char>(golden)),
                               std::istreambuf_iterator<char>());
    EXPECT_EQ(first, expected);
}

TEST_F(AirplaneSortie, AtItsOrdinaryTurnSpeedTheFighterStillAttacksTwiceAndParks) {
    airplane_testing::FighterDesc().MaxTurnSpeed = ordinaryTurnSpeed_;
    const std::string trace = Fly();
    std::istringstream lines(trace);
    std::int32_t bombings = 0;
    std::string line;
    std::string lastState;
    while (std::getline(lines, line)) {
        if (line.find(" bombs inside") != std::string::npos) ++bombings;
        if (line.find(" state ") != std::string::npos) lastState = line;
    }
    EXPECT_EQ(bombings, 2) << trace;
    EXPECT_EQ(lastState.substr(lastState.rfind(' ') + 1), std::to_string(objects::AAS_Parked))
        << trace;
}

} // namespace
