// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

// The letters of the classic "Symbol" font as the Unicode characters its
// glyphs show: A -> U+0391 (Alpha), D -> U+0394 (Delta), f -> U+03C6 (phi),
// p -> U+03C0 (pi), ... Other characters stay as they are.
QString SymbolToUnicode(const QString& text);
