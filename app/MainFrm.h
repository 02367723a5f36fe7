// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QStringList>

#include "modes/SearchMode.h"
#include "video/PlaybackStatus.h"

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QScrollArea;
class QToolButton;
class TRecordingCommands;
class TVideoImageForm;
struct TCalibration;

// The save dialog of the data export: given the caption, it answers the path
// the user picked, or nothing when the user cancelled.
using TSaveDataDialog = std::function<std::optional<QString>(QWidget* parent, const QString& caption)>;

// Qt's file-save dialog for the base name of the exported files, starting at
// the suggested path.
std::optional<QString> RunSaveDataDialog(QWidget* parent, const QString& caption, const QString& suggested);

// Asks whether the named files, which exist already, may be replaced; true
// when the user agrees.
using TConfirmReplaceDialog = std::function<bool(QWidget* parent, const QStringList& names)>;

// Qt's question box for it, answered "no" unless the user says yes.
bool RunConfirmReplaceDialog(QWidget* parent, const QStringList& names);

// The program's main window: menus, toolbar and status bar, the scroll box
// that hosts the image window, the working modes and the window placement that
// is kept across runs.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    TMainForm();
    ~TMainForm() override;

    // Menu items, as the menu bar shows them.
    QMenu* MenuItem_File = nullptr;
    QAction* MenuItem_View = nullptr;
    QAction* MenuItem_Phase = nullptr;
    QAction* MenuItem_Klin = nullptr;
    QAction* MenuItem_Brown = nullptr;
    QAction* MenuItem_Options = nullptr;
    QAction* MenuItem_Export = nullptr;
    QAction* MenuItem_FileExit = nullptr;
    QMenu* MenuItem_Video = nullptr;
    QAction* MenuItem_VideoSource = nullptr;
    QAction* MenuItem_VideoFormat = nullptr;
    QAction* MenuItem_VideoPreview = nullptr;
    QAction* MenuItem_VideoOverlay = nullptr;

    // Toolbar buttons, left to right.
    QToolButton* ToolButtonPreview = nullptr;
    QToolButton* ToolButtonPhase = nullptr;
    QToolButton* ToolButtonFixScale = nullptr;
    QToolButton* ToolButtonOptions = nullptr;
    QToolButton* ToolButton3 = nullptr;

    // Record, Save frame and Open recording with their items, button and status line.
    TRecordingCommands* Recording = nullptr;

    QScrollArea* ScrollBox = nullptr;
    // Right end of the status bar: the frame shown while a recording is the source.
    QLabel* LabelPlayback = nullptr;

    // The working mode's last result, on the left of the status bar.
    QLabel* StatusMeasurement = nullptr;
    // Tests answer it themselves.
    TSaveDataDialog SaveDataDialog = [this](QWidget* parent, const QString& caption) {
        return RunSaveDataDialog(parent, caption, SuggestedExportBase());
    };
    TConfirmReplaceDialog ConfirmReplaceDialog = RunConfirmReplaceDialog;  // and this one

    // The analysis mode object of the current working mode, or null.
    TSearchMode* ModeObject() const { return modeObject_.get(); }
    // The base name the export suggests for the source shown.
    QString SuggestedExportBase() const;

    // Command handlers.
    void MenuItem_ViewClick();
    void MenuItem_PhaseClick();
    void MenuItem_KlinClick();
    void MenuItem_BrownClick();
    void MenuItem_OptionsClick();
    // Writes the working mode's data beside the path the user picks.
    void MenuItem_ExportClick();
    void MenuItem_FileExitClick();
    void MenuItem_VideoSourceClick();
    void MenuItem_VideoFormatClick();
    void MenuItem_VideoPreviewClick();
    void MenuItem_VideoOverlayClick();
    void ToolButtonPhaseClick();
    void ToolButtonFixScaleClick();
    void ToolButton3Click();

    void FormShow();
    void FormKeyPress(QObject* sender, char& key);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TWorkingMode {
        const char* Name;  // the value of General/Mode
        QAction* MenuItem;
        bool ShowRight;
        std::function<std::unique_ptr<TSearchMode>(TVideoImageForm*)> Create;  // null: no mode object
    };

    void CreateMenus();
    void CreateToolBar();
    void CreateWorkingModes();
    void RestorePlacement();
    void FitOuterSize();
    void SavePlacement();
    void SelectMode(const char* name);
    void ApplyMode();
    void CenterImageView();
    void UpdateCommandStates();
    void ReconnectVideo();
    static std::string SourceName();
    void StepOnStillPicture();
    void RunFormShowOnce();
    // The status line and the export item follow the mode object's result.
    void UpdateMeasurement();
    TCalibration CurrentCalibration() const;
    void ShowPlayback(const TPlaybackStatus& status);

    std::vector<TWorkingMode> workingModes_;
    std::string currentMode_;
    std::string connectedSource_;  // SourceName() when the source was last connected
    std::unique_ptr<TSearchMode> modeObject_;
    QWidget* scrollContent_ = nullptr;
    QSize outerSize_;  // the stored outer size until the frame is known
    bool shown_ = false;
};

// The one main window of the program.
extern TMainForm* MainForm;
