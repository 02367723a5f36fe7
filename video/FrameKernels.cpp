#include "video/FrameKernels.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "video/FrameKernelsIsa.h"
#include "video/TimeAveragePlan.h"

namespace {

TKernelIsa DetectIsa()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        return TKernelIsa::Avx2;
    if (__builtin_cpu_supports("ssse3"))
        return TKernelIsa::Ssse3;
#endif
    return TKernelIsa::Portable;
}

// What tests and benchmarks asked for; the best supported set by default.
std::atomic<TKernelIsa> requestedIsa{TKernelIsa::Avx2};

// Longer rows than this are smoothed one at a time rather than through a
// block scratch of 33 rows.
constexpr size_t MaxVectorRowBytes = size_t(1) << 20;

// The smoothing scratch, kept per thread and only ever grown: a frame of a size
// seen before allocates nothing.
uint8_t* SmoothScratch(size_t bytes)
{
    thread_local std::vector<uint8_t> scratch;
    if (scratch.size() < bytes)
        scratch.resize(bytes);
    return scratch.data();
}

}  // namespace

TKernelIsa SupportedKernelIsa()
{
    static const TKernelIsa supported = DetectIsa();
    return supported;
}

TKernelIsa ActiveKernelIsa() { return std::min(requestedIsa.load(std::memory_order_relaxed), SupportedKernelIsa()); }
void SetKernelIsa(TKernelIsa isa) { requestedIsa.store(isa, std::memory_order_relaxed); }

void SmoothHorizontally(uint8_t* data, int32_t width, int32_t height, int32_t stride, size_t byteCount,
                        int32_t period)
{
    if (data == nullptr || period < 0 || width < 3 || height <= 0 || int64_t(stride) < 3 * int64_t(width))
        return;
    const size_t rowBytes = 3 * size_t(width);
    if (byteCount < rowBytes)
        return;
    const size_t rows = std::min(size_t(height), (byteCount - rowBytes) / size_t(stride) + 1);
    const int32_t passes = int32_t(std::min<int64_t>(int64_t(period) + 1, MaxHorizontalPasses));
    const TKernelIsa isa = ActiveKernelIsa();
    using namespace FrameKernelsIsa;
#if defined(__x86_64__) || defined(__i386__)
    if (isa == TKernelIsa::Avx2 && rowBytes >= Avx2Lanes && rowBytes <= MaxVectorRowBytes)
        return SmoothRowsAvx2(data, width, rows, stride, passes,
                              SmoothScratch(SmoothScratchBytes(Avx2Lanes, width)));
    if (isa >= TKernelIsa::Ssse3 && rowBytes >= Ssse3Lanes && rowBytes <= MaxVectorRowBytes)
        return SmoothRowsSsse3(data, width, rows, stride, passes,
                               SmoothScratch(SmoothScratchBytes(Ssse3Lanes, width)));
#endif
    SmoothRowsPortable(data, width, rows, stride, passes);
}

void SmoothInTime(uint8_t* newFrame, const uint8_t* oldFrame, size_t count, int32_t period)
{
    if (newFrame == nullptr || oldFrame == nullptr || period <= 1)
        return;
    const TTimeAveragePlan plan = MakeTimeAveragePlan(period);
    const TKernelIsa isa = ActiveKernelIsa();
    using namespace FrameKernelsIsa;
#if defined(__x86_64__) || defined(__i386__)
    if (plan.Vectorised() && isa == TKernelIsa::Avx2)
        return BlendAvx2(newFrame, oldFrame, count, plan);
    if (plan.Vectorised() && isa == TKernelIsa::Ssse3)
        return BlendSsse3(newFrame, oldFrame, count, plan);
#endif
    BlendPortable(newFrame, oldFrame, count, plan);
}

void RowIntensity(const uint8_t* row, int32_t width, double* profile)
{
    if (row == nullptr || width <= 0)
        return;
#if defined(__x86_64__) || defined(__i386__)
    if (ActiveKernelIsa() == TKernelIsa::Avx2)
        return FrameKernelsIsa::RowIntensityAvx2(row, width, profile, false);
#endif
    FrameKernelsIsa::RowIntensityPortable(row, width, profile, false);
}

void MeanIntensity(const uint8_t* bits, int32_t width, int32_t height, int32_t stride, double* profile)
{
    if (width <= 0)
        return;
    std::fill(profile, profile + width, 0.0);
    if (bits == nullptr || height <= 0)
        return;
    const bool avx2 = ActiveKernelIsa() == TKernelIsa::Avx2;
    for (int32_t r = 0; r < height; ++r) {
        const uint8_t* row = bits + size_t(r) * size_t(stride);
#if defined(__x86_64__) || defined(__i386__)
        if (avx2) {
            FrameKernelsIsa::RowIntensityAvx2(row, width, profile, true);
            continue;
        }
#endif
        FrameKernelsIsa::RowIntensityPortable(row, width, profile, true);
    }
    for (int32_t x = 0; x < width; ++x)
        profile[x] /= height;
}
