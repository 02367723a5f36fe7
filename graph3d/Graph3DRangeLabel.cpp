// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph3d/Graph3DRangeLabel.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

// The range is taken in double before dividing by pi. For example, zMin = 0 and zMax = 2*pi gives
// q ≈ 2, so base "Phase" becomes "Phase (2 Pi)".
std::string RangeLabel(const std::string& base, float zMin, float zMax, const std::string& decimalSeparator)
{
    const double q = (double(zMax) - zMin) / std::numbers::pi;
    return base + " (" + FormatTwoDigits(q, decimalSeparator) + " Pi)";
}

std::string FormatTwoDigits(double q, const std::string& decimalSeparator)
{
    if (q == 0)
        return "0";
    char text[32];
    // Infinity and NaN have no digits to split, so "%g" prints them as they are.
    if (!std::isfinite(q)) {
        std::snprintf(text, sizeof text, "%g", q);
        return text;
    }
    // "d.de[+-]x": the two digits rounded, and q = d.d * 10^x.
    std::snprintf(text, sizeof text, "%.1e", std::fabs(q));
    // For |q| the text is "d.de+xx", so text[0] and text[2] are the two digits and atoi reads the
    // signed exponent from text[4]. For example, 0.05 gives "5.0e-02": first '5', second '0',
    // power -2.
    const char first = text[0];
    const char second = text[2];
    const int power = std::atoi(text + 4);

    std::string result = q < 0 ? "-" : "";
    if (power >= -4 && power <= 1) {
        // Two digits make the whole number 10..99, so the second digit stays even when it is '0':
        // 20 gives "20".
        if (power == 1) {
            result += first;
            result += second;
        } else if (power == 0) {
            result += first;
            if (second != '0')
                result += decimalSeparator + second;
        } else {
            // Zeros after the separator fill in the exponent, so 0.05 (power -2) gives "0.0" + "5"
            // and 0.00015 (power -4) gives "0.000" + "15".
            result += '0';
            result += decimalSeparator;
            result.append(size_t(-power - 1), '0');
            result += first;
            if (second != '0')
                result += second;
        }
    } else {
        // Rounding can push q into this branch: 99.7 prints as "1.0e+02" and becomes "1E2". A
        // value of 5e-5 gives "5E-5", because to_string keeps the minus sign.
        result += first;
        if (second != '0')
            result += decimalSeparator + second;
        result += 'E';
        result += std::to_string(power);
    }
    return result;
}
