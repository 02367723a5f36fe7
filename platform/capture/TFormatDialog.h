// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/capture/TCaptureDevice.h"

#include <QDialog>

#include <functional>
#include <vector>

class QComboBox;

// The format dialog: the frame sizes of the device in a combo box named
// "frameSize" and, for the size chosen, the formats the device captures in
// with the fastest frame rate of each, in one named "pixelFormat". The current
// format is chosen at first; a size chosen afterwards starts on its fastest
// format.
class TFormatDialog final : public QDialog {
public:
    using TFormatsAt = std::function<std::vector<TCaptureFormat>(TFrameSize size)>;

    TFormatDialog(const std::vector<TFrameSize>& sizes, TFrameSize current, uint32_t currentFormat,
                  TFormatsAt formatsAt, QWidget* parent);

    // The size chosen; the current one when the list was empty.
    TFrameSize Choice() const;
    // The pixel format chosen; 0 when the device offered no choice at that size.
    uint32_t FormatChoice() const;

private:
    void ListFormats(uint32_t selected);

    QComboBox* sizes_;
    QComboBox* formats_;
    TFrameSize current_;
    TFormatsAt formatsAt_;
};
