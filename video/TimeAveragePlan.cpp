// SPDX-License-Identifier: GPL-3.0-or-later
#include "video/TimeAveragePlan.h"

#include <initializer_list>

#include "platform/raster/RoundHalfEven.h"

namespace {

using TTable = uint8_t[256];

bool Fits(const TTimeAverageForm& form, const TTable& target)
{
    for (int x = 0; x < 256; ++x)
        if (EvaluateTimeAverageForm(form, uint8_t(x)) != target[x])
            return false;
    return true;
}

// One step of at most one unit in each run of 16 bytes (periods from about 16
// up), or the same pattern in every run (periods that divide 16).
bool FitNibble(const TTable& target, TTimeAverageForm& form)
{
    form = TTimeAverageForm{};
    form.Kind = TTimeAverageForm::Nibble;
    for (int a = 0; a < 16; ++a) {
        form.Base[a] = target[16 * a];
        int b = 1;
        while (b < 16 && target[16 * a + b] == form.Base[a])
            ++b;
        form.Step[a] = uint8_t(b);
    }
    if (Fits(form, target))
        return true;
    for (int i = 0; i < 16; ++i) {
        form.Low[i] = uint8_t(target[i] - target[0]);
        form.Step[i] = 16;
    }
    return Fits(form, target);
}

// x / period rounded by the multiply itself; the multiplier is 2^15 / period,
// rounded either way.
bool FitProduct(const TTable& target, int32_t period, TTimeAverageForm& form)
{
    form = TTimeAverageForm{};
    form.Kind = TTimeAverageForm::Product;
    const int32_t nearest = int32_t((32768 + int64_t(period) / 2) / period);
    for (int32_t multiplier : {nearest, nearest - 1, nearest + 1}) {
        if (multiplier < 0 || multiplier > 32767)
            continue;
        form.Multiplier = uint16_t(multiplier);
        if (Fits(form, target))
            return true;
    }
    return false;
}

// Round-to-nearest division by the period, ties one way (one term) or to the
// even side (two terms over twice the period); small periods only, where the
// 16-bit lanes hold the sums and the multiplier is exact enough.
bool FitDivide(const TTable& target, int32_t period, TTimeAverageForm& form)
{
    if (period > 64)
        return false;
    const int32_t half = period / 2;
    form = TTimeAverageForm{};
    form.Kind = TTimeAverageForm::Divide1;
    form.Multiplier = uint16_t((65536 + period - 1) / period);
    for (int32_t offset : {half, half - 1}) {
        form.Offset1 = uint16_t(offset);
        if (Fits(form, target))
            return true;
    }
    form.Kind = TTimeAverageForm::Divide2;
    form.Multiplier = uint16_t((65536 + 2 * period - 1) / (2 * period));
    const int32_t pairs[2][2] = {{half + period - 1, half}, {half + period, half - 1}};
    for (const auto& pair : pairs) {
        form.Offset1 = uint16_t(pair[0]);
        form.Offset2 = uint16_t(pair[1]);
        if (Fits(form, target))
            return true;
    }
    return false;
}

// The cheapest form first.
TTimeAverageForm Fit(const TTable& target, int32_t period)
{
    TTimeAverageForm product;
    if (FitProduct(target, period, product))
        return product;
    TTimeAverageForm divide;
    const bool divides = FitDivide(target, period, divide);
    if (divides && divide.Kind == TTimeAverageForm::Divide1)
        return divide;
    TTimeAverageForm nibble;
    if (FitNibble(target, nibble))
        return nibble;
    return divides ? divide : TTimeAverageForm{};
}

}  // namespace

uint8_t EvaluateTimeAverageForm(const TTimeAverageForm& form, uint8_t x)
{
    const auto divide = [&](uint16_t offset) { return (uint32_t(x + offset) * form.Multiplier) >> 16; };
    switch (form.Kind) {
    case TTimeAverageForm::Nibble: {
        const int a = x >> 4;
        const int b = x & 15;
        return uint8_t(form.Base[a] + form.Low[b] + (b >= form.Step[a] ? 1 : 0));
    }
    case TTimeAverageForm::Divide1: return uint8_t(divide(form.Offset1) > 255 ? 255 : divide(form.Offset1));
    case TTimeAverageForm::Divide2: {
        const uint32_t sum = divide(form.Offset1) + divide(form.Offset2);
        return uint8_t(sum > 255 ? 255 : sum);
    }
    case TTimeAverageForm::Product: return uint8_t((x * form.Multiplier + 16384) >> 15);
    case TTimeAverageForm::None: break;
    }
    return 0;
}

TTimeAveragePlan MakeTimeAveragePlan(int32_t period)
{
    TTimeAveragePlan plan;
    const double k = 1.0 - 1.0 / period;
    const double newWeight = 1.0 - k;
    TTable loss;
    bool lossFits = true;
    for (int x = 0; x < 256; ++x) {
        plan.NewTerm[x] = uint8_t(RoundHalfEven(newWeight * x));
        plan.OldTerm[x] = uint8_t(RoundHalfEven(k * x));
        lossFits = lossFits && plan.OldTerm[x] <= x;
        loss[x] = uint8_t(x - plan.OldTerm[x]);
    }
    plan.NewForm = Fit(plan.NewTerm, period);
    if (lossFits)
        plan.LossForm = Fit(loss, period);
    return plan;
}
