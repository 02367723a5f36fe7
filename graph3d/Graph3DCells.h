// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "graph3d/Graph3DTypes.h"
#include "graph3d/Graph3DView.h"

// The cells of the surface, in list order: build order (line, then point)
// after a build, nearest first after SortByDistance. The cells share the
// points of the grid, so a new view projects every point once; a sort only
// reorders the cells' numbers, the cells themselves stay where they are.
class TTrapezeList {
public:
    int32_t Count() const { return int32_t(cells_.size()); }
    const TTrapeze& operator[](int32_t index) const { return cells_[order_[size_t(index)]]; }
    // Asks the memory for what ScreenPoints(index) reads: the cell first, its
    // points some cells later (a walk in list order jumps across the grid).
    void PrefetchCell(int32_t index) const { __builtin_prefetch(&cells_[order_[size_t(index)]]); }
    void PrefetchScreenPoints(int32_t index) const
    {
        const TTrapeze& cell = (*this)[index];
        __builtin_prefetch(&screenPoints_[cell.PointIndex[0]]);
        __builtin_prefetch(&screenPoints_[cell.PointIndex[2]]);
    }
    // The corners of cell `index` in graph space, and their pixels after Project.
    std::array<TPoint3, 4> Corners(int32_t index) const;
    std::array<TPoint, 4> ScreenPoints(int32_t index) const
    {
        const TTrapeze& cell = (*this)[index];
        return {screenPoints_[cell.PointIndex[0]], screenPoints_[cell.PointIndex[1]], screenPoints_[cell.PointIndex[2]],
                screenPoints_[cell.PointIndex[3]]};
    }

    void Clear();
    // Makes room for the points, the cells and the sort's work space, so that
    // later passes over the cells allocate nothing.
    void Reserve(size_t points, size_t cells);
    // Adds a point of graph space; returns its index for AddCell.
    uint32_t AddPoint(const TPoint3& point);
    // Appends a cell whose corners 0..3 are the given points.
    void AddCell(int32_t lineIndex, const std::array<uint32_t, 4>& corners);

    // OutlineColor of every cell: `color` for all, or by the centre height
    // through `scale` (see CellColor).
    void AssignColors(bool useColors, TColor color, const TColorScale& scale, uint8_t clipMode, float clipLevel);
    // Distance := HorizontalDistanceSq(Center, eye) and the list ordered by it,
    // nearest first. The sort is exact and stable with respect to the previous
    // order, so equal distances keep their places from one view to the next.
    void SortByDistance(const TPoint3& eye);
    // The pixel of every point; with clip mode 1 (2) heights below (above)
    // clipLevel are projected at clipLevel. The corners are not changed.
    void Project(const TViewTransform& view, uint8_t clipMode, float clipLevel);
    // The smallest rectangle holding every screen point of the last Project
    // (right and bottom exclusive); empty before it or without points.
    TRect ScreenBounds() const { return screenBounds_; }

private:
    struct TSortEntry {
        uint32_t key;
        uint32_t cell;
    };

    bool ProjectInRange(const TViewTransform& view, uint8_t clipMode, float clipLevel);

    std::vector<TPoint3> points_;
    std::array<std::vector<float>, 3> axes_;  // x, y and z of points_, axis by axis
    std::vector<double> right_;  // work space of Project
    std::vector<double> up_;
    std::vector<TPoint> screenPoints_;  // projections of points_
    TRect screenBounds_;
    std::vector<TTrapeze> cells_;  // build order
    std::vector<uint32_t> order_;  // the cells in list order
    std::vector<uint32_t> keys_;  // the sort's keys in build order
    std::vector<TSortEntry> sortA_;
    std::vector<TSortEntry> sortB_;
};

// Colour band of a cell whose centre lies at `height`: with clip mode 1 a
// height below clipLevel counts as clipLevel, with mode 2 one above it; the
// first band whose Threshold is not below the height, or the last band.
TColor CellColor(float height, const TColorScale& scale, uint8_t clipMode, float clipLevel);

// The height range of a build: the data's own, or a fixed one.
struct TZScale {
    bool Fixed = false;
    float Min = 0;
    float Max = 0;
};

struct TBuildResult {
    TPoint3 DataCenter;  // mean of all points read, in graph space
    float ZMin = 0;  // the height range mapped to 0..100
    float ZMax = 0;
};

// Builds the cells joining line L to L + 1 from points 0..pointsPerLine-1 of
// every line, mapped to graph space, into `cells` (cleared first). Returns
// nothing when there are fewer than two lines. Throws, leaving `cells` empty:
// "Index out of bounds: <n>" for a line of n < pointsPerLine points; "...: no
// range" when all x, all y or all heights are equal; "...: no fixed range"
// when a fixed height range is empty or not finite; "...: out of range" when
// the data's mean does not fit in a float.
std::optional<TBuildResult> BuildCells(const std::vector<TGraphLine>& lines, int32_t pointsPerLine,
                                       const TZScale& zScale, TTrapezeList& cells);

// Index of the first cell drawn when only `viewPercentage` per cent of `count`
// cells, the farthest, are drawn: (100 - viewPercentage) * count / 100 rounded
// halves to even.
int32_t FirstDrawnIndex(int32_t count, int32_t viewPercentage);
