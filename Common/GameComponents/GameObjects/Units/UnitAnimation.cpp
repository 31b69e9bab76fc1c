// A unit between two ticks: drawn between the drawn placements of its states, its turrets
// turning between their angles, its crew, passengers and leaving object drawn relative to it,
// its exhausts and traces carried along.
#include <algorithm>
#include <cstddef>

#include "Common/BaseComponents/Math/Angles.h"
#include "Common/GameComponents/GameObjects/Transformation.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/PartSys/ParticleSystem.h"

namespace objects {

// Draws a unit between two ticks and carries along what is attached to it. Both animation entry
// points note whether the unit moved, run the base object's step, then pass that mark to
// AnimateWithUnit, which handles the armament before the crew, the passengers and a towed object
// that is outside. The interpolation methods write the render placement. Exhausts and traces are
// placed separately, from the transform their caller passes in.
void Unit::DoUpdateAnimation(float factor) {
    // The members follow a moved unit: read before the object's step clears the mark.
    const bool moved = (GameObjectFlags & object_flags::kTransformChanged) ||
                       (RenderFlags & render_flags::kApplied);
    GameObject::DoUpdateAnimation(factor);
    AnimateWithUnit(factor, moved);
}

void Unit::UpdateAnimationWithOffset(float factor, const math::mat4x4& offset, bool force) {
    // With force set, the members follow even when neither flag marks the unit as moved.
    const bool moved = force || (GameObjectFlags & object_flags::kTransformChanged) ||
                       (RenderFlags & render_flags::kApplied);
    GameObject::UpdateAnimationWithOffset(factor, offset, force);
    AnimateWithUnit(factor, moved);
}

void Unit::AnimateWithUnit(float factor, bool force) {
    Armament.Animate(GetModel(), factor);
    const UnitDesc& desc = GetUnitDesc();
    const math::mat4x4 transform = GetRenderTransform();
    Crew.AnimateMembers(transform, desc.CrewDescriptors, force);
    Passengers.AnimateMembers(transform, desc.PassengersDescriptors, force);
    if (IsTowedObjectOutside()) {
        const GameObjectPtr towed = GetTowed();
        // Set whatever force says, so the towed object carries the mark that a unit's own
        // animation step reads as moved.
        towed->RenderFlags |= render_flags::kApplied;
        towed->UpdateAnimation(transform, force);
    }
}

void Unit::InterpolateRenderTransformWith(float factor, const math::mat4x4& offset) {
    GameObject::InterpolateRenderTransformWith(factor, offset);
    math::mat4x4 carried;
    // Own placement left, offset right, the same order as locator times placement for the
    // particles; swapped, the result would differ once either one rotates.
    math::MultiplyTo(carried, GetRenderPlacement(), offset);
    SetRenderPlacement(carried);
}

void Unit::InterpolateRenderTransform(float factor) {
    const RenderTransformation& from = CurrentUnitState().RenderTransform;
    if (factor == 0.0f) {
        SetRenderPlacement(from.GetMatrix());
        return;
    }
    // Blending the two matrices element by element would distort a turning unit, so the pose is
    // interpolated and a matrix built from it.
    const RenderPose pose = InterpolateRenderPose(from, NextUnitState().RenderTransform, factor);
    math::mat4x4 placement;
    MakeTransform(placement, pose.Position, pose.Up, pose.Heading);
    SetRenderPlacement(placement);
}

void Unit::UpdateAttachedParticles(const math::mat4x4& transform) {
    const bool floats = (GameObjectFlags & object_flags::kNaval) != 0;
    math::mat4x4 placement = transform;
    if (floats) {
        math::vec3 position = placement.GetTranslation();
        // Only the height is clamped, on a local copy: -1.5 becomes 0, 2 stays 2, and the tilt is
        // kept.
        position.y = std::max(position.y, 0.0f);
        placement.SetTranslation(position);
    }
    const ObjectModel& model = GetModel();
    // A system at a locator the model lacks stays where it is.
    auto place = [&](const partsys::ParticleSystemPtr& system, int locator) {
        if (system && model.IsValidLocator(locator))
            system->SetTransform(math::Multiply(model.GetLocatorTransform(locator), placement));
    };
    for (std::size_t i = 0; i < ExhaustSystems.size() && i < ExhaustLocators.size(); ++i)
        place(ExhaustSystems[i], ExhaustLocators[i]);

    const UnitDesc& desc = GetUnitDesc();
    const bool backward = floats && (MovingFlags & moving_flags::kAlternativeTraces);
    for (std::size_t i = 0; i < TraceSystems.size() && i < desc.Traces.size(); ++i) {
        int locator = desc.Traces[i].Locator;
        // Each trace falls back on its own: with alternatives {5, -1} and three traces, the first
        // uses locator 5, the other two keep their normal ones.
        if (backward && i < desc.AlternativeTraceLocators.size() &&
            desc.AlternativeTraceLocators[i] >= 0)
            locator = desc.AlternativeTraceLocators[i];
        place(TraceSystems[i], locator);
    }
}

} // namespace objects
