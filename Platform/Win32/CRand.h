#pragma once

namespace platform {

// The C runtime generator as the original's runtime had it, so seeded sequences match:
// state = state * 214013 + 2531011, result bits 16..30.
constexpr int CRT_RAND_MAX = 32767;
constexpr unsigned CRT_RAND_MULTIPLIER = 214013u;
constexpr unsigned CRT_RAND_INCREMENT = 2531011u;

// One step of the generator's state, and the value a state gives.
constexpr unsigned crt_rand_step(unsigned state) {
    return state * CRT_RAND_MULTIPLIER + CRT_RAND_INCREMENT;
}
constexpr int crt_rand_value(unsigned state) {
    return static_cast<int>((state >> 16) & 0x7fffu);
}

void crt_srand(unsigned seed);
int crt_rand();
// The whole state: a caller that draws many values in a row steps a copy and sets it back
// with crt_srand.
unsigned crt_state();

} // namespace platform
