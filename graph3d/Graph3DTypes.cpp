// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph3d/Graph3DTypes.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

void ThrowIndexOutOfBounds(int64_t position)
{
    throw std::runtime_error("Index out of bounds: " + std::to_string(position));
}

TGraphLine::TGraphLine(std::vector<float> values, float startX, float startY, float endX, float endY)
    : values_(std::move(values)), startX_(startX), startY_(startY), endX_(endX), endY_(endY)
{
    // Two points are needed because XAt and YAt divide by Count() - 1.
    if (values_.size() < 2)
        throw std::runtime_error("Graph3D: a data line needs at least two points");
    // Count() narrows the size to int32_t, so a larger vector would wrap it.
    if (values_.size() > size_t(INT32_MAX))
        throw std::runtime_error("Graph3D: a data line has too many points");
    const auto finite = [](float v) { return std::isfinite(v); };
    if (!finite(startX) || !finite(startY) || !finite(endX) || !finite(endY))
        throw std::runtime_error("Graph3D: the ends of a data line must be finite numbers");
    for (float v : values_)
        if (!finite(v))
            throw std::runtime_error("Graph3D: the values of a data line must be finite numbers");
}

void TGraphLine::CheckPosition(int32_t i) const
{
    // Both the bound and i are signed 32-bit, so a negative i fails the first test and throws
    // rather than indexing.
    if (i < 0 || i >= Count())
        ThrowIndexOutOfBounds(i);
}

float TGraphLine::ValueAt(int32_t i) const
{
    CheckPosition(i);
    return values_[size_t(i)];
}

float TGraphLine::XAt(int32_t i) const
{
    CheckPosition(i);
    // The difference and the product are taken in double and divided last. For example, start 0,
    // end 10 and Count() 3 give i = 1 at 10 * 1 / 2 = 5.
    return float(double(startX_) + (double(endX_) - double(startX_)) * i / (Count() - 1));
}

float TGraphLine::YAt(int32_t i) const
{
    CheckPosition(i);
    return float(double(startY_) + (double(endY_) - double(startY_)) * i / (Count() - 1));
}

TColorScale DefaultColorScale()
{
    TColorScale scale;
    for (int i = 0; i < int(scale.size()); ++i) {
        // The integer division gives 70 + 3i: 70, 73, ... 97 for i = 0..9. The red rises in steps
        // of 25, from 25 to 250.
        scale[size_t(i)].Threshold = float(70 + (30 * i) / 10);
        scale[size_t(i)].LevelColor = TColor(uint8_t(25 * (i + 1)), 0, 0);
        scale[size_t(i)].Enabled = true;
    }
    // The top band replaces its red of 250 with yellow.
    scale[9].LevelColor = clYellow;
    return scale;
}
