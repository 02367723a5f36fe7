// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <QMenu>
#include <QTemporaryDir>

#include "data/SyntheticExperiment.h"
#include "modes/SearchBrownUnit.h"
#include "tests/SettingsFileScope.h"
#include "video/VideoImageFrm.h"

// An image window without a source that is fed a generated walk frame by
// frame through its frame pipeline, with the tracking mode started on the
// first frame, as a camera would deliver them: each frame stamped with its
// capture time, 40 ms apart.
class TWalkFeeder {
public:
    static constexpr uint64_t FrameUs = 40000;

    TWalkFeeder();
    ~TWalkFeeder();

    // Tracks the frames of `experiment` whose `keep` entry is true (all when
    // `keep` is empty), the first always; the mode stays for reading. `selection`
    // is the selection before the first step (empty: none).
    const TSearchBrown& Track(const TExperiment& experiment, const std::vector<bool>& keep = {}, TRect selection = {});
    TVideoImageForm& Form() { return *form_; }

private:
    void Feed(const TExperiment& experiment, std::size_t frame);

    QTemporaryDir dir_;
    TSettingsFileScope settings_;
    QMenu menu_;
    std::unique_ptr<TVideoImageForm> form_;
    std::unique_ptr<TSearchBrown> mode_;
    std::vector<uint8_t> buffer_;
    uint64_t startUs_ = 0;
};
