#include "graph3d/Graph3DView.h"

#include <algorithm>

#include "platform/raster/RoundHalfEven.h"

float DegreesToRadians(int32_t degrees)
{
    return float(degrees * 0.017453);
}

int32_t RadiansToDegrees(float radians)
{
    return RoundHalfEven(radians * 57.296);
}

int32_t WrapDegrees(int32_t degrees)
{
    if (degrees > 360)
        return (degrees - 1) % 360 + 1;
    if (degrees < 0) {
        const int32_t rest = degrees % 360;
        return rest < 0 ? rest + 360 : 0;
    }
    return degrees;
}

int32_t SaturatedAdd(int32_t a, int64_t b)
{
    return int32_t(std::clamp<int64_t>(int64_t(a) + b, INT32_MIN, INT32_MAX));
}

TPoint TViewTransform::Project(const TPoint3& p) const
{
    const double x = p.x;
    const double y = p.y;
    const double z = p.z;
    const double right = (x * SinTheta - y * CosTheta) * ScaleX;
    const double up = (x * CosTheta * SinPhi + y * SinTheta * SinPhi + z * CosPhi) * ScaleY;
    return {SaturatedAdd(Origin.x, RoundHalfEven(right)), SaturatedAdd(Origin.y, -int64_t(RoundHalfEven(up)))};
}

TPoint3 EyePosition(const TPoint3& center, const TViewTransform& view)
{
    return {float(center.x + 10000.0 * view.CosPhi * view.CosTheta),
            float(center.y + 10000.0 * view.CosPhi * view.SinTheta),
            float(center.z - 10000.0 * view.SinPhi)};
}

float HorizontalDistanceSq(const TPoint3& a, const TPoint3& b)
{
    const double dx = double(a.x) - b.x;
    const double dy = double(a.y) - b.y;
    return float(dx * dx + dy * dy);
}

std::array<bool, 5> BoxLinesBehind(const TPoint3& dataCenter, const TPoint3& eye)
{
    const float centerDistance = HorizontalDistanceSq(dataCenter, eye);
    const auto behind = [&](TPoint3 testPoint) { return centerDistance < HorizontalDistanceSq(testPoint, eye); };
    return {behind({dataCenter.x, 0, 0}), behind({0, dataCenter.y, 0}), behind({0, 0, dataCenter.z}),
            behind({dataCenter.x, 100, 0}), behind({100, dataCenter.y, 0})};
}
