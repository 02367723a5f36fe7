#include "platform/capture/TSourceDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

TSourceDialog::TSourceDialog(const std::vector<TCaptureControl>& controls, TApply apply,
                             QWidget* parent)
    : QDialog(parent)
    , apply_(std::move(apply))
{
    setWindowTitle("Video Source");
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    for (const TCaptureControl& control : controls) {
        initial_[control.Id] = control.Value;
        current_[control.Id] = control.Value;
        QWidget* editor = CreateEditor(control);
        editor->setObjectName(QString("control%1").arg(control.Id));
        editor->setEnabled(!control.ReadOnly);
        form->addRow(QString::fromStdString(control.Name), editor);
    }
    if (controls.empty())
        form->addRow(new QLabel("The device has no settings."));

    auto* scroll = new QScrollArea;
    scroll->setWidget(page);
    scroll->setWidgetResizable(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll);
    layout->addWidget(buttons);
}

QWidget* TSourceDialog::CreateEditor(const TCaptureControl& control)
{
    const uint32_t id = control.Id;
    switch (control.Kind) {
    case TCaptureControl::TKind::Boolean: {
        auto* box = new QCheckBox;
        box->setChecked(control.Value != 0);
        connect(box, &QCheckBox::toggled, this, [this, id](bool on) { Change(id, on ? 1 : 0); });
        return box;
    }
    case TCaptureControl::TKind::Menu: {
        auto* combo = new QComboBox;
        for (const auto& [value, label] : control.MenuItems) {
            combo->addItem(QString::fromStdString(label), value);
            if (value == control.Value)
                combo->setCurrentIndex(combo->count() - 1);
        }
        connect(combo, &QComboBox::currentIndexChanged, this,
                [this, id, combo](int index) { Change(id, combo->itemData(index).toInt()); });
        return combo;
    }
    case TCaptureControl::TKind::Integer:
        break;
    }
    auto* editor = new QWidget;
    auto* slider = new QSlider(Qt::Horizontal);
    auto* spin = new QSpinBox;
    slider->setRange(control.Minimum, control.Maximum);
    slider->setSingleStep(std::max(control.Step, 1));
    slider->setValue(control.Value);
    spin->setRange(control.Minimum, control.Maximum);
    spin->setSingleStep(std::max(control.Step, 1));
    spin->setValue(control.Value);
    connect(slider, &QSlider::valueChanged, spin, &QSpinBox::setValue);
    connect(spin, &QSpinBox::valueChanged, slider, &QSlider::setValue);
    connect(spin, &QSpinBox::valueChanged, this, [this, id](int value) { Change(id, value); });
    auto* row = new QHBoxLayout(editor);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(slider, 1);
    row->addWidget(spin);
    return editor;
}

void TSourceDialog::Change(uint32_t id, int32_t value)
{
    if (current_[id] == value)
        return;
    current_[id] = value;
    apply_(id, value);
}

void TSourceDialog::reject()
{
    for (const auto& [id, value] : initial_)
        Change(id, value);
    QDialog::reject();
}
