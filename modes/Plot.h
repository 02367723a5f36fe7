// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <vector>

#include <QColor>

class QPainter;
class QRectF;

// A chart for a paper: linear axes with units, ticks at 1, 2 or 5 times a
// power of ten, a legend, and series of points (with optional vertical error
// bars) or lines. Drawn with QPainter on any paint device, and written as PNG
// (1600 x 1200 pixels), SVG and PDF.
class TPlot {
public:
    struct TSeries {
        std::string Name;  // in the legend
        QColor Color;
        bool Line = false;  // a line through the points; else markers
        std::vector<double> X, Y;
        std::vector<double> YError;  // one per point, or empty: no error bars
    };

    std::string Title;
    std::string XLabel;  // with the unit: "lag, s"
    std::string YLabel;
    std::vector<TSeries> Series;

    // Draws the chart into `area` of the painter's device; `scale` multiplies
    // pen widths and font sizes (1 at 1600 x 1200 pixels).
    void Draw(QPainter& painter, const QRectF& area, double scale) const;

    std::string Png() const;  // 1600 x 1200 pixels
    std::string Svg() const;
    std::string Pdf() const;  // one page, 160 x 120 mm, without a creation date: the same plot, the same file
};
