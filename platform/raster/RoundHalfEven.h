#pragma once
#include <cstdint>

// Rounds to the nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
// Values outside the 32-bit range saturate; NaN gives 0.
int32_t RoundHalfEven(double value);
