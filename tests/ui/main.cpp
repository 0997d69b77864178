// Test runner for the window tests: one offscreen application for all of them, on one screen of
// 1920 x 1200 pixels (tests/ui/OffscreenScreen.json), the size of a common display.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" Z102_OFFSCREEN_SCREEN);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
