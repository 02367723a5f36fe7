// SPDX-License-Identifier: GPL-3.0-or-later
#include "video/FrameKernels.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/cpu/CpuIsa.h"
#include "video/FrameKernelsIsa.h"
#include "video/TimeAveragePlan.h"

namespace {

using FrameKernelsIsa::TFrameKernels;

const TFrameKernels& ActiveFrameKernels()
{
    static constexpr TIsaTables<TFrameKernels> tables
    {
        &FrameKernelsIsa::PortableKernels,
#if defined(__x86_64__) || defined(__i386__)
            &FrameKernelsIsa::Ssse3Kernels, &FrameKernelsIsa::Avx2Kernels, &FrameKernelsIsa::Avx512VlKernels
#endif
    };
    return ActiveKernels(tables);
}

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

// The plan of the period used last: frames come one after another with one
// period, and a plan is worked out from every byte value.
const TTimeAveragePlan& PlanOf(int32_t period)
{
    thread_local int32_t planned = 0;  // none yet: plans are for periods of 2 and more
    thread_local TTimeAveragePlan plan;
    if (period != planned) {
        plan = MakeTimeAveragePlan(period);
        planned = period;
    }
    return plan;
}

void Blend(const uint8_t* newFrame, const uint8_t* oldFrame, size_t count, int32_t period, uint8_t* out)
{
    const TTimeAveragePlan& plan = PlanOf(period);
    const TFrameKernels& kernels = plan.Vectorised() ? ActiveFrameKernels() : FrameKernelsIsa::PortableKernels;
    kernels.Blend(newFrame, oldFrame, count, plan, out);
}

}  // namespace

void SmoothHorizontally(uint8_t* data, int32_t width, int32_t height, int32_t stride, size_t byteCount, int32_t period)
{
    if (data == nullptr || period < 0 || width < 3 || height <= 0 || int64_t(stride) < 3 * int64_t(width))
        return;
    const size_t rowBytes = 3 * size_t(width);
    if (byteCount < rowBytes)
        return;
    const size_t rows = std::min(size_t(height), (byteCount - rowBytes) / size_t(stride) + 1);
    const int32_t passes = int32_t(std::min<int64_t>(int64_t(period) + 1, MaxHorizontalPasses));
    const TFrameKernels& kernels = ActiveFrameKernels();
    if (kernels.SmoothLanes == 0 || rowBytes > MaxVectorRowBytes)
        return FrameKernelsIsa::SmoothRowsPortable(data, width, rows, stride, passes);
    uint8_t* columns = SmoothScratch(kernels.SmoothLanes, rowBytes);
    uint8_t* spareRow = columns + kernels.SmoothLanes * FrameKernelsIsa::ColumnCount(rowBytes);
    kernels.SmoothRows(data, width, rows, stride, passes, columns, spareRow);
}

void SmoothInTime(uint8_t* newFrame, const uint8_t* oldFrame, size_t count, int32_t period)
{
    if (newFrame != nullptr && oldFrame != nullptr && period > 1)
        Blend(newFrame, oldFrame, count, period, newFrame);
}

void SmoothInTimeAndStore(const uint8_t* newFrame, uint8_t* oldFrame, size_t count, int32_t period)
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
    if (row != nullptr && width > 0)
        ActiveFrameKernels().RowIntensity(row, width, profile);
}

void MeanIntensity(const uint8_t* bits, int32_t width, int32_t height, int32_t stride, double* profile)
{
    if (width <= 0)
        return;
    std::fill(profile, profile + width, 0.0);
    if (bits == nullptr || height <= 0)
        return;
    ActiveFrameKernels().AddRowIntensities(bits, width, height, stride, profile);
    for (int32_t x = 0; x < width; ++x)
        profile[x] /= height;
}
