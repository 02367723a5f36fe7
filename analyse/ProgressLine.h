// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The progress of a batch in one line for a terminal: the recordings done of
// all, the frames per second over the time so far, and the time left at that
// rate, where the frames of a recording not yet opened are guessed as the mean
// of those that were:
// "3/10 recordings, 245 frames/s, 0:42 left".
class TProgressLine {
public:
    explicit TProgressLine(std::size_t recordings) : done_(recordings, 0), total_(recordings, 0) {}

    // Recording `index` has analysed `done` of `total` frames (0: not known yet).
    void Frames(std::size_t index, int64_t done, int64_t total);
    // Recording `index` is finished, however it ended.
    void Finished(std::size_t index);

    std::string Text(double seconds) const;

private:
    std::vector<int64_t> done_, total_;
    std::vector<bool> finished_ = std::vector<bool>(done_.size(), false);
};
