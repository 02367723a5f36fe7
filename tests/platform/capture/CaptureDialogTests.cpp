// SPDX-License-Identifier: GPL-3.0-or-later
// The source and format dialogs, opened through the capture window.
#include "CaptureTestSupport.h"

#include "platform/capture/VfwCapture.h"
#include "platform/capture/fake/TFakeCapture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QSpinBox>
#include <QWidget>

#include <gtest/gtest.h>

namespace {
// The dialog tests find each control's widget by the name "control" followed by its Id, so the Ids
// 1 to 3 must stay distinct.
TCaptureControl Brightness()
{
    return {.Id = 1, .Name = "Brightness", .Minimum = 0, .Maximum = 255, .Value = 128};
}

TCaptureControl AutoWhite()
{
    return {.Id = 2, .Name = "White Balance, Auto", .Kind = TCaptureControl::TKind::Boolean, .Maximum = 1, .Value = 1};
}

TCaptureControl PowerLine()
{
    return {.Id = 3,
            .Name = "Power Line Frequency",
            .Kind = TCaptureControl::TKind::Menu,
            .Maximum = 2,
            .Value = 1,
            .MenuItems = {{0, "Disabled"}, {1, "50 Hz"}, {2, "60 Hz"}}};
}

class CaptureDialogTest : public testing::Test {
protected:
    HWND ConnectedWindow()
    {
        // This is a 1x1 child of parent_ connected to driver index 0, which each test adds before
        // calling it.
        const HWND window = capCreateCaptureWindowA(nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, &parent_, 1);
        EXPECT_TRUE(capDriverConnect(window, 0));
        return window;
    }

    TFakeCapture fake_;
    MessageRecorder messages_;
    QWidget parent_;
};

TEST_F(CaptureDialogTest, SourceDialogAppliesChangesAtOnceAndCancelPutsThemBack)
{
    TFakeCaptureDriver& driver = fake_.AddDriver(0, {.Controls = {Brightness(), AutoWhite(), PowerLine()}});
    const HWND window = ConnectedWindow();

    // Reject runs first, then accept, on the same driver. The accept pass therefore starts from
    // the values the reject pass restored: 128, 1 and "50 Hz".
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept);
        fake_.SetDialogAnswer([&](QDialog& dialog) {
            dialog.findChild<QWidget*>("control1")->findChild<QSpinBox*>()->setValue(200);
            dialog.findChild<QCheckBox*>("control2")->setChecked(false);
            auto* menu = dialog.findChild<QComboBox*>("control3");
            EXPECT_EQ(menu->currentText(), "50 Hz");
            menu->setCurrentIndex(2);
            // Brightness is already 200 while the answer is still running, so each widget change
            // reaches the driver before the dialog closes.
            EXPECT_EQ(driver.Setup.Controls[0].Value, 200) << "applied while the dialog is open";
            if (accept)
                dialog.accept();
            else
                dialog.reject();
            // The value returned is what the dialog runner reports as the dialog's outcome.
            return dialog.result();
        });
        EXPECT_TRUE(capDlgVideoSource(window));
        // After reject, every control is back at its starting value. After accept, they keep 200,
        // 0 and menu value 2.
        EXPECT_EQ(driver.Setup.Controls[0].Value, accept ? 200 : 128);
        EXPECT_EQ(driver.Setup.Controls[1].Value, accept ? 0 : 1);
        EXPECT_EQ(driver.Setup.Controls[2].Value, accept ? 2 : 1);
    }
}

TEST_F(CaptureDialogTest, FormatDialogOffersTheSizesAndAppliesTheChoiceOnOk)
{
    TFakeCaptureDriver& driver =
        fake_.AddDriver(0, {.Width = 320, .Height = 240, .FrameSizes = {{160, 120}, {320, 240}, {640, 480}}});
    const HWND window = ConnectedWindow();

    QStringList offered;
    fake_.SetDialogAnswer([&](QDialog& dialog) {
        auto* sizes = dialog.findChild<QComboBox*>("frameSize");
        for (int i = 0; i < sizes->count(); ++i)
            offered << sizes->itemText(i);
        EXPECT_EQ(sizes->currentText(), "320 x 240");
        sizes->setCurrentIndex(2);
        // The answer returns Rejected without calling reject(), and the 640 x 480 choice is not
        // applied, so the width stays 320.
        return int(QDialog::Rejected);
    });
    EXPECT_TRUE(capDlgVideoFormat(window));
    EXPECT_EQ(offered, QStringList({"160 x 120", "320 x 240", "640 x 480"}));
    EXPECT_EQ(driver.Setup.Width, 320) << "cancelled";

    fake_.SetDialogAnswer([](QDialog& dialog) {
        dialog.findChild<QComboBox*>("frameSize")->setCurrentIndex(2);
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(capDlgVideoFormat(window));
    BITMAPINFOHEADER format{};
    capGetVideoFormat(window, &format, sizeof format);
    EXPECT_EQ(format.biWidth, 640);
    EXPECT_EQ(format.biHeight, 480);
    // The driver's log ends with the size it was asked to apply.
    EXPECT_EQ(driver.Log().back(), "size 640x480");
}

TEST_F(CaptureDialogTest, DialogsNeedAConnectedDriverThatHasThem)
{
    // Before any connection the format dialog fails. After connecting, only the source dialog is
    // refused, because this driver has none.
    TFakeCaptureDriver& driver = fake_.AddDriver(0, {.HasSourceDialog = false});
    const HWND window = capCreateCaptureWindowA(nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, &parent_, 1);
    EXPECT_FALSE(capDlgVideoFormat(window));
    ASSERT_TRUE(capDriverConnect(window, 0));
    EXPECT_FALSE(capDlgVideoSource(window));
    EXPECT_TRUE(capDlgVideoFormat(window));
    // The refused source dialog leaves no entry in the driver's log.
    EXPECT_EQ(driver.Log(), (std::vector<std::string>{"connect", "format dialog"}));
}

TEST_F(CaptureDialogTest, TheWindowMayGoWhileItsDialogIsOpen)
{
    TFakeCaptureDriver& driver = fake_.AddDriver(0, {.Controls = {Brightness()}});
    // Each dialog call gets a fresh connected window on the same driver.
    for (const auto open : {&capDlgVideoSource, &capDlgVideoFormat}) {
        const HWND window = ConnectedWindow();
        // The dialog goes with the window.
        fake_.SetDialogAnswer([window](QDialog&) {
            DestroyWindow(window);
            return int(QDialog::Accepted);
        });
        EXPECT_TRUE(open(window));
        EXPECT_FALSE(IsWindow(window));
        EXPECT_FALSE(driver.Connected());
    }
}
}  // namespace
