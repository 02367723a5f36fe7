// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <optional>
#include <utility>
#include <vector>

#include <QPointer>

#include "modes/PhaseSurface.h"
#include "modes/SearchMode.h"

class TGraph3D;
class TVideoImageForm;

// The phase-difference mode: a 3D surface graph beside the picture, in the
// image window's right panel, which the user turns by dragging the mouse.
// While the reconstruction is switched on (Phase/Phase), every step reads the
// current frame's work rectangle along reference sections, finds the fringe
// extrema, reconstructs the phase-difference surface (PhaseSurface.h) and shows
// it in the graph, one data line per section; it marks the extrema on the
// overlay and tells the result in the status line. Switched off, the step
// reads nothing and the graph stays empty. The graph lives exactly as long as
// the mode object.
class TSearchPhase : public TSearchMode {
public:
    explicit TSearchPhase(TVideoImageForm* Form);
    ~TSearchPhase() override;
    TSearchPhase(const TSearchPhase&) = delete;
    TSearchPhase& operator=(const TSearchPhase&) = delete;

    // The frame hook; also runs one step on the picture shown when called directly.
    void ProcessFrame(QObject* Sender, TVideoImageForm* Form) override;
    bool StepsOnStillPicture() const override { return true; }

    // The graph in the right panel (null once the panel has gone).
    TGraph3D* Graph() const;
    // The last step's surface (empty while the reconstruction is off).
    const TPhaseSurface& Surface() const { return surface_; }

    std::string MeasurementText(const TCalibration& calibration) const override;
    // The phase of every section (after a step that found a surface) and the graph as shown, as a picture.
    std::vector<std::string> ExportSuffixes() const override;
    std::vector<TExportFile> ExportFiles(const TCalibration& calibration) const override;

private:
    void SwitchedOff();
    void DrawExtrema(TVideoImageForm* Form);
    void ShowSurface(bool fixScale);

    QPointer<TVideoImageForm> form_;
    QPointer<TGraph3D> graph_;
    TPhaseSurface surface_;
    bool stepped_ = false;
    // The height range of the first surface shown since the scale was fixed.
    std::optional<std::pair<float, float>> fixedRange_;
    std::vector<TPoint> marks_;
};
