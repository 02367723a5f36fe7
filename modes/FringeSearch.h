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
void FindFringePoints(const TBitmap& frame, const TRect& work, std::vector<TPoint>& points);
