// The captorix executable where it cannot read the X11 clipboard: without a display, or asked
// to run on another Qt platform (QT_QPA_PLATFORM). It would capture nothing there, so it
// does not start: it says why in one line on standard error, ends with status 1, and leaves the
// clipboard and its folder as they were.
#include "tests/kit/ProgramRun.h"
#include "tests/kit/Xclip.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* name;
    const char* display;  // nullptr: DISPLAY unset; "" the test display
    const char* platform; // QT_QPA_PLATFORM; nullptr: unset
    const char* why;      // the reason the line gives
};

// A Wayland session without XWayland is told apart, and told to the desktop too: see
// WaylandWithoutXWaylandTest.cpp. Without a display and without a Wayland session:
const Case cases[] = {
    {"no display at all", nullptr, nullptr, "DISPLAY is not set"},
    {"the Wayland platform asked for", "", "wayland",
     "QT_QPA_PLATFORM is \"wayland\", which has no X11 clipboard"},
    {"a platform with a clipboard of its own", "", "offscreen",
     "QT_QPA_PLATFORM is \"offscreen\", which has no X11 clipboard"},
    {"X11 only as the second choice", "", "wayland;xcb",
     "QT_QPA_PLATFORM is \"wayland;xcb\", which has no X11 clipboard"},
};

TEST(WithoutX11, TheProgramDoesNotStartAndSaysWhy) {
    XclipCopy xclip("copied before");
    ASSERT_TRUE(xclip.waitOwned());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        TempDir runtime;
        QFile::setPermissions(runtime.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = programEnvironment(runtime.path());
        if (!c.display) {
            env.remove(QStringLiteral("DISPLAY"));
            env.remove(QStringLiteral("WAYLAND_DISPLAY"));
            env.remove(QStringLiteral("XDG_SESSION_TYPE"));
        }
        if (c.platform)
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(c.platform));
        Launch launch;
        launch.output = Launch::Output::ErrorsKept;
        ProgramRun run(dir.path(), env, launch);
        ASSERT_TRUE(run.process().waitForFinished(30000)) << "it started all the same";
        EXPECT_EQ(run.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.process().exitCode(), 1);
        EXPECT_EQ(run.errors(), QByteArray("captorix: no X display: ") + c.why +
                                    " (start CAPTORIX from a desktop session, on X11 or on "
                                    "Wayland through XWayland)\n");
        EXPECT_EQ(
            QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
            QStringList{QStringLiteral("captorix")})
            << "no settings, no capture, no record";
        EXPECT_FALSE(xclip.released()) << "the clipboard was emptied";
    }
}

} // namespace
