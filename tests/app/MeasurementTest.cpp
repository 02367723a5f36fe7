// SPDX-License-Identifier: GPL-3.0-or-later
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/resource.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include "app/MainFrm.h"
#include "modes/MeasurementText.h"
#include "modes/SearchBrownUnit.h"
#include "modes/SearchKlinUnit.h"
#include "platform/controls/MessageBox.h"
#include "platform/controls/TImage.h"
#include "settings/Calibration.h"
#include "settings/OptionsFrm.h"
#include "settings/SettingsKeys.h"
#include "video/VideoImageFrm.h"
#include "tests/SettingsFileScope.h"

namespace {

// A main window in test mode on a grey bitmap with a particle, under a Russian locale (decimal
// comma), with message boxes recorded and the save dialog answered by `picked`.
class Measurement : public testing::Test {
protected:
    // Order matters here: the temporary folder must exist before the bitmap is saved into it, and
    // TestMode and TestFile are written before any test calls Start, so the form built there loads
    // this bitmap. The Russian default locale and the comma separator for the settings file make
    // every test run under a decimal comma; a later test writes "0,5" and must read it back as
    // 0.5.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        previousSink = SetMessageSink([this](const std::string& text, TMessageIcon) { messages.push_back(text); });
        QLocale::setDefault(QLocale(QLocale::Russian));
        SetIniDecimalSeparator(',');
        QImage image(40, 30, QImage::Format_RGB888);
        image.fill(Qt::gray);
        // A still dark particle in the bottom-right corner, for the tracking mode.
        for (int y = 19; y < 30; ++y) {
            for (int x = 30; x < 40; ++x) {
                const double r2 = (x - 35) * (x - 35) + (y - 24) * (y - 24);
                const int grey = int(std::lround(160 * (1 - 0.7 * std::exp(-r2 / 4.5))));
                image.setPixelColor(x, y, QColor(grey, grey, grey));
            }
        }
        ASSERT_TRUE(image.save(dir.path() + "/test.bmp", "BMP"));
        WriteIniString("General", "TestMode", "1");
        WriteIniString("General", "TestFile", (dir.path() + "/test.bmp").toStdString());
    }

    void TearDown() override
    {
        // The form is destroyed before the sink is restored, so any message it reports while
        // closing still lands in this test's list.
        form.reset();
        SetMessageSink(previousSink);
        QLocale::setDefault(QLocale::c());
    }

    // Start writes the mode before constructing the form, which reads it while being built. Both
    // dialogs are replaced so they never block. The save dialog records its caption and returns
    // `picked`; the confirm dialog records the names and returns `replace`. Tests therefore set
    // those two members before triggering Export.
    void Start(const char* mode)
    {
        WriteIniString("General", "Mode", mode);
        form = std::make_unique<TMainForm>();
        form->SaveDataDialog = [this](QWidget*, const QString& caption) {
            captions.push_back(caption);
            return picked;
        };
        form->ConfirmReplaceDialog = [this](QWidget*, const QStringList& names) {
            asked.push_back(names);
            return replace;
        };
        form->show();
    }

    QString Status() const { return form->StatusMeasurement->text(); }

    // Splits on CRLF and drops the empty piece after the final line end. For example, "a\r\nb\r\n"
    // gives ["a", "b", ""] and then ["a", "b"]. A file that cannot be opened gives an empty list,
    // so the size assertions fail instead of indexing out of range.
    static QStringList Lines(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n");
        if (!lines.isEmpty() && lines.back().isEmpty())
            lines.pop_back();
        return lines;
    }

    QTemporaryDir dir;
    // Members are built in declaration order, so dir already exists when its path names the
    // settings file. Moving this line above dir would read an unconstructed QTemporaryDir.
    TSettingsFileScope settings{(dir.path() + "/korvan.ini").toStdString()};
    std::vector<std::string> messages;
    TMessageSink previousSink;
    std::unique_ptr<TMainForm> form;
    // The files in the folder, with their contents.
    std::map<QString, QByteArray> FolderContents() const
    {
        std::map<QString, QByteArray> contents;
        // Hidden files are listed too, so a hidden temporary file left behind by a failed export
        // also makes the before/after comparison differ.
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden)) {
            QFile file(dir.filePath(name));
            contents[name] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
        }
        return contents;
    }

    // Empty means the save dialog was cancelled.
    std::optional<QString> picked;
    QStringList captions;
    bool replace = false;
    QList<QStringList> asked;
};

TEST_F(Measurement, ExportFollowsOptionsWithAnAccessLetterOfItsOwn)
{
    Start("View");
    QList<QAction*> items = form->MenuItem_File->actions();
    // The File menu must read Options, Export, a separator and then Exit, in that order.
    const qsizetype options = items.indexOf(form->MenuItem_Options);
    ASSERT_GE(options, 0);
    ASSERT_LT(options + 2, items.size());
    EXPECT_EQ(items[options + 1], form->MenuItem_Export);
    EXPECT_EQ(form->MenuItem_Export->text(), "&Экспорт данных...");
    EXPECT_TRUE(items[options + 2]->isSeparator());
    EXPECT_EQ(items[options + 3], form->MenuItem_FileExit);
    QStringList letters;
    // Collects the character after each '&', lowercased. removeDuplicates shrinks the list only if
    // two items share an access letter.
    for (QAction* item : items)
        if (const qsizetype amp = item->text().indexOf('&'); amp >= 0)
            letters << item->text().mid(amp + 1, 1).toLower();
    const qsizetype marked = letters.size();
    letters.removeDuplicates();
    EXPECT_EQ(letters.size(), marked) << "an access letter used twice";
    EXPECT_GE(marked, 8);

    // Observation measures nothing.
    EXPECT_FALSE(form->MenuItem_Export->isEnabled());
    EXPECT_TRUE(Status().isEmpty());
}

// A still particle: D is 0 from the first steps on, in the calibration's units.
TEST_F(Measurement, TrackingShowsDAfterEveryStepInTheCalibrationsUnits)
{
    Start("SearchBrown");
    auto* tracking = dynamic_cast<TSearchBrown*>(form->ModeObject());
    ASSERT_NE(tracking, nullptr);
    // With only the first step taken, D is shown as a dash.
    EXPECT_EQ(Status(), "D = — (N = 1)");
    EXPECT_TRUE(form->MenuItem_Export->isEnabled());
    // Each click adds one step: the track grows from 1 to 3.
    form->ToolButton3->click();
    form->ToolButton3->click();
    ASSERT_EQ(tracking->Track.size(), 3u);
    EXPECT_TRUE(Status().contains(" пкс²/кадр (N = 3), по MSD ")) << Status().toStdString();
    // The status must be exactly TrackingText for the current measurement, with calibration 0 and
    // the default (Russian) locale.
    EXPECT_EQ(Status().toStdString(), TrackingText(tracking->Measurement(), ReadCalibration(0), QLocale()));

    // Values written with a decimal comma are read back as 0.5 and 0.1. After the next step the
    // units switch from pixels per frame to µm²/s.
    WriteIniString(kCalibrationMicronsPerPixel, "0,5");
    WriteIniString(kCalibrationFrameInterval, "0,1");
    form->ToolButton3->click();
    TCalibration calibration = ReadCalibration(0);
    EXPECT_DOUBLE_EQ(calibration.FrameInterval, 0.1);
    EXPECT_EQ(Status().toStdString(), TrackingText(tracking->Measurement(), calibration, QLocale()));
    EXPECT_TRUE(Status().contains(" мкм²/с (N = 4)")) << Status().toStdString();
    EXPECT_TRUE(messages.empty());
}

TEST_F(Measurement, HyperbolaShowsItsFitAfterEveryStep)
{
    Start("SearchKlin");
    auto* hyperbola = dynamic_cast<TSearchKlin*>(form->ModeObject());
    ASSERT_NE(hyperbola, nullptr);
    EXPECT_FALSE(Status().isEmpty()) << "a still picture gets a step when the mode starts";

    // A dark line that wavers by a row: every column has a point, none on the curve.
    for (int32_t x = 0; x < 40; ++x)
        VideoImageForm->FrameBitmap().Canvas().SetPixel(x, 10 + x % 3 / 2, clBlack);
    VideoImageForm->SelectionRect = TRect{2, 5, 30, 20};
    // Reruns the frame handler on the edited bitmap with the new selection, so the fit is
    // recomputed from the drawn line.
    VideoImageForm->OnFrame(nullptr, VideoImageForm);
    EXPECT_GT(hyperbola->Fit().Points, 2u);
    EXPECT_GT(hyperbola->Fit().RmsResidual, 0.1);
    EXPECT_EQ(Status().toStdString(), HyperbolaText(hyperbola->Fit(), QLocale()));
    EXPECT_TRUE(Status().startsWith("a = ")) << Status().toStdString();
    // Under 30 degrees of freedom, so the t intervals follow.
    EXPECT_TRUE(Status().contains("асимптота x = 30; 95 % (t = ")) << Status().toStdString();
    EXPECT_TRUE(form->MenuItem_Export->isEnabled());

    // The name picked is only a base: the points go to "fringe-points.csv" and the chart to
    // "fringe-points.png".
    picked = dir.path() + "/fringe.csv";
    form->MenuItem_Export->trigger();
    const QStringList lines = Lines(dir.path() + "/fringe-points.csv");
    // The fit, its standard errors and, with 30 or fewer degrees of freedom, the t intervals.
    const qsizetype header = lines.indexOf("x_px,y_px,u_per_px,fitted_y_px");
    // When Points - 2 <= 30, a line of t intervals comes before the column header, placing it at
    // index 3; otherwise it sits at index 2.
    ASSERT_EQ(header, hyperbola->Fit().Points - 2 <= 30 ? 3 : 2);
    ASSERT_EQ(lines.size(), qsizetype(header + 1 + hyperbola->Fit().Points));
    EXPECT_TRUE(lines[0].startsWith("# y = a / (x - R) + b"));
    EXPECT_TRUE(lines[1].startsWith("# standard errors: a +- "));
    // u = 1 / (2 - 30)
    EXPECT_TRUE(lines[header + 1].startsWith("2,11,-0.0357142857142857,")) << lines[header + 1].toStdString();
    EXPECT_EQ(QImage(dir.path() + "/fringe-points.png").size(), QSize(1600, 1200));
    EXPECT_TRUE(messages.empty());
}

TEST_F(Measurement, TrackingExportsTheTrackTheMsdAndTheCharts)
{
    // The calibration is written before Start so the form sees 0.5 µm per pixel from the start.
    WriteIniString(kCalibrationMicronsPerPixel, "0,5");
    Start("SearchBrown");
    auto* tracking = dynamic_cast<TSearchBrown*>(form->ModeObject());
    ASSERT_NE(tracking, nullptr);
    // Three clicks after the first step give four steps in all.
    for (int i = 0; i < 3; ++i)
        form->ToolButton3->click();

    picked = dir.path() + "/run.CSV";
    form->MenuItem_Export->trigger();
    ASSERT_EQ(captions.size(), 1);
    // The caption lists the eight suffixes the set is written under.
    EXPECT_TRUE(captions[0].contains("-track.csv, -msd.csv, -msd.png, -msd.svg, -msd.pdf, -r2.png, -r2.svg, -r2.pdf"));

    // Read back: one record per step, numbers with a point under the decimal
    // comma; the steps on the still picture count at the nominal interval.
    const QStringList track = Lines(dir.path() + "/run-track.csv");
    // Three comment lines, a blank or comment line before the header, the header, and one record
    // per step.
    ASSERT_EQ(track.size(), 3 + 1 + 4);
    EXPECT_TRUE(track[0].startsWith("# pixel size = 0.5 um")) << track[0].toStdString();
    EXPECT_TRUE(track[1].startsWith("# 4 steps without a capture time")) << track[1].toStdString();
    EXPECT_EQ(track[3],
              "step,frame,time_s,time_origin,x_px,y_px,x_err_px,y_err_px,fitted,lost,window_x_px,"
              "window_y_px,x_um,y_um,r2_px2,r2_um2");
    const double interval = ReadCalibration(0).FrameInterval;  // 1 / 5 frames per second
    for (qsizetype i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QStringList fields = track[i + 4].split(',');
        ASSERT_EQ(fields.size(), 16);
        const TTrackSample& sample = tracking->Measurement().Samples()[size_t(i)];
        EXPECT_EQ(fields[0].toInt(), i + 1);
        // The still picture has one frame per step, so the frame number is the step minus 1.
        EXPECT_EQ(fields[1].toInt(), i);
        EXPECT_NEAR(fields[2].toDouble(), double(i) * interval, 1e-13);
        EXPECT_EQ(fields[3], "nominal");
        // The fitted centre stays within 0.05 px of the particle drawn at (35, 24).
        EXPECT_NEAR(fields[4].toDouble(), 35, 0.05);
        EXPECT_NEAR(fields[5].toDouble(), 24, 0.05);
        EXPECT_EQ(fields[8], "1");
        EXPECT_EQ(fields[9], "0");
        EXPECT_EQ(fields[10].toInt(), tracking->Track[size_t(i)].x);
        // x_um is x in pixels times the 0.5 µm pixel size. r2 is the squared displacement, which
        // is 0 for a still particle.
        EXPECT_NEAR(fields[12].toDouble(), 0.5 * sample.X, 1e-13);
        EXPECT_NEAR(fields[14].toDouble(), 0, 1e-9);
    }

    const QStringList msd = Lines(dir.path() + "/run-msd.csv");
    // Five comment lines, the header, and lags 1..3 for four steps.
    ASSERT_EQ(msd.size(), 5 + 1 + 3);
    EXPECT_TRUE(msd[0].startsWith("# D = ") && msd[0].contains(" um^2/s (N = 4), maximum likelihood"))
        << msd[0].toStdString();
    EXPECT_TRUE(msd[1].startsWith("# D (MSD fit) = ") && msd[2].startsWith("# fit "));
    EXPECT_TRUE(msd[3].startsWith("# +- is one standard error") && msd[4].startsWith("# pixel size = 0.5 um"));
    EXPECT_EQ(msd[5], "lag,time_s,msd_px2,msd_um2,pairs");
    // At lag 3 only steps 1 and 4 form a pair, so the count is 1.
    EXPECT_EQ(msd[8].split(',')[4], "1");

    EXPECT_EQ(QImage(dir.path() + "/run-msd.png").size(), QSize(1600, 1200));
    EXPECT_EQ(QImage(dir.path() + "/run-r2.png").size(), QSize(1600, 1200));
    EXPECT_TRUE(messages.empty());
}

TEST_F(Measurement, ThePhaseModeExportsItsGraphAsShown)
{
    // The phase mode shows no status text, yet Export is enabled; its graph is saved at the right
    // panel's size.
    Start("SearchPhase");
    EXPECT_TRUE(Status().isEmpty());
    ASSERT_TRUE(form->MenuItem_Export->isEnabled());
    picked = dir.path() + "/surface.png";
    form->MenuItem_Export->trigger();
    const QImage graph(dir.path() + "/surface-graph.png");
    EXPECT_FALSE(graph.isNull());
    EXPECT_EQ(graph.size(), VideoImageForm->PanelRight->size());
    EXPECT_TRUE(messages.empty());
}

// The message keeps the system's reason, and no file of the set is written.
TEST_F(Measurement, AnExportThatCannotBeWrittenSaysWhyAndWritesNothing)
{
    Start("SearchBrown");
    // A file where the folder should be: no user, root included, can write there.
    std::ofstream(dir.filePath("notafolder").toStdString()) << "x";
    // A file of the set that nobody may write, root included.
    std::ofstream(dir.filePath("kept-msd.csv").toStdString()) << "old";
    // Leaves the owner only read permission, so opening the file for writing fails.
    std::filesystem::permissions(dir.filePath("kept-msd.csv").toStdString(), std::filesystem::perms::owner_read);
    // With replace set, the existing kept-msd.csv passes the confirm step, and the failure comes
    // from writing.
    replace = true;
    // The snapshot includes the settings file and test.bmp, so any new, changed or removed file
    // shows up.
    const std::map<QString, QByteArray> before = FolderContents();

    struct TCase {
        const char* Name;
        std::optional<QString> Picked;
        QString Message;  // empty: none
    };
    // Each message names the file of the set where writing failed: run-track.csv when the folder
    // is not there, kept-msd.csv when that file is read-only.
    const TCase cases[] = {
        {"cancelled", std::nullopt, {}},
        {"a file as the folder", dir.filePath("notafolder/run.csv"),
         dir.filePath("notafolder/run-track.csv") + ": папки нет."},
        {"no such folder", dir.filePath("missing/run.csv"), dir.filePath("missing/run-track.csv") + ": папки нет."},
        {"a read-only file", dir.filePath("kept.csv"), dir.filePath("kept-msd.csv") + ": нет прав на запись."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        messages.clear();
        picked = c.Picked;
        form->MenuItem_Export->trigger();
        // A cancelled dialog reports nothing.
        ASSERT_EQ(messages.size(), c.Message.isEmpty() ? 0u : 1u);
        if (!c.Message.isEmpty()) {
            EXPECT_EQ(QString::fromStdString(messages[0]), "Не удалось записать файл " + c.Message);
        }
        EXPECT_EQ(FolderContents(), before);
        // The export must not create the missing folder.
        EXPECT_FALSE(QDir(dir.filePath("missing")).exists());
    }
}

// Too little room for the whole set (a file size limit fails the write as a
// full disk does, and binds root too): the files that fit are not left alone.
TEST_F(Measurement, AnExportWithRoomForPartOfTheFilesWritesNone)
{
    Start("SearchBrown");
    form->ToolButton3->click();
    // After one step the mode offers eight files.
    const std::vector<TExportFile> files = form->ModeObject()->ExportFiles(ReadCalibration(0));
    ASSERT_EQ(files.size(), 8u);
    // By the suffix order in the caption, files[0] is the track CSV and files[2] the MSD PNG.
    ASSERT_GT(files[2].Contents.size(), files[0].Contents.size());  // the MSD chart is the larger
    const std::map<QString, QByteArray> before = FolderContents();

    picked = dir.filePath("run.csv");
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of terminating the
    // process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // The limit is set to the track file's size: that file fits, and the larger chart does not.
    small.rlim_cur = files[0].Contents.size();
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    form->MenuItem_Export->trigger();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    ASSERT_EQ(messages.size(), 1u);
    // rfind with position 0 is a starts-with check.
    EXPECT_EQ(messages[0].rfind("Не удалось записать файл " + dir.path().toStdString() + "/run-", 0), 0u)
        << messages[0];
    EXPECT_NE(messages[0].find(std::strerror(EFBIG)), std::string::npos) << messages[0];
    // The track file that did fit must not be left behind either.
    EXPECT_EQ(FolderContents(), before);
}

// The save dialog knows only the name typed; the files written are asked
// about once, by name, and replaced only on yes.
TEST_F(Measurement, ExistingFilesOfTheSetAreReplacedOnlyWhenTheUserSaysSo)
{
    Start("SearchBrown");
    // run.csv is the name typed into the save dialog and is not part of the set, so only the two
    // suffixed files count as being in the way.
    for (const char* name : {"run.csv", "run-msd.csv", "run-msd.png"})
        std::ofstream(dir.filePath(name).toStdString()) << "old";
    const std::map<QString, QByteArray> before = FolderContents();
    picked = dir.filePath("run.csv");

    replace = false;
    form->MenuItem_Export->trigger();
    ASSERT_EQ(asked.size(), 1);
    // Both conflicting names are listed together, in one question.
    EXPECT_EQ(asked[0], QStringList({"run-msd.csv", "run-msd.png"}));
    EXPECT_EQ(FolderContents(), before);

    replace = true;
    form->MenuItem_Export->trigger();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[1], asked[0]);
    const std::map<QString, QByteArray> after = FolderContents();
    // The typed name itself is never written.
    EXPECT_EQ(after.at("run.csv"), "old");
    for (const char* name : {"run-track.csv", "run-msd.csv", "run-msd.png", "run-r2.pdf"})
        EXPECT_TRUE(after.contains(name) && after.at(name) != "old") << name;
    EXPECT_TRUE(messages.empty());

    // Without files in the way nobody is asked.
    picked = dir.filePath("other.csv");
    form->MenuItem_Export->trigger();
    EXPECT_EQ(asked.size(), 2);
}

}  // namespace
