// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/PhaseSurface.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/raster/TBitmap.h"

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

TRect ClippedToFrame(const TBitmap& frame, TRect work)
{
    // Clipping can leave Right below Left or Bottom below Top, and ReconstructPhase treats that as
    // an empty rectangle.
    work.Left = std::max(work.Left, 0);
    work.Top = std::max(work.Top, 0);
    work.Right = std::min(work.Right, frame.Width());
    work.Bottom = std::min(work.Bottom, frame.Height());
    return work;
}

// Blue + green + red of row `row`, columns left..left+width-1.
void RowProfile(const TBitmap& frame, int32_t row, int32_t left, int32_t width, std::vector<int32_t>& profile)
{
    profile.resize(size_t(width));
    // Three bytes per pixel are read, so the profile value lies in 0..765; the left offset is
    // widened to 64 bits before it is multiplied.
    const uint8_t* pixel = frame.ScanLine(row) + 3 * int64_t(left);
    for (size_t x = 0; x < profile.size(); ++x, pixel += 3)
        profile[x] = int32_t(pixel[0]) + pixel[1] + pixel[2];
}

double Median(std::vector<double>& values)
{
    // For an even count this is the upper middle; nth_element reorders `values`, and callers pass
    // a non-empty vector.
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// Whole fringes to add to `section` so that it matches `above`.
int64_t FringeShift(const TPhaseSection& above, const TPhaseSection& section, int32_t left,
                    std::vector<double>& differences)
{
    differences.clear();
    // `above` always has a phase, because only sections with one become `above`, so subtracting
    // one here cannot wrap.
    const size_t last = above.Phase.size() - 1;
    for (const TPhaseExtremum& extremum : section.Extrema) {
        // Extremum X is in image columns by now, so `left` brings it back into the section and the
        // clamp keeps it within the upper phase.
        const double column = std::clamp(std::round(extremum.X - left), 0.0, double(last));
        const double own = extremum.Order * std::numbers::pi;
        // For example, an upper phase of 13.0 at that column against order 2 (6.28 rad) gives
        // (13.0 - 6.28) / 6.28 ≈ 1.07, rounded to 1 fringe.
        differences.push_back(std::round((above.Phase[size_t(column)] - own) / kTwoPi));
    }
    return int64_t(Median(differences));
}

struct TPlane {
    double A = 0, B = 0, C = 0;  // a + b x + c y
    double At(double x, double y) const { return A + B * x + C * y; }
};

// The count and sums of the points' x, y and phase, in section order.
struct TPointSums {
    double N = 0, X = 0, Y = 0, Z = 0;

    void Add(const TPhaseSection& section)
    {
        for (size_t i = 0; i < section.Phase.size(); ++i) {
            N += 1;
            // x is the index along the section, not the image column, so the plane's B and A refer
            // to columns counted from Left.
            X += double(i);
            Y += section.Row;
            Z += section.Phase[i];
        }
    }
};

TPlane FitPlane(const TPhaseSurface& surface, const TPointSums& sums)
{
    const double n = sums.N, sx = sums.X, sy = sums.Y, sz = sums.Z;
    if (n == 0)
        return {};
    // The sums are taken about the means, which keeps the products small and the 2 by 2 solve well
    // conditioned.
    const double mx = sx / n, my = sy / n, mz = sz / n;
    double xx = 0, yy = 0, xy = 0, xz = 0, yz = 0;
    for (const TPhaseSection& section : surface.Sections)
        for (size_t i = 0; i < section.Phase.size(); ++i) {
            const double dx = double(i) - mx, dy = section.Row - my, dz = section.Phase[i] - mz;
            xx += dx * dx;
            yy += dy * dy;
            xy += dx * dy;
            xz += dx * dz;
            yz += dy * dz;
        }
    // det is zero when every point shares one row (yy = 0) or one column; the fit then falls back
    // to a slope in the one varying direction.
    const double det = xx * yy - xy * xy;
    TPlane plane;
    if (det > 0) {
        plane.B = (xz * yy - yz * xy) / det;
        plane.C = (yz * xx - xz * xy) / det;
    } else if (xx > 0) {
        plane.B = xz / xx;
    } else if (yy > 0) {
        plane.C = yz / yy;
    }
    // A puts the plane through the centroid of the points.
    plane.A = mz - plane.B * mx - plane.C * my;
    return plane;
}

// Matches the sections and sums their points for the plane on the way.
TPointSums MatchSections(TPhaseSurface& surface)
{
    TPointSums sums;
    std::vector<double> differences;
    // `above` is the last section with a phase, so a section with no fringes is skipped and its
    // neighbours are matched across it.
    const TPhaseSection* above = nullptr;
    for (TPhaseSection& section : surface.Sections) {
        if (section.Phase.empty())
            continue;
        if (above != nullptr) {
            const int64_t shift = FringeShift(*above, section, surface.Left, differences);
            for (double& value : section.Phase)
                value += kTwoPi * double(shift);
            for (TPhaseExtremum& extremum : section.Extrema)
                extremum.Order += int32_t(2 * shift);
        }
        // The points are summed after the shift, so the plane is fitted to the matched phase.
        sums.Add(section);
        above = &section;
    }
    return sums;
}

void Summarise(TPhaseSurface& surface, const TPlane& plane, bool removeIncline)
{
    double squares = 0, count = 0;
    double low = INFINITY, high = -INFINITY;
    std::vector<double> fringes;
    for (TPhaseSection& section : surface.Sections) {
        if (section.Phase.empty())
            continue;
        fringes.push_back(double(std::count_if(section.Extrema.begin(), section.Extrema.end(),
                                               [](const TPhaseExtremum& e) { return e.Maximum; })));
        for (size_t i = 0; i < section.Phase.size(); ++i) {
            const double residual = section.Phase[i] - plane.At(double(i), section.Row);
            squares += residual * residual;
            count += 1;
            // With incline removal the range below is taken over the residuals; without it, over
            // the matched phase.
            if (removeIncline)
                section.Phase[i] = residual;
            low = std::min(low, section.Phase[i]);
            high = std::max(high, section.Phase[i]);
        }
    }
    surface.RmsResidual = count > 0 ? std::sqrt(squares / count) : 0;
    surface.Range = count > 0 ? high - low : 0;
    // The lower median of the counts.
    std::sort(fringes.begin(), fringes.end());
    // For example, counts {3, 4, 5, 6} take index 1, giving 4.
    surface.Fringes = fringes.empty() ? 0 : int32_t(fringes[(fringes.size() - 1) / 2]);
    surface.InclineRemoved = removeIncline;
}

}  // namespace

int32_t TPhaseSurface::PhaseSections() const
{
    return int32_t(std::count_if(Sections.begin(), Sections.end(),
                                 [](const TPhaseSection& section) { return !section.Phase.empty(); }));
}

std::vector<int32_t> SectionRows(int32_t top, int32_t height, int32_t sections)
{
    std::vector<int32_t> rows;
    if (height <= 0 || sections <= 0)
        return rows;
    // The count is capped at the height so that no row repeats; with top 10, height 100 and 5
    // sections the rows are 20, 40, 60, 80 and 100.
    const int64_t n = std::min<int64_t>(sections, height);
    for (int64_t k = 0; k < n; ++k)
        rows.push_back(int32_t(top + (2 * k + 1) * height / (2 * n)));
    return rows;
}

void ReconstructPhase(const TBitmap& frame, TRect work, const TPhaseParameters& parameters, TPhaseSurface& out)
{
    work = ClippedToFrame(frame, work);
    const std::vector<int32_t> rows =
        work.IsEmpty() ? std::vector<int32_t>{} : SectionRows(work.Top, work.Bottom - work.Top, parameters.Sections);
    out.Left = work.IsEmpty() ? 0 : work.Left;
    out.Width = work.IsEmpty() ? 0 : work.Right - work.Left;
    // Resizing keeps the existing sections' vectors, so their buffers are reused across calls.
    out.Sections.resize(rows.size());
    std::vector<int32_t> profile;
    for (size_t k = 0; k < rows.size(); ++k) {
        TPhaseSection& section = out.Sections[k];
        section.Row = rows[k];
        RowProfile(frame, rows[k], work.Left, out.Width, profile);
        FindExtrema(profile, parameters.Extrema, section.Extrema);
        SectionPhase(profile, section.Extrema, section.Phase);
        for (TPhaseExtremum& extremum : section.Extrema)
            extremum.X += work.Left;
    }
    // The order matters: matching shifts the phase, the plane needs the matched phase, and
    // Summarise may overwrite the phase with residuals.
    const TPointSums sums = MatchSections(out);
    const TPlane plane = FitPlane(out, sums);
    Summarise(out, plane, parameters.RemoveIncline);
}
