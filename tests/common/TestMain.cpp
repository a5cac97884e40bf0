// Shared main of every test executable: one QApplication for the whole run, so
// widget tests and network tests (which need an event loop) can both run.
#include <QApplication>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (ctest asks for the list) needs no window system, and ends without the
    // leak check: nothing ran.
    if (::testing::GTEST_FLAG(list_tests)) {
        const int result = RUN_ALL_TESTS();
        std::cout.flush();
        std::fflush(nullptr);
        std::_Exit(result);
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ClientAppTests"));
    return RUN_ALL_TESTS();
}
