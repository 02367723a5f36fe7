// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Synthetic experiments: a dark Gaussian particle on a fringe background with
// noise, doing a two-dimensional random walk of known diffusion coefficient,
// and the writers that store them as a multi-page TIFF file or a video.
#include <cstdint>
#include <string>
#include <vector>

struct TExperimentSetup {
    int32_t Width = 192;
    int32_t Height = 144;
    int32_t Frames = 250;
    double Diffusion = 0.5;  // D in pixels squared per frame: each axis steps with variance 2 D
    double ParticleSigma = 2.5;  // the particle's Gaussian radius in pixels
    double Darkness = 0.8;  // the part of the brightness the particle takes at its centre
    double Noise = 1.0;  // standard deviation of the pixel noise, in 8-bit steps
    double FringePeriod = 40;  // pixels between fringes
    uint32_t Seed = 1;
    int32_t Channels = 1;  // 1: grey; 3: RGB (red full, green and blue dimmer)
    int32_t Bits = 8;  // 8, or 16 (the 8-bit scale times 16 plus noise, as a 12-bit camera gives)
};

struct TExperiment {
    TExperimentSetup Setup;
    // Samples of each frame, rows top first, channels red, green, blue.
    std::vector<std::vector<uint16_t>> Frames;
    // The particle's true centre in each frame, image coordinates (x right, y down).
    std::vector<double> X, Y;
};

TExperiment MakeExperiment(const TExperimentSetup& setup);

// Each writer throws std::runtime_error when the file cannot be written.
void WriteTiffStack(const std::string& path, const TExperiment& experiment);
// The container follows the file name (.avi, .mkv, .mov, .mp4, ...); codec
// "ffv1", "rawvideo", "mjpeg", ... frames at 25 per second. The frames are
// stored in `pixelFormat` (FFmpeg's name: "yuv420p", "nv12", ...), or when it
// is empty in the experiment's own format where the codec takes it; a key
// frame every `keyFrameEvery` frames, the others depending on the ones before.
void WriteVideo(const std::string& path, const std::string& codec, const TExperiment& experiment,
                const std::string& pixelFormat = {}, int keyFrameEvery = 1);
// "frame,x,y" and one line per frame, frame 1 first.
void WritePositions(const std::string& path, const TExperiment& experiment);
