// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small numeric helpers of the image window.
#include "platform/raster/ScanlineBytes.h"
