#include "ModelFixture.h"

namespace desc_testing {

boost::intrusive_ptr<models::Model> MakeModel(const ModelSpec& spec) {
    boost::intrusive_ptr<models::Model> model(new models::Model);
    model->name = spec.name;
    model->MaxSquare = spec.maxSquare;
    model->IgnoreSquare = spec.ignoreSquare;
    model->FullSquare = spec.fullSquare;
    for (const LocatorSpec& locator : spec.locators)
        model->Locators.push_back({locator.name, locator.parentBone});
    for (const std::wstring& group : spec.groups) model->Groups.push_back({group});
    for (const std::wstring& zone : spec.damageZones) model->DamageZones.push_back({zone});
    for (const std::wstring& track : spec.tracks) model->Tracks.push_back({track});
    return model;
}

}  // namespace desc_testing
