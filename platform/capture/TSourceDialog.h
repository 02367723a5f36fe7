// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/capture/TCaptureDevice.h"

#include <QDialog>

#include <functional>
#include <map>
#include <string>
#include <vector>

class QLabel;

// The source dialog: one editor per device control. A change is applied at once
// so the picture shows it; the editors then show what the device reports back
// (its value, whether a control is inactive), and a refusal is shown under them in
// a label named "refusal". Cancel puts back the values the dialog began with, the
// last changed first; what the device refuses then is kept for the caller to
// show once the dialog has closed. Editors are named "control<id>".
class TSourceDialog final : public QDialog {
public:
    using TApply = std::function<TControlResult(uint32_t id, int32_t value)>;

    TSourceDialog(const std::vector<TCaptureControl>& controls, TApply apply, QWidget* parent);

    void reject() override;
    // The refusals met while Cancel put the values back, one a line; empty when none.
    const std::string& UndoRefusals() const { return undoRefusals_; }

private:
    QWidget* CreateEditor(const TCaptureControl& control);
    void Change(uint32_t id, int32_t value);
    // Shows `control` as the device reports it, without applying anything.
    void Show(const TCaptureControl& control);

    TApply apply_;
    QLabel* refusal_;
    std::map<uint32_t, QWidget*> editors_;
    std::map<uint32_t, int32_t> initial_;
    std::map<uint32_t, int32_t> current_;
    std::vector<uint32_t> changed_;  // ids in the order of their last change
    bool showing_ = false;  // editors are being set from the device
    bool undoing_ = false;
    std::string undoRefusals_;
};
