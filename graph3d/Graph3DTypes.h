// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "platform/raster/TCanvas.h"
#include "platform/raster/TColor.h"

// A point of graph space: the data mapped to 0..100 on each axis.
struct TPoint3 {
    float x = 0;
    float y = 0;
    float z = 0;
    friend bool operator==(const TPoint3&, const TPoint3&) = default;
};

// Throws std::runtime_error "Index out of bounds: <position>".
[[noreturn]] void ThrowIndexOutOfBounds(int64_t position);

// One data line: Count() heights on equally spaced points of the straight
// segment from (StartX, StartY) to (EndX, EndY).
class TGraphLine {
public:
    // Refuses (std::runtime_error) fewer than two values and any number that is
    // not finite: positions divide by Count() - 1, and the cells are sorted and
    // projected from these numbers.
    TGraphLine(std::vector<float> values, float startX, float startY, float endX, float endY);

    int32_t Count() const { return int32_t(values_.size()); }
    const std::vector<float>& Values() const { return values_; }
    float StartX() const { return startX_; }
    float StartY() const { return startY_; }
    float EndX() const { return endX_; }
    float EndY() const { return endY_; }

    // Valid positions are 0..Count()-1; others throw "Index out of bounds: <i>".
    float ValueAt(int32_t i) const;
    float XAt(int32_t i) const;
    float YAt(int32_t i) const;

private:
    void CheckPosition(int32_t i) const;

    std::vector<float> values_;
    float startX_;
    float startY_;
    float endX_;
    float endY_;
};

// One cell: point i and i + 1 of line L (corners 0, 1) and of line L + 1
// (corners 2 = point i + 1, 3 = point i), kept small: the corners and their
// screen points are the cell list's points (TTrapezeList::Corners, ScreenPoints).
struct TTrapeze {
    int32_t LineIndex = 0;
    TColor OutlineColor;
    float Distance = 0;  // from the eye of the last sort
    std::array<uint32_t, 4> PointIndex{};  // the corners among the cell list's points
    TPoint3 Center;
};

// One band of the colour scale: heights up to Threshold get LevelColor.
struct TColorLevel {
    float Threshold = 0;
    TColor LevelColor;
    bool Enabled = true;
};

using TColorScale = std::array<TColorLevel, 10>;

// Dark to bright red in steps of 3 graph units from 70, yellow for the top band.
TColorScale DefaultColorScale();
