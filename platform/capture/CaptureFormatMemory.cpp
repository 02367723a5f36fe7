// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/capture/CaptureFormatMemory.h"

#include "platform/capture/FrameLayout.h"

#include <charconv>

namespace {
TCaptureFormatMemory& Memory()
{
    static TCaptureFormatMemory memory;
    return memory;
}

// A positive number at the start of `text`, which it then skips; empty otherwise.
std::optional<int32_t> TakeNumber(std::string_view& text)
{
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || value <= 0)
        return std::nullopt;
    text.remove_prefix(size_t(end - text.data()));
    return value;
}
}  // namespace

void SetCaptureFormatMemory(TCaptureFormatMemory memory)
{
    Memory() = std::move(memory);
}

const TCaptureFormatMemory& CaptureFormatMemory()
{
    return Memory();
}

std::string KeptFormatText(const TKeptFormat& format)
{
    std::string code;
    for (int shift = 0; shift < 32; shift += 8)
        code.push_back(char((format.PixelFormat >> shift) & 0xFF));
    return std::to_string(format.Size.Width) + "x" + std::to_string(format.Size.Height) + " " + code;
}

std::optional<TKeptFormat> ParseKeptFormat(const std::string& text)
{
    std::string_view rest(text);
    const std::optional<int32_t> width = TakeNumber(rest);
    if (!width || rest.empty() || rest.front() != 'x')
        return std::nullopt;
    rest.remove_prefix(1);
    const std::optional<int32_t> height = TakeNumber(rest);
    // Codes that end in blanks ("Y16 ") lose them where the text is kept.
    if (!height || rest.size() < 2 || rest.size() > 5 || rest.front() != ' ')
        return std::nullopt;
    TKeptFormat format{{*width, *height}, 0};
    for (size_t i = 0; i < 4; ++i) {
        const char letter = 1 + i < rest.size() ? rest[1 + i] : ' ';
        if (letter < ' ' || letter > '~')
            return std::nullopt;
        format.PixelFormat |= uint32_t(uint8_t(letter)) << (8 * i);
    }
    if (FrameBytes(format.Size) == 0)
        return std::nullopt;
    return format;
}
