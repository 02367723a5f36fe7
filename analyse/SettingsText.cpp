// SPDX-License-Identifier: GPL-3.0-or-later
#include "analyse/SettingsText.h"

#include <QFile>

#include "platform/profile/IniProfile.h"
#include "platform/profile/ReadRegularFile.h"

TSettingsText ReadSettingsText(const QString& path)
{
    // Reads no more than the settings store's largest allowed file size, then turns each file
    // state into the text or into an error message naming the path.
    const TFileContents contents = ReadRegularFile(QFile::encodeName(path).toStdString(), TIniProfile::MaxIniFileSize);
    switch (contents.State) {
    case TFileState::Read: return {contents.Text, {}};
    case TFileState::Missing: return {{}, "the settings file " + path.toStdString() + " does not exist"};
    // Unreadable falls through to the message after the switch, which also covers any state the
    // switch does not list.
    case TFileState::Unreadable: break;
    }
    return {{}, "the settings file " + path.toStdString() + " cannot be read (not a readable file of at most 1 MiB)"};
}
