// SPDX-License-Identifier: GPL-3.0-or-later
#include "analyse/ProgressLine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace {

// Rounds the value, treating negatives as 0, and formats it as m:ss below an hour and h:mm:ss from
// an hour on. For example, 42 gives "0:42" and 3725 gives "1:02:05".
std::string Duration(double seconds)
{
    const int64_t whole = int64_t(std::llround(std::max(seconds, 0.0)));
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(whole / 3600),
                      static_cast<long long>(whole / 60 % 60), static_cast<long long>(whole % 60));
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(whole / 60),
                      static_cast<long long>(whole % 60));
    return text;
}

}  // namespace

void TProgressLine::Frames(std::size_t index, int64_t done, int64_t total)
{
    done_.at(index) = done;
    // A total below `done`, such as 0 from a recording not yet measured, is raised to `done`.
    total_.at(index) = std::max(total, done);
}

void TProgressLine::Finished(std::size_t index)
{
    finished_.at(index) = true;
    // A recording that ended early, or failed, counts with the frames it actually did.
    total_[index] = done_[index];
}

std::string TProgressLine::Text(double seconds) const
{
    const auto finished = std::count(finished_.begin(), finished_.end(), true);
    const int64_t done = std::accumulate(done_.begin(), done_.end(), int64_t(0));
    int64_t known = 0, knownCount = 0;
    for (const int64_t total : total_) {
        known += total;
        knownCount += total > 0;
    }
    std::string text = std::to_string(finished) + "/" + std::to_string(done_.size()) + " recordings";
    // The first second's rate says little yet.
    if (seconds < 1 || done == 0)
        return text;
    const double rate = double(done) / seconds;
    char figures[64];
    std::snprintf(figures, sizeof figures, ", %.0f frames/s", rate);
    text += figures;
    if (knownCount > 0) {
        // Totals still unknown are guessed as the mean of the known ones. For example, with 4
        // recordings of which 2 are known at 100 and 300 frames, 2 × 200 = 400 more frames are
        // assumed.
        const double unknown = double(int64_t(total_.size()) - knownCount) * double(known) / double(knownCount);
        text += ", " + Duration((double(known - done) + unknown) / rate) + " left";
    }
    return text;
}
