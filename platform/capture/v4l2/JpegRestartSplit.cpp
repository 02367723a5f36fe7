// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/capture/v4l2/JpegRestartSplit.h"

#include <algorithm>

namespace {

constexpr uint8_t kSof0 = 0xC0, kSof1 = 0xC1, kDht = 0xC4, kSoi = 0xD8, kEoi = 0xD9, kSos = 0xDA, kDqt = 0xDB,
                  kDri = 0xDD;

bool IsRestart(uint8_t marker)
{
    return marker >= 0xD0 && marker <= 0xD7;
}

uint16_t Word(const uint8_t* p)
{
    return uint16_t(p[0] << 8 | p[1]);
}

// What the headers say, and where the scan's entropy data begins.
struct THeaders {
    size_t HeightAt = 0;  // offset of the frame header's height
    int32_t Width = 0, Height = 0;
    int32_t McuWidth = 0, McuHeight = 0;
    uint32_t RestartInterval = 0;
    size_t ScanData = 0;
};

std::optional<THeaders> ReadHeaders(const uint8_t* data, size_t bytes)
{
    if (bytes < 4 || data[0] != 0xFF || data[1] != kSoi)
        return std::nullopt;
    THeaders headers;
    int32_t components = 0;
    for (size_t at = 2;;) {
        while (at < bytes && data[at] == 0xFF && at + 1 < bytes && data[at + 1] == 0xFF)
            ++at;  // fill bytes
        if (at + 4 > bytes || data[at] != 0xFF)
            return std::nullopt;
        const uint8_t marker = data[at + 1];
        const size_t length = Word(data + at + 2);
        if (length < 2 || at + 2 + length > bytes)
            return std::nullopt;
        const uint8_t* segment = data + at + 4;
        const bool known = marker == kDht || marker == kDqt || marker == kDri || (marker >= 0xE0 && marker <= 0xEF) ||
            marker == 0xFE || marker == kSof0 || marker == kSof1 || marker == kSos;
        if (!known)
            return std::nullopt;  // another coding, or a marker out of place
        if (marker == kSof0 || marker == kSof1) {
            if (headers.Height != 0 || length < 8)
                return std::nullopt;
            components = segment[5];
            if (segment[0] != 8 || (components != 1 && components != 3) || length != size_t(8 + 3 * components))
                return std::nullopt;
            headers.HeightAt = at + 5;
            headers.Height = Word(segment + 1);
            headers.Width = Word(segment + 3);
            int32_t hMax = 1, vMax = 1;
            for (int32_t c = 0; c < components; ++c) {
                const int32_t h = segment[7 + 3 * c] >> 4, v = segment[7 + 3 * c] & 15;
                if (h < 1 || h > 4 || v < 1 || v > 4)
                    return std::nullopt;
                hMax = std::max(hMax, h);
                vMax = std::max(vMax, v);
            }
            // A single component's scan takes one block as its unit.
            headers.McuWidth = components == 1 ? 8 : 8 * hMax;
            headers.McuHeight = components == 1 ? 8 : 8 * vMax;
            if (components == 1 && (hMax != 1 || vMax != 1))
                return std::nullopt;
        } else if (marker == kDri) {
            if (length != 4)
                return std::nullopt;
            headers.RestartInterval = Word(segment);
        } else if (marker == kSos) {
            // One scan with every component, in sequential order.
            if (headers.Height == 0 || headers.Width == 0 || length < 6 || segment[0] != components ||
                length != size_t(6 + 2 * components))
                return std::nullopt;
            headers.ScanData = at + 2 + length;
            return headers;
        }
        at += 2 + length;
    }
}

}  // namespace

std::optional<TJpegSplit> SplitAtRestart(const uint8_t* data, size_t bytes)
{
    const std::optional<THeaders> headers = ReadHeaders(data, bytes);
    if (!headers || headers->RestartInterval == 0)
        return std::nullopt;
    const uint32_t interval = headers->RestartInterval;
    const int64_t perRow = (int64_t(headers->Width) + headers->McuWidth - 1) / headers->McuWidth;
    const int64_t rows = (int64_t(headers->Height) + headers->McuHeight - 1) / headers->McuHeight;

    // The restart markers, which must be all there, in order, before the end.
    std::vector<size_t> restarts;
    size_t end = 0;
    for (size_t at = headers->ScanData; at + 1 < bytes; ++at) {
        if (data[at] != 0xFF || data[at + 1] == 0x00 || data[at + 1] == 0xFF)
            continue;
        if (!IsRestart(data[at + 1])) {
            end = at;
            break;
        }
        if (data[at + 1] != 0xD0 + restarts.size() % 8)
            return std::nullopt;
        restarts.push_back(at);
        ++at;
    }
    if (end == 0 || data[end + 1] != kEoi || int64_t(restarts.size()) != (perRow * rows - 1) / interval)
        return std::nullopt;

    // A row of MCUs begins at a marker when the interval divides the MCUs
    // before it. The bottom half starts at such a row `first` near the middle;
    // the top half reaches down to the next such row `stop`, at least two
    // rows further, so that its rows above first + 1 are whole.
    const auto startsInterval = [&](int64_t row) { return row * perRow % interval == 0; };
    int64_t first = rows / 2;
    while (first > 1 && !startsInterval(first))
        --first;
    if (first < 1 || !startsInterval(first))
        return std::nullopt;
    int64_t stop = first + 2;
    while (stop < rows && !startsInterval(stop))
        ++stop;
    // Past a quarter of the picture in overlap the halves save little.
    if (stop >= rows || stop - first > std::max<int64_t>(2, rows / 4))
        return std::nullopt;

    const auto markerBefore = [&](int64_t row) { return restarts[size_t(row * perRow / interval - 1)]; };
    const auto setHeight = [&](std::vector<uint8_t>& stream, int64_t height) {
        stream[headers->HeightAt] = uint8_t(height >> 8);
        stream[headers->HeightAt + 1] = uint8_t(height);
    };
    const int64_t mcuHeight = headers->McuHeight;
    TJpegSplit split;
    split.Top.assign(data, data + markerBefore(stop));
    split.Top.insert(split.Top.end(), {0xFF, kEoi});
    setHeight(split.Top, stop * mcuHeight);
    split.TopHeight = int32_t(stop * mcuHeight);
    split.TopRows = int32_t((first + 1) * mcuHeight);

    const size_t from = markerBefore(first) + 2;
    const size_t skippedMarkers = size_t(first * perRow / interval);
    split.Bottom.reserve(headers->ScanData + (end + 2 - from));
    split.Bottom.assign(data, data + headers->ScanData);
    split.Bottom.insert(split.Bottom.end(), data + from, data + end + 2);
    for (size_t i = headers->ScanData + 1; i < split.Bottom.size(); ++i)
        if (split.Bottom[i - 1] == 0xFF && IsRestart(split.Bottom[i]))
            split.Bottom[i] = uint8_t(0xD0 + (split.Bottom[i] - 0xD0 + 8 - skippedMarkers % 8) % 8);
    setHeight(split.Bottom, headers->Height - first * mcuHeight);
    split.BottomFirstRow = int32_t(first * mcuHeight);
    split.BottomSkippedRows = int32_t(mcuHeight);
    return split;
}
