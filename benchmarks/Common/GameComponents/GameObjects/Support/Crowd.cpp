/*
 * Supplies random ground points, sight between two sides, and a rifleman's settings to crowd runs.
 * The point functions draw from the caller's generator, so equal seeds and equal calls repeat the
 * same places. The sides are shared state: the hook reads them when it runs, so they may be
 * refilled after it is set.
 */
#include "Crowd.h"

#include <cmath>

#include "Common/GameComponents/GameObjects/Descs/SoldierDesc.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"

namespace benchmarks {

math::vec3 RandomGroundPoint(std::mt19937& random, float half, float margin) {
    // The margin must not exceed half, or the range turns round: half 100 and margin 10 give -90
    // to 90.
    std::uniform_real_distribution<float> anywhere(-half + margin, half - margin);
    const float x = anywhere(random);
    return {x, 0.0f, anywhere(random)};
}

math::vec3 RandomGroundPointNear(std::mt19937& random, const math::vec3& start, float distance,
                                 float half, float margin) {
    std::uniform_real_distribution<float> offset(-distance, distance);
    const float inside = half - margin;
    // Drawn in the square round the circle until a point lies in the circle and on the ground;
    // a start far off the ground stays where it is.
    for (int draw = 0; draw < 1000; ++draw) {
        const float dx = offset(random);
        const float dz = offset(random);
        const math::vec3 point(start.x + dx, 0.0f, start.z + dz);
        // With distance 10, offsets 8 and 7 are each in range but give 113 against 100, so the
        // pair is drawn again.
        if (dx * dx + dz * dz <= distance * distance && std::fabs(point.x) <= inside &&
            std::fabs(point.z) <= inside)
            return point;
    }
    return start;
}

math::vec3 RandomTripEnd(std::mt19937& random, const math::vec3& start, float trip, float half,
                         float margin) {
    if (trip <= 0.0f) return RandomGroundPoint(random, half, margin);
    return RandomGroundPointNear(random, start, trip, half, margin);
}

void TwoSides::ShowEachOther(testing_support::TickDriver& driver) {
    // The hook keeps this object's address, and both players must be set before it first runs.
    driver.SetPlayerListsHook([this](std::int32_t) {
        players[0]->VisibleEnemies = sides[1];
        players[1]->VisibleEnemies = sides[0];
    });
}

void TwoSides::ClearSides() {
    sides[0].clear();
    sides[1].clear();
}

void ArmCrowdRifleman(objects::SoldierDesc& rifleman) {
    rifleman.AlarmRange = 100.0f;
    rifleman.MicroAIMinTimeout = 5;
    rifleman.BoundingRadius = 1.0f;
    rifleman.TerrainDescriptors[0].MaxSpeed = 0.5f;
    objects::GunDescriptor rifle;
    rifle.DirectDeadZone = 1.0f;
    rifle.DirectMaxRadius = 60.0f;
    rifle.Damage = 0.0f;
    rifle.MinShooting = 0;
    // Assigned, not appended, so a second call still leaves one rifle.
    rifleman.Armament.GunDescs = {rifle};
    rifleman.Armament.PriorityTable.assign(objects::ArmamentDesc::PriorityRows, {1.0f});
    rifleman.Armament.Ammo1 = 1000000;
}

} // namespace benchmarks
