// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph3d/Graph3DCells.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "platform/raster/RoundHalfEven.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

// Only points_, the axis copies, cells_ and order_ are emptied, and screenBounds_ is reset.
// screenPoints_, right_, up_ and the sort buffers keep their memory and are resized where they are
// used.
void TTrapezeList::Clear()
{
    points_.clear();
    for (std::vector<float>& axis : axes_)
        axis.clear();
    cells_.clear();
    order_.clear();
    screenBounds_ = {};
}

// Points and cells are numbered with uint32_t, so larger counts throw before anything is reserved.
// Reserving every per-point and per-cell buffer up front means a build of these sizes need not
// grow them.
void TTrapezeList::Reserve(size_t points, size_t cells)
{
    if (points > UINT32_MAX || cells > UINT32_MAX)
        throw std::length_error("Graph3D: too many cells");
    points_.reserve(points);
    for (std::vector<float>& axis : axes_)
        axis.reserve(points);
    screenPoints_.reserve(points);
    right_.reserve(points);
    up_.reserve(points);
    cells_.reserve(cells);
    order_.reserve(cells);
    sortA_.reserve(cells);
    keys_.reserve(cells);
    sortB_.reserve(cells);
}

// Each point is kept both as a TPoint3 and split over the three axis arrays that ProjectInRange
// reads. Refusing a size of UINT32_MAX keeps the returned index within uint32_t.
uint32_t TTrapezeList::AddPoint(const TPoint3& point)
{
    if (points_.size() >= UINT32_MAX)
        throw std::length_error("Graph3D: too many points");
    points_.push_back(point);
    axes_[0].push_back(point.x);
    axes_[1].push_back(point.y);
    axes_[2].push_back(point.z);
    return uint32_t(points_.size() - 1);
}

// Corners are read with at(), so an index past the points added so far throws std::out_of_range
// before anything is stored. The new cell is appended to order_, in build order.
void TTrapezeList::AddCell(int32_t lineIndex, const std::array<uint32_t, 4>& corners)
{
    if (cells_.size() >= UINT32_MAX)
        throw std::length_error("Graph3D: too many cells");
    TTrapeze cell;
    cell.LineIndex = lineIndex;
    cell.PointIndex = corners;
    const std::array<TPoint3, 4> corner{points_.at(corners[0]), points_.at(corners[1]), points_.at(corners[2]),
                                        points_.at(corners[3])};
    // The four floats are summed in double and rounded to float once; corners with z 1, 2, 3 and 4
    // give 2.5.
    const auto mean = [](float a, float b, float c, float d) { return float((double(a) + b + c + d) / 4); };
    cell.Center = {mean(corner[1].x, corner[2].x, corner[3].x, corner[0].x),
                   mean(corner[1].y, corner[2].y, corner[3].y, corner[0].y),
                   mean(corner[1].z, corner[2].z, corner[3].z, corner[0].z)};
    cells_.push_back(cell);
    order_.push_back(uint32_t(cells_.size() - 1));
}

// The corner indices already passed AddCell's at() check, so plain indexing is used here.
std::array<TPoint3, 4> TTrapezeList::Corners(int32_t index) const
{
    const TTrapeze& cell = (*this)[index];
    return {points_[cell.PointIndex[0]], points_[cell.PointIndex[1]], points_[cell.PointIndex[2]],
            points_[cell.PointIndex[3]]};
}

// Mode 1 raises heights below clipLevel to it, and mode 2 lowers heights above it. The first level
// whose Threshold is at or above the height wins: thresholds 10 and 20 with height 15 give the
// second colour. A height above every threshold, or NaN, takes the last level, so the scale must
// not be empty.
TColor CellColor(float height, const TColorScale& scale, uint8_t clipMode, float clipLevel)
{
    if (clipMode == 1 && height < clipLevel)
        height = clipLevel;
    else if (clipMode == 2 && height > clipLevel)
        height = clipLevel;
    for (const TColorLevel& level : scale)
        if (height <= level.Threshold)
            return level.LevelColor;
    return scale.back().LevelColor;
}

void TTrapezeList::AssignColors(bool useColors, TColor color, const TColorScale& scale, uint8_t clipMode,
                                float clipLevel)
{
    for (TTrapeze& cell : cells_)
        cell.OutlineColor = useColors ? CellColor(cell.Center.z, scale, clipMode, clipLevel) : color;
}

void TTrapezeList::SortByDistance(const TPoint3& eye)
{
    const size_t n = cells_.size();
    // With no cells or one cell, order_ is already sorted.
    if (n < 2)
        return;
    // Squared distances are never negative, so the bits of the float order
    // them as unsigned integers (infinity last, and a NaN after it): a radix
    // sort on the bits is exact, stable and needs no comparison at all. It
    // takes about a quarter of the time std::stable_sort takes on the same
    // entries (graph3d_bench, BM_DepthSort), which saves about a sixth of a
    // turning step.
    constexpr int kDigitBits = 11;
    constexpr uint32_t kDigitMask = (1u << kDigitBits) - 1;
    constexpr int kPasses = 3;  // 3 x 11 bits cover the 32 bits of a key
    // One histogram for each pass, all filled in one sweep, because a digit's counts do not depend
    // on the order of the entries.
    std::array<std::array<uint32_t, 1u << kDigitBits>, kPasses> counts{};
    sortA_.resize(n);
    sortB_.resize(n);
    // The distances in build order, a straight pass over the cells; then the
    // entries in the present order, so that equal keys keep it.
    keys_.resize(n);
    // The distance is also stored in the cell. keys_ is indexed by cell number, while the entries
    // below follow order_, so the previous order is where the stable sort starts.
    for (size_t c = 0; c < n; ++c) {
        const float distance = HorizontalDistanceSq(cells_[c].Center, eye);
        cells_[c].Distance = distance;
        keys_[c] = std::bit_cast<uint32_t>(distance);
    }
    for (size_t i = 0; i < n; ++i) {
        const uint32_t key = keys_[order_[i]];
        sortA_[i] = {key, order_[i]};
        for (int pass = 0; pass < kPasses; ++pass)
            ++counts[size_t(pass)][(key >> (pass * kDigitBits)) & kDigitMask];
    }

    std::vector<TSortEntry>* from = &sortA_;
    std::vector<TSortEntry>* to = &sortB_;
    for (int pass = 0; pass < kPasses; ++pass) {
        auto& count = counts[size_t(pass)];
        const int shift = pass * kDigitBits;
        // When the first entry's bucket holds all n entries, the pass would only copy. Skipping it
        // leaves from and to unswapped, so the final read still follows from.
        if (count[((*from)[0].key >> shift) & kDigitMask] == n)
            continue;  // every key has the same digit here
        // The counts become start positions: counts 2, 0, 3 become 0, 2, 2.
        uint32_t start = 0;
        for (uint32_t& c : count) {
            const uint32_t size = c;
            c = start;
            start += size;
        }
        // Scattering in from's order keeps entries that share a digit in their earlier order,
        // which makes each pass, and so the whole sort, stable.
        for (const TSortEntry& entry : *from)
            (*to)[count[(entry.key >> shift) & kDigitMask]++] = entry;
        std::swap(from, to);
    }

    // After an odd number of passes the result is in sortB_, after an even number in sortA_; from
    // points at whichever holds it.
    for (size_t k = 0; k < n; ++k)
        order_[k] = (*from)[k].cell;
}

// With no points the bounds are empty. Otherwise the fast path is tried first; when it declines,
// each point is clamped as there and projected by view.Project one at a time.
void TTrapezeList::Project(const TViewTransform& view, uint8_t clipMode, float clipLevel)
{
    screenPoints_.resize(points_.size());
    if (points_.empty()) {
        screenBounds_ = {};
        return;
    }
    if (!ProjectInRange(view, clipMode, clipLevel)) {
        for (size_t p = 0; p < points_.size(); ++p) {
            TPoint3 point = points_[p];
            if (clipMode == 1 && point.z < clipLevel)
                point.z = clipLevel;
            else if (clipMode == 2 && point.z > clipLevel)
                point.z = clipLevel;
            screenPoints_[p] = view.Project(point);
        }
    }
    // The bounds start inverted so that the first point sets all four. Right and Bottom are then
    // made exclusive: points spanning x 10..20 give Left 10 and Right 21.
    TRect bounds{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const TPoint& at : screenPoints_)
        bounds = {std::min(bounds.Left, at.x), std::min(bounds.Top, at.y), std::max(bounds.Right, at.x),
                  std::max(bounds.Bottom, at.y)};
    // The exclusive ends saturate: a point at INT32_MAX leaves them at INT32_MAX.
    screenBounds_ = {bounds.Left, bounds.Top, SaturatedAdd(bounds.Right, 1), SaturatedAdd(bounds.Bottom, 1)};
}

namespace {

// RoundHalfEven for |value| < 2^30, in plain operations on 32-bit integers
// and doubles, without its checks for NaN and huge values.
inline int32_t RoundHalfEvenSmall(double value)
{
    // int32_t() truncates towards zero, so a negative non-integer needs one subtracted. For -2.5:
    // truncated -2, below -3, fraction 0.5, and -3 is odd, giving -2. For 2.5: below 2, even,
    // giving 2; 2.7 gives 3.
    const int32_t truncated = int32_t(value);
    const int32_t below = truncated - int32_t(double(truncated) > value);
    const double fraction = value - double(below);
    return below + int32_t((fraction > 0.5) | ((fraction == 0.5) & ((below & 1) != 0)));
}

#if defined(__SSE2__)
// ProjectInRange's arithmetic two points at a time, in the same operations in
// the same order, rounded by the processor's conversion (halves to even in its
// default rounding mode); false when a value is not below 2^30 in magnitude or
// is NaN, and the screen points are then left unfinished.
bool ProjectPairs(const TViewTransform& view, const float* xs, const float* ys, const float* zs, float low, float high,
                  size_t n, TPoint* screen)
{
    const __m128d sinTheta = _mm_set1_pd(view.SinTheta), cosTheta = _mm_set1_pd(view.CosTheta);
    const __m128d sinPhi = _mm_set1_pd(view.SinPhi), cosPhi = _mm_set1_pd(view.CosPhi);
    const __m128d scaleX = _mm_set1_pd(view.ScaleX), scaleY = _mm_set1_pd(view.ScaleY);
    const __m128 lows = _mm_set1_ps(low), highs = _mm_set1_ps(high);
    const __m128d limit = _mm_set1_pd(double(1 << 30));
    // Every bit but the sign: ANDing a double with it gives its absolute value.
    const __m128d signless = _mm_castsi128_pd(_mm_set1_epi64x(INT64_MAX));
    const __m128i origin = _mm_setr_epi32(view.Origin.x, view.Origin.y, view.Origin.x, view.Origin.y);
    // Each pair ANDs in its range test. Comparisons with NaN are false, so one bad value clears
    // its lane for the rest of the loop.
    __m128d inside = _mm_castsi128_pd(_mm_set1_epi64x(-1));
    // Loads two adjacent floats as one 64-bit value into the low half of a vector.
    const auto two = [](const float* at) { return _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(at))); };
    size_t p = 0;
    for (; p + 2 <= n; p += 2) {
        const __m128d x = _mm_cvtps_pd(two(xs + p));
        const __m128d y = _mm_cvtps_pd(two(ys + p));
        // z below low becomes low, above high high; NaN stays (the second
        // operand is the result when one is NaN).
        const __m128d z = _mm_cvtps_pd(_mm_min_ps(highs, _mm_max_ps(lows, two(zs + p))));
        const __m128d right = _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(x, sinTheta), _mm_mul_pd(y, cosTheta)), scaleX);
        const __m128d up = _mm_mul_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_mul_pd(x, cosTheta), sinPhi),
                                                            _mm_mul_pd(_mm_mul_pd(y, sinTheta), sinPhi)),
                                                 _mm_mul_pd(z, cosPhi)),
                                      scaleY);
        inside = _mm_and_pd(inside,
                            _mm_and_pd(_mm_cmplt_pd(_mm_and_pd(right, signless), limit),
                                       _mm_cmplt_pd(_mm_and_pd(up, signless), limit)));
        // up is negated because screen y grows downwards. unpacklo interleaves the two results
        // into x, y, x, y, the order in which the store lays out screen[p] and screen[p + 1].
        const __m128i xy =
            _mm_unpacklo_epi32(_mm_cvtpd_epi32(right), _mm_sub_epi32(_mm_setzero_si128(), _mm_cvtpd_epi32(up)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(screen + p), _mm_add_epi32(origin, xy));
    }
    // Both lanes must still be all-ones for every pair to have passed.
    if (_mm_movemask_pd(inside) != 3)
        return false;
    // An odd n leaves one point, computed in the same order with scalar doubles.
    for (; p < n; ++p) {
        const double x = xs[p];
        const double y = ys[p];
        const double z = zs[p] < low ? low : (zs[p] > high ? high : zs[p]);
        const double right = (x * view.SinTheta - y * view.CosTheta) * view.ScaleX;
        const double up =
            (x * view.CosTheta * view.SinPhi + y * view.SinTheta * view.SinPhi + z * view.CosPhi) * view.ScaleY;
        if (!(std::abs(right) < double(1 << 30)) || !(std::abs(up) < double(1 << 30)))
            return false;
        screen[p] = {view.Origin.x + RoundHalfEvenSmall(right), view.Origin.y - RoundHalfEvenSmall(up)};
    }
    return true;
}
#endif

}  // namespace

// The arithmetic of TViewTransform::Project over the coordinates laid out axis
// by axis, the rounding and the offset without the checks for huge values when
// no value comes near the 32-bit range; otherwise false, and the caller
// projects point by point.
bool TTrapezeList::ProjectInRange(const TViewTransform& view, uint8_t clipMode, float clipLevel)
{
    constexpr double kLimit = 1 << 30;
    // The origin and the rounded offset are each below 2^30 in magnitude, so their sum stays below
    // 2^31 and cannot overflow. The int64_t cast keeps abs away from INT32_MIN.
    if (std::abs(int64_t(view.Origin.x)) >= kLimit || std::abs(int64_t(view.Origin.y)) >= kLimit)
        return false;
    const size_t n = points_.size();
    right_.resize(n);
    up_.resize(n);
    const float* __restrict xs = axes_[0].data();
    const float* __restrict ys = axes_[1].data();
    const float* __restrict zs = axes_[2].data();
    double* __restrict rights = right_.data();
    double* __restrict ups = up_.data();
    const double sinTheta = view.SinTheta, cosTheta = view.CosTheta, sinPhi = view.SinPhi, cosPhi = view.CosPhi;
    const double scaleX = view.ScaleX, scaleY = view.ScaleY;
    // Infinite bounds make the clamp do nothing. Mode 1 clamps only from below and mode 2 only
    // from above, as Project's point-by-point loop does.
    const float low = clipMode == 1 ? clipLevel : -std::numeric_limits<float>::infinity();
    const float high = clipMode == 2 ? clipLevel : std::numeric_limits<float>::infinity();
#if defined(__SSE2__)
    // The conversion in ProjectPairs rounds by the current mode, and only round-to-nearest matches
    // RoundHalfEvenSmall's halves to even.
    if (_MM_GET_ROUNDING_MODE() == _MM_ROUND_NEAREST)
        return ProjectPairs(view, xs, ys, zs, low, high, n, screenPoints_.data());
#endif
    // Counts the values outside the range; NaN is outside too.
    int32_t outside = 0;
    for (size_t p = 0; p < n; ++p) {
        const double x = xs[p];
        const double y = ys[p];
        const double z = zs[p] < low ? low : (zs[p] > high ? high : zs[p]);
        const double right = (x * sinTheta - y * cosTheta) * scaleX;
        const double up = (x * cosTheta * sinPhi + y * sinTheta * sinPhi + z * cosPhi) * scaleY;
        rights[p] = right;
        ups[p] = up;
        // !(abs < limit) also counts NaN. The test comes after the loop, so the loop has no early
        // exit.
        outside += !(std::abs(right) < kLimit) + !(std::abs(up) < kLimit);
    }
    if (outside != 0)
        return false;
    TPoint* __restrict screen = screenPoints_.data();
    const int32_t originX = view.Origin.x;
    const int32_t originY = view.Origin.y;
    size_t p = 0;
    for (; p < n; ++p)
        screen[p] = {originX + RoundHalfEvenSmall(rights[p]), originY - RoundHalfEvenSmall(ups[p])};
    return true;
}

namespace {

[[noreturn]] void ThrowBadValues(const char* what)
{
    throw std::runtime_error(std::string("Graph3D.BuildTrapezes: Bad values: ") + what);
}

// Comparisons with NaN are false, so a NaN value never moves min or max.
struct TRange {
    float min;
    float max;
    void Include(float v)
    {
        if (v > max)
            max = v;
        if (v < min)
            min = v;
    }
};

// Maps the axis range onto 0..100. With min 10 and k = 100 / (30 - 10) = 5, the value 20 gives 50.
float Normalized(float v, float min, double k)
{
    return float((double(v) - min) * k);
}

}  // namespace

std::optional<TBuildResult> BuildCells(const std::vector<TGraphLine>& lines, int32_t pointsPerLine,
                                       const TZScale& zScale, TTrapezeList& cells)
{
    // Clearing first means every nullopt or throw below leaves an empty list. With fewer than two
    // lines there are no cells, even before pointsPerLine is checked.
    cells.Clear();
    if (lines.size() < 2)
        return std::nullopt;
    if (pointsPerLine < 2)
        throw std::invalid_argument("Graph3D: PointsPerLine must be at least 2");

    // First pass: ranges and sums of every point read.
    TRange rx{lines[0].XAt(0), lines[0].XAt(0)};
    // The ranges start at the first point, which the loop reads again; Include leaves them
    // unchanged by it.
    TRange ry{lines[0].YAt(0), lines[0].YAt(0)};
    TRange rz{lines[0].ValueAt(0), lines[0].ValueAt(0)};
    float sumX = 0;
    float sumY = 0;
    float sumZ = 0;
    for (const TGraphLine& line : lines) {
        for (int32_t i = 0; i < pointsPerLine; ++i) {
            const float x = line.XAt(i);
            const float y = line.YAt(i);
            const float z = line.ValueAt(i);
            sumX += x;
            sumY += y;
            sumZ += z;
            rx.Include(x);
            ry.Include(y);
            rz.Include(z);
        }
    }
    // A flat axis would make its scale below a division by zero.
    if (rx.max == rx.min || ry.max == ry.min || rz.max == rz.min)
        ThrowBadValues("no range");
    // A fixed scale replaces the measured z range, so points may then fall outside 0..100 on z.
    if (zScale.Fixed) {
        if (!std::isfinite(zScale.Min) || !std::isfinite(zScale.Max) || zScale.Max == zScale.Min)
            ThrowBadValues("no fixed range");
        rz = {zScale.Min, zScale.Max};
    }

    // Each axis is scaled so that its range spans 100: x from 10 to 30 gives kx = 5.
    const double kx = 100.0 / (double(rx.max) - rx.min);
    const double ky = 100.0 / (double(ry.max) - ry.min);
    const double kz = 100.0 / (double(rz.max) - rz.min);
    const double n = double(lines.size()) * pointsPerLine;
    const TPoint3 center{float((sumX / n - rx.min) * kx), float((sumY / n - ry.min) * ky),
                         float((sumZ / n - rz.min) * kz)};
    // A non-finite centre, for example from float sums that overflowed, throws here before any
    // point is added.
    if (!std::isfinite(center.x) || !std::isfinite(center.y) || !std::isfinite(center.z))
        ThrowBadValues("out of range");

    // Second pass: the points in graph space, then the cells on them.
    try {
        // Reserve throws length_error for counts that do not fit uint32_t. The catch below then
        // clears the partly built list and rethrows.
        const size_t perLine = size_t(pointsPerLine);
        cells.Reserve(lines.size() * perLine, (lines.size() - 1) * (perLine - 1));
        for (const TGraphLine& line : lines)
            for (int32_t i = 0; i < pointsPerLine; ++i)
                cells.AddPoint({Normalized(line.XAt(i), rx.min, kx), Normalized(line.YAt(i), ry.min, ky),
                                Normalized(line.ValueAt(i), rz.min, kz)});
        // Point i of line l has index l * perLine + i. Cell (l, i) goes around near, near + 1, far
        // + 1, far; with perLine 5, l = 1 and i = 2 that is 7, 8, 13, 12.
        for (size_t l = 0; l + 1 < lines.size(); ++l) {
            for (size_t i = 0; i + 1 < perLine; ++i) {
                const uint32_t near = uint32_t(l * perLine + i);
                const uint32_t far = uint32_t(near + perLine);
                cells.AddCell(int32_t(l), {near, near + 1, far + 1, far});
            }
        }
    } catch (...) {
        cells.Clear();
        throw;
    }
    // The z range returned is the one used for scaling, either fixed or measured.
    return TBuildResult{center, rz.min, rz.max};
}

// Skips the first (100 - viewPercentage)% of count: 200 cells at 25 give 150, and 5 cells at 50
// give 2.5, rounded to 2.
int32_t FirstDrawnIndex(int32_t count, int32_t viewPercentage)
{
    return RoundHalfEven((100.0 - viewPercentage) * count / 100.0);
}
