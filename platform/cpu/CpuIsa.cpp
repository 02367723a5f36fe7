// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/cpu/CpuIsa.h"

#include <algorithm>
#include <atomic>

namespace {

TIsa DetectIsa()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    if (avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
        __builtin_cpu_supports("avx512bw"))
        return TIsa::Avx512Vl;
    if (avx2)
        return TIsa::Avx2;
    if (__builtin_cpu_supports("ssse3"))
        return TIsa::Ssse3;
#endif
    return TIsa::Portable;
}

// What tests and benchmarks asked for; the best set there is by default.
std::atomic<TIsa> requestedIsa{TIsa::Avx512Vl};

}  // namespace

TIsa SupportedIsa()
{
    static const TIsa supported = DetectIsa();
    return supported;
}

TIsa ActiveIsa()
{
    return std::min(requestedIsa.load(std::memory_order_relaxed), SupportedIsa());
}

void SetIsa(TIsa isa)
{
    requestedIsa.store(isa, std::memory_order_relaxed);
}

const char* IsaName(TIsa isa)
{
    switch (isa) {
    case TIsa::Portable: return "Portable";
    case TIsa::Ssse3: return "Ssse3";
    case TIsa::Avx2: return "Avx2";
    case TIsa::Avx512Vl: return "Avx512Vl";
    }
    return "Unknown";
}
