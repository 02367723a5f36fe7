// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph3d/Graph3DView.h"

float DegreesToRadians(int32_t degrees)
{
    // For example, 90 degrees becomes about 1.570770 radians, and 218 multiplies that back to
    // about 89.9988, which rounds to 90.
    return float(degrees * 0.017453);
}

int32_t RadiansToDegrees(float radians)
{
    return RoundHalfEven(radians * 57.296);
}

int32_t WrapDegrees(int32_t degrees)
{
    // (d - 1) % 360 + 1 keeps multiples of 360 at 360: 361 gives 1 and 720 gives 360.
    if (degrees > 360)
        return (degrees - 1) % 360 + 1;
    if (degrees < 0) {
        // -90 gives 270, but an exact negative turn such as -360 has rest 0 and gives 0.
        const int32_t rest = degrees % 360;
        return rest < 0 ? rest + 360 : 0;
    }
    return degrees;
}

TPoint3 EyePosition(const TPoint3& center, const TViewTransform& view)
{
    // The eye lies along (cos φ cos θ, cos φ sin θ, -sin φ) from the centre.
    return {float(center.x + 10000.0 * view.CosPhi * view.CosTheta),
            float(center.y + 10000.0 * view.CosPhi * view.SinTheta), float(center.z - 10000.0 * view.SinPhi)};
}

std::array<bool, 5> BoxLinesBehind(const TPoint3& dataCenter, const TPoint3& eye)
{
    const float centerDistance = HorizontalDistanceSq(dataCenter, eye);
    // Only floor-plane distances are compared, so each test point's z has no effect.
    const auto behind = [&](TPoint3 testPoint) { return centerDistance < HorizontalDistanceSq(testPoint, eye); };
    return {behind({dataCenter.x, 0, 0}), behind({0, dataCenter.y, 0}), behind({0, 0, dataCenter.z}),
            behind({dataCenter.x, 100, 0}), behind({100, dataCenter.y, 0})};
}
