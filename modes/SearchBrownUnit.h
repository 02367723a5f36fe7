// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "modes/DiffusionFit.h"
#include "modes/SearchMode.h"
#include "platform/raster/TTrackRaster.h"
#include "platform/raster/TCanvas.h"
#include "platform/raster/TChangedArea.h"

class TBitmap;
class TImage;
class TVideoImageForm;

// Particle trajectory tracking: follows the darkest pixel of an 11 x 11 search
// window (the image window's selection, moved with the particle) from step to
// step, draws the trajectory on the overlay and charts, in the right panel,
// the squared displacement from the start against time (red) and the mean
// squared displacement against the time lag (green).
class TSearchBrown : public TSearchMode {
public:
    // Hooks the image window's frame, puts the chart into its right panel and
    // runs the first step on the frame shown now.
    explicit TSearchBrown(TVideoImageForm* Form);
    // Unhooks the frame first, then frees the chart.
    ~TSearchBrown() override;
    TSearchBrown(const TSearchBrown&) = delete;
    TSearchBrown& operator=(const TSearchBrown&) = delete;

    // One tracking step on Form's frame, selection and overlay; Sender is ignored.
    void ProcessFrame(QObject* Sender, TVideoImageForm* Form) override;

    // The diffusion coefficient of the track after the last step, fitted to MsdByLag.
    const TDiffusionFit& Diffusion() const { return diffusion_; }
    std::string MeasurementText(const TCalibration& calibration) const override;
    // The track, the MSD by lag with the fit, and the chart as a picture.
    std::vector<std::string> ExportSuffixes() const override;
    std::vector<TExportFile> ExportFiles(const TCalibration& calibration) const override;

    TVideoImageForm* ImageForm;  // not owned
    std::vector<TPoint> Track;  // particle positions, one per step; [0] is the start
    std::vector<double> MsdByLag;  // mean squared displacement per lag; [0] = 0
    std::vector<double> SqDispFromStart;  // squared distance of each point from Track[0]
    TImage* ChartImage;  // the chart in the right panel, owned

private:
    void DrawTrajectory(TBitmap& overlay);
    uint64_t UpdateMsd();
    void DrawChart(uint64_t largest);

    // Fills the chart, or where it stays as it was filled, only what was drawn since.
    void ClearChart(const TRect& all);

    TTrackRaster trackRaster_;  // the trajectory's pixels on the overlay
    TChangedArea chartDrawn_;  // on the chart since it was last cleared
    std::optional<TRect> chartCleared_;  // the rectangle last cleared, while its fill stays
    TColor clearedColor_;
    TRect clearedBitmap_;  // the chart's bounds then
    std::vector<uint64_t> squares_;  // SqDispFromStart as integers
    TDiffusionFit diffusion_;
};
