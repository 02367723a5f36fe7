// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QString>

#include "app/StatusLabel.h"

namespace {

// The status label asks for the size a selectable label of the same text
// asks for (within a pixel of rounding), for each new text, and shows the
// same pixels. (Without text that label asks for a few pixels of its own;
// this one for none.)
TEST(StatusLabel, AsksForTheSizeAndShowsThePixelsOfASelectableLabelOfItsText)
{
    TStatusLabel status;
    QLabel label;
    status.setTextInteractionFlags(Qt::TextSelectableByMouse);
    label.setTextInteractionFlags(Qt::TextSelectableByMouse);
    label.setTextFormat(Qt::PlainText);
    for (const char* text :
         {"D = — (N = 1)", "D = 0,412 ± 0,031 мкм²/с (N = 240), по MSD 0,41 ± 0,04; частица потеряна (кадр 17)",
          "a < b & c > d", "Полос: 6, размах фазы 3,05 рад (0,49 λ), СКО от плоскости 0,71 рад"}) {
        status.setText(QString::fromUtf8(text));
        label.setText(QString::fromUtf8(text));
        EXPECT_NEAR(status.sizeHint().width(), label.sizeHint().width(), 1) << text;
        EXPECT_NEAR(status.sizeHint().height(), label.sizeHint().height(), 1) << text;
        EXPECT_EQ(status.minimumSizeHint(), status.sizeHint()) << text;
        for (const int height : {19, 22, 27}) {
            status.resize(600, height);
            label.resize(600, height);
            EXPECT_EQ(status.grab().toImage(), label.grab().toImage()) << text << ", " << height;
        }
    }
}

}  // namespace
