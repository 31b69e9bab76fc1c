/*
 * Compares, looks up and serializes the mission's reinforcement lists. Containers hold named items
 * and items hold descs, and each level serializes and compares through the one below. A desc nests
 * further descs, so both operations walk a whole tree.
 */
#include "Common/GameComponents/GameObjects/Reinforcements.h"

#include <algorithm>

#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Common/Exception.h"

namespace objects {

bool ReinforcementDesc::operator==(const ReinforcementDesc& other) const {
    // Experience must match exactly, with no float tolerance; Connected and Cargo recurse and must
    // agree in order as well as content.
    return DescName == other.DescName && Count == other.Count && Experience == other.Experience &&
           Connected == other.Connected && Cargo == other.Cargo;
}

bool ReinforcementItem::operator==(const ReinforcementItem& other) const {
    return Name == other.Name && ReinforcementList == other.ReinforcementList;
}

const ReinforcementItem& ReinforcementContainer::Find(const std::wstring& name) const {
    const auto found =
        std::find_if(Reinforcements.begin(), Reinforcements.end(),
                     [&name](const ReinforcementItem& item) { return item.Name == name; });
    if (found == Reinforcements.end()) {
        throw COMMON_FAILURE(L"Reinforcement \"%s\" not found") % name;
    }
    // The reference points into Reinforcements, so changing that vector may invalidate it; copy
    // what must outlive the change.
    return *found;
}

template <class Archive>
void ReinforcementDesc::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    // These names and their order are the stored format; changing either breaks reading existing
    // archives.
    ar& make_nvp("DescName", DescName);
    ar& make_nvp("Count", Count);
    ar& make_nvp("Experience", Experience);
    ar& make_nvp("Connected", Connected);
    ar& make_nvp("Cargo", Cargo);
}

template <class Archive>
void ReinforcementItem::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& make_nvp("Name", Name);
    ar& make_nvp("ReinforcementList", ReinforcementList);
}

template <class Archive>
void ReinforcementContainer::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("Reinforcements", Reinforcements);
}

} // namespace objects

// The serialize bodies are visible only in this source file, so their instantiations have to be
// made here.
HV3_INSTANTIATE_SERIALIZE(objects::ReinforcementDesc)
HV3_INSTANTIATE_SERIALIZE(objects::ReinforcementItem)
HV3_INSTANTIATE_SERIALIZE(objects::ReinforcementContainer)
