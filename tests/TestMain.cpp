// SPDX-License-Identifier: GPL-3.0-or-later
// Every test program runs inside one QApplication (offscreen in ctest), so
// widgets, fonts and palettes behave as in the program.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
