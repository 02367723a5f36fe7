// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "modes/DiffusionFit.h"
#include "modes/SearchMode.h"
#include "modes/TrackMeasurement.h"
#include "platform/raster/TTrackRaster.h"
#include "platform/raster/TCanvas.h"
#include "platform/raster/TChangedTiles.h"

class TBitmap;
class TImage;
class TVideoImageForm;

// Particle trajectory tracking: follows the darkest pixel of an 11 x 11 search
// window (the image window's selection, moved with the particle) from step to
// step, draws the trajectory on the overlay and charts, in the right panel,
// the squared displacement from the start against time (red) and the mean
// squared displacement against the time lag (green).
//
// The measurement goes beyond the whole pixels the window follows. Each step
// refines the particle's centre in the window (ParticleFit.h) and places the
// step in time: a frame's capture time counted in nominal frame intervals
// (the interval the source reports, or else the first time step seen), or,
// for a step on a picture already measured (the one-step button on a still
// picture), one nominal interval after the step before. The first step looks
// for the particle after smoothing (ParticleStart.h).
//
// The particle is lost at a step where its fit fails, where the dip's depth
// is below LossContrast times the RMS noise of the fit, or where the fitted
// centre lies outside the window searched (it jumped further than the window
// reaches). A lost step gives no point; the measurement takes points again
// from the next step where the particle is found.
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

    // The contrast the particle must keep against the fit's RMS noise.
    static constexpr double LossContrast = 4;

    // The refined points, their times and the diffusion estimates.
    const TTrackMeasurement& Measurement() const { return measurement_; }
    // The MSD fit of the points found after the last step.
    const TDiffusionFit& Diffusion() const { return measurement_.MsdFit(); }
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
    void Measure(TVideoImageForm* form, const TRect& searched, TPoint pixel);
    int64_t NextFrame(TVideoImageForm* form, bool& nominal);
    void DrawTrajectory(TBitmap& overlay);
    uint64_t UpdateMsd();
    void DrawChart(uint64_t largest);

    // Fills the chart, or where it stays as it was filled, only the tiles drawn
    // on since; either way what it fills is in chartShown_ afterwards.
    void ClearChart(const TRect& all);

    TTrackRaster trackRaster_;  // the trajectory's pixels on the overlay
    TChangedTiles chartDrawn_;  // tiles drawn on since the chart was last cleared
    TChangedTiles chartShown_;  // tiles cleared and not yet shown again
    std::vector<TRect> chartRects_;  // chartDrawn_'s rectangles, memory reused
    std::optional<TRect> chartCleared_;  // the rectangle last cleared, while its fill stays
    TColor clearedColor_;
    TRect clearedBitmap_;  // the chart's bounds then
    std::vector<uint64_t> squares_;  // SqDispFromStart as integers
    TTrackMeasurement measurement_;
    uint64_t lastFrameCount_ = 0;  // the form's FrameCount at the last step
    int64_t lastFrame_ = 0;  // the last step's place in time
    int64_t lastTimeUs_ = -1;  // the last capture time seen, -1 = none yet
    int64_t lastTimedFrame_ = 0;  // the place in time of that capture
    double firstTimeStepUs_ = 0;  // the nominal interval when the source tells none
};
