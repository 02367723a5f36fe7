// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/MeasurementText.h"

#include <algorithm>
#include <cmath>

#include "modes/StudentT.h"

namespace {

// The decimals that give `error` two significant digits; -1 for an error that
// is zero, not finite or only rounding noise against the value, whose value
// then shows four significant digits.
int DecimalsFor(double value, double error)
{
    if (!(error > 1e-12 * std::max(1.0, std::abs(value))) || !std::isfinite(error))
        return -1;
    return std::clamp(1 - int(std::floor(std::log10(error))), 0, 12);
}

QString Number(double value, int decimals, const QLocale& locale)
{
    if (decimals < 0)
        return locale.toString(value, 'g', 4);
    return locale.toString(value, 'f', decimals);
}

// "value ± error", both rounded where the error ends.
QString WithError(double value, double error, const QLocale& locale)
{
    const int decimals = DecimalsFor(value, error);
    return Number(value, decimals, locale) + " ± " + (decimals < 0 ? QString("0") : Number(error, decimals, locale));
}

// The locale's separators, without grouping: a line of several figures with
// spaces is easier to read when no number holds one.
QLocale Ungrouped(QLocale locale)
{
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale;
}

}  // namespace

TDiffusionValue DiffusionInUnits(const TDiffusionFit& fit, const TCalibration& calibration)
{
    return DiffusionInUnits(fit.Slope / 4, fit.SlopeError / 4, calibration);
}

TDiffusionValue DiffusionInUnits(double d, double error, const TCalibration& calibration)
{
    TDiffusionValue value;
    double scale = 1;
    if (calibration.IsSet) {
        scale = calibration.MicronsPerPixel * calibration.MicronsPerPixel / calibration.FrameInterval;
        value.Unit = "мкм²/с";
        value.AsciiUnit = "um^2/s";
    } else {
        value.Unit = "пкс²/кадр";
        value.AsciiUnit = "px^2/frame";
    }
    value.D = d * scale;
    value.Error = error * scale;
    return value;
}

std::string DiffusionText(const TDiffusionFit& fit, std::size_t points, const TCalibration& calibration,
                          const QLocale& userLocale)
{
    const QLocale locale = Ungrouped(userLocale);
    const QString count = "(N = " + locale.toString(qulonglong(points)) + ")";
    if (fit.Lags == 0)
        return ("D = — " + count).toStdString();
    const TDiffusionValue value = DiffusionInUnits(fit, calibration);
    return ("D = " + WithError(value.D, value.Error, locale) + " " + value.Unit + " " + count).toStdString();
}

std::string HyperbolaText(const THyperbolaFit& fit, const QLocale& userLocale)
{
    const QLocale locale = Ungrouped(userLocale);
    if (fit.Points == 0)
        return "Гипербола: точки не найдены";
    if (fit.Points == 1)
        return "Гипербола: одна точка";
    QString text;
    if (fit.HasErrors)
        text = "a = " + WithError(fit.A, fit.AError, locale) + " пкс², b = " + WithError(fit.B, fit.BError, locale) +
            " пкс, СКО = " + locale.toString(fit.RmsResidual, 'f', 2) + " пкс";
    else
        text = "a = " + Number(fit.A, -1, locale) + " пкс², b = " + Number(fit.B, -1, locale) + " пкс (2 точки)";
    text += ", асимптота x = " + locale.toString(fit.Asymptote);
    const std::size_t freedom = fit.Points - 2;
    if (fit.HasErrors && freedom <= FewDegreesOfFreedom) {
        const double t = StudentT95(freedom);
        const auto interval = [&](double value, double error) {
            const int decimals = std::max(DecimalsFor(value, t * error), 0);
            return "[" + Number(value - t * error, decimals, locale) + "; " +
                Number(value + t * error, decimals, locale) + "]";
        };
        text += "; 95 % (t = " + locale.toString(t, 'f', 2) + ", " + locale.toString(qulonglong(freedom)) +
            " ст. св.): a ∈ " + interval(fit.A, fit.AError) + ", b ∈ " + interval(fit.B, fit.BError);
    }
    return text.toStdString();
}

std::string TrackingText(const TTrackMeasurement& measurement, const TCalibration& calibration,
                         const QLocale& userLocale)
{
    const QLocale locale = Ungrouped(userLocale);
    const TDiffusionMle& mle = measurement.Mle();
    QString text;
    if (mle.Points == 0) {
        text = "D = — (N = " + locale.toString(qulonglong(measurement.Points())) + ")";
    } else {
        const TDiffusionValue value = DiffusionInUnits(mle.D, mle.DError, calibration);
        text = "D = " + WithError(value.D, value.Error, locale) + " " + value.Unit +
            " (N = " + locale.toString(qulonglong(mle.Points)) + ")";
        const TDiffusionFit& fit = measurement.MsdFit();
        if (fit.Lags > 0) {
            const TDiffusionValue msd = DiffusionInUnits(fit, calibration);
            text += ", по MSD " + WithError(msd.D, msd.Error, locale);
        }
    }
    const std::vector<TTrackSample>& samples = measurement.Samples();
    if (!samples.empty() && samples.back().Lost)
        text += "; частица потеряна (кадр " + locale.toString(qlonglong(samples.back().Frame + 1)) + ")";
    return text.toStdString();
}
