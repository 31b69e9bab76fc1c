#include "Platform/Win32/CRand.h"

namespace platform {
namespace {
unsigned state = 1;
}

void crt_srand(unsigned seed) {
    state = seed;
}

int crt_rand() {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7fffu);
}

} // namespace platform
