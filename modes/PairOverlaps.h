// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// For a track whose points lie at increasing frames, possibly with gaps: how
// many pairs of point pairs it has, one pair n frames apart starting at frame
// k, the other m frames apart starting at frame k + j,
//
//   Count(n, m, j) = #{k : frames k, k + n, k + j, k + j + m all have points},
//
// for lags 1 <= n, m <= MostLag() and -m <= j <= n, the offsets at which the two
// displacements share time (their covariance under free diffusion is not
// zero). These are the weights of the exact covariance of the mean squared
// displacements of a track with gaps (DiffusionFit.h).
//
// Without a gap the counts are F - max(n, m + j) - max(0, -j) for a track of
// F frames and nothing is stored. From the first gap on they are kept in a
// table and brought up to date as each point comes: the new frame f is the
// last frame of the groups it completes, so each (n, m, j) gains at most one,
// told by the points at three earlier frames. That costs O(MostLag()^3) a
// point: about 0.13 ms at 50 lags.
class TPairOverlaps {
public:
    // The lags counted: at most MostCountedLag.
    static constexpr std::size_t MostCountedLag = 50;
    explicit TPairOverlaps(std::size_t mostLag = MostCountedLag);

    std::size_t MostLag() const { return mostLag_; }

    // The next point's frame, later than the last one's.
    void Add(int64_t frame);

    // The count above; -1 for lags beyond MostLag() or offsets outside -m..n.
    int64_t Count(std::size_t n, std::size_t m, int64_t j) const;

private:
    std::size_t Index(std::size_t n, std::size_t m, int64_t j) const;
    bool Present(int64_t frame) const;
    int64_t GaplessCount(std::size_t n, std::size_t m, int64_t j) const;

    std::size_t mostLag_;
    int64_t first_ = 0, last_ = -1;  // frames of the first and the last point; last_ < first_: none
    bool gaps_ = false;
    std::vector<int64_t> counts_;  // from the first gap on, by Index
    std::vector<std::size_t> rowStart_;  // counts_ index of (n, m, j = -m)
    std::vector<uint8_t> recent_;  // whether frame f has a point, at f mod its size, for the last frames
};
