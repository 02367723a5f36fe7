// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/capture/TFormatDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Shows the name alone when the fastest rate is not positive (the negated test also catches NaN).
// Otherwise the rate is rounded to one decimal: 29.97 gives round(299.7) / 10 = 30, and 7.52 gives
// 75 / 10 = 7.5.
QString FormatLabel(const TCaptureFormat& format)
{
    const QString name = QString::fromStdString(format.Name);
    if (!(format.FastestFps > 0))
        return name;
    return QString("%1, up to %2 frames/s").arg(name).arg(std::round(format.FastestFps * 10) / 10);
}
}  // namespace

// Fills the sizes before the formats, so the first ListFormats call asks formatsAt_ about the size
// selected here. When no size equals `current`, Qt keeps the first item added selected, so Choice
// reports that item and not `current`.
TFormatDialog::TFormatDialog(const std::vector<TFrameSize>& sizes, TFrameSize current, uint32_t currentFormat,
                             TFormatsAt formatsAt, QWidget* parent)
    : QDialog(parent), sizes_(new QComboBox), formats_(new QComboBox), current_(current),
      formatsAt_(std::move(formatsAt))
{
    setWindowTitle("Video Format");
    sizes_->setObjectName("frameSize");
    for (const TFrameSize& size : sizes) {
        sizes_->addItem(QString("%1 x %2").arg(size.Width).arg(size.Height), QSize(size.Width, size.Height));
        if (size == current)
            sizes_->setCurrentIndex(sizes_->count() - 1);
    }
    formats_->setObjectName("pixelFormat");
    // `currentFormat` is looked for only in this first listing. Later listings pass 0, so a new
    // size starts on its first format unless one of its formats has code 0.
    ListFormats(currentFormat);
    // Connected after the sizes are filled, so selecting the current size in the loop above does
    // not start a second listing that would drop `currentFormat`.
    connect(sizes_, &QComboBox::currentIndexChanged, this, [this] { ListFormats(0); });
    auto* form = new QFormLayout;
    form->addRow("Frame size:", sizes_);
    form->addRow("Format:", formats_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// The formats at the size chosen, `selected` chosen among them, else the first
// (the fastest).
void TFormatDialog::ListFormats(uint32_t selected)
{
    formats_->clear();
    // Without a formatsAt_ callback the list stays empty, and FormatChoice then returns 0.
    const std::vector<TCaptureFormat> formats = formatsAt_ ? formatsAt_(Choice()) : std::vector<TCaptureFormat>();
    for (const TCaptureFormat& format : formats) {
        formats_->addItem(FormatLabel(format), QVariant::fromValue(format.PixelFormat));
        if (format.PixelFormat == selected)
            formats_->setCurrentIndex(formats_->count() - 1);
    }
    // Disabled with one format or none, as there is nothing to pick. FormatChoice still reads the
    // single item.
    formats_->setEnabled(formats_->count() > 1);
}

TFrameSize TFormatDialog::Choice() const
{
    // Qt keeps a selection once items exist, so -1 happens only when no sizes were given.
    if (sizes_->currentIndex() < 0)
        return current_;
    const QSize size = sizes_->currentData().toSize();
    return {size.width(), size.height()};
}

uint32_t TFormatDialog::FormatChoice() const
{
    // The item data is the pixel format ListFormats stored with each label.
    return formats_->currentIndex() < 0 ? 0 : formats_->currentData().value<uint32_t>();
}
