// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/capture/TSourceDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

// initial_ and current_ both start at the device's values. initial_ is what reject puts back;
// current_ lets Change skip a value already applied or reported.
TSourceDialog::TSourceDialog(const std::vector<TCaptureControl>& controls, TApply apply, QWidget* parent)
    : QDialog(parent), apply_(std::move(apply)), refusal_(new QLabel)
{
    setWindowTitle("Video Source");
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    for (const TCaptureControl& control : controls) {
        initial_[control.Id] = control.Value;
        current_[control.Id] = control.Value;
        // Each editor gets its starting value before its signals are connected, so building the
        // dialog applies nothing to the device.
        QWidget* editor = CreateEditor(control);
        editor->setObjectName(QString("control%1").arg(control.Id));
        // Read-only and inactive controls are listed but cannot be edited.
        editor->setEnabled(!control.ReadOnly && !control.Inactive);
        editors_[control.Id] = editor;
        form->addRow(QString::fromStdString(control.Name), editor);
    }
    if (controls.empty())
        form->addRow(new QLabel("The device has no settings."));

    auto* scroll = new QScrollArea;
    scroll->setWidget(page);
    scroll->setWidgetResizable(true);
    refusal_->setObjectName("refusal");
    refusal_->setWordWrap(true);
    // Stays hidden until Change receives a refusal.
    refusal_->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll);
    layout->addWidget(refusal_);
    layout->addWidget(buttons);
}

QWidget* TSourceDialog::CreateEditor(const TCaptureControl& control)
{
    const uint32_t id = control.Id;
    // Boolean controls become a check box sending 1 or 0, and Menu controls a combo box carrying
    // each item's value. Integer breaks out to the slider and spin box built below.
    switch (control.Kind) {
    case TCaptureControl::TKind::Boolean: {
        auto* box = new QCheckBox;
        box->setChecked(control.Value != 0);
        connect(box, &QCheckBox::toggled, this, [this, id](bool on) { Change(id, on ? 1 : 0); });
        return box;
    }
    case TCaptureControl::TKind::Menu: {
        auto* combo = new QComboBox;
        // When no item equals Value, the combo box stays on the first item Qt selected when it was
        // added.
        for (const auto& [value, label] : control.MenuItems) {
            combo->addItem(QString::fromStdString(label), value);
            if (value == control.Value)
                combo->setCurrentIndex(combo->count() - 1);
        }
        connect(combo, &QComboBox::currentIndexChanged, this,
                [this, id, combo](int index) { Change(id, combo->itemData(index).toInt()); });
        return combo;
    }
    case TCaptureControl::TKind::Integer: break;
    }
    auto* editor = new QWidget;
    auto* slider = new QSlider(Qt::Horizontal);
    auto* spin = new QSpinBox;
    slider->setRange(control.Minimum, control.Maximum);
    // A step of 0 or less becomes 1 in both editors.
    slider->setSingleStep(std::max(control.Step, 1));
    slider->setValue(control.Value);
    spin->setRange(control.Minimum, control.Maximum);
    spin->setSingleStep(std::max(control.Step, 1));
    spin->setValue(control.Value);
    // The slider and spin box mirror each other. Qt emits no change when a value equals the
    // current one, so the loop stops after one round. Only the spin box reaches Change, so moving
    // the slider applies the value once.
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
    // showing_ blocks the signals that Show causes while it sets editors from the device's report.
    // The equality test skips a value the device already has.
    if (showing_ || current_[id] == value)
        return;
    current_[id] = value;
    // Moving the id to the end keeps each id once, ordered by its last change. reject walks this
    // list backwards.
    std::erase(changed_, id);
    changed_.push_back(id);
    const TControlResult result = apply_(id, value);
    // During Cancel each refusal is appended on its own line, because the label closes with the
    // dialog.
    if (undoing_ && !result.Refusal.empty())
        undoRefusals_ += (undoRefusals_.empty() ? "" : "\n") + result.Refusal;
    // Every change replaces the label text; an empty refusal hides the label.
    refusal_->setText(QString::fromStdString(result.Refusal));
    refusal_->setVisible(!result.Refusal.empty());
    // The result may report several controls; each editor shows its value and gets its enabled
    // state from the report.
    for (const TCaptureControl& control : result.Controls)
        Show(control);
}

void TSourceDialog::Show(const TCaptureControl& control)
{
    const auto found = editors_.find(control.Id);
    if (found == editors_.end())
        return;
    QWidget* editor = found->second;
    // Recorded before the editor is set, so a later user change back to the old value is not
    // mistaken for a repeat.
    current_[control.Id] = control.Value;
    showing_ = true;
    if (auto* box = qobject_cast<QCheckBox*>(editor)) {
        box->setChecked(control.Value != 0);
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // A value missing from the menu gives findData -1, which leaves the combo box with nothing
        // selected.
        combo->setCurrentIndex(combo->findData(control.Value));
    } else {
        // The slider follows the spin box.
        if (auto* spin = editor->findChild<QSpinBox*>())
            spin->setValue(control.Value);
    }
    showing_ = false;
    editor->setEnabled(!control.ReadOnly && !control.Inactive);
}

void TSourceDialog::reject()
{
    // Undone in the reverse order: a manual setting goes back before its automatic
    // one is switched on again, which would lock it.
    const std::vector<uint32_t> changed = changed_;
    undoing_ = true;
    for (auto id = changed.rbegin(); id != changed.rend(); ++id)
        Change(*id, initial_[*id]);
    undoing_ = false;
    // The dialog closes only after every value has been put back.
    QDialog::reject();
}
