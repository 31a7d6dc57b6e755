#include <QApplication>
#include <QByteArray>

#include <gtest/gtest.h>

#include <cstring>

// Every test binary runs its tests inside one QApplication, on the platform CTest sets
// (offscreen for unit tests, xcb on the test display for integration tests). Listing the
// tests needs no display. --scale=N runs the tests with Qt's scale factor N, as a person
// with a high-resolution screen sees the windows.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--scale=", 8) == 0)
            qputenv("QT_SCALE_FACTOR", QByteArray(argv[i] + 8));
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
