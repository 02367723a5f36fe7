// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/MeasurementCsv.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include <QBuffer>
#include <QImage>

#include "modes/MeasurementText.h"
#include "modes/StudentT.h"
#include "platform/raster/TBitmap.h"

namespace {

constexpr char kEnd[] = "\r\n";

// Joins the fields of one record.
class TRecord {
public:
    explicit TRecord(std::string& out) : out_(out) {}
    ~TRecord() { out_ += kEnd; }
    TRecord(const TRecord&) = delete;
    TRecord& operator=(const TRecord&) = delete;

    TRecord& operator<<(const std::string& field)
    {
        if (!first_)
            out_ += ',';
        first_ = false;
        out_ += field;
        return *this;
    }
    TRecord& operator<<(double value) { return *this << CsvNumber(value); }

private:
    std::string& out_;
    bool first_ = true;
};

const char* OriginName(TIntervalOrigin origin)
{
    switch (origin) {
    case TIntervalOrigin::Setting: return "set in the options";
    case TIntervalOrigin::Source: return "granted by the source";
    case TIntervalOrigin::FrameRate: return "1 / frames per second in the options";
    }
    return "";
}

}  // namespace

std::string CsvNumber(double value)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? "nan" : value > 0 ? "inf" : "-inf";
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
    return std::string(text, result.ptr);
}

namespace {

std::string CalibrationComment(const TCalibration& calibration)
{
    const std::string size = calibration.IsSet ? "pixel size = " + CsvNumber(calibration.MicronsPerPixel) + " um"
                                               : "pixel size: not calibrated";
    return "# " + size + ", frame interval = " + CsvNumber(calibration.FrameInterval) + " s (" +
        OriginName(calibration.IntervalOrigin) + ")" + kEnd;
}

// The field in micrometres, or empty without a calibration.
std::string Microns(double value, double factor, const TCalibration& calibration)
{
    return calibration.IsSet ? CsvNumber(value * factor) : std::string();
}

}  // namespace

std::string TrackCsv(std::span<const TPoint> track, std::span<const TTrackSample> samples,
                     const TCalibration& calibration)
{
    std::string out = CalibrationComment(calibration);
    std::size_t nominal = 0;
    for (const TTrackSample& sample : samples)
        nominal += sample.NominalTime;
    if (nominal > 0)
        out += "# " + std::to_string(nominal) +
            " steps without a capture time of their own are counted one nominal frame interval after the step "
            "before (time_origin = nominal)" +
            kEnd;
    out += std::string("# x_err_px, y_err_px: one standard error; lost = 1: the particle was not found") + kEnd;
    const double um = calibration.MicronsPerPixel;
    // clang-format off
    TRecord(out) << "step" << "frame" << "time_s" << "time_origin" << "x_px" << "y_px" << "x_err_px" << "y_err_px"
                 << "fitted" << "lost" << "window_x_px" << "window_y_px" << "x_um" << "y_um" << "r2_px2" << "r2_um2";
    // clang-format on
    const TTrackSample* origin = nullptr;
    for (std::size_t i = 0; i < samples.size() && i < track.size(); ++i) {
        const TTrackSample& s = samples[i];
        if (origin == nullptr && !s.Lost)
            origin = &s;
        const double dx = origin ? s.X - origin->X : 0, dy = origin ? s.Y - origin->Y : 0;
        const double r2 = dx * dx + dy * dy;
        TRecord record(out);
        record << double(i + 1) << double(s.Frame) << double(s.Frame) * calibration.FrameInterval
               << std::string(s.NominalTime ? "nominal" : "capture") << s.X << s.Y << s.XError << s.YError
               << double(s.Fitted) << double(s.Lost) << double(track[i].x) << double(track[i].y)
               << Microns(s.X, um, calibration) << Microns(s.Y, um, calibration)
               << (origin ? CsvNumber(r2) : std::string())
               << (origin ? Microns(r2, um * um, calibration) : std::string());
    }
    return out;
}

std::string MsdCsv(const TTrackMeasurement& measurement, const TCalibration& calibration)
{
    std::string out;
    const TDiffusionMle& mle = measurement.ExactMle();
    const TDiffusionFit& fit = measurement.MsdFit();
    const std::string points = " (N = " + std::to_string(measurement.Points()) + ")";
    if (mle.Points > 0) {
        const TDiffusionValue value = DiffusionInUnits(mle.D, mle.DError, calibration);
        out += "# D = " + CsvNumber(value.D) + " +- " + CsvNumber(value.Error) + " " + value.AsciiUnit + points +
            ", maximum likelihood; localisation variance sigma^2 = " + CsvNumber(mle.NoiseVariance) + " +- " +
            CsvNumber(mle.NoiseVarianceError) + " px^2 per axis" + kEnd;
    } else {
        out += "# D: too few points to fit" + points + kEnd;
    }
    if (fit.Lags > 0) {
        const TDiffusionValue value = DiffusionInUnits(fit, calibration);
        out += "# D (MSD fit) = " + CsvNumber(value.D) + " +- " + CsvNumber(value.Error) + " " + value.AsciiUnit + kEnd;
    }
    out += "# fit MSD(n) = slope * n + intercept over lags 1.." + std::to_string(fit.Lags) +
        ": slope = " + CsvNumber(fit.Slope) + " +- " + CsvNumber(fit.SlopeError) +
        " px^2/frame, intercept = " + CsvNumber(fit.Intercept) +
        " px^2, reduced localisation error x = " + CsvNumber(fit.ReducedError) + kEnd;
    out += std::string("# +- is one standard error") + kEnd;
    out += CalibrationComment(calibration);
    const double um2 = calibration.MicronsPerPixel * calibration.MicronsPerPixel;
    // clang-format off
    TRecord(out) << "lag" << "time_s" << "msd_px2" << "msd_um2" << "pairs";
    // clang-format on
    const std::vector<double>& msd = measurement.MsdByFrameLag();
    const std::vector<std::size_t>& pairs = measurement.PairsByFrameLag();
    for (std::size_t n = 1; n < msd.size(); ++n) {
        if (pairs[n] == 0)
            continue;
        TRecord(out) << double(n) << double(n) * calibration.FrameInterval << msd[n]
                     << Microns(msd[n], um2, calibration) << double(pairs[n]);
    }
    return out;
}

std::string HyperbolaCsv(std::span<const TPoint> points, const THyperbolaFit& fit)
{
    std::string out;
    const bool fitted = points.size() >= 2;
    if (fitted)
        out += "# y = a / (x - R) + b: a = " + CsvNumber(fit.A) + " px^2, b = " + CsvNumber(fit.B) +
            " px, R = " + std::to_string(fit.Asymptote) + ", rms residual = " + CsvNumber(fit.RmsResidual) + " px" +
            kEnd;
    if (fit.HasErrors) {
        const std::size_t freedom = fit.Points - 2;
        out +=
            "# standard errors: a +- " + CsvNumber(fit.AError) + " px^2, b +- " + CsvNumber(fit.BError) + " px" + kEnd;
        if (freedom <= FewDegreesOfFreedom) {
            const double t = StudentT95(freedom);
            out += "# few degrees of freedom (" + std::to_string(freedom) +
                "): 95 % intervals with Student's t = " + CsvNumber(t) + ": a in [" +
                CsvNumber(fit.A - t * fit.AError) + ", " + CsvNumber(fit.A + t * fit.AError) + "], b in [" +
                CsvNumber(fit.B - t * fit.BError) + ", " + CsvNumber(fit.B + t * fit.BError) + "]" + kEnd;
        }
    }
    // clang-format off
    TRecord(out) << "x_px" << "y_px" << "u_per_px" << "fitted_y_px";
    // clang-format on
    for (const TPoint p : points) {
        const double u = 1.0 / (double(p.x) - double(fit.Asymptote));
        TRecord record(out);
        record << double(p.x) << double(p.y) << u << (fitted ? CsvNumber(fit.A * u + fit.B) : std::string());
    }
    return out;
}

std::string BitmapPng(const TBitmap& bitmap)
{
    QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_BGR888);
    for (int32_t y = 0; y < bitmap.Height(); ++y)
        std::copy_n(bitmap.ScanLine(y), 3 * std::size_t(bitmap.Width()), image.scanLine(y));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        throw std::runtime_error("Не удалось сохранить изображение в формате PNG");
    return bytes.toStdString();
}
