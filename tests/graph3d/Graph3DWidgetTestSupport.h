// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Graph3DTestData.h"
#include "graph3d/Graph3D.h"
#include "platform/controls/MessageBox.h"

// Adds the lines of Grid(lines, points, z) to the graph and takes all their points.
inline void AddGrid(TGraph3D& graph, int lines, int points, const std::function<float(int, int)>& z)
{
    graph.SetPointsPerLine(points);
    for (const TGraphLine& line : Grid(lines, points, z))
        graph.AddLine(line.Values(), line.StartX(), line.StartY(), line.EndX(), line.EndY());
}

// The bitmap's pixels, for comparing pictures.
inline std::vector<uint8_t> Pixels(TGraph3D& graph)
{
    const TBitmap& bitmap = graph.Bitmap();
    return std::vector<uint8_t>(bitmap.Bits(), bitmap.Bits() + bitmap.ByteCount());
}

inline int CountPixels(TGraph3D& graph, TColor color)
{
    const TColor wanted = ResolveColor(color);
    int count = 0;
    for (int y = 0; y < graph.Height(); ++y)
        for (int x = 0; x < graph.Width(); ++x)
            count += graph.Canvas().Pixel(x, y) == wanted;
    return count;
}

// Collects the message boxes shown while it lives.
class TMessageCatcher {
public:
    TMessageCatcher()
        : previous_(SetMessageSink([this](const std::string& text, TMessageIcon) { messages.push_back(text); }))
    {
    }
    ~TMessageCatcher() { SetMessageSink(previous_); }
    std::vector<std::string> messages;

private:
    TMessageSink previous_;
};

// Share of the points along the segment from `from` to `to` (parts tStart..tEnd
// of it) that have `color` at or next to them across the line: 1 for a solid
// line, about 0.75 for a dashed one.
inline double LineCoverage(TGraph3D& graph, TPoint from, TPoint to, TColor color, double tStart = 0, double tEnd = 1)
{
    const TColor wanted = ResolveColor(color);
    const int dx = to.x - from.x;
    const int dy = to.y - from.y;
    const int steps = std::max(std::abs(dx), std::abs(dy));
    const bool steep = std::abs(dy) > std::abs(dx);
    int hits = 0;
    int total = 0;
    for (int s = int(steps * tStart); s < int(steps * tEnd); ++s) {
        const int x = from.x + int(std::lround(double(dx) * s / steps));
        const int y = from.y + int(std::lround(double(dy) * s / steps));
        bool hit = false;
        for (int d = -1; d <= 1; ++d)
            hit = hit || graph.Canvas().Pixel(steep ? x + d : x, steep ? y : y + d) == wanted;
        hits += hit;
        ++total;
    }
    return total == 0 ? 0 : double(hits) / total;
}
