#include <QGuiApplication>
#include <gtest/gtest.h>

// Fonts and painting need a QGuiApplication; the offscreen platform needs no display.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The tests never reach the system's print server; a private cupsd sets its own.
    qputenv("CUPS_SERVER", "/nonexistent/qv-tests/cups.sock");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
