#pragma once
#include "platform/capture/TCaptureDevice.h"

#include <QDialog>

#include <functional>
#include <map>
#include <vector>

// The source dialog: one editor per device control. A change is applied at once
// so the picture shows it; Cancel puts back the values the dialog began with.
// Editors are named "control<id>".
class TSourceDialog final : public QDialog {
public:
    using TApply = std::function<void(uint32_t id, int32_t value)>;

    TSourceDialog(const std::vector<TCaptureControl>& controls, TApply apply, QWidget* parent);

    void reject() override;

private:
    QWidget* CreateEditor(const TCaptureControl& control);
    void Change(uint32_t id, int32_t value);

    TApply apply_;
    std::map<uint32_t, int32_t> initial_;
    std::map<uint32_t, int32_t> current_;
};
