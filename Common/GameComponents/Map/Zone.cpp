/*
 * Keeps the map's zones and answers lookups by id, by name and by object leaf. The zone set is the
 * source; the name index and leaf table are derived from it, so Insert and load end in Rebuild.
 * Both tables hold ids rather than pointers, and a leaf lookup goes through GetZone.
 */
#include "Common/GameComponents/Map/Zone.h"

// set.hpp uses the library version type without including it.
#include <boost/serialization/library_version_type.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/set.hpp>
#include <boost/serialization/string.hpp>

#include "Common/BaseComponents/Archives/CollectionItems.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/Map/GameMap.h"

namespace map {

template <class Archive>
void Zone::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& make_nvp("Id", Id);
    ar& make_nvp("Name", Name);
    ar& make_nvp("Color", Color);
    // A named local, since make_nvp needs an lvalue to refer to.
    auto leaves = poly::Collection(Leaves);
    ar& make_nvp("Leaves", leaves);
}

const Zone* ZoneContainer::GetZone(std::int32_t id) const {
    const auto found = zones_.find(id);
    // Points into the set: a later Insert leaves it valid, Clear or a load does not.
    return found != zones_.end() ? &*found : nullptr;
}

std::int32_t ZoneContainer::GetZoneId(const std::wstring& name) const {
    const auto found = nameIndex_.find(name);
    return found != nameIndex_.end() ? found->second : -1;
}

const Zone* ZoneContainer::GetLeafZone(std::int32_t leafIndex) const {
    if (leafIndex < 0 || static_cast<std::size_t>(leafIndex) >= leafTable_.size()) return nullptr;
    const std::int32_t id = leafTable_[leafIndex];
    return id == -1 ? nullptr : GetZone(id);
}

void ZoneContainer::Clear() {
    zones_.clear();
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<std::int32_t>().swap(leafTable_);
    nameIndex_.clear();
    NextFreeId = 0;
}

bool ZoneContainer::Insert(const Zone& zone, std::int32_t leafCount) {
    if (!zones_.insert(zone).second) return false;
    Rebuild(leafCount);
    return true;
}

void ZoneContainer::Rebuild(std::int32_t leafCount) {
    nameIndex_.clear();
    for (const Zone& zone : zones_)
        nameIndex_.emplace(zone.Name, zone.Id); // emplace keeps the lower id on a shared name

    // Squared in 64 bits: a count of 50000 gives 2500000000, too big for 32. A negative count
    // gives an empty table.
    const std::int64_t side = leafCount > 0 ? leafCount : 0;
    leafTable_.assign(static_cast<std::size_t>(side * side), -1);
    // Zones come in ascending id order and later ones overwrite: if zones 2 and 5 both list leaf
    // 7, it ends up with 5.
    for (const Zone& zone : zones_) {
        for (const std::int32_t leaf : zone.Leaves) {
            if (leaf >= 0 && static_cast<std::size_t>(leaf) < leafTable_.size())
                leafTable_[leaf] = zone.Id;
        }
    }
}

template <class Archive>
void ZoneContainer::save(Archive& ar, const unsigned int) const {
    ar << boost::serialization::make_nvp("NextFreeId", NextFreeId);
    ar << boost::serialization::make_nvp("Zones", zones_);
}

// The library's set loader inserts each zone as read (a repeated id keeps the first); the
// zones are read aside so that a damaged record leaves the present ones as they were.
template <class Archive>
void ZoneContainer::load(Archive& ar, const unsigned int) {
    std::int32_t nextFreeId = 0;
    ZoneSet read;
    ar >> boost::serialization::make_nvp("NextFreeId", nextFreeId);
    ar >> boost::serialization::make_nvp("Zones", read);
    NextFreeId = nextFreeId;
    zones_.swap(read);
    // Must follow the swap, as it reads zones_. The map's leaf count has to be set by now, or
    // leaves beyond it get no owner.
    Rebuild(GameMap::GetObjectLeafCount());
}

} // namespace map

HV3_INSTANTIATE_SERIALIZE(map::Zone)
HV3_INSTANTIATE_SAVE_LOAD(map::ZoneContainer)
