#pragma once

namespace platform {

// The C runtime generator as the original's runtime had it, so seeded sequences match:
// state = state * 214013 + 2531011, result bits 16..30.
constexpr int CRT_RAND_MAX = 32767;

void crt_srand(unsigned seed);
int crt_rand();

} // namespace platform
