// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPalette>
#include <fstream>
#include <limits>

#include "RasterPictures.h"
#include "platform/raster/FontFace.h"
#include "platform/raster/TBitmap.h"
#include "platform/raster/TCanvas.h"

namespace {

TEST(TFont, ConvertsPointsAndPixelsAtNinetySixDpi)
{
    TFont font;
    EXPECT_EQ(font.Height(), 11);
    EXPECT_EQ(font.Size(), 8);
    const std::pair<int32_t, int32_t> pointsToPixels[] = {{8, 11}, {9, 12}, {10, 13}, {12, 16}, {0, 0}, {-8, -11}};
    for (const auto& [points, pixels] : pointsToPixels) {
        font.SetSize(points);
        EXPECT_EQ(font.Height(), pixels) << points << " pt";
    }
    font.SetHeight(6);
    EXPECT_EQ(font.Size(), 5) << "4.5 points round half up";
    font.SetHeight(13);
    EXPECT_EQ(font.Size(), 10);
    font.SetSize(std::numeric_limits<int32_t>::max());
    EXPECT_EQ(font.Height(), std::numeric_limits<int32_t>::max());
}

TEST(FontFamily, NamesTheFamilyInsteadOfLeavingItToSubstitution)
{
    EXPECT_EQ(FontFamilyFor("MS Sans Serif"), "DejaVu Sans");
    EXPECT_EQ(FontFamilyFor("Symbol"), "DejaVu Sans");
    EXPECT_EQ(FontFamilyFor("No Such Font Anywhere"), "DejaVu Sans");
    EXPECT_EQ(FontFamilyFor("dejavu serif"), "DejaVu Serif");

    // A missing font would draw empty boxes without complaint.
    const QFontMetrics metrics{QFont("DejaVu Sans")};
    for (const QChar c : QStringLiteral("ПрофильΔαφπ(R)²t"))
        EXPECT_TRUE(metrics.inFont(c)) << int(c.unicode());
}

class TextTest : public testing::Test {
protected:
    void SetUp() override
    {
        Paint(bitmap, clRed);
        canvas.Font.Color = clBlack;
        canvas.Brush = {clWhite, bsSolid};
    }

    TBitmap bitmap{120, 40};
    TCanvas& canvas = bitmap.Canvas();
};

TEST_F(TextTest, CyrillicTextFillsItsCellAndDrawsGlyphs)
{
    const std::string text = "Профиль";
    const int32_t width = canvas.TextWidth(text);
    const int32_t height = canvas.TextHeight(text);
    EXPECT_GT(width, 30);
    EXPECT_GE(height, canvas.Font.Height());
    EXPECT_LT(height, 2 * canvas.Font.Height());

    canvas.TextOut(5, 10, text);
    EXPECT_EQ(canvas.PenPos, (TPoint{5 + width, 10}));
    size_t ink = 0;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            const bool inCell = x >= 5 && x < 5 + width && y >= 10 && y < 10 + height;
            const TColor pixel = canvas.Pixel(x, y);
            if (!inCell)
                EXPECT_EQ(pixel, clRed) << x << "," << y;
            else if (pixel == clBlack)
                ++ink;
            else
                EXPECT_EQ(pixel, clWhite) << x << "," << y;
        }
    // Seven letters of solid one-pixel strokes.
    EXPECT_GT(ink, 60u);
}

TEST_F(TextTest, ClearBrushLeavesTheBackgroundAroundTheLetters)
{
    canvas.Brush.Style = bsClear;
    canvas.TextOut(2, 2, "Профиль");
    const size_t ink = PixelsOf(bitmap, clBlack).size();
    EXPECT_GT(ink, 60u);
    EXPECT_EQ(PixelsOf(bitmap, clRed).size(), size_t(bitmap.Width() * bitmap.Height()) - ink);
}

TEST_F(TextTest, SymbolFontShowsLatinLettersAsGreek)
{
    canvas.Font.Name = "Symbol";
    canvas.TextOut(0, 0, "D");
    const PixelSet symbolD = PixelsOf(bitmap, clBlack);

    Paint(bitmap, clRed);
    canvas.Font.Name = "DejaVu Sans";
    canvas.TextOut(0, 0, "Δ");
    const PixelSet delta = PixelsOf(bitmap, clBlack);

    Paint(bitmap, clRed);
    canvas.TextOut(0, 0, "D");
    const PixelSet latinD = PixelsOf(bitmap, clBlack);

    EXPECT_GT(symbolD.size(), 10u);
    EXPECT_EQ(symbolD, delta);
    EXPECT_NE(symbolD, latinD);
}

TEST_F(TextTest, FontsAreResolvedPerStateAndSizesArePixels)
{
    canvas.Font.SetHeight(6);
    const int32_t small = canvas.TextHeight("2");
    canvas.Font.SetSize(8);
    const int32_t normal = canvas.TextHeight("2");
    canvas.Font.SetHeight(22);
    EXPECT_LT(small, normal);
    EXPECT_LT(normal, canvas.TextHeight("2"));
    EXPECT_EQ(canvas.TextWidth(""), 0);
}

TEST_F(TextTest, TextAnywhereOrHugeIsSafe)
{
    const TPoint places[] = {{std::numeric_limits<int32_t>::min(), 0}, {std::numeric_limits<int32_t>::max(), 5},
                             {-30, -8}, {100, 35}, {0, std::numeric_limits<int32_t>::min()}};
    for (const TPoint p : places)
        canvas.TextOut(p.x, p.y, "Профиль (ΔR)");
    canvas.TextOut(std::numeric_limits<int32_t>::max() - 3, 0, "Профиль");
    EXPECT_EQ(canvas.PenPos.x, std::numeric_limits<int32_t>::max()) << "the pen position saturates";
    canvas.Font.SetHeight(std::numeric_limits<int32_t>::max());
    canvas.TextOut(0, 0, "X");
    canvas.Font.SetHeight(-5);
    canvas.TextOut(0, 0, "X");
    canvas.TextOut(0, 0, std::string("\xff\xfe\x80 broken UTF-8"));
}

// The peak resident memory since the last call, in MiB; -1 where the kernel
// does not let a process reset its peak.
int64_t PeakMemoryGrowthMiB()
{
    const auto field = [](const char* name) -> int64_t {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with(name))
                return std::stoll(line.substr(std::string(name).size())) / 1024;
        return int64_t(-1);
    };
    static int64_t base = -1;
    const int64_t peak = field("VmHWM:");
    const int64_t growth = base < 0 || peak < 0 ? -1 : peak - base;
    std::ofstream("/proc/self/clear_refs") << "5";
    base = field("VmRSS:");
    return growth;
}

// A long text in a huge font costs what the bitmap shows of it, and draws there
// what each of its letters draws.
TEST_F(TextTest, HugeTextCostsOnlyWhatTheBitmapShows)
{
    canvas.Brush.Style = bsClear;
    canvas.Font.SetHeight(1000);
    const std::string text(100, 'H');
    const TPoint at{-40, -500};

    canvas.TextOut(at.x, at.y, "H");
    const PixelSet oneLetter = PixelsOf(bitmap, clBlack);
    Paint(bitmap, clRed);
    PeakMemoryGrowthMiB();
    canvas.TextOut(at.x, at.y, text);
    const int64_t growth = PeakMemoryGrowthMiB();
    const int32_t width = canvas.TextWidth(text);
    EXPECT_LT(growth, 64) << "a text in a huge font takes its whole scratch image";

    EXPECT_GT(oneLetter.size(), 100u);
    EXPECT_EQ(PixelsOf(bitmap, clBlack), oneLetter);
    EXPECT_GT(width, 50 * canvas.TextWidth("H"));
    EXPECT_EQ(canvas.PenPos.x, at.x + width);
}

TEST(ResolveColor, TakesSystemColoursFromThePalette)
{
    const QPalette palette = QGuiApplication::palette();
    const auto rgb = [](const QColor& c) { return TColor(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue())); };
    EXPECT_EQ(ResolveColor(clBtnShadow), rgb(palette.color(QPalette::Dark)));
    EXPECT_EQ(ResolveColor(clBtnHighlight), rgb(palette.color(QPalette::Light)));
    EXPECT_EQ(ResolveColor(clWindow), rgb(palette.color(QPalette::Base)));
    EXPECT_EQ(ResolveColor(clBtnFace), rgb(palette.color(QPalette::Button)));
    EXPECT_EQ(ResolveColor(clGreen), clGreen);
    EXPECT_EQ(ResolveColor(TColor(1, 2, 3)), TColor(1, 2, 3));
}

}  // namespace
