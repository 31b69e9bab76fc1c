/*
 * Checks the starting state of the shared replayer, the range of its buffer index, and how mode
 * and locks behave. The second test uses a replayer of its own, so its mode changes do not reach
 * the shared instance.
 */
#include "Common/Network/NetReplayer.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using network::NetReplayer;
using network::PacketBuffer;

TEST(NetReplayer, StartsIdleWithThreeEmptyBuffersOfSixtyFourKilobytes) {
    NetReplayer& replayer = NetReplayer::Instance();
    EXPECT_EQ(&replayer, &NetReplayer::Instance());
    EXPECT_EQ(replayer.GetMode(), 0);
    EXPECT_FALSE(replayer.IsPlayingBack());
    EXPECT_TRUE(replayer.GetPackets().empty());
    EXPECT_TRUE(replayer.GetGlobalInfo().VersionString.empty());
    for (std::size_t i = 0; i < NetReplayer::kBufferCount; ++i) {
        const PacketBuffer& buffer = replayer.GetBuffer(i);
        EXPECT_EQ(buffer.Capacity, 65536);
        EXPECT_EQ(buffer.ReadPosition, 0);
        EXPECT_EQ(buffer.WritePosition, 0);
        ASSERT_EQ(buffer.Bytes.size(), 65536u);
        EXPECT_TRUE(std::all_of(buffer.Bytes.begin(), buffer.Bytes.end(),
                                [](std::uint8_t byte) { return byte == 0; }));
    }
    // Valid indexes end at kBufferCount - 1; the count itself must throw.
    EXPECT_THROW(replayer.GetBuffer(NetReplayer::kBufferCount), std::out_of_range);
}

TEST(NetReplayer, PlaybackIsModeThreeAndTheLocksNest) {
    NetReplayer replayer;
    replayer.SetMode(NetReplayer::Playback);
    EXPECT_EQ(replayer.GetMode(), 3);
    EXPECT_TRUE(replayer.IsPlayingBack());
    replayer.SetMode(1);
    EXPECT_FALSE(replayer.IsPlayingBack());

    std::lock_guard<std::recursive_mutex> outer(replayer.GetLock(0));
    // try_lock on a recursive mutex succeeds for the thread that owns it, but each success needs
    // its own unlock; the guard gives back just the outer one.
    EXPECT_TRUE(replayer.GetLock(0).try_lock()) << "the one holding a lock takes it again";
    replayer.GetLock(0).unlock();
    EXPECT_NE(&replayer.GetLock(0), &replayer.GetLock(2));
}

} // namespace
