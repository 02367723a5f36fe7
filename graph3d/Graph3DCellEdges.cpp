// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph3d/Graph3DCellEdges.h"

#include "graph3d/Graph3DCellWalk.h"

namespace {

// Sets an entry's outline bits as the line walk passes.
class TEntryCursor {
public:
    // Starts on (kOrigin, kOrigin), the entry's first end. A walk reaches at most kReach = 15
    // pixels either way, so it stays in rows and bits 1..31 of the entry.
    explicit TEntryCursor(TCellEdgeTable::TEntry& entry) : entry_(entry) {}
    TPoint Offset(int32_t dx, int32_t dy) const { return {dx, dy}; }
    void Move(TPoint offset)
    {
        at_.x += offset.x;
        at_.y += offset.y;
    }
    // Sets bit at_.x of row at_.y. ORing makes plotting the same pixel twice harmless.
    void Plot() const { entry_.outline[size_t(at_.y)] |= uint32_t(1) << at_.x; }

private:
    TCellEdgeTable::TEntry& entry_;
    TPoint at_{TCellEdgeTable::kOrigin, TCellEdgeTable::kOrigin};
};

}  // namespace

const TCellEdgeTable& TCellEdgeTable::Get()
{
    static const TCellEdgeTable table;
    return table;
}

// Entry (dx, dy) is stored at (dy + kReach) * kSide + dx + kReach, the index Entry reads. Every
// entry starts zeroed, so rows the walk and the crossings never reach stay clear; for dx = dy = 0
// that is all of them.
TCellEdgeTable::TCellEdgeTable() : entries_(kSide * kSide, TEntry{})
{
    const TPoint from{kOrigin, kOrigin};
    for (int32_t dy = -kReach; dy <= kReach; ++dy) {
        for (int32_t dx = -kReach; dx <= kReach; ++dx) {
            TEntry& entry = entries_[size_t(dy + kReach) * kSide + size_t(dx + kReach)];
            const TPoint to{from.x + dx, from.y + dy};
            TEntryCursor cursor(entry);
            graph3d_walk::WalkLine(from, to, cursor);
            // Assigning is enough: the edge crosses each of its rows once, and the mask sets bit x
            // and every bit above it.
            graph3d_walk::ForEachEdgeCrossing(
                from, to, [&](int32_t y, int32_t x) { entry.toggle[size_t(y)] = ~uint32_t(0) << x; });
        }
    }
}
