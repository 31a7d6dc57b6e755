// A start on a Wayland desktop that runs no XWayland: a Wayland program cannot read the
// clipboard in the background, so the program does not start. It says why on standard error
// and, since a start from the desktop's menu leaves no standard error to read, in a
// notification of the desktop as well. A session bus of the test's own carries it to a
// notification service of the test's own, which records what it is sent.
#include "tests/kit/ProgramRun.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QLocalServer>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A session bus of its own. The machine's session configuration would also start any
// notification service installed here on the first call to its name; this bus starts
// nothing, so that the service a test runs, or none, is the only one there.
class SessionBus final {
public:
    explicit SessionBus(const TempDir& dir) {
        const QString config = dir.file(QStringLiteral("bus.conf"));
        TempDir::write(config, QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
                                   .arg(dir.file(QStringLiteral("bus")))
                                   .toUtf8());
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
        QByteArray out;
        while (!out.contains('\n') && m_daemon.waitForReadyRead(10000))
            out += m_daemon.readAllStandardOutput();
        m_address = QString::fromUtf8(out).trimmed();
    }
    ~SessionBus() { endProcess(m_daemon, 3000); }
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // Empty when the daemon did not come up.
    QString address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

// The tests' notification service on `bus`, recording into `record`.
class NotificationService final {
public:
    NotificationService(const SessionBus& bus, const QString& record) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(NOTIFICATION_SERVICE), {record});
        QByteArray out;
        while (!out.contains("ready\n") && m_process.waitForReadyRead(10000))
            out += m_process.readAllStandardOutput();
        m_ready = out.contains("ready\n");
    }
    ~NotificationService() { endProcess(m_process, 3000); }
    NotificationService(const NotificationService&) = delete;
    NotificationService& operator=(const NotificationService&) = delete;

    bool ready() const { return m_ready; }

private:
    QProcess m_process;
    bool m_ready = false;
};

// The Notify calls recorded, one object each.
QList<QJsonObject> notifications(const QString& record) {
    QList<QJsonObject> calls;
    for (const QByteArray& line : TempDir::readAll(record).split('\n'))
        if (!line.isEmpty())
            calls.append(QJsonDocument::fromJson(line).object());
    return calls;
}

struct Ended {
    bool ended = false;
    int exitCode = -1;
    QByteArray errors;
};

class WaylandWithoutXWayland : public ::testing::Test {
protected:
    TempDir dir;     // the program's folder
    TempDir runtime; // the user's runtime folder, where a Wayland compositor has its socket
    TempDir session; // the session bus and what its notification service records

    void SetUp() override {
        QFile::setPermissions(runtime.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The desktop's environment: no DISPLAY, Qt's platform left to the program, the session
    // bus at `busAddress`, and `extra` joined ("" removes a variable).
    QProcessEnvironment desktop(const QString& busAddress,
                                const QList<QPair<QString, QString>>& extra) const {
        QProcessEnvironment env = programEnvironment(runtime.path());
        for (const char* name :
             {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "WAYLAND_SOCKET"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        for (const auto& [name, value] : extra)
            if (value.isEmpty())
                env.remove(name);
            else
                env.insert(name, value);
        return env;
    }

    // Starts the program there and waits for its end (for ctest's time-out, at worst).
    Ended start(const QProcessEnvironment& env) {
        ProgramRun run(dir.path(), env, Launch{.output = Launch::Output::ErrorsKept});
        Ended r;
        r.ended =
            run.process().waitForFinished(-1) && run.process().exitStatus() == QProcess::NormalExit;
        r.exitCode = run.process().exitCode();
        r.errors = run.errors();
        return r;
    }
};

// One line on standard error, the program's, naming what is missing.
void expectTheReason(const Ended& r, const char* missing, const char* where) {
    ASSERT_TRUE(r.ended) << where;
    EXPECT_EQ(r.exitCode, 1) << where;
    EXPECT_TRUE(r.errors.startsWith("captorix: no X display: ") && r.errors.endsWith('\n') &&
                r.errors.count('\n') == 1 && r.errors.contains(missing))
        << where << ": " << r.errors.constData();
}

struct SessionCase {
    const char* name;
    QList<QPair<QString, QString>> environment; // "{runtime}" stands for the runtime folder
    bool compositorSocket;                      // wayland-test listening in the runtime folder
    bool wayland; // told on the desktop, as a Wayland session without XWayland
};

const SessionCase sessionCases[] = {
    {"a Wayland session with its compositor's socket",
     {{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "wayland-test"}},
     true,
     true},
    {"a compositor's socket named that is not there",
     {{"WAYLAND_DISPLAY", "wayland-test"}},
     false,
     true},
    {"a compositor's socket given by its path",
     {{"WAYLAND_DISPLAY", "{runtime}/wayland-test"}},
     true,
     true},
    {"a Wayland session type alone", {{"XDG_SESSION_TYPE", "wayland"}}, false, true},
    // A session with no display of either kind (a text console): standard error alone.
    {"a text console", {{"XDG_SESSION_TYPE", "tty"}}, false, false},
};

TEST_F(WaylandWithoutXWayland, TheStartEndsWithTheReasonAndTheDesktopIsToldOnce) {
    SessionBus bus(session);
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
    const QString record = session.file(QStringLiteral("notified.jsonl"));
    NotificationService service(bus, record);
    ASSERT_TRUE(service.ready()) << "the notification service did not start";
    for (const SessionCase& c : sessionCases) {
        const qsizetype before = notifications(record).size();
        QList<QPair<QString, QString>> extra = c.environment;
        for (auto& entry : extra)
            entry.second.replace(QStringLiteral("{runtime}"), runtime.path());
        // The compositor's socket, where a Wayland desktop makes it: the user's runtime folder.
        QLocalServer compositor;
        if (c.compositorSocket) {
            ASSERT_TRUE(compositor.listen(runtime.file(QStringLiteral("wayland-test"))));
        }
        const Ended r = start(desktop(bus.address(), extra));

        expectTheReason(r, c.wayland ? "needs XWayland" : "DISPLAY is not set", c.name);
        const QList<QJsonObject> calls = notifications(record).mid(before);
        if (!c.wayland) {
            EXPECT_TRUE(calls.isEmpty()) << c.name;
            continue;
        }
        ASSERT_EQ(calls.size(), 1) << c.name;
        const QJsonObject& call = calls.front();
        EXPECT_EQ(call[QStringLiteral("app_name")].toString(), QStringLiteral("CAPTORIX"))
            << c.name;
        EXPECT_EQ(call[QStringLiteral("app_icon")].toString(), QStringLiteral("captorix"))
            << c.name;
        EXPECT_EQ(call[QStringLiteral("summary")].toString(),
                  QStringLiteral("CAPTORIX cannot start"))
            << c.name;
        EXPECT_TRUE(call[QStringLiteral("body")].toString().contains(
            QStringLiteral("CAPTORIX needs XWayland")))
            << c.name << ": " << qPrintable(call[QStringLiteral("body")].toString());
        EXPECT_GT(call[QStringLiteral("expire_timeout")].toInt(), 0) << c.name;
        EXPECT_EQ(call[QStringLiteral("replaces_id")].toInt(), 0) << c.name;
    }
    // Nothing of a run was made: no settings file, no lock.
    EXPECT_FALSE(TempDir::exists(dir.file(QStringLiteral("CPTX3162.ini"))));
}

// A session whose bus has no notification service, whose bus takes the connection and then
// never answers, or that has no bus at all (the address leads nowhere): the start still ends,
// with its reason and its status.
TEST_F(WaylandWithoutXWayland, WithNoNotificationServiceOrNoBusTheStartStillEnds) {
    SessionBus bus(session);
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
    QLocalServer silent; // its connections are taken by the system and never read
    ASSERT_TRUE(silent.listen(session.file(QStringLiteral("silent-bus"))));
    const QList<QPair<QString, QString>> wayland = {{"XDG_SESSION_TYPE", "wayland"},
                                                    {"WAYLAND_DISPLAY", "wayland-test"}};
    const struct {
        const char* name;
        QString address;
    } buses[] = {
        {"a bus with no notification service", bus.address()},
        {"a bus that never answers", QStringLiteral("unix:path=") + silent.fullServerName()},
        {"no bus", QStringLiteral("unix:path=") + session.file(QStringLiteral("no-bus"))},
    };
    for (const auto& b : buses)
        expectTheReason(start(desktop(b.address, wayland)), "needs XWayland", b.name);
}

} // namespace
