// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

#include <QLocale>

#include "modes/PhaseSurface.h"

// The status line of a reconstruction: the fringes found, the phase range in
// radians and in wavelengths (one wavelength of path difference is 2 pi) and
// the RMS of the phase about its least-squares plane, in `locale`'s numbers:
// "Полос: 6, размах фазы 3,05 рад (0,49 λ), СКО от плоскости 0,71 рад";
// "Полосы не найдены" when there is no surface.
std::string PhaseText(const TPhaseSurface& surface, const QLocale& locale);

// The phase of every section as CSV (see MeasurementCsv.h for the format):
// row_px, x_px, phase_rad, one record per section pixel, sections top first.
std::string PhaseCsv(const TPhaseSurface& surface);
