// SPDX-License-Identifier: GPL-3.0-or-later
// The tracking mode's measurement: sub-pixel positions, the start on noisy
// frames, loss flags, times with gaps, the maximum-likelihood fit and the
// exported charts.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <span>
#include <vector>

#include <QBuffer>
#include <QImage>
#include <QSvgRenderer>

#include "data/SyntheticExperiment.h"
#include "modes/DiffusionMle.h"
#include "modes/ParticleFit.h"
#include "modes/ParticleStart.h"
#include "modes/StudentT.h"
#include "modes/TrackMeasurement.h"
#include "modes/TrackPlots.h"
#include "platform/raster/TBitmap.h"
#include "tests/modes/WalkFeeder.h"

namespace {

// A grey picture of a dark Gaussian particle on a sloping background, no noise.
void PaintParticle(TBitmap& bitmap, double x0, double y0, double radius)
{
    // Each call resizes the bitmap to 40 by 40 and overwrites every pixel, so one bitmap can be
    // repainted for each case.
    bitmap.SetSize(40, 40);
    for (int32_t y = 0; y < 40; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int32_t x = 0; x < 40; ++x) {
            const double r2 = (x - x0) * (x - x0) + (y - y0) * (y - y0);
            // The background rises by 2 grey levels per column, and the dip keeps 0.3 of it at the
            // centre. For example, at x = 20 the background is 190 and the centre is 57. The
            // brightest pixel, at x = 39 far from the particle, is 228, so every value fits in a
            // byte.
            const double value = (150 + 2.0 * x) * (1 - 0.7 * std::exp(-r2 / (2 * radius * radius)));
            // The row is indexed as three bytes per pixel, and all three get the same value, which
            // makes the picture grey.
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = uint8_t(std::lround(value));
        }
    }
}

TEST(ParticleFit, FindsTheCentreToAFractionOfAPixelAndFallsBackOnAFlatWindow)
{
    // The bitmap starts at 1 by 1 because PaintParticle sets the real size.
    TBitmap bitmap(1, 1);
    // Each row is x0, y0 and radius. The centres lie off the pixel grid by fractions of a pixel,
    // so rounding to the darkest pixel alone would miss them.
    const double cases[][3] = {{20, 20, 2}, {20.3, 19.6, 2.5}, {19.55, 20.45, 1.5}, {21.2, 18.9, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c[0] << ", " << c[1] << ", radius " << c[2]);
        PaintParticle(bitmap, c[0], c[1], c[2]);
        // The search rectangle from 10 to 30 holds every centre. The darkest pixel found there is
        // the start handed to FitParticle, with 5 as the window.
        const TPoint darkest = FindDarkestPixel(bitmap, TRect{10, 10, 30, 30});
        const TParticleFit fit = FitParticle(bitmap, darkest.x, darkest.y, 5);
        ASSERT_TRUE(fit.Fitted);
        // Rounding to whole grey levels leaves a few hundredths of a pixel.
        EXPECT_NEAR(fit.X, c[0], 0.03);
        EXPECT_NEAR(fit.Y, c[1], 0.03);
        EXPECT_LT(fit.XError, 0.05);
        // The radius is held to 0.1 px, a looser bound than the centre's.
        EXPECT_NEAR(fit.Radius, c[2], 0.1);
    }
    // No dip: the whole pixel, with the whole pixel's error.
    bitmap.SetSize(40, 40);
    // A uniform grey fill leaves no dip, so the fit has nothing to find.
    bitmap.Canvas().Brush.Color = TColor(120, 120, 120);
    bitmap.Canvas().FillRect(TRect{0, 0, 40, 40});
    const TParticleFit flat = FitParticle(bitmap, 12, 13, 5);
    EXPECT_FALSE(flat.Fitted);
    EXPECT_EQ(flat.X, 12);
    EXPECT_EQ(flat.Y, 13);
    // 1 / sqrt(12), about 0.289, is the standard deviation of a position spread uniformly over one
    // pixel.
    EXPECT_NEAR(flat.XError, 1 / std::sqrt(12.0), 1e-12);
    // A window reaching outside the frame fits what lies inside.
    PaintParticle(bitmap, 1.3, 38.6, 2);
    const TParticleFit edge = FitParticle(bitmap, 1, 39, 5);
    EXPECT_TRUE(edge.Fitted);
    // The tolerance is looser here, 0.1 px, because part of the window is cut off.
    EXPECT_NEAR(edge.X, 1.3, 0.1);
}

TEST(ParticleStart, CleanFramesStartOnTheDarkestPixelNoisyOnesOnTheParticle)
{
    TWalkFeeder feeder;
    // Seeds 1 to 6 give radii from 1.3 to 3.8 on the clean frames.
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        TExperimentSetup setup;
        setup.Width = 80;
        setup.Height = 60;
        setup.Frames = 1;
        setup.Seed = seed;
        setup.ParticleSigma = 0.8 + 0.5 * seed;
        setup.Noise = 0;
        const TExperiment clean = MakeExperiment(setup);
        const TSearchBrown& mode = feeder.Track(clean);
        const TRect all{0, 0, 80, 60};
        // On a noiseless frame the first track point, a whole pixel, must equal the darkest pixel
        // of the full 80 by 60 frame.
        EXPECT_EQ(mode.Track[0], FindDarkestPixel(feeder.Form().FrameBitmap(), all)) << seed;

        // The same seed gives the same particle, now with noise 20 and a fixed radius of 2.5. Here
        // the darkest pixel can be a noise pixel, so only closeness to the true position is
        // required.
        setup.Noise = 20;
        setup.ParticleSigma = 2.5;
        const TExperiment noisy = MakeExperiment(setup);
        const TSearchBrown& noisyMode = feeder.Track(noisy);
        EXPECT_LE(std::hypot(noisyMode.Track[0].x - noisy.X[0], noisyMode.Track[0].y - noisy.Y[0]), 2.0) << seed;
    }
}

TEST(TrackingLoss, EveryStepOffTheParticleIsFlaggedAndGivesNoPoint)
{
    TWalkFeeder feeder;
    TExperimentSetup setup;
    // A step of D = 2 px² per frame next to a radius of 1 makes losing the particle likely over
    // 300 frames.
    setup.Width = setup.Height = 96;
    setup.Frames = 300;
    setup.Diffusion = 2;
    setup.ParticleSigma = 1;
    setup.Noise = 3;
    int lost = 0, wrong = 0;
    for (uint32_t seed = 1; seed <= 3; ++seed) {
        setup.Seed = seed;
        const TExperiment walk = MakeExperiment(setup);
        const TSearchBrown& mode = feeder.Track(walk);
        const std::vector<TTrackSample>& samples = mode.Measurement().Samples();
        // There is one sample per frame, lost ones included.
        ASSERT_EQ(samples.size(), walk.X.size());
        std::size_t found = 0;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            lost += samples[i].Lost;
            found += !samples[i].Lost;
            // A sample counts as wrong if it is not flagged lost yet lies more than 1.5 px from
            // the true position.
            wrong += !samples[i].Lost && std::hypot(samples[i].X - walk.X[i], samples[i].Y - walk.Y[i]) > 1.5;
        }
        // Points counts only the samples not flagged lost.
        EXPECT_EQ(mode.Measurement().Points(), found);
        // The lost-particle notice is required only when the last sample is lost.
        if (samples.back().Lost) {
            EXPECT_NE(mode.MeasurementText(TCalibration{}).find("частица потеряна (кадр "), std::string::npos);
        }
    }
    // The count is summed over all three seeds, so one loss anywhere is enough to exercise the
    // flag.
    EXPECT_GT(lost, 0) << "the walks were meant to lose the particle";
    EXPECT_EQ(wrong, 0) << "steps off the particle taken as found";
}

TEST(TrackingTime, DroppedFramesAreGapsAndDAgreesWithTheFullTrack)
{
    TWalkFeeder feeder;
    TExperimentSetup setup;
    setup.Width = setup.Height = 72;
    setup.Frames = 400;
    setup.Diffusion = 0.3;
    setup.ParticleSigma = 2;
    setup.Noise = 3;
    setup.Seed = 11;
    const TExperiment walk = MakeExperiment(setup);
    // This fit is held by value, unlike part below, so it does not depend on what the feeder's
    // next Track call leaves behind.
    const TDiffusionMle full = feeder.Track(walk).Measurement().ExactMle();

    std::vector<bool> keep(walk.X.size(), true);
    std::mt19937 random(3);
    // Frame 0 is always kept. Each later frame is dropped when the generator's output is divisible
    // by 4.
    for (std::size_t f = 1; f < keep.size(); ++f)
        keep[f] = random() % 4 != 0;  // a quarter of the frames dropped
    const TSearchBrown& gapped = feeder.Track(walk, keep);
    const std::vector<TTrackSample>& samples = gapped.Measurement().Samples();
    // The index s advances only on kept frames. Each sample must therefore carry its real frame
    // number, which keeps the gaps visible in time.
    std::size_t s = 0;
    for (std::size_t f = 0; f < keep.size(); ++f)
        if (keep[f]) {
            EXPECT_EQ(samples[s++].Frame, int64_t(f));
        }
    const TDiffusionMle& part = gapped.Measurement().ExactMle();
    // The gapped fit must agree with the full track within 2 of its errors, and with the true D
    // within 3.
    EXPECT_NEAR(part.D, full.D, 2 * part.DError);
    EXPECT_NEAR(part.D, setup.Diffusion, 3 * part.DError);
    // The MSD fit too, over lags in frames.
    EXPECT_NEAR(gapped.Diffusion().Slope / 4, setup.Diffusion, 3 * gapped.Diffusion().SlopeError / 4);

    // A step on the picture already measured counts one nominal interval on.
    TSearchBrown& mode = const_cast<TSearchBrown&>(gapped);
    // A null first argument with the same form repeats the picture already measured. The new
    // sample then counts from the frame count, 400, one past the last index fed, 399.
    mode.ProcessFrame(nullptr, &feeder.Form());
    EXPECT_TRUE(mode.Measurement().Samples().back().NominalTime);
    EXPECT_EQ(mode.Measurement().Samples().back().Frame, int64_t(walk.X.size()));
}

TEST(DiffusionMle, CramerRaoBoundMatchesTheInverseOfADenseFisherMatrix)
{
    // The Fisher information of N - 1 increments per axis from the covariance
    // written out in full and inverted by Gauss-Jordan elimination.
    const std::size_t points = 7;
    // Seven points give m = 6 increments.
    const double d = 0.3, noise = 0.05;
    const std::size_t m = points - 1;
    std::vector<double> a(m * m, 0.0), inverse(m * m, 0.0);
    for (std::size_t i = 0; i < m; ++i) {
        // The increment covariance is 2d + 2 noise = 0.7 on the diagonal and -noise = -0.05 beside
        // it. The matrix is diagonally dominant, so elimination without row swaps meets no zero
        // pivot.
        a[i * m + i] = 2 * d + 2 * noise;
        if (i + 1 < m)
            a[i * m + i + 1] = a[(i + 1) * m + i] = -noise;
        inverse[i * m + i] = 1;
    }
    for (std::size_t c = 0; c < m; ++c) {
        const double pivot = a[c * m + c];
        for (std::size_t k = 0; k < m; ++k) {
            a[c * m + k] /= pivot;
            inverse[c * m + k] /= pivot;
        }
        for (std::size_t r = 0; r < m; ++r) {
            if (r == c)
                continue;
            const double f = a[r * m + c];
            for (std::size_t k = 0; k < m; ++k) {
                a[r * m + k] -= f * a[c * m + k];
                inverse[r * m + k] -= f * inverse[c * m + k];
            }
        }
    }
    // dS/dD = 2 I, dS/dsigma^2 = tridiag(-1, 2, -1); I_ab = tr(S^-1 A S^-1 B) for two axes.
    const auto derivative = [&](int which, std::size_t i, std::size_t j) {
        // Parameter 0 is D and parameter 1 is the noise variance.
        if (which == 0)
            return i == j ? 2.0 : 0.0;
        return i == j ? 2.0 : (i + 1 == j || j + 1 == i) ? -1.0 : 0.0;
    };
    double info[2][2] = {};
    for (int p = 0; p < 2; ++p)
        for (int q = 0; q < 2; ++q)
            for (std::size_t i = 0; i < m; ++i)
                for (std::size_t j = 0; j < m; ++j)
                    for (std::size_t k = 0; k < m; ++k)
                        for (std::size_t l = 0; l < m; ++l)
                            info[p][q] +=
                                inverse[i * m + j] * derivative(p, j, k) * inverse[k * m + l] * derivative(q, l, i);
    // The top-left entry of the inverted 2 by 2 information matrix is info[1][1] / det, the bound
    // on the variance of D. Its square root is what DiffusionCramerRao is checked against.
    const double det = info[0][0] * info[1][1] - info[0][1] * info[1][0];
    EXPECT_NEAR(DiffusionCramerRao(points, d, noise), std::sqrt(info[1][1] / det), 1e-9);
}

// A walk of `points` points with step variance 2 D per axis and white
// localisation errors of variance noise, a fifth of the frames missing where
// `gaps` says so.
struct TWalk {
    // X and Y are positions in pixels, and T is the time in steps, counting dropped ones.
    std::vector<double> X, Y, T;
};

TWalk MakeWalk(std::size_t points, double d, double noise, bool gaps, unsigned seed)
{
    std::mt19937_64 random(seed);
    std::normal_distribution<double> step(0, std::sqrt(2 * d)), error(0, std::sqrt(noise));
    TWalk walk;
    double x = 0, y = 0, t = 0;
    // The loop runs until `points` positions are kept, however many steps that takes.
    while (walk.X.size() < points) {
        x += step(random);
        y += step(random);
        ++t;
        // A dropped step still moves the particle and advances t. The next kept point's time
        // therefore jumps by more than 1, and its increment holds several steps.
        if (gaps && random() % 5 == 0)
            continue;
        walk.X.push_back(x + error(random));
        walk.Y.push_back(y + error(random));
        walk.T.push_back(t);
    }
    return walk;
}

// A refit that starts from the maximum of an earlier fit finds the maximum the
// search over the whole range finds, to the figures reported; a start far off
// or outside the range falls back on that search.
TEST(DiffusionMle, ARefitFromAnEarlierMaximumFindsTheSameFit)
{
    struct TCase {
        std::size_t Points;
        double D, Noise;
        bool Gaps;
        double Start;  // NaN: the Phi of the fit of the first 99 % of the points
    };
    // The first three cases start from the fit of a shorter walk. The last two start from the
    // fixed values 0.95 and -7.
    const TCase cases[] = {{20000, 0.5, 0.01, false, NAN},
                           {5000, 0.01, 0.05, false, NAN},
                           {5000, 0.3, 0.0, true, NAN},
                           {3000, 0.2, 0.1, false, 0.95},
                           {3000, 0.2, 0.1, false, -7}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "N = " << c.Points << ", D = " << c.D << ", noise = " << c.Noise
                                        << (c.Gaps ? ", gaps" : "") << ", start " << c.Start);
        const TWalk walk = MakeWalk(c.Points, c.D, c.Noise, c.Gaps, 3);
        // 1 % of the points is left off, so 20000 gives 19800 and 3000 gives 2970.
        const std::size_t shorter = c.Points - c.Points / 100;
        const double start = std::isnan(c.Start)
            ? FitDiffusionMle(std::span(walk.X).first(shorter), std::span(walk.Y).first(shorter),
                              std::span(walk.T).first(shorter))
                  .Phi
            : c.Start;
        const TDiffusionMle cold = FitDiffusionMle(walk.X, walk.Y, walk.T);
        const TDiffusionMle warm = FitDiffusionMle(walk.X, walk.Y, walk.T, start);
        EXPECT_NEAR(warm.D, cold.D, 1e-6 * cold.D);
        // The noise variance is compared relative to D, not to itself, because the third case has
        // zero noise and a relative bound would allow no difference.
        EXPECT_NEAR(warm.NoiseVariance, cold.NoiseVariance, 1e-6 * cold.D);
        EXPECT_NEAR(warm.DError, cold.DError, 1e-3 * cold.DError);
        // The cold fit must also find the true D within 4 of its reported errors.
        EXPECT_NEAR(cold.D, c.D, 4 * cold.DError);
    }
}

// The status line's fit, refitted from the last maximum as the track grows,
// is the fit of the points it was made on.
TEST(TrackMeasurement, TheRefitAsTheTrackGrowsIsTheFitOfItsPoints)
{
    const TWalk walk = MakeWalk(3000, 0.4, 0.02, true, 8);
    TTrackMeasurement measurement;
    for (std::size_t i = 0; i < walk.X.size(); ++i) {
        TTrackSample sample;
        sample.X = walk.X[i];
        sample.Y = walk.Y[i];
        sample.Fitted = true;
        sample.Frame = int64_t(walk.T[i]);
        measurement.Add(sample);
        // Calling Mle after every Add makes each fit start from the state the previous call left,
        // which is the path the status line takes.
        measurement.Mle();
    }
    const TDiffusionMle shown = measurement.Mle();
    // The shown fit may lag the newest samples, but by no more than 30 of the 3000 points.
    ASSERT_GE(shown.Points, 2970u);
    const TDiffusionMle fit =
        FitDiffusionMle(std::span(walk.X).first(shown.Points), std::span(walk.Y).first(shown.Points),
                        std::span(walk.T).first(shown.Points));
    EXPECT_NEAR(shown.D, fit.D, 1e-6 * fit.D);
    EXPECT_NEAR(shown.DError, fit.DError, 1e-3 * fit.DError);
    // ExactMle, unlike Mle, must cover every sample added.
    EXPECT_EQ(measurement.ExactMle().Points, walk.X.size());
}

TEST(DiffusionMle, TooFewPointsOrNoTimeGiveNoFit)
{
    const std::vector<double> two{0, 1}, three{0, 1, 2}, still{0, 0, 0};
    // Two points are too few to fit.
    EXPECT_EQ(FitDiffusionMle(two, two, two).Points, 0u);
    // The times here never advance.
    EXPECT_EQ(FitDiffusionMle(three, three, still).Points, 0u);
    const TDiffusionMle none = FitDiffusionMle(still, still, three);
    // A still particle gives D = 0.
    EXPECT_EQ(none.D, 0);
}

TEST(StudentT, QuantilesOfTheTable)
{
    // The argument is the degrees of freedom. These are two-sided 95 % quantiles, falling from
    // 12.706 at one degree to the normal value 1.960, with 0 returned for none.
    EXPECT_EQ(StudentT95(0), 0);
    EXPECT_NEAR(StudentT95(1), 12.706, 1e-3);
    EXPECT_NEAR(StudentT95(3), 3.182, 1e-3);
    EXPECT_NEAR(StudentT95(30), 2.042, 1e-3);
    EXPECT_NEAR(StudentT95(1000), 1.960, 1e-3);
}

TEST(TrackPlots, ExportedChartsReadBackAsPngSvgAndPdf)
{
    TWalkFeeder feeder;
    TExperimentSetup setup;
    setup.Width = setup.Height = 64;
    setup.Frames = 60;
    setup.Diffusion = 0.3;
    const TExperiment walk = MakeExperiment(setup);
    const TSearchBrown& mode = feeder.Track(walk);
    TCalibration calibration;
    // The loop runs a pass uncalibrated and a pass at 0.2 µm per pixel.
    for (const bool calibrated : {false, true}) {
        calibration.IsSet = calibrated;
        calibration.MicronsPerPixel = calibrated ? 0.2 : 1;
        const std::vector<TExportFile> files = mode.ExportFiles(calibration);
        ASSERT_EQ(files.size(), mode.ExportSuffixes().size());
        for (const TExportFile& file : files) {
            SCOPED_TRACE(file.Suffix);
            const QByteArray bytes = QByteArray::fromStdString(file.Contents);
            // PNG and SVG charts must both be 1600 by 1200. A PDF is checked only for its header,
            // its trailer and a MediaBox.
            if (file.Suffix.ends_with(".png")) {
                const QImage image = QImage::fromData(bytes, "PNG");
                EXPECT_EQ(image.size(), QSize(1600, 1200));
            } else if (file.Suffix.ends_with(".svg")) {
                QSvgRenderer svg(bytes);
                EXPECT_TRUE(svg.isValid());
                EXPECT_EQ(svg.viewBox(), QRect(0, 0, 1600, 1200));
            } else if (file.Suffix.ends_with(".pdf")) {
                EXPECT_TRUE(bytes.startsWith("%PDF-"));
                EXPECT_TRUE(bytes.trimmed().endsWith("%%EOF"));
                EXPECT_TRUE(bytes.contains("/MediaBox"));
            }
        }
        // The second exported file is taken as the MSD chart. It carries "not calibrated" exactly
        // when no calibration is set.
        const std::string msd = files[1].Contents;
        EXPECT_EQ(msd.find("not calibrated") != std::string::npos, !calibrated);
    }
}

}  // namespace
