// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/PhaseSettings.h"

#include <algorithm>
#include <cmath>

#include "settings/SettingsKeys.h"

namespace {

constexpr int32_t kDefaultSections = 5;
constexpr int32_t kDefaultPoints = 5;
constexpr long double kDefaultDelta = 0.5L;
constexpr long double kDefaultX2 = 1.0L;

// NaN and the infinities fall back to the default; any finite value passes, zero or negative
// included.
double FiniteOr(long double value, long double fallback)
{
    return double(std::isfinite(value) ? value : fallback);
}

}  // namespace

TPhaseOptions ReadPhaseOptions()
{
    TPhaseOptions options;
    options.Reconstruct = ReadIniBool(kPhasePhase, false);
    // With reconstruction off, every other field keeps its struct default rather than its stored
    // value.
    if (!options.Reconstruct)
        return options;
    options.FixScale = ReadIniBool(kPhaseFixScale, false);
    options.ShowExtrema = ReadIniBool(kPhaseShowExtr, true);
    TPhaseParameters& parameters = options.Parameters;
    parameters.RemoveIncline = ReadIniBool(kPhaseRemoveIncline, false);
    const int32_t sections = ReadIniInt(kPhaseIntensLines, kDefaultSections);
    // Zero or a negative count reads as 5 and 1 reads as 2, while 3 stays 3.
    parameters.Sections = sections > 0 ? std::max(sections, 2) : kDefaultSections;
    const int32_t points = ReadIniInt(kPhaseRegressionPoints, kDefaultPoints);
    // An even or too small count reads as the default, so 4 and 1 both give 5, while 7 stays 7.
    parameters.Extrema.Points = points >= 3 && points % 2 == 1 ? points : kDefaultPoints;
    parameters.Extrema.Delta = FiniteOr(ReadIniFloat(kPhaseRegressionDelta, kDefaultDelta), kDefaultDelta);
    parameters.Extrema.X2 = FiniteOr(ReadIniFloat(kPhaseRegressionX2, kDefaultX2), kDefaultX2);
    return options;
}
