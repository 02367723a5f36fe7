#pragma once
#include <QImage>

#include "platform/raster/TBitmap.h"

// Turns bitmaps into the 32-bit images that Qt paints without converting
// again. Each writes into `image`, whose memory is reused while the size stays,
// so showing a frame allocates nothing.

// The picture as it is.
void RenderOpaque(const TBitmap& picture, QImage& image);
// The picture with its key colour (the bottom-left pixel) fully transparent.
void RenderKeyed(const TBitmap& picture, QImage& image);
// The picture with `overlay` laid over it from the top-left corner; the
// overlay's key colour lets the picture show through.
void RenderComposed(const TBitmap& picture, const TBitmap& overlay, QImage& image);
