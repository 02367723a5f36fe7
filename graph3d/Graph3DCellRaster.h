// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The surface's cells drawn straight into the bitmap, pixel for pixel as the
// canvas's Polygon draws them with a solid one-pixel pen: the inside filled by
// the even-odd rule (pixel centres at integer coordinates, left and top
// borders inside, right and bottom ones not), then the four edges by the line
// rule. Only cells whose four corners lie inside the bitmap are drawn here, so
// nothing is clipped and the coordinates stay small; the caller draws the
// others through the canvas. A cell costs a few divisions and the pixels it
// covers, without the canvas's per-call set-up and change notice.
#include <array>

#include "platform/raster/RasterTarget.h"
#include "platform/raster/TCanvas.h"

// Draws the cell and returns true when its corners lie inside `target`;
// otherwise draws nothing and returns false. `fill` false: the outline alone.
bool DrawCellInside(const RasterTarget& target, const std::array<TPoint, 4>& corners, bool fill, Bgr brush, Bgr pen);
