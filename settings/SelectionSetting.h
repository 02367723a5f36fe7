// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/raster/TCanvas.h"

// The selection as text, "X,Y,W,H": its left and top edges, width and height
// in pixels of the picture (x right, y down), as the command line takes it and
// the settings file keeps it (General/Selection).

// The text of a selection; empty for an empty one.
std::string SelectionText(const TRect& selection);

// Four whole numbers separated by commas, blanks allowed around each: X and Y
// at least 0, W and H at least 1, X + W and Y + H within 32 bits. Nothing for
// any other text.
std::optional<TRect> ParseSelection(std::string_view text);
