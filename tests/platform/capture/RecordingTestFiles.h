// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Recordings made at test time from synthetic experiments, and the frames a
// reader must make of them.
#include "data/SyntheticExperiment.h"

#include <cstdint>
#include <string>
#include <vector>

// A small experiment: 32 x 24, `frames` frames.
TExperiment SmallExperiment(int32_t frames = 6, int32_t channels = 1, int32_t bits = 8);

// Frame `index` of the experiment in the frame layout, 16-bit samples reduced
// by the shift the first frame calls for.
std::vector<uint8_t> ExpectedFrame(const TExperiment& experiment, size_t index);

// Writes the frames as numbered picture files ("frame1.png", ... "frame10.png")
// in `folder` (which exists) in Qt's `format` ("PNG", "BMP", "TIFF").
void WritePictureFolder(const std::string& folder, const char* format, const TExperiment& experiment);
