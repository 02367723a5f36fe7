// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The phase-difference surface of one interferogram, read along reference
// sections (rows) of the work rectangle; see PhaseExtrema.h for the extrema
// and the phase along one section.
//
// Sections: n rows spread evenly over the rectangle's height, row k at
// top + floor((2 k + 1) * height / (2 n)), the middle of the k-th of n equal
// bands; never more sections than rows.
// Matching: the fringe orders of a section are counted from its left end, so
// sections are brought to the same fringe numbering one after another, top to
// bottom: section k moves by the whole number of fringes m (2 pi m) that best
// matches the section above it, m the median, over section k's extrema, of
// the rounded fringe difference between the section above (its phase at the
// extremum's column, interpolated between its own extrema, so an extremum it
// lacks does not matter) and the extremum's order.
// Incline: the least-squares plane a + b x + c y through the phase of every
// section pixel; its residuals are the phase difference.
#include <cstdint>
#include <vector>

#include "modes/PhaseExtrema.h"
#include "platform/raster/TCanvas.h"

class TBitmap;

struct TPhaseParameters {
    int32_t Sections = 5;  // at least 2
    TExtremaThresholds Extrema;
    bool RemoveIncline = false;
};

struct TPhaseSection {
    int32_t Row = 0;
    std::vector<TPhaseExtremum> Extrema;  // X in image columns; Order after matching
    std::vector<double> Phase;  // radians, one per column from TPhaseSurface::Left; empty: no fringes
};

struct TPhaseSurface {
    int32_t Left = 0;  // the first column of every section
    int32_t Width = 0;  // columns per section
    std::vector<TPhaseSection> Sections;  // every section read, top to bottom
    int32_t Fringes = 0;  // bright fringes on a section, the median over the sections with a phase
    double Range = 0;  // max - min of the phase shown, radians
    double RmsResidual = 0;  // of the phase about its least-squares plane, radians
    bool InclineRemoved = false;

    // Sections with a phase: at least two make a surface.
    int32_t PhaseSections() const;
    bool Found() const { return PhaseSections() >= 2; }
};

// Reads the sections of `frame` inside `work` (clipped to the frame) and
// reconstructs the surface into `out`, whose buffers are reused.
void ReconstructPhase(const TBitmap& frame, TRect work, const TPhaseParameters& parameters, TPhaseSurface& out);

// The rows of `sections` sections over rows top..top+height-1.
std::vector<int32_t> SectionRows(int32_t top, int32_t height, int32_t sections);
