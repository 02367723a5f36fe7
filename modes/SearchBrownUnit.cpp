// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/SearchBrownUnit.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <cstdlib>
#include <limits>
#include <utility>

#include <QCoreApplication>
#include <QFrame>

#include "modes/Brightness.h"
#include "modes/ColumnPolyline.h"
#include "modes/MeasurementCsv.h"
#include "modes/MeasurementText.h"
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

// The darkest pixel of `rect`, columns left to right and each column top to
// bottom; of equally dark pixels the first in that order wins. A rectangle
// without pixels gives its top-left corner.
TPoint FindDarkest(const TBitmap& frame, const TRect& rect)
{
    int32_t best = 1024;
    TPoint found{rect.Left, rect.Top};
    for (int64_t x = rect.Left; x < rect.Right; ++x) {
        for (int64_t y = rect.Top; y < rect.Bottom; ++y) {
            const int32_t s = Brightness(frame, int32_t(x), int32_t(y));
            if (s < best) {
                best = s;
                found = TPoint{int32_t(x), int32_t(y)};
            }
        }
    }
    return found;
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
        ChartImage->Picture().Watch(&chartDrawn_);
        ChartImage->show();
        // Paint and layout requests pending now run; user input waits for the
        // event loop, so a click on a mode item cannot free or create mode
        // objects while this one is half built.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        ProcessFrame(nullptr, ImageForm);
    } catch (...) {
        ImageForm->OnFrame = nullptr;
        if (ChartImage != nullptr)
            ChartImage->Picture().Unwatch(&chartDrawn_);
        delete ChartImage;
        throw;
    }
}

TSearchBrown::~TSearchBrown()
{
    ImageForm->OnFrame = nullptr;
    ChartImage->Picture().Unwatch(&chartDrawn_);
    delete ChartImage;
}

void TSearchBrown::ProcessFrame(QObject*, TVideoImageForm* Form)
{
    TRect work;
    Form->GetWorkRect(work);
    const TPoint p = FindDarkest(Form->FrameBitmap(), work);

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
        // The curves span the chart: their change is told as a few rectangles
        // along them, not as the box around the whole chart.
        const TChangeBatch batch(ChartImage->Picture(), TChangedArea::MaxRects);
        DrawChart(largest);
    }
    diffusion_ = FitDiffusion(MsdByLag);
    Measured();
}

std::string TSearchBrown::MeasurementText(const TCalibration& calibration) const
{
    return DiffusionText(diffusion_, Track.size(), calibration, QLocale());
}

std::vector<std::string> TSearchBrown::ExportSuffixes() const
{
    return {"-track.csv", "-msd.csv", "-chart.png"};
}

std::vector<TExportFile> TSearchBrown::ExportFiles(const TCalibration& calibration) const
{
    return {{"-track.csv", TrackCsv(Track, calibration)},
            {"-msd.csv", MsdCsv(MsdByLag, diffusion_, calibration)},
            {"-chart.png", BitmapPng(ChartImage->Picture())}};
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
// since is in chartDrawn_: while the rectangle and the colour stay, filling what
// was drawn leaves the chart as filling all of it would, at the cost of the
// curves rather than of the whole chart.
void TSearchBrown::ClearChart(const TRect& all)
{
    TBitmap& chart = ChartImage->Picture();
    TCanvas& canvas = chart.Canvas();
    const bool plainFill = canvas.Brush.Style == bsSolid && !canvas.Brush.Color.IsSystem();
    const TRect bitmap{0, 0, chart.Width(), chart.Height()};
    if (plainFill && chartCleared_ == all && clearedColor_ == canvas.Brush.Color && clearedBitmap_ == bitmap) {
        std::array<TRect, TChangedArea::MaxRects> drawn;
        const auto end = std::copy(chartDrawn_.Rects().begin(), chartDrawn_.Rects().end(), drawn.begin());
        for (const TRect& area : std::span(drawn.begin(), end))
            canvas.FillRect(TRect{std::max(area.Left, all.Left), std::max(area.Top, all.Top),
                                  std::min(area.Right, all.Right), std::min(area.Bottom, all.Bottom)});
    } else {
        canvas.FillRect(all);
    }
    chartCleared_ = plainFill ? std::optional<TRect>(all) : std::nullopt;
    clearedColor_ = canvas.Brush.Color;
    clearedBitmap_ = bitmap;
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
