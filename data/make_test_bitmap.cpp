// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the sample test bitmap: a 320 x 240 interference picture, 24 bits per
// pixel. One dark fringe follows the hyperbola y = b + a / (x - R) whose
// vertical asymptote x = R lies near the right edge; fainter fringes run
// parallel to it; a small dark particle sits in the lower left.
//
//   make_test_bitmap <output.bmp>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kWidth = 320, kHeight = 240;
constexpr double kAsymptote = 310, kA = -1500, kB = 60;  // fringe: y = kB + kA / (x - kAsymptote)
constexpr double kFringePeriod = 36, kFringeHalfWidth = 5;
constexpr double kParticleX = 60, kParticleY = 200, kParticleRadius = 3.5;

double FringeBrightness(double x, double y)
{
    const double offset = y - (kB + kA / (x - kAsymptote));
    const double fringes = 165 + 55 * std::cos(2 * M_PI * offset / kFringePeriod);
    const double darkFringe = 150 * std::exp(-(offset * offset) / (kFringeHalfWidth * kFringeHalfWidth));
    return fringes - darkFringe;
}

double Brightness(int x, int y)
{
    // Beyond the asymptote the picture continues as a plain fringe field.
    double value = x < kAsymptote - 1 ? FringeBrightness(x, y) : 165 + 55 * std::cos(2 * M_PI * y / kFringePeriod);
    const double d = std::hypot(x - kParticleX, y - kParticleY);
    if (d < kParticleRadius + 1)
        value *= std::clamp(d - kParticleRadius, 0.0, 1.0) * 0.9;
    return std::clamp(value, 0.0, 255.0);
}

void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, uint16_t(v));
    Put16(out, uint16_t(v >> 16));
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.bmp>\n", argv[0]);
        return 2;
    }
    const uint32_t stride = (kWidth * 3 + 3) & ~3u;
    const uint32_t pixelBytes = stride * kHeight;
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    Put32(out, 14 + 40 + pixelBytes);
    Put32(out, 0);
    Put32(out, 14 + 40);
    Put32(out, 40);
    Put32(out, kWidth);
    Put32(out, kHeight);
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);
    Put32(out, pixelBytes);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    for (int row = kHeight - 1; row >= 0; --row) {  // bottom-up
        for (int x = 0; x < kWidth; ++x) {
            const double v = Brightness(x, row);
            // A red laser picture: blue, green, red.
            out.push_back(uint8_t(std::lround(v * 0.35)));
            out.push_back(uint8_t(std::lround(v * 0.55)));
            out.push_back(uint8_t(std::lround(v)));
        }
        out.resize(out.size() + (stride - kWidth * 3), 0);
    }
    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr || std::fwrite(out.data(), 1, out.size(), file) != out.size() || std::fclose(file) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
