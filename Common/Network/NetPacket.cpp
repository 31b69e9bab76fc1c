/*
 * Stores one replay packet as a stated size followed by its bytes, and reads it back in the same
 * order.
 */
#include "Common/Network/NetPacket.h"

#include <utility>

#include <boost/serialization/nvp.hpp>

#include "Common/BaseComponents/Archives/CollectionItems.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"

namespace network {

// Size is declared before data_, so it is initialised first and still sees the full vector; after
// the move the count would be lost.
NetPacket::NetPacket(std::vector<std::uint8_t> data)
    : Size(static_cast<std::int32_t>(data.size())), data_(std::move(data)) {}

template <class Archive>
void NetPacket::save(Archive& ar, const unsigned int) const {
    ar << boost::serialization::make_nvp("Size", Size);
    // The wrapper only reads the bytes when saving.
    auto data = poly::Collection(const_cast<std::vector<std::uint8_t>&>(data_));
    ar << boost::serialization::make_nvp("Data", data);
}

template <class Archive>
void NetPacket::load(Archive& ar, const unsigned int) {
    // Size is not compared with the bytes that follow: a stored 10 with 4 bytes stays 10, while
    // GetByteCount() gives 4.
    ar >> boost::serialization::make_nvp("Size", Size);
    auto data = poly::Collection(data_, 1, "Data");
    ar >> boost::serialization::make_nvp("Data", data);
}

} // namespace network

HV3_INSTANTIATE_SAVE_LOAD(network::NetPacket)
