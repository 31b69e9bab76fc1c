/*
 * Writes and reads the array as a count followed by one raw block of its elements. Loading reads
 * the count, checks it against the remaining input, sizes the storage and only then fills it.
 */
#include "Common/BaseComponents/Containers/SimpleArray.h"

#include <boost/serialization/binary_object.hpp>

#include "Common/BaseComponents/Archives/ArchiveItems.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"

namespace common {

template <class T>
template <class Archive>
void SimpleArray<T>::save(Archive& ar, const unsigned int) const {
    using boost::serialization::make_nvp;
    const std::uint32_t size = count_;
    ar << make_nvp("Size", size);
    // Written for an empty array too, as a block of 0 bytes, so load reads it without a condition.
    ar << make_nvp("Data", boost::serialization::make_binary_object(
                               const_cast<T*>(data_.get()), std::size_t(count_) * sizeof(T)));
}

template <class T>
template <class Archive>
void SimpleArray<T>::load(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    std::uint32_t size = 0;
    ar >> make_nvp("Size", size);
    // The count comes from the file: nothing is allocated for more than the input holds.
    poly::RequireInput(ar, std::size_t(size) * sizeof(T));
    // Must come before the read below, which uses the new storage and count_.
    Resize(size);
    ar >> make_nvp("Data", boost::serialization::make_binary_object(
                               data_.get(), std::size_t(count_) * sizeof(T)));
}

} // namespace common

// The bodies above are visible only here, so another element type needs its own line.
HV3_INSTANTIATE_SAVE_LOAD(common::SimpleArray<unsigned char>)
HV3_INSTANTIATE_SAVE_LOAD(common::SimpleArray<unsigned short>)
HV3_INSTANTIATE_SAVE_LOAD(common::SimpleArray<float>)
