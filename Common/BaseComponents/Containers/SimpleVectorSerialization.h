#pragma once
// The archive form of common::SimpleVector, for the .cpp file that instantiates it for its
// element type (HV3_INSTANTIATE_SAVE_LOAD(common::SimpleVector<Key>)).
#include <boost/serialization/binary_object.hpp>
#include <boost/serialization/nvp.hpp>

#include "Common/BaseComponents/Archives/ArchiveItems.h"
#include "Common/BaseComponents/Containers/SimpleVector.h"

namespace common {

template <class T>
template <class Archive>
void SimpleVector<T>::save(Archive& ar, const unsigned int) const {
    using boost::serialization::make_nvp;
    const std::uint32_t size = size_;
    ar << make_nvp("Size", size);
    if (size == 0) return;
    ar << make_nvp("Data", boost::serialization::make_binary_object(const_cast<T*>(data_.get()),
                                                                    std::size_t(size) * sizeof(T)));
}

template <class T>
template <class Archive>
void SimpleVector<T>::load(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    std::uint32_t size = 0;
    ar >> make_nvp("Size", size);
    // The count comes from the file: nothing is allocated for more than the input holds.
    if (size != 0) poly::RequireInput(ar, std::size_t(size) * sizeof(T));
    Resize(size);
    if (size == 0) return;
    ar >> make_nvp("Data", boost::serialization::make_binary_object(data_.get(),
                                                                    std::size_t(size) * sizeof(T)));
}

} // namespace common
