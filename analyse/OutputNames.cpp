// SPDX-License-Identifier: GPL-3.0-or-later
#include "analyse/OutputNames.h"

#include <QDir>
#include <QSet>

#include "modes/ExportFiles.h"

namespace {

// A folder named with a slash at its end, or as ".", still has its name.
QString OwnName(const QString& recording)
{
    // The path is made absolute and cleaned, so "dir/" or "." yields the folder's own name. An
    // empty name becomes "recording".
    const QString name = ExportBaseName(QDir::cleanPath(QDir().absoluteFilePath(recording)));
    return name.isEmpty() ? QStringLiteral("recording") : name;
}

}  // namespace

QStringList UniqueOutputNames(const QStringList& recordings)
{
    QStringList own;
    for (const QString& recording : recordings)
        own << OwnName(recording);
    const QSet<QString> reserved(own.begin(), own.end());
    QSet<QString> taken;
    QStringList names;
    for (const QString& name : own) {
        QString unique = name;
        // Only names already taken trigger a suffix, which also skips names that are some
        // recording's own. For example, own names a, a, a-2 give a, a-3, a-2.
        for (int k = 2; taken.contains(unique); ++k) {
            unique = name + '-' + QString::number(k);
            while (reserved.contains(unique) || taken.contains(unique))
                unique = name + '-' + QString::number(++k);
        }
        taken.insert(unique);
        names << unique;
    }
    return names;
}
