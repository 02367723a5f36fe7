// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/SearchPhaseUnit.h"

#include "graph3d/Graph3D.h"
#include "modes/MeasurementCsv.h"
#include "video/VideoImageFrm.h"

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

void TSearchPhase::ProcessFrame(QObject* /*Sender*/, TVideoImageForm* /*Form*/) {}

std::vector<std::string> TSearchPhase::ExportSuffixes() const
{
    if (!graph_)
        return {};
    return {"-graph.png"};
}

std::vector<TExportFile> TSearchPhase::ExportFiles(const TCalibration&) const
{
    if (!graph_)
        return {};
    return {{"-graph.png", BitmapPng(graph_->Bitmap())}};
}
