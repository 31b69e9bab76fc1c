#pragma once
#include <cstdint>
#include <vector>

#include "Common/GameComponents/GameObjects/GameObject.h"

// The damage stands and supply depots share: health goes down, the model's damage group
// shows the loss, and below 1 health the object dies with its remains. Objects without
// health ignore hits.
namespace objects::standing_damage {

void OnDirectHit(GameObject& object, const GameObjectPtr& attacker, float amount);
// The blast's closeness (1 at the centre, 0 at the edge) summed over the touched points, or
// taken at the box centre when none is listed, times the power.
void OnSplashHit(GameObject& object, const GameObjectPtr& attacker, float power,
                 const std::vector<models::Model::DamageZoneHit>& zones, const math::vec3& centre,
                 float radius);
void TakeDamage(GameObject& object, std::int32_t damageGroup, float amount);

} // namespace objects::standing_damage
