// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <vector>

#include "modes/HyperbolaFit.h"
#include "modes/SearchMode.h"
#include "platform/raster/TCanvas.h"

class TVideoImageForm;

// The hyperbola reconstruction mode. On every frame it follows one dark fringe
// across the work rectangle, column by column, marks each point found with a
// red cross on the overlay and fits the points with the hyperbola
// y = a / (x - R) + b, whose vertical asymptote is the rectangle's right edge
// R, drawn as a thick green curve. Nothing is kept from one frame to the next.
// A still picture gets one step when the mode starts and when the selection
// changes.
class TSearchKlin : public TSearchMode {
public:
    // Hooks Form's OnFrame; the first step runs on the next frame.
    explicit TSearchKlin(TVideoImageForm* Form);
    // Unhooks OnFrame; the marks drawn stay on the overlay.
    ~TSearchKlin() override;
    TSearchKlin(const TSearchKlin&) = delete;
    TSearchKlin& operator=(const TSearchKlin&) = delete;

    void ProcessFrame(QObject* Sender, TVideoImageForm* Form) override;
    bool StepsOnStillPicture() const override { return true; }

    // How the last step's hyperbola fits its points (no points before the first step).
    const THyperbolaFit& Fit() const { return fit_; }
    std::string MeasurementText(const TCalibration& calibration) const override;
    // The last step's points with u and the fitted rows, once a step found any.
    std::vector<std::string> ExportSuffixes() const override;
    std::vector<TExportFile> ExportFiles(const TCalibration& calibration) const override;

    TVideoImageForm* const ImageForm;

private:
    void DrawCurve(TBitmap& overlay, int32_t right);

    // Lists of one step, kept only so that a step does not allocate.
    std::vector<TPoint> points_;
    std::vector<double> u_, y_;
    std::vector<TPoint> curve_;
    THyperbolaFit fit_;
    bool stepped_ = false;
};
