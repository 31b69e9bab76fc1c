#include "ModelFixture.h"

namespace desc_testing {

boost::intrusive_ptr<models::Model> MakeModel(const ModelSpec& spec) {
    boost::intrusive_ptr<models::Model> model(new models::Model(spec.name));
    model->MaxSquare = spec.maxSquare;
    model->IgnoreSquare = spec.ignoreSquare;
    model->FullSquare = spec.fullSquare;
    for (const LocatorSpec& entry : spec.locators) {
        models::Locator locator;
        locator.Name = entry.name;
        locator.ParentBone = entry.parentBone;
        model->Locators.push_back(locator);
    }
    for (const std::wstring& group : spec.groups) model->Groups.push_back({group, {0}});
    for (const std::wstring& zone : spec.damageZones) {
        models::DamageZone damageZone;
        damageZone.Name = zone;
        model->DamageZones.push_back(damageZone);
    }
    for (const std::wstring& track : spec.tracks) {
        models::AnimationTrack animationTrack;
        animationTrack.Name = track;
        model->Animation.Tracks.push_back(animationTrack);
    }
    return model;
}

}  // namespace desc_testing
