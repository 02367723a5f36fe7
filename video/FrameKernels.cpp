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

namespace {

// The rows SmoothHorizontally filters: those whose pixel bytes lie wholly
// within byteCount; 0 for shapes it leaves alone.
size_t SmoothedRows(int32_t width, int32_t height, int32_t stride, size_t byteCount)
{
    if (width < 3 || height <= 0 || int64_t(stride) < 3 * int64_t(width))
        return 0;
    const size_t rowBytes = 3 * size_t(width);
    if (byteCount < rowBytes)
        return 0;
    return std::min(size_t(height), (byteCount - rowBytes) / size_t(stride) + 1);
}

int32_t PassesOf(int32_t period)
{
    return int32_t(std::min<int64_t>(int64_t(period) + 1, MaxHorizontalPasses));
}

// Rows per sweep of the vector kernels (0: they take rows one at a time).
size_t BlockRows(const TFrameKernels& kernels, int32_t width)
{
    return 3 * size_t(width) > MaxVectorRowBytes ? 0 : kernels.SmoothLanes;
}

// Rows `from` (stride `fromStride`) smoothed into rows `to`: the same rows or
// others apart from them.
void SmoothRows(const uint8_t* from, ptrdiff_t fromStride, uint8_t* to, ptrdiff_t toStride, int32_t width, size_t rows,
                int32_t passes)
{
    const TFrameKernels& kernels = ActiveFrameKernels();
    const size_t lanes = BlockRows(kernels, width);
    if (lanes == 0)
        return FrameKernelsIsa::SmoothRowsPortable(from, fromStride, to, toStride, width, rows, passes);
    const size_t rowBytes = 3 * size_t(width);
    uint8_t* columns = SmoothScratch(lanes, rowBytes);
    uint8_t* spareRow = columns + lanes * FrameKernelsIsa::ColumnCount(rowBytes);
    kernels.SmoothRows(from, fromStride, to, toStride, width, rows, passes, columns, spareRow);
}

// Room for the smoothed rows of one block before they are averaged into the
// stored frame; kept per thread, only ever grown.
uint8_t* BlockScratch(size_t bytes)
{
    thread_local std::vector<uint8_t> scratch;
    if (scratch.size() < bytes)
        scratch.resize(bytes);
    return scratch.data();
}

}  // namespace

void SmoothHorizontally(uint8_t* data, int32_t width, int32_t height, int32_t stride, size_t byteCount, int32_t period)
{
    if (data == nullptr || period < 0)
        return;
    if (const size_t rows = SmoothedRows(width, height, stride, byteCount))
        SmoothRows(data, stride, data, stride, width, rows, PassesOf(period));
}

void SmoothAndStore(const uint8_t* newFrame, uint8_t* stored, int32_t width, int32_t height, int32_t stride,
                    size_t count, int32_t rowPeriod, int32_t timePeriod)
{
    if (newFrame == nullptr || stored == nullptr)
        return;
    const size_t rows = rowPeriod < 0 ? 0 : SmoothedRows(width, height, stride, count);
    const int32_t passes = PassesOf(rowPeriod);
    const size_t rowBytes = 3 * size_t(std::max(width, 0));
    // Blocks of rows go through while they are in cache: smoothed into the
    // stored frame, or beside it and from there averaged into it.
    const size_t blockRows = std::max<size_t>(BlockRows(ActiveFrameKernels(), width), 16);
    const size_t rowStride = size_t(stride);
    uint8_t* scratch = timePeriod > 1 && rows > 0 ? BlockScratch(blockRows * rowStride) : nullptr;
    for (size_t first = 0; first < rows; first += blockRows) {
        const size_t taken = std::min(blockRows, rows - first);
        const size_t begin = first * rowStride;
        const size_t end = std::min((first + taken) * rowStride, count);
        const uint8_t* in = newFrame + begin;
        uint8_t* out = scratch != nullptr ? scratch : stored + begin;
        SmoothRows(in, stride, out, stride, width, taken, passes);
        // The bytes after each row's pixels pass unfiltered.
        for (size_t r = 0; r < taken; ++r) {
            const size_t from = r * rowStride + rowBytes;
            const size_t to = std::min((r + 1) * rowStride, end - begin);
            if (from < to)
                std::memcpy(out + from, in + from, to - from);
        }
        if (scratch != nullptr)
            Blend(scratch, stored + begin, end - begin, timePeriod, stored + begin);
    }
    // What follows the filtered rows: averaged or copied as it came.
    const size_t rest = std::min(rows * rowStride, count);
    if (rest == count)
        return;
    if (timePeriod > 1)
        Blend(newFrame + rest, stored + rest, count - rest, timePeriod, stored + rest);
    else
        std::memcpy(stored + rest, newFrame + rest, count - rest);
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
