#pragma once
// The item names every saved class shares: a base class's part under "_Base", the base of a
// leaf class under "Leaf", and counted pointers under "intrusive_ptr" (include
// IntrusivePtrSerialization.h for those); and the check a loader makes before allocating the
// buffer of a binary object.

#include <cstddef>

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

// Before allocating the buffer of a binary object whose size the file gives: an input archive
// throws its archive exception unless that many bytes can still follow; saving does nothing.
//   ar & make_nvp("Size", size);
//   poly::RequireInput(ar, size);
//   data.resize(size);
//   ar & make_nvp("Data", boost::serialization::make_binary_object(data.data(), size));
template <class Archive>
void RequireInput(Archive& ar, std::size_t byteCount) {
    if constexpr (Archive::is_loading::value) ar.RequireInput(byteCount);
}

} // namespace poly
