// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/raster/TCanvas.h"

class TBitmap;

// Where the first tracking step places the particle in `rect` (right and
// bottom exclusive). Single noisy pixels are often darker than a particle's
// centre, and a dark fringe darker than a particle on a bright one, so each
// pixel is scored by how far the 5 x 5 box around it (a particle of a few
// pixels' radius) lies below the mean of the 15 x 15 square around it (the
// local background): the sum over the box's pixels inside the frame of their
// brightness less that mean. The best
// score in the rectangle's part inside the frame is found in column order
// (columns left to right, each top to bottom, the first of equal scores), and
// then the darkest pixel of its 5 x 5 box, in the same order. Where the
// rectangle holds no pixel darker than the outside of the frame (765), the
// result is the darkest pixel rule's: the top-left corner. On a clean frame
// with one particle this is the darkest pixel, the start without smoothing.
TPoint FindParticleStart(const TBitmap& frame, const TRect& rect);

// The darkest pixel of `rect` in column order (the first of equally dark
// pixels); a rectangle without pixels gives its top-left corner. `darkness`,
// where given, receives its brightness (765 for none).
TPoint FindDarkestPixel(const TBitmap& frame, const TRect& rect, int32_t* darkness = nullptr);
