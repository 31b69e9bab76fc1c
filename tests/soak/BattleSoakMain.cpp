// The soak's program: its own switches (SoakOptions.h), then GoogleTest's.
#include <gtest/gtest.h>

#include "SoakOptions.h"

int main(int argc, char** argv) {
    battle_soak::ParseSoakOptions(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
