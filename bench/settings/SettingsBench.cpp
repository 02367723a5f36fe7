// SPDX-License-Identifier: GPL-3.0-or-later
// Reads of the settings store on a file holding every key the program uses.
// The frame pipeline reads several keys per frame, so a read must stay cheap
// although it looks at the file each time.
#include "settings/OptionsFrm.h"
#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr const char* FullSettingsFile =
    "[Window]\n"
    "Left=280\nTop=189\nWidth=1024\nHeight=768\nWindowState=0\n"
    "\n[General]\n"
    "Mode=SearchPhase\nShowRight=1\nShowIntens=1\nAvgIntensity=0\nFramesPerSec=25\n"
    "HorzMA=1\nHorzMAPeriod=3\nTimeMA=1\nTimeMAPeriod=5\nTestMode=0\nTestFile=_test.bmp\n"
    "\n[Phase]\n"
    "Phase=1\nFixScale=1\nShowExtr=1\nRemoveIncline=0\nIntensLines=5\nRegressionPoints=5\n"
    "RegressionDelta=0,5\nRegressionX2=1\n";

// A settings file in a folder of its own for the whole run.
class TSettingsFile {
public:
    TSettingsFile()
    {
        Folder = fs::temp_directory_path() / ("korvan-bench-" + std::to_string(::getpid()));
        fs::create_directories(Folder);
        IniFileName = (Folder / "korvan.ini").string();
        std::ofstream(IniFileName, std::ios::binary) << FullSettingsFile;
        SetIniDecimalSeparator(',');
    }
    ~TSettingsFile()
    {
        std::error_code ignored;
        fs::remove_all(Folder, ignored);
    }

private:
    fs::path Folder;
};

void UseSettingsFile()
{
    static TSettingsFile file;
}

void BM_ReadIniBool(benchmark::State& state)
{
    UseSettingsFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadIniBool("General", "TimeMA", false));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadIniBool);

void BM_ReadIniInt(benchmark::State& state)
{
    UseSettingsFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadIniInt("General", "HorzMAPeriod", 1));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadIniInt);

void BM_ReadIniFloat(benchmark::State& state)
{
    UseSettingsFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadIniFloat("Phase", "RegressionDelta", 0.5L));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadIniFloat);

// The six keys the frame pipeline reads per frame; counted in reads.
void BM_FrameSettings(benchmark::State& state)
{
    UseSettingsFile();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadIniBool("General", "HorzMA", false));
        benchmark::DoNotOptimize(ReadIniBool("General", "TimeMA", false));
        benchmark::DoNotOptimize(ReadIniInt("General", "HorzMAPeriod", 1));
        benchmark::DoNotOptimize(ReadIniInt("General", "TimeMAPeriod", 5));
        benchmark::DoNotOptimize(ReadIniBool("General", "ShowIntens", false));
        benchmark::DoNotOptimize(ReadIniBool("General", "AvgIntensity", false));
    }
    state.SetItemsProcessed(state.iterations() * 6);
}
BENCHMARK(BM_FrameSettings);

// A write replaces the file and flushes it to disk: the price of atomicity.
void BM_WriteIniString(benchmark::State& state)
{
    UseSettingsFile();
    int value = 0;
    for (auto _ : state)
        WriteIniString("Window", "Left", std::to_string(++value % 1000));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteIniString)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
