// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

#include "platform/raster/TBitmap.h"

// Reads an image file (BMP, PNG, TIFF, ... as Qt reads them) into the bitmap,
// converted to 24 bits per pixel. Throws std::runtime_error with a message that
// names the file when it is missing, unreadable, damaged or no image; the
// bitmap is left as it was then.
void ReadTestImage(const std::string& fileName, TBitmap& bitmap);
