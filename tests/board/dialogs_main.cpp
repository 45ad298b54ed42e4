/*
 * Runs the tests on Qt's offscreen platform, chosen before QApplication is built because its
 * constructor reads the variable.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "board/fonts.h"

int main(int argc, char** argv) {
    // Widget tests never need a display.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" OFFSCREEN_SCREEN);
    QApplication app(argc, argv);
    install_font_substitutions();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
