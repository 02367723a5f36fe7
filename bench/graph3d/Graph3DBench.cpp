// SPDX-License-Identifier: GPL-3.0-or-later
// The graph at working size: 100 lines of 200 points (19,701 cells) on a
// 600 x 400 control. Reports the build with the first drawing, one turning
// step and one zoom step of the mouse, and the surface alone beside the same
// cells drawn by QPainter. "allocs" counts heap allocations per step;
// "x_memcpy" is the step's processor time as a multiple of a memcpy of the
// control's bitmap (600 x 400, 3 bytes a pixel) in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <new>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "bench/video/BenchTiming.h"
#include "graph3d/Graph3D.h"

namespace {
std::atomic<int64_t> allocations{0};
}  // namespace

void* operator new(size_t size)
{
    ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLines = 100;
constexpr int kPoints = 200;

// z = sin x * cos y over a few periods, the graph built and drawn once.
std::unique_ptr<TGraph3D> MakeGraph()
{
    auto graph = std::make_unique<TGraph3D>();
    graph->resize(600, 400);
    graph->SetPointsPerLine(kPoints);
    for (int l = 0; l < kLines; ++l) {
        std::vector<float> values(kPoints);
        for (int i = 0; i < kPoints; ++i)
            values[size_t(i)] = float(std::sin(i * 0.06) * std::cos(l * 0.09));
        graph->AddLine(std::move(values), 0, float(l), float(kPoints - 1), float(l));
    }
    graph->DrawGraph(graph->Canvas(), false);
    return graph;
}

void ReportAllocations(benchmark::State& state, int64_t before)
{
    state.counters["allocs"] = benchmark::Counter(double(allocations - before), benchmark::Counter::kAvgIterations);
}

// Runs `step` in `state`'s loop; reports its processor time against a memcpy
// of the graph's bitmap, and its heap allocations.
template <class Step>
void RunAgainstMemcpy(benchmark::State& state, TGraph3D& graph, Step&& step)
{
    std::vector<uint8_t> from(size_t(graph.Width()) * size_t(graph.Height()) * 3, 1), to(from.size());
    const double memcpySeconds = MemcpySeconds(to.data(), from.data(), from.size());
    const int64_t before = allocations;
    const double start = ThreadSeconds();
    for (auto _ : state)
        step();
    const double perStep = (ThreadSeconds() - start) / double(std::max<int64_t>(state.iterations(), 1));
    ReportAllocations(state, before);
    state.counters["x_memcpy"] = perStep / memcpySeconds;
}

void BM_BuildAndFirstDraw(benchmark::State& state)
{
    auto graph = MakeGraph();
    RunAgainstMemcpy(state, *graph, [&] {
        graph->ClearTrapezes();
        graph->DrawGraph(graph->Canvas(), false);
    });
    state.counters["cells"] = graph->Trapezes().Count();
}
BENCHMARK(BM_BuildAndFirstDraw)->Unit(benchmark::kMillisecond);

// What one mouse move of a turn does, then the drawing that shows it.
void TurnStep(TGraph3D& graph, int step)
{
    graph.SetTheta(graph.Theta() + 1);
    graph.SetPhi(graph.Phi() + (step % 40 < 20 ? 1 : -1));
    graph.CenterView();
    graph.DrawGraph(graph.Canvas(), false);
}

void BM_TurningStep(benchmark::State& state)
{
    auto graph = MakeGraph();
    TurnStep(*graph, 0);
    int step = 0;
    RunAgainstMemcpy(state, *graph, [&] { TurnStep(*graph, ++step); });
}
BENCHMARK(BM_TurningStep)->Unit(benchmark::kMillisecond);

void BM_ZoomStep(benchmark::State& state)
{
    auto graph = MakeGraph();
    int step = 0;
    RunAgainstMemcpy(state, *graph, [&] {
        const float zoom = 0.4f + 0.01f * float(++step % 50);
        graph->SetZoomX(zoom);
        graph->SetZoomY(zoom);
        graph->UpdateScale();
        graph->CenterView();
        graph->DrawGraph(graph->Canvas(), false);
    });
}
BENCHMARK(BM_ZoomStep)->Unit(benchmark::kMillisecond);

// The same projected cells, in the same order, filled with the background and
// outlined, by QPainter without antialiasing on a 32-bit image of the same size.
void QPainterSurface(TGraph3D& graph, QImage& image)
{
    const TTrapezeList& cells = graph.Trapezes();
    const TColor background = ResolveColor(graph.Color());
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(QColor(background.Red(), background.Green(), background.Blue()));
    TColor penColor = clInvalid;
    QPoint corners[4];
    for (int32_t index = cells.Count() - 1; index >= 0; --index) {
        const TTrapeze& cell = cells[index];
        const std::array<TPoint, 4> screen = cells.ScreenPoints(index);
        if (!(cell.OutlineColor == penColor)) {
            penColor = cell.OutlineColor;
            painter.setPen(QColor(penColor.Red(), penColor.Green(), penColor.Blue()));
        }
        for (int k = 0; k < 4; ++k)
            corners[k] = QPoint(screen[size_t(k)].x, screen[size_t(k)].y);
        painter.drawPolygon(corners, 4);
    }
}

template <class Step>
double SecondsPerCall(Step&& step)
{
    int64_t count = 0;
    const auto start = Clock::now();
    auto now = start;
    for (; now - start < std::chrono::milliseconds(300) || count < 5; now = Clock::now(), ++count)
        step();
    return std::chrono::duration<double>(now - start).count() / double(count);
}

void BM_SurfaceVsQPainter(benchmark::State& state)
{
    auto graph = MakeGraph();
    QImage image(graph->Width(), graph->Height(), QImage::Format_RGB32);
    const double peer = SecondsPerCall([&] { QPainterSurface(*graph, image); });
    const double turn = SecondsPerCall([&, step = 0]() mutable { TurnStep(*graph, ++step); });
    const int64_t before = allocations;
    for (auto _ : state)
        graph->DrawSurface(graph->Canvas());
    ReportAllocations(state, before);
    const double ours = SecondsPerCall([&] { graph->DrawSurface(graph->Canvas()); });
    state.counters["qpainter_ms"] = peer * 1e3;
    state.counters["ours_ms"] = ours * 1e3;
    state.counters["ratio"] = ours / peer;
    state.counters["turn_ratio"] = turn / peer;
}
BENCHMARK(BM_SurfaceVsQPainter)->Unit(benchmark::kMillisecond);

// The depth sort of one turning step on the same cells: the list's own
// (a three-pass radix sort on the distance bits of the cells' numbers)
// beside std::stable_sort of the same (distance, cell) entries. The eye turns by one degree per call, as in a drag,
// so each sort starts from the order the last one left. "turn_share" is the
// part of a whole turning step the sort takes.
void BM_DepthSort(benchmark::State& state)
{
    auto graph = MakeGraph();
    const double turn = SecondsPerCall([&, step = 0]() mutable { TurnStep(*graph, ++step); });
    TTrapezeList list;
    std::vector<TGraphLine> lines;
    for (int32_t l = 0; l < graph->LineCount(); ++l)
        lines.push_back(graph->Line(l));
    BuildCells(lines, kPoints, TZScale{}, list);
    std::vector<TTrapeze> cells(size_t(list.Count()));
    std::vector<uint32_t> order(cells.size());
    for (int32_t i = 0; i < list.Count(); ++i) {
        cells[size_t(i)] = list[i];
        order[size_t(i)] = uint32_t(i);
    }
    struct TEntry {
        float distance;
        uint32_t cell;
    };
    std::vector<TEntry> entries(cells.size());
    const TPoint3 center = graph->DataCenter();
    const auto eyeAt = [&](int step) {
        const double angle = step * 0.017453;
        return TPoint3{float(center.x + 10000 * std::cos(angle)), float(center.y + 10000 * std::sin(angle)), center.z};
    };
    const auto stableSort = [&](const TPoint3& eye) {
        for (size_t i = 0; i < cells.size(); ++i) {
            TTrapeze& cell = cells[order[i]];
            cell.Distance = HorizontalDistanceSq(cell.Center, eye);
            entries[i] = {cell.Distance, order[i]};
        }
        std::stable_sort(entries.begin(), entries.end(),
                         [](const TEntry& a, const TEntry& b) { return a.distance < b.distance; });
        for (size_t k = 0; k < cells.size(); ++k)
            order[k] = entries[k].cell;
    };
    int step = 0;
    const bool radix = state.range(0) == 0;
    const auto sortOnce = [&] {
        const TPoint3 eye = eyeAt(++step);
        if (radix)
            list.SortByDistance(eye);
        else
            stableSort(eye);
    };
    for (auto _ : state)
        sortOnce();
    state.counters["turn_share"] = SecondsPerCall(sortOnce) / turn;
}
BENCHMARK(BM_DepthSort)->ArgName("stable_sort")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
