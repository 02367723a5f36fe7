// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pixels of every short cell edge, laid out once as row bit masks: its
// line pixels (the walk from its first end up to, not including, its second)
// and its crossings under the even-odd rule (Graph3DCellWalk.h). A cell whose
// box is at most kReach + 1 pixels each way then takes its outline and inside
// row by row from four table rows, with no walk, no division and no branch
// that depends on its shape.
#include <cstddef>
#include <cstdint>
#include <vector>

class TCellEdgeTable {
public:
    static constexpr int32_t kReach = 15;  // |dx| and |dy| of an edge in the table

    // One row of an edge, relative to its first end: bit 16 + k stands for the
    // pixel k columns right of it. `outline` holds the line's pixels in the row;
    // `toggle` is set from the row's crossing rightwards (all clear without one).
    struct TRow {
        uint32_t outline;
        uint32_t toggle;
    };

    static const TCellEdgeTable& Get();
    // The rows of the edge from a point to the point dx, dy from it
    // (|dx|, |dy| <= kReach): element 16 + k is the row k rows below the first end.
    const TRow* Rows(int32_t dx, int32_t dy) const
    {
        return rows_.data() + (size_t(dy + kReach) * kSide + size_t(dx + kReach)) * kRows;
    }

private:
    static constexpr size_t kSide = 2 * kReach + 1;
    static constexpr size_t kRows = 32;

    TCellEdgeTable();

    std::vector<TRow> rows_;
};
