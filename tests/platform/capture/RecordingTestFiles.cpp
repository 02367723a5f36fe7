// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordingTestFiles.h"

#include "platform/capture/FrameLayout.h"
#include "platform/capture/recording/FrameConversion.h"

#include <QImage>

#include <algorithm>
#include <stdexcept>

// Fixes the size at 32 x 24 so that only the frame count, channel count and bit depth differ
// between tests; the other setup fields take their defaults from TExperimentSetup.
TExperiment SmallExperiment(int32_t frames, int32_t channels, int32_t bits)
{
    TExperimentSetup setup;
    setup.Width = 32;
    setup.Height = 24;
    setup.Frames = frames;
    setup.Channels = channels;
    setup.Bits = bits;
    setup.Diffusion = 1;
    return MakeExperiment(setup);
}

std::vector<uint8_t> ExpectedFrame(const TExperiment& experiment, size_t index)
{
    const TExperimentSetup& s = experiment.Setup;
    const auto& first = experiment.Frames.front();
    // The shift comes from the largest sample of the first frame alone and is applied to every
    // frame, so a later frame with brighter samples clips at 255. For example, a first-frame
    // maximum of 4095 gives a shift of 4, and 4095 >> 4 is 255.
    const int32_t shift = s.Bits == 16 ? ShiftFor16Bit(*std::max_element(first.begin(), first.end())) : 0;
    const TFrameSize size{s.Width, s.Height};
    // Starts zero-filled, so any padding bytes at the end of each row stay zero, as the reader is
    // expected to leave them.
    std::vector<uint8_t> frame(FrameBytes(size), 0);
    const auto& samples = experiment.Frames.at(index);
    for (int32_t y = 0; y < s.Height; ++y) {
        // Rows are stored bottom-up: source row 0 goes to the last row of the frame, and row y
        // starts at (Height - 1 - y) strides.
        uint8_t* out = frame.data() + size_t(s.Height - 1 - y) * FrameStride(s.Width);
        for (int32_t x = 0; x < s.Width; ++x) {
            const size_t at = (size_t(y) * s.Width + x) * s.Channels;
            for (int c = 0; c < 3; ++c) {
                // A grey sample fills all three bytes of the pixel. With three channels, the
                // output bytes take the sample's channels in reverse order (2, 1, 0).
                const uint16_t v = samples[at + (s.Channels == 1 ? 0 : 2 - c)];
                out[3 * x + c] = uint8_t(std::min(v >> shift, 255));
            }
        }
    }
    return frame;
}

void WritePictureFolder(const std::string& folder, const char* format, const TExperiment& experiment)
{
    const TExperimentSetup& s = experiment.Setup;
    for (size_t f = 0; f < experiment.Frames.size(); ++f) {
        QImage image(s.Width, s.Height, s.Channels == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
        // Each frame is written through scanLine row by row because QImage rows may be padded;
        // Width * Channels bytes per row are copied from the samples.
        for (int32_t y = 0; y < s.Height; ++y)
            for (int32_t x = 0; x < s.Width * s.Channels; ++x)
                image.scanLine(y)[x] = uint8_t(experiment.Frames[f][size_t(y) * s.Width * s.Channels + x]);
        // Files are numbered from 1, and the extension is the lower-cased format, e.g.
        // "frame1.png".
        const QString name =
            QString::fromStdString(folder) + "/frame" + QString::number(f + 1) + "." + QString(format).toLower();
        if (!image.save(name, format))
            throw std::runtime_error("cannot write " + name.toStdString());
    }
}
