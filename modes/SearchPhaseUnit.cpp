// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/SearchPhaseUnit.h"

#include <algorithm>
#include <cmath>

#include "graph3d/Graph3D.h"
#include "modes/MeasurementCsv.h"
#include "modes/PhaseReport.h"
#include "modes/PhaseSettings.h"
#include "platform/raster/TChangeBatch.h"
#include "video/VideoImageFrm.h"

namespace {

constexpr TColor kExtremumColor{255, 0, 255};  // marks of their own, apart from the red of the other modes
constexpr int32_t kCrossArm = 2;
// Points per graph line: enough to show the surface's shape, few enough that
// the graph redraws within a frame at camera rate: at most 200, and with many
// sections no more than about 10,000 cells in all.
constexpr int32_t kGraphPoints = 200;
constexpr int32_t kGraphCells = 10000;

// The phase at fractional column x of a section, linear between pixels.
float PhaseAt(const std::vector<double>& phase, double x)
{
    const size_t i = std::min(size_t(x), phase.size() - 1);
    const size_t j = std::min(i + 1, phase.size() - 1);
    const double f = x - double(i);
    return float(phase[i] + (phase[j] - phase[i]) * f);
}

}  // namespace

TSearchPhase::TSearchPhase(TVideoImageForm* Form) : form_(Form)
{
    graph_ = new TGraph3D(Form->PanelRight);
    graph_->SetAlign(alClient);
    graph_->SetLabelZ("Phase");
    graph_->SetMouseControl(mcRotate);
    graph_->show();
    Form->OnFrame = [this](QObject* sender, TVideoImageForm* form) { ProcessFrame(sender, form); };
    // One step on the frame already shown, as every mode runs at its start;
    // the mode is no QObject, so the step has no sender.
    ProcessFrame(nullptr, Form);
}

// The hook goes first, so no frame reaches a half-destroyed mode.
TSearchPhase::~TSearchPhase()
{
    if (form_)
        form_->OnFrame = nullptr;
    delete graph_.data();
}

TGraph3D* TSearchPhase::Graph() const
{
    return graph_.data();
}

void TSearchPhase::ProcessFrame(QObject* /*Sender*/, TVideoImageForm* Form)
{
    const TPhaseOptions options = ReadPhaseOptions();
    if (!options.Reconstruct) {
        SwitchedOff();
        return;
    }
    Form->ClearOverlay();
    TRect work;
    Form->GetWorkRect(work);
    ReconstructPhase(Form->FrameBitmap(), work, options.Parameters, surface_);
    if (options.ShowExtrema)
        DrawExtrema(Form);
    ShowSurface(options.FixScale);
    stepped_ = true;
    Measured();
}

// The graph empties and the result goes, once, when the reconstruction is
// switched off; a fixed scale starts again with the next surface.
void TSearchPhase::SwitchedOff()
{
    if (!stepped_)
        return;
    stepped_ = false;
    surface_ = TPhaseSurface{};
    fixedRange_.reset();
    if (graph_)
        graph_->ClearData();
    Measured();
}

void TSearchPhase::DrawExtrema(TVideoImageForm* Form)
{
    marks_.clear();
    for (const TPhaseSection& section : surface_.Sections)
        for (const TPhaseExtremum& extremum : section.Extrema)
            marks_.push_back({int32_t(std::lround(extremum.X)), section.Row});
    TBitmap& overlay = Form->ImageControl->Picture();
    const TChangeBatch batch(overlay);
    overlay.Canvas().Pen = TPen{kExtremumColor, 1, psSolid};
    overlay.Canvas().Crosses(marks_, kCrossArm);
}

void TSearchPhase::ShowSurface(bool fixScale)
{
    if (!graph_)
        return;
    graph_->ClearData();
    if (!fixScale)
        fixedRange_.reset();
    if (!surface_.Found() || surface_.Width < 2)
        return;
    const int32_t sections = surface_.PhaseSections();
    const int32_t points = std::max(2, std::min({surface_.Width, kGraphPoints, kGraphCells / (sections - 1) + 1}));
    const double step = double(surface_.Width - 1) / double(points - 1);
    std::vector<std::vector<float>> lines;
    float low = INFINITY, high = -INFINITY;
    for (const TPhaseSection& section : surface_.Sections) {
        if (section.Phase.empty())
            continue;
        std::vector<float>& values = lines.emplace_back(size_t(points));
        for (int32_t i = 0; i < points; ++i) {
            values[size_t(i)] = PhaseAt(section.Phase, i * step);
            low = std::min(low, values[size_t(i)]);
            high = std::max(high, values[size_t(i)]);
        }
    }
    if (!(high > low) || !std::isfinite(high - low))
        return;  // a flat surface has no height scale
    if (fixScale && !fixedRange_)
        fixedRange_ = {low, high};
    graph_->SetFixedScale(fixScale);
    if (fixScale) {
        graph_->SetFixedZMin(fixedRange_->first);
        graph_->SetFixedZMax(fixedRange_->second);
    }
    graph_->SetPointsPerLine(points);
    const float left = float(surface_.Left);
    const float right = float(surface_.Left + surface_.Width - 1);
    size_t line = 0;
    for (const TPhaseSection& section : surface_.Sections)
        if (!section.Phase.empty()) {
            const float row = float(section.Row);
            graph_->AddLine(std::move(lines[line++]), left, row, right, row);
        }
}

std::string TSearchPhase::MeasurementText(const TCalibration&) const
{
    return stepped_ ? PhaseText(surface_, QLocale()) : std::string();
}

std::vector<std::string> TSearchPhase::ExportSuffixes() const
{
    std::vector<std::string> suffixes;
    if (stepped_ && surface_.Found())
        suffixes.push_back("-phase.csv");
    if (graph_)
        suffixes.push_back("-graph.png");
    return suffixes;
}

std::vector<TExportFile> TSearchPhase::ExportFiles(const TCalibration&) const
{
    std::vector<TExportFile> files;
    if (stepped_ && surface_.Found())
        files.push_back({"-phase.csv", PhaseCsv(surface_)});
    if (graph_)
        files.push_back({"-graph.png", BitmapPng(graph_->Bitmap())});
    return files;
}
