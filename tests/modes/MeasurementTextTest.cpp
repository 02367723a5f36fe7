// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "modes/MeasurementCsv.h"
#include "modes/MeasurementText.h"

namespace {

TEST(MeasurementText, DiffusionRoundedToItsErrorInTheLocalesFormat)
{
    // Each case formats Fit for Points points in Language, with or without calibration, and
    // expects Text.
    struct TCase {
        QLocale::Language Language;
        TDiffusionFit Fit;
        bool Calibrated;
        std::size_t Points;
        const char* Text;
    };
    TDiffusionFit typical;
    typical.Lags = 3;
    // Slope and its error are four times the shown D and its error: 0.41234 is rounded to the
    // three decimals the error 0.031 has.
    typical.Slope = 4 * 0.41234;
    typical.SlopeError = 4 * 0.03127;
    TDiffusionFit still;
    // Lags 2 with zero slope and error is expected as "0 ± 0", unlike the default fit, which gives
    // a dash.
    still.Lags = 2;
    const TCase cases[] = {
        {QLocale::Russian, typical, false, 240, "D = 0,412 ± 0,031 пкс²/кадр (N = 240)"},
        {QLocale::English, typical, false, 240, "D = 0.412 ± 0.031 пкс²/кадр (N = 240)"},
        // 0.5 um per pixel and 0.1 s per frame: 2.5 times the pixel figures.
        {QLocale::Russian, typical, true, 240, "D = 1,031 ± 0,078 мкм²/с (N = 240)"},
        {QLocale::Russian, still, false, 240, "D = 0 ± 0 пкс²/кадр (N = 240)"},
        {QLocale::Russian, TDiffusionFit{}, false, 2, "D = — (N = 2)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        TCalibration calibration;
        calibration.IsSet = c.Calibrated;
        // Uncalibrated cases use 1 µm per pixel; calibrated ones give 0.41234 * 2.5 = 1.03085,
        // shown as 1,031, and 0.03127 * 2.5 = 0.078.
        calibration.MicronsPerPixel = c.Calibrated ? 0.5 : 1;
        calibration.FrameInterval = 0.1;
        EXPECT_EQ(DiffusionText(c.Fit, c.Points, calibration, QLocale(c.Language)), c.Text);
    }
}

TEST(MeasurementText, HyperbolaFigures)
{
    THyperbolaFit fit;
    fit.Asymptote = 200;
    const QLocale russian(QLocale::Russian);
    // With no points only a notice is expected, and with one a separate notice.
    EXPECT_EQ(HyperbolaText(fit, russian), "Гипербола: точки не найдены");
    fit.Points = 1;
    EXPECT_EQ(HyperbolaText(fit, russian), "Гипербола: одна точка");
    fit.Points = 2;
    fit.A = -4012.3;
    fit.B = 30.14;
    // With two points but no errors the text gives a rounded to whole pixels², b to two decimals
    // and the point count.
    EXPECT_EQ(HyperbolaText(fit, russian), "a = -4012 пкс², b = 30,14 пкс (2 точки), асимптота x = 200");
    fit.Points = 40;
    fit.HasErrors = true;
    fit.AError = 35.2;
    fit.BError = 0.41;
    fit.RmsResidual = 1.4812;
    // With errors the count is replaced by the ± figures and the RMS residual, 1.4812 shown as
    // 1,48.
    EXPECT_EQ(HyperbolaText(fit, russian),
              "a = -4012 ± 35 пкс², b = 30,14 ± 0,41 пкс, СКО = 1,48 пкс, асимптота x = 200");
}

TEST(MeasurementCsv, NumbersHaveFifteenDigitsAndAPoint)
{
    // 3 * 0.2 is not exactly 0.6 in a double, yet 15 significant digits print 0.6; 1/3 gives
    // fifteen threes; large and small values use an exponent.
    const std::pair<double, const char*> cases[] = {{0.0, "0"},
                                                    {7, "7"},
                                                    {-0.5, "-0.5"},
                                                    {3 * 0.2, "0.6"},
                                                    {1.0 / 3, "0.333333333333333"},
                                                    {123456789.125, "123456789.125"},
                                                    {1e-300, "1e-300"},
                                                    {2.5e20, "2.5e+20"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(CsvNumber(value), text);
}

}  // namespace
