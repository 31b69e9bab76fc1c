/*
 * Keeps resource names and ids findable from either side: Set updates both maps together, while
 * only ids_ is archived and names_ is rebuilt from it after a load.
 */
#include "Common/GUI/Resources/ResourceIDMap.h"

#include <boost/serialization/map.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/utility.hpp>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"

namespace gui::detail {

void ResourceIDMap::Set(std::uint32_t id, const std::wstring& name) {
    auto found = ids_.find(id);
    // Done before ids_[id] is overwritten, while the old name is still known: after Set(5, "A")
    // and Set(5, "B"), FindId no longer finds "A".
    if (found != ids_.end()) names_.erase(found->second);
    ids_[id] = name;
    names_[name] = id;
}

std::wstring ResourceIDMap::FindName(std::uint32_t id) const {
    auto found = ids_.find(id);
    return found != ids_.end() ? found->second : std::wstring();
}

// On a miss, id keeps the caller's value.
bool ResourceIDMap::FindId(const std::wstring& name, std::uint32_t& id) const {
    auto found = names_.find(name);
    if (found == names_.end()) return false;
    id = found->second;
    return true;
}

void ResourceIDMap::RebuildNames() {
    names_.clear();
    for (const auto& [id, name] : ids_)
        names_[name] = id;
}

template <class Archive>
void ResourceIDMap::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("IDs", ids_);
    if constexpr (Archive::is_loading::value) RebuildNames();
}

} // namespace gui::detail

HV3_INSTANTIATE_SERIALIZE(gui::detail::ResourceIDMap)
