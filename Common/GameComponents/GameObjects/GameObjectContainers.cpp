// Objects riding inside others and towed by them: entering and leaving a container, putting a
// contained unit out beside its container, attaching and detaching a towed object.
#include "Common/GameComponents/GameObjects/GameObject.h"

#include <cmath>

#include "Common/BaseComponents/Math/Angles.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/Descs/UnitDesc.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/Map/GameMap.h"

namespace objects {

namespace {

// Tries of a random exit point around an object whose exit point lies off the map.
constexpr int kUnloadOffMapRetries = 9;

// A draw of the game generator mapped to [-1, 1).
float UnloadSignedDraw() {
    return static_cast<float>(math::GetGameRandom().Next(32767)) * 0.000061037019f - 1.0f;
}

// Turned about y by the angle, standing at the point.
math::mat4x4 UnloadPlacement(float angle, const math::vec3& point) {
    math::mat4x4 matrix;
    matrix.RotationAxis(math::vec3::UNIT_Y, angle);
    matrix.SetTranslation(point);
    return matrix;
}

math::vec3 UnloadAround(const math::vec3& centre, float radius, float angle) {
    return centre + math::vec3(std::cos(angle), 0.0f, std::sin(angle)) * radius;
}

} // namespace

void GameObject::EnterContainer(const math::mat4x4& matrix, const GameObjectPtr& container) {
    if (!(GameObjectFlags & object_flags::kAir) && !(ClassFlags & class_flags::kFriendly)) {
        RenderFlags &= ~render_flags::kPickable;
        RenderFlags |= render_flags::kShown;
        visibilityCountdown_ = 0;
    }
    RenderFlags |= render_flags::kJump;
    SetTransform(matrix);
    SetContainer(container);
    SetRenderTransform(
        math::Multiply(matrix, container->CurrentState().Transformation.GetInverse()));
    CopyLeafState();
    // Air objects stay on the map while carried; the others leave it until they get out.
    if (GameObjectFlags & object_flags::kAir) {
        MarkTransformChanged();
    } else {
        map::GameMap::Instance().RemoveObject(this);
    }
    OnVisibilityChanged();
    OnCommandFinished();
}

void GameObject::ExitContainer(const math::mat4x4& matrix, const GameObjectPtr& container) {
    GameObjectFlags &=
        ~(object_flags::kCrew | object_flags::kPassenger | object_flags::kInContainer);
    RenderFlags |= render_flags::kJump;
    if (ClassFlags & class_flags::kFriendly) {
        RenderFlags |= render_flags::kShown;
    } else if (!(GameObjectFlags & object_flags::kAir)) {
        RenderFlags &= ~render_flags::kPickable;
        // Seen going in, seen coming out: a fogged object leaving a shown container stays
        // shown for the usual linger.
        if ((GameObjectFlags & object_flags::kFogged) && container &&
            (container->RenderFlags & render_flags::kShown)) {
            RenderFlags |= render_flags::kShown;
            visibilityCountdown_ = kVisibilityLinger;
        } else {
            RenderFlags &= ~render_flags::kShown;
            visibilityCountdown_ = 0;
        }
    }
    SetTransform(matrix);
    ClearContainer();
    SetDislocation(matrix.GetTranslation());
    if (GameObjectFlags & object_flags::kAir) {
        MarkTransformChanged();
    } else {
        map::GameMap::Instance().AddObject(this);
    }
    CopyLeafState();
    OnVisibilityChanged();
    OnCommandFinished();
}

GameObjectPtr GameObject::FindContained() const {
    return GetNullGameObject();
}

void GameObject::UnloadUnit(const GameObjectPtr& unit, UnloadHealth health, UnloadSide side,
                            const math::vec3& point, UnloadTarget target) {
    math::RandomGenerator& random = math::GetGameRandom();
    const bool damaged = health == UnloadHealth::Damaged;
    const bool behind = side == UnloadSide::Behind;
    if (damaged) {
        unit->Health *= static_cast<float>(random.Next(32767)) * 0.000015259255f + 0.5f;
        unit->GameObjectFlags |= object_flags::kValuesChanged;
    }
    GameObjectFlags |=
        object_flags::kContentsChanged | object_flags::kValuesChanged | object_flags::kMoved;

    const Transformation& next = NextState().Transformation;
    const math::vec3 from = next.GetPosition();
    math::vec3 exitBase = from;
    float angle = -next.GetHeading() - UnloadSignedDraw() * math::PI * 0.25f;
    if (behind) angle += math::PI;
    const math::vec3 direction(std::cos(angle), 0.0f, std::sin(angle));
    const float radius = desc_->BoundingRadius;
    const float share = damaged ? 0.3f : 1.0f;
    const float exitDistance = share * radius + UnloadSignedDraw() * radius * 0.1f;

    if (behind)
        exitBase += direction * (share * radius * 1.5f + UnloadSignedDraw() * radius * 0.1f);
    math::vec3 goal = point;
    if (target == UnloadTarget::WalkAway) {
        const float further = 4.0f + static_cast<float>(random.Next(32767)) * 0.000061037019f;
        goal = exitBase + math::Normalized(exitBase - from) * further;
    }
    math::vec3 exitPoint = behind ? exitBase : exitBase + (goal - exitBase) * 0.6f;
    const math::vec3 toGoal = goal - from;
    float facing =
        std::fabs(math::AngleBetween2D(math::vec2(1.0f, 0.0f), math::vec2(toGoal.x, toGoal.z)));
    const map::GameMap& gameMap = map::GameMap::Instance();
    for (int retry = 0; retry < kUnloadOffMapRetries && !gameMap.IsInside(exitPoint); ++retry) {
        facing = UnloadSignedDraw() * math::PI;
        exitPoint = UnloadAround(from, exitDistance, facing);
    }
    unit->ExitContainer(UnloadPlacement(facing, exitPoint), this);
    // The exit point lies between this object's height and the target's: a soldier stands on
    // the ground there at once, as he does once he walks, not hanging between the two.
    if (unit->GameObjectFlags & object_flags::kSoldier) {
        unit->MarkTransformChanged();
        unit->FixPlacementWithRender();
        unit->CopyLeafState();
    }
    if (target == UnloadTarget::WalkAway && gameMap.IsInside(goal)) {
        if (Unit* leaving = AsUnit(unit.get())) leaving->OrderMoveTo(goal, 0.0f);
    }
    Disconnect();
}

void GameObject::Connect(const GameObjectPtr& object) {
    towed_ = object;
    if (towed_) towed_->RenderFlags |= render_flags::kJump;
    UnloadTimer = desc_->UnloadDelay;
    // A vehicle hooked to a connector rolls with its engine running.
    if (Unit* unit = AsUnit(towed_.get())) {
        if (HasConnectorLocator()) unit->StartEngine();
    }
}

bool GameObject::HasConnectorLocator() const {
    const auto* desc = dynamic_cast<const UnitDesc*>(desc_.get());
    return desc != nullptr && desc->ConnectorLocator >= 0;
}

void GameObject::Disconnect() {
    if (Unit* unit = AsUnit(towed_.get())) {
        if (HasConnectorLocator() && !unit->CanMove()) unit->StopTraceIfActive();
    }
    towed_.reset();
}

} // namespace objects
