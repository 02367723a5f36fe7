// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <optional>
#include <string>

#include "platform/raster/TCanvas.h"

// The Qt font that draws a TFont, with its metrics.
struct FontFace {
    QFont font;
    QFontMetrics metrics;
    bool symbol = false;  // letters stand for Greek ones

    // The characters to draw for UTF-8 text.
    QString Characters(const std::string& text) const;
};

// Font heights beyond this draw at this height.
inline constexpr int32_t kMaxFontPixels = 1000;

// The family that draws a font name: the name itself when it is installed,
// "DejaVu Sans" for "MS Sans Serif", "Symbol" and unknown names.
QString FontFamilyFor(const std::string& name);

// Remembers the face of the last font state asked for; text width queries
// come many times per drawing.
class FontFaceCache {
public:
    // nullptr when no QGuiApplication exists (Qt has no font engine then).
    const FontFace* Face(const TFont& font);

private:
    std::string name_;
    int32_t height_ = 0;
    std::optional<FontFace> face_;
};
