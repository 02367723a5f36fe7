// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/capture/TCaptureDevice.h"

#include <QDialog>

#include <vector>

class QComboBox;

// The format dialog: the frame sizes of the device in a combo box named "frameSize".
class TFormatDialog final : public QDialog {
public:
    TFormatDialog(const std::vector<TFrameSize>& sizes, TFrameSize current, QWidget* parent);

    // The size chosen; the current one when the list was empty.
    TFrameSize Choice() const;

private:
    QComboBox* sizes_;
    TFrameSize current_;
};
