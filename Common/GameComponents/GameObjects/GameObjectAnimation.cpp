// Between two ticks an object is drawn at a placement interpolated from its current and next
// state; its spinning parts turn, its model animates and its attached systems follow. Tracks
// played are timed in ticks.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Common/BaseComponents/Math/Angles.h"
#include "Common/GameComponents/GameObjects/GameObject.h"
#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/GameTimer.h"
#include "Common/GameComponents/PartSys/ParticleSystem.h"

namespace objects {

// The end tick stays as it was, so IsAnimationDone keeps answering for the last PlayAnimation.
void GameObject::SetAnimation(int track) {
    model_.SetTrack(track);
}

void GameObject::PlayAnimation(int track) {
    model_.SetTrack(track);
    // Length and tick rate multiplied in double before rounding up: a float 0.3 s is 4 ticks.
    const double ticks = static_cast<double>(model_.GetTrackTime(track)) *
                         static_cast<double>(GameTimer::Instance().GetTicksPerSecond());
    // The end is kept as an absolute tick, so nothing has to count down: a track of 4 ticks
    // started at epoch 100 ends at 104, and IsAnimationDone turns true at that epoch.
    animationEndTick_ = CurrentState().Epoch + static_cast<std::int32_t>(std::ceil(ticks));
}

bool GameObject::IsAnimationDone() const {
    return CurrentState().Epoch >= animationEndTick_;
}

// The share of the way from the current state to the next, by the game clock. With epochs 100 and
// 101, a tick of 0.1 s and the clock at 10.05 s it is 0.05 / 0.1 = 0.5. The result is not clamped.
float GameObject::GetInterpolationFactor() const {
    const std::int32_t from = CurrentState().Epoch;
    const std::int32_t to = NextState().Epoch;
    // A factor of 1 draws the next state itself, so a jumping object does not slide between its
    // two places. Equal epochs would make the divisor below zero.
    if ((RenderFlags & render_flags::kJump) || from == to) return 1.0f;
    const GameTimer& timer = GameTimer::Instance();
    const float tick = timer.GetSecondsPerTick();
    return (timer.GetClock().GetGameTime() - static_cast<float>(from) * tick) /
           (tick * static_cast<float>(to - from));
}

void GameObject::InterpolateRenderTransform(float factor) {
    const Transformation& from = CurrentState().Transformation;
    const Transformation& to = NextState().Transformation;
    // At exactly 0 or 1 the state's own matrix is used and nothing is blended.
    if (factor == 0.0f) {
        renderTransform_ = from.GetMatrix();
    } else if (factor == 1.0f) {
        renderTransform_ = to.GetMatrix();
    } else {
        const math::vec3 position =
            from.GetPosition() + (to.GetPosition() - from.GetPosition()) * factor;
        const math::vec3 up = from.GetUp() + (to.GetUp() - from.GetUp()) * factor;
        const float heading = math::LerpAngle(from.GetHeading(), to.GetHeading(), factor);
        MakeTransform(renderTransform_, position, up, heading);
    }
    // The model must get each new placement along with renderTransform_, or the two would drift
    // apart.
    model_.SetWorldTransform(renderTransform_);
}

void GameObject::SetRenderPlacement(const math::mat4x4& matrix) {
    renderTransform_ = matrix;
    model_.SetWorldTransform(matrix);
}

// The offset plays no part here: the placement is the plain interpolated one.
void GameObject::InterpolateRenderTransformWith(float factor, const math::mat4x4&) {
    InterpolateRenderTransform(factor);
}

void GameObject::DoUpdateAnimation(float factor) {
    if ((GameObjectFlags & object_flags::kTransformChanged) ||
        (RenderFlags & render_flags::kApplied)) {
        // Clearing the flag lets an object that no longer moves skip the interpolation next time.
        // Its model still animates below.
        RenderFlags &= ~render_flags::kApplied;
        InterpolateRenderTransform(factor);
        UpdateAttachedParticles(GetRenderPlacement());
    }
    AnimateModel();
}

// Unlike DoUpdateAnimation, this can be forced for an object at rest, and it does not itself move
// the attached particles.
void GameObject::UpdateAnimationWithOffset(float factor, const math::mat4x4& offset, bool force) {
    if (force || (GameObjectFlags & object_flags::kTransformChanged) ||
        (RenderFlags & render_flags::kApplied)) {
        InterpolateRenderTransformWith(factor, offset);
        RenderFlags &= ~render_flags::kApplied;
    }
    AnimateModel();
}

void GameObject::UpdateAnimation(const math::mat4x4& offset, bool force) {
    UpdateAnimationWithOffset(GetInterpolationFactor(), offset, force);
}

void GameObject::AnimateModel() {
    if (model_.HasModel()) {
        for (const GameObjectDesc::RotationDescriptor& rotation : desc_->Rotations)
            model_.RotateBone(model_.GetAttachedLocatorBone(rotation.Locator), math::vec3::UNIT_Y,
                              rotation.Speed);
        model_.GetModel()->UpdateAnimation(model_.GetStateRef());
    }
    // Finished systems are dropped here even when the object has no model.
    particleSystems_.erase(std::remove_if(particleSystems_.begin(), particleSystems_.end(),
                                          [](const partsys::ParticleSystemPtr& system) {
                                              return partsys::IsParticleSystemFinished(system);
                                          }),
                           particleSystems_.end());
}

} // namespace objects
