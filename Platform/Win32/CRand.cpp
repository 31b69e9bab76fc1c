/*
 * Holds one process-wide state: crt_srand sets it, crt_rand steps it, then returns its value.
 */
#include "Platform/Win32/CRand.h"

namespace platform {
namespace {
unsigned state = 1;
}

void crt_srand(unsigned seed) {
    state = seed;
}

int crt_rand() {
    state = crt_rand_step(state);
    return crt_rand_value(state);
}

unsigned crt_state() {
    return state;
}

} // namespace platform
