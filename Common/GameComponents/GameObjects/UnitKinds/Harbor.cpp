/*
 * Answers spatial questions about a harbor from the locator numbers its desc lists: which way
 * point lies nearest to a point, and which unload place is free. Locators are kept in the model's
 * space and carried into the world by the current matrix, and nearness is measured in x and z
 * alone. The queries store nothing, so an answer describes the map only at the moment of the call
 * and reserves no place. The editor drawing uses the same locator lists, and the stored form adds
 * nothing to the unit's.
 */
#include "Common/GameComponents/GameObjects/UnitKinds/Harbor.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <boost/serialization/base_object.hpp>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Math/Color.h"
#include "Common/Engine/Renderer.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/GameObjects/GameObjectLeafImpl.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/ObjectSet.h"

namespace objects {

Harbor::Harbor() : LeafBase(kCategory, kObjectFlags, kClassFlags) {}

Harbor::Harbor(const std::wstring& descName, std::int32_t id, const Transformation& transform)
    : LeafBase(descName, id, transform, kCategory, kObjectFlags, kClassFlags) {}

Harbor::~Harbor() = default;

void Harbor::ReinitializeFromDesc() {
    Unit::ReinitializeFromDesc();
    // Cleared after the unit's binding, so that a selectable bit set there does not survive.
    ClassFlags &= ~class_flags::kSelectable;
}

namespace {

// Categories of objects that never block an unload place: effects, detonations, shells and
// triggers; bridges.
constexpr std::int32_t kHarborPassingCategories[] = {1, 3};
// How close (horizontally) an object blocks an unload place.
constexpr float kHarborPlaceClearance = 1.0f;

// Height is left out, so a locator and an object at different levels still compare: (0, 0, 0) and
// (3, 10, 4) are 5 apart.
float HarborFlatDistance(const math::vec3& a, const math::vec3& b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// Category 0, which harbors and ships share, does block, so the caller has to leave out the harbor
// itself.
bool HarborPlaceBlocker(const map::MapObject& object) {
    for (std::int32_t category : kHarborPassingCategories)
        if (object.GetCategory() == category) return false;
    return true;
}

void HarborDrawCircles(render::Renderer& renderer, const Harbor& harbor,
                       const std::vector<int>& locators, float radius, const math::color4& colour) {
    // Positions go in untransformed because the harbor's matrix is passed along; world positions
    // here would be transformed twice.
    for (int locator : locators)
        renderer.AuxDrawCircle(harbor.GetLocatorPosition(locator), math::vec3::UNIT_Y, radius, 6,
                               colour, harbor.GetCurrentMatrix());
}

} // namespace

const HarborDesc& Harbor::GetHarborDesc() const {
    // The cast is unchecked and relies on the harbor being bound to a HarborDesc.
    return static_cast<const HarborDesc&>(GetDesc());
}

void Harbor::RenderEditor() {
    Unit::RenderEditor();
    render::Renderer* renderer = ::GetRenderer();
    if (renderer == nullptr || (GameObjectFlags & object_flags::kRemoved) ||
        !(RenderFlags & render_flags::kPickable))
        return;
    const HarborDesc& desc = GetHarborDesc();
    HarborDrawCircles(*renderer, *this, desc.WaypointLocators, 2.5f,
                      math::color4(1.0f, 0.2f, 0.7f, 1.0f));
    HarborDrawCircles(*renderer, *this, desc.UnloadLocators, 2.5f,
                      math::color4(1.0f, 0.7f, 0.2f, 1.0f));
    // -1 marks a desc without a load place and must not reach the locator lookup.
    if (desc.LoadLocator != -1)
        HarborDrawCircles(*renderer, *this, {desc.LoadLocator}, 3.5f,
                          math::color4(0.2f, 1.0f, 0.2f, 1.0f));
}

math::vec3 Harbor::GetWorldLocatorPosition(int locator) const {
    return GetLocatorPosition(locator).Transformed(GetCurrentMatrix());
}

// The result indexes WaypointLocators and is not itself a locator number, unlike the result of
// FindUnloadPlace; look it up in the list before asking for its position.
int Harbor::FindNearestWaypoint(const math::vec3& point) const {
    int nearest = -1;
    float best = std::numeric_limits<float>::max();
    const std::vector<int>& waypoints = GetHarborDesc().WaypointLocators;
    for (std::size_t i = 0; i < waypoints.size(); ++i) {
        const float distance = HarborFlatDistance(GetWorldLocatorPosition(waypoints[i]), point);
        if (distance < best) {
            best = distance;
            nearest = static_cast<int>(i);
        }
    }
    return nearest;
}

int Harbor::FindUnloadPlace(bool fallback) const {
    const std::vector<int>& places = GetHarborDesc().UnloadLocators;
    if (places.empty()) return -1;
    // The first and last entries are taken as the ends of the row of places: ends 12 apart give a
    // search radius of 6 around the harbor's position.
    const float radius =
        (GetLocatorPosition(places.back()) - GetLocatorPosition(places.front())).Length() * 0.5f;
    map::GameMap::ObjectList around;
    map::GameMap::Instance().FindObjects(GetPosition(), radius, around, ObjectSet::kAllCategories,
                                         ObjectSet::kAllCategories);
    for (int place : places) {
        const math::vec3 spot = GetWorldLocatorPosition(place);
        const bool taken =
            std::any_of(around.begin(), around.end(), [&](const map::MapObjectPtr& object) {
                // The distance runs to the object's origin, so its size plays no part: an origin
                // 0.9 away takes the place, one exactly 1 away does not.
                return object->GetId() != GetId() && HarborPlaceBlocker(*object) &&
                       HarborFlatDistance(object->GetCurrentMatrix().GetTranslation(), spot) <
                           kHarborPlaceClearance;
            });
        if (!taken) return place;
    }
    // A place returned by the fallback is occupied, and the result alone does not tell the caller
    // so.
    return fallback ? places.front() : -1;
}

template <class Archive>
void HarborState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("UnitState",
                                       boost::serialization::base_object<UnitState>(*this));
}

template <class Archive>
void HarborSaveState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("UnitSave",
                                       boost::serialization::base_object<UnitSaveState>(*this));
}

template <class Archive>
void Harbor::serialize(Archive& ar, const unsigned int) {
    ar& poly::LeafItem<LeafBase>(*this);
}

} // namespace objects

// The serialize templates are defined in this source file and not in the header, so their
// instantiations belong here, after the definitions.
HV3_INSTANTIATE_SERIALIZE(objects::HarborState)
HV3_INSTANTIATE_SERIALIZE(objects::HarborSaveState)
HV3_INSTANTIATE_SERIALIZE(objects::Harbor::LeafBase)
HV3_INSTANTIATE_SERIALIZE(objects::Harbor)
