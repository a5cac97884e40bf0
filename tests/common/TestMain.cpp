// Shared main of every test executable: one QApplication for the whole run, so
// widget tests and network tests (which need an event loop) can both run.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ClientAppTests"));
    return RUN_ALL_TESTS();
}
