// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SelectionSetting.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <limits>

namespace {

std::string_view Trimmed(std::string_view text)
{
    // Only spaces and tabs count as blanks; text made only of blanks becomes empty.
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A whole number without sign, the whole text.
std::optional<int64_t> Number(std::string_view text)
{
    text = Trimmed(text);
    int64_t value = 0;
    // from_chars accepts a leading minus, which the value < 0 test rejects; a plus sign, text
    // after the digits or overflow past 64 bits fails.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

}  // namespace

std::string SelectionText(const TRect& selection)
{
    // An empty selection writes empty text, which the settings file reads as no selection.
    if (selection.IsEmpty())
        return {};
    // Width and height are subtracted in 64 bits, so Right - Left cannot overflow 32 bits.
    return std::to_string(selection.Left) + "," + std::to_string(selection.Top) + "," +
        std::to_string(int64_t(selection.Right) - selection.Left) + "," +
        std::to_string(int64_t(selection.Bottom) - selection.Top);
}

std::optional<TRect> ParseSelection(std::string_view text)
{
    std::array<int64_t, 4> values{};
    for (size_t i = 0; i < values.size(); ++i) {
        // The first three numbers each end at a comma and the fourth takes the rest, so
        // "1,2,3,4,5" fails because "4,5" is not a number.
        const size_t comma = i + 1 < values.size() ? text.find(',') : text.size();
        if (comma == std::string_view::npos)
            return std::nullopt;
        const std::optional<int64_t> value = Number(text.substr(0, comma));
        if (!value)
            return std::nullopt;
        values[i] = *value;
        // The min keeps the last field from removing past the end of the text.
        text.remove_prefix(std::min(comma + 1, text.size()));
    }
    constexpr int64_t largest = std::numeric_limits<int32_t>::max();
    const auto [x, y, w, h] = values;
    // Example: " 10, 20 ,30,40" gives x 10, y 20, w 30, h 40, which is TRect{10, 20, 40, 60}. An x
    // of 2147483647 with w 1 fails the sum check.
    if (w < 1 || h < 1 || x > largest || y > largest || x + w > largest || y + h > largest)
        return std::nullopt;
    return TRect{int32_t(x), int32_t(y), int32_t(x + w), int32_t(y + h)};
}
