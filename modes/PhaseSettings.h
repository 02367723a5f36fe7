// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "modes/PhaseSurface.h"

// The phase-difference mode's settings as one step reads them. Every value
// that does not convert, or is out of its range, reads as its default:
// sections a positive integer (default 5; 1 reads as 2, the fewest a surface
// needs); points an odd integer of at least 3 (default 5); the two thresholds
// finite numbers (0.5 and 1); the switches as the toolbar and the options
// dialog show them when the file lacks them (reconstruction and fixed scale
// off, extrema shown, incline kept).
struct TPhaseOptions {
    bool Reconstruct = false;
    bool FixScale = false;
    bool ShowExtrema = true;
    TPhaseParameters Parameters;
};

// Only the switch is read while the reconstruction is off.
TPhaseOptions ReadPhaseOptions();
