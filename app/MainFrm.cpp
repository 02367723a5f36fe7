// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainFrm.h"

#include <algorithm>
#include <stdexcept>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollArea>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include "modes/ExportFiles.h"
#include "app/RecordingCommands.h"
#include "app/StatusLabel.h"
#include "modes/SearchBrownUnit.h"
#include "modes/SearchKlinUnit.h"
#include "modes/SearchPhaseUnit.h"
#include "platform/capture/VfwCapture.h"
#include "platform/controls/MessageBox.h"
#include "settings/Calibration.h"
#include "settings/OptionsFrm.h"
#include "settings/ProgramFile.h"
#include "settings/SelectionSetting.h"
#include "settings/SettingsKeys.h"
#include "video/TestFileDescription.h"
#include "video/TestFileLookup.h"
#include "video/VideoImageFrm.h"

TMainForm* MainForm = nullptr;

namespace {

constexpr int kDesignedLeft = 280, kDesignedTop = 189, kDesignedWidth = 333, kDesignedHeight = 269;
constexpr int kMinimised = 1, kMaximised = 2;
constexpr int kSettingsNoticeMs = 15000;

// Connects a menu action to a command handler that runs under the event guard.
template <class Handler>
void OnTriggered(QAction* action, TMainForm* form, Handler handler)
{
    QObject::connect(action, &QAction::triggered, form, [form, handler] { GuardEvent([&] { (form->*handler)(); }); });
}

template <class Handler>
void OnClicked(QToolButton* button, TMainForm* form, Handler handler)
{
    QObject::connect(button, &QToolButton::clicked, form, [form, handler] { GuardEvent([&] { (form->*handler)(); }); });
}

// A check-mark item whose handler toggles the mark itself: the menu's own
// toggle is undone first, so the handler sees the state before the click.
template <class Handler>
void OnToggleItem(QAction* action, TMainForm* form, Handler handler)
{
    QObject::connect(action, &QAction::triggered, form, [form, action, handler] {
        action->setChecked(!action->isChecked());
        GuardEvent([&] { (form->*handler)(); });
    });
}

}  // namespace

TMainForm::TMainForm()
{
    Q_INIT_RESOURCE(korvan);
    MainForm = this;
    setWindowTitle("korvan");
    CreateMenus();
    CreateToolBar();
    statusBar()->setFixedHeight(19);
    statusBar()->setSizeGripEnabled(false);
    StatusMeasurement = new TStatusLabel(statusBar());
    StatusMeasurement->setObjectName("StatusMeasurement");
    StatusMeasurement->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusBar()->addWidget(StatusMeasurement, 1);
    LabelPlayback = new QLabel(statusBar());
    LabelPlayback->setObjectName("LabelPlayback");
    LabelPlayback->hide();
    statusBar()->addPermanentWidget(LabelPlayback);
    Recording = new TRecordingCommands({this,
                                        [this] {
                                            ReconnectVideo();
                                            UpdateCommandStates();
                                            UpdateMeasurement();
                                        },
                                        [this] {
                                            if (!MenuItem_VideoPreview->isChecked())
                                                MenuItem_VideoPreviewClick();
                                        }},
                                       MenuItem_File, MenuItem_Options, MenuItem_Video, findChild<QToolBar*>("ToolBar"),
                                       statusBar());

    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName("ScrollBox");
    ScrollBox->setWidgetResizable(false);
    scrollContent_ = new QWidget;
    ScrollBox->setWidget(scrollContent_);
    setCentralWidget(ScrollBox);

    CreateWorkingModes();
    RestorePlacement();

    VideoImageForm = new TVideoImageForm(
        scrollContent_,
        TVideoMenuItems{MenuItem_VideoPreview, MenuItem_VideoOverlay, MenuItem_VideoSource, MenuItem_VideoFormat});
    VideoImageForm->hide();
    VideoImageForm->OnPlayback = [this](const TPlaybackStatus& status) { ShowPlayback(status); };
    // The selection drawn is kept for the batch command, which analyses with it.
    VideoImageForm->OnSelectionChanged = [this] {
        WriteIniString(kGeneralSelection, SelectionText(VideoImageForm->SelectionRect));
        StepOnStillPicture();
    };
    // A replay or a seek starts the working mode afresh on the frame it shows:
    // a track must not run on across frames that do not follow each other.
    VideoImageForm->OnRestart = [this] { ApplyMode(); };
    ScrollBox->viewport()->installEventFilter(this);
    // Settings that cannot be saved are told in the status bar for a while,
    // so that the measurement behind the message comes back.
    SetIniNoticeSink(
        [this](const std::string& text) { statusBar()->showMessage(QString::fromStdString(text), kSettingsNoticeMs); });
}

TMainForm::~TMainForm()
{
    SavePlacement();
    SetIniNoticeSink({});
    modeObject_.reset();
    // The image window goes after the mode object, which unhooks itself from it.
    delete VideoImageForm;
    if (MainForm == this)
        MainForm = nullptr;
}

void TMainForm::CreateMenus()
{
    MenuItem_File = menuBar()->addMenu("&Файл");
    MenuItem_View = MenuItem_File->addAction("Н&аблюдение");
    MenuItem_Phase = MenuItem_File->addAction("&Восстановление профиля разности фаз");
    MenuItem_Klin = MenuItem_File->addAction("Восстановление &гиперболы");
    MenuItem_Brown = MenuItem_File->addAction("&Отслеживание траектории частицы");
    auto* modes = new QActionGroup(this);
    for (QAction* item : {MenuItem_View, MenuItem_Phase, MenuItem_Klin, MenuItem_Brown}) {
        item->setCheckable(true);
        modes->addAction(item);
    }
    MenuItem_File->addSeparator();
    MenuItem_Options = MenuItem_File->addAction("&Настройка...");
    MenuItem_Options->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    MenuItem_Export = MenuItem_File->addAction("&Экспорт данных...");
    MenuItem_Export->setEnabled(false);
    MenuItem_File->addSeparator();
    MenuItem_FileExit = MenuItem_File->addAction("В&ыход");

    MenuItem_Video = menuBar()->addMenu("&Видео");
    MenuItem_VideoSource = MenuItem_Video->addAction("Video &Source");
    MenuItem_VideoFormat = MenuItem_Video->addAction("Video &Format");
    MenuItem_Video->addSeparator();
    MenuItem_VideoPreview = MenuItem_Video->addAction("&Preview");
    MenuItem_VideoOverlay = MenuItem_Video->addAction("&Overlay");
    MenuItem_VideoPreview->setCheckable(true);
    MenuItem_VideoOverlay->setCheckable(true);
    MenuItem_Video->addSeparator();
    // The fixed items belong to the main window; the driver items that the
    // image window appends belong to the menu.
    for (QAction* item : MenuItem_File->actions() + MenuItem_Video->actions())
        item->setParent(this);

    OnTriggered(MenuItem_View, this, &TMainForm::MenuItem_ViewClick);
    OnTriggered(MenuItem_Phase, this, &TMainForm::MenuItem_PhaseClick);
    OnTriggered(MenuItem_Klin, this, &TMainForm::MenuItem_KlinClick);
    OnTriggered(MenuItem_Brown, this, &TMainForm::MenuItem_BrownClick);
    OnTriggered(MenuItem_Options, this, &TMainForm::MenuItem_OptionsClick);
    OnTriggered(MenuItem_Export, this, &TMainForm::MenuItem_ExportClick);
    OnTriggered(MenuItem_FileExit, this, &TMainForm::MenuItem_FileExitClick);
    OnTriggered(MenuItem_VideoSource, this, &TMainForm::MenuItem_VideoSourceClick);
    OnTriggered(MenuItem_VideoFormat, this, &TMainForm::MenuItem_VideoFormatClick);
    OnToggleItem(MenuItem_VideoPreview, this, &TMainForm::MenuItem_VideoPreviewClick);
    OnToggleItem(MenuItem_VideoOverlay, this, &TMainForm::MenuItem_VideoOverlayClick);
}

void TMainForm::CreateToolBar()
{
    QToolBar* toolBar = addToolBar("ToolBar");
    toolBar->setObjectName("ToolBar");
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    toolBar->setIconSize(QSize(16, 16));
    toolBar->setContentsMargins(5, 0, 0, 0);
    toolBar->setContextMenuPolicy(Qt::PreventContextMenu);

    const auto addButton = [&](const char* name, const char* glyph, const QString& hint, bool check) {
        auto* button = new QToolButton(toolBar);
        button->setObjectName(name);
        button->setAutoRaise(true);
        button->setCheckable(check);
        if (glyph != nullptr)
            button->setIcon(QIcon(QString(":/glyphs/") + glyph));
        button->setToolTip(hint);
        button->setStatusTip(hint);
        toolBar->addWidget(button);
        return button;
    };
    const auto addSeparator = [&] {
        auto* gap = new QWidget(toolBar);
        gap->setFixedWidth(8);
        toolBar->addWidget(gap);
    };
    ToolButtonPreview = addButton("ToolButtonPreview", "preview", {}, true);
    addSeparator();
    ToolButtonPhase = addButton("ToolButtonPhase", "phase", "Восстановление фазового профиля", true);
    ToolButtonFixScale = addButton("ToolButtonFixScale", "fixscale", "Фиксировать масштаб фазового профиля", true);
    addSeparator();
    ToolButtonOptions = addButton("ToolButtonOptions", "options", "Настройка", false);
    ToolButton3 = addButton("ToolButton3", "step", "Шаг отслеживания частицы на показанном кадре", false);

    OnClicked(ToolButtonPreview, this, &TMainForm::MenuItem_VideoPreviewClick);
    OnClicked(ToolButtonPhase, this, &TMainForm::ToolButtonPhaseClick);
    OnClicked(ToolButtonFixScale, this, &TMainForm::ToolButtonFixScaleClick);
    OnClicked(ToolButtonOptions, this, &TMainForm::MenuItem_OptionsClick);
    OnClicked(ToolButton3, this, &TMainForm::ToolButton3Click);
}

// The working modes: the value of General/Mode, its menu item, whether the
// image window shows its right panel, and the mode object it runs.
void TMainForm::CreateWorkingModes()
{
    workingModes_ = {
        {"View", MenuItem_View, false, nullptr},
        {"SearchPhase", MenuItem_Phase, true,
         [](TVideoImageForm* form) { return std::make_unique<TSearchPhase>(form); }},
        {"SearchKlin", MenuItem_Klin, false, [](TVideoImageForm* form) { return std::make_unique<TSearchKlin>(form); }},
        {"SearchBrown", MenuItem_Brown, true,
         [](TVideoImageForm* form) { return std::make_unique<TSearchBrown>(form); }},
    };
}

// The placement is the outer frame. Its size is set as the client size here
// and made the outer size once the frame is known (FitOuterSize).
void TMainForm::RestorePlacement()
{
    move(ReadIniInt(kWindowLeft, kDesignedLeft), ReadIniInt(kWindowTop, kDesignedTop));
    outerSize_ = QSize(ReadIniInt(kWindowWidth, kDesignedWidth), ReadIniInt(kWindowHeight, kDesignedHeight));
    resize(outerSize_);
    // A stored state outside 0..2 counts as normal.
    switch (ReadIniInt(kWindowState, 0)) {
    case kMinimised: setWindowState(Qt::WindowMinimized); break;
    case kMaximised: setWindowState(Qt::WindowMaximized); break;
    default: break;
    }
}

void TMainForm::SavePlacement()
{
    const int state = isMinimized() ? kMinimised : isMaximized() ? kMaximised : 0;
    WriteIniString(kWindowState, std::to_string(state));
    if (state != 0)
        return;
    const QRect outer = frameGeometry();
    WriteIniString(kWindowLeft, std::to_string(outer.left()));
    WriteIniString(kWindowTop, std::to_string(outer.top()));
    WriteIniString(kWindowHeight, std::to_string(outer.height()));
    WriteIniString(kWindowWidth, std::to_string(outer.width()));
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    FitOuterSize();
    RunFormShowOnce();
}

void TMainForm::FitOuterSize()
{
    if (outerSize_.isEmpty() || !isVisible() || isMaximized() || isMinimized())
        return;
    resize(outerSize_ - (frameGeometry().size() - size()));
    outerSize_ = QSize();
}

// A window that starts minimised runs its start-up when the user first
// restores it.
void TMainForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        FitOuterSize();
        RunFormShowOnce();
    }
}

void TMainForm::RunFormShowOnce()
{
    if (shown_ || isMinimized() || !isVisible())
        return;
    shown_ = true;
    FormShow();
}

// Each start-up step runs on its own: a test bitmap that cannot be read is
// reported, and the command states and the working mode are still restored.
void TMainForm::FormShow()
{
    GuardEvent([&] {
        VideoImageForm->show();
        CenterImageView();
    });
    GuardEvent([&] { ReconnectVideo(); });
    GuardEvent([&] { UpdateCommandStates(); });
    GuardEvent([&] { ApplyMode(); });
}

void TMainForm::SelectMode(const char* name)
{
    WriteIniString(kGeneralMode, name);
    ApplyMode();
}

void TMainForm::ApplyMode()
{
    const std::string mode = ReadIniString(kGeneralMode, "View");
    modeObject_.reset();
    // The marks of the mode that ended go with it.
    VideoImageForm->ClearOverlay();
    currentMode_.clear();
    UpdateMeasurement();
    // Compared exactly; any other text acts as "View" and stays in the file.
    const auto found =
        std::find_if(workingModes_.begin(), workingModes_.end(), [&](const TWorkingMode& m) { return mode == m.Name; });
    const TWorkingMode& chosen = found != workingModes_.end() ? *found : workingModes_.front();
    chosen.MenuItem->setChecked(true);
    WriteIniString(kGeneralShowRight, chosen.ShowRight ? "1" : "0");
    if (chosen.Create) {
        modeObject_ = chosen.Create(VideoImageForm);
        modeObject_->OnMeasured = [this] { UpdateMeasurement(); };
    }
    currentMode_ = chosen.Name;
    ToolButton3->setEnabled(currentMode_ == "SearchBrown");
    UpdateMeasurement();
    VideoImageForm->UpdateLayout();
    CenterImageView();
    StepOnStillPicture();
}

// A still picture delivers no frames: a mode that runs on frames and asks for
// it takes one step on the picture when it starts and when the selection
// changes, and shows its result at once.
void TMainForm::StepOnStillPicture()
{
    const bool still = ReadIniBool(kGeneralTestMode, false) && !VideoImageForm->Playback().Recording;
    if (still && modeObject_ && modeObject_->StepsOnStillPicture())
        modeObject_->ProcessFrame(this, VideoImageForm);
}

void TMainForm::CenterImageView()
{
    const int w = VideoImageForm->width();
    const int h = VideoImageForm->height();
    const QSize box = ScrollBox->viewport()->size();
    const int top = std::max((box.height() - h) / 2, 3);
    const int left = std::max((box.width() - w) / 2, 3);
    VideoImageForm->setGeometry(left, top, w, h);
    scrollContent_->resize(std::max(box.width(), left + w), std::max(box.height(), top + h));
}

void TMainForm::UpdateCommandStates()
{
    // In test mode a recording still plays through Preview.
    const bool video = !ReadIniBool(kGeneralTestMode, false) || VideoImageForm->Playback().Recording;
    MenuItem_Video->menuAction()->setEnabled(video);
    ToolButtonPreview->setEnabled(video);
    Recording->SetEnabled(video);
    ToolButtonPhase->setChecked(ReadIniBool(kPhasePhase, false));
    ToolButtonFixScale->setEnabled(ReadIniBool(kPhasePhase, false));
    ToolButtonFixScale->setChecked(ReadIniBool(kPhaseFixScale, false));
}

// The frame counter shows while a recording is the source, and the frames a
// camera lost once it loses any; the Preview button follows the menu item, which
// the end of a recording turns off.
void TMainForm::ShowPlayback(const TPlaybackStatus& status)
{
    QString text;
    if (status.Recording) {
        text = QString("Кадр %1 из %2").arg(status.Frame).arg(status.Count);
        if (status.Skipped > 0)
            text += QString(", пропущено %1").arg(status.Skipped);
    } else {
        text = QString("Потеряно кадров: драйвером %1, программой %2").arg(status.Lost).arg(status.Dropped);
    }
    LabelPlayback->setText(text);
    Recording->ShowPlayback(status);
    ToolButtonPreview->setChecked(MenuItem_VideoPreview->isChecked());
    const bool shown = status.Recording || status.Lost > 0 || status.Dropped > 0;
    if (LabelPlayback->isVisibleTo(statusBar()) != shown) {
        LabelPlayback->setVisible(shown);
        UpdateCommandStates();
    }
}

// The source as the settings name it: the camera, or the test file.
std::string TMainForm::SourceName()
{
    return ReadIniBool(kGeneralTestMode, false) ? "test:" + ReadIniString(kGeneralTestFile, "_test.bmp") : "camera";
}

// A new source starts the working mode afresh: the marks and results of the
// last source do not belong to it. The mode starts over also when the new
// source fails, over whatever the window shows then.
void TMainForm::ReconnectVideo()
{
    const bool changed = !connectedSource_.empty() && SourceName() != connectedSource_;
    try {
        VideoImageForm->ConnectSource(MenuItem_Video);
    } catch (...) {
        connectedSource_ = SourceName();
        if (changed)
            GuardEvent([&] { ApplyMode(); });
        throw;
    }
    connectedSource_ = SourceName();
    CenterImageView();
    if (changed)
        ApplyMode();
}

void TMainForm::MenuItem_ViewClick()
{
    SelectMode("View");
}
void TMainForm::MenuItem_PhaseClick()
{
    SelectMode("SearchPhase");
}
void TMainForm::MenuItem_KlinClick()
{
    SelectMode("SearchKlin");
}
void TMainForm::MenuItem_BrownClick()
{
    SelectMode("SearchBrown");
}

// The source is reconnected and the commands follow the stored flags whatever
// the user did in the dialog. Each step runs on its own: a dialog that failed
// or a test bitmap that cannot be read is reported, and the rest still runs.
void TMainForm::MenuItem_OptionsClick()
{
    GuardEvent([] { ShowOptionsDialog(&DescribeTestFileOfThisProgram); });
    GuardEvent([&] { ReconnectVideo(); });
    UpdateCommandStates();
    UpdateMeasurement();
}

// The frame interval the source reports, when the settings give none.
TCalibration TMainForm::CurrentCalibration() const
{
    return ReadCalibration(capGetFrameInterval(VideoImageForm->CaptureWnd));
}

void TMainForm::UpdateMeasurement()
{
    const bool exports = modeObject_ && !modeObject_->ExportSuffixes().empty();
    MenuItem_Export->setEnabled(exports);
    const std::string text = modeObject_ ? modeObject_->MeasurementText(CurrentCalibration()) : std::string();
    StatusMeasurement->setText(QString::fromStdString(text));
}

// The dialog asks for a base name and nothing about it, as it is never
// written: the export asks about the files it does write.
std::optional<QString> RunSaveDataDialog(QWidget* parent, const QString& caption, const QString& suggested)
{
    QFileDialog dialog(parent, caption, QFileInfo(suggested).path());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setLabelText(QFileDialog::FileName, "Основа имени:");
    dialog.setLabelText(QFileDialog::Accept, "Экспорт");
    dialog.selectFile(QFileInfo(suggested).fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

// The recording shown, if one is the source, named by its base name; else the date.
QString TMainForm::SuggestedExportBase() const
{
    QString recording;
    if (VideoImageForm->Playback().Recording)
        recording = QFile::decodeName(
            FindTestFile(ReadIniString(kGeneralTestFile, "_test.bmp"), DataFoldersOf(RunningProgramPath())).c_str());
    return ::SuggestedExportBase(recording, QDateTime::currentDateTime(), QDir::currentPath());
}

bool RunConfirmReplaceDialog(QWidget* parent, const QStringList& names)
{
    const QString text = "Эти файлы уже есть:\n" + names.join('\n') + "\nЗаменить их?";
    return QMessageBox::question(parent, QApplication::applicationName(), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

// The data are taken when the command is given; the files are named by the
// path picked, without a ".csv" or ".png" ending, followed by each file's own
// ending. Files of those names that exist already are replaced only when the
// user agrees, asked once for all of them. All files are written or none: the
// message of the first that cannot be written keeps the system's reason.
void TMainForm::MenuItem_ExportClick()
{
    if (!modeObject_)
        return;
    const std::vector<TExportFile> files = modeObject_->ExportFiles(CurrentCalibration());
    if (files.empty())
        return;
    QStringList suffixes;
    for (const TExportFile& file : files)
        suffixes << QString::fromStdString(file.Suffix);
    const std::optional<QString> picked =
        SaveDataDialog(this, "Экспорт данных: основа имени файлов (к ней добавится " + suffixes.join(", ") + ")");
    if (!picked)
        return;
    QString base = *picked;
    for (const char* ending : {".csv", ".png"})
        if (base.endsWith(ending, Qt::CaseInsensitive))
            base.chop(4);
    const QStringList paths = ExportPaths(base, files);
    QStringList existing = ExistingFiles(paths);
    for (QString& path : existing)
        path = QFileInfo(path).fileName();
    if (!existing.isEmpty() && !ConfirmReplaceDialog(this, existing))
        return;
    WriteExportFiles(paths, files);
}

void TMainForm::MenuItem_FileExitClick()
{
    close();
}

void TMainForm::MenuItem_VideoSourceClick()
{
    capDlgVideoSource(VideoImageForm->CaptureWnd);
    ReconnectVideo();
}

void TMainForm::MenuItem_VideoFormatClick()
{
    capDlgVideoFormat(VideoImageForm->CaptureWnd);
    ReconnectVideo();
}

void TMainForm::MenuItem_VideoPreviewClick()
{
    MenuItem_VideoPreview->setChecked(!MenuItem_VideoPreview->isChecked());
    MenuItem_VideoOverlay->setChecked(false);
    ToolButtonPreview->setChecked(MenuItem_VideoPreview->isChecked());
    ReconnectVideo();
}

void TMainForm::MenuItem_VideoOverlayClick()
{
    MenuItem_VideoOverlay->setChecked(!MenuItem_VideoOverlay->isChecked());
    MenuItem_VideoPreview->setChecked(false);
    ToolButtonPreview->setChecked(false);
    ReconnectVideo();
}

void TMainForm::ToolButtonPhaseClick()
{
    const bool phase = ReadIniBool(kPhasePhase, false);
    WriteIniString(kPhasePhase, phase ? "0" : "1");
    CenterImageView();
    UpdateCommandStates();
}

void TMainForm::ToolButtonFixScaleClick()
{
    const bool fixScale = ReadIniBool(kPhaseFixScale, false);
    WriteIniString(kPhaseFixScale, fixScale ? "0" : "1");
    CenterImageView();
    UpdateCommandStates();
}

void TMainForm::ToolButton3Click()
{
    if (currentMode_ == "SearchBrown" && modeObject_)
        modeObject_->ProcessFrame(this, VideoImageForm);
}

void TMainForm::FormKeyPress(QObject* sender, char& key)
{
    VideoImageForm->FormKeyPress(sender, key);
}

void TMainForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape) {
        QMainWindow::keyPressEvent(event);
        return;
    }
    char key = 27;
    GuardEvent([&] { FormKeyPress(this, key); });
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ScrollBox->viewport() && event->type() == QEvent::Resize && shown_)
        GuardEvent([&] { CenterImageView(); });
    return QMainWindow::eventFilter(watched, event);
}
