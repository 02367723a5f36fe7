// SPDX-License-Identifier: GPL-3.0-or-later
#include <functional>
#include <vector>

#include <QCheckBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "settings/OptionsFrm.h"
#include "settings/TOptionsForm.h"
#include "tests/platform/profile/TempFiles.h"
#include "tests/SettingsFileScope.h"

namespace {

// Drives the options dialog through ShowOptionsDialog against a settings file in the test's
// temporary folder, checking its layout, tab order, which ways of closing store, how each control
// is filled from the file and written back, how check boxes grey out their controls, and the
// test-file browse and probe. Each test queues its actions on the event loop before the modal
// dialog opens, then reads the file after ShowOptionsDialog returns; OptionsForm points at the
// open dialog and is null again afterwards. kMissing is the default passed to reads, so an absent
// key is told apart from an empty one.
constexpr char kMissing[] = "<missing>";

// The seventeen keys the dialog edits, in the order it stores them.
const std::pair<const char*, const char*> kDialogKeys[] = {
    {"General", "ShowIntens"},    {"General", "AvgIntensity"}, {"General", "FramesPerSec"},
    {"General", "HorzMA"},        {"General", "HorzMAPeriod"}, {"General", "TimeMA"},
    {"General", "TimeMAPeriod"},  {"General", "TestMode"},     {"General", "TestFile"},
    {"Phase", "Phase"},           {"Phase", "ShowExtr"},       {"Phase", "FixScale"},
    {"Phase", "RemoveIncline"},   {"Phase", "IntensLines"},    {"Phase", "RegressionPoints"},
    {"Phase", "RegressionDelta"}, {"Phase", "RegressionX2"}};

// Runs ShowOptionsDialog with a settings file of its own under a decimal
// comma; `actions` run on the open dialog from its event loop. A dialog the
// actions leave open is cancelled, so a failing test never hangs.
class OptionsDialog : public TTempFolderTest {
protected:
    // Every test starts under a decimal comma, so floats are written as 0,5 unless a test switches
    // the separator.
    OptionsDialog() { SetIniDecimalSeparator(','); }

    void Run(const std::function<void(TOptionsForm&)>& actions, const TTestFileProbe& probe = {})
    {
        bool ran = false;
        // A zero-delay single shot runs from the event loop ShowOptionsDialog enters, so the
        // dialog already exists and is shown; ShowOptionsDialog returns only after it closes.
        QTimer::singleShot(0, [&] {
            ran = true;
            // A failing ASSERT returns from this lambda only, so ran still records that the queued
            // actions were reached.
            ASSERT_NE(OptionsForm, nullptr);
            TOptionsForm& dialog = *OptionsForm;
            EXPECT_TRUE(dialog.isModal());
            actions(dialog);
            // When the actions leave the dialog open, rejecting it here lets ShowOptionsDialog
            // return instead of waiting for input.
            if (OptionsForm != nullptr && OptionsForm->isVisible())
                OptionsForm->reject();
        });
        ShowOptionsDialog(probe);
        EXPECT_TRUE(ran);
        // Whichever way the dialog closed, the global must be null again once ShowOptionsDialog
        // has returned.
        EXPECT_EQ(OptionsForm, nullptr);
    }

    // Opens the dialog and returns what it shows in an edit.
    QString Shown(QLineEdit* TOptionsForm::*edit)
    {
        QString text;
        // The pointer to member selects which edit is read, so one helper serves every edit field.
        Run([&](TOptionsForm& dialog) { text = (dialog.*edit)->text(); });
        return text;
    }

    static void Press(QWidget* target, Qt::Key key)
    {
        // Only a press is sent, and sendEvent delivers it before returning, so the dialog's
        // handling of Return or Escape has run when Press returns.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
    }

    TSettingsFileScope settings_{PathOf("korvan.ini")};
};

TEST_F(OptionsDialog, DesignedPlaceCaptionsAndFont)
{
    // Places and sizes are compared exactly against the designed values; the labels' heights are
    // not, since they follow the font.
    Run([](TOptionsForm& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Настройка");
        EXPECT_EQ(dialog.pos(), QPoint(166, 93));
        EXPECT_EQ(dialog.ClientArea->geometry(), QRect(5, 5, 369, 361));
        EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "fixed size";
        EXPECT_FALSE(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        EXPECT_TRUE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_EQ(dialog.font().family(), "DejaVu Sans");
        EXPECT_EQ(dialog.font().pixelSize(), 11);
        // Every caption is Cyrillic, so the chosen font must hold those glyphs.
        EXPECT_TRUE(QFontMetrics(dialog.font()).inFont(QChar(u'Ж')));

        EXPECT_EQ(dialog.PageControl1->geometry(), QRect(0, 0, 369, 329));
        ASSERT_EQ(dialog.PageControl1->count(), 3);
        EXPECT_EQ(dialog.PageControl1->tabText(0), "Общее");
        EXPECT_EQ(dialog.PageControl1->tabText(1), "Разность фаз");
        EXPECT_EQ(dialog.PageControl1->tabText(2), "Калибровка");
        EXPECT_EQ(dialog.PageControl1->currentWidget(), dialog.TabSheetGeneral);
        EXPECT_TRUE(dialog.ButtonOk->isDefault());
        EXPECT_FALSE(dialog.ButtonCancel->isDefault());

        // Tooltips are off: the hint is kept but never shown.
        EXPECT_TRUE(dialog.EditRegressionPoints->toolTip().isEmpty());
        EXPECT_TRUE(dialog.EditRegressionPoints->property("Hint").toString().startsWith("Число точек"));

        struct TPlace {
            const char* Name;
            QWidget* Parent;
            QRect Place;  // a zero height: the label's own height
            const char* Caption;
        };
        const TPlace places[] = {
            {"ButtonOk", dialog.ClientArea, {214, 336, 75, 25}, "OK"},
            {"ButtonCancel", dialog.ClientArea, {294, 336, 75, 25}, "Cancel"},
            {"Label9", dialog.TabSheetGeneral, {8, 16, 0, 0}, "Частота, кадров в секунду:"},
            {"EditFramesPerSec", dialog.TabSheetGeneral, {232, 16, 121, 21}, ""},
            {"CheckBoxShowIntens", dialog.TabSheetGeneral, {8, 56, 345, 17}, "Выводить интенсивность"},
            {"CheckBoxAvgIntensity", dialog.TabSheetGeneral, {24, 80, 313, 17}, "Усреднять интенсивность по вертикали"},
            {"CheckBoxHorzMA", dialog.TabSheetGeneral, {8, 112, 345, 17}, "Сглаживание по горизонтали"},
            {"LabelHorzMA", dialog.TabSheetGeneral, {24, 136, 0, 0}, "Длина выборки, точек:"},
            {"EditHorzMAPeriod", dialog.TabSheetGeneral, {232, 136, 121, 21}, ""},
            {"CheckBoxTimeMA", dialog.TabSheetGeneral, {8, 168, 345, 17}, "Сглаживание по времени"},
            {"LabelTimeMA", dialog.TabSheetGeneral, {24, 192, 0, 0}, "Длина выборки, кадров:"},
            {"EditTimeMAPeriod", dialog.TabSheetGeneral, {232, 192, 121, 21}, ""},
            {"CheckBoxTestMode", dialog.TabSheetGeneral, {8, 248, 345, 17}, "Режим тестирования"},
            {"EditTestFile", dialog.TabSheetGeneral, {24, 272, 249, 21}, ""},
            {"ButtonTestBrowse", dialog.TabSheetGeneral, {280, 272, 75, 21}, "Обзор..."},
            {"Label3",
             dialog.TabSheetPhase,
             {8, 8, 345, 25},
             "Настройка восстановления поверхности разности фаз интерферирующих пучков"},
            {"CheckBoxPhase", dialog.TabSheetPhase, {8, 40, 345, 17}, "Восстанавливать поверхность разности фаз"},
            {"CheckBoxShowExtr", dialog.TabSheetPhase, {8, 64, 345, 17}, "Выводить экстремумы на исходное изображение"},
            {"CheckBoxPhaseFixScale", dialog.TabSheetPhase, {8, 80, 345, 17}, "Фиксировать масштаб "},
            {"CheckBoxPhaseRemoveIncline", dialog.TabSheetPhase, {8, 96, 345, 17}, "Убрать наклон "},
            {"Label1", dialog.TabSheetPhase, {8, 128, 0, 0}, "Количество опорных сечений:"},
            {"EditIntensLines", dialog.TabSheetPhase, {232, 128, 121, 21}, ""},
            {"Label5", dialog.TabSheetPhase, {8, 168, 0, 0}, "Поиск экстремумов:"},
            {"Label2", dialog.TabSheetPhase, {8, 192, 0, 0}, "Длина выборки:"},
            {"EditRegressionPoints", dialog.TabSheetPhase, {232, 192, 121, 21}, ""},
            {"Label4", dialog.TabSheetPhase, {8, 216, 0, 0}, "Порог на отклонение экстремума:"},
            {"EditRegressionDelta", dialog.TabSheetPhase, {232, 216, 121, 21}, ""},
            {"Label6", dialog.TabSheetPhase, {8, 240, 0, 0}, "Порог на коэфициент перед x*2:"},
            {"EditRegressionX2", dialog.TabSheetPhase, {232, 240, 121, 21}, ""},
            {"LabelMicronsPerPixel", dialog.TabSheetCalibration, {8, 16, 0, 0}, "Размер пикселя, мкм:"},
            {"EditMicronsPerPixel", dialog.TabSheetCalibration, {232, 16, 121, 21}, ""},
            {"LabelFrameInterval", dialog.TabSheetCalibration, {8, 56, 0, 0}, "Интервал между кадрами, с:"},
            {"EditFrameInterval", dialog.TabSheetCalibration, {232, 56, 121, 21}, ""},
        };
        for (const TPlace& p : places) {
            SCOPED_TRACE(p.Name);
            // findChild matches objectName among all descendants, so each control needs its
            // designed name, and the parent check pins the page that holds it.
            auto* control = dialog.findChild<QWidget*>(p.Name);
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(control->parentWidget(), p.Parent);
            // A zero height in the table means only the top-left corner is compared and any
            // positive height is accepted.
            if (p.Place.height() == 0) {
                EXPECT_EQ(control->pos(), p.Place.topLeft());
                EXPECT_GT(control->height(), 0);
            } else {
                EXPECT_EQ(control->geometry(), p.Place);
            }
            QString caption;
            // Edits have no caption, so an empty expected caption also confirms the control is
            // neither a label nor a button.
            if (auto* label = qobject_cast<QLabel*>(control))
                caption = label->text();
            else if (auto* button = qobject_cast<QAbstractButton*>(control))
                caption = button->text();
            EXPECT_EQ(caption, p.Caption);
        }
    });
}

TEST_F(OptionsDialog, TabGoesThroughEachPageInItsOwnOrder)
{
    // The controls that Tab reaches on the page shown, in the order it reaches them.
    const auto tabStops = [](TOptionsForm& dialog) {
        std::vector<QString> stops;
        QWidget* page = dialog.PageControl1->currentWidget();
        // Walks the focus chain once round, from the control after the tab widget back to it,
        // keeping widgets directly on the shown page that take focus by Tab and are not hidden.
        // The expected lists are the designed order, which differs from top-to-bottom on screen:
        // EditFramesPerSec comes after the browse button.
        for (QWidget* w = dialog.PageControl1->nextInFocusChain(); w != dialog.PageControl1; w = w->nextInFocusChain())
            if (w->parentWidget() == page && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(&dialog))
                stops.push_back(w->objectName());
        return stops;
    };
    Run([&](TOptionsForm& dialog) {
        // The three boxes are checked first so the controls they govern are enabled while the
        // order is recorded.
        dialog.CheckBoxHorzMA->setChecked(true);
        dialog.CheckBoxTimeMA->setChecked(true);
        dialog.CheckBoxTestMode->setChecked(true);
        EXPECT_EQ(tabStops(dialog),
                  (std::vector<QString>{"CheckBoxAvgIntensity", "CheckBoxHorzMA", "EditHorzMAPeriod", "CheckBoxTimeMA",
                                        "EditTimeMAPeriod", "CheckBoxTestMode", "EditTestFile", "ButtonTestBrowse",
                                        "EditFramesPerSec", "CheckBoxShowIntens"}));
        dialog.PageControl1->setCurrentWidget(dialog.TabSheetPhase);
        EXPECT_EQ(tabStops(dialog),
                  (std::vector<QString>{"EditIntensLines", "EditRegressionPoints", "CheckBoxPhase",
                                        "EditRegressionDelta", "EditRegressionX2", "CheckBoxPhaseFixScale",
                                        "CheckBoxShowExtr", "CheckBoxPhaseRemoveIncline"}));
        dialog.PageControl1->setCurrentWidget(dialog.TabSheetCalibration);
        EXPECT_EQ(tabStops(dialog), (std::vector<QString>{"EditMicronsPerPixel", "EditFrameInterval"}));
    });
}

TEST_F(OptionsDialog, AnEmptyFileThenOkStoresTheDefaultsInOrder)
{
    WriteBytes(IniFileName, "");
    Run([](TOptionsForm& dialog) { dialog.ButtonOk->click(); });
    // An empty file gives every control its default, and OK writes every key section by section in
    // storing order, floats with the comma, and both calibration keys empty because nothing was
    // entered there.
    EXPECT_EQ(ReadBytes(IniFileName),
              "[General]\nShowIntens=1\nAvgIntensity=0\nFramesPerSec=5\nHorzMA=0\nHorzMAPeriod=5\nTimeMA=0\n"
              "TimeMAPeriod=5\nTestMode=0\nTestFile=_test.bmp\n\n"
              "[Phase]\nPhase=1\nShowExtr=1\nFixScale=1\nRemoveIncline=0\nIntensLines=5\nRegressionPoints=5\n"
              "RegressionDelta=0,5\nRegressionX2=1\n\n"
              "[Calibration]\nMicronsPerPixel=\nFrameInterval=\n");

    // With a decimal point the floats are stored with it.
    WriteBytes(IniFileName, "");
    // The second run shows floats are written with the separator set when OK is pressed.
    SetIniDecimalSeparator('.');
    Run([](TOptionsForm& dialog) { dialog.ButtonOk->click(); });
    EXPECT_EQ(ReadIniString("Phase", "RegressionDelta", kMissing), "0.5");
}

TEST_F(OptionsDialog, OnlyOkStoresAndOkIsEnterCancelIsEscape)
{
    struct TCase {
        const char* Name;
        std::function<void(TOptionsForm&)> Close;
        bool Stores;
    };
    // Return sent to an edit reaches the default OK button and stores; Escape, Cancel and the
    // close box all reject without storing.
    const TCase cases[] = {
        {"OK", [](TOptionsForm& d) { d.ButtonOk->click(); }, true},
        {"Enter in an edit", [](TOptionsForm& d) { Press(d.EditFramesPerSec, Qt::Key_Return); }, true},
        {"Cancel", [](TOptionsForm& d) { d.ButtonCancel->click(); }, false},
        {"Escape", [](TOptionsForm& d) { Press(d.EditFramesPerSec, Qt::Key_Escape); }, false},
        {"close box", [](TOptionsForm& d) { d.close(); }, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The file is removed first, so whether it exists afterwards tells whether anything was
        // stored.
        std::filesystem::remove(IniFileName);
        int result = -1;
        Run([&](TOptionsForm& dialog) {
            dialog.EditFramesPerSec->setText("25");
            c.Close(dialog);
            // The result is read inside the actions because the dialog pointer is null once Run
            // returns.
            result = dialog.result();
        });
        EXPECT_EQ(result, c.Stores ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(std::filesystem::exists(IniFileName), c.Stores);
        // A store writes all seventeen keys, not just the one that was changed.
        if (c.Stores) {
            for (const auto& [section, key] : kDialogKeys)
                EXPECT_NE(ReadIniString(section, key, kMissing), kMissing) << key;
        }
        EXPECT_EQ(ReadIniString("General", "FramesPerSec", kMissing), c.Stores ? "25" : kMissing);
    }
}

TEST_F(OptionsDialog, FillsEveryControlFromTheFile)
{
    // Odd values are stored on purpose: integer fields come back as the stored text even when it
    // is no number, such as 12abc or $10, while float fields show the value read and formatted
    // again, so 1e20 shows as 1E+20.
    WriteBytes(IniFileName,
               "[General]\nShowIntens=0\nAvgIntensity=1\nFramesPerSec=12abc\nHorzMA=2\nHorzMAPeriod=-3\nTimeMA=256\n"
               "TimeMAPeriod=\nTestMode=yes\nTestFile=pictures/фото.bmp\n"
               "[Phase]\nPhase=0\nShowExtr=0\nFixScale=0\nRemoveIncline=1\nIntensLines=$10\nRegressionPoints=7\n"
               "RegressionDelta=1,25E-7\nRegressionX2=1e20\n");
    Run([](TOptionsForm& d) {
        EXPECT_FALSE(d.CheckBoxShowIntens->isChecked());
        EXPECT_TRUE(d.CheckBoxAvgIntensity->isChecked());
        EXPECT_EQ(d.EditFramesPerSec->text(), "12abc");
        EXPECT_TRUE(d.CheckBoxHorzMA->isChecked()) << "2 reads as true";
        EXPECT_EQ(d.EditHorzMAPeriod->text(), "-3");
        EXPECT_FALSE(d.CheckBoxTimeMA->isChecked()) << "256 reads as false";
        EXPECT_EQ(d.EditTimeMAPeriod->text(), "");
        EXPECT_FALSE(d.CheckBoxTestMode->isChecked()) << "a word reads as the default";
        EXPECT_EQ(d.EditTestFile->text(), "pictures/фото.bmp");
        EXPECT_FALSE(d.CheckBoxPhase->isChecked());
        EXPECT_FALSE(d.CheckBoxShowExtr->isChecked());
        EXPECT_FALSE(d.CheckBoxPhaseFixScale->isChecked());
        EXPECT_TRUE(d.CheckBoxPhaseRemoveIncline->isChecked());
        EXPECT_EQ(d.EditIntensLines->text(), "$10");
        EXPECT_EQ(d.EditRegressionPoints->text(), "7");
        EXPECT_EQ(d.EditRegressionDelta->text(), "1,25E-7");
        EXPECT_EQ(d.EditRegressionX2->text(), "1E+20");
    });
}

TEST_F(OptionsDialog, TheFloatEditsShowTheFloatReadUnderADecimalComma)
{
    // Under the comma 0.25, abc and an empty value are not numbers, so the edit shows the default
    // 0,5. Surrounding blanks and trailing zeros go, and more than fifteen digits are rounded:
    // 123456789,1234567 shows as 123456789,123457.
    const std::pair<const char*, const char*> cases[] = {
        {"0,25", "0,25"},  {"0.25", "0,5"},  {"abc", "0,5"},       {"", "0,5"},
        {" 2,50 ", "2,5"}, {"1e-5", "1E-5"}, {"0,0001", "0,0001"}, {"123456789,1234567", "123456789,123457"}};
    for (const auto& [stored, shown] : cases) {
        // Only this key is rewritten, so each case sees its own stored value.
        WriteIniString("Phase", "RegressionDelta", stored);
        EXPECT_EQ(Shown(&TOptionsForm::EditRegressionDelta), shown) << '"' << stored << '"';
    }
}

TEST_F(OptionsDialog, EditsAreStoredAsTypedAndShownAgain)
{
    Run([](TOptionsForm& d) {
        d.EditFramesPerSec->setText("fast");
        d.EditHorzMAPeriod->setText("");
        d.EditTimeMAPeriod->setText(" 0 ");
        d.EditIntensLines->setText("-1");
        d.EditRegressionDelta->setText("0.25");
        d.EditRegressionX2->setText("");
        d.ButtonOk->click();
    });
    const std::pair<const char*, const char*> stored[] = {
        {"FramesPerSec", "fast"}, {"HorzMAPeriod", ""}, {"TimeMAPeriod", " 0 "}};
    for (const auto& [key, text] : stored)
        EXPECT_EQ(ReadIniString("General", key, kMissing), text) << key;
    EXPECT_EQ(ReadIniString("Phase", "IntensLines", kMissing), "-1");
    EXPECT_EQ(ReadIniString("Phase", "RegressionDelta", kMissing), "0.25");
    EXPECT_EQ(ReadIniString("Phase", "RegressionX2", kMissing), "");
    // Read as an integer, fast is no number and yields the default 5, though the dialog stored the
    // text as typed.
    EXPECT_EQ(ReadIniInt("General", "FramesPerSec", 5), 5);

    // The integer edits show the stored text again; the float edits the float
    // read back, which is the default for text that is not a number here.
    Run([](TOptionsForm& d) {
        EXPECT_EQ(d.EditFramesPerSec->text(), "fast");
        EXPECT_EQ(d.EditHorzMAPeriod->text(), "");
        EXPECT_EQ(d.EditTimeMAPeriod->text(), " 0 ");
        EXPECT_EQ(d.EditRegressionDelta->text(), "0,5");
        // An empty RegressionX2 reads as its default, shown as 1, just as 0.25 under the comma
        // shows the default 0,5.
        EXPECT_EQ(d.EditRegressionX2->text(), "1");
    });
}

// The calibration edits are float edits too: shown as the float read back,
// stored as typed; a missing key or one without a number shows empty, so that
// OK writes no calibration nobody entered.
TEST_F(OptionsDialog, TheCalibrationPageShowsTheFloatReadAndStoresAsTyped)
{
    struct TCase {
        const char* Key;
        QLineEdit* TOptionsForm::*Edit;
        const char* Stored;
        const char* Shown;
    };
    // A null Stored leaves the key out of a freshly removed file, so the edit shows empty rather
    // than a default; 0.645 is no number under the comma and shows empty too.
    const TCase cases[] = {
        {"MicronsPerPixel", &TOptionsForm::EditMicronsPerPixel, nullptr, ""},
        {"MicronsPerPixel", &TOptionsForm::EditMicronsPerPixel, "0,645", "0,645"},
        {"MicronsPerPixel", &TOptionsForm::EditMicronsPerPixel, "0.645", ""},
        {"FrameInterval", &TOptionsForm::EditFrameInterval, nullptr, ""},
        {"FrameInterval", &TOptionsForm::EditFrameInterval, "0,04", "0,04"},
        {"FrameInterval", &TOptionsForm::EditFrameInterval, "1e-5", "1E-5"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Key << " = " << (c.Stored ? c.Stored : "(none)"));
        std::filesystem::remove(IniFileName);
        if (c.Stored != nullptr)
            WriteIniString("Calibration", c.Key, c.Stored);
        EXPECT_EQ(Shown(c.Edit), c.Shown);
    }
    // Text that is no number here, blanks included, is still stored exactly as typed.
    Run([](TOptionsForm& d) {
        d.EditMicronsPerPixel->setText(" 0.5 ");
        d.EditFrameInterval->setText("x");
        d.ButtonOk->click();
    });
    EXPECT_EQ(ReadIniString("Calibration", "MicronsPerPixel", kMissing), " 0.5 ");
    EXPECT_EQ(ReadIniString("Calibration", "FrameInterval", kMissing), "x");
}

TEST_F(OptionsDialog, TextTheUserLeftAloneIsStoredByteForByte)
{
    const std::string latin1Path = "d:\\\xe8\xe7\xee.bmp";  // not UTF-8: an older file's bytes
    WriteIniString("General", "TestFile", latin1Path);
    // Pressing OK without touching the field must write back the same bytes, not a recoded form of
    // them.
    Run([](TOptionsForm& d) { d.ButtonOk->click(); });
    EXPECT_EQ(ReadIniString("General", "TestFile", kMissing), latin1Path);
}

TEST_F(OptionsDialog, UncheckedBoxesGreyOutWhatTheySwitchOff)
{
    Run([](TOptionsForm& d) {
        // Defaults: phase on, smoothing and test mode off.
        // clang-format off
        const std::vector<QWidget*> phaseControls = {
            d.CheckBoxShowExtr, d.CheckBoxPhaseFixScale, d.CheckBoxPhaseRemoveIncline, d.Label1, d.EditIntensLines,
            d.Label5, d.Label2, d.EditRegressionPoints, d.Label4, d.EditRegressionDelta, d.Label6,
            d.EditRegressionX2};
        // clang-format on
        struct TGroup {
            QCheckBox* Box;
            std::vector<QWidget*> Controls;
        };
        const TGroup groups[] = {
            {d.CheckBoxPhase, phaseControls},
            {d.CheckBoxHorzMA, {d.LabelHorzMA, d.EditHorzMAPeriod}},
            {d.CheckBoxTimeMA, {d.LabelTimeMA, d.EditTimeMAPeriod}},
            {d.CheckBoxTestMode, {d.EditTestFile, d.ButtonTestBrowse}},
        };
        // clang-format off
        const std::vector<QWidget*> alwaysEnabled = {d.Label3, d.CheckBoxPhase, d.CheckBoxAvgIntensity,
                                                     d.EditFramesPerSec, d.CheckBoxShowIntens, d.Label9};
        // clang-format on
        for (const TGroup& g : groups) {
            SCOPED_TRACE(g.Box->objectName().toStdString());
            // Each box is clicked twice, to the opposite state and back, so every group is seen
            // both enabled and greyed and ends as it began.
            for (const bool on : {!g.Box->isChecked(), g.Box->isChecked()}) {
                g.Box->click();
                EXPECT_EQ(g.Box->isChecked(), on);
                for (QWidget* control : g.Controls)
                    EXPECT_EQ(control->isEnabled(), on) << control->objectName().toStdString();
                for (QWidget* control : alwaysEnabled)
                    EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
            }
        }
        d.CheckBoxShowIntens->click();
        EXPECT_FALSE(d.CheckBoxShowIntens->isChecked());
        EXPECT_TRUE(d.CheckBoxAvgIntensity->isEnabled()) << "averaging stays enabled without the strip";
    });

    // Opened again from a file with every switch off: greyed from the start.
    WriteIniString("Phase", "Phase", "0");
    // Only Phase=0 was written; smoothing and test mode are off by default, so all three groups
    // start greyed.
    Run([](TOptionsForm& d) {
        EXPECT_FALSE(d.EditIntensLines->isEnabled());
        EXPECT_FALSE(d.EditHorzMAPeriod->isEnabled());
        EXPECT_FALSE(d.EditTestFile->isEnabled());
        EXPECT_TRUE(d.Label3->isEnabled());
    });
}

TEST_F(OptionsDialog, DisabledControlsAreStoredToo)
{
    Run([](TOptionsForm& d) {
        d.CheckBoxPhase->setChecked(false);
        d.EditIntensLines->setText("9");
        d.EditTestFile->setText("other.bmp");
        // Test mode is off by default, so the test file edit is greyed, and the store below covers
        // a disabled control.
        ASSERT_FALSE(d.EditTestFile->isEnabled());
        d.ButtonOk->click();
    });
    EXPECT_EQ(ReadIniString("Phase", "Phase", kMissing), "0");
    EXPECT_EQ(ReadIniString("Phase", "IntensLines", kMissing), "9");
    EXPECT_EQ(ReadIniString("General", "TestFile", kMissing), "other.bmp");
}

TEST_F(OptionsDialog, BrowsePutsThePickedPathInTheFieldAndOnlyOkStoresIt)
{
    WriteIniString("General", "TestFile", "start.bmp");
    WriteIniString("General", "TestMode", "1");
    std::vector<QString> presets;
    // answer makes a picking function that records the start name it was handed and returns the
    // given path, or nothing, as a cancelled file dialog would.
    const auto answer = [&presets](std::optional<QString> picked) {
        return [&presets, picked](QWidget*, const QString& fileName) {
            presets.push_back(fileName);
            return picked;
        };
    };
    // Picked, then Cancel of the options dialog: nothing stored.
    Run([&](TOptionsForm& d) {
        d.OpenPictureDialog = answer(QString("/pictures/fringes.bmp"));
        d.ButtonTestBrowse->click();
        EXPECT_EQ(d.EditTestFile->text(), "/pictures/fringes.bmp");
        d.ButtonCancel->click();
    });
    // Cancelling the options dialog discards the picked path even though the field showed it.
    EXPECT_EQ(ReadIniString("General", "TestFile", kMissing), "start.bmp");

    // The file dialog cancelled: the field keeps its text; then picked and OK.
    Run([&](TOptionsForm& d) {
        d.OpenPictureDialog = answer(std::nullopt);
        d.ButtonTestBrowse->click();
        EXPECT_EQ(d.EditTestFile->text(), "start.bmp");
        d.EditTestFile->setText("typed.bmp");
        d.OpenPictureDialog = answer(QString("/pictures/other.bmp"));
        d.ButtonTestBrowse->click();
        d.ButtonOk->click();
    });
    EXPECT_EQ(ReadIniString("General", "TestFile", kMissing), "/pictures/other.bmp");
    // The start name is the field's text at each browse: the stored name twice, then the typed
    // one.
    EXPECT_EQ(presets, (std::vector<QString>{"start.bmp", "start.bmp", "typed.bmp"}));
}

}  // namespace

namespace {

// Beside the test file field: what the probe says of the name as it is typed;
// the browse dialog starts at the file found, else where the probe says.
TEST_F(OptionsDialog, TheTestFileFieldSaysWhetherTheFileIsFoundAndBrowsingStartsThere)
{
    WriteIniString("General", "TestFile", "run.mkv");
    WriteIniString("General", "TestMode", "1");
    // The probe maps a name to the path found, a folder to start browsing in and a text for the
    // label; an unknown name has no path found.
    const TTestFileProbe probe = [](const QString& name) -> TTestFileFacts {
        if (name == "run.mkv")
            return {"/lab/run.mkv", "/lab", "запись, 250 кадров"};
        if (name == "_test.bmp")
            return {"/usr/share/korvan/_test.bmp", "/usr/share/korvan", "рисунок 640 x 480"};
        return {{}, "/usr/share/korvan", "не найден"};
    };
    QStringList starts;
    Run(
        [&](TOptionsForm& d) {
            // The picker always returns _test.bmp, so after the first browse the label shows that
            // file's text.
            d.OpenPictureDialog = [&](QWidget*, const QString& start) {
                starts << start;
                return std::optional<QString>("_test.bmp");
            };
            EXPECT_EQ(d.LabelTestFileFound->text(), "запись, 250 кадров");
            d.ButtonTestBrowse->click();
            EXPECT_EQ(d.LabelTestFileFound->text(), "рисунок 640 x 480");
            // Changing the text updates the label at once, without OK.
            d.EditTestFile->setText("typo.bmp");
            EXPECT_EQ(d.LabelTestFileFound->text(), "не найден");
            // typo.bmp is not found, so this browse starts at the folder the probe gave, not at
            // the name.
            d.ButtonTestBrowse->click();
            d.CheckBoxTestMode->setChecked(false);
            // Turning test mode off greys the label along with the field.
            EXPECT_FALSE(d.LabelTestFileFound->isEnabled());
        },
        probe);
    // The first browse started at the found path of run.mkv, the second at the probe's folder for
    // the unknown name.
    EXPECT_EQ(starts, (QStringList{"/lab/run.mkv", "/usr/share/korvan"}));
}

}  // namespace
