#pragma once
// The item names every saved class shares: a base class's part under "_Base", the base of a
// leaf class under "Leaf", and counted pointers under "intrusive_ptr" (include
// IntrusivePtrSerialization.h for those).

#include <boost/serialization/base_object.hpp>
#include <boost/serialization/nvp.hpp>

#include "Common/BaseComponents/Archives/ArchiveFormat.h"

namespace poly {

// ar & poly::BaseItem<Unit>(*this);
template <class Base, class Derived>
decltype(auto) BaseItem(Derived& object) {
    return boost::serialization::make_nvp(archive_format::kBaseItemName,
                                          boost::serialization::base_object<Base>(object));
}

// ar & poly::LeafItem<GameObjectLeaf<...>>(*this);
template <class Base, class Derived>
decltype(auto) LeafItem(Derived& object) {
    return boost::serialization::make_nvp(archive_format::kLeafItemName,
                                          boost::serialization::base_object<Base>(object));
}

}  // namespace poly
