#pragma once
#include <cstdint>
#include <vector>

namespace network {

// A growable byte buffer of the replayer, read and written at two positions.
struct PacketBuffer {
    static constexpr std::int32_t kInitialCapacity = 0x10000;

    std::int32_t Capacity = kInitialCapacity;
    std::int32_t ReadPosition = 0;
    std::int32_t WritePosition = 0;
    std::vector<std::uint8_t> Bytes = std::vector<std::uint8_t>(kInitialCapacity, 0);
};

} // namespace network
