// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a synthetic experiment: a dark Gaussian particle on a fringe background
// with noise, doing a two-dimensional random walk of known diffusion coefficient
// with a fixed seed, as a multi-page TIFF file (.tif, .tiff) or an FFV1 video
// (any other name: .mkv, .avi, ...), and the true positions in a CSV file beside
// it (the same name ending in .csv).
//
//   make_recording <output> [--frames N] [--size WxH] [--diffusion D] [--sigma S]
//                  [--darkness K] [--noise N] [--seed S] [--bits 8|16] [--rgb]
#include "data/SyntheticExperiment.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: make_recording <output.tif|output.mkv|...> [--frames N] [--size WxH]\n"
                 "       [--diffusion D (px^2/frame)] [--sigma S (px)] [--darkness K (0..1)]\n"
                 "       [--noise N] [--seed S] [--bits 8|16] [--rgb]\n");
    return 2;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const std::string output = argv[1];
    TExperimentSetup setup;
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--rgb") {
            setup.Channels = 3;
            continue;
        }
        if (i + 1 >= argc)
            return Usage();
        const char* value = argv[++i];
        if (option == "--frames")
            setup.Frames = std::atoi(value);
        else if (option == "--size" && std::sscanf(value, "%dx%d", &setup.Width, &setup.Height) == 2)
            ;
        else if (option == "--diffusion")
            setup.Diffusion = std::atof(value);
        else if (option == "--sigma")
            setup.ParticleSigma = std::atof(value);
        else if (option == "--darkness")
            setup.Darkness = std::atof(value);
        else if (option == "--noise")
            setup.Noise = std::atof(value);
        else if (option == "--seed")
            setup.Seed = uint32_t(std::strtoul(value, nullptr, 10));
        else if (option == "--bits")
            setup.Bits = std::atoi(value);
        else
            return Usage();
    }
    if (setup.Frames < 1 || setup.Width < 24 || setup.Height < 24 || (setup.Bits != 8 && setup.Bits != 16))
        return Usage();
    try {
        const TExperiment experiment = MakeExperiment(setup);
        if (EndsWith(output, ".tif") || EndsWith(output, ".tiff"))
            WriteTiffStack(output, experiment);
        else
            WriteVideo(output, "ffv1", experiment);
        WritePositions(output.substr(0, output.rfind('.')) + ".csv", experiment);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_recording: %s\n", error.what());
        return 1;
    }
    return 0;
}
