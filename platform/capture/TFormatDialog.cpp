// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/capture/TFormatDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QVBoxLayout>

TFormatDialog::TFormatDialog(const std::vector<TFrameSize>& sizes, TFrameSize current, QWidget* parent)
    : QDialog(parent), sizes_(new QComboBox), current_(current)
{
    setWindowTitle("Video Format");
    sizes_->setObjectName("frameSize");
    for (const TFrameSize& size : sizes) {
        sizes_->addItem(QString("%1 x %2").arg(size.Width).arg(size.Height), QSize(size.Width, size.Height));
        if (size == current)
            sizes_->setCurrentIndex(sizes_->count() - 1);
    }
    auto* form = new QFormLayout;
    form->addRow("Frame size:", sizes_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

TFrameSize TFormatDialog::Choice() const
{
    if (sizes_->currentIndex() < 0)
        return current_;
    const QSize size = sizes_->currentData().toSize();
    return {size.width(), size.height()};
}
