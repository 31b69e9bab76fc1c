#include "Common/GameComponents/Models/Model.h"

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Common/StringHelpers.h"

namespace models {

namespace {

template <class Entry>
int FindByName(const std::vector<Entry>& entries, const std::wstring& name) {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (common::CompareNoCase(entries[i].Name, name) == 0) return static_cast<int>(i);
    return -1;
}

} // namespace

Model::Model(const std::wstring& name) : name_(name) {}

Model::~Model() = default;

int Model::FindGroupIndex(const std::wstring& name) const {
    return FindByName(Groups, name);
}

int Model::FindDamageZoneIndex(const std::wstring& name) const {
    return FindByName(DamageZones, name);
}

int Model::FindAnimationTrackIndex(const std::wstring& name) const {
    return FindByName(Animation.Tracks, name);
}

int Model::FindLocatorIndex(const std::wstring& name) const {
    return FindByName(Locators, name);
}

const FrameGroup& Model::GetGroup(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= Groups.size())
        throw COMMON_FAILURE(L"Incorrect GroupId(%i) for Model(%s)") % index % name_;
    return Groups[static_cast<std::size_t>(index)];
}

int Model::GetLocatorParentBone(int index) const {
    if (index == -1) return -1;
    return Locators.at(static_cast<std::size_t>(index)).ParentBone;
}

int Model::GetAttachedLocatorBone(int index) const {
    const Locator& locator = Locators.at(static_cast<std::size_t>(index));
    return locator.Type == 0 ? locator.ParentBone : -1;
}

} // namespace models
