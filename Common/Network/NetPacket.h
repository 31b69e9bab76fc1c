#pragma once
#include <cstdint>
#include <vector>

#include <boost/serialization/access.hpp>
#include <boost/serialization/split_member.hpp>

namespace network {

// One recorded packet of a replay: its stated size and its bytes. The stated size is kept as
// it was stored; the byte count always follows the bytes.
//
// Archive form: "Size", "Data" (the bytes as a collection).
class NetPacket {
public:
    NetPacket() = default;
    explicit NetPacket(std::vector<std::uint8_t> data);

    std::int32_t Size = 0;

    const std::vector<std::uint8_t>& GetData() const { return data_; }
    // The number of data bytes, whatever "Size" says.
    std::int32_t GetByteCount() const { return static_cast<std::int32_t>(data_.size()); }

private:
    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()

    std::vector<std::uint8_t> data_;
};

} // namespace network
