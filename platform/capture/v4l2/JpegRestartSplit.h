// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// A baseline JPEG picture cut in two at a restart marker, so that its halves
// decode at the same time. At a restart marker the entropy coder starts afresh
// (the DC predictions are reset and the bit stream is byte aligned), so the data
// after a marker that begins a row of MCUs, behind the picture's own headers, is
// a picture of its own: the rows from there down (ITU-T T.81, section F.2.1.3).
//
// The halves overlap by rows of MCUs, so that every row a half gives the frame
// has its real neighbours for the chroma upsampling, which looks one chroma row
// up and down; the rows at a half's cut edge, which see copies of themselves
// instead, are left out. Kept as below, the two halves are the same bytes as
// the whole picture decoded at once.
struct TJpegSplit {
    // Whole JPEG streams: the headers with the half's height, its entropy data
    // and the end marker. The bottom half's restart markers are renumbered to
    // count from its own start.
    std::vector<uint8_t> Top, Bottom;
    // The rows the top half decodes, and how many of them, from the picture's
    // first, it gives.
    int32_t TopHeight = 0;
    int32_t TopRows = 0;
    // The picture row of the bottom half's first row, and how many of its first
    // rows are left out (they belong to the top half).
    int32_t BottomFirstRow = 0;
    int32_t BottomSkippedRows = 0;
};

// The split of a single-scan baseline (or extended sequential Huffman) picture
// whose restart interval ends a row of MCUs near the middle; nothing for every
// other picture (no restart markers, progressive or arithmetic coding, markers
// missing or out of place, a height given only after the scan), which then
// decodes whole.
std::optional<TJpegSplit> SplitAtRestart(const uint8_t* data, size_t bytes);
