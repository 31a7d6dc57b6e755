// Leaves pictures of the windows as a person sees them on the test display, for looking at.
#include "app/startfrm.h"
#include "core/Settings.h"
#include "tests/support/ScriptedHost.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace {

void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

TEST(Screenshot, MainWindow) {
    ScriptedHost scripted;
    Settings settings{scripted.files};
    startfrm window{scripted.host, settings};
    ASSERT_TRUE(window.startfrm_Load());
    window.showAppendedTextFile(settings.textCaptureFile);
    window.showSavedImageFile(settings.bitmapBaseName + QStringLiteral("1.BMP"));
    settle(300);
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(SCREENSHOT_DIR)));
    const QString file = QStringLiteral(SCREENSHOT_DIR "/main.png");
    ASSERT_TRUE(window.grab().save(file));
    EXPECT_EQ(QImage(file).size(), window.size() * window.devicePixelRatio());
}

} // namespace
