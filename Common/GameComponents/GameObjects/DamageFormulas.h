#pragma once

namespace objects {

// The kinds of target the damage formulas know; any other kind takes no damage.
enum DamageTargetKind : int {
    ObjectTarget = 0,
    UnitTarget = 1,
    SoldierTarget = 2,
};

// Damage of a projectile that hits its target after travelling distance. A hit on a soldier
// draws once from the game random generator (the bonus of most hits); other kinds draw nothing.
float CalcDirectDamage(int kind, float power, float armor, float distance);

// Damage of a blast; factor is the closeness to its centre, 0..1.
float CalcSplashDamage(int kind, float power, float armor, float factor);

} // namespace objects
