// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/PairOverlaps.h"

#include <algorithm>

namespace {

constexpr int64_t kSpan = 2 * int64_t(TPairOverlaps::MostCountedLag) + 1;  // the frames a group of four spans at most
constexpr int64_t kWindow = 128;  // the frames remembered, a power of two not below kSpan
static_assert(kWindow >= kSpan && (kWindow & (kWindow - 1)) == 0);

std::size_t Slot(int64_t frame)
{
    return std::size_t(frame & (kWindow - 1));
}

}  // namespace

TPairOverlaps::TPairOverlaps(std::size_t mostLag) : mostLag_(std::min(mostLag, MostCountedLag)) {}

std::size_t TPairOverlaps::Index(std::size_t n, std::size_t m, int64_t j) const
{
    return rowStart_[(n - 1) * mostLag_ + (m - 1)] + std::size_t(j + int64_t(m));
}

bool TPairOverlaps::Present(int64_t frame) const
{
    return frame >= first_ && frame <= last_ && last_ - frame < kWindow && recent_[Slot(frame)] != 0;
}

int64_t TPairOverlaps::GaplessCount(std::size_t n, std::size_t m, int64_t j) const
{
    const int64_t frames = last_ - first_ + 1;
    return std::max<int64_t>(0, frames - std::max(int64_t(n), int64_t(m) + j) - std::max<int64_t>(0, -j));
}

int64_t TPairOverlaps::Count(std::size_t n, std::size_t m, int64_t j) const
{
    if (n == 0 || m == 0 || n > mostLag_ || m > mostLag_ || j < -int64_t(m) || j > int64_t(n))
        return -1;
    if (last_ < first_)
        return 0;
    return gaps_ ? counts_[Index(n, m, j)] : GaplessCount(n, m, j);
}

void TPairOverlaps::Add(int64_t frame)
{
    if (last_ < first_) {
        first_ = last_ = frame;
        recent_.assign(std::size_t(kWindow), 0);
        recent_[Slot(frame)] = 1;
        return;
    }
    if (frame <= last_)
        return;
    if (frame > last_ + 1 && !gaps_) {
        // The first gap: the table starts from the counts of the track so far.
        rowStart_.resize(mostLag_ * mostLag_);
        std::size_t size = 0;
        for (std::size_t n = 1; n <= mostLag_; ++n)
            for (std::size_t m = 1; m <= mostLag_; ++m) {
                rowStart_[(n - 1) * mostLag_ + (m - 1)] = size;
                size += n + m + 1;
            }
        counts_.resize(size);
        for (std::size_t n = 1; n <= mostLag_; ++n)
            for (std::size_t m = 1; m <= mostLag_; ++m)
                for (int64_t j = -int64_t(m); j <= int64_t(n); ++j)
                    counts_[Index(n, m, j)] = GaplessCount(n, m, j);
        gaps_ = true;
    }
    for (int64_t f = last_ + 1; f < frame && f <= last_ + kWindow; ++f)
        recent_[Slot(f)] = 0;
    recent_[Slot(frame)] = 1;
    last_ = frame;
    if (!gaps_)
        return;
    // The groups whose last frame is the new one: the end of the first pair
    // (k = frame - n, the second pair ends no later) or of the second.
    // back[d]: whether frame - d has a point.
    bool back[kSpan] = {};
    for (int64_t d = 0; d <= 2 * int64_t(mostLag_); ++d)
        back[d] = Present(frame - d);
    for (std::size_t n = 1; n <= mostLag_; ++n) {
        const auto ln = int64_t(n);
        for (std::size_t m = 1; m <= mostLag_; ++m) {
            const auto lm = int64_t(m);
            int64_t* row = counts_.data() + rowStart_[(n - 1) * mostLag_ + (m - 1)] + m;
            if (back[ln])
                for (int64_t j = -lm; j <= ln - lm; ++j)
                    row[j] += back[ln - j] && back[ln - j - lm];
            if (back[lm])
                for (int64_t j = std::max(ln - lm + 1, -lm); j <= ln; ++j)
                    row[j] += back[j + lm] && back[j + lm - ln];
        }
    }
}
