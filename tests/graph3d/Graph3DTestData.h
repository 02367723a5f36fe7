// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <vector>

#include "graph3d/Graph3DTypes.h"

// `count` heights f(0), f(1), ... of one line.
inline std::vector<float> Heights(int count, const std::function<float(int)>& f)
{
    std::vector<float> values(size_t(count), 0.0f);
    for (int i = 0; i < count; ++i)
        values[size_t(i)] = f(i);
    return values;
}

// A grid of `lines` lines of `points` points over x, y = 0..points-1, 0..lines-1,
// with height z(point, line).
inline std::vector<TGraphLine> Grid(int lines, int points, const std::function<float(int, int)>& z)
{
    std::vector<TGraphLine> grid;
    for (int l = 0; l < lines; ++l)
        grid.emplace_back(Heights(points, [&](int i) { return z(i, l); }), 0.0f, float(l), float(points - 1), float(l));
    return grid;
}
