// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/RecordingCommands.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QSaveFile>
#include <QSlider>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <cstring>
#include <stdexcept>

#include "platform/capture/VfwCapture.h"
#include "platform/controls/MessageBox.h"
#include "settings/SettingsKeys.h"
#include "video/PlaybackStatus.h"
#include "video/VideoImageFrm.h"

namespace {

// Period of statusTimer_ in milliseconds, so the recording line is refreshed four times a second
// while a recording runs.
constexpr int kStatusEveryMs = 250;

// The default RecordDialog, limited to Matroska files; a cancelled dialog gives an empty path,
// which becomes nullopt so callers can tell a cancel from a name.
std::optional<QString> RunSaveDialog(QWidget* parent, const QString& caption, const QString& offered)
{
    const QString picked = QFileDialog::getSaveFileName(parent, caption, offered, "Matroska (*.mkv)");
    return picked.isEmpty() ? std::nullopt : std::optional(picked);
}

// A folder of pictures is opened by picking any of its pictures.
std::optional<QString> RunOpenDialog(QWidget* parent, const QString& caption, const QString& offered)
{
    // The filter lists video containers and still-picture suffixes; an empty path (cancel) becomes
    // nullopt, as in RunSaveDialog.
    const QString picked = QFileDialog::getOpenFileName(
        parent, caption, offered,
        "Записи (*.mkv *.avi *.mp4 *.mov *.webm *.nut *.tif *.tiff *.png *.bmp);;Все файлы (*)");
    return picked.isEmpty() ? std::nullopt : std::optional(picked);
}

// `offered` ends in the frame's own suffix: .png, or .tif for a deep frame.
std::optional<std::pair<QString, bool>> RunSnapshotDialog(QWidget* parent, const QString& offered)
{
    // Both filters are built from the offered name's suffix, so an offered ".tif" name gives a
    // frame-only filter of "*.tif" and a frame-and-view filter of "*.tif *.png".
    const QString suffix = QFileInfo(offered).suffix();
    const QString frameOnly = "Кадр (*." + suffix + ")", withView = "Кадр и вид с отметками (*." + suffix + " *.png)";
    // Starts on the frame-only filter so that one is preselected; the dialog writes the filter the
    // user left selected back into `chosen`, and an exact match with `withView` sets the bool.
    QString chosen = frameOnly;
    const QString picked =
        QFileDialog::getSaveFileName(parent, "Сохранить кадр", offered, frameOnly + ";;" + withView, &chosen);
    if (picked.isEmpty())
        return std::nullopt;
    return std::pair(picked, chosen == withView);
}

// Decimal megabytes with one decimal place: 1234567 bytes gives "1.2".
QString Megabytes(int64_t bytes)
{
    return QString::number(double(bytes) / 1e6, 'f', 1);
}

QString Elapsed(double seconds)
{
    // Truncates to whole seconds; minutes are not wrapped into hours and seconds are padded to two
    // digits: 125.9 gives "2:05", 3600 gives "60:00".
    const auto whole = int64_t(seconds);
    return QString("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QChar('0'));
}

// A picture file of a folder stands for the folder: its pictures are the frames.
QString RecordingOf(const QString& picked)
{
    // Only png and bmp (in any case) map to their folder; a picked tif or tiff is returned as the
    // file itself. Example: "/d/run/0001.PNG" gives "/d/run".
    const QString suffix = QFileInfo(picked).suffix().toLower();
    if (suffix == "png" || suffix == "bmp")
        return QFileInfo(picked).absolutePath();
    return picked;
}

// Written beside the file and renamed over it: a failed write leaves what was there.
void SavePicture(const QImage& image, const QString& fileName, const char* format)
{
    QSaveFile file(fileName);
    // The chain stops at the first failure: a null image throws without opening the file, and
    // commit() is reached only after a complete save. The message carries QSaveFile's error text.
    if (image.isNull() || !file.open(QIODevice::WriteOnly) || !image.save(&file, format) || !file.commit())
        throw std::runtime_error("Не удалось записать \"" + fileName.toStdString() +
                                 "\": " + file.errorString().toStdString());
}

}  // namespace

// The window is the QObject parent, so the commands are deleted with it. The dialog members start
// as the real dialogs and can be replaced after construction.
TRecordingCommands::TRecordingCommands(THost host, QMenu* file, QAction* openBefore, QMenu* video, QToolBar* toolBar,
                                       QStatusBar* statusBar)
    : QObject(host.Window), RecordDialog(RunSaveDialog), OpenDialog(RunOpenDialog), SnapshotDialog(RunSnapshotDialog),
      host_(std::move(host)), file_(file)
{
    // Both the Open item and the separator go before `openBefore`, and RebuildRecent inserts the
    // recent items before that separator. The File menu order is therefore Open, the recent items,
    // the separator, then `openBefore`.
    QAction* before = openBefore;
    MenuItem_OpenRecording = new QAction("Открыть &запись...", host_.Window);
    file->insertAction(before, MenuItem_OpenRecording);
    recentEnd_ = new QAction(host_.Window);
    recentEnd_->setSeparator(true);
    file->insertAction(before, recentEnd_);

    // Checkable because its check mark is the recording state that Recording() reads.
    MenuItem_VideoRecord = new QAction(QIcon(":/glyphs/record"), "&Запись", host_.Window);
    MenuItem_VideoRecord->setCheckable(true);
    MenuItem_VideoSnapshot = new QAction("Сохранить &кадр...", host_.Window);
    MenuItem_VideoSnapshot->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    MenuItem_VideoStepForward = new QAction("Следующий &кадр", host_.Window);
    MenuItem_VideoStepForward->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Right));
    MenuItem_VideoStepBack = new QAction("Предыдущий к&адр", host_.Window);
    MenuItem_VideoStepBack->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Left));
    for (QAction* item :
         {MenuItem_VideoRecord, MenuItem_VideoSnapshot, MenuItem_VideoStepForward, MenuItem_VideoStepBack})
        video->addAction(item);
    video->addSeparator()->setParent(host_.Window);
    // The step items start disabled; ShowPlayback enables them only while a recording is paused.
    MenuItem_VideoStepForward->setEnabled(false);
    MenuItem_VideoStepBack->setEnabled(false);

    ToolButtonRecord = new QToolButton(toolBar);
    ToolButtonRecord->setObjectName("ToolButtonRecord");
    ToolButtonRecord->setAutoRaise(true);
    ToolButtonRecord->setCheckable(true);
    ToolButtonRecord->setIcon(QIcon(":/glyphs/record"));
    ToolButtonRecord->setToolTip("Запись");
    ToolButtonRecord->setStatusTip("Запись");
    toolBar->addWidget(ToolButtonRecord);

    SliderPlayback = new QSlider(Qt::Horizontal, statusBar);
    SliderPlayback->setObjectName("SliderPlayback");
    // Without tracking, valueChanged fires when the handle is released, so a drag seeks once
    // instead of at every position passed.
    SliderPlayback->setTracking(false);
    SliderPlayback->setFixedWidth(160);
    SliderPlayback->hide();
    statusBar->addPermanentWidget(SliderPlayback);
    // Seeks to the slider's value, which ShowPlayback keeps in the range 1 to the frame count.
    connect(SliderPlayback, &QSlider::valueChanged, this,
            [](int value) { GuardEvent([&] { VideoImageForm->SeekFrame(value); }); });
    connect(MenuItem_VideoStepForward, &QAction::triggered, this,
            [] { GuardEvent([] { VideoImageForm->StepFrame(1); }); });
    connect(MenuItem_VideoStepBack, &QAction::triggered, this,
            [] { GuardEvent([] { VideoImageForm->StepFrame(-1); }); });

    LabelRecording = new QLabel(statusBar);
    LabelRecording->setObjectName("LabelRecording");
    LabelRecording->hide();
    statusBar->addPermanentWidget(LabelRecording);

    // Turns a member-function pointer into a slot that runs that member inside GuardEvent.
    const auto guarded = [this](void (TRecordingCommands::*handler)()) {
        return [this, handler] { GuardEvent([&] { (this->*handler)(); }); };
    };
    // The item's own toggle is undone: the handler sets the mark by the outcome.
    connect(MenuItem_VideoRecord, &QAction::triggered, this, [this, guarded] {
        // The trigger has already flipped the check. Flipping it back makes
        // MenuItem_VideoRecordClick see Recording() as it was before the press; otherwise a press
        // meant to start would read "recording" and stop instead.
        MenuItem_VideoRecord->setChecked(!MenuItem_VideoRecord->isChecked());
        guarded (&TRecordingCommands::MenuItem_VideoRecordClick)();
    });
    connect(ToolButtonRecord, &QToolButton::clicked, this, [this, guarded] {
        // The button's own toggle is undone too, so it does not drift from the menu item when a
        // start is cancelled or fails.
        ToolButtonRecord->setChecked(!ToolButtonRecord->isChecked());
        guarded (&TRecordingCommands::MenuItem_VideoRecordClick)();
    });
    connect(MenuItem_VideoSnapshot, &QAction::triggered, this,
            guarded(&TRecordingCommands::MenuItem_VideoSnapshotClick));
    connect(MenuItem_OpenRecording, &QAction::triggered, this,
            guarded(&TRecordingCommands::MenuItem_OpenRecordingClick));
    // The timer is started only by a successful start and is stopped in StopRecording.
    statusTimer_.setInterval(kStatusEveryMs);
    connect(&statusTimer_, &QTimer::timeout, this, [this] { GuardEvent([&] { UpdateStatus(); }); });
    // Shows the recent recordings kept in the settings from the start.
    RebuildRecent();
}

TRecordingCommands::~TRecordingCommands() = default;

bool TRecordingCommands::Recording() const
{
    // The menu item's check mark is the single record of whether a recording runs; the toolbar
    // button only mirrors it.
    return MenuItem_VideoRecord->isChecked();
}

void TRecordingCommands::SetEnabled(bool frames)
{
    // While recording, Record stays enabled even when frames stop, so the recording can still be
    // stopped.
    MenuItem_VideoRecord->setEnabled(frames || Recording());
    ToolButtonRecord->setEnabled(frames || Recording());
}

void TRecordingCommands::ShowPlayback(const TPlaybackStatus& status)
{
    // Blocks valueChanged so that the setRange and setValue calls below do not seek the form back
    // to the frame it just reported.
    const QSignalBlocker quiet(SliderPlayback);
    SliderPlayback->setVisible(status.Recording);
    // The max with 1 keeps a valid range when there are no frames: a count of 0 gives range 1..1
    // and value 1.
    SliderPlayback->setRange(1, std::max(status.Count, 1));
    SliderPlayback->setValue(std::max(status.Frame, 1));
    // The slider is shown whenever status.Recording is set, but it and the step items are usable
    // only when that recording is not playing.
    const bool paused = status.Recording && !status.Playing;
    SliderPlayback->setEnabled(paused);
    MenuItem_VideoStepForward->setEnabled(paused);
    MenuItem_VideoStepBack->setEnabled(paused);
}

QString TRecordingCommands::OfferedRecordingName() const
{
    // Uses the remembered folder only if it still exists as a directory, else the home folder. The
    // name carries the current time to the second, so two starts within one second are offered the
    // same name.
    QString folder = QString::fromStdString(ReadIniString(kRecordingFolder, ""));
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    const QString name = "korvan-" + QDateTime::currentDateTime().toString("yyyy-MM-dd-HHmmss") + ".mkv";
    return QDir(folder).filePath(name);
}

// Records from the moment it is pressed until it is pressed again; frames
// come while Preview is on, so it turns Preview on.
void TRecordingCommands::MenuItem_VideoRecordClick()
{
    if (Recording()) {
        StopRecording();
        return;
    }
    // A cancelled dialog returns with nothing changed.
    const std::optional<QString> picked = RecordDialog(host_.Window, "Запись", OfferedRecordingName());
    if (!picked)
        return;
    // If the capture will not start, this returns before any check mark, setting or recent entry
    // changes.
    if (!capFileRecordStart(VideoImageForm->CaptureWnd, QFile::encodeName(*picked).toStdString()))
        return;
    // The folder is remembered only after a successful start.
    WriteIniString(kRecordingFolder, QFileInfo(*picked).absolutePath().toStdString());
    MenuItem_VideoRecord->setChecked(true);
    ToolButtonRecord->setChecked(true);
    AddRecent(*picked);
    // UpdateStatus is called at once so the line appears without waiting for the first tick.
    // StartPreview comes last because frames arrive only while Preview is on.
    statusTimer_.start();
    UpdateStatus();
    host_.StartPreview();
}

void TRecordingCommands::StopRecording()
{
    // Stops the timer first so no further status updates follow.
    statusTimer_.stop();
    TRecordStatus status;
    // The form may already be gone when the program closes; 0 is then passed as the capture
    // window.
    const bool stopped = capFileRecordStop(VideoImageForm != nullptr ? VideoImageForm->CaptureWnd : 0, &status);
    // The marks and the label are cleared before any throw, so the window shows the recording as
    // stopped even when an error is reported.
    MenuItem_VideoRecord->setChecked(false);
    ToolButtonRecord->setChecked(false);
    LabelRecording->hide();
    // Throws only when the stop succeeded and reported an error, adding the count of frames
    // written.
    if (stopped && !status.Error.empty())
        throw std::runtime_error(status.Error + "\nЗаписано кадров: " + std::to_string(status.Written) + ".");
}

// The line while recording; a write that failed ends the recording with its reason.
void TRecordingCommands::UpdateStatus()
{
    TRecordStatus status;
    // With no form or no status, the line is left as it is.
    if (VideoImageForm == nullptr || !capFileRecordStatus(VideoImageForm->CaptureWnd, &status))
        return;
    // StopRecording throws the write error, so it leaves UpdateStatus toward the caller.
    if (!status.Error.empty()) {
        StopRecording();
        return;
    }
    // Example: 125.9 s, 3000 frames written, 2 dropped and 1234567 bytes are shown as 2:05, 3000,
    // 2 and 1.2.
    LabelRecording->setText(QString("Запись %1, кадров %2, пропущено %3, %4 МБ")
                                .arg(Elapsed(status.Seconds))
                                .arg(status.Written)
                                .arg(status.Dropped)
                                .arg(Megabytes(status.Bytes)));
    LabelRecording->show();
}

void TRecordingCommands::MenuItem_OpenRecordingClick()
{
    // The dialog starts in the last recording folder; an unset key offers an empty name.
    const QString last = QString::fromStdString(ReadIniString(kRecordingFolder, ""));
    const std::optional<QString> picked = OpenDialog(host_.Window, "Открыть запись", last);
    if (picked)
        OpenRecording(RecordingOf(*picked));
}

void TRecordingCommands::OpenRecording(const QString& fileName)
{
    // The settings are written before Reconnect because Reconnect connects the frame source as the
    // settings now say. The file name is stored in QFile::encodeName form.
    WriteIniString(kGeneralTestMode, "1");
    WriteIniString(kGeneralTestFile, QFile::encodeName(fileName).toStdString());
    AddRecent(fileName);
    host_.Reconnect();
}

void TRecordingCommands::AddRecent(const QString& fileName)
{
    // Builds the new list with the new name first, then the stored entries in order, skipping
    // empty entries and duplicates. With stored A, B, C, reopening B gives B, A, C.
    QStringList recent{fileName};
    for (const TSettingKey& key : kRecordingRecent) {
        const QString entry = QString::fromStdString(ReadIniString(key, ""));
        if (!entry.isEmpty() && !recent.contains(entry))
            recent << entry;
    }
    // Every key is rewritten and keys past the list's end are emptied. Entries beyond the number
    // of keys, the oldest, are dropped.
    for (size_t i = 0; i < std::size(kRecordingRecent); ++i)
        WriteIniString(kRecordingRecent[i], qsizetype(i) < recent.size() ? recent[qsizetype(i)].toStdString() : "");
    RebuildRecent();
}

void TRecordingCommands::RebuildRecent()
{
    // Deleting a QAction also removes it from the File menu, so old items do not pile up on each
    // rebuild.
    qDeleteAll(RecentItems);
    RecentItems.clear();
    for (const TSettingKey& key : kRecordingRecent) {
        const QString entry = QString::fromStdString(ReadIniString(key, ""));
        if (entry.isEmpty())
            continue;
        // Empty keys are skipped, so the numbers, also used as "&1", "&2" mnemonics, stay
        // consecutive. The label shows only the file name; the tips show the full path.
        auto* item =
            new QAction(QString("&%1 %2").arg(RecentItems.size() + 1).arg(QFileInfo(entry).fileName()), host_.Window);
        item->setToolTip(entry);
        item->setStatusTip(entry);
        // `entry` is captured by value, so the item opens its own path even after the settings
        // change.
        connect(item, &QAction::triggered, this, [this, entry] { GuardEvent([&] { OpenRecording(entry); }); });
        // Each item goes just before the separator in turn, so the newest stays at the top.
        file_->insertAction(recentEnd_, item);
        RecentItems << item;
    }
}

// The frame as delivered, before smoothing: PNG for 8-bit frames, 16-bit TIFF
// for deeper ones; the view as shown (frame and marks) beside it on request.
void TRecordingCommands::MenuItem_VideoSnapshotClick()
{
    // Whether the frame is deep decides both the suffix and the writer's format.
    const bool deep = VideoImageForm->Delivered.Deep();
    const QString suffix = deep ? ".tif" : ".png";
    const QString folder = QString::fromStdString(ReadIniString(kRecordingFolder, QDir::homePath().toStdString()));
    const QString offered =
        QDir(folder).filePath("korvan-" + QDateTime::currentDateTime().toString("yyyy-MM-dd-HHmmss") + suffix);
    const std::optional<std::pair<QString, bool>> picked = SnapshotDialog(host_.Window, offered);
    if (!picked)
        return;
    // Strips the first known picture suffix so the frame always ends in the frame's own suffix.
    // For a deep frame, picking "a.png" writes "a.tif", and the view goes to "a-вид.png".
    QString base = picked->first;
    for (const char* known : {".png", ".tif", ".tiff"})
        if (base.endsWith(known, Qt::CaseInsensitive)) {
            base.chop(qsizetype(std::strlen(known)));
            break;
        }
    // The frame is written first; if it throws, the view is not saved.
    SavePicture(VideoImageForm->Delivered.Picture(VideoImageForm->FrameBitmap()), base + suffix, deep ? "TIFF" : "PNG");
    if (picked->second) {
        TImage& shown = *VideoImageForm->ImageData;
        // The form paints the frame and the overlay of marks above it.
        const QImage view = VideoImageForm->grab(shown.geometry()).toImage().convertToFormat(QImage::Format_RGB888);
        SavePicture(view, base + "-вид.png", "PNG");
    }
}
