// SPDX-License-Identifier: GPL-3.0-or-later
// The steps of korvan-analyse measured apart, on one core as its workers run:
// decoding a recording's frames into the frame layout (with the reader's own
// threads), the image window's frame step (HandleFrame without the mode) and
// the working mode's step, each as CPU time per frame over the whole recording.
// scripts/bench-batch sets their sum against what the batch costs a frame.
//
// The recording is $KORVAN_BENCH_RECORDING, the settings $KORVAN_BENCH_SETTINGS
// (else the defaults); without a recording, a 1920 x 1080 FFV1 walk of 30
// frames is made. Each figure is also given as x_memcpy, a multiple of a memcpy
// of the frame timed in the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

#include "analyse/CpuSet.h"
#include "analyse/SettingsText.h"
#include "bench/video/BenchTiming.h"
#include "data/SyntheticExperiment.h"
#include "modes/SearchBrownUnit.h"
#include "modes/SearchKlinUnit.h"
#include "platform/capture/FrameLayout.h"
#include "platform/capture/recording/RecordingFile.h"
#include "settings/OptionsFrm.h"
#include "settings/SelectionSetting.h"
#include "settings/SettingsKeys.h"
#include "video/BmpCheck.h"
#include "video/VideoImageFrm.h"

namespace {

QTemporaryDir& Folder()
{
    static QTemporaryDir folder;
    return folder;
}

const std::string& Recording()
{
    static const std::string file = [] {
        if (const char* given = std::getenv("KORVAN_BENCH_RECORDING"))
            return std::string(given);
        TExperimentSetup setup;
        setup.Width = 1920;
        setup.Height = 1080;
        setup.Frames = 30;
        const std::string made = Folder().filePath("walk.mkv").toStdString();
        WriteVideo(made, "ffv1", MakeExperiment(setup));
        return made;
    }();
    return file;
}

// A memcpy of one frame of the recording.
double FrameMemcpySeconds(const TFrameSize& size)
{
    std::vector<uint8_t> from(FrameBytes(size), 1), to(FrameBytes(size));
    return MemcpySeconds(to.data(), from.data(), from.size());
}

void ReportPerFrame(benchmark::State& state, double seconds, int64_t frames, double memcpySeconds)
{
    const double perFrame = seconds / double(frames);
    state.SetIterationTime(perFrame);
    state.counters["x_memcpy"] = perFrame / memcpySeconds;
}

// The recording opened and read to its end.
void BM_Decode(benchmark::State& state)
{
    double memcpySeconds = 0;
    for (auto _ : state) {
        const double start = ProcessCpuSeconds();
        const std::unique_ptr<TFrameReader> reader = OpenRecording(Recording(), &CheckBmpData);
        std::vector<uint8_t> frame(FrameBytes(reader->Size()));
        int64_t frames = 0;
        while (reader->Next(frame.data()) != 0)
            ++frames;
        const double seconds = ProcessCpuSeconds() - start;
        if (memcpySeconds == 0)
            memcpySeconds = FrameMemcpySeconds(reader->Size());
        ReportPerFrame(state, seconds, frames, memcpySeconds);
    }
}

// The image window, never shown, with the settings and the selection the
// worker would take, fed the recording's frames; `mode` 0 runs no mode (the
// frame step alone), 1 the tracking mode, 2 the hyperbola mode. Returns the
// CPU time of the frame steps and of the mode's steps.
struct TStepSeconds {
    double Frame = 0, Mode = 0;
    int64_t Frames = 0;
    TFrameSize Size;
};

TStepSeconds RunSteps(int mode)
{
    const char* settings = std::getenv("KORVAN_BENCH_SETTINGS");
    const std::string text = settings != nullptr ? ReadSettingsText(settings).Text : std::string();
    IniFileName = Folder().filePath("korvan.ini").toStdString();
    QFile file(QString::fromStdString(IniFileName));
    file.open(QIODevice::WriteOnly);
    file.write(text.data(), qint64(text.size()));
    file.close();

    QMenu menu;
    QAction* items[4];
    for (QAction*& item : items)
        item = menu.addAction("item");
    TVideoImageForm form(nullptr, TVideoMenuItems{items[0], items[1], items[2], items[3]});
    VideoImageForm = &form;
    const std::unique_ptr<TFrameReader> reader = OpenRecording(Recording(), &CheckBmpData);
    TStepSeconds seconds;
    seconds.Size = reader->Size();
    form.FrameBitmap().SetSize(seconds.Size.Width, seconds.Size.Height);
    form.UpdateLayout();
    if (const std::optional<TRect> selection = ParseSelection(ReadIniString(kGeneralSelection, "")))
        form.SelectionRect =
            form.CornersToRect({selection->Left, selection->Top}, {selection->Right, selection->Bottom});
    form.ClearOverlay();

    std::vector<uint8_t> frame(FrameBytes(seconds.Size));
    VIDEOHDR header{};
    header.lpData = frame.data();
    header.dwBufferLength = header.dwBytesUsed = uint32_t(frame.size());
    std::unique_ptr<TSearchMode> search;
    double modeOfFrame = 0;  // the mode step's part of the frame just handled
    while (reader->Next(frame.data()) != 0) {
        header.dwTimeCaptured = uint64_t(std::max<int64_t>(reader->TimeUs(), 0));
        const double start = ThreadSeconds();
        form.HandleFrame(&header);
        const double end = ThreadSeconds();
        seconds.Frame += end - start - modeOfFrame;
        modeOfFrame = 0;
        if (!search && mode != 0) {
            // The mode starts on the first frame, as the worker's does.
            const double made = ThreadSeconds();
            search = mode == 1 ? std::unique_ptr<TSearchMode>(std::make_unique<TSearchBrown>(&form))
                               : std::make_unique<TSearchKlin>(&form);
            if (mode == 2)
                search->ProcessFrame(nullptr, &form);
            seconds.Mode += ThreadSeconds() - made;
            TFrameHook step = std::move(form.OnFrame);
            form.OnFrame = [step, &seconds, &modeOfFrame](QObject* sender, TVideoImageForm* shown) {
                const double stepStart = ThreadSeconds();
                step(sender, shown);
                modeOfFrame = ThreadSeconds() - stepStart;
                seconds.Mode += modeOfFrame;
            };
        }
        ++seconds.Frames;
    }
    search.reset();
    VideoImageForm = nullptr;
    IniFileName.clear();
    return seconds;
}

void BM_FrameStep(benchmark::State& state)
{
    double memcpySeconds = 0;
    for (auto _ : state) {
        const TStepSeconds seconds = RunSteps(0);
        if (memcpySeconds == 0)
            memcpySeconds = FrameMemcpySeconds(seconds.Size);
        ReportPerFrame(state, seconds.Frame, seconds.Frames, memcpySeconds);
    }
}

void BM_ModeStep(benchmark::State& state)
{
    double memcpySeconds = 0;
    for (auto _ : state) {
        const TStepSeconds seconds = RunSteps(int(state.range(0)));
        if (memcpySeconds == 0)
            memcpySeconds = FrameMemcpySeconds(seconds.Size);
        ReportPerFrame(state, seconds.Mode, seconds.Frames, memcpySeconds);
    }
}

BENCHMARK(BM_Decode)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FrameStep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ModeStep)->ArgName("mode")->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// One core, as each worker of the batch keeps to one; the image window needs
// the application object.
int main(int argc, char* argv[])
{
    const std::vector<int> cpus = AllowedCpus();
    if (!cpus.empty())
        KeepToCpu(cpus.back());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
