// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/TOptionsForm.h"

#include <memory>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTabWidget>

#include "platform/controls/MessageBox.h"
#include "platform/raster/FontFace.h"
#include "settings/IniValueConversion.h"
#include "settings/OptionsFrm.h"
#include "settings/SettingsKeys.h"

// Set only while ShowOptionsDialog runs, so other code can reach the open dialog.
TOptionsForm* OptionsForm = nullptr;

namespace {

// The client area sits this far inside the dialog on every side; the fixed size adds twice this to
// kClientSize.
constexpr int kInnerBorder = 5;
constexpr QSize kClientSize(369, 361);
constexpr QPoint kScreenPlace(166, 93);
// Together with kScreenDpi, this gives the font's pixel size in the constructor: (8 * 96 + 36) /
// 72 = 804 / 72 = 11 pixels, rounded to the nearest pixel rather than cut down to 10.
constexpr int kFontPoints = 8;
constexpr int kScreenDpi = 96;
constexpr int kEditWidth = 121, kEditHeight = 21;
constexpr int kCheckBoxHeight = 17;

// adjustSize fits the label to its caption, so only its top-left corner is given.
QLabel* MakeLabel(QWidget* page, const char* name, int x, int y, const QString& caption)
{
    auto* label = new QLabel(caption, page);
    label->setObjectName(name);
    label->move(x, y);
    label->adjustSize();
    return label;
}

QLineEdit* MakeEdit(QWidget* page, const char* name, int x, int y, int width = kEditWidth)
{
    auto* edit = new QLineEdit(page);
    edit->setObjectName(name);
    edit->setGeometry(x, y, width, kEditHeight);
    return edit;
}

// Each control is a child of its page, which owns it and deletes it.
QCheckBox* MakeCheckBox(QWidget* page, const char* name, int x, int y, int width, const QString& caption)
{
    auto* box = new QCheckBox(caption, page);
    box->setObjectName(name);
    box->setGeometry(x, y, width, kCheckBoxHeight);
    return box;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QRect& place, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(place);
    return button;
}

// Every control the dialog fills and stores, in the order of both: a check box
// is stored as "1" or "0", an edit as its text; the float edits show the
// float read back rather than the stored text. An optional float's edit starts
// empty when its key is missing or holds no number, and an empty edit is
// stored empty: nothing is written in the user's name.
enum class TFieldKind { CheckBox, Text, Float, OptionalFloat };

// One row of kFields: Box is set only for a CheckBox row and Edit only for the other kinds, and
// only the default that matches Kind is ever read.
struct TOptionField {
    TSettingKey Setting;
    TFieldKind Kind;
    // A pointer to a member lets one static table serve any dialog object; LoadSettings and
    // StoreSettings resolve it with this->*.
    QCheckBox* TOptionsForm::*Box;
    QLineEdit* TOptionsForm::*Edit;
    bool BoolDefault;
    const char* TextDefault;
    long double FloatDefault;
};

constexpr TOptionField Check(TSettingKey setting, QCheckBox* TOptionsForm::*box, bool fallback)
{
    return {setting, TFieldKind::CheckBox, box, nullptr, fallback, nullptr, 0};
}

constexpr TOptionField Text(TSettingKey setting, QLineEdit* TOptionsForm::*edit, const char* fallback)
{
    return {setting, TFieldKind::Text, nullptr, edit, false, fallback, 0};
}

constexpr TOptionField Float(TSettingKey setting, QLineEdit* TOptionsForm::*edit, long double fallback)
{
    return {setting, TFieldKind::Float, nullptr, edit, false, nullptr, fallback};
}

constexpr TOptionField OptionalFloat(TSettingKey setting, QLineEdit* TOptionsForm::*edit)
{
    return {setting, TFieldKind::OptionalFloat, nullptr, edit, false, nullptr, 0};
}

// Each key appears in exactly one row. The Text rows (rate, periods, IntensLines,
// RegressionPoints, TestFile) are stored as typed, with no check that they hold a number.
const TOptionField kFields[] = {
    Check(kGeneralShowIntens, &TOptionsForm::CheckBoxShowIntens, true),
    Check(kGeneralAvgIntensity, &TOptionsForm::CheckBoxAvgIntensity, false),
    Text(kGeneralFramesPerSec, &TOptionsForm::EditFramesPerSec, "5"),
    Check(kGeneralHorzMA, &TOptionsForm::CheckBoxHorzMA, false),
    Text(kGeneralHorzMAPeriod, &TOptionsForm::EditHorzMAPeriod, "5"),
    Check(kGeneralTimeMA, &TOptionsForm::CheckBoxTimeMA, false),
    Text(kGeneralTimeMAPeriod, &TOptionsForm::EditTimeMAPeriod, "5"),
    Check(kGeneralTestMode, &TOptionsForm::CheckBoxTestMode, false),
    Text(kGeneralTestFile, &TOptionsForm::EditTestFile, "_test.bmp"),
    Check(kPhasePhase, &TOptionsForm::CheckBoxPhase, true),
    Check(kPhaseShowExtr, &TOptionsForm::CheckBoxShowExtr, true),
    Check(kPhaseFixScale, &TOptionsForm::CheckBoxPhaseFixScale, true),
    Check(kPhaseRemoveIncline, &TOptionsForm::CheckBoxPhaseRemoveIncline, false),
    Text(kPhaseIntensLines, &TOptionsForm::EditIntensLines, "5"),
    Text(kPhaseRegressionPoints, &TOptionsForm::EditRegressionPoints, "5"),
    Float(kPhaseRegressionDelta, &TOptionsForm::EditRegressionDelta, 0.5L),
    Float(kPhaseRegressionX2, &TOptionsForm::EditRegressionX2, 1.0L),
    OptionalFloat(kCalibrationMicronsPerPixel, &TOptionsForm::EditMicronsPerPixel),
    OptionalFloat(kCalibrationFrameInterval, &TOptionsForm::EditFrameInterval),
};

// The picture types Qt reads and the usual video files, all in one entry, then
// every file (a video is known by its contents, whatever its name).
QString TestFileFilter()
{
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << "*." + QString::fromLatin1(format).toLower();
    for (const char* video : {"mkv", "avi", "mp4", "mov", "webm", "mpg", "mpeg"})
        patterns << QString("*.") + video;
    patterns.removeDuplicates();
    // ";;" separates filter entries in Qt's syntax; the second entry matches every file.
    return "Рисунки и записи (" + patterns.join(' ') + ");;Все файлы (*)";
}

// Clears OptionsForm when the dialog goes, also when an error passes.
struct TForgetOptionsForm {
    // Runs on every exit from ShowOptionsDialog, also when exec or StoreSettings throws.
    ~TForgetOptionsForm() { OptionsForm = nullptr; }
};

}  // namespace

// Gives the file picked, or the folder shown when the folder button was pressed; nothing on
// cancel.
std::optional<QString> RunOpenPictureDialog(QWidget* parent, const QString& fileName)
{
    const QFileInfo start(fileName);
    // A folder as the start opens the dialog in that folder; a file name opens its folder, and the
    // file is selected below.
    QFileDialog dialog(parent, "Тестовый файл", start.isDir() ? start.filePath() : start.path(), TestFileFilter());
    // Qt's own dialog, so that a button of ours can pick the folder shown.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!start.isDir())
        dialog.selectFile(start.fileName());
    std::optional<QString> folder;
    // The button box is found only in Qt's own dialog; without one, the folder button is simply
    // not offered.
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
        QPushButton* whole = buttons->addButton("Папка с кадрами", QDialogButtonBox::ActionRole);
        whole->setToolTip("Взять показанную папку: её рисунки - кадры записи по порядку номеров");
        // The reference captures are valid because exec blocks until the dialog closes. folder is
        // set before done(Accepted), so exec returns Accepted and the folder takes precedence over
        // the selected files.
        QObject::connect(whole, &QPushButton::clicked, &dialog, [&] {
            folder = dialog.directory().absolutePath();
            static_cast<QDialog&>(dialog).done(QDialog::Accepted);
        });
    }
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    if (folder)
        return folder;
    const QStringList picked = dialog.selectedFiles();
    // An accepted dialog with no selected file still gives nothing.
    if (picked.isEmpty())
        return std::nullopt;
    return picked.first();
}

TOptionsForm::TOptionsForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("OptionsForm");
    setWindowTitle("Настройка");
    // A fixed dialog frame: a close box, no minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    QFont font(FontFamilyFor("MS Sans Serif"));
    font.setPixelSize((kFontPoints * kScreenDpi + 36) / 72);
    setFont(font);

    ClientArea = new QWidget(this);
    ClientArea->setObjectName("ClientArea");
    ClientArea->setGeometry(QRect(QPoint(kInnerBorder, kInnerBorder), kClientSize));
    // With the 5-pixel border the dialog is fixed at 379 by 371 pixels.
    setFixedSize(kClientSize + QSize(2 * kInnerBorder, 2 * kInnerBorder));
    // A fixed place on the screen, not relative to any parent.
    move(kScreenPlace);

    CreateButtons();
    CreatePages();
    SetTabOrder();
}

void TOptionsForm::CreateButtons()
{
    // Qt's own words for its standard buttons, in the language of its translations.
    ButtonOk = MakeButton(ClientArea, "ButtonOk", QRect(214, 336, 75, 25),
                          QCoreApplication::translate("QPlatformTheme", "OK"));
    ButtonCancel = MakeButton(ClientArea, "ButtonCancel", QRect(294, 336, 75, 25),
                              QCoreApplication::translate("QPlatformTheme", "Cancel"));
    // Enter in an edit presses OK, which accepts the dialog and so stores the settings.
    ButtonOk->setDefault(true);
    connect(ButtonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TOptionsForm::CreatePages()
{
    PageControl1 = new QTabWidget(ClientArea);
    PageControl1->setObjectName("PageControl1");
    // The tabs take the top 329 pixels; the buttons sit below them at y 336.
    PageControl1->setGeometry(0, 0, 369, 329);
    // The pages are made without a parent; addTab reparents them to the tab widget, which then
    // owns them.
    TabSheetGeneral = new QWidget;
    TabSheetGeneral->setObjectName("TabSheetGeneral");
    TabSheetPhase = new QWidget;
    TabSheetPhase->setObjectName("TabSheetPhase");
    PageControl1->addTab(TabSheetGeneral, "Общее");
    PageControl1->addTab(TabSheetPhase, "Разность фаз");
    TabSheetCalibration = new QWidget;
    TabSheetCalibration->setObjectName("TabSheetCalibration");
    PageControl1->addTab(TabSheetCalibration, "Калибровка");
    PageControl1->setCurrentWidget(TabSheetGeneral);
    // The pages must exist before the connects below and SetTabOrder, which use the controls these
    // calls create.
    CreateGeneralPage();
    CreatePhasePage();
    CreateCalibrationPage();

    // Toggling any of these boxes reapplies every enabling rule, not just that box's own.
    for (QCheckBox* box : {CheckBoxHorzMA, CheckBoxTimeMA, CheckBoxTestMode, CheckBoxPhase})
        connect(box, &QCheckBox::toggled, this, [this, box] { GuardEvent([&] { UpdateEnabled(box); }); });
    connect(ButtonTestBrowse, &QPushButton::clicked, this,
            [this] { GuardEvent([&] { ButtonTestBrowseClick(ButtonTestBrowse); }); });
    // The found-label follows each change of the text, including setText from LoadSettings and
    // from the browse dialog.
    connect(EditTestFile, &QLineEdit::textChanged, this, [this] { GuardEvent([&] { UpdateTestFileFound(); }); });
}

void TOptionsForm::CreateGeneralPage()
{
    QWidget* page = TabSheetGeneral;
    Label9 = MakeLabel(page, "Label9", 8, 16, "Частота, кадров в секунду:");
    EditFramesPerSec = MakeEdit(page, "EditFramesPerSec", 232, 16);
    CheckBoxShowIntens = MakeCheckBox(page, "CheckBoxShowIntens", 8, 56, 345, "Выводить интенсивность");
    CheckBoxAvgIntensity =
        MakeCheckBox(page, "CheckBoxAvgIntensity", 24, 80, 313, "Усреднять интенсивность по вертикали");
    CheckBoxHorzMA = MakeCheckBox(page, "CheckBoxHorzMA", 8, 112, 345, "Сглаживание по горизонтали");
    LabelHorzMA = MakeLabel(page, "LabelHorzMA", 24, 136, "Длина выборки, точек:");
    EditHorzMAPeriod = MakeEdit(page, "EditHorzMAPeriod", 232, 136);
    CheckBoxTimeMA = MakeCheckBox(page, "CheckBoxTimeMA", 8, 168, 345, "Сглаживание по времени");
    LabelTimeMA = MakeLabel(page, "LabelTimeMA", 24, 192, "Длина выборки, кадров:");
    EditTimeMAPeriod = MakeEdit(page, "EditTimeMAPeriod", 232, 192);
    CheckBoxTestMode = MakeCheckBox(page, "CheckBoxTestMode", 8, 248, 345, "Режим тестирования");
    EditTestFile = MakeEdit(page, "EditTestFile", 24, 272, 249);
    ButtonTestBrowse = MakeButton(page, "ButtonTestBrowse", QRect(280, 272, 75, 21), "Обзор...");
    // On the test mode line, right of its caption: the page has no room below the field.
    LabelTestFileFound = MakeLabel(page, "LabelTestFileFound", 150, 250, QString());
    // With an empty caption adjustSize leaves no width, so a fixed 205-pixel box is given;
    // right-aligned, the text ends at x 355, level with the browse button's right edge.
    LabelTestFileFound->setGeometry(150, 250, 205, 13);
    LabelTestFileFound->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void TOptionsForm::CreatePhasePage()
{
    QWidget* page = TabSheetPhase;
    Label3 =
        MakeLabel(page, "Label3", 8, 8, "Настройка восстановления поверхности разности фаз интерферирующих пучков");
    Label3->setWordWrap(true);
    Label3->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A fixed 345 by 25 box gives the wrapped heading room for two lines.
    Label3->setGeometry(8, 8, 345, 25);
    CheckBoxPhase = MakeCheckBox(page, "CheckBoxPhase", 8, 40, 345, "Восстанавливать поверхность разности фаз");
    CheckBoxShowExtr =
        MakeCheckBox(page, "CheckBoxShowExtr", 8, 64, 345, "Выводить экстремумы на исходное изображение");
    CheckBoxPhaseFixScale = MakeCheckBox(page, "CheckBoxPhaseFixScale", 8, 80, 345, "Фиксировать масштаб ");
    CheckBoxPhaseRemoveIncline = MakeCheckBox(page, "CheckBoxPhaseRemoveIncline", 8, 96, 345, "Убрать наклон ");
    Label1 = MakeLabel(page, "Label1", 8, 128, "Количество опорных сечений:");
    EditIntensLines = MakeEdit(page, "EditIntensLines", 232, 128);
    Label5 = MakeLabel(page, "Label5", 8, 168, "Поиск экстремумов:");
    Label2 = MakeLabel(page, "Label2", 8, 192, "Длина выборки:");
    EditRegressionPoints = MakeEdit(page, "EditRegressionPoints", 232, 192);
    // Tooltips are off in this dialog: the hint is kept, never shown.
    EditRegressionPoints->setProperty("Hint",
                                      "Число точек, используемых при параболическом приближении профиля "
                                      "интенсивности для нахождения экстремумов");
    Label4 = MakeLabel(page, "Label4", 8, 216, "Порог на отклонение экстремума:");
    EditRegressionDelta = MakeEdit(page, "EditRegressionDelta", 232, 216);
    Label6 = MakeLabel(page, "Label6", 8, 240, "Порог на коэфициент перед x*2:");
    EditRegressionX2 = MakeEdit(page, "EditRegressionX2", 232, 240);
}

void TOptionsForm::CreateCalibrationPage()
{
    QWidget* page = TabSheetCalibration;
    LabelMicronsPerPixel = MakeLabel(page, "LabelMicronsPerPixel", 8, 16, "Размер пикселя, мкм:");
    EditMicronsPerPixel = MakeEdit(page, "EditMicronsPerPixel", 232, 16);
    LabelFrameInterval = MakeLabel(page, "LabelFrameInterval", 8, 56, "Интервал между кадрами, с:");
    EditFrameInterval = MakeEdit(page, "EditFrameInterval", 232, 56);
    LabelFrameIntervalNote = MakeLabel(page, "LabelFrameIntervalNote", 8, 88,
                                       "Пустой размер пикселя — калибровки нет: результаты в пикселях и "
                                       "кадрах. Пустой интервал или 0 — интервал, установленный камерой, или "
                                       "частота кадров записи; если он неизвестен — по частоте кадров на "
                                       "странице «Общее».");
    LabelFrameIntervalNote->setWordWrap(true);
    LabelFrameIntervalNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A fixed 345 by 75 box holds the wrapped note under the two fields.
    LabelFrameIntervalNote->setGeometry(8, 88, 345, 75);
}

// Tab moves through each page in its own order; the tabs come first and the
// two buttons last. Controls on the hidden page are skipped.
void TOptionsForm::SetTabOrder()
{
    // clang-format off
    const QWidget* const chain[] = {
        PageControl1,
        CheckBoxAvgIntensity, CheckBoxHorzMA, EditHorzMAPeriod, CheckBoxTimeMA, EditTimeMAPeriod, CheckBoxTestMode,
        EditTestFile, ButtonTestBrowse, EditFramesPerSec, CheckBoxShowIntens,
        EditIntensLines, EditRegressionPoints, CheckBoxPhase, EditRegressionDelta, EditRegressionX2,
        CheckBoxPhaseFixScale, CheckBoxShowExtr, CheckBoxPhaseRemoveIncline,
        EditMicronsPerPixel, EditFrameInterval,
        ButtonOk, ButtonCancel,
    };
    // clang-format on
    for (std::size_t i = 1; i < std::size(chain); ++i)
        setTabOrder(const_cast<QWidget*>(chain[i - 1]), const_cast<QWidget*>(chain[i]));
}

void TOptionsForm::UpdateEnabled(QObject* /*Sender*/)
{
    const bool phase = CheckBoxPhase->isChecked();
    // Every direct child of the phase page follows CheckBoxPhase, so a control added to that page
    // is switched with it unless it is excluded here; the heading and the box itself stay enabled.
    for (QWidget* control : TabSheetPhase->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (control != Label3 && control != CheckBoxPhase)
            control->setEnabled(phase);
    // Each period edit and its label follow their own box, and the test-file controls follow the
    // test mode box.
    EditHorzMAPeriod->setEnabled(CheckBoxHorzMA->isChecked());
    LabelHorzMA->setEnabled(CheckBoxHorzMA->isChecked());
    EditTimeMAPeriod->setEnabled(CheckBoxTimeMA->isChecked());
    LabelTimeMA->setEnabled(CheckBoxTimeMA->isChecked());
    EditTestFile->setEnabled(CheckBoxTestMode->isChecked());
    ButtonTestBrowse->setEnabled(CheckBoxTestMode->isChecked());
    LabelTestFileFound->setEnabled(CheckBoxTestMode->isChecked());
}

void TOptionsForm::ButtonTestBrowseClick(QObject* /*Sender*/)
{
    QString start = EditTestFile->text();
    // Without a probe the dialog opens at the typed text itself; with one, it opens at the file
    // found, or at the folder when nothing was found.
    if (ProbeTestFile) {
        const TTestFileFacts facts = ProbeTestFile(start);
        start = facts.Found.isEmpty() ? facts.Folder : facts.Found;
    }
    // Cancel leaves the edit as it was; a picked folder goes into the edit just as a file does.
    if (const std::optional<QString> picked = OpenPictureDialog(this, start))
        EditTestFile->setText(*picked);
}

void TOptionsForm::UpdateTestFileFound()
{
    // Without a probe the label stays empty.
    LabelTestFileFound->setText(ProbeTestFile ? ProbeTestFile(EditTestFile->text()).Description : QString());
}

void TOptionsForm::LoadSettings()
{
    // One separator both parses and formats, so the shown floats use the separator that
    // ReadIniFloat accepts.
    const char separator = IniDecimalSeparator();
    for (const TOptionField& field : kFields) {
        if (field.Kind == TFieldKind::CheckBox) {
            (this->*field.Box)->setChecked(ReadIniBool(field.Setting, field.BoolDefault));
            continue;
        }
        // Every row that is not a check box has an edit.
        QLineEdit* edit = this->*field.Edit;
        std::string text;
        if (field.Kind == TFieldKind::Text)
            text = ReadIniString(field.Setting, field.TextDefault);
        else if (field.Kind == TFieldKind::Float)
            text = FormatGeneralFloat(ReadIniFloat(field.Setting, field.FloatDefault), separator);
        else if (const std::optional<long double> value =
                     IniTextToFloat(ReadIniString(field.Setting, std::string()), separator))
            text = FormatGeneralFloat(*value, separator);
        edit->setText(QString::fromStdString(text));
        // Keeps the exact bytes shown in each edit, so EditText can recognise an edit the user
        // left alone.
        loadedText_[edit] = std::move(text);
    }
}

void TOptionsForm::StoreSettings() const
{
    for (const TOptionField& field : kFields) {
        if (field.Kind == TFieldKind::CheckBox)
            WriteIniString(field.Setting, (this->*field.Box)->isChecked() ? "1" : "0");
        else
            WriteIniString(field.Setting, EditText(this->*field.Edit));
    }
}

// An edit still showing its loaded text gives back the loaded bytes unchanged, so a stored value
// that does not come back intact from QString is written back as it was read; otherwise it gives
// the edit's text in UTF-8.
std::string TOptionsForm::EditText(const QLineEdit* edit) const
{
    const auto loaded = loadedText_.find(edit);
    if (loaded != loadedText_.end() && edit->text() == QString::fromStdString(loaded->second))
        return loaded->second;
    return edit->text().toStdString();
}

void ShowOptionsDialog(const TTestFileProbe& probe)
{
    // The dialog has no parent and the unique_ptr owns it.
    auto dialog = std::make_unique<TOptionsForm>();
    OptionsForm = dialog.get();
    // Declared after the dialog, so it is destroyed first: OptionsForm is null before the dialog
    // is deleted.
    const TForgetOptionsForm forget;
    // The probe must be set before LoadSettings, whose setText already fires UpdateTestFileFound.
    dialog->ProbeTestFile = probe;
    dialog->LoadSettings();
    // Also called directly, since setText emits textChanged only when the text actually changes.
    dialog->UpdateTestFileFound();
    // setChecked emits toggled only on a change, so the enabled states are set here once from the
    // loaded boxes.
    dialog->UpdateEnabled(dialog.get());
    // Cancel or closing the window writes nothing.
    if (dialog->exec() == QDialog::Accepted)
        dialog->StoreSettings();
}
