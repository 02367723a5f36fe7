// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/modes/WalkFeeder.h"

#include <QAction>

// Members are built in declaration order, so dir_ already exists here and the settings file goes
// inside the temporary directory.
TWalkFeeder::TWalkFeeder() : settings_((dir_.path() + "/korvan.ini").toStdString())
{
    QAction* items[4];
    for (QAction*& item : items)
        item = menu_.addAction("item");
    // The form gets no parent and four actions, all from menu_; the actions are handed over in the
    // order they were added.
    form_ = std::make_unique<TVideoImageForm>(nullptr, TVideoMenuItems{items[0], items[1], items[2], items[3]});
}

TWalkFeeder::~TWalkFeeder()
{
    // The mode was made from form_.get(), so it is dropped before the form it was given.
    mode_.reset();
    form_.reset();
}

const TSearchBrown& TWalkFeeder::Track(const TExperiment& experiment, const std::vector<bool>& keep, TRect selection)
{
    // Dropping the previous mode first means frame 0 reaches the form with no tracking mode
    // attached; the new mode then starts on that frame.
    mode_.reset();
    const TExperimentSetup& s = experiment.Setup;
    TBitmap& frame = form_->FrameBitmap();
    if (frame.Width() != s.Width || frame.Height() != s.Height) {
        frame.SetSize(s.Width, s.Height);
        form_->UpdateLayout();
    }
    form_->SelectionRect = selection;
    // Each walk's times go on from the last one's, as one stream would.
    startUs_ = form_->FrameTimeUs + 10 * FrameUs;
    Feed(experiment, 0);
    mode_ = std::make_unique<TSearchBrown>(form_.get());
    for (std::size_t f = 1; f < experiment.Frames.size(); ++f)
        if (keep.empty() || keep[f])
            Feed(experiment, f);
    return *mode_;
}

// The frame in the frame layout: bottom-up rows of blue, green, red.
void TWalkFeeder::Feed(const TExperiment& experiment, std::size_t index)
{
    const TExperimentSetup& s = experiment.Setup;
    const TBitmap& frame = form_->FrameBitmap();
    const std::size_t stride = std::size_t(frame.Stride());
    // Zero-filling gives the bytes past 3 * Width in each row the value 0, as row padding.
    buffer_.assign(stride * std::size_t(s.Height), 0);
    const std::vector<uint16_t>& samples = experiment.Frames[index];
    for (int32_t y = 0; y < s.Height; ++y) {
        // Sample row 0 goes into the last buffer row; for Height 3 it lands at offset 2 * stride.
        uint8_t* row = buffer_.data() + std::size_t(s.Height - 1 - y) * stride;
        for (int32_t x = 0; x < s.Width; ++x) {
            const std::size_t at = (std::size_t(y) * std::size_t(s.Width) + std::size_t(x)) * std::size_t(s.Channels);
            // Samples are interleaved per pixel. With one channel, all three colour bytes take the
            // single sample. The uint8_t cast keeps only the low 8 bits of each 16-bit sample.
            const auto sample = [&](int32_t c) { return uint8_t(samples[at + std::size_t(s.Channels == 3 ? c : 0)]); };
            row[3 * x] = sample(2);
            row[3 * x + 1] = sample(1);
            row[3 * x + 2] = sample(0);
        }
    }
    VIDEOHDR header{};
    header.lpData = buffer_.data();
    header.dwBufferLength = header.dwBytesUsed = uint32_t(buffer_.size());
    // Frame 3 is stamped startUs_ + 120,000 µs. The stamp depends on the index, so frames skipped
    // by keep leave gaps in time.
    header.dwTimeCaptured = startUs_ + index * FrameUs;
    form_->HandleFrame(&header);
}
