// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>

#include "graph3d/Graph3DTypes.h"
#include "platform/raster/RoundHalfEven.h"
#include "platform/raster/TCanvas.h"

// The parallel projection of graph space onto client pixels, as small pure
// functions of the view state.

// The view angles are kept in radians as floats and shown in whole degrees.
// The conversion constants are rounded so that every whole degree 0..360
// reads back unchanged.
float DegreesToRadians(int32_t degrees);
int32_t RadiansToDegrees(float radians);
// Brings an angle into 0..360 by whole turns; 360 itself stays 360.
int32_t WrapDegrees(int32_t degrees);

// Sum of two pixel coordinates held within the 32-bit range.
inline int32_t SaturatedAdd(int32_t a, int64_t b)
{
    return int32_t(std::clamp<int64_t>(int64_t(a) + b, INT32_MIN, INT32_MAX));
}

struct TViewTransform {
    float SinTheta = 0;
    float CosTheta = 1;
    float SinPhi = 0;
    float CosPhi = 1;
    float ScaleX = 0.5f;  // pixels per graph unit
    float ScaleY = 0.5f;
    TPoint Origin;  // client pixel of graph point (0, 0, 0)

    // Client pixel of p: screen x along (sin θ, -cos θ, 0), screen up along
    // (cos θ sin φ, sin θ sin φ, cos φ), rounded halves to even.
    TPoint Project(const TPoint3& p) const
    {
        const double x = p.x;
        const double y = p.y;
        const double z = p.z;
        const double right = (x * SinTheta - y * CosTheta) * ScaleX;
        const double up = (x * CosTheta * SinPhi + y * SinTheta * SinPhi + z * CosPhi) * ScaleY;
        return {SaturatedAdd(Origin.x, RoundHalfEven(right)), SaturatedAdd(Origin.y, -int64_t(RoundHalfEven(up)))};
    }
};

// The far viewer 10000 graph units from `center` along the viewing axis; the
// drawing order and the hidden box lines are measured from it.
TPoint3 EyePosition(const TPoint3& center, const TViewTransform& view);

// Squared distance in the floor plane (z is ignored), rounded to a float.
// Inline: the depth sort takes it for every cell at every turn.
inline float HorizontalDistanceSq(const TPoint3& a, const TPoint3& b)
{
    const double dx = double(a.x) - b.x;
    const double dy = double(a.y) - b.y;
    return float(dx * dx + dy * dy);
}

// Which lines of the axes box lie behind the surface, in the order X axis,
// Y axis, Z axis, opposite X edge, opposite Y edge: those whose test point on
// the floor is farther from the eye than the data centre (a tie is in front).
std::array<bool, 5> BoxLinesBehind(const TPoint3& dataCenter, const TPoint3& eye);
