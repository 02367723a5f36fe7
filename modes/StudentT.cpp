// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/StudentT.h"

#include <array>

namespace {

// clang-format off
constexpr std::array<double, FewDegreesOfFreedom> kQuantiles = {
    12.7062047, 4.3026527, 3.1824463, 2.7764451, 2.5705818, 2.4469119, 2.3646243, 2.3060041, 2.2621572, 2.2281389,
    2.2009852,  2.1788128, 2.1603687, 2.1447867, 2.1314495, 2.1199053, 2.1098156, 2.1009220, 2.0930241, 2.0859634,
    2.0796138,  2.0738731, 2.0686576, 2.0638986, 2.0595386, 2.0555294, 2.0518305, 2.0484071, 2.0452296, 2.0422725,
};
// clang-format on

}  // namespace

double StudentT95(std::size_t freedom)
{
    if (freedom == 0)
        return 0;
    if (freedom <= kQuantiles.size())
        return kQuantiles[freedom - 1];
    return 1.959964;
}
