// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <optional>
#include <utility>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class QAction;
class QLabel;
class QMenu;
class QSlider;
class QStatusBar;
class QToolBar;
class QToolButton;
class QWidget;
struct TPlaybackStatus;

// Asks for a file: given the parent, the caption and the name offered, the path
// picked, or nothing when the user cancelled.
using TFileDialog =
    std::function<std::optional<QString>(QWidget* parent, const QString& caption, const QString& offered)>;

// The commands that keep an experiment: Record (Video menu and a toolbar
// button), Save frame (Video menu), Open recording with the last five
// recordings (File menu), and the recording's line in the status bar.
class TRecordingCommands : public QObject {
public:
    // What the commands need of the main window.
    struct THost {
        QWidget* Window;
        // Connects the frame source again as the settings now say.
        std::function<void()> Reconnect;
        // Turns Preview on when it is off.
        std::function<void()> StartPreview;
    };

    // Adds the items to the menus (Open before `openBefore` in `file`), the
    // button to the toolbar and the label to the status bar.
    TRecordingCommands(THost host, QMenu* file, QAction* openBefore, QMenu* video, QToolBar* toolBar,
                       QStatusBar* statusBar);
    ~TRecordingCommands() override;

    QAction* MenuItem_VideoRecord = nullptr;
    QAction* MenuItem_VideoSnapshot = nullptr;
    QAction* MenuItem_OpenRecording = nullptr;
    QAction* MenuItem_VideoStepForward = nullptr;
    QAction* MenuItem_VideoStepBack = nullptr;
    QToolButton* ToolButtonRecord = nullptr;
    QLabel* LabelRecording = nullptr;
    // Beside the frame counter: where the paused recording stands; moving it seeks.
    QSlider* SliderPlayback = nullptr;
    // The recent recordings' items, newest first.
    QList<QAction*> RecentItems;

    // Tests answer these themselves. The snapshot's dialog also tells whether
    // the view as shown is wanted beside the frame.
    TFileDialog RecordDialog;
    TFileDialog OpenDialog;
    std::function<std::optional<std::pair<QString, bool>>(QWidget* parent, const QString& offered)> SnapshotDialog;

    void MenuItem_VideoRecordClick();
    void MenuItem_VideoSnapshotClick();
    void MenuItem_OpenRecordingClick();
    // Plays `fileName` as the test file, in test mode, and lists it first.
    void OpenRecording(const QString& fileName);
    // Record and Save frame are there while frames come: a camera, or a recording.
    void SetEnabled(bool frames);
    // The slider and the steps follow where a recording stands.
    void ShowPlayback(const TPlaybackStatus& status);
    bool Recording() const;
    // Finishes a recording under way (when the program closes).
    void StopRecording();

private:
    void UpdateStatus();
    void AddRecent(const QString& fileName);
    void RebuildRecent();
    QString OfferedRecordingName() const;

    THost host_;
    QMenu* file_;
    QAction* recentEnd_ = nullptr;  // the separator after the recent items
    QTimer statusTimer_;
};
