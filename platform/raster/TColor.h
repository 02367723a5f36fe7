// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>

// A colour as the drawing code stores it: red in the lowest byte, then green,
// then blue. Values with the top bit set refer to a system colour and are
// resolved when drawn (ResolveColor).
struct TColor {
    uint32_t Value = 0;

    constexpr TColor() = default;
    constexpr TColor(uint8_t red, uint8_t green, uint8_t blue)
        : Value(uint32_t(red) | uint32_t(green) << 8 | uint32_t(blue) << 16)
    {
    }
    static constexpr TColor FromValue(uint32_t value)
    {
        TColor c;
        c.Value = value;
        return c;
    }

    constexpr bool IsSystem() const { return (Value & 0xFF000000u) == 0x80000000u; }
    constexpr uint8_t Red() const { return uint8_t(Value); }
    constexpr uint8_t Green() const { return uint8_t(Value >> 8); }
    constexpr uint8_t Blue() const { return uint8_t(Value >> 16); }

    friend constexpr bool operator==(TColor a, TColor b) { return a.Value == b.Value; }
};

inline constexpr TColor clBlack{0, 0, 0};
inline constexpr TColor clWhite{255, 255, 255};
inline constexpr TColor clRed{255, 0, 0};
inline constexpr TColor clGreen{0, 128, 0};
inline constexpr TColor clBlue{0, 0, 255};
inline constexpr TColor clYellow{255, 255, 0};
inline constexpr TColor clBtnShadow = TColor::FromValue(0x80000010u);
inline constexpr TColor clBtnHighlight = TColor::FromValue(0x80000014u);
inline constexpr TColor clWindow = TColor::FromValue(0x80000005u);
inline constexpr TColor clBtnFace = TColor::FromValue(0x8000000Fu);
// What a pixel read outside a bitmap returns.
inline constexpr TColor clInvalid = TColor::FromValue(0xFFFFFFFFu);

// The plain red, green, blue value of a colour; system colours come from the
// application's palette (fixed classic values when no application exists).
TColor ResolveColor(TColor color);
