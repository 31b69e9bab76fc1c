#include "Crowd.h"

#include "Common/GameComponents/GameObjects/Descs/SoldierDesc.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"

namespace benchmarks {

math::vec3 RandomGroundPoint(std::mt19937& random, float half, float margin) {
    std::uniform_real_distribution<float> anywhere(-half + margin, half - margin);
    const float x = anywhere(random);
    return {x, 0.0f, anywhere(random)};
}

void TwoSides::ShowEachOther(testing_support::TickDriver& driver) {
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
    rifleman.Armament.GunDescs = {rifle};
    rifleman.Armament.PriorityTable.assign(objects::ArmamentDesc::PriorityRows, {1.0f});
    rifleman.Armament.Ammo1 = 1000000;
}

} // namespace benchmarks
