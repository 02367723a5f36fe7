// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <QDialog>
#include <QString>

#include "settings/TestFileFacts.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

// The test file open dialog: given the file or folder to start from, it
// answers the full path the user picked (a file, or a folder of frames), or
// nothing when the user cancelled.
using TPictureDialog = std::function<std::optional<QString>(QWidget* parent, const QString& fileName)>;

// Qt's file-open dialog for the pictures Qt can read and for recordings, with
// a button that picks the folder shown (a folder of numbered pictures).
std::optional<QString> RunOpenPictureDialog(QWidget* parent, const QString& fileName);

// The options dialog: three pages, "Общее" (frame rate, intensity strip,
// smoothing, test mode), "Разность фаз" (the phase-difference settings) and
// "Калибровка" (pixel size and frame interval for measured values).
// ShowOptionsDialog creates, fills, shows, stores and frees it; it validates
// nothing and stores the edits exactly as typed.
class TOptionsForm : public QDialog {
    Q_OBJECT
public:
    explicit TOptionsForm(QWidget* parent = nullptr);

    // The 369 x 361 client area inside the dialog's 5-pixel inner border;
    // every place below is in its coordinates or in those of a page.
    QWidget* ClientArea = nullptr;

    // Components, in the order the class declares them.
    QPushButton* ButtonOk = nullptr;
    QPushButton* ButtonCancel = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheetPhase = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* EditIntensLines = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* EditRegressionPoints = nullptr;
    QLabel* Label3 = nullptr;
    QCheckBox* CheckBoxPhase = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* EditRegressionDelta = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* EditRegressionX2 = nullptr;
    QLabel* Label6 = nullptr;
    QCheckBox* CheckBoxPhaseFixScale = nullptr;
    QCheckBox* CheckBoxShowExtr = nullptr;
    QCheckBox* CheckBoxPhaseRemoveIncline = nullptr;
    QWidget* TabSheetGeneral = nullptr;
    QCheckBox* CheckBoxAvgIntensity = nullptr;
    QCheckBox* CheckBoxHorzMA = nullptr;
    QLabel* LabelHorzMA = nullptr;
    QLineEdit* EditHorzMAPeriod = nullptr;
    QCheckBox* CheckBoxTimeMA = nullptr;
    QLabel* LabelTimeMA = nullptr;
    QLineEdit* EditTimeMAPeriod = nullptr;
    QCheckBox* CheckBoxTestMode = nullptr;
    QLineEdit* EditTestFile = nullptr;
    TPictureDialog OpenPictureDialog = RunOpenPictureDialog;  // tests answer it themselves
    QPushButton* ButtonTestBrowse = nullptr;
    // Whether the test file is found and what it is, as ProbeTestFile tells.
    QLabel* LabelTestFileFound = nullptr;
    TTestFileProbe ProbeTestFile;  // none: the label stays empty
    QLabel* Label9 = nullptr;
    QLineEdit* EditFramesPerSec = nullptr;
    QCheckBox* CheckBoxShowIntens = nullptr;
    QWidget* TabSheetCalibration = nullptr;
    QLabel* LabelMicronsPerPixel = nullptr;
    QLineEdit* EditMicronsPerPixel = nullptr;
    QLabel* LabelFrameInterval = nullptr;
    QLineEdit* EditFrameInterval = nullptr;
    QLabel* LabelFrameIntervalNote = nullptr;

    // Greys out what the unchecked boxes switch off. The click handler of the
    // smoothing, test-mode and phase boxes; Sender is ignored.
    void UpdateEnabled(QObject* Sender);
    // Lets the user pick the test file, starting where the current one is
    // found (or at the samples); the path goes into EditTestFile.
    void ButtonTestBrowseClick(QObject* Sender);
    // Tells in LabelTestFileFound what EditTestFile names now.
    void UpdateTestFileFound();

private:
    friend void ShowOptionsDialog(const TTestFileProbe& probe);

    void CreatePages();
    void CreateGeneralPage();
    void CreatePhasePage();
    void CreateCalibrationPage();
    void CreateButtons();
    void SetTabOrder();
    // One read per control, and one write per control on OK, in the same order.
    void LoadSettings();
    void StoreSettings() const;
    std::string EditText(const QLineEdit* edit) const;

    // The stored text each edit was filled with, byte for byte: an edit the
    // user left alone writes it back unchanged, even when it is no valid UTF-8.
    std::map<const QLineEdit*, std::string> loadedText_;
};
