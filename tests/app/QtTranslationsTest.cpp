// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/QtTranslations.h"
#include "settings/TOptionsForm.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Qt's own buttons speak the program's language once its translations are in.
TEST(QtTranslations, QtsOwnButtonsSpeakRussian)
{
    // Null means Qt's translation files were not found; the message names the package that
    // supplies them.
    const std::unique_ptr<QTranslator> translations = InstallQtTranslations();
    ASSERT_NE(translations, nullptr) << "Qt's translations (qt6-translations-l10n) are not installed";
    const std::pair<QDialogButtonBox::StandardButton, QString> cases[] = {
        {QDialogButtonBox::Cancel, "&Отмена"},
        {QDialogButtonBox::Yes, "&Да"},
        {QDialogButtonBox::No, "&Нет"},
        {QDialogButtonBox::Save, "Сохранить"},
    };
    for (const auto& [which, text] : cases) {
        QDialogButtonBox box(which);
        // The '&' is removed from both sides, so a translation with or without an access letter
        // still matches.
        EXPECT_EQ(box.button(which)->text().remove(u'&'), QString(text).remove(u'&')) << int(which);
    }
    // The program's own Options form shows Cancel with no access letter.
    const TOptionsForm options;
    EXPECT_EQ(options.ButtonCancel->text(), "Отмена");
}

}  // namespace
