#include "modes/SearchKlinUnit.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "modes/FringeSearch.h"
#include "modes/MeasurementCsv.h"
#include "modes/MeasurementText.h"
#include "modes/Tools.h"
#include "platform/raster/RoundHalfEven.h"
#include "platform/raster/TChangeBatch.h"
#include "video/VideoImageFrm.h"

namespace {

constexpr TColor kCurveColor{0, 128, 0};
constexpr int32_t kCurveWidth = 2;

// v + d, held inside the 32-bit range (only marks far outside any bitmap reach it).
int32_t Offset(int32_t v, int32_t d)
{
    return int32_t(std::clamp<int64_t>(int64_t(v) + d, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

// A red cross of two diagonal strokes of four pixels each, centred on (x, y).
void DrawCross(TCanvas& canvas, TPoint p)
{
    canvas.MoveTo(Offset(p.x, -2), Offset(p.y, -2));
    canvas.LineTo(Offset(p.x, 2), Offset(p.y, 2));
    canvas.MoveTo(Offset(p.x, 2), Offset(p.y, -2));
    canvas.LineTo(Offset(p.x, -2), Offset(p.y, 2));
}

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

    const TChangeBatch batch(Form->ImageControl->Picture());
    TCanvas& canvas = Form->ImageControl->Canvas();
    canvas.Pen = TPen{clRed, 1, psSolid};
    for (const TPoint p : points_)
        DrawCross(canvas, p);
    fit_ = THyperbolaFit{};
    fit_.Points = points_.size();
    fit_.Asymptote = work.Right;
    if (points_.size() >= 2)
        DrawCurve(canvas, work.Right);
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
    return {"-points.csv"};
}

std::vector<TExportFile> TSearchKlin::ExportFiles(const TCalibration&) const
{
    if (points_.empty())
        return {};
    return {{"-points.csv", HyperbolaCsv(points_, fit_)}};
}

// The least-squares hyperbola through the points, as a line through each of
// them in turn at its fitted row.
void TSearchKlin::DrawCurve(TCanvas& canvas, int32_t right)
{
    u_.clear();
    y_.clear();
    for (const TPoint p : points_) {
        u_.push_back(1.0 / (double(p.x) - double(right)));
        y_.push_back(double(p.y));
    }
    double intercept = 0, slope = 0;
    LinearRegression(u_, y_, intercept, slope);
    fit_ = HyperbolaFitFigures(u_, y_, slope, intercept, right);

    canvas.Pen = TPen{kCurveColor, kCurveWidth, psSolid};
    const auto fitted = [&](size_t k) { return RoundHalfEven(slope * u_[k] + intercept); };
    // The first line has no length: it starts where it ends.
    canvas.MoveTo(points_[0].x, fitted(0));
    for (size_t k = 0; k < points_.size(); ++k)
        canvas.LineTo(points_[k].x, fitted(k));
}
