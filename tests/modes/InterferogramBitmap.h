// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>

#include "data/SyntheticInterferogram.h"
#include "platform/raster/TBitmap.h"

// Frame `index` of a synthetic interferogram (8 bits) as a frame bitmap.
inline void InterferogramBitmap(const TExperiment& experiment, size_t index, TBitmap& bitmap)
{
    const TExperimentSetup& s = experiment.Setup;
    // The bitmap takes the size the setup gives.
    bitmap.SetSize(s.Width, s.Height);
    // at() throws std::out_of_range for an index past the frames.
    const std::vector<uint16_t>& frame = experiment.Frames.at(index);
    size_t i = 0;
    for (int32_t y = 0; y < s.Height; ++y) {
        uint8_t* pixel = bitmap.ScanLine(y);
        for (int32_t x = 0; x < s.Width; ++x, pixel += 3, i += size_t(s.Channels)) {
            // Three channels are read as red, green, blue in that order; any other count uses one
            // sample for all three, giving grey.
            const size_t red = i, green = s.Channels == 3 ? i + 1 : i, blue = s.Channels == 3 ? i + 2 : i;
            // Bitmap bytes go blue, green, red; the cast keeps only the sample's low 8 bits.
            pixel[0] = uint8_t(frame[blue]);
            pixel[1] = uint8_t(frame[green]);
            pixel[2] = uint8_t(frame[red]);
        }
    }
}
