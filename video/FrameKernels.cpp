#include "video/FrameKernels.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "video/FrameKernelsIsa.h"
#include "video/TimeAveragePlan.h"

namespace {

TKernelIsa DetectIsa()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    if (avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
        __builtin_cpu_supports("avx512bw"))
        return TKernelIsa::Avx512Vl;
    if (avx2)
        return TKernelIsa::Avx2;
    if (__builtin_cpu_supports("ssse3"))
        return TKernelIsa::Ssse3;
#endif
    return TKernelIsa::Portable;
}

// What tests and benchmarks asked for; the best supported set by default.
std::atomic<TKernelIsa> requestedIsa{TKernelIsa::Avx512Vl};

// Longer rows than this are smoothed one at a time rather than through a
// block scratch of 33 rows.
constexpr size_t MaxVectorRowBytes = size_t(1) << 20;

// The smoothing scratch of a row block, kept per thread and only ever grown: a
// frame of a size seen before allocates nothing. Returns the room for the
// columns; the spare row follows it.
uint8_t* SmoothScratch(size_t lanes, size_t rowBytes)
{
    thread_local std::vector<uint8_t> scratch;
    const size_t bytes = lanes * FrameKernelsIsa::ColumnCount(rowBytes) + rowBytes;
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
    if (isa != TKernelIsa::Portable && rowBytes <= MaxVectorRowBytes) {
        const size_t lanes = isa == TKernelIsa::Ssse3 ? Ssse3Lanes : Avx2Lanes;
        uint8_t* columns = SmoothScratch(lanes, rowBytes);
        uint8_t* spareRow = columns + lanes * ColumnCount(rowBytes);
        if (isa == TKernelIsa::Avx512Vl)
            return SmoothRowsAvx512Vl(data, width, rows, stride, passes, columns, spareRow);
        if (isa == TKernelIsa::Avx2)
            return SmoothRowsAvx2(data, width, rows, stride, passes, columns, spareRow);
        return SmoothRowsSsse3(data, width, rows, stride, passes, columns, spareRow);
    }
#endif
    SmoothRowsPortable(data, width, rows, stride, passes);
}

namespace {

void Blend(uint8_t* newFrame, const uint8_t* oldFrame, size_t count, int32_t period, uint8_t* copy)
{
    const TTimeAveragePlan plan = MakeTimeAveragePlan(period);
    using namespace FrameKernelsIsa;
#if defined(__x86_64__) || defined(__i386__)
    const TKernelIsa isa = ActiveKernelIsa();
    if (plan.Vectorised() && isa >= TKernelIsa::Avx2)
        return BlendAvx2(newFrame, oldFrame, count, plan, copy);
    if (plan.Vectorised() && isa == TKernelIsa::Ssse3)
        return BlendSsse3(newFrame, oldFrame, count, plan, copy);
#endif
    BlendPortable(newFrame, oldFrame, count, plan, copy);
}

}  // namespace

void SmoothInTime(uint8_t* newFrame, const uint8_t* oldFrame, size_t count, int32_t period)
{
    if (newFrame != nullptr && oldFrame != nullptr && period > 1)
        Blend(newFrame, oldFrame, count, period, nullptr);
}

void SmoothInTimeAndStore(uint8_t* newFrame, uint8_t* oldFrame, size_t count, int32_t period)
{
    if (newFrame == nullptr || oldFrame == nullptr)
        return;
    if (period > 1)
        Blend(newFrame, oldFrame, count, period, oldFrame);
    else
        std::memmove(oldFrame, newFrame, count);
}

void RowIntensity(const uint8_t* row, int32_t width, double* profile)
{
    if (row == nullptr || width <= 0)
        return;
#if defined(__x86_64__) || defined(__i386__)
    if (ActiveKernelIsa() >= TKernelIsa::Avx2)
        return FrameKernelsIsa::RowIntensityAvx2(row, width, profile);
#endif
    FrameKernelsIsa::RowIntensityPortable(row, width, profile);
}

void MeanIntensity(const uint8_t* bits, int32_t width, int32_t height, int32_t stride, double* profile)
{
    if (width <= 0)
        return;
    std::fill(profile, profile + width, 0.0);
    if (bits == nullptr || height <= 0)
        return;
#if defined(__x86_64__) || defined(__i386__)
    if (ActiveKernelIsa() >= TKernelIsa::Avx2)
        FrameKernelsIsa::AddRowIntensitiesAvx2(bits, width, height, stride, profile);
    else
#endif
        FrameKernelsIsa::AddRowIntensitiesPortable(bits, width, height, stride, profile);
    for (int32_t x = 0; x < width; ++x)
        profile[x] /= height;
}
