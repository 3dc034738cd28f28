#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The tests never reach the system's print server; a private cupsd sets its own.
    qputenv("CUPS_SERVER", "/nonexistent/qv-tests/cups.sock");
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
