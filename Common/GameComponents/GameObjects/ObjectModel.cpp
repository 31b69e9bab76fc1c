#include "Common/GameComponents/GameObjects/ObjectModel.h"

#include <utility>

namespace objects {

ObjectModel::ObjectModel() = default;

ObjectModel::~ObjectModel() = default;

void ObjectModel::SetModel(boost::intrusive_ptr<models::Model> model) {
    marks_ = 0;
    model_ = std::move(model);
    if (model_) model_->InitState(state_);
}

void ObjectModel::CopyState(const ObjectModel& other) {
    marks_ = other.marks_;
    model_ = other.model_;
    if (model_) state_.Assign(other.state_, *model_);
}

math::box ObjectModel::GetBoundingBox() const {
    return model_ ? model_->Box : math::box();
}

bool ObjectModel::IsValidLocator(int locator) const {
    return model_ && locator >= 0 && locator < static_cast<int>(model_->Locators.size());
}

int ObjectModel::FindLocatorIndex(const std::wstring& name) const {
    return model_ ? model_->FindLocatorIndex(name) : -1;
}

int ObjectModel::GetAttachedLocatorBone(int locator) const {
    return IsValidLocator(locator) ? model_->GetAttachedLocatorBone(locator) : -1;
}

int ObjectModel::FindGroupIndex(const std::wstring& name) const {
    return model_ ? model_->FindGroupIndex(name) : -1;
}

float ObjectModel::GetTrackTime(int track) const {
    if (!model_ || track < 0 || track >= static_cast<int>(model_->Animation.Tracks.size()))
        return 0.0f;
    return model_->Animation.Tracks[track].TrackTime;
}

void ObjectModel::SetTrack(int track) {
    if (model_) state_.SetTrack(track);
}

int ObjectModel::GetDamageZoneCount() const {
    return model_ ? static_cast<int>(model_->DamageZones.size()) : 0;
}

bool ObjectModel::IsValidDamageZone(int zone) const {
    return zone >= 0 && zone < GetDamageZoneCount();
}

void ObjectModel::SetDamageZoneState(int zone, std::uint8_t value) {
    if (zone >= 0 && zone < static_cast<int>(state_.DamageZoneFlags.size()))
        state_.DamageZoneFlags[zone] = value;
    marks_ |= DamageZonesChanged;
}

bool ObjectModel::SwapFrameStates(std::vector<models::ModelFrameState>& frames) {
    if (frames.size() != state_.Frames.size()) return false;
    state_.Frames.swap(frames);
    state_.Flags |= models::ModelState::InstancesChanged;
    return true;
}

bool ObjectModel::SwapDamageZoneStates(std::vector<std::uint8_t>& zones) {
    if (zones.size() != state_.DamageZoneFlags.size()) return false;
    state_.DamageZoneFlags.swap(zones);
    return true;
}

} // namespace objects
