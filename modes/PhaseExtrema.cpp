// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/PhaseExtrema.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

constexpr double kLevelsPerSample = 3;  // a profile sample is blue + green + red
// Neighbouring extrema closer in level than this many noise deviations are noise.
constexpr double kNoiseSwings = 8;

// The window's sums over t = -h..h: S0 = sum p, S1 = sum t p, S2 = sum t^2 p,
// exact in 64 bits for any profile a frame row can give.
struct TWindowSums {
    int64_t S0 = 0;
    int64_t S1 = 0;
    int64_t S2 = 0;
};

TWindowSums FirstWindow(std::span<const int32_t> profile, int32_t h)
{
    TWindowSums sums;
    for (int32_t t = -h; t <= h; ++t) {
        const int64_t p = profile[size_t(t + h)];
        sums.S0 += p;
        sums.S1 += t * p;
        sums.S2 += int64_t(t) * t * p;
    }
    return sums;
}

// Moves the window one pixel right: `out` leaves at t = -h, `in` comes at
// t = h + 1, then every t falls by one.
void Slide(TWindowSums& sums, int32_t h, int64_t out, int64_t in)
{
    const int64_t s0 = sums.S0 - out + in;
    const int64_t s1 = sums.S1 + h * out + (h + 1) * in;
    const int64_t s2 = sums.S2 - int64_t(h) * h * out + int64_t(h + 1) * (h + 1) * in;
    sums = {s0, s1 - s0, s2 - 2 * s1 + s0};
}

bool MoreExtreme(const TPhaseExtremum& a, const TPhaseExtremum& b)
{
    return a.Maximum ? a.Level > b.Level : a.Level < b.Level;
}

// Adds `found` to the alternating list: after one of its own kind (the one
// of the other kind between them was not found) the more extreme of the two
// stays. True when `found` is in the list.
bool Keep(const TPhaseExtremum& found, std::vector<TPhaseExtremum>& out)
{
    if (!out.empty() && out.back().Maximum == found.Maximum) {
        if (!MoreExtreme(found, out.back()))
            return false;
        out.back() = found;
        return true;
    }
    out.push_back(found);
    return true;
}

// Takes away, smallest first, each pair of neighbours that swings less than
// `least`: a wiggle of the noise. Between two others, the pair goes and the
// more extreme of each kind stays on either side; at an end, the end one goes.
void DropWiggles(double least, std::vector<TPhaseExtremum>& list)
{
    while (list.size() >= 2) {
        size_t pair = 0;
        for (size_t i = 1; i + 1 < list.size(); ++i)
            if (std::fabs(list[i + 1].Level - list[i].Level) < std::fabs(list[pair + 1].Level - list[pair].Level))
                pair = i;
        if (!(std::fabs(list[pair + 1].Level - list[pair].Level) < least))
            return;
        const auto at = [&](size_t i) { return list.begin() + std::ptrdiff_t(i); };
        if (pair == 0) {
            list.erase(at(0));
        } else if (pair + 2 == list.size()) {
            list.erase(at(pair + 1));
        } else {
            if (MoreExtreme(list[pair + 1], list[pair - 1]))
                list[pair - 1] = list[pair + 1];
            if (MoreExtreme(list[pair], list[pair + 2]))
                list[pair + 2] = list[pair];
            list.erase(at(pair), at(pair + 2));
        }
    }
}

// The noise of the profile, in levels: the median absolute second difference
// over its value for white noise, 0.6745 sqrt(6) sigma (a fringe's own second
// differences are small beside the noise's at any period the windows resolve).
// Counted in a histogram whose last bin holds every larger difference: a
// median that large (over 51 levels of noise) leaves no extremum standing, as
// no two levels differ by more than 255, so its exact value does not matter.
double NoiseLevel(std::span<const int32_t> profile)
{
    if (profile.size() < 3)
        return 0;
    std::array<uint32_t, 256> counts{};
    for (size_t x = 1; x + 1 < profile.size(); ++x)
        ++counts[size_t(std::min(std::abs(profile[x - 1] - 2 * profile[x] + profile[x + 1]), 255))];
    const size_t middle = (profile.size() - 2) / 2;  // the upper median's rank
    size_t seen = 0, value = 0;
    for (; value < counts.size(); ++value) {
        seen += counts[value];
        if (seen > middle)
            break;
    }
    return double(value) / kLevelsPerSample / (0.6745 * std::sqrt(6.0));
}

// The level of every profile value, v / 3, looked up: the divisions are
// the same, done once.
const std::array<double, 766>& LevelTable()
{
    static const std::array<double, 766> table = [] {
        std::array<double, 766> levels{};
        for (size_t v = 0; v < levels.size(); ++v)
            levels[v] = double(v) / kLevelsPerSample;
        return levels;
    }();
    return table;
}

double LevelOf(const std::array<double, 766>& levels, int32_t value)
{
    return value >= 0 && size_t(value) < levels.size() ? levels[size_t(value)] : double(value) / kLevelsPerSample;
}

}  // namespace

void FindExtrema(std::span<const int32_t> profile, const TExtremaThresholds& thresholds,
                 std::vector<TPhaseExtremum>& out)
{
    out.clear();
    const int64_t points = thresholds.Points;
    if (points < 3 || points % 2 == 0 || points > int64_t(profile.size()))
        return;
    const int32_t h = int32_t(points / 2);
    const double n = double(points);
    const double hd = h;
    const double t2 = hd * (hd + 1) * (2 * hd + 1) / 3;  // sum t^2
    const double t4 = t2 * (3 * hd * hd + 3 * hd - 1) / 5;  // sum t^4
    const double aDenominator = (n * t4 - t2 * t2) * kLevelsPerSample;

    const double least = kNoiseSwings * NoiseLevel(profile);
    const std::array<double, 766>& levels = LevelTable();
    // |t*| <= h reads |S1| aDenominator <= 6 t2 h |A| for a = A / aDenominator,
    // b = S1 / (3 t2): windows clearly outside it are passed over before any
    // division (the margin is far above the rounding of either side), and
    // the others take the exact test below.
    const double vertexBound = 6 * t2 * hd * (1 + 1e-9);
    TWindowSums sums = FirstWindow(profile, h);
    const size_t last = profile.size() - size_t(h) - 1;
    double lastOffset = 0;  // |t*| of the window the last extremum was taken from
    for (size_t c = size_t(h);; ++c) {
        const double numerator = n * double(sums.S2) - t2 * double(sums.S0);
        const bool vertexNear = std::fabs(double(sums.S1)) * aDenominator <= vertexBound * std::fabs(numerator);
        const double a = vertexNear ? numerator / aDenominator : 0;  // levels / px^2
        if (a != 0 && std::fabs(a) >= thresholds.X2) {
            const double b = double(sums.S1) / t2 / kLevelsPerSample;
            const double vertex = -b / (2 * a);
            if (std::fabs(vertex) <= hd) {
                const double c0 = (double(sums.S0) / kLevelsPerSample - a * t2) / n;
                const double level = c0 - b * b / (4 * a);
                const size_t nearest = size_t(std::lround(double(c) + vertex));
                const double deviation = std::fabs(level - LevelOf(levels, profile[nearest]));
                if (deviation <= thresholds.Delta * std::fabs(a) * hd * hd) {
                    const TPhaseExtremum found{double(c) + vertex, level, a < 0, 0};
                    if (!out.empty() && out.back().Maximum == found.Maximum && std::fabs(out.back().X - found.X) <= 1) {
                        // The same extremum from another window: the one centred nearest to it counts.
                        if (std::fabs(vertex) < lastOffset) {
                            out.back() = found;
                            lastOffset = std::fabs(vertex);
                        }
                    } else if (Keep(found, out)) {
                        lastOffset = std::fabs(vertex);
                    }
                }
            }
        }
        if (c == last)
            break;
        Slide(sums, h, profile[c - size_t(h)], profile[c + size_t(h) + 1]);
    }
    DropWiggles(least, out);
    int32_t order = !out.empty() && !out.front().Maximum ? 1 : 0;
    for (TPhaseExtremum& extremum : out)
        extremum.Order = order++;
}

namespace {

// arccos within 7e-5 rad, several times faster than the library's: the
// phase is taken at every pixel of every section, at camera rate (M. Abramowitz,
// I. A. Stegun, Handbook of Mathematical Functions, 1964, formula 4.4.45).
double FastArccos(double x)
{
    const double a = std::fabs(x);
    const double root = std::sqrt(1 - a) * (1.5707288 + a * (-0.2121144 + a * (0.0742610 - 0.0187293 * a)));
    return x < 0 ? std::numbers::pi - root : root;
}

// The phase moved from extremum `from` towards its neighbour `other` at
// brightness `level`, 0..pi; -1 when the pair has no intensity scale.
struct TStepRule {
    double Minimum;
    double Swing;
    bool FromMaximum;

    TStepRule(const TPhaseExtremum& from, const TPhaseExtremum& other)
        : Minimum(from.Maximum ? other.Level : from.Level), Swing((from.Maximum ? from.Level : other.Level) - Minimum),
          FromMaximum(from.Maximum)
    {
    }
    double At(double level) const
    {
        if (!(Swing > 0))
            return -1;  // no intensity scale: the caller interpolates by position
        const double normalised = std::clamp((level - Minimum) / Swing, 0.0, 1.0);
        const double cosine = 2 * normalised - 1;
        return FastArccos(FromMaximum ? cosine : -cosine);
    }
};

}  // namespace

void SectionPhase(std::span<const int32_t> profile, std::span<const TPhaseExtremum> extrema, std::vector<double>& phase)
{
    phase.clear();
    if (extrema.size() < 2)
        return;
    const double pi = std::numbers::pi;
    phase.resize(profile.size());
    const std::array<double, 766>& levels = LevelTable();
    const size_t lastPair = extrema.size() - 2;
    // Run `right` holds the pixels whose first extremum to the right is
    // extremum `right` (the last run: none to the right); all of a run's
    // pixels take their phase from the same pair of extrema.
    size_t x = 0;
    for (size_t right = 0; right <= extrema.size(); ++right) {
        size_t end = profile.size();
        if (right < extrema.size()) {
            const double first = std::ceil(extrema[right].X);  // the first pixel at or past the extremum
            end = first <= double(x) ? x : std::min(end, size_t(first));
        }
        const size_t pair = right == 0 ? 0 : std::min(right - 1, lastPair);
        const TPhaseExtremum& a = extrema[pair];
        const TPhaseExtremum& b = extrema[pair + 1];
        const bool beforeFirst = right == 0;
        const TPhaseExtremum& from = beforeFirst ? a : right > lastPair + 1 ? b : a;
        const TPhaseExtremum& other = &from == &a ? b : a;
        const TStepRule rule(from, other);
        for (; x < end; ++x) {
            const double xd = double(x);
            double step = rule.At(LevelOf(levels, profile[x]));
            if (step < 0) {
                const double span = b.X - a.X;
                step = span > 0 ? std::min(pi, std::fabs(xd - from.X) / span * pi) : 0;
            }
            const double sign = (beforeFirst || xd < from.X) ? -1 : 1;
            phase[x] = from.Order * pi + sign * step;
        }
    }
}
