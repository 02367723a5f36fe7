// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/controls/TImage.h"

namespace {

// What the widget shows on screen, as Qt renders it.
QImage Shown(QWidget& widget)
{
    // The conversion gives every grab one pixel format, so pixelColor checks compare colours only.
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(TImage, ShowsThePictureUprightAndFollowsItsSizeWithAutoSize)
{
    TImage image;
    image.SetAutoSize(true);
    image.Picture().SetSize(4, 3);
    // With auto size on, the widget takes the picture's size as soon as the picture is resized.
    EXPECT_EQ(image.size(), QSize(4, 3));

    // Canvas row 0 appears at widget row 0, so the picture is shown upright.
    image.Canvas().SetPixel(0, 0, clRed);  // top left
    image.Canvas().SetPixel(3, 2, clBlue);  // bottom right
    const QImage shown = Shown(image);
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(shown.pixelColor(3, 2), QColor(0, 0, 255));
    // The untouched pixel (1,1) is white, so a freshly sized picture starts out white.
    EXPECT_EQ(shown.pixelColor(1, 1), QColor(255, 255, 255));

    image.Picture().SetSize(7, 5);
    EXPECT_EQ(image.size(), QSize(7, 5));
}

TEST(TImage, TransparentHidesTheColourOfTheBottomLeftPixel)
{
    QWidget parent;
    parent.resize(3, 2);
    // The parent fills itself green, so wherever the overlay hides a pixel, green shows through.
    parent.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0, 255, 0));
    parent.setPalette(palette);

    TImage overlay(&parent);
    overlay.SetAutoSize(true);
    overlay.SetTransparent(true);
    // The bottom-left pixel (0,1) is white, so white is the key: (0,0) and (2,1) show green and
    // the red (1,0) shows.
    overlay.Picture().SetSize(3, 2);  // all white: white is the key
    overlay.Canvas().SetPixel(1, 0, clRed);

    const QImage shown = Shown(parent);
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(0, 255, 0));
    EXPECT_EQ(shown.pixelColor(1, 0), QColor(255, 0, 0));
    EXPECT_EQ(shown.pixelColor(2, 1), QColor(0, 255, 0));

    // Another key colour: red pixels at the bottom left hide all red.
    overlay.Canvas().SetPixel(0, 1, clRed);
    // With (0,1) now red, red is the key: the red pixel (1,0) shows green, while white (2,0) is no
    // longer hidden and shows white.
    const QImage again = Shown(parent);
    EXPECT_EQ(again.pixelColor(1, 0), QColor(0, 255, 0));
    EXPECT_EQ(again.pixelColor(2, 0), QColor(255, 255, 255));
}

// Over a parent that shows one plain colour the picture paints every pixel
// itself, that colour for its key; where anything else lies beneath, it leaves
// its key pixels to what is painted there.
TEST(TImage, TransparentOverAPlainParentPaintsOpaque)
{
    // The autoFill field is whether the parent paints its green, siblingBeneath shows a blue image
    // under the chart, and opaque is the expected Qt::WA_OpaquePaintEvent.
    struct TCase {
        const char* name;
        bool autoFill;
        bool siblingBeneath;
        bool opaque;
    };
    // With no sibling, a plain parent lets the chart paint opaque and its key pixel (2,1) shows
    // green; with a blue sibling beneath, the chart is not opaque and (2,1) shows blue.
    for (const TCase& c : {TCase{"plain", true, false, true}, TCase{"not filled", false, false, false},
                           TCase{"sibling beneath", true, true, false}}) {
        SCOPED_TRACE(c.name);
        QWidget parent;
        parent.resize(3, 2);
        parent.setAutoFillBackground(c.autoFill);
        QPalette palette;
        palette.setColor(QPalette::Window, QColor(0, 255, 0));
        parent.setPalette(palette);
        // This image is created before the chart, so as a Qt sibling it lies beneath it.
        TImage beneath(&parent);
        beneath.Picture().SetSize(3, 2);
        beneath.Canvas().Brush.Color = clBlue;
        beneath.Canvas().FillRect(beneath.Canvas().ClipRect());
        beneath.setGeometry(0, 0, 3, 2);
        beneath.setVisible(c.siblingBeneath);
        TImage chart(&parent);
        chart.SetAutoSize(true);
        chart.SetTransparent(true);
        chart.Picture().SetSize(3, 2);
        chart.Canvas().SetPixel(1, 0, clRed);

        const QImage shown = Shown(parent);
        // Qt::WA_OpaquePaintEvent tells Qt the chart paints every pixel itself, so nothing beneath
        // it is painted first.
        EXPECT_EQ(chart.testAttribute(Qt::WA_OpaquePaintEvent), c.opaque);
        EXPECT_EQ(shown.pixelColor(1, 0), QColor(255, 0, 0));
        EXPECT_EQ(shown.pixelColor(2, 1), c.siblingBeneath ? QColor(0, 0, 255) : QColor(0, 255, 0));
    }
}

TEST(TImage, AnOverlayIsComposedIntoTheImageBeneath)
{
    QWidget parent;
    TImage frame(&parent);
    TImage overlay(&parent);
    frame.SetAutoSize(true);
    overlay.SetAutoSize(true);
    overlay.SetTransparent(true);
    // The overlay is attached to the frame, which paints both pictures composed.
    frame.SetOverlay(&overlay);
    frame.Picture().SetSize(4, 3);
    overlay.Picture().SetSize(3, 3);  // narrower: column 3 shows the frame only
    frame.Canvas().Brush.Color = clBlue;
    frame.Canvas().FillRect(frame.Canvas().ClipRect());
    overlay.Canvas().SetPixel(1, 0, clRed);

    const QImage shown = Shown(parent);
    // The overlay's (0,0) is white, which is the key, so the frame's blue shows there.
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(0, 0, 255));
    EXPECT_EQ(shown.pixelColor(1, 0), QColor(255, 0, 0));
    EXPECT_EQ(shown.pixelColor(3, 2), QColor(0, 0, 255));

    // A change on either picture shows at the next paint.
    overlay.Canvas().SetPixel(1, 0, clWhite);
    // The overlay's (1,0) turned white, the key, so blue shows again; both changes appear without
    // any explicit repaint.
    frame.Canvas().SetPixel(2, 2, clYellow);
    const QImage again = Shown(parent);
    EXPECT_EQ(again.pixelColor(1, 0), QColor(0, 0, 255));
    EXPECT_EQ(again.pixelColor(2, 2), QColor(255, 255, 0));
}

TEST(TImage, AlignClientFillsTheParent)
{
    QWidget parent;
    parent.resize(50, 40);
    parent.show();
    TImage image(&parent);
    // With alClient the image fills the parent's area and follows each later resize of the parent.
    image.SetAlign(alClient);
    EXPECT_EQ(image.geometry(), QRect(0, 0, 50, 40));
    parent.resize(80, 20);
    EXPECT_EQ(image.geometry(), QRect(0, 0, 80, 20));
}

TEST(TImage, EmptyPictureAndDrawingOutsideAreHarmless)
{
    TImage image;
    image.resize(10, 10);
    // The line runs far outside the 10x10 widget, and the drawing must not fail.
    image.Canvas().LineTo(1000000, -1000000);
    image.Canvas().SetPixel(-5, 3, clRed);
    // The picture was never sized, so reading any pixel gives clInvalid.
    EXPECT_EQ(image.Canvas().Pixel(0, 0), clInvalid);
    // Painting with an empty picture must not fail; the grabbed image is discarded.
    Shown(image);
}

}  // namespace
