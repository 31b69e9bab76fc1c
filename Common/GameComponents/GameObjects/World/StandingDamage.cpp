/*
 * Shared damage rules for standing objects: a hit is turned into an amount, sent through the
 * object's own virtual TakeDamage, and from there comes back to the function here with the
 * object's damage group. Objects without health are skipped at each entry.
 */
#include "Common/GameComponents/GameObjects/World/StandingDamage.h"

#include <algorithm>

namespace objects::standing_damage {

namespace {

float StandingCloseness(const math::vec3& point, const math::vec3& centre, float radius) {
    // Falls off evenly with distance: 4 away in a radius of 10 gives 0.6, and 10 or more gives 0.
    // The radius must be above 0.
    return std::clamp(1.0f - (point - centre).Length() / radius, 0.0f, 1.0f);
}

} // namespace

void OnDirectHit(GameObject& object, const GameObjectPtr& attacker, float amount) {
    if (object.GameObjectFlags & object_flags::kNoHealth) return;
    object.TakeDamage(attacker, amount);
}

void OnSplashHit(GameObject& object, const GameObjectPtr& attacker, float power,
                 const std::vector<models::Model::DamageZoneHit>& zones, const math::vec3& centre,
                 float radius) {
    if (object.GameObjectFlags & object_flags::kNoHealth) return;
    const math::mat4x4& place = object.CurrentState().Transformation.GetMatrix();
    float factor = 0.0f;
    if (zones.empty()) {
        factor = StandingCloseness(object.GetModel().GetBoundingBox().Origin.Transformed(place),
                                   centre, radius);
    } else {
        // The zones add up, so two at 0.5 and 0.7 deal 1.2 times the power.
        for (const models::Model::DamageZoneHit& zone : zones)
            factor += StandingCloseness(zone.Point.Transformed(place), centre, radius);
    }
    object.TakeDamage(attacker, factor * power);
}

void TakeDamage(GameObject& object, std::int32_t damageGroup, float amount) {
    if (object.IsDyingOrDead() || (object.GameObjectFlags & object_flags::kNoHealth)) return;
    object.DecreaseHealth(amount);
    // The shown damage is the lost share: 25 health left of 100 gives 0.75.
    if (damageGroup >= 0)
        object.GetModel().SetGroupDamage(damageGroup, 1.0f - object.Health / object.GetMaxHealth());
    // A remainder such as 0.5 counts as destroyed. The test at the top keeps later hits from
    // killing the object twice.
    if (object.Health < 1.0f) object.Die(GameObject::Remains::With);
}

} // namespace objects::standing_damage
