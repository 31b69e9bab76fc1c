/*
 * Builds models in memory from a ModelShape. MakeModel copies the entries in list order, so an
 * entry's index in the shape is its index in the model, and the binding tests count on that.
 * MakeFramedModel starts from the same model and adds frames, boxes and track times, while
 * TankShape only supplies names to pass to either.
 */
#include "ModelFixture.h"

namespace desc_testing {

boost::intrusive_ptr<models::Model> MakeModel(const ModelShape& shape) {
    boost::intrusive_ptr<models::Model> model(new models::Model(shape.name));
    model->MaxSquare = shape.maxSquare;
    model->IgnoreSquare = shape.ignoreSquare;
    model->FullSquare = shape.fullSquare;
    for (const LocatorSpec& entry : shape.locators) {
        models::Locator locator;
        locator.Name = entry.name;
        locator.ParentBone = entry.parentBone;
        locator.Transform.SetTranslation(entry.position);
        model->Locators.push_back(locator);
    }
    // Each group gets the single subframe 0, so at this stage all groups share one frame.
    for (const std::wstring& group : shape.groups)
        model->Groups.push_back({group, {0}});
    for (const std::wstring& zone : shape.damageZones) {
        models::DamageZone damageZone;
        damageZone.Name = zone;
        model->DamageZones.push_back(damageZone);
    }
    for (const std::wstring& track : shape.tracks) {
        models::AnimationTrack animationTrack;
        animationTrack.Name = track;
        model->Animation.Tracks.push_back(animationTrack);
    }
    return model;
}

ModelShape TankShape() {
    ModelShape shape;
    shape.locators = {{L"seat_1"}, {L"seat_2"}, {L"locator_engine"}};
    shape.groups = {L"all",
                    L"body",
                    L"body_destroyed",
                    L"turret",
                    L"turret_destroyed",
                    L"track_left",
                    L"track_left_destroyed",
                    L"track_right",
                    L"track_right_destroyed"};
    shape.damageZones = {L"damagezone_front", L"damagezone_back",   L"damagezone_left",
                         L"damagezone_right", L"damagezone_turret", L"damagezone_cargo"};
    return shape;
}

boost::intrusive_ptr<models::Model> MakeFramedModel(const ModelShape& shape) {
    boost::intrusive_ptr<models::Model> model = MakeModel(shape);
    // One frame per group, and the loop below points group i at frame i in place of the shared 0.
    // Both counts must match, or a group would refer to a frame that does not exist.
    model->Frames.resize(model->Groups.size());
    for (std::size_t i = 0; i < model->Groups.size(); ++i)
        model->Groups[i].SubFrames = {static_cast<std::int32_t>(i)};
    model->Box = math::box(math::vec3::ZERO, {1.0f, 1.0f, 1.0f});
    for (models::DamageZone& zone : model->DamageZones)
        zone.Box = model->Box;
    // Tracks from MakeModel keep their default time; here each gets the same fixed length.
    for (models::AnimationTrack& track : model->Animation.Tracks)
        track.TrackTime = 1000.0f;
    return model;
}

} // namespace desc_testing
