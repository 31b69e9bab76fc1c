// How a plain object leaves play and what it leaves behind: the base death, the final death
// step, remains (decal and ruin), spawned effects and the base collision with a unit.
#include "Common/GameComponents/GameObjects/GameObject.h"

#include <boost/format.hpp>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/Descs/UnitDesc.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/World/Detonation.h"
#include "Common/GameComponents/GameObjects/World/Ruin.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/PartSys/ParticleSystem.h"
#include "Common/GameComponents/ScriptEvents/ScriptEventStore.h"

namespace objects {

namespace {

// Terrain type of an effect placed at a locator: no terrain entry, no crater.
constexpr std::int32_t kDeathLocatorTerrain = 14;
// Leaf ids the remains treat apart.

} // namespace

// The argument is not used here: remains are made by a separate call to CreateRemains, as
// OnCollision does after this.
void GameObject::Die(Remains) {
    if (DebugFlags() & debug_flags::kLogDeaths)
        debug::Log(boost::wformat(L"ObjectDie: %i,\"%s\"") % Id % Name);
    // Its holder may hold the last reference.
    const GameObjectPtr keep(this);
    // Read before the steps below, which may clear container_, because LeaveHolder needs it at the
    // end.
    const GameObjectPtr holder = container_;
    // A death completed before (sinking, falling, played out) counted its loss then: whoever
    // owns the wreck by now loses nothing more.
    const bool completed = (GameObjectFlags & object_flags::kDead) != 0;
    // The flag was read into completed just above, so it can now give way to kDying.
    GameObjectFlags &= ~object_flags::kDead;
    GameObjectFlags |= object_flags::kDying;
    if (!completed) ReportLoss();
    Deactivate();
    map::GameMap::Instance().RemoveObject(this);
    GameObjectFlags |= object_flags::kValuesChanged;
    OnVisibilityChanged();
    // An object made without a desc has no death sound.
    if (desc_ && !(GameObjectFlags & (object_flags::kAir | object_flags::kSoldier)))
        PlaySound(desc_->Sounds.DeathSound, 1);
    LeaveHolder(holder);
}

// Raises the event, counts the loss and marks the object dead. A later Die finds kDead set and
// does not count the loss again.
void GameObject::CompleteDeath() {
    const GameObjectPtr keep(this);
    const GameObjectPtr holder = container_;
    ClassFlags &= ~class_flags::kSelectable;
    RaiseDieEvent();
    ReportLoss();
    LeavePlay();
    GameObjectFlags |= object_flags::kDead;
    LeaveHolder(holder);
}

void GameObject::RaiseDieEvent() {
    // Only objects given an event name raise one; its value is the object's id, which tells a
    // script who died.
    if (DieEventName.empty()) return;
    scripts::LuaValue value;
    value.SetNumber(Id);
    ScriptEventStore::Instance().SetEvent(DieEventName, new scripts::Event(value));
}

// A plain object takes no harm from hits or damage: this and the next two do nothing.
void GameObject::OnDirectHit(const GameObjectPtr&, float, float, std::int32_t, const math::vec3&,
                             float) {}

void GameObject::OnSplashHit(const GameObjectPtr&, float, float,
                             const std::vector<models::Model::DamageZoneHit>&, const math::vec3&,
                             float) {}

void GameObject::TakeDamage(const GameObjectPtr&, float) {}

// Leaves the effect, then the decal, then the ruin. Each name is picked by its own draw from the
// game generator, taken even if the name turns out empty, so changing the order or number of draws
// shifts every later random result.
void GameObject::CreateRemains(bool falling, const math::vec3& direction) {
    SpawnEffect(falling, direction);
    math::RandomGenerator& random = math::GetGameRandom();
    // Soldiers fall where they are drawn now; everything else where this tick leaves it.
    const Transformation& source = (GameObjectFlags & object_flags::kSoldier)
                                       ? CurrentState().Transformation
                                       : NextState().Transformation;
    const std::wstring decal = desc_->GetDecalDesc(static_cast<unsigned>(random.Next(32767)));
    if (!decal.empty()) {
        try {
            // The size grows with the object: a bounding radius of 2 gives about 6.28.
            map::GameMap::Instance().AddDecal(decal, source.GetPosition(),
                                              math::PI * desc_->BoundingRadius,
                                              CurrentState().Transformation.GetHeading());
        } catch (const std::exception&) {
            // A decal that cannot be placed is logged and given up; the ruin below is still tried.
            debug::Log(boost::wformat(L"Incorrect DecalDesc(%s) in %s!") % decal % DescName);
        }
    }
    const std::wstring ruinName = desc_->GetRuinDesc(static_cast<unsigned>(random.Next(32767)));
    if (ruinName.empty()) return;
    try {
        const GameObjectPtr ruin = CreateGameObject(ruinName, source);
        // The leaf id is what makes the cast to Ruin valid; objects of other leaves skip the
        // setup.
        if (ruin->GetLeafId() == descs::kRuinLeaf) {
            auto& standing = static_cast<Ruin&>(*ruin);
            if (falling) {
                standing.SetupFalling(*this, direction);
            } else {
                standing.SetupFromObject(*this);
            }
        }
        ruin->Activate();
        // The ruin takes over the placement the object was last drawn at, so the picture does not
        // jump when one replaces the other.
        ruin->renderTransform_ = renderTransform_;
        ruin->model_.SetWorldTransform(renderTransform_);
        // Only the kShown bit is replaced, set or cleared to match the object; the ruin's other
        // render flags stay.
        ruin->RenderFlags =
            (ruin->RenderFlags & ~render_flags::kShown) | (RenderFlags & render_flags::kShown);
        map::GameMap::Instance().AddObject(ruin);
    } catch (const std::exception&) {
        debug::Log(boost::wformat(L"Incorrect RuinDesc(%s) in %s!") % ruinName % DescName);
    }
}

void GameObject::SpawnEffect(bool, const math::vec3&) {
    const std::wstring effectName =
        desc_->GetEffectDesc(static_cast<unsigned>(math::GetGameRandom().Next(32767)));
    if (effectName.empty()) return;
    try {
        // A copy, so moving it to the locator leaves the object's own state alone.
        Transformation place = CurrentState().Transformation;
        const std::int32_t locator = GetEffectLocator();
        const bool atLocator = model_.HasModel() && model_.IsValidLocator(locator);
        if (atLocator) {
            // The locator's transform is relative to the object; multiplying by the object's
            // matrix brings it into the world.
            place.SetMatrix(math::Multiply(model_.GetLocatorTransform(locator),
                                           CurrentState().Transformation.GetMatrix()));
        }
        const GameObjectPtr effect = CreateGameObject(effectName, place);
        if (effect->GetLeafId() == descs::kDetonationLeaf) {
            // Only an effect standing at the object's position asks the map for its terrain.
            const std::int32_t terrain =
                atLocator ? kDeathLocatorTerrain
                          : map::GameMap::Instance().GetTerrainType(place.GetPosition());
            static_cast<Detonation&>(*effect).Start(this, terrain, -1.0f);
        }
        effect->Activate();
        map::GameMap::Instance().AddObject(effect);
        // These flags are only added, never cleared, unlike kShown on a ruin.
        if (RenderFlags & render_flags::kShown) effect->RenderFlags |= render_flags::kShown;
        if (RenderFlags & render_flags::kPickable) effect->RenderFlags |= render_flags::kPickable;
    } catch (const std::exception&) {
        debug::Log(boost::wformat(L"Incorrect EffectDesc(%s) in %s!") % effectName % DescName);
    }
}

// Decides whether a unit running into the object destroys it. Dying objects, those without health,
// collision type 2 and units of a nonzero category change nothing.
void GameObject::OnCollision(GameObject& unit) {
    if (IsDyingOrDead() || (GameObjectFlags & object_flags::kNoHealth)) return;
    if (desc_->CollisionType == 2 || unit.Category != 0) return;
    const auto* unitDesc = dynamic_cast<const UnitDesc*>(unit.desc_.get());
    // A unit whose desc is no UnitDesc counts as passability 0.
    const int passability = unitDesc != nullptr ? unitDesc->MaxPassability : 0;
    // A soldier must reach both thresholds, other units only the vehicle one. With
    // HumanPassability 3 and VehiclePassability 2, a soldier of passability 2 stops here while a
    // vehicle of 2 breaks the object.
    if ((unit.GameObjectFlags & object_flags::kSoldier) && passability < desc_->HumanPassability)
        return;
    if (passability < desc_->VehiclePassability) return;
    Die(desc_->CollisionType != 1 ? Remains::With : Remains::Without);
    // The direction points from the unit to the object, so the ruin is set up to fall away from
    // it: a unit at x 10 and an object at x 12 give +2. It is not normalised.
    CreateRemains(true, GetPosition() - unit.GetPosition());
}

// Visibility is set before the start, so the system begins in the right state. AnimateModel drops
// it from the list once it has finished.
void GameObject::AttachParticleSystem(const partsys::ParticleSystemPtr& system) {
    system->SetVisible(ParticleSystemsVisible());
    system->Start();
    particleSystems_.push_back(system);
}

// Takes the system over without starting it, for one whose start is not to be repeated.
void GameObject::KeepParticleSystem(const partsys::ParticleSystemPtr& system) {
    system->SetVisible(ParticleSystemsVisible());
    particleSystems_.push_back(system);
}

} // namespace objects
