// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/PhaseReport.h"

#include <numbers>

#include "modes/MeasurementCsv.h"

namespace {

// Every CSV line ends with CR LF, the comment line and the column header included.
constexpr char kEnd[] = "\r\n";

QString Number(double value, const QLocale& locale)
{
    // Fixed notation with two decimals and the locale's own decimal mark, so 3.0456 reads "3,05"
    // in a locale that uses a comma.
    return locale.toString(value, 'f', 2);
}

}  // namespace

std::string PhaseText(const TPhaseSurface& surface, const QLocale& userLocale)
{
    if (!surface.Found())
        return "Полосы не найдены";
    QLocale locale = userLocale;
    // Grouping is turned off on a copy, so a count such as 1200 has no thousands mark and the
    // caller's locale is left as it was.
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    // Dividing by 2 pi turns radians into wavelengths: a range of 3.05 rad gives 3.05 / 6.283 ≈
    // 0.49 λ.
    const QString text = "Полос: " + locale.toString(surface.Fringes) + ", размах фазы " +
        Number(surface.Range, locale) + " рад (" + Number(surface.Range / (2 * std::numbers::pi), locale) +
        " λ), СКО от плоскости " + Number(surface.RmsResidual, locale) + " рад";
    return text.toStdString();
}

std::string PhaseCsv(const TPhaseSurface& surface)
{
    std::string out = "# phase difference";
    out += surface.InclineRemoved ? " less its least-squares plane" : ", incline kept";
    out += "; fringes " + std::to_string(surface.Fringes) + ", range " + CsvNumber(surface.Range) +
        " rad, rms about the plane " + CsvNumber(surface.RmsResidual) + " rad" + kEnd;
    out += "row_px,x_px,phase_rad";
    out += kEnd;
    // Sections with an empty phase add no records; x_px is the image column, Left plus the index
    // along the section.
    for (const TPhaseSection& section : surface.Sections)
        for (size_t i = 0; i < section.Phase.size(); ++i)
            out += std::to_string(section.Row) + "," + std::to_string(surface.Left + int64_t(i)) + "," +
                CsvNumber(section.Phase[i]) + kEnd;
    return out;
}
