// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/TrackPlots.h"

#include <algorithm>
#include <cmath>

#include <QLocale>
#include <QString>

#include "modes/MeasurementText.h"

namespace {

struct TUnits {
    double Length2 = 1;  // squared micrometres per squared pixel, or 1
    double Time = 1;  // seconds per frame, or 1
    const char* LengthName = "пкс²";
    const char* TimeName = "кадры";
};

TUnits UnitsOf(const TCalibration& calibration)
{
    TUnits units;
    if (calibration.IsSet) {
        units.Length2 = calibration.MicronsPerPixel * calibration.MicronsPerPixel;
        units.Time = calibration.FrameInterval;
        units.LengthName = "мкм²";
        units.TimeName = "с";
    }
    return units;
}

std::string Value(double value, double error, const TCalibration& calibration)
{
    const TDiffusionValue v = DiffusionInUnits(value, error, calibration);
    return (QLocale::c().toString(v.D, 'g', 3) + " ± " + QLocale::c().toString(v.Error, 'g', 2) + " " + v.Unit)
        .toStdString();
}

}  // namespace

TPlot MsdPlot(const TTrackMeasurement& measurement, const TCalibration& calibration)
{
    const TUnits units = UnitsOf(calibration);
    const TDiffusionMle& mle = measurement.ExactMle();
    const TDiffusionFit& fit = measurement.MsdFit();
    const std::vector<double>& msd = measurement.MsdByFrameLag();
    const std::vector<std::size_t>& pairs = measurement.PairsByFrameLag();
    const std::size_t shown = std::min(msd.size(), std::max<std::size_t>(4 * fit.Lags + 1, 21));

    TPlot plot;
    plot.Title = "Средний квадрат смещения";
    plot.XLabel = std::string("Время задержки, ") + units.TimeName;
    plot.YLabel = std::string("MSD, ") + units.LengthName;
    TPlot::TSeries points{"MSD (± 1 ст. откл.)", QColor(0, 128, 0), false, {}, {}, {}};
    for (std::size_t n = 1; n < shown; ++n) {
        if (pairs[n] == 0)
            continue;
        points.X.push_back(double(n) * units.Time);
        points.Y.push_back(msd[n] * units.Length2);
        const double variance = MsdLagVariance(n, measurement.Lags(), 2 * mle.D, mle.NoiseVariance);
        points.YError.push_back(std::sqrt(variance) * units.Length2);
    }
    plot.Series.push_back(points);
    const double end = double(shown > 1 ? shown - 1 : 1);
    if (fit.Lags > 0)
        plot.Series.push_back({"МНК по лагам 1.." + std::to_string(fit.Lags) +
                                   ": D = " + Value(fit.Slope / 4, fit.SlopeError / 4, calibration),
                               QColor(0, 0, 200),
                               true,
                               {0, end * units.Time},
                               {fit.Intercept * units.Length2, (fit.Intercept + fit.Slope * end) * units.Length2},
                               {}});
    if (mle.Points > 0)
        plot.Series.push_back(
            {"Максимум правдоподобия: D = " + Value(mle.D, mle.DError, calibration),
             QColor(200, 0, 0),
             true,
             {0, end * units.Time},
             {4 * mle.NoiseVariance * units.Length2, (4 * mle.NoiseVariance + 4 * mle.D * end) * units.Length2},
             {}});
    return plot;
}

TPlot DisplacementPlot(const TTrackMeasurement& measurement, const TCalibration& calibration)
{
    const TUnits units = UnitsOf(calibration);
    TPlot plot;
    plot.Title = "Квадрат смещения от начальной точки";
    plot.XLabel = std::string("Время, ") + units.TimeName;
    plot.YLabel = std::string("(ΔR)², ") + units.LengthName;
    TPlot::TSeries series{"(ΔR)²(t)", QColor(200, 0, 0), true, {}, {}, {}};
    const TTrackSample* origin = nullptr;
    for (const TTrackSample& s : measurement.Samples()) {
        if (s.Lost)
            continue;
        if (origin == nullptr)
            origin = &s;
        const double dx = s.X - origin->X, dy = s.Y - origin->Y;
        series.X.push_back(double(s.Frame - origin->Frame) * units.Time);
        series.Y.push_back((dx * dx + dy * dy) * units.Length2);
    }
    plot.Series.push_back(series);
    return plot;
}

TPlot HyperbolaPlot(std::span<const TPoint> points, const THyperbolaFit& fit)
{
    TPlot plot;
    plot.Title = "Гипербола y = a / (x − R) + b";
    plot.XLabel = "x, пкс";
    plot.YLabel = "y, пкс";
    TPlot::TSeries found{"Точки", QColor(0, 0, 0), false, {}, {}, {}};
    double low = INFINITY, high = -INFINITY;
    for (const TPoint p : points) {
        found.X.push_back(p.x);
        found.Y.push_back(p.y);
        low = std::min(low, double(p.x));
        high = std::max(high, double(p.x));
    }
    plot.Series.push_back(found);
    if (points.size() >= 2 && low <= high) {
        TPlot::TSeries curve{"Подгонка: a = " + QLocale::c().toString(fit.A, 'g', 4).toStdString() +
                                 " пкс², b = " + QLocale::c().toString(fit.B, 'g', 4).toStdString() + " пкс",
                             QColor(200, 0, 0),
                             true,
                             {},
                             {},
                             {}};
        constexpr int kSteps = 200;
        for (int i = 0; i <= kSteps; ++i) {
            const double x = low + (high - low) * i / kSteps;
            if (std::abs(x - fit.Asymptote) < 0.5)
                continue;
            curve.X.push_back(x);
            curve.Y.push_back(fit.A / (x - fit.Asymptote) + fit.B);
        }
        plot.Series.push_back(curve);
    }
    return plot;
}
