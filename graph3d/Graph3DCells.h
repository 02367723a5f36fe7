#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "graph3d/Graph3DTypes.h"
#include "graph3d/Graph3DView.h"

// The cells of the surface. They are stored in build order (line, then point)
// and read through a separate drawing order, so that sorting moves four-byte
// indices instead of whole cells. operator[] reads the list order: after a
// build it is the build order, after SortByDistance nearest first.
class TTrapezeList {
public:
    int32_t Count() const { return int32_t(cells_.size()); }
    const TTrapeze& operator[](int32_t index) const { return cells_[order_[size_t(index)]]; }

    void Clear();
    // Makes room for `count` cells and the sort's work space, so that later
    // passes over the cells allocate nothing.
    void Reserve(size_t count);
    void Add(const TTrapeze& cell);

    // OutlineColor of every cell: `color` for all, or by the centre height
    // through `scale` (see CellColor).
    void AssignColors(bool useColors, TColor color, const TColorScale& scale, uint8_t clipMode,
                      float clipLevel);
    // Distance := HorizontalDistanceSq(Center, eye) and the list ordered by it,
    // nearest first. The sort is exact and stable with respect to the previous
    // order, so equal distances keep their places from one view to the next.
    void SortByDistance(const TPoint3& eye);
    // ScreenPoints of every cell; with clip mode 1 (2) heights below (above)
    // clipLevel are projected at clipLevel. The corners are not changed.
    void Project(const TViewTransform& view, uint8_t clipMode, float clipLevel);

private:
    struct TSortEntry {
        uint32_t key;
        uint32_t cell;
    };

    std::vector<TTrapeze> cells_;
    std::vector<uint32_t> order_;
    std::vector<uint32_t> keys_;  // per cell, in build order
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
    float ZMin = 0;      // the height range mapped to 0..100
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
