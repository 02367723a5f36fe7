// SPDX-License-Identifier: GPL-3.0-or-later
// The tracking mode on a recorded experiment whose true particle positions are known.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>

#include "data/SyntheticExperiment.h"
#include "modes/SearchBrownUnit.h"
#include "settings/OptionsFrm.h"
#include "tests/EventPump.h"
#include "tests/SettingsFileScope.h"
#include "video/VideoImageFrm.h"

namespace {

TEST(RecordingTracking, TheTrackFollowsTheTruePositionsOfAWellSampledParticle)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TSettingsFileScope settings((dir.path() + "/korvan.ini").toStdString());
    TExperimentSetup setup;
    setup.Width = 96;
    setup.Height = 72;
    setup.Frames = 200;
    setup.Diffusion = 0.5;
    setup.ParticleSigma = 2;
    setup.Darkness = 0.8;
    setup.Noise = 2;
    setup.Seed = 7;
    const TExperiment experiment = MakeExperiment(setup);
    const std::string file = (dir.path() + "/walk.mkv").toStdString();
    WriteVideo(file, "ffv1", experiment);
    WriteIniString("General", "TestMode", "1");
    WriteIniString("General", "TestFile", file);
    WriteIniString("General", "FramesPerSec", "1000");
    WriteIniString("General", "RecordedRate", "0");  // as fast as the preview rate allows

    // The fixed Video items belong to another owner than the menu, as in the main window.
    QMenu menu;
    QObject owner;
    QAction* items[4];
    for (QAction*& item : items) {
        item = menu.addAction("item");
        item->setParent(&owner);
    }
    items[0]->setCheckable(true);
    auto form = std::make_unique<TVideoImageForm>(nullptr, TVideoMenuItems{items[0], items[1], items[2], items[3]});
    VideoImageForm = form.get();
    form->ConnectSource(&menu);
    auto mode = std::make_unique<TSearchBrown>(form.get());  // its first step on frame 1
    items[0]->setChecked(true);
    form->ConnectSource(&menu);
    ASSERT_TRUE(PumpUntil([&] { return !items[0]->isChecked(); }, 60000)) << "the recording did not end";

    ASSERT_EQ(mode->Track.size(), size_t(setup.Frames));
    int hits = 0;
    for (size_t i = 0; i < mode->Track.size(); ++i)
        hits += std::hypot(mode->Track[i].x - experiment.X[i], mode->Track[i].y - experiment.Y[i]) <= 1.0;
    EXPECT_GE(hits, setup.Frames * 99 / 100) << hits << " of " << setup.Frames << " steps within 1 pixel";
    // Played faster than recorded, the steps keep the recording's own times.
    const std::vector<TTrackSample>& samples = mode->Measurement().Samples();
    for (size_t i = 0; i < samples.size(); ++i)
        ASSERT_EQ(samples[i].Frame, int64_t(i)) << i;
    EXPECT_NEAR(mode->Measurement().ExactMle().D, setup.Diffusion, 3 * mode->Measurement().ExactMle().DError);

    mode.reset();
    form.reset();
    VideoImageForm = nullptr;
}

}  // namespace
