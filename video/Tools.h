#pragma once
// Small numeric helpers of the image window.
#include "platform/raster/ScanlineBytes.h"
