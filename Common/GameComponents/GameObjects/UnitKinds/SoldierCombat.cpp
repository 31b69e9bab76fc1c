// A soldier in a fight: the damage it takes and its voices, being run over, the fire origin
// of its posture, and its grenades.
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"

#include <algorithm>
#include <cmath>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/DamageFormulas.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"

namespace objects {

namespace {

using CombatVoice = UnitDesc::AcknowledgeSound::Voice;

// Losses up to this make no sound; above the second the soldier cries out.
constexpr float kCombatSilentLoss = 3.0f;
constexpr float kCombatCriticalLoss = 25.0f;
// The vehicles that run soldiers over.
// A grenade at a target keeps further grenades off it for this over its maximum health.
constexpr float kCombatGrenadeSpacing = 5000.0f;
// AimGunAt sends no other gun index down the grenade path, and CheckGrenadeAim watches this slot
// alone.
constexpr std::int32_t kCombatGrenadeGun = 1;
// The throw scatters less upward than across.
constexpr float kCombatGrenadeLift = 0.2f;
// Results of the grenade callback: aimed, and fire at once.
constexpr std::int32_t kCombatGrenadeAimed = 2;
constexpr std::int32_t kCombatGrenadeFireNow = 3;
// Only sent out, once the grenade has left the hand; a grenade callback that brings this value in
// does nothing.
constexpr std::int32_t kCombatSequenceEnded = 4;

} // namespace

// --- damage ---

float Soldier::CalcSplashDamage(float power, float armor, float closeness) const {
    // SplashFactor is applied to the power before the shared formula runs, so it tunes blasts
    // without touching direct hits.
    return objects::CalcSplashDamage(SoldierTarget, power * SplashFactor, armor, closeness);
}

float Soldier::CalcDirectDamage(float power, float armor, float distance) const {
    return objects::CalcDirectDamage(SoldierTarget, power, armor, distance);
}

void Soldier::OnDirectHit(const GameObjectPtr& attacker, float damage, float, std::int32_t,
                          const math::vec3&, float distance) {
    if (IsDyingOrDead()) return;
    TakeDamage(attacker, CalcDirectDamage(damage, 0.0f, distance));
}

void Soldier::OnSplashHit(const GameObjectPtr& attacker, float damage, float,
                          const std::vector<models::Model::DamageZoneHit>& zones,
                          const math::vec3& centre, float radius) {
    if (IsDyingOrDead()) return;
    // Without a zone hit the blast is measured to the body's centre, otherwise to the first zone's
    // point. Both are in the soldier's own space, so they must be transformed before they are
    // compared with the blast centre.
    const math::vec3 local = zones.empty() ? GetBoundingCenter() : zones.front().Point;
    const math::vec3 point = local.Transformed(CurrentState().Transformation.GetMatrix());
    // Closeness falls evenly from 1 at the centre to 0 at the rim: 4 units from the centre of a
    // radius of 10 gives 0.6. A zero radius gives 0 and avoids the division.
    const float closeness =
        radius > 0.0f ? std::clamp(1.0f - (point - centre).Length() / radius, 0.0f, 1.0f) : 0.0f;
    TakeDamage(attacker, CalcSplashDamage(damage, 0.0f, closeness));
}

// Direct and splash hits both end here with their damage already computed. Experience then softens
// it, the attacker is credited with what DecreaseHealth returns, and the soldier dies, cries out
// or stays silent.
void Soldier::TakeDamage(const GameObjectPtr& attacker, float amount) {
    if (IsDyingOrDead()) return;
    const UnitDesc& desc = GetUnitDesc();
    // With a DamageDecCoef of 0.2 and half the maximum experience, the factor is 0.9, so 20 damage
    // costs 18.
    const float loss = amount * (1.0f - desc.DamageDecCoef * Experience / GetMaxExperience());
    ShareExperience(attacker, DecreaseHealth(loss));
    // A remainder below one point counts as death, so 0.6 health left kills. The killer is set
    // before Die, and a hit without an attacker sets none.
    if (Health < 1.0f) {
        if (attacker) SetKiller(attacker->GetPlayer());
        Die(Remains::With);
        return;
    }
    // A loss of exactly 3 is silent, 25 still gives the ordinary cry and anything above it the
    // critical one. Inside a container he makes no sound.
    if (loss <= kCombatSilentLoss || IsContained()) return;
    const CombatVoice voice =
        loss > kCombatCriticalLoss ? CombatVoice::CriticalDamage : CombatVoice::Damage;
    PlaySoundOrVoice(desc.Acknowledges.Get(voice), true);
}

void Soldier::OnCollision(GameObject& other) {
    // The test compares players, not alliances. In a trench vehicles pass over him unharmed.
    if (IsDyingOrDead() || other.PlayerId == PlayerId || IsInTrench()) return;
    const int leaf = other.GetLeafId();
    if (leaf != descs::kTankLeaf && leaf != descs::kVehicleLeaf) return;
    // Health is written directly, without DecreaseHealth, so the change flag has to be raised by
    // hand.
    Health = 0.0f;
    GameObjectFlags |= object_flags::kValuesChanged;
    SetKiller(other.GetPlayer());
    Die(Remains::With);
}

// --- guns ---

std::int32_t Soldier::GetGunFireLocator(std::int32_t gun) const {
    const ArmamentDesc* armament = Armament.GetDesc();
    if (armament == nullptr || !armament->IsValidGunIndex(gun)) return -1;
    const std::vector<int>& locators =
        armament->GunDescs[static_cast<std::size_t>(gun)].FireLocators;
    // Standing and running fire from the first, sitting from the second, crawling the third.
    const std::size_t index = MovementPosture == MP_Sitting    ? 1
                              : MovementPosture == MP_Crawling ? 2
                                                               : 0;
    // A gun with a single locator has a fire point only for standing and running; the other
    // postures get -1.
    return index < locators.size() ? locators[index] : -1;
}

// The matrix handed in is ignored. The shell starts at the fire origin of the current posture,
// carried into the world by the soldier's transform, so FireOrigins needs an entry for each
// posture.
void Soldier::CreateShell(Armament::Gun& gun, const math::mat4x4&) {
    LeafBase::CreateShell(gun, math::Multiply(FireOrigins[MovementPosture],
                                              CurrentState().Transformation.GetMatrix()));
}

void Soldier::AimGunAt(const GameObjectPtr& target, const math::vec3& pointOnObject,
                       std::int32_t gunIndex) {
    const ArmamentDesc* armament = Armament.GetDesc();
    // A target without health cannot space its grenades: it is fired at as usual.
    if (gunIndex != kCombatGrenadeGun || !target || armament == nullptr ||
        !armament->GrenadeSecondaryFire || !Armament.IsValidGunIndex(gunIndex) ||
        target->GrenadeTimer >= NextState().Epoch || target->GetMaxHealth() <= 0.0f) {
        LeafBase::AimGunAt(target, pointOnObject, gunIndex);
        return;
    }
    // The timer sits on the target, so it holds off other soldiers' grenades too. A target with
    // 100 maximum health is spared for 50 epochs, one with 500 for 10; tougher targets draw
    // grenades more often.
    target->GrenadeTimer = NextState().Epoch + static_cast<std::int32_t>(kCombatGrenadeSpacing /
                                                                         target->GetMaxHealth());
    FireFlags |= kFireGrenadeAimed;
    ThrowGrenade(gunIndex, target->GetPosition() + pointOnObject);
}

// Prepares the throw but releases nothing: it scatters the point, starts the turn and leaves flags
// that CheckGrenadeAim and OnCallback act on later. The index must be valid, as it is used here
// unchecked.
void Soldier::ThrowGrenade(std::int32_t gunIndex, const math::vec3& point) {
    Armament::Gun& gun = Armament.Guns[static_cast<std::size_t>(gunIndex)];
    const GunDescriptor& desc = Armament.GetGunDesc(gun);
    // Scatter grows with distance: 40 units at an accuracy of 0.05 and an experience factor of 1
    // give a radius of 2.
    const float radius = (GetPosition() - point).Length() * desc.Accuracy *
                         GetExperienceFactor(Armament.GetDesc()->DispersionDecCoef);
    math::RandomGenerator& random = math::GetGameRandom();
    const float a = random.NextSignedFloat(math::PI);
    const float b = random.NextSignedFloat(math::PI);
    // The two angles pick a point on a sphere of that radius, flattened in height: a radius of 2
    // moves the aim up or down by at most 0.4.
    const math::vec3 aim = point + math::vec3(radius * std::cos(a) * std::cos(b),
                                              kCombatGrenadeLift * radius * std::sin(b),
                                              radius * std::sin(a) * std::cos(b));
    AimGun(gunIndex, aim);
    StartReload(gunIndex);
    NotifyFireCallback(gunIndex, kCombatGrenadeAimed);
    // CheckGrenadeAim passes this on as the callback result. The value 1 is neither aimed nor fire
    // at once, so nothing is thrown until it changes.
    AimingWholeUnitState = 1;
    TurnTo(aim, true);
    gun.GunFlags |= Armament::GunArmed;
    gun.SetPosition(aim);
    Armament.ArmamentFlags |= Armament::Firing;
    gun.Next.State = Armament::GS_Grenade;
    // Both marks start set, which blocks the later steps in OnCallback: the swing clears the
    // first, and the throw clears the second.
    GrenadeFlags |= kGrenadeThrown | kGrenadeFired;
    SetGunChanged(gunIndex);
    FireFlags |= kFireGrenadePending;
}

void Soldier::CheckGrenadeAim() {
    // Slot 1 exists only when there are at least two guns, so the count is tested before the slot
    // is read.
    if (Armament.GetGunCount() <= 1 || !(FireFlags & kFireGrenadePending)) return;
    if (Armament.Guns[kCombatGrenadeGun].Next.State != Armament::GS_Grenade) return;
    OnCallback(callback_kinds::kGrenade, AimingWholeUnitState, kCombatGrenadeGun);
}

void Soldier::OnCallback(std::uint32_t kind, std::int32_t result, std::int32_t param) {
    if (kind == callback_kinds::kSupply) {
        OnServiceCallback(result);
        return;
    }
    if (kind == callback_kinds::kMoving && MoveResult == kMoveWaiting) {
        // A trench order waits for the walk: arrived, halted, or failed otherwise.
        MoveResult = result == kMoveArrived                                ? kMoveReachedPlace
                     : (result == kMoveHalted || result == kMoveSuspended) ? kMoveRetry
                                                                           : kMoveLost;
        return;
    }
    if (kind != callback_kinds::kGrenade) {
        LeafBase::OnCallback(kind, result, param);
        return;
    }
    // For grenades the parameter is the gun index.
    if (!Armament.IsValidGunIndex(param)) return;
    Armament::Gun& gun = Armament.Guns[static_cast<std::size_t>(param)];
    if (result == kCombatGrenadeFireNow) {
        Fire(gun);
        return;
    }
    if (result != kCombatGrenadeAimed) return;
    // Swing, throw, then the gun's own shot, each once the animation before it has run.
    if (gun.BurstTimer < 1) {
        GrenadeFlags &= ~kGrenadeThrown;
        PlayActionAnimation(1);
        gun.BurstTimer =
            static_cast<std::int32_t>(GetExperienceFactor(Armament.GetDesc()->DispersionDecCoef) *
                                      static_cast<float>(Armament.GetGunDesc(gun).BurstReloadTime));
    }
    // The shell leaves only when the swing has finished. Setting the mark first thing keeps later
    // calls from throwing the same grenade twice.
    if (IsAnimationDone() && !(GrenadeFlags & kGrenadeThrown)) {
        GrenadeFlags |= kGrenadeThrown;
        CreateShell(gun, CurrentState().Transformation.GetMatrix());
        PlayActionAnimation(2);
        ConsumeGunAmmo(param);
        GrenadeFlags &= ~kGrenadeFired;
        NotifyFireCallback(param, kCombatSequenceEnded);
    }
    // The animation is asked about anew, since the throw above may just have started the second
    // one. Clearing the pending flag afterwards stops CheckGrenadeAim from calling again.
    if (IsAnimationDone() && !(GrenadeFlags & kGrenadeFired)) {
        Fire(gun);
        GrenadeFlags |= kGrenadeFired;
        FireFlags &= ~kFireGrenadePending;
    }
}

} // namespace objects
