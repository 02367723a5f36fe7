// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QPointer>

#include "modes/SearchMode.h"

class TGraph3D;
class TVideoImageForm;

// The phase-difference mode: a 3D surface graph beside the picture, in the
// image window's right panel, which the user turns by dragging the mouse. It
// analyses no frame and feeds the graph no data, so the graph shows its empty
// axes box. The graph lives exactly as long as the mode object.
class TSearchPhase : public TSearchMode {
public:
    explicit TSearchPhase(TVideoImageForm* Form);
    ~TSearchPhase() override;
    TSearchPhase(const TSearchPhase&) = delete;
    TSearchPhase& operator=(const TSearchPhase&) = delete;

    // The frame hook: does nothing.
    void ProcessFrame(QObject* Sender, TVideoImageForm* Form) override;

    // The graph in the right panel (null once the panel has gone).
    TGraph3D* Graph() const;

    // The graph as shown, as a picture.
    std::vector<std::string> ExportSuffixes() const override;
    std::vector<TExportFile> ExportFiles(const TCalibration& calibration) const override;

private:
    QPointer<TVideoImageForm> form_;
    QPointer<TGraph3D> graph_;
};
