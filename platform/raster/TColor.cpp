// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/raster/TColor.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

struct SystemColor {
    TColor color;
    QPalette::ColorRole role;
    TColor classic;  // without an application palette
};

constexpr SystemColor kSystemColors[] = {
    {clBtnShadow, QPalette::Dark, TColor(128, 128, 128)},
    {clBtnHighlight, QPalette::Light, TColor(255, 255, 255)},
    {clWindow, QPalette::Base, TColor(255, 255, 255)},
    {clBtnFace, QPalette::Button, TColor(240, 240, 240)},
};

}  // namespace

TColor ResolveColor(TColor color)
{
    if (!color.IsSystem())
        return color;
    const bool havePalette = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    for (const SystemColor& entry : kSystemColors) {
        if (entry.color == color) {
            if (!havePalette)
                return entry.classic;
            const QColor c = QGuiApplication::palette().color(QPalette::Active, entry.role);
            return TColor(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue()));
        }
    }
    // A system colour the program never uses: draw it black rather than guess.
    return clBlack;
}
