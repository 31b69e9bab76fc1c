#pragma once
#include <array>
#include <cstdint>
#include <list>
#include <mutex>

#include "Common/Network/NetPacket.h"
#include "Common/Network/PacketBuffer.h"
#include "Common/Network/ReplayerGlobalInfo.h"

namespace network {

// The process-wide replay state: its mode, the replay's header, three packet buffers each with
// its lock, and the recorded packets. This tool neither records nor plays a replay; what
// others read of it is the mode: in playback the mission's camera functions leave the camera
// to the replay.
class NetReplayer {
public:
    enum Mode : std::int32_t {
        Idle = 0,
        Playback = 3,
    };
    static constexpr std::size_t kBufferCount = 3;

    // Created on first use; used after its destruction at exit it throws "Dead Reference
    // Detected".
    static NetReplayer& Instance();

    NetReplayer();
    ~NetReplayer();
    NetReplayer(const NetReplayer&) = delete;
    NetReplayer& operator=(const NetReplayer&) = delete;

    std::int32_t GetMode() const { return mode_; }
    void SetMode(std::int32_t mode) { mode_ = mode; }
    bool IsPlayingBack() const { return mode_ == Playback; }

    ReplayerGlobalInfo& GetGlobalInfo() { return globalInfo_; }
    // Buffer and lock 0 … kBufferCount - 1.
    PacketBuffer& GetBuffer(std::size_t index) { return buffers_.at(index); }
    std::recursive_mutex& GetLock(std::size_t index) { return locks_.at(index); }
    std::list<NetPacket>& GetPackets() { return packets_; }

private:
    std::int32_t mode_ = Idle;
    ReplayerGlobalInfo globalInfo_;
    std::array<PacketBuffer, kBufferCount> buffers_;
    std::array<std::recursive_mutex, kBufferCount> locks_;
    std::list<NetPacket> packets_;
};

} // namespace network
