#include "Common/GameComponents/Scripts/WayPoint.h"

// set.hpp uses the library version type without including it.
#include <boost/serialization/library_version_type.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/set.hpp>
#include <boost/serialization/string.hpp>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Common/Singleton.h"
#include "Common/BaseComponents/Lua/LuaFunctions.h"

namespace scripts {

template <class Archive>
void WayPoint::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& make_nvp("Name", Name);
    ar& make_nvp("Coords", Coords);
    ar& make_nvp("Flags", Flags);
}

} // namespace scripts

namespace managers {

namespace {

// The process-wide manager once made; managers made apart (tests, tools) are not the mission's.
const WayPointManager* lookupSource = nullptr;

bool FindWayPointCoords(const std::wstring& name, math::vec3& coords) {
    const scripts::WayPoint* wayPoint = lookupSource ? lookupSource->Find(name) : nullptr;
    if (wayPoint == nullptr) return false;
    coords = wayPoint->Coords;
    return true;
}

} // namespace

// While the process-wide manager exists, script functions below the mission (the objects'
// methods) read way-point names as positions through it.
WayPointManager& WayPointManager::Instance() {
    WayPointManager& manager = common::Singleton<WayPointManager>::Instance();
    if (lookupSource == nullptr) {
        lookupSource = &manager;
        scripts::SetWayPointLookup(&FindWayPointCoords);
    }
    return manager;
}

WayPointManager::WayPointManager() = default;

WayPointManager::~WayPointManager() {
    if (lookupSource != this) return;
    lookupSource = nullptr;
    scripts::SetWayPointLookup(nullptr);
}

const scripts::WayPoint* WayPointManager::Find(const std::wstring& name) const {
    const auto found = wayPoints_.find(name);
    return found != wayPoints_.end() ? &*found : nullptr;
}

template <class Archive>
void WayPointManager::save(Archive& ar, const unsigned int) const {
    ar << boost::serialization::make_nvp("WayPoints", wayPoints_);
}

// The library's set loader inserts each item as read, so a repeated name keeps the first; it is
// read aside, so that a damaged record leaves the present way points as they were.
template <class Archive>
void WayPointManager::load(Archive& ar, const unsigned int) {
    WayPointSet read;
    ar >> boost::serialization::make_nvp("WayPoints", read);
    wayPoints_.swap(read);
}

} // namespace managers

HV3_INSTANTIATE_SERIALIZE(scripts::WayPoint)
HV3_INSTANTIATE_SAVE_LOAD(managers::WayPointManager)
