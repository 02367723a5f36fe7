// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <string>
#include <vector>

class QObject;
class TVideoImageForm;
struct TCalibration;

// One file of a mode's export: the end added to the name the user picks, and
// the bytes.
struct TExportFile {
    std::string Suffix;  // "-track.csv"
    std::string Contents;
};

// What the main window needs of an analysis mode object: it is constructed
// with the image window (and hooks its OnFrame), runs one step on request and
// unhooks itself when destroyed. Besides drawing, a mode may measure: it then
// calls OnMeasured after each step, and tells its result as a line of text and
// as files to export.
class TSearchMode {
public:
    virtual ~TSearchMode() = default;
    virtual void ProcessFrame(QObject* Sender, TVideoImageForm* Form) = 0;

    // Whether the mode runs one step on a still picture, which delivers no
    // frames, when it starts and when the selection changes (the owner runs it).
    virtual bool StepsOnStillPicture() const { return false; }

    // Called after every step that changed the result (set by the owner).
    std::function<void()> OnMeasured;

    // The last result as one line; empty when there is none.
    virtual std::string MeasurementText(const TCalibration& /*calibration*/) const { return {}; }
    // The ends of the files ExportFiles gives now; empty when there is nothing to export.
    virtual std::vector<std::string> ExportSuffixes() const { return {}; }
    // The files to export, one per suffix.
    virtual std::vector<TExportFile> ExportFiles(const TCalibration& /*calibration*/) const { return {}; }

protected:
    void Measured() const
    {
        if (OnMeasured)
            OnMeasured();
    }
};
