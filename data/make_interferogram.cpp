// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a synthetic interferogram of known phase (see SyntheticInterferogram.h)
// as a still picture (.bmp, .png), a multi-page TIFF file (.tif, .tiff) or an
// FFV1 video (any other name: .mkv, .avi, ...), and its true phase in a CSV
// file beside it (the same name ending in -phase.csv).
//
//   make_interferogram <output> [--frames N] [--size WxH] [--period P] [--angle A]
//                      [--visibility V] [--noise N] [--bump B] [--bump-sigma S]
//                      [--step S] [--step-column X] [--drift D] [--seed S] [--rgb]
#include "data/SyntheticInterferogram.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: make_interferogram <output.bmp|output.png|output.tif|output.mkv|...> [--frames N]\n"
                 "       [--size WxH] [--period P (px)] [--angle A (deg)] [--visibility V (0..1)] [--noise N]\n"
                 "       [--bump B (rad)] [--bump-sigma S (px)] [--step S (rad)] [--step-column X]\n"
                 "       [--drift D (rad/frame)] [--seed S] [--rgb]\n");
    return 2;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Stores option `name`'s value; false for an unknown option.
bool Set(TInterferogramSetup& s, const std::string& name, const char* value)
{
    struct TDoubleOption {
        const char* name;
        double TInterferogramSetup::*field;
    };
    // clang-format off
    static const TDoubleOption doubles[] = {
        {"--period", &TInterferogramSetup::Period},         {"--angle", &TInterferogramSetup::Angle},
        {"--visibility", &TInterferogramSetup::Visibility}, {"--noise", &TInterferogramSetup::Noise},
        {"--bump", &TInterferogramSetup::Bump},             {"--bump-sigma", &TInterferogramSetup::BumpSigma},
        {"--step", &TInterferogramSetup::Step},             {"--drift", &TInterferogramSetup::Drift},
    };
    // clang-format on
    for (const TDoubleOption& option : doubles)
        if (name == option.name) {
            s.*option.field = std::atof(value);
            return true;
        }
    if (name == "--frames")
        s.Frames = std::atoi(value);
    else if (name == "--step-column")
        s.StepColumn = std::atoi(value);
    else if (name == "--seed")
        s.Seed = uint32_t(std::strtoul(value, nullptr, 10));
    else if (name == "--size")
        return std::sscanf(value, "%dx%d", &s.Width, &s.Height) == 2;
    else
        return false;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const std::string output = argv[1];
    TInterferogramSetup setup;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rgb") == 0) {
            setup.Channels = 3;
            continue;
        }
        if (i + 1 >= argc || !Set(setup, argv[i], argv[i + 1]))
            return Usage();
        ++i;
    }
    if (setup.Frames < 1 || setup.Width < 8 || setup.Height < 8 || setup.Width > 8192 || setup.Height > 8192 ||
        !(setup.Period > 0))
        return Usage();
    try {
        const bool still = EndsWith(output, ".bmp") || EndsWith(output, ".png");
        if (still)
            setup.Frames = 1;
        const TExperiment experiment = MakeInterferogram(setup);
        if (still)
            WriteStill(output, experiment);
        else if (EndsWith(output, ".tif") || EndsWith(output, ".tiff"))
            WriteTiffStack(output, experiment);
        else
            WriteVideo(output, "ffv1", experiment);
        WriteTruePhase(output.substr(0, output.rfind('.')) + "-phase.csv", setup);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_interferogram: %s\n", error.what());
        return 1;
    }
    return 0;
}
