// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/TrackMeasurement.h"

void TTrackMeasurement::Add(const TTrackSample& sample)
{
    samples_.push_back(sample);
    if (sample.Lost)
        return;
    x_.push_back(sample.X);
    y_.push_back(sample.Y);
    t_.push_back(double(sample.Frame));
    frame_.push_back(sample.Frame);
    overlaps_.Add(sample.Frame);
    UpdateMsd();
    msdFit_ = FitDiffusion(msd_, Lags());
}

TTrackLags TTrackMeasurement::Lags() const
{
    if (frame_.empty())
        return {};
    return {frame_.size(), std::size_t(frame_.back() - frame_.front() + 1), pairs_, &overlaps_};
}

// The newest point pairs with every earlier one at most KeptLags frames before it.
void TTrackMeasurement::UpdateMsd()
{
    const std::size_t last = x_.size() - 1;
    for (std::size_t j = last; j-- > 0;) {
        const int64_t lag = frame_[last] - frame_[j];
        if (lag > int64_t(KeptLags))
            break;
        if (lag <= 0)
            continue;
        const std::size_t n = std::size_t(lag);
        if (sums_.size() <= n) {
            sums_.resize(n + 1, 0.0);
            pairs_.resize(n + 1, 0);
        }
        const double dx = x_[last] - x_[j], dy = y_[last] - y_[j];
        sums_[n] += dx * dx + dy * dy;
        ++pairs_[n];
    }
    msd_.assign(sums_.size(), 0.0);
    for (std::size_t n = 1; n < sums_.size(); ++n)
        msd_[n] = pairs_[n] > 0 ? sums_[n] / double(pairs_[n]) : msd_[n - 1];
}

// A refit starts from the last fit's phi while the track has less than
// doubled since the last search over the whole range.
void TTrackMeasurement::Refit(bool warm) const
{
    const std::size_t points = x_.size();
    if (warm && mle_.Points > 0 && points < 2 * searchedPoints_) {
        mle_ = FitDiffusionMle(x_, y_, t_, mle_.Phi);
        mleSearched_ = false;
    } else {
        mle_ = FitDiffusionMle(x_, y_, t_);
        searchedPoints_ = points;
        mleSearched_ = true;
    }
    mlePoints_ = points;
}

const TDiffusionMle& TTrackMeasurement::Mle() const
{
    const std::size_t points = x_.size();
    if (points != mlePoints_ && (points < 100 || points >= mlePoints_ + (mlePoints_ + 99) / 100))
        Refit(true);
    return mle_;
}

const TDiffusionMle& TTrackMeasurement::ExactMle() const
{
    // A warm refit may differ from the whole search in the last digits: what is
    // exported must not depend on when the status line was last refitted.
    if (x_.size() != mlePoints_ || !mleSearched_)
        Refit(false);
    return mle_;
}
