// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/SearchBrownUnit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <cstdlib>
#include <functional>
#include <limits>
#include <utility>

#include <QCoreApplication>
#include <QFrame>

#include "modes/Brightness.h"
#include "modes/ColumnPolyline.h"
#include "modes/MeasurementCsv.h"
#include "modes/MeasurementText.h"
#include "modes/ParticleFit.h"
#include "modes/ParticleStart.h"
#include "modes/TrackPlots.h"
#include "platform/raster/TTrackRaster.h"
#include "platform/controls/TImage.h"
#include "platform/raster/RoundHalfEven.h"
#include "platform/raster/TChangeBatch.h"
#include "video/VideoImageFrm.h"

namespace {

constexpr int32_t kHalfWindow = 5;  // the search window is 11 x 11 pixels
constexpr TColor kTrackColor = TColor(255, 0, 0);
constexpr TColor kMsdColor = TColor(0, 128, 0);

int32_t Saturate(int64_t value)
{
    return int32_t(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The squared distance between two track points. Points lie within 32 bits,
// so each square fits in 64 bits unsigned; the sum saturates (it cannot come
// near in practice) so that the chart's scale M + 1 stays finite.
uint64_t SquaredDistance(TPoint a, TPoint b)
{
    const uint64_t dx = uint64_t(std::abs(int64_t(a.x) - b.x));
    const uint64_t dy = uint64_t(std::abs(int64_t(a.y) - b.y));
    const uint64_t sum = dx * dx + dy * dy;
    constexpr uint64_t largest = std::numeric_limits<uint64_t>::max() - 1;
    return sum < dx * dx ? largest : std::min(sum, largest);
}

// 128-bit integers are a GNU extension in ISO C++.
__extension__ typedef unsigned __int128 TWide;

// floor(d * h / scale) for d < scale. While (h + 1) * scale fits in 64 bits
// the quotient is estimated in floating point, where it is exact or one too
// large, and corrected in integers; beyond that it is divided in 128 bits.
class TScaleDown {
public:
    TScaleDown(uint64_t h, uint64_t scale)
        : h_(h), scale_(scale),
          fits_(scale <= std::numeric_limits<uint64_t>::max() / (h + 1) && h * scale < (uint64_t(1) << 53)),
          scaleAsDouble_(double(scale))
    {
    }

    int64_t operator()(uint64_t d) const
    {
        if (!fits_)
            return int64_t(TWide(d) * h_ / scale_);
        const uint64_t product = d * h_;
        uint64_t q = uint64_t(double(product) / scaleAsDouble_);
        if (q * scale_ > product)
            --q;
        return int64_t(q);
    }

private:
    uint64_t h_, scale_;
    bool fits_;
    double scaleAsDouble_;
};

// The chart columns W * i / N + 1 of the points i = 1, 2, ... of N, without
// a division per point.
class TColumns {
public:
    TColumns(int64_t width, size_t count) : width_(width), count_(int64_t(count)) {}
    int32_t Next()
    {
        remainder_ += width_;
        if (remainder_ >= count_) {
            quotient_ += remainder_ / count_;
            remainder_ %= count_;
        }
        return Saturate(quotient_ + 1);
    }

private:
    int64_t width_, count_;
    int64_t quotient_ = 0, remainder_ = 0;
};

// Holds back a bitmap's change notices while it lives (also when an error
// ends the drawing); its watchers still see every change.
class THeldChangeNotices {
public:
    explicit THeldChangeNotices(TBitmap& bitmap) : bitmap_(bitmap), onChange_(std::exchange(bitmap.OnChange, nullptr))
    {
    }
    ~THeldChangeNotices() { bitmap_.OnChange = std::move(onChange_); }
    THeldChangeNotices(const THeldChangeNotices&) = delete;
    THeldChangeNotices& operator=(const THeldChangeNotices&) = delete;

private:
    TBitmap& bitmap_;
    std::function<void()> onChange_;
};

}  // namespace

TSearchBrown::TSearchBrown(TVideoImageForm* Form) : ImageForm(Form), ChartImage(nullptr)
{
    ImageForm->OnFrame = [this](QObject* sender, TVideoImageForm* form) { ProcessFrame(sender, form); };
    try {
        QWidget* panel = ImageForm->PanelRight;
        ChartImage = new TImage(panel);
        ChartImage->setObjectName("ChartImage");
        ChartImage->SetAlign(alClient);
        ChartImage->SetTransparent(true);
        ChartImage->Picture().SetSize(panel->width(), panel->height());
        ChartImage->Picture().WatchTiles(&chartDrawn_);
        ChartImage->show();
        // Paint and layout requests pending now run; user input waits for the
        // event loop, so a click on a mode item cannot free or create mode
        // objects while this one is half built.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        ProcessFrame(nullptr, ImageForm);
    } catch (...) {
        ImageForm->OnFrame = nullptr;
        if (ChartImage != nullptr)
            ChartImage->Picture().UnwatchTiles(&chartDrawn_);
        delete ChartImage;
        throw;
    }
}

TSearchBrown::~TSearchBrown()
{
    ImageForm->OnFrame = nullptr;
    ChartImage->Picture().UnwatchTiles(&chartDrawn_);
    delete ChartImage;
}

void TSearchBrown::ProcessFrame(QObject*, TVideoImageForm* Form)
{
    TRect work;
    Form->GetWorkRect(work);
    const bool first = Track.empty();
    const TPoint p = first ? FindParticleStart(Form->FrameBitmap(), work) : FindDarkestPixel(Form->FrameBitmap(), work);

    Form->SelectionRect = TRect{Saturate(int64_t(p.x) - kHalfWindow), Saturate(int64_t(p.y) - kHalfWindow),
                                Saturate(int64_t(p.x) + kHalfWindow + 1), Saturate(int64_t(p.y) + kHalfWindow + 1)};
    TBitmap& overlay = Form->ImageControl->Picture();
    {
        const TChangeBatch batch(overlay);
        Form->ClearOverlay();
        Track.push_back(p);
        DrawTrajectory(overlay);
    }
    const uint64_t largest = UpdateMsd();
    {
        // The curves cross the whole chart: what they changed is shown again
        // tile by tile, cleared and new, not as boxes around them.
        const THeldChangeNotices held(ChartImage->Picture());
        DrawChart(largest);
    }
    chartShown_.Unite(chartDrawn_);
    ChartImage->ShowChanged(chartShown_);
    chartShown_.Clear();
    Measure(Form, first ? TRect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX} : work, p);
    Measured();
}

// Refines the particle found at `pixel` in the rectangle `searched`, places
// the step in time and adds it to the measurement.
void TSearchBrown::Measure(TVideoImageForm* form, const TRect& searched, TPoint pixel)
{
    const TParticleFit fit = FitParticle(form->FrameBitmap(), pixel.x, pixel.y, kHalfWindow);
    TTrackSample sample;
    sample.X = fit.X;
    sample.Y = fit.Y;
    sample.XError = fit.XError;
    sample.YError = fit.YError;
    sample.Fitted = fit.Fitted;
    const bool inside = fit.X >= searched.Left - 0.5 && fit.X <= searched.Right - 0.5 && fit.Y >= searched.Top - 0.5 &&
        fit.Y <= searched.Bottom - 0.5;
    sample.Lost = !fit.Fitted || !(fit.Contrast >= LossContrast * fit.Noise) || !inside;
    sample.Frame = NextFrame(form, sample.NominalTime);
    measurement_.Add(sample);
}

// The step's place in time, in nominal frame intervals from the first step.
// A frame the form has not shown at an earlier step counts by its capture
// time: the time since the last frame with a capture time, divided by the
// nominal interval and rounded, at least one interval after the step before.
// Otherwise (the picture of the step before, a picture without capture
// time, or a time that went back as a new stream started) the step comes one
// interval after the step before, and is marked nominal.
int64_t TSearchBrown::NextFrame(TVideoImageForm* form, bool& nominal)
{
    const bool fresh = form->FrameCount > 0 && form->FrameCount != lastFrameCount_;
    lastFrameCount_ = form->FrameCount;
    const int64_t timeUs = int64_t(std::min<uint64_t>(form->FrameTimeUs, uint64_t(INT64_MAX / 2)));
    const int64_t next = Track.size() <= 1 ? 0 : lastFrame_ + 1;
    nominal = !fresh || (lastTimeUs_ >= 0 && timeUs <= lastTimeUs_);
    if (nominal) {
        if (fresh) {
            lastTimeUs_ = timeUs;
            lastTimedFrame_ = next;
        }
        lastFrame_ = next;
        return next;
    }
    if (lastTimeUs_ < 0) {
        lastTimeUs_ = timeUs;
        lastTimedFrame_ = next;
        lastFrame_ = next;
        return next;
    }
    const double elapsedUs = double(timeUs - lastTimeUs_);
    double intervalUs = capGetFrameInterval(form->CaptureWnd) * 1e6;
    if (!(intervalUs > 0)) {
        if (!(firstTimeStepUs_ > 0))
            firstTimeStepUs_ = elapsedUs;
        intervalUs = firstTimeStepUs_;
    }
    const double steps = std::min(std::round(elapsedUs / intervalUs), 1e12);
    lastFrame_ = std::max(next, lastTimedFrame_ + int64_t(steps));
    lastTimeUs_ = timeUs;
    lastTimedFrame_ = lastFrame_;
    return lastFrame_;
}

std::string TSearchBrown::MeasurementText(const TCalibration& calibration) const
{
    return TrackingText(measurement_, calibration, QLocale());
}

std::vector<std::string> TSearchBrown::ExportSuffixes() const
{
    return {"-track.csv", "-msd.csv", "-msd.png", "-msd.svg", "-msd.pdf", "-r2.png", "-r2.svg", "-r2.pdf"};
}

std::vector<TExportFile> TSearchBrown::ExportFiles(const TCalibration& calibration) const
{
    const TPlot msd = MsdPlot(measurement_, calibration);
    const TPlot displacement = DisplacementPlot(measurement_, calibration);
    return {{"-track.csv", TrackCsv(Track, measurement_.Samples(), calibration)},
            {"-msd.csv", MsdCsv(measurement_, calibration)},
            {"-msd.png", msd.Png()},
            {"-msd.svg", msd.Svg()},
            {"-msd.pdf", msd.Pdf()},
            {"-r2.png", displacement.Png()},
            {"-r2.svg", displacement.Svg()},
            {"-r2.pdf", displacement.Pdf()}};
}

// The trajectory from the starting point through every track point, and a
// diagonal cross of 5 x 5 pixels on the newest one.
void TSearchBrown::DrawTrajectory(TBitmap& overlay)
{
    TCanvas& canvas = overlay.Canvas();
    canvas.Pen.Color = kTrackColor;
    canvas.Pen.Width = 1;
    trackRaster_.Paint(overlay, Track, kTrackColor);

    const int64_t x = Track.back().x;
    const int64_t y = Track.back().y;
    canvas.MoveTo(Saturate(x - 2), Saturate(y - 2));
    canvas.LineTo(Saturate(x + 3), Saturate(y + 3));
    canvas.MoveTo(Saturate(x + 2), Saturate(y - 2));
    canvas.LineTo(Saturate(x - 3), Saturate(y + 3));
}

// The measurements of the step just taken: the squared displacement of every
// track point from the start, and the mean squared displacement by lag. Each
// step adds one pair per lag, the newest point with the one i steps before it,
// and folds it into that lag's running mean. Returns the largest squared
// displacement from the start, at least 1. One pass does both, as the track
// is long and the chart is drawn at camera rate.
uint64_t TSearchBrown::UpdateMsd()
{
    const size_t n = Track.size();
    const TPoint start = Track.front();
    SqDispFromStart.resize(n);
    squares_.resize(n);
    MsdByLag.resize(n);
    SqDispFromStart[0] = 0;
    squares_[0] = 0;
    const size_t last = n - 1;
    MsdByLag[last] = 0;
    const TPoint newest = Track[last];
    uint64_t largest = 1;
    for (size_t i = 1; i <= last; ++i) {
        const uint64_t d = SquaredDistance(Track[i], start);
        squares_[i] = d;
        SqDispFromStart[i] = double(d);
        largest = std::max(largest, d);

        const TPoint earlier = Track[last - i];
        const double dx = double(int64_t(newest.x) - earlier.x);
        const double dy = double(int64_t(newest.y) - earlier.y);
        const double pairs = double(last - i);
        MsdByLag[i] = (pairs * MsdByLag[i] + dx * dx + dy * dy) / (pairs + 1);
    }
    return largest;
}

// After a fill every pixel of the chart has the brush colour, and all drawing
// since marked its tiles in chartDrawn_: while the rectangle and the colour
// stay, filling those tiles leaves the chart as filling all of it would, at
// the cost of the curves rather than of the whole chart.
void TSearchBrown::ClearChart(const TRect& all)
{
    TBitmap& chart = ChartImage->Picture();
    TCanvas& canvas = chart.Canvas();
    const bool plainFill = canvas.Brush.Style == bsSolid && !canvas.Brush.Color.IsSystem();
    const TRect bitmap{0, 0, chart.Width(), chart.Height()};
    if (plainFill && chartCleared_ == all && clearedColor_ == canvas.Brush.Color && clearedBitmap_ == bitmap) {
        chartDrawn_.GetRects(chartRects_);
        for (const TRect& area : chartRects_)
            canvas.FillRect(TRect{std::max(area.Left, all.Left), std::max(area.Top, all.Top),
                                  std::min(area.Right, all.Right), std::min(area.Bottom, all.Bottom)});
    } else {
        canvas.FillRect(all);
    }
    chartCleared_ = plainFill ? std::optional<TRect>(all) : std::nullopt;
    clearedColor_ = canvas.Brush.Color;
    clearedBitmap_ = bitmap;
    // A new size shows the whole chart again anyway.
    if (chartShown_.Width() != chartDrawn_.Width() || chartShown_.Height() != chartDrawn_.Height())
        chartShown_.Resize(chartDrawn_.Width(), chartDrawn_.Height());
    chartShown_.Unite(chartDrawn_);
    chartDrawn_.Clear();
}

// The chart: the time axis, the label (dR)^2(t), the squared displacement
// from the start against time in red and the mean squared displacement against
// the lag in green, both on one vertical scale where the chart's height stands
// for the largest squared displacement from the start plus one. Point i of N
// lies at column W * i / N + 1. `largest` is the largest squared displacement
// from the start, at least 1 (UpdateMsd).
void TSearchBrown::DrawChart(uint64_t largest)
{
    TCanvas& canvas = ChartImage->Canvas();
    const int64_t w = ChartImage->width();
    const int64_t h = ChartImage->height();
    const int32_t bottom = Saturate(h - 1);
    ClearChart(TRect{0, 0, Saturate(w), Saturate(h)});
    canvas.Pen.Color = clBlack;
    canvas.Pen.Width = 1;

    const size_t n = Track.size();
    const uint64_t scale = largest + 1;
    const TScaleDown scaleDown(uint64_t(h), scale);

    canvas.MoveTo(1, bottom);
    canvas.LineTo(Saturate(w - 1), bottom);

    canvas.TextOut(5, 10, "(");
    canvas.Font.Name = "Symbol";
    canvas.TextOut(10, 10, "D");
    canvas.Font.Name = "MS Sans Serif";
    canvas.TextOut(18, 10, "R)");
    canvas.Font.SetHeight(6);
    canvas.TextOut(30, 5, "2");
    canvas.Font.SetSize(8);
    canvas.TextOut(40, 10, "(t)");

    const int32_t lastColumn = Saturate(w * int64_t(n - 1) / int64_t(n) + 1);
    canvas.Pen.Color = kTrackColor;
    {
        TColumnPolyline curve(canvas, 1, bottom, lastColumn);
        TColumns columns(w, n);
        for (size_t i = 1; i < n; ++i)
            curve.LineTo(columns.Next(), Saturate(h - 1 - scaleDown(squares_[i])));
    }

    canvas.Pen.Color = kMsdColor;
    const double height = double(h);
    const double dScale = double(scale);
    TColumnPolyline curve(canvas, 1, bottom, lastColumn);
    TColumns columns(w, n);
    for (size_t i = 1; i < n; ++i)
        curve.LineTo(columns.Next(), Saturate(h - 1 - int64_t(RoundHalfEven(height * MsdByLag[i] / dScale))));
}
