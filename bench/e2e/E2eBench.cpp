// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program at camera rate: the real main window with the scriptable
// test camera delivering frames on a fixed schedule, smoothing on, preview on,
// the strip shown. Reports the process's CPU time per delivered frame, the
// frames delivered, stored and painted, and the frames lost in the driver and
// dropped by the program. The frames come from a ring filled before the clock
// starts, so the figure is the program's own cost.
//
//   korvan_e2e [--mode View|SearchBrown] [--seconds N] [--fps N] [--rate N] [--width W --height H] [--walk 1]
//
// --fps is the camera's frame rate, --rate the program's preview rate
// (General/FramesPerSec), 60 by default. The camera captures a frame every 1/fps
// with up to 3 ms of jitter either way and stamps it with that time; frames wait
// for the program in four driver buffers, as a streaming camera's do, and
// whatever the program has not taken when all four are full is lost.
//
// With --walk 1 each stored frame gets one black pixel up to 4 pixels either
// way from the middle of the tracking window, by steps fixed by the count of
// frames stored, before the mode's step: the tracking mode follows the same
// walk and draws the same charts in every run, whichever frames the timing
// drops.
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include "app/KorvanApplication.h"
#include "app/MainFrm.h"
#include "platform/capture/VfwCapture.h"
#include "platform/capture/fake/TFakeCapture.h"
#include "settings/OptionsFrm.h"
#include "video/VideoImageFrm.h"

namespace {

struct TOptions {
    std::string mode = "View";
    double seconds = 10;
    int fps = 60;
    int rate = 60;
    int width = 1920;
    int height = 1080;
    bool walk = false;
};

TOptions ParseOptions(int argc, char** argv)
{
    TOptions options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const char* value = argv[i + 1];
        if (name == "--mode")
            options.mode = value;
        else if (name == "--seconds")
            options.seconds = std::atof(value);
        else if (name == "--fps")
            options.fps = std::atoi(value);
        else if (name == "--rate")
            options.rate = std::atoi(value);
        else if (name == "--width")
            options.width = std::atoi(value);
        else if (name == "--height")
            options.height = std::atoi(value);
        else if (name == "--walk")
            options.walk = std::atoi(value) != 0;
        else {
            std::fprintf(stderr, "unknown option %s\n", name.c_str());
            std::exit(2);
        }
    }
    return options;
}

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
        1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// Camera frames, top row first, prepared before the run: a bright spot moving
// over noise, so that every frame differs as a camera's do.
std::vector<std::vector<uint8_t>> FrameRing(int width, int height, int count)
{
    std::vector<std::vector<uint8_t>> ring(static_cast<size_t>(count));
    std::mt19937 random(11);
    for (int i = 0; i < count; ++i) {
        std::vector<uint8_t>& frame = ring[size_t(i)];
        frame.resize(size_t(width) * size_t(height) * 3);
        for (uint8_t& b : frame)
            b = uint8_t(64 + random() % 64);
        const int cx = width / 4 + i * width / (2 * count);
        const int cy = height / 2;
        for (int y = std::max(cy - 20, 0); y < std::min(cy + 20, height); ++y)
            for (int x = std::max(cx - 20, 0); x < std::min(cx + 20, width); ++x)
                std::memset(frame.data() + (size_t(y) * size_t(width) + size_t(x)) * 3, 20, 3);
    }
    return ring;
}

// When the camera captures each frame, in microseconds from the start: every 1/fps,
// with up to 3 ms of jitter either way.
std::vector<int64_t> CaptureTimesUs(int count, int fps)
{
    std::vector<int64_t> times(size_t(std::max(count, 0)));
    std::mt19937 random(7);
    std::uniform_int_distribution<int> jitter(-3000, 3000);
    for (int i = 0; i < count; ++i)
        times[size_t(i)] = 5000 + int64_t(i) * 1'000'000 / fps + jitter(random);
    return times;
}

constexpr int kDriverBuffers = 4;

// Counts paint events of one widget and the pixels they cover.
class TPaintCounter : public QObject {
public:
    int Count = 0;
    int64_t Pixels = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++Count;
            for (const QRect& rect : static_cast<QPaintEvent*>(event)->region())
                Pixels += int64_t(rect.width()) * rect.height();
        }
        return false;
    }
};

void WriteSettings(const TOptions& options)
{
    for (const auto& [key, value] :
         std::vector<std::pair<const char*, std::string>>{{"TestMode", "0"},
                                                          {"ShowIntens", "1"},
                                                          {"AvgIntensity", "0"},
                                                          {"HorzMA", "1"},
                                                          {"HorzMAPeriod", "1"},
                                                          {"TimeMA", "1"},
                                                          {"TimeMAPeriod", "5"},
                                                          {"FramesPerSec", std::to_string(options.rate)},
                                                          {"Mode", options.mode}})
        WriteIniString("General", key, value);
    // Large enough to show the whole frame and the strip.
    WriteIniString("Window", "Left", "0");
    WriteIniString("Window", "Top", "0");
    WriteIniString("Window", "Width", std::to_string(options.width * 2 + 60));
    WriteIniString("Window", "Height", std::to_string(options.height + options.height / 3 + 160));
}

}  // namespace

int main(int argc, char* argv[])
{
    const TOptions options = ParseOptions(argc, argv);
    QTemporaryDir folder;
    IniFileName = (folder.path() + "/korvan.ini").toStdString();
    WriteSettings(options);

    TKorvanApplication app(argc, argv);
    TFakeCapture capture;
    TFakeDriverSetup setup;
    setup.Name = "Bench camera";
    setup.Width = options.width;
    setup.Height = options.height;
    setup.FrameIntervalSeconds = 1.0 / options.fps;
    TFakeCaptureDriver& camera = capture.AddDriver(0, setup);
    const std::vector<std::vector<uint8_t>> ring = FrameRing(options.width, options.height, 16);

    TMainForm form;
    form.show();
    while (form.windowHandle() == nullptr || !form.windowHandle()->isExposed() || !camera.Connected())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    form.MenuItem_VideoPreviewClick();
    if (!camera.Streaming()) {
        std::fprintf(stderr, "the camera does not stream\n");
        return 1;
    }

    int stored = 0;
    const auto hook = VideoImageForm->OnFrame;
    std::mt19937 walkRandom(13);
    std::uniform_int_distribution<int> walkStep(-4, 4);
    VideoImageForm->OnFrame = [&](QObject* sender, TVideoImageForm* imageForm) {
        ++stored;
        if (options.walk) {
            // A step from the middle of the window the mode searches next.
            const TRect window = imageForm->SelectionRect;
            const int x = std::clamp((window.Left + window.Right) / 2 + walkStep(walkRandom), 8, options.width - 9);
            const int y = std::clamp((window.Top + window.Bottom) / 2 + walkStep(walkRandom), 8, options.height - 9);
            imageForm->FrameBitmap().Canvas().SetPixel(x, y, TColor(0, 0, 0));
        }
        if (hook)
            hook(sender, imageForm);
    };
    TPaintCounter painted, chartPainted;
    VideoImageForm->ImageData->installEventFilter(&painted);
    // The tracking mode's chart, where there is one.
    QWidget* chart = VideoImageForm->PanelRight->findChild<QWidget*>("ChartImage");
    if (chart != nullptr)
        chart->installEventFilter(&chartPainted);
    QCoreApplication::processEvents();

    const int frames = int(options.seconds * options.fps);
    const std::vector<int64_t> captured = CaptureTimesUs(frames, options.fps);
    int delivered = 0;
    int offered = 0;  // the frames captured so far
    QElapsedTimer wall;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    const double startCpu = CpuSeconds();
    painted.Count = 0;
    chartPainted.Count = 0;
    chartPainted.Pixels = 0;
    wall.start();
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // The frames captured since the program last came: the newest four are
        // in the driver's buffers, any older ones are lost.
        const int64_t nowUs = wall.nsecsElapsed() / 1000;
        const int first = offered;
        while (offered < frames && captured[size_t(offered)] <= nowUs)
            ++offered;
        std::vector<TFakeFrame> ready;
        for (int i = std::max(first, offered - kDriverBuffers); i < offered; ++i)
            ready.push_back({&ring[size_t(i) % ring.size()], {captured[size_t(i)], uint32_t(i)}});
        if (!ready.empty() && camera.DeliverReady(ready))
            ++delivered;
        if (offered < frames) {
            const int64_t dueUs = captured[size_t(offered)];
            timer.start(int(std::max<int64_t>((dueUs - wall.nsecsElapsed() / 1000 + 999) / 1000, 0)));
        } else {
            // The last frame's paint.
            QTimer::singleShot(50, [] { QCoreApplication::quit(); });
        }
    });
    timer.start(0);
    app.exec();
    const double cpu = CpuSeconds() - startCpu;
    const double seconds = double(wall.elapsed()) / 1000.0;

    std::printf("mode %s%s, %dx%d at %d frames per second (preview rate %d) for %.1f s%s\n", options.mode.c_str(),
                form.ModeObject() != nullptr ? "" : " (no mode object)", options.width, options.height, options.fps,
                options.rate, seconds, options.walk ? ", fixed walk" : "");
    TFrameLosses losses;
    capGetFrameLosses(VideoImageForm->CaptureWnd, &losses);
    std::printf("frames captured %d, delivered %d, stored %d, painted %d\n", offered, delivered, stored, painted.Count);
    if (chart != nullptr)
        std::printf("chart painted %d times, %.0f pixels a frame stored\n", chartPainted.Count,
                    stored > 0 ? double(chartPainted.Pixels) / stored : 0.0);
    std::printf("frames lost in the driver %llu, dropped by the program %llu\n",
                static_cast<unsigned long long>(losses.Lost), static_cast<unsigned long long>(losses.Dropped));
    std::printf("cpu %.3f s, %.2f ms per delivered frame, %.1f %% of one core\n", cpu,
                delivered > 0 ? 1000.0 * cpu / delivered : 0.0, 100.0 * cpu / seconds);
    return 0;
}
