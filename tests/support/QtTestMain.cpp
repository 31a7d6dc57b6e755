#include <QApplication>

#include <gtest/gtest.h>

// Every test binary runs its tests inside one QApplication, on the platform CTest sets
// (offscreen for unit tests, xcb on the test display for integration tests). Listing the
// tests needs no display.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
