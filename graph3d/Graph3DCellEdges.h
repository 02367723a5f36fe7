// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pixels of every short cell edge, laid out once as row bit masks: its
// line pixels (the walk from its first end up to, not including, its second)
// and its crossings under the even-odd rule (Graph3DCellWalk.h). A cell whose
// box is at most kReach + 1 pixels each way then takes its outline and inside
// row by row from four table entries, with no walk, no division and no branch
// that depends on its shape.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class TCellEdgeTable {
public:
    static constexpr int32_t kReach = 15;  // |dx| and |dy| of an edge in the table
    static constexpr int32_t kOrigin = 16;  // the first end's row and bit in an entry

    // One edge, row by row: row kOrigin + k is the row k rows below the first
    // end, and bit kOrigin + j of it the pixel j columns right of it.
    struct TEntry {
        std::array<uint32_t, 32> outline;  // the line's pixels
        std::array<uint32_t, 32> toggle;  // set from the row's crossing rightwards; clear without one
    };

    static const TCellEdgeTable& Get();
    // The edge from a point to the point dx, dy from it (|dx|, |dy| <= kReach).
    const TEntry& Entry(int32_t dx, int32_t dy) const
    {
        return entries_[size_t(dy + kReach) * kSide + size_t(dx + kReach)];
    }

private:
    static constexpr size_t kSide = 2 * kReach + 1;

    TCellEdgeTable();

    std::vector<TEntry> entries_;
};
