// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/SyntheticInterferogram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <stdexcept>

#include <QImage>
#include <QSaveFile>

namespace {

constexpr double kPi = std::numbers::pi;

void Commit(QSaveFile& file, const std::string& path)
{
    // QSaveFile replaces the target only on commit, and commit fails after any failed write, so
    // this single check also covers the writes.
    if (!file.commit())
        throw std::runtime_error("cannot write " + path + ": " + file.errorString().toStdString());
}

}  // namespace

double TruePhase(const TInterferogramSetup& s, double x, double y, int32_t frame)
{
    const double angle = s.Angle * kPi / 180;
    const double cx = (s.Width - 1) / 2.0, cy = (s.Height - 1) / 2.0;
    // The carrier is measured from the centre, so CarrierPhase is the phase there. With Period 64
    // and Angle 0, the pixel 32 columns right of centre adds pi.
    const double carrier = 2 * kPi * ((x - cx) * std::cos(angle) + (y - cy) * std::sin(angle)) / s.Period;
    const double bx = s.BumpX < 0 ? cx : s.BumpX, by = s.BumpY < 0 ? cy : s.BumpY;
    const double r2 = (x - bx) * (x - bx) + (y - by) * (y - by);
    // A BumpSigma of 0 or less turns the bump off rather than dividing by zero.
    const double bump = s.BumpSigma > 0 ? s.Bump * std::exp(-r2 / (2 * s.BumpSigma * s.BumpSigma)) : 0;
    const double step = x >= s.StepColumn ? s.Step : 0;
    return s.CarrierPhase + frame * s.Drift + carrier + bump + step;
}

TExperiment MakeInterferogram(const TInterferogramSetup& s)
{
    TExperiment experiment;
    // Only size, frame count, channels and seed are copied, and the other setup fields keep their
    // defaults. X and Y stay empty, so WritePositions writes only its heading.
    experiment.Setup.Width = s.Width;
    experiment.Setup.Height = s.Height;
    experiment.Setup.Frames = s.Frames;
    experiment.Setup.Channels = s.Channels;
    experiment.Setup.Bits = 8;
    experiment.Setup.Seed = s.Seed;
    std::mt19937 random(s.Seed);
    // Unlike the Box-Muller draws of MakeExperiment, std::normal_distribution's output is left to
    // the standard library, so the same seed may give different noise between libraries.
    std::normal_distribution<double> noise(0, 1);
    for (int32_t f = 0; f < s.Frames; ++f) {
        std::vector<uint16_t>& frame =
            experiment.Frames.emplace_back(size_t(s.Width) * size_t(s.Height) * size_t(s.Channels));
        size_t i = 0;
        for (int32_t y = 0; y < s.Height; ++y)
            for (int32_t x = 0; x < s.Width; ++x) {
                // Spans Mean (1 ± Visibility): 12.8 to 243.2 with the defaults.
                const double clean = s.Mean * (1 + s.Visibility * std::cos(TruePhase(s, x, y, f)));
                // One noise draw per pixel, written alike to each channel.
                const double value = std::clamp(std::round(clean + s.Noise * noise(random)), 0.0, 255.0);
                for (int32_t c = 0; c < s.Channels; ++c)
                    frame[i++] = uint16_t(value);
            }
    }
    return experiment;
}

void WriteTruePhase(const std::string& path, const TInterferogramSetup& s)
{
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + path + ": " + file.errorString().toStdString());
    char line[512];
    std::snprintf(line, sizeof line,
                  "# true phase of frame 1, radians, one record per row (top first), one field per column\r\n"
                  "# period %g px, angle %g deg, carrier phase %g rad, drift %g rad/frame, mean %g, visibility %g, "
                  "noise %g\r\n# bump %g rad, sigma %g px at (%g, %g); step %g rad from column %d; seed %u\r\n",
                  s.Period, s.Angle, s.CarrierPhase, s.Drift, s.Mean, s.Visibility, s.Noise, s.Bump, s.BumpSigma,
                  s.BumpX, s.BumpY, s.Step, s.StepColumn, s.Seed);
    std::string out = line;
    for (int32_t y = 0; y < s.Height; ++y) {
        for (int32_t x = 0; x < s.Width; ++x) {
            // A comma goes before every field but the first, and each record ends in CRLF.
            std::snprintf(line, sizeof line, x == 0 ? "%.6f" : ",%.6f", TruePhase(s, x, y, 0));
            out += line;
        }
        out += "\r\n";
    }
    file.write(out.data(), qint64(out.size()));
    Commit(file, path);
}

void WriteStill(const std::string& path, const TExperiment& experiment)
{
    const TExperimentSetup& s = experiment.Setup;
    if (experiment.Frames.empty())
        throw std::runtime_error("cannot write " + path + ": no frame");
    QImage image(s.Width, s.Height, QImage::Format_RGB888);
    const std::vector<uint16_t>& frame = experiment.Frames.front();
    size_t i = 0;
    for (int32_t y = 0; y < s.Height; ++y) {
        // Rows are reached through scanLine, because Qt pads each line to 4 bytes.
        uchar* row = image.scanLine(y);
        for (int32_t x = 0; x < s.Width; ++x) {
            for (int32_t c = 0; c < 3; ++c)
                row[3 * x + c] = uchar(frame[i + size_t(s.Channels == 3 ? c : 0)]);
            i += size_t(s.Channels);
        }
    }
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file))
        throw std::runtime_error("cannot write " + path + ": " + file.errorString().toStdString());
    Commit(file, path);
}
