// SPDX-License-Identifier: GPL-3.0-or-later
// The frame pipeline of the image window: smoothing, storage, the intensity
// profile and its strip, and the analysis mode's hook.
#include <algorithm>
#include <cstring>

#include "platform/raster/RoundHalfEven.h"
#include "settings/SettingsKeys.h"
#include "video/FrameKernels.h"
#include "video/VideoImageFrm.h"

void TVideoImageForm::HandleFrame(VIDEOHDR* header)
{
    StoreFrame(header);
    if (OnFrame)
        OnFrame(this, this);
}

void TVideoImageForm::StoreFrame(VIDEOHDR* header)
{
    TBitmap& frame = FrameBitmap();
    const int32_t w = frame.Width();
    const int32_t h = frame.Height();
    const int32_t stride = frame.Stride();
    const size_t used = header->dwBytesUsed;

    const bool alongRows = ReadIniBool(kGeneralHorzMA, false);
    const bool overTime = ReadIniBool(kGeneralTimeMA, false);
    Delivered.Keep(*header, frame, alongRows || overTime);
    // The stored frame is the other operand of the average and the target of
    // the smoothing: only the bytes both buffers hold take part. The delivered
    // frame is only read, and the result goes into the stored frame alone, in
    // one sweep over the rows.
    const size_t stored = std::min(used, size_t(frame.ByteCount()));
    SmoothAndStore(header->lpData, frame.Bits(), w, h, stride, stored,
                   alongRows ? ReadIniInt(kGeneralHorzMAPeriod, 1) : -1,
                   overTime ? ReadIniInt(kGeneralTimeMAPeriod, 5) : 1);
    frame.Changed();
    FrameTimeUs = header->dwTimeCaptured;
    ++FrameCount;
    UpdateIntensityProfile();
}

void TVideoImageForm::UpdateIntensityProfile()
{
    if (!ReadIniBool(kGeneralShowIntens, false))
        return;
    const TBitmap& frame = FrameBitmap();
    const int32_t w = frame.Width();
    const int32_t h = frame.Height();
    // The profile is worked out beside the shown one; the strip repaints only
    // when they differ.
    std::vector<double>& fresh = freshProfile_;
    if (w <= 0 || h <= 0)
        fresh = IntensityProfile;  // nothing to measure: the old values stay
    fresh.resize(size_t(std::max(w, 0)));
    if (w > 0 && h > 0) {
        if (ReadIniBool(kGeneralAvgIntensity, false)) {
            MeanIntensity(frame.Bits(), w, h, frame.Stride(), fresh.data());
        } else {
            // The top edge of the selection, kept inside the frame: a selection
            // left below a frame that has since shrunk takes the last row.
            const int32_t row = std::clamp(SelectionRect.Top, 0, h - 1);
            RowIntensity(frame.ScanLine(row), w, fresh.data());
        }
    }
    if (fresh == IntensityProfile)
        return;
    IntensityProfile.swap(fresh);
    PaintBoxBottom->update();
}

void TVideoImageForm::PaintBoxBottomPaint(TPaintBox* sender)
{
    if (IntensityProfile.empty())
        return;
    TCanvas& canvas = sender->Canvas();
    const TRect client{0, 0, sender->width(), sender->height()};
    canvas.Brush.Color = clBlack;
    canvas.FillRect(client);
    canvas.Pen.Color = clWhite;
    const double scale = double(client.Bottom - client.Top) / 255;
    const auto yOf = [&](double v) { return client.Bottom - RoundHalfEven(scale * v); };
    canvas.MoveTo(client.Left, yOf(IntensityProfile[0]));
    for (size_t i = 0; i < IntensityProfile.size(); ++i)
        canvas.LineTo(client.Left + int32_t(i), yOf(IntensityProfile[i]));
}
