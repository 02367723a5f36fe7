// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/Plot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include <QBuffer>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSvgGenerator>

#include "platform/raster/FontFace.h"

namespace {

// The raster size of the PNG and SVG output; the PDF page is set up to hold the same number of
// dots.
constexpr int kWidth = 1600;
constexpr int kHeight = 1200;

struct TRange {
    double Low = std::numeric_limits<double>::infinity();
    double High = -std::numeric_limits<double>::infinity();
    void Add(double v)
    {
        // Non-finite values are skipped, so a series with none leaves Low above High, and
        // NiceRange resets that case.
        if (std::isfinite(v)) {
            Low = std::min(Low, v);
            High = std::max(High, v);
        }
    }
};

// A tick step of 1, 2 or 5 times a power of ten giving about `ticks` ticks.
double NiceStep(double span, int ticks)
{
    // For example, a span of 7.3 over 6 ticks gives raw 1.22 and power 1; 1 is too small and 2
    // fits, so the step is 2.
    const double raw = span / ticks;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0})
        if (m * power >= raw)
            return m * power;
    // Reached when raw lies above five times the power, for example raw 7 gives 10.
    return 10 * power;
}

// The range widened to whole ticks, with zero where it is near, and its step.
void NiceRange(TRange& range, double& step)
{
    // The negated test catches an empty range (Low infinite, High minus infinite) as well as NaN,
    // and both become 0..1.
    if (!(range.Low <= range.High)) {
        range = {0, 1};
    }
    // A positive range that starts low is pulled down to zero, for example 2..10 becomes 0..10
    // because 2 is below 3.
    if (range.Low > 0 && range.Low < 0.3 * range.High)
        range.Low = 0;
    // A range with no width is opened by half of each end's size, so 4..4 becomes 2..6; at zero
    // the 1e-12 floor keeps it from staying flat.
    if (range.High - range.Low <= 1e-300 * std::max(1.0, std::abs(range.High))) {
        range.Low -= 0.5 * std::max(std::abs(range.Low), 1e-12);
        range.High += 0.5 * std::max(std::abs(range.High), 1e-12);
    }
    step = NiceStep(range.High - range.Low, 6);
    // The ends are rounded outward to whole steps, so 0.5..9.7 with step 2 becomes 0..10.
    range.Low = std::floor(range.Low / step) * step;
    range.High = std::ceil(range.High / step) * step;
}

QString Tick(double value, double step)
{
    // The decimals follow the step: a step of 0.05 gives 2, while a step of 20 is clamped to 0.
    const int decimals = std::clamp(-int(std::floor(std::log10(step))), 0, 12);
    // Tiny leftovers of the Low + i * step sums, such as 1e-17, print as 0 instead of a signed
    // zero.
    if (std::abs(value) < step * 1e-9)
        value = 0;
    // Very large or very small steps switch to three significant digits, since a fixed format
    // would be too long or all zeros.
    if (std::abs(step) >= 1e5 || std::abs(step) < 1e-4)
        return QString::number(value, 'g', 3);
    return QString::number(value, 'f', decimals);
}

}  // namespace

void TPlot::Draw(QPainter& painter, const QRectF& area, double scale) const
{
    TRange xr, yr;
    for (const TSeries& s : Series) {
        // Only pairs present in both X and Y count; the remainder of the longer one is ignored.
        for (std::size_t i = 0; i < s.X.size() && i < s.Y.size(); ++i) {
            xr.Add(s.X[i]);
            // The error bars are included in the y range, so they fit inside the frame; a missing
            // or non-finite error counts as 0.
            const double e = i < s.YError.size() && std::isfinite(s.YError[i]) ? s.YError[i] : 0;
            yr.Add(s.Y[i] - e);
            yr.Add(s.Y[i] + e);
        }
    }
    double xStep = 1, yStep = 1;
    NiceRange(xr, xStep);
    NiceRange(yr, yStep);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(area, Qt::white);
    QFont font(FontFamilyFor("DejaVu Sans"));
    // 28 px at scale 1; the PDF passes its own scale, so the text keeps the same share of the
    // page.
    font.setPixelSize(std::max(1, int(std::lround(28 * scale))));
    painter.setFont(font);
    const QFontMetricsF metrics(font, painter.device());
    const double line = metrics.height();
    // Margins are given in line heights: 5.5 on the left for the tick labels and the rotated y
    // label, 2 at the top for the title, 1.5 on the right and 3 at the bottom.
    const QRectF plot(area.left() + 5.5 * line, area.top() + 2.0 * line, area.width() - 7.0 * line,
                      area.height() - 5.0 * line);
    // NiceRange guarantees High above Low on both axes, so these maps never divide by zero.
    const auto px = [&](double x) { return plot.left() + (x - xr.Low) / (xr.High - xr.Low) * plot.width(); };
    const auto py = [&](double y) { return plot.bottom() - (y - yr.Low) / (yr.High - yr.Low) * plot.height(); };

    // Frame, ticks and their labels.
    painter.setPen(QPen(Qt::black, 2 * scale));
    painter.drawRect(plot);
    const double tick = 0.4 * line;
    // The 1e-9 step tolerance keeps the last tick at High from being lost to rounding.
    for (int i = 0; xr.Low + i * xStep <= xr.High + xStep * 1e-9; ++i) {
        const double v = xr.Low + i * xStep, x = px(v);
        painter.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() - tick));
        painter.drawText(QRectF(x - 3 * line, plot.bottom() + 0.2 * line, 6 * line, line), Qt::AlignCenter,
                         Tick(v, xStep));
    }
    for (int i = 0; yr.Low + i * yStep <= yr.High + yStep * 1e-9; ++i) {
        const double v = yr.Low + i * yStep, y = py(v);
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.left() + tick, y));
        painter.drawText(QRectF(area.left(), y - 0.5 * line, plot.left() - area.left() - 0.3 * line, line),
                         Qt::AlignRight | Qt::AlignVCenter, Tick(v, yStep));
    }
    painter.drawText(QRectF(plot.left(), plot.bottom() + 1.4 * line, plot.width(), line), Qt::AlignCenter,
                     QString::fromStdString(XLabel));
    painter.save();
    painter.translate(area.left() + 0.2 * line, plot.center().y());
    // After the -90° turn the label reads bottom to top, centred on the plot's middle height.
    painter.rotate(-90);
    painter.drawText(QRectF(-plot.height() / 2, 0, plot.height(), line), Qt::AlignCenter,
                     QString::fromStdString(YLabel));
    painter.restore();
    painter.drawText(QRectF(plot.left(), area.top() + 0.5 * line, plot.width(), line), Qt::AlignCenter,
                     QString::fromStdString(Title));

    // The series, clipped to the frame.
    painter.save();
    painter.setClipRect(plot);
    const double marker = 0.25 * line;
    for (const TSeries& s : Series) {
        painter.setPen(QPen(s.Color, 3 * scale));
        const std::size_t n = std::min(s.X.size(), s.Y.size());
        // Line series draw only a path, with no markers or error bars; the continue skips the
        // marker code below.
        if (s.Line) {
            QPainterPath path;
            for (std::size_t i = 0; i < n; ++i) {
                if (i == 0)
                    path.moveTo(px(s.X[i]), py(s.Y[i]));
                else
                    path.lineTo(px(s.X[i]), py(s.Y[i]));
            }
            painter.drawPath(path);
            continue;
        }
        painter.setBrush(s.Color);
        for (std::size_t i = 0; i < n; ++i) {
            const QPointF c(px(s.X[i]), py(s.Y[i]));
            if (i < s.YError.size() && std::isfinite(s.YError[i]) && s.YError[i] > 0) {
                // A vertical bar from Y - e to Y + e, with caps one marker radius to each side.
                painter.drawLine(QPointF(c.x(), py(s.Y[i] - s.YError[i])), QPointF(c.x(), py(s.Y[i] + s.YError[i])));
                painter.drawLine(QPointF(c.x() - marker, py(s.Y[i] - s.YError[i])),
                                 QPointF(c.x() + marker, py(s.Y[i] - s.YError[i])));
                painter.drawLine(QPointF(c.x() - marker, py(s.Y[i] + s.YError[i])),
                                 QPointF(c.x() + marker, py(s.Y[i] + s.YError[i])));
            }
            painter.drawEllipse(c, marker, marker);
        }
        // The brush is cleared so that a later line series' path is not drawn filled.
        painter.setBrush(Qt::NoBrush);
    }
    painter.restore();

    // The legend in the top-left corner of the frame.
    double y = plot.top() + 0.6 * line;
    for (const TSeries& s : Series) {
        const double x = plot.left() + 0.8 * line;
        painter.setPen(QPen(s.Color, 3 * scale));
        if (s.Line) {
            painter.drawLine(QPointF(x, y), QPointF(x + 1.6 * line, y));
        } else {
            painter.setBrush(s.Color);
            painter.drawEllipse(QPointF(x + 0.8 * line, y), marker, marker);
            painter.setBrush(Qt::NoBrush);
        }
        painter.setPen(Qt::black);
        painter.drawText(QRectF(x + 2.0 * line, y - 0.5 * line, plot.width() - 3 * line, line),
                         Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(s.Name));
        y += 1.2 * line;
    }
    painter.restore();
}

std::string TPlot::Png() const
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // The painter's scope ends here, so painting is finished before the image is saved.
        Draw(painter, QRectF(0, 0, kWidth, kHeight), 1.0);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // An encoder failure is reported as an exception rather than as empty bytes.
    if (!image.save(&buffer, "PNG"))
        throw std::runtime_error("Не удалось сохранить график в формате PNG");
    return bytes.toStdString();
}

std::string TPlot::Svg() const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(QSize(kWidth, kHeight));
    svg.setViewBox(QRect(0, 0, kWidth, kHeight));
    svg.setTitle(QString::fromStdString(Title));
    {
        QPainter painter(&svg);
        // Ending the painter here makes the generator finish the SVG before the buffer is read.
        Draw(painter, QRectF(0, 0, kWidth, kHeight), 1.0);
    }
    return bytes.toStdString();
}

namespace {

// The PDF writer stamps the document with the time it was made, so that two
// exports of the same data would differ. The entry is blanked where it stands
// (white space is allowed between a dictionary's entries, and no offset moves):
// the same data give the same file, and the date is optional.
void LeaveOutCreationDate(QByteArray& pdf)
{
    const qsizetype start = pdf.indexOf("/CreationDate (");
    const qsizetype end = start < 0 ? -1 : pdf.indexOf(')', start);
    // Only the first entry is blanked, and only when its closing parenthesis is found; otherwise
    // the bytes are left unchanged.
    if (end > start)
        pdf.replace(start, end + 1 - start, QByteArray(end + 1 - start, ' '));
}

}  // namespace

std::string TPlot::Pdf() const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setPageSize(QPageSize(QSizeF(160, 120), QPageSize::Millimeter));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        // 160 mm is 6.3 in, and 6.3 in at 254 dots per inch gives 1600 dots across and 1200 down.
        pdf.setResolution(254);  // 1600 x 1200 dots on the page
        pdf.setTitle(QString::fromStdString(Title));
        pdf.setCreator("korvan");
        QPainter painter(&pdf);
        const QRect page = painter.viewport();
        // The scale is the page width over 1600, so pens and fonts keep the proportions of the
        // PNG.
        Draw(painter, QRectF(page), double(page.width()) / kWidth);
    }
    // The writer has been closed by the end of its scope, so the PDF is complete before its date
    // entry is blanked.
    LeaveOutCreationDate(bytes);
    return bytes.toStdString();
}
