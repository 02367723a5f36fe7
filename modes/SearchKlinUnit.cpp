// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/SearchKlinUnit.h"

#include <algorithm>
#include <cstdint>

#include "modes/FringeSearch.h"
#include "modes/MeasurementCsv.h"
#include "modes/MeasurementText.h"
#include "modes/Tools.h"
#include "modes/TrackPlots.h"
#include "platform/raster/RoundHalfEven.h"
#include "platform/raster/TChangeBatch.h"
#include "video/VideoImageFrm.h"

namespace {

// Each frame runs one stateless step: ProcessFrame finds fringe points in the work rectangle,
// marks them with red crosses and, given two or more, has DrawCurve fit the hyperbola in u = 1/(x
// − R) and draw it green. The points and fit of that last step stay in points_ and fit_ for the
// text and the exports until the next step replaces them.
constexpr TColor kCurveColor{0, 128, 0};
constexpr int32_t kCrossArm = 2;  // a cross's strokes reach this far from its point
constexpr int32_t kCurveWidth = 2;  // pixels

}  // namespace

TSearchKlin::TSearchKlin(TVideoImageForm* Form) : ImageForm(Form)
{
    ImageForm->OnFrame = [this](QObject* sender, TVideoImageForm* form) { ProcessFrame(sender, form); };
}

TSearchKlin::~TSearchKlin()
{
    ImageForm->OnFrame = nullptr;
}

void TSearchKlin::ProcessFrame(QObject* /*Sender*/, TVideoImageForm* Form)
{
    Form->ClearOverlay();
    TRect work;
    Form->GetWorkRect(work);
    FindFringePoints(Form->FrameBitmap(), work, points_);

    TBitmap& overlay = Form->ImageControl->Picture();
    // The batch lives to the end of the step, so it covers both the crosses and the curve.
    const TChangeBatch batch(overlay);
    overlay.Canvas().Pen = TPen{clRed, 1, psSolid};
    overlay.Canvas().Crosses(points_, kCrossArm);
    // Reset every step, so no fit from an earlier frame survives one with fewer than two points.
    fit_ = THyperbolaFit{};
    fit_.Points = points_.size();
    fit_.Asymptote = work.Right;
    // A regression needs at least two points.
    if (points_.size() >= 2)
        DrawCurve(overlay, work.Right);
    // Set even when nothing was found, so the text appears from the first step on.
    stepped_ = true;
    Measured();
}

std::string TSearchKlin::MeasurementText(const TCalibration&) const
{
    return stepped_ ? HyperbolaText(fit_, QLocale()) : std::string();
}

std::vector<std::string> TSearchKlin::ExportSuffixes() const
{
    if (points_.empty())
        return {};
    return {"-points.csv", "-points.png", "-points.svg", "-points.pdf"};
}

std::vector<TExportFile> TSearchKlin::ExportFiles(const TCalibration&) const
{
    if (points_.empty())
        return {};
    const TPlot plot = HyperbolaPlot(points_, fit_);
    return {{"-points.csv", HyperbolaCsv(points_, fit_)},
            {"-points.png", plot.Png()},
            {"-points.svg", plot.Svg()},
            {"-points.pdf", plot.Pdf()}};
}

// The least-squares hyperbola through the points, as a line through each of
// them in turn at its fitted row.
void TSearchKlin::DrawCurve(TBitmap& overlay, int32_t right)
{
    const size_t n = points_.size();
    u_.resize(n);
    y_.resize(n);
    for (size_t k = 0; k < n; ++k) {
        // Example: x = 50 and R = 100 give u = 1/(50 − 100) = −0.02; in u the hyperbola becomes
        // the straight line y = slope·u + intercept.
        u_[k] = 1.0 / (double(points_[k].x) - double(right));
        y_[k] = double(points_[k].y);
    }
    double intercept = 0, slope = 0;
    LinearRegression(u_, y_, intercept, slope);
    fit_ = HyperbolaFitFigures(u_, y_, slope, intercept, right);

    curve_.resize(n);
    for (size_t k = 0; k < n; ++k)
        curve_[k] = TPoint{points_[k].x, RoundHalfEven(slope * u_[k] + intercept)};
    overlay.Canvas().Pen = TPen{kCurveColor, kCurveWidth, psSolid};
    overlay.Canvas().Polyline(curve_);
}
