// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph3d/Graph3DCellEdges.h"

#include "graph3d/Graph3DCellWalk.h"

namespace {

constexpr int32_t kOrigin = 16;  // the first end's row and bit in an entry

// Sets an entry's outline bits as the line walk passes.
class TEntryCursor {
public:
    explicit TEntryCursor(TCellEdgeTable::TRow* rows) : rows_(rows) {}
    TPoint Offset(int32_t dx, int32_t dy) const { return {dx, dy}; }
    void Move(TPoint offset)
    {
        at_.x += offset.x;
        at_.y += offset.y;
    }
    void Plot() const { rows_[at_.y].outline |= uint32_t(1) << at_.x; }

private:
    TCellEdgeTable::TRow* rows_;
    TPoint at_{kOrigin, kOrigin};
};

}  // namespace

const TCellEdgeTable& TCellEdgeTable::Get()
{
    static const TCellEdgeTable table;
    return table;
}

TCellEdgeTable::TCellEdgeTable() : rows_(kSide * kSide * kRows, TRow{0, 0})
{
    const TPoint from{kOrigin, kOrigin};
    for (int32_t dy = -kReach; dy <= kReach; ++dy) {
        for (int32_t dx = -kReach; dx <= kReach; ++dx) {
            TRow* rows = rows_.data() + (size_t(dy + kReach) * kSide + size_t(dx + kReach)) * kRows;
            const TPoint to{from.x + dx, from.y + dy};
            TEntryCursor cursor(rows);
            graph3d_walk::WalkLine(from, to, cursor);
            graph3d_walk::ForEachEdgeCrossing(from, to,
                                              [&](int32_t y, int32_t x) { rows[y].toggle = ~uint32_t(0) << x; });
        }
    }
}
