// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <array>
#include <cstddef>

// The instruction sets the vector kernels are built for, each taking in the
// ones before it: SSSE3; AVX2 with FMA; and the AVX-512 encodings (F, VL, BW)
// of the same 256-bit registers, which give the compiler 32 of them. The
// processor is asked once; every kernel family then uses the best set it has
// at or below the active one.
enum class TIsa { Portable, Ssse3, Avx2, Avx512Vl };
inline constexpr size_t kIsaCount = 4;

// The best set the processor has.
TIsa SupportedIsa();
// The set the kernels use: the supported one, unless tests and benchmarks
// stepped down with SetIsa to compare.
TIsa ActiveIsa();
// Uses isa, or the best supported one below it.
void SetIsa(TIsa isa);
// "Portable", "Ssse3", "Avx2", "Avx512Vl".
const char* IsaName(TIsa isa);

// A kernel family's function tables, one a set, indexed by TIsa; null for a
// set the family has no kernels of (never for Portable).
template <class Kernels>
using TIsaTables = std::array<const Kernels*, kIsaCount>;

// The family's table for the active set: its own, or that of the best set
// below it that the family has.
template <class Kernels>
const Kernels& ActiveKernels(const TIsaTables<Kernels>& tables)
{
    for (size_t i = size_t(ActiveIsa()); i > 0; --i)
        if (tables[i] != nullptr)
            return *tables[i];
    return *tables[0];
}
