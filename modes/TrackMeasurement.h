// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "modes/DiffusionFit.h"
#include "modes/DiffusionMle.h"
#include "modes/PairOverlaps.h"

// One tracking step as measured: the refined particle centre with its
// uncertainty, where it stands in time and whether the particle was lost.
struct TTrackSample {
    double X = 0, Y = 0;  // refined centre, pixels (image coordinates)
    double XError = 0, YError = 0;  // standard errors, pixels
    bool Fitted = false;  // false: the whole-pixel position (the fit failed)
    bool Lost = false;  // the particle was not found: the step gives no point
    int64_t Frame = 0;  // the frame's place in time, in nominal frame intervals from the first step
    bool NominalTime = false;  // no capture time: one nominal interval after the step before
};

// The measurement of a track: the samples of every step, and the diffusion
// estimates over the points found. Time is counted in nominal frame
// intervals; frames missing between two points (dropped by the camera or the
// preview rate, or where the particle was lost) are gaps: both estimators
// see the points at their true places in time, the gap is not a shorter lag.
//
// The mean squared displacement is kept for the time lags 1 .. KeptLags
// frames, over all pairs of points found that lie that far apart; the
// least-squares fit of DiffusionFit.h runs on it after every step. The
// maximum-likelihood fit (DiffusionMle.h) costs O(N) per likelihood and is
// refitted when asked and the points grew by 1 % or more since the last fit
// (every step below 100 points), starting from the last fit's maximum (a
// dozen likelihoods) until the track has doubled since the last search over
// the whole range; ExactMle refits on every change with that whole search.
class TTrackMeasurement {
public:
    static constexpr std::size_t KeptLags = 1000;

    void Add(const TTrackSample& sample);

    const std::vector<TTrackSample>& Samples() const { return samples_; }
    std::size_t Points() const { return x_.size(); }  // samples found
    // Mean squared displacement per lag in frames, [0] = 0, up to the largest
    // lag with pairs (at most KeptLags); a lag without pairs holds the lag's before it.
    const std::vector<double>& MsdByFrameLag() const { return msd_; }
    const std::vector<std::size_t>& PairsByFrameLag() const { return pairs_; }
    // The points found, the frames they span and the pairs per lag.
    TTrackLags Lags() const;
    const TDiffusionFit& MsdFit() const { return msdFit_; }
    const TDiffusionMle& Mle() const;
    const TDiffusionMle& ExactMle() const;

private:
    void UpdateMsd();
    void Refit(bool warm) const;

    std::vector<TTrackSample> samples_;
    std::vector<double> x_, y_, t_;  // the points found, t in frames
    std::vector<int64_t> frame_;
    std::vector<double> sums_;
    std::vector<double> msd_;
    std::vector<std::size_t> pairs_;
    TPairOverlaps overlaps_;
    TDiffusionFit msdFit_;
    mutable TDiffusionMle mle_;
    mutable std::size_t mlePoints_ = 0;
    mutable std::size_t searchedPoints_ = 0;  // the points at the last search over the whole range
    mutable bool mleSearched_ = false;  // mle_ came from a search over the whole range
};
