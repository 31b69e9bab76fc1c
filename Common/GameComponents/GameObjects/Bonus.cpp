/*
 * Saves or loads the five members of a bonus as named pairs through one function, so both
 * directions use the same order; the base class is not archived.
 */
#include "Common/GameComponents/GameObjects/Bonus.h"

#include <boost/serialization/string.hpp>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"

template <class Archive>
void scripts::Bonus::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& make_nvp("Type", Type);
    ar& make_nvp("Id", Id);
    ar& make_nvp("Name", Name);
    ar& make_nvp("MessageId", MessageId);
    ar& make_nvp("Count", Count);
}
HV3_INSTANTIATE_SERIALIZE(scripts::Bonus)
