// The whole frame step of a shown image window: HandleFrame with both
// smoothings and the averaged strip on, then the repaint of the frame with its
// overlay and the strip, under the offscreen platform. Reported against a
// memcpy of the same frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QWindow>

#include "platform/capture/VfwCapture.h"
#include "platform/raster/ScanlineBytes.h"
#include "settings/OptionsFrm.h"
#include "video/VideoImageFrm.h"

namespace {

// Holds a shown image window with both smoothings and the averaged strip on, plus a noise camera
// frame. Members are destroyed in reverse order, so the form goes before the menu that owns its
// actions and before the settings folder.
struct TShownWindow {
    TShownWindow(int32_t width, int32_t height)
    {
        // The settings path is set before any write, so the keys below and the form's reads use
        // this window's own file in the temporary folder.
        IniFileName = (folder.path() + "/korvan.ini").toStdString();
        for (const char* key : {"HorzMA", "TimeMA", "ShowIntens", "AvgIntensity"})
            WriteIniString("General", key, "1");
        WriteIniString("General", "HorzMAPeriod", "1");
        WriteIniString("General", "TimeMAPeriod", "5");
        WriteIniString("General", "ShowRight", "0");
        QAction* items[4];
        for (QAction*& item : items)
            item = menu.addAction("item");
        // The four actions come from `menu`, which is declared before `form` and so outlives it.
        form = std::make_unique<TVideoImageForm>(nullptr, TVideoMenuItems{items[0], items[1], items[2], items[3]});
        form->FrameBitmap().SetSize(width, height);
        form->UpdateLayout();
        form->ClearOverlay();
        form->show();
        // The window is painted only once the platform has exposed it.
        while (!form->windowHandle()->isExposed())
            QCoreApplication::processEvents();
        form->repaint();

        // One buffer of `height` rows, each as long as ScanlineBytes gives for 24-bit pixels.
        pristine.resize(size_t(ScanlineBytes(width, 24, 32)) * size_t(height));
        // The fixed seed gives every run the same frame bytes.
        std::mt19937 random(7);
        for (uint8_t& b : pristine)
            b = uint8_t(random());
        // The header points at `incoming`, and Run copies `pristine` back over it before each
        // step, so every step starts from the same bytes.
        incoming = pristine;
        header.lpData = incoming.data();
        header.dwBufferLength = header.dwBytesUsed = uint32_t(incoming.size());
    }

    QTemporaryDir folder;
    QMenu menu;
    std::unique_ptr<TVideoImageForm> form;
    std::vector<uint8_t> pristine, incoming;
    VIDEOHDR header{};
};

// Timed on the steady clock, as Run is. The condition is true on entry, so at least one copy runs
// and `count` is never zero.
double MemcpySeconds(const std::vector<uint8_t>& from)
{
    std::vector<uint8_t> to(from.size());
    const auto start = std::chrono::steady_clock::now();
    int count = 0;
    for (; std::chrono::steady_clock::now() - start < std::chrono::milliseconds(50); ++count) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / count;
}

// Each iteration gets a fresh camera frame (untimed), as the driver delivers it.
void Run(benchmark::State& state, bool repaint)
{
    TShownWindow window(int32_t(state.range(0)), int32_t(state.range(1)));
    const double memcpySeconds = MemcpySeconds(window.pristine);
    double total = 0;
    for (auto _ : state) {
        // This copy comes before `start`, so the refresh stays outside the timed span.
        std::memcpy(window.incoming.data(), window.pristine.data(), window.pristine.size());
        const auto start = std::chrono::steady_clock::now();
        window.form->HandleFrame(&window.header);
        if (repaint)
            window.form->repaint();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    // For example, a 2 ms mean step against a 0.5 ms copy reports 4.
    state.counters["x_memcpy"] = total / double(state.iterations()) / memcpySeconds;
}

void BM_HandleFrame(benchmark::State& state) { Run(state, false); }
void BM_HandleFrameAndRepaint(benchmark::State& state) { Run(state, true); }

void Sizes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"w", "h"})->Args({640, 480})->Args({1920, 1080})->UseManualTime()->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_HandleFrame)->Apply(Sizes);
BENCHMARK(BM_HandleFrameAndRepaint)->Apply(Sizes);

}  // namespace

int main(int argc, char* argv[])
{
    // Set before QApplication is built, since Qt picks its platform then; no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
