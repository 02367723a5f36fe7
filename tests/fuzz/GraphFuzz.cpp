// SPDX-License-Identifier: GPL-3.0-or-later
// Graph data, control sizes, views and labels of any values, then a build of
// the surface and a full drawing.
#include <stdexcept>
#include <vector>

#include "FuzzInput.h"
#include "FuzzTargets.h"
#include "graph3d/Graph3D.h"

namespace {

void AddData(TFuzzInput& input, TGraph3D& graph)
{
    const int32_t points = int32_t(input.Byte() % 40) - 1;
    graph.SetPointsPerLine(points);
    const int lines = input.Byte() % 24;
    for (int l = 0; l < lines && !input.Empty(); ++l) {
        std::vector<float> values(input.Byte() % 48);
        for (float& v : values)
            v = input.Float();
        graph.AddLine(std::move(values), input.Float(), input.Float(), input.Float(), input.Float());
    }
}

void SetView(TFuzzInput& input, TGraph3D& graph)
{
    graph.SetClipMode(int32_t(input.Byte() % 3));
    graph.SetClipLevel(input.Float());
    graph.SetFixedScale(input.Byte() % 2);
    graph.SetFixedZMin(input.Float());
    graph.SetFixedZMax(input.Float());
    const uint8_t flags = input.Byte();
    graph.SetShowFrame(flags & 1);
    graph.SetUseColors(flags & 2);
    graph.SetDrawAxes(flags & 4);
    graph.SetDrawHiddenLines(flags & 8);
    graph.SetAutoBuild(flags & 16);
    graph.SetTheta(input.Coordinate());
    graph.SetPhi(input.Coordinate());
    graph.SetZoomX(input.Float());
    graph.SetZoomY(input.Float());
    graph.SetViewPercentage(input.Coordinate());
    graph.SetFirstLine(input.Coordinate());
    graph.SetLastLine(input.Coordinate());
    graph.SetOffset({input.Coordinate(), input.Coordinate()});
    if (flags & 32)
        graph.CenterView();
    graph.Font().SetHeight(input.Byte() % 2 ? input.Coordinate() : input.Byte() % 30);
    graph.SetCaption(input.String(16));
    graph.SetLabelX(input.String(8));
    graph.SetLabelY(input.String(8));
    graph.SetLabelZ(input.String(8));
}

}  // namespace

void FuzzGraph(const uint8_t* data, size_t size)
{
    TFuzzInput input(data, size);
    TGraph3D graph;
    graph.resize(input.Byte() % 160 + (input.Byte() % 8 == 0 ? 0 : 20), input.Byte() % 160 + 20);
    try {
        AddData(input, graph);
        SetView(input, graph);
        graph.BuildTrapezes();
        graph.Paint();
        SetView(input, graph);
        graph.Paint();
    } catch (const std::runtime_error&) {
        // a value the graph refuses, with a message
    }
}
