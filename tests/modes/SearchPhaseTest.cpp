// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QMouseEvent>

#include "graph3d/Graph3D.h"
#include "modes/SearchPhaseUnit.h"
#include "settings/Calibration.h"
#include "settings/SettingsKeys.h"
#include "tests/modes/InterferogramBitmap.h"
#include "tests/video/VideoFormFixture.h"

namespace {

// The phase mode on an image window whose right panel is shown beside a
// 64 x 48 frame.
class SearchPhase : public VideoFormFixture {
protected:
    // ShowRight is written before the layout so the frame is laid out with the right panel beside
    // it. The form is shown so the panel takes its laid-out size.
    void SetUp() override
    {
        VideoFormFixture::SetUp();
        WriteIniString("General", "ShowRight", "1");
        form->FrameBitmap().SetSize(64, 48);
        form->UpdateLayout();
        form->show();
    }

    void Drag(TGraph3D& graph, QPoint from, QPoint to)
    {
        // Each event goes synchronously through sendEvent, with a global position derived from the
        // graph. During the move the left button is held; on release none is.
        const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
            QMouseEvent event(type, QPointF(at), QPointF(graph.mapToGlobal(at)), button, held, Qt::NoModifier);
            QCoreApplication::sendEvent(&graph, &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }

    static std::vector<uint8_t> Pixels(TGraph3D& graph)
    {
        const TBitmap& bitmap = graph.Bitmap();
        return {bitmap.Bits(), bitmap.Bits() + bitmap.ByteCount()};
    }
};

TEST_F(SearchPhase, FillsTheRightPanelWithAGraphThatFramesLeaveAlone)
{
    // This fixture writes no phase setting, and under it the three frames below must leave the
    // graph bitmap byte for byte as it was, with no line and no message.
    auto mode = std::make_unique<TSearchPhase>(form.get());
    TGraph3D* graph = mode->Graph();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->parentWidget(), form->PanelRight);
    EXPECT_EQ(graph->geometry(), form->PanelRight->rect());
    EXPECT_TRUE(graph->isVisible());
    EXPECT_EQ(graph->LabelZ(), "Phase");
    EXPECT_EQ(graph->MouseControl(), mcRotate);
    EXPECT_EQ(graph->LineCount(), 0);
    EXPECT_EQ(graph->Theta(), 60);
    EXPECT_EQ(graph->Phi(), 330);

    // The panel follows a new layout, and the graph the panel.
    form->FrameBitmap().SetSize(80, 60);
    // The geometry is compared again after the relayout, so the graph must track the panel's new
    // size rather than keep its first one.
    form->UpdateLayout();
    EXPECT_EQ(graph->geometry(), form->PanelRight->rect());

    ASSERT_TRUE(form->OnFrame);
    const std::vector<uint8_t> before = Pixels(*graph);
    for (int frame = 0; frame < 3; ++frame)
        form->OnFrame(form.get(), form.get());
    EXPECT_EQ(Pixels(*graph), before);
    EXPECT_EQ(graph->LineCount(), 0);
    EXPECT_TRUE(messages.empty());
}

TEST_F(SearchPhase, LeavingTheModeRemovesTheGraphAndUnhooksTheFrames)
{
    auto mode = std::make_unique<TSearchPhase>(form.get());
    // A QPointer becomes null when its object is deleted, so this checks that the graph is
    // destroyed with the mode, not merely hidden or left in the panel.
    QPointer<TGraph3D> graph = mode->Graph();
    mode.reset();
    EXPECT_TRUE(graph.isNull());
    EXPECT_TRUE(form->PanelRight->findChildren<TGraph3D*>().isEmpty());
    EXPECT_FALSE(form->OnFrame);
}

TEST_F(SearchPhase, DraggingTurnsTheGraphAndANewModeStartsUnturned)
{
    auto mode = std::make_unique<TSearchPhase>(form.get());
    TGraph3D& graph = *mode->Graph();
    const std::vector<uint8_t> before = Pixels(graph);
    const int width = graph.Width();
    // Across half the width to the right: Theta falls by 90 degrees.
    Drag(graph, QPoint(10, 10), QPoint(10 + width / 2, 10));
    // Half the width maps to 90 degrees, and the angle is kept within 0 to 360, so 60 − 90 = −30
    // becomes 330. A purely horizontal drag leaves Phi alone.
    EXPECT_EQ(graph.Theta(), 60 - 90 + 360);
    EXPECT_EQ(graph.Phi(), 330);
    EXPECT_NE(Pixels(graph), before);

    mode.reset();  // the old mode goes before the new one comes
    // The new graph must start at the default Theta and draw the same bytes as the untouched first
    // graph, and the panel must hold a single graph. So no state of the turned graph survives into
    // the new mode.
    mode = std::make_unique<TSearchPhase>(form.get());
    EXPECT_EQ(mode->Graph()->Theta(), 60);
    EXPECT_EQ(form->PanelRight->findChildren<TGraph3D*>().size(), 1);
    EXPECT_EQ(Pixels(*mode->Graph()), before);
}

TEST_F(SearchPhase, TheImageWindowGoingFirstLeavesNothingDangling)
{
    auto mode = std::make_unique<TSearchPhase>(form.get());
    // The form is destroyed while the mode lives; afterwards Graph() returns null, and the mode's
    // own destruction must not reach the freed form. The global is cleared because it pointed to
    // that form.
    form.reset();
    VideoImageForm = nullptr;
    EXPECT_EQ(mode->Graph(), nullptr);
    mode.reset();
}

// The mode with the reconstruction on, over a generated interferogram of
// five fringes (period 32) on a 160 x 120 frame, with a sample length and
// curvature threshold that suit it.
class PhaseReconstruction : public SearchPhase {
protected:
    void SetUp() override
    {
        SearchPhase::SetUp();
        // The separator is saved and set to '.', so values such as "0.4" are written and read with
        // a point; TearDown restores it.
        separator_ = IniDecimalSeparator();
        SetIniDecimalSeparator('.');
        WriteIniString(kPhasePhase, "1");
        WriteIniString(kPhaseRegressionPoints, "9");
        WriteIniString(kPhaseRegressionX2, "0.4");
        // The default picture has 160 / 32 = 5 fringes across, with a bump of 3 over them.
        ShowFringes(3);
    }

    void TearDown() override
    {
        SetIniDecimalSeparator(separator_);
        SearchPhase::TearDown();
    }

    // Visibility 0 with bump 0 gives a frame of noise only, which the no-fringe test uses.
    void ShowFringes(double bump, double visibility = 0.9, double noise = 2)
    {
        TInterferogramSetup setup;
        setup.Width = 160;
        setup.Height = 120;
        setup.Period = 32;
        setup.Angle = 2;
        setup.CarrierPhase = 0.3;
        setup.Bump = bump;
        setup.BumpSigma = 25;
        setup.Visibility = visibility;
        setup.Noise = noise;
        Show(MakeInterferogram(setup));
    }

    void Show(const TExperiment& experiment)
    {
        // Frame 0 of the generated experiment is drawn into the frame bitmap, and the layout
        // follows its 160 x 120 size.
        InterferogramBitmap(experiment, 0, form->FrameBitmap());
        form->UpdateLayout();
    }

    void Fill(uint8_t level)
    {
        TCanvas& canvas = form->FrameBitmap().Canvas();
        canvas.Brush.Color = TColor(level, level, level);
        canvas.FillRect(canvas.ClipRect());
    }

    void Step() { form->OnFrame(form.get(), form.get()); }

    int32_t MarkPixels() const
    {
        // Counts the magenta pixels, the colour in which the extrema are marked on the overlay.
        const TBitmap& marks = form->ImageControl->Picture();
        int32_t count = 0;
        for (int32_t y = 0; y < marks.Height(); ++y)
            for (int32_t x = 0; x < marks.Width(); ++x)
                count += form->ImageControl->Canvas().Pixel(x, y) == TColor(255, 0, 255);
        return count;
    }

    std::string Text(const TSearchPhase& mode) const { return mode.MeasurementText(TCalibration{}); }

    char separator_ = '.';
};

TEST_F(PhaseReconstruction, SwitchedOffTheModeReadsNothingAndTheGraphStaysEmpty)
{
    WriteIniString(kPhasePhase, "0");
    form->ClearOverlay();
    // These are the overlay bytes right after a clear; with the reconstruction off, a step must
    // leave them unchanged.
    const std::vector<uint8_t> cleared(form->ImageControl->Picture().Bits(),
                                       form->ImageControl->Picture().Bits() +
                                           form->ImageControl->Picture().ByteCount());
    auto mode = std::make_unique<TSearchPhase>(form.get());
    Step();
    EXPECT_EQ(mode->Graph()->LineCount(), 0);
    EXPECT_EQ(Text(*mode), "");
    EXPECT_EQ(mode->ExportSuffixes(), std::vector<std::string>{"-graph.png"});
    EXPECT_EQ(std::vector<uint8_t>(form->ImageControl->Picture().Bits(),
                                   form->ImageControl->Picture().Bits() + form->ImageControl->Picture().ByteCount()),
              cleared);
}

TEST_F(PhaseReconstruction, ShowsOneLinePerSectionMarksTheExtremaAndExports)
{
    auto mode = std::make_unique<TSearchPhase>(form.get());  // the first step runs on the picture shown
    TGraph3D& graph = *mode->Graph();
    // Line l starts at row 12 + 24 l, giving rows 12, 36, 60, 84 and 108, and each line spans all
    // 160 columns, 0 to 159.
    ASSERT_EQ(graph.LineCount(), 5);
    for (int32_t l = 0; l < graph.LineCount(); ++l) {
        EXPECT_EQ(graph.Line(l).StartX(), 0);
        EXPECT_EQ(graph.Line(l).EndX(), 159);
        EXPECT_EQ(graph.Line(l).StartY(), float(12 + 24 * l));
    }
    EXPECT_EQ(mode->Surface().Fringes, 5);
    // Only the start of the status line is fixed, because the number after it is not checked here.
    EXPECT_EQ(Text(*mode).rfind("Полос: 5, размах фазы ", 0), 0u) << Text(*mode);
    EXPECT_GT(MarkPixels(), 0);
    EXPECT_EQ(mode->ExportSuffixes(), (std::vector<std::string>{"-phase.csv", "-graph.png"}));
    const std::vector<TExportFile> files = mode->ExportFiles(TCalibration{});
    ASSERT_EQ(files.size(), 2u);
    // The CSV lines end in CRLF, and the header is followed directly by the first section's row 12
    // at x 0.
    EXPECT_NE(files[0].Contents.find("\r\nrow_px,x_px,phase_rad\r\n12,0,"), std::string::npos);
    // Five sections of 160 values give 800 data lines; with the header and the line before it, the
    // file has 2 + 800 = 802 line ends.
    EXPECT_EQ(std::count(files[0].Contents.begin(), files[0].Contents.end(), '\n'), 2 + 5 * 160);
    graph.DrawGraph(graph.Canvas(), false);  // draws the surface without an error
    EXPECT_TRUE(messages.empty());

    // Switched off, the next frame empties the graph and the status line.
    WriteIniString(kPhasePhase, "0");
    // The setting is read again on each frame, so turning it off empties the graph and the status
    // line without building a new mode.
    Step();
    EXPECT_EQ(graph.LineCount(), 0);
    EXPECT_EQ(Text(*mode), "");
}

TEST_F(PhaseReconstruction, SectionsFollowIntensLines)
{
    // clang-format off
    const std::pair<const char*, int32_t> cases[] = {
        {"3", 3}, {"1", 2}, {"0", 5}, {"-4", 5}, {"пять", 5}, {"", 5}, {"1000", 120},
    };
    // clang-format on
    for (const auto& [text, lines] : cases) {
        // 3 is taken as it is, 1 becomes 2, and 1000 is cut to the frame's 120 rows. Zero, a
        // negative number, a non-number and empty text all give 5.
        WriteIniString(kPhaseIntensLines, text);
        auto mode = std::make_unique<TSearchPhase>(form.get());
        EXPECT_EQ(mode->Surface().Sections.size(), size_t(lines)) << text;
        EXPECT_EQ(mode->Graph()->LineCount(), lines) << text;
    }
}

// Each setting against the same picture read with the value it falls back to
// or an equivalent one: the extrema found on every section.
TEST_F(PhaseReconstruction, SampleLengthAndThresholdsFallBackAsTheOptionsReadThem)
{
    // Each call writes the setting and builds a fresh mode, whose construction runs the first
    // step. It then lists the X of every extremum across all sections, in order.
    const auto extrema = [&](const TSettingKey& key, const char* value) {
        WriteIniString(key, value);
        TSearchPhase mode(form.get());
        std::vector<double> xs;
        for (const TPhaseSection& section : mode.Surface().Sections)
            for (const TPhaseExtremum& extremum : section.Extrema)
                xs.push_back(extremum.X);
        return xs;
    };
    struct TCase {
        TSettingKey key;
        const char* value;
        const char* same;
    };
    // clang-format off
    const TCase cases[] = {
        {kPhaseRegressionPoints, "4", "5"}, {kPhaseRegressionPoints, "x", "5"}, {kPhaseRegressionPoints, "-7", "5"},
        {kPhaseRegressionPoints, "1", "5"},
        {kPhaseRegressionX2, "abc", "1"}, {kPhaseRegressionX2, "-3", "0"},
        {kPhaseRegressionDelta, "abc", "0.5"}, {kPhaseRegressionDelta, "-1", "0"},
    };
    // clang-format on
    for (const TCase& c : cases) {
        // Sample lengths of 4, 1, -7 and an unreadable one all read as 5. RegressionX2 reads an
        // unreadable value as 1 and a negative one as 0, and RegressionDelta reads them as 0.5 and
        // 0.
        const std::vector<double> expected = extrema(c.key, c.same);
        EXPECT_EQ(extrema(c.key, c.value), expected) << c.key.Key << " " << c.value;
        // The fixture's values are put back after each case, so the next case reads the picture
        // with the usual setup.
        WriteIniString(c.key,
                       c.key.Key == std::string("RegressionPoints")   ? "9"
                           : c.key.Key == std::string("RegressionX2") ? "0.4"
                                                                      : "0.5");
    }
    // Thresholds beyond what the fringes give find nothing: no surface, and the status line says so.
    for (const auto& [key, value] : {std::pair{kPhaseRegressionX2, "1000"}, std::pair{kPhaseRegressionDelta, "0"}}) {
        // With no extremum found, the export offers only the graph and not the phase CSV.
        WriteIniString(key, value);
        TSearchPhase mode(form.get());
        EXPECT_EQ(mode.Graph()->LineCount(), 0) << key.Key;
        EXPECT_EQ(Text(mode), "Полосы не найдены") << key.Key;
        EXPECT_EQ(mode.ExportSuffixes(), std::vector<std::string>{"-graph.png"});
        WriteIniString(key, key.Key == std::string("RegressionX2") ? "0.4" : "0.5");
    }
    // The sample length decides how near the ends an extremum is found: 5 points
    // find every extremum 9 points find, within the noise of a short fit, and may find more.
    const std::vector<double> nine = extrema(kPhaseRegressionPoints, "9");
    const std::vector<double> five = extrema(kPhaseRegressionPoints, "5");
    EXPECT_GE(five.size(), nine.size());
    for (const double x : nine)
        EXPECT_TRUE(std::any_of(five.begin(), five.end(), [&](double y) { return std::fabs(x - y) < 2; })) << x;
    // 161 samples are more than the 160 columns a section holds, so no extremum is found anywhere.
    EXPECT_TRUE(extrema(kPhaseRegressionPoints, "161").empty());
}

TEST_F(PhaseReconstruction, ShowExtrMarksTheExtremaOnTheOverlay)
{
    WriteIniString(kPhaseShowExtr, "0");
    // Built with ShowExtr off, the first step marks nothing; the setting is read again on the next
    // frame.
    auto mode = std::make_unique<TSearchPhase>(form.get());
    EXPECT_EQ(MarkPixels(), 0);
    WriteIniString(kPhaseShowExtr, "1");
    Step();
    size_t crosses = 0;
    for (const TPhaseSection& section : mode->Surface().Sections)
        for (const TPhaseExtremum& extremum : section.Extrema) {
            ++crosses;
            // Each extremum's cross is centred on its X, rounded to a pixel, in its section's row.
            EXPECT_EQ(form->ImageControl->Canvas().Pixel(int32_t(std::lround(extremum.X)), section.Row),
                      TColor(255, 0, 255));
        }
    ASSERT_GT(crosses, 0u);
    // The count is an upper bound, because crosses may share pixels or be cut at the frame edge.
    EXPECT_LE(MarkPixels(), 8 * int32_t(crosses));  // crosses of two strokes of four pixels
    WriteIniString(kPhaseShowExtr, "0");
    Step();  // the marks are wiped with the overlay
    EXPECT_EQ(MarkPixels(), 0);
}

TEST_F(PhaseReconstruction, RemoveInclineLeavesThePhaseDifference)
{
    WriteIniString(kPhaseRemoveIncline, "0");
    auto raw = std::make_unique<TSearchPhase>(form.get());
    // With the incline kept, the range includes the carrier and exceeds 2π · 4.5, about 28.3 rad.
    const double rawRange = raw->Surface().Range;
    EXPECT_GT(rawRange, 2 * 3.14159 * 4.5);  // the carrier: five fringes across
    const double rms = raw->Surface().RmsResidual;
    raw.reset();
    WriteIniString(kPhaseRemoveIncline, "1");
    auto flat = std::make_unique<TSearchPhase>(form.get());
    EXPECT_TRUE(flat->Surface().InclineRemoved);
    EXPECT_LT(flat->Surface().Range, 5);  // the bump of 3 rad, less its plane
    // Taking out the fitted plane changes the heights but must leave the RMS residual exactly as
    // it was.
    EXPECT_DOUBLE_EQ(flat->Surface().RmsResidual, rms);
}

TEST_F(PhaseReconstruction, FixScaleKeepsTheHeightRangeOfTheFirstSurface)
{
    WriteIniString(kPhaseRemoveIncline, "1");
    WriteIniString(kPhaseFixScale, "1");
    auto mode = std::make_unique<TSearchPhase>(form.get());
    TGraph3D& graph = *mode->Graph();
    EXPECT_TRUE(graph.FixedScale());
    // With FixScale on, the first surface sets the Z range, and the larger bump of 6 on the next
    // frame must not change it.
    const float low = graph.FixedZMin(), high = graph.FixedZMax();
    EXPECT_LT(low, high);
    ShowFringes(6);
    Step();
    EXPECT_EQ(graph.FixedZMin(), low);
    EXPECT_EQ(graph.FixedZMax(), high);
    graph.DrawGraph(graph.Canvas(), false);
    EXPECT_EQ(graph.LabelZ().rfind("Phase", 0), 0u);

    // Off, the graph scales to each surface; on again, the next surface sets the scale.
    WriteIniString(kPhaseFixScale, "0");
    Step();
    EXPECT_FALSE(graph.FixedScale());
    // Switched on again, the scale is taken from the current surface with bump 6, so its range is
    // wider than the one fixed for bump 3.
    WriteIniString(kPhaseFixScale, "1");
    Step();
    EXPECT_TRUE(graph.FixedScale());
    EXPECT_GT(graph.FixedZMax() - graph.FixedZMin(), high - low);
    EXPECT_TRUE(messages.empty());
}

TEST_F(PhaseReconstruction, FramesWithoutFringesGiveNoSurface)
{
    struct TCase {
        const char* name;
        std::function<void()> show;
    };
    // Uniform frames at 128, 255 and 0 cover mid grey, saturation and black. Visibility 0 leaves
    // only noise, at level 2 or 60. Drawing each empty graph must record no message.
    const TCase cases[] = {
        {"flat", [&] { Fill(128); }},
        {"saturated", [&] { Fill(255); }},
        {"black", [&] { Fill(0); }},
        {"camera noise", [&] { ShowFringes(0, 0, 2); }},
        {"strong noise", [&] { ShowFringes(0, 0, 60); }},
    };
    for (const TCase& c : cases) {
        c.show();
        auto mode = std::make_unique<TSearchPhase>(form.get());
        EXPECT_EQ(mode->Graph()->LineCount(), 0) << c.name;
        EXPECT_FALSE(mode->Surface().Found()) << c.name;
        EXPECT_EQ(Text(*mode), "Полосы не найдены") << c.name;
        mode->Graph()->DrawGraph(mode->Graph()->Canvas(), false);
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(PhaseReconstruction, ASelectionPartlyOutsideTheFrameReadsOnlyTheFrame)
{
    // clang-format off
    const TRect selections[] = {
        {100, 60, 400, 300}, {-50, -40, 60, 50}, {-10, 20, 170, 100}, {200, 200, 300, 300}, {150, 0, 151, 120},
    };
    // clang-format on
    for (const TRect& selection : selections) {
        // The selections reach past the right and bottom, past the left and top, wider than the
        // frame, lie wholly outside it, or are a single column at x 150.
        form->SelectionRect = selection;
        auto mode = std::make_unique<TSearchPhase>(form.get());
        const TPhaseSurface& surface = mode->Surface();
        EXPECT_GE(surface.Left, 0);
        EXPECT_LE(surface.Left + surface.Width, 160);
        for (const TPhaseSection& section : surface.Sections) {
            // Section rows must lie within both the frame's 120 rows and the selection's own rows.
            EXPECT_GE(section.Row, std::max(0, selection.Top));
            EXPECT_LT(section.Row, std::min(120, selection.Bottom));
        }
        mode->Graph()->DrawGraph(mode->Graph()->Canvas(), false);
    }
    form->SelectionRect = {100, 60, 400, 300};
    TSearchPhase mode(form.get());
    // Clipped to the frame, the selection from x 100 to 400 leaves 160 − 100 = 60 columns starting
    // at 100.
    EXPECT_EQ(mode.Surface().Left, 100);
    EXPECT_EQ(mode.Surface().Width, 60);
    EXPECT_TRUE(messages.empty());
}

}  // namespace
