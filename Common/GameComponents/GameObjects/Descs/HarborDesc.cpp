/*
 * Stores a harbor as its unit part alone and fills the rest from the model. Waypoints, unload
 * places and the load place are looked up by locator name on each binding, after the unit desc has
 * bound its own.
 */
#include "Common/GameComponents/GameObjects/Descs/HarborDesc.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"
#include "Common/GameComponents/Models/Model.h"

#include <boost/format.hpp>

#include <boost/serialization/base_object.hpp>

namespace objects {

template <class Archive>
void HarborDesc::serialize(Archive& ar, unsigned int) {
    ar& boost::serialization::make_nvp("BaseType",
                                       boost::serialization::base_object<UnitDesc>(*this));
}

HV3_INSTANTIATE_SERIALIZE(HarborDesc)

} // namespace objects

namespace objects {

namespace {

// The locators of the numbered name from 01 up to the first number the model lacks.
std::vector<int> FindNumberedLocators(const models::Model& model, const wchar_t* pattern) {
    // Numbering starts at 01 and must have no gaps: with 01, 02 and 04 in the model, the result
    // holds two entries and 04 is never asked for.
    std::vector<int> locators;
    for (int number = 1;; ++number) {
        const int locator = model.FindLocatorIndex((boost::wformat(pattern) % number).str());
        if (locator == -1) return locators;
        locators.push_back(locator);
    }
}

} // namespace

void HarborDesc::BindModel(const boost::intrusive_ptr<models::Model>& model) {
    UnitDesc::BindModel(model);
    WaypointLocators = FindNumberedLocators(*model, L"locator_waypoint_%02d");
    WaypointCount = static_cast<int>(WaypointLocators.size());
    UnloadLocators = FindNumberedLocators(*model, L"locator_unload_%02d");
    UnloadPlaceCount = static_cast<int>(UnloadLocators.size());
    // Stays -1 when the model has no such locator.
    LoadLocator = model->FindLocatorIndex(L"locator_load");
}

} // namespace objects
