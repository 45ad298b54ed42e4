#include <gtest/gtest.h>

#include <QApplication>

// Widget tests need one application object for the whole run, headless.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Lap board test"));
    return RUN_ALL_TESTS();
}
