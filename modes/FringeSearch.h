// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <vector>

#include "platform/raster/TCanvas.h"

class TBitmap;

// The points of one dark fringe in the work rectangle, column by column from
// the left: every column x from work.Left up to work.Right - 13 (the 12
// columns next to the right edge are never searched) takes its darkest pixel
// (the upper of equally dark ones) among the rows work.Top .. work.Bottom - 1,
// once a point has been found only among the rows less than 10 away from the
// last point's row. A column yields a point when that row is above 0; a
// darkest pixel in row 0 yields nothing. Positions outside the frame count as
// brightness 765 and are never read. Replaces the contents of points.
//
// The rule as a plain loop is Reference::FringePoints, which the tests and the
// benchmark check the search against (tests/modes/ReferenceFringeSearch.h).
// The search finds the same points in three ways:
// - before the first point, sweeps along the rows over a batch of columns at
//   once (SweepDarkestRows), so that the frame is read in memory order;
// - after it, where the 19-row window around the last point needs no clipping,
//   the fringe is followed many columns a call (FollowFringe). The AVX2
//   follower reads each column's window ahead, around a guess of the next
//   point's row, while the column before is still being decided, and reads it
//   again when the guess misses; where the point stays in its row, it sweeps
//   eight columns at once for that row's window and takes them up to the
//   first whose point moves. The portable follower takes one column at a time;
//   frames lower than the read-ahead use it too;
// - a window that needs clipping, one column at a time.
void FindFringePoints(const TBitmap& frame, const TRect& work, std::vector<TPoint>& points);
