// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/raster/FontFace.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <algorithm>

#include "platform/raster/SymbolFont.h"

namespace {

const QString kFallbackFamily = QStringLiteral("DejaVu Sans");

}  // namespace

QString FontFace::Characters(const std::string& text) const
{
    const QString characters = QString::fromStdString(text);
    return symbol ? SymbolToUnicode(characters) : characters;
}

QString FontFamilyFor(const std::string& name)
{
    const QString wanted = QString::fromStdString(name);
    // Named explicitly: fontconfig would substitute whatever happens to be installed.
    if (wanted.compare(u"MS Sans Serif", Qt::CaseInsensitive) == 0 ||
        wanted.compare(u"Symbol", Qt::CaseInsensitive) == 0)
        return kFallbackFamily;
    for (const QString& family : QFontDatabase::families())
        if (family.compare(wanted, Qt::CaseInsensitive) == 0)
            return family;
    return kFallbackFamily;
}

const FontFace* FontFaceCache::Face(const TFont& font)
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return nullptr;
    if (face_ && name_ == font.Name && height_ == font.Height())
        return &*face_;
    QFont qfont(FontFamilyFor(font.Name));
    qfont.setPixelSize(std::clamp(font.Height(), 1, kMaxFontPixels));
    qfont.setStyleStrategy(QFont::NoAntialias);
    face_.emplace(FontFace{qfont, QFontMetrics(qfont),
                           QString::fromStdString(font.Name).compare(u"Symbol", Qt::CaseInsensitive) == 0});
    name_ = font.Name;
    height_ = font.Height();
    return &*face_;
}
