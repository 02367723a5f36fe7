// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/MeasurementCsv.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include <QBuffer>
#include <QImage>

#include "modes/MeasurementText.h"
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

std::string TrackCsv(std::span<const TPoint> track, const TCalibration& calibration)
{
    std::string out;
    const double um = calibration.MicronsPerPixel;
    // clang-format off
    TRecord(out) << "step" << "time_s" << "x_px" << "y_px" << "x_um" << "y_um" << "r2_px2" << "r2_um2";
    // clang-format on
    for (std::size_t i = 0; i < track.size(); ++i) {
        const double x = track[i].x, y = track[i].y;
        const double dx = x - track[0].x, dy = y - track[0].y;
        const double r2 = dx * dx + dy * dy;
        TRecord(out) << double(i) << double(i) * calibration.FrameInterval << x << y << x * um << y * um << r2
                     << r2 * um * um;
    }
    return out;
}

std::string MsdCsv(std::span<const double> msdByLag, const TDiffusionFit& fit, const TCalibration& calibration)
{
    std::string out;
    const double um2 = calibration.MicronsPerPixel * calibration.MicronsPerPixel;
    const TDiffusionValue value = DiffusionInUnits(fit, calibration);
    if (fit.Lags > 0)
        out += "# D = " + CsvNumber(value.D) + " +- " + CsvNumber(value.Error) + " " + value.AsciiUnit +
            " (N = " + std::to_string(msdByLag.size()) + ")" + kEnd;
    else
        out += "# D: too few points to fit (N = " + std::to_string(msdByLag.size()) + ")" + kEnd;
    out += "# fit MSD(n) = slope * n + intercept over lags 1.." + std::to_string(fit.Lags) +
        ": slope = " + CsvNumber(fit.Slope) + " +- " + CsvNumber(fit.SlopeError) +
        " px^2/frame, intercept = " + CsvNumber(fit.Intercept) +
        " px^2, reduced localisation error x = " + CsvNumber(fit.ReducedError) + kEnd;
    out += "# pixel size = " + CsvNumber(calibration.MicronsPerPixel) + " um" +
        (calibration.IsSet ? "" : " (not calibrated)") + ", frame interval = " + CsvNumber(calibration.FrameInterval) +
        " s (" + OriginName(calibration.IntervalOrigin) + ")" + kEnd;
    // clang-format off
    TRecord(out) << "lag" << "time_s" << "msd_px2" << "msd_um2" << "pairs";
    // clang-format on
    for (std::size_t n = 1; n < msdByLag.size(); ++n)
        TRecord(out) << double(n) << double(n) * calibration.FrameInterval << msdByLag[n] << msdByLag[n] * um2
                     << double(msdByLag.size() - n);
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
