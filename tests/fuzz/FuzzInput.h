// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

// Reads the values a harness needs from the fuzzer's bytes, front to back;
// past the end every value is 0.
class TFuzzInput {
public:
    TFuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool Empty() const { return at_ >= size_; }
    size_t Left() const { return size_ - at_; }

    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }

    uint32_t U32()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = value << 8 | Byte();
        return value;
    }

    // 0 .. count-1.
    uint32_t Below(uint32_t count) { return count == 0 ? 0 : U32() % count; }

    // Mostly small numbers, often the extremes and their neighbours.
    int32_t Coordinate()
    {
        constexpr int32_t Max = std::numeric_limits<int32_t>::max();
        constexpr int32_t Min = std::numeric_limits<int32_t>::min();
        static constexpr int32_t Extremes[] = {Min, Min + 1, -65536, -1, 0, 1, 65535, Max - 1, Max};
        const uint8_t kind = Byte();
        if (kind < 64)
            return Extremes[kind % std::size(Extremes)];
        if (kind < 128)
            return int32_t(U32());
        return int32_t(int8_t(Byte())) * 4 + kind % 4 + 50;
    }

    // Finite values, small ones more often than huge ones.
    float Float()
    {
        const uint8_t kind = Byte();
        if (kind < 32) {
            static constexpr float Extremes[] = {0.0f,
                                                 -0.0f,
                                                 1e-30f,
                                                 -1e-30f,
                                                 1e30f,
                                                 -1e30f,
                                                 std::numeric_limits<float>::max(),
                                                 std::numeric_limits<float>::lowest()};
            return Extremes[kind % std::size(Extremes)];
        }
        return float(int16_t(Byte() << 8 | Byte())) / float(1 + kind % 64);
    }

    // Up to maxLength bytes, as they come.
    std::string String(size_t maxLength)
    {
        const size_t wanted = Byte() % (maxLength + 1);
        const size_t length = std::min(wanted, Left());
        std::string text(reinterpret_cast<const char*>(data_ + at_), length);
        at_ += length;
        return text;
    }

    // All bytes not read yet.
    std::string Rest()
    {
        std::string text(reinterpret_cast<const char*>(data_ + at_), Left());
        at_ = size_;
        return text;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};
