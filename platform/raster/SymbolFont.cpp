// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/raster/SymbolFont.h"

namespace {

// Indexed by letter - 'A' and letter - 'a'.
constexpr char16_t kUpper[26] = {
    u'\u0391', u'\u0392', u'\u03A7', u'\u0394', u'\u0395', u'\u03A6', u'\u0393',  // A B C D E F G
    u'\u0397', u'\u0399', u'\u03D1', u'\u039A', u'\u039B', u'\u039C', u'\u039D',  // H I J K L M N
    u'\u039F', u'\u03A0', u'\u0398', u'\u03A1', u'\u03A3', u'\u03A4', u'\u03A5',  // O P Q R S T U
    u'\u03C2', u'\u03A9', u'\u039E', u'\u03A8', u'\u0396',  // V W X Y Z
};
constexpr char16_t kLower[26] = {
    u'\u03B1', u'\u03B2', u'\u03C7', u'\u03B4', u'\u03B5', u'\u03C6', u'\u03B3',  // a b c d e f g
    u'\u03B7', u'\u03B9', u'\u03D5', u'\u03BA', u'\u03BB', u'\u03BC', u'\u03BD',  // h i j k l m n
    u'\u03BF', u'\u03C0', u'\u03B8', u'\u03C1', u'\u03C3', u'\u03C4', u'\u03C5',  // o p q r s t u
    u'\u03D6', u'\u03C9', u'\u03BE', u'\u03C8', u'\u03B6',  // v w x y z
};

}  // namespace

QString SymbolToUnicode(const QString& text)
{
    QString result = text;
    for (QChar& c : result) {
        const char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z')
            c = QChar(kUpper[u - u'A']);
        else if (u >= u'a' && u <= u'z')
            c = QChar(kLower[u - u'a']);
    }
    return result;
}
