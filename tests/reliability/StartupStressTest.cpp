// The captorix executable started and ended some hundreds of times, each time on an X
// server that has just started for it, in folders of its own (program, runtime, the
// desktop's configuration folders empty), as a new user would start it: with and without
// a text already on the clipboard, with the settings file missing, present, or being
// rewritten meanwhile; ended by SIGTERM once its window shows or at a random moment of
// its start, or left without its X server at a random moment. Every start shows the window or ends
// with its reason on standard error; an end by a signal is a fault, and its core file is kept and
// named. And the display gone between the program's own look at it and Qt's connection, made to
// happen every time.
#include "tests/kit/CoreDumps.h"
#include "tests/kit/ProgramRun.h"
#include "tests/kit/ProgramWindows.h"
#include "tests/kit/Xclip.h"
#include "tests/reliability/Reliability.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace reliability;

// How many starts, and how many run at once (each on its own display).
constexpr int kStarts = 300;
constexpr int kAtOnce = 6;
// How long a start may take to show its window or end, and an end to come after SIGTERM.
constexpr int kStartLimitMs = kUnderSanitizers ? 90000 : 30000;
constexpr int kEndLimitMs = kUnderSanitizers ? 30000 : 10000;
// The starts' display numbers count up from here, past those the desktop and the other tests
// take.
constexpr int kFirstDisplayNumber = 1000;
// The end during the start comes at a random moment within this long after it.
constexpr int kEarlyEndWithinMs = kUnderSanitizers ? 3000 : 800;

enum class Clipboard { Empty, HoldsText };
enum class SettingsFile { Missing, Present, BeingRewritten };
enum class Ending { OnceShown, DuringTheStart, ItsXServerEnds };

struct Scenario {
    Clipboard clipboard;
    SettingsFile settings;
    Ending ending;
};

std::string describe(const Scenario& s) {
    std::string text =
        s.clipboard == Clipboard::HoldsText ? "a text on the clipboard" : "an empty clipboard";
    text += s.settings == SettingsFile::Missing   ? ", no settings file"
            : s.settings == SettingsFile::Present ? ", a settings file"
                                                  : ", the settings file being rewritten";
    text += s.ending == Ending::OnceShown        ? ", ended once shown"
            : s.ending == Ending::DuringTheStart ? ", ended during the start"
                                                 : ", its X server ended at a random moment";
    return text;
}

std::vector<Scenario> everyScenario() {
    std::vector<Scenario> all;
    for (Clipboard c : {Clipboard::Empty, Clipboard::HoldsText})
        for (SettingsFile f :
             {SettingsFile::Missing, SettingsFile::Present, SettingsFile::BeingRewritten})
            for (Ending e : {Ending::OnceShown, Ending::DuringTheStart, Ending::ItsXServerEnds})
                all.push_back({c, f, e});
    return all;
}

// The settings file as the program would write it for files in `folder`.
QByteArray settingsFor(const QString& folder, const char* text) {
    return QFile::encodeName(folder) + "/shot\r\n" + QFile::encodeName(folder) + "/" + text +
           "\r\n";
}

// Rewrites the settings files it is given, over and over, as somebody editing them at the
// same moment would: in place (so that a reader may find it empty or with one line) and
// by putting a new file in its place, until each is let go.
class SettingsRewriter final {
public:
    SettingsRewriter() : m_thread([this] { run(); }) {}
    ~SettingsRewriter() {
        m_stop = true;
        m_thread.join();
    }
    SettingsRewriter(const SettingsRewriter&) = delete;
    SettingsRewriter& operator=(const SettingsRewriter&) = delete;

    void add(const QString& path, const QByteArray& content) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_files[QFile::encodeName(path).toStdString()] = content.toStdString();
    }
    // Once this returns the file is not touched again.
    void letGo(const QString& path) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_files.erase(QFile::encodeName(path).toStdString());
    }

private:
    static void writeAll(int fd, const char* data, size_t size) {
        while (size > 0) {
            const ssize_t n = ::write(fd, data, size);
            if (n <= 0)
                return;
            data += n;
            size -= size_t(n);
        }
    }
    static void rewrite(const std::string& path, const std::string& content, bool inPlace) {
        const std::string target = inPlace ? path : path + ".new";
        const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        // The first line, a moment, the rest.
        const size_t firstLine = content.find('\n') + 1;
        writeAll(fd, content.data(), firstLine);
        std::this_thread::yield();
        writeAll(fd, content.data() + firstLine, content.size() - firstLine);
        ::close(fd);
        if (!inPlace)
            ::rename(target.c_str(), path.c_str());
    }
    void run() {
        bool inPlace = true;
        while (!m_stop) {
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                for (const auto& [path, content] : m_files)
                    rewrite(path, content, inPlace);
            }
            inPlace = !inPlace;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }

    std::mutex m_mutex;
    std::map<std::string, std::string> m_files;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// How one start went.
struct Outcome {
    enum Kind { Shown, EndedEarlyAsAsked, EndedWithItsXServer, EndedWithReason, Abnormal } kind;
    std::string what; // for an end with a reason or an abnormal one
};

// One start, from its display to its end, moved on a step at a time.
class OneStart final {
public:
    OneStart(int number, const Scenario& scenario, const QString& root, int earlyEndMs,
             SettingsRewriter& rewriter)
        : m_number(number), m_scenario(scenario),
          m_folder(root + QStringLiteral("/%1").arg(number)), m_earlyEndMs(earlyEndMs),
          m_rewriter(rewriter) {
        m_sinceCreated.start();
    }
    ~OneStart() {
        m_rewriter.letGo(settingsFile());
        m_program.reset();
        m_clipboard.reset();
        m_display.reset();
    }
    OneStart(const OneStart&) = delete;
    OneStart& operator=(const OneStart&) = delete;

    // Moves on; the outcome once the start is over.
    std::optional<Outcome> step() {
        switch (m_state) {
        case State::WaitingForTheDisplay:
            if (m_display->ready())
                return launch();
            if (m_display->failed() || m_sinceCreated.elapsed() > 20000)
                return replaceTheDisplay("its X server did not start");
            return std::nullopt;
        case State::Starting:
            return starting();
        case State::Ending:
            return ending();
        }
        return std::nullopt;
    }

    const QString& folder() const { return m_folder; }
    int displaysReplaced() const { return m_displaysReplaced; }

private:
    enum class State { WaitingForTheDisplay, Starting, Ending };

    QString settingsFile() const { return m_folder + QStringLiteral("/program/CPTX3162.ini"); }

    std::optional<Outcome> launch() {
        const QString program = m_folder + QStringLiteral("/program");
        const QString working = m_folder + QStringLiteral("/working");
        const QString runtime = m_folder + QStringLiteral("/runtime");
        for (const QString& sub : {program, working, runtime})
            QDir().mkpath(sub);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // A link to the build's executable where the file system allows (a copy otherwise):
        // its folder is the program's folder all the same.
        ::link(CAPTORIX_EXE, QFile::encodeName(program + QStringLiteral("/captorix")).constData());

        const QByteArray settings = settingsFor(program, "text.TXT");
        if (m_scenario.settings != SettingsFile::Missing)
            TempDir::write(settingsFile(), settings);
        if (m_scenario.settings == SettingsFile::BeingRewritten)
            m_rewriter.add(settingsFile(), settings);
        if (m_scenario.clipboard == Clipboard::HoldsText) {
            m_clipboard = std::make_unique<XclipCopy>("copied before the start", QString(),
                                                      m_display->name());
            if (!m_clipboard->waitOwned(10000)) {
                m_clipboard.reset();
                return replaceTheDisplay("xclip did not take the clipboard");
            }
        }

        m_displayName = m_display->name();
        QProcessEnvironment env = programEnvironment(runtime);
        env.insert(QStringLiteral("DISPLAY"), m_displayName);
        // A new user's desktop: nothing configured, no accessibility bus.
        for (const char* name :
             {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
            const QString empty = m_folder + QLatin1Char('/') + QString::fromLatin1(name);
            QDir().mkpath(empty);
            env.insert(QString::fromLatin1(name), empty);
        }
        env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
        // A desktop session has a session bus of its own; none is started here, and without
        // an address the bus library would start one through dbus-launch on this start's X
        // server, which the start's end then takes away in the middle: no part of this test.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=") + m_folder + QStringLiteral("/no-session-bus"));
        // The C library's own fatal messages (heap checks) go to standard error, not to
        // the terminal.
        env.insert(QStringLiteral("LIBC_FATAL_STDERR_"), QStringLiteral("1"));
        m_working = working;
        m_program = std::make_unique<ProgramRun>(program, env,
                                                 Launch{.workingFolder = working,
                                                        .output = Launch::Output::ErrorsKept,
                                                        .allowCore = true});
        if (!m_program->running())
            return abnormal("it could not be started");
        m_sinceStart.start();
        m_state = State::Starting;
        return std::nullopt;
    }

    // Each start has a display number of its own, never one an earlier start had: a program
    // whose X server was ended before it connected would otherwise connect to the next server
    // on that number, and be another start's second instance there.
    static std::unique_ptr<PrivateDisplay> newDisplay() {
        // Another run of this test at the same time counts from elsewhere.
        static std::atomic<int> next{kFirstDisplayNumber + int(::getpid() % 64) * 800};
        return std::make_unique<PrivateDisplay>(next++);
    }

    // X servers that start and end all the time may trip over each other's sockets (an
    // ending one removes the socket of the next), and a number may be in use by somebody
    // else: that display is no good, and the start goes to a new one. Five in a row are a
    // fault.
    std::optional<Outcome> replaceTheDisplay(const std::string& why) {
        if (++m_displaysReplaced > 5)
            return abnormal(why + " on five displays in a row; the last X server wrote: " +
                            m_display->log().toStdString());
        m_display = newDisplay();
        m_sinceCreated.start();
        m_state = State::WaitingForTheDisplay;
        return std::nullopt;
    }

    std::optional<Outcome> starting() {
        if (!m_program->running())
            return endedOnItsOwn();
        if (m_scenario.ending == Ending::OnceShown ? windowShown()
                                                   : m_sinceStart.elapsed() >= m_earlyEndMs)
            return end();
        if (m_sinceStart.elapsed() > kStartLimitMs)
            return abnormal("it neither showed its window nor ended within " +
                            std::to_string(kStartLimitMs / 1000) + " s");
        return std::nullopt;
    }

    bool windowShown() {
        // Asking the server costs a connection: every 50 ms is enough.
        if (m_sinceLook.isValid() && m_sinceLook.elapsed() < 50)
            return false;
        m_sinceLook.start();
        return shownWindowTitles(m_program->pid(), m_displayName)
            .contains(QStringLiteral("CAPTORIX"));
    }

    std::optional<Outcome> end() {
        if (m_scenario.ending == Ending::ItsXServerEnds) {
            m_clipboard.reset();
            m_display.reset();
        } else {
            ::kill(m_program->pid(), SIGTERM);
        }
        m_sinceEnd.start();
        m_state = State::Ending;
        return std::nullopt;
    }

    std::optional<Outcome> ending() {
        QProcess& p = m_program->process();
        const bool serverGone = m_scenario.ending == Ending::ItsXServerEnds;
        if (m_program->running()) {
            if (m_sinceEnd.elapsed() > kEndLimitMs)
                return abnormal("it did not end within " + std::to_string(kEndLimitMs / 1000) +
                                (serverGone ? " s of its X server" : " s of SIGTERM"));
            return std::nullopt;
        }
        if (sanitizerReported())
            return abnormal("a sanitizer reported a fault: it " + howItEnded());
        // Without its display it ends, as at Exit or with a reason.
        if (serverGone) {
            if (p.exitStatus() == QProcess::NormalExit &&
                (p.exitCode() == 0 || !m_program->errors().trimmed().isEmpty()))
                return Outcome{Outcome::EndedWithItsXServer, {}};
            return abnormal("once its X server ended it " + howItEnded());
        }
        const bool early = m_scenario.ending == Ending::DuringTheStart;
        if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return Outcome{early ? Outcome::EndedEarlyAsAsked : Outcome::Shown, {}};
        // Before its handler is in place SIGTERM ends it as it ends any program.
        if (early && p.exitStatus() == QProcess::CrashExit && p.exitCode() == SIGTERM)
            return Outcome{Outcome::EndedEarlyAsAsked, {}};
        // SIGTERM during the start may find it already ending with a reason of its own (its
        // display tripped over by a neighbour's X server): an end with a reason.
        const QByteArray reason = m_program->errors().trimmed();
        if (early && p.exitStatus() == QProcess::NormalExit && p.exitCode() != 0 &&
            !reason.isEmpty())
            return Outcome{Outcome::EndedWithReason, reason.toStdString()};
        return abnormal("after SIGTERM it " + howItEnded());
    }

    std::optional<Outcome> endedOnItsOwn() {
        QProcess& p = m_program->process();
        const QByteArray reason = m_program->errors().trimmed();
        if (sanitizerReported())
            return abnormal("a sanitizer reported a fault: it " + howItEnded());
        if (p.exitStatus() == QProcess::NormalExit && p.exitCode() != 0 && !reason.isEmpty())
            return Outcome{Outcome::EndedWithReason, reason.toStdString()};
        return abnormal("on its own it " + howItEnded());
    }

    // A report of the sanitizers (the sanitizer build) is no reason to end, whatever the
    // status it ends with.
    bool sanitizerReported() {
        const QByteArray& errors = m_program->errors();
        return errors.contains("ERROR: AddressSanitizer") ||
               errors.contains("ERROR: LeakSanitizer") || errors.contains("runtime error:");
    }

    std::string howItEnded() {
        QProcess& p = m_program->process();
        std::string how;
        if (p.exitStatus() == QProcess::CrashExit) {
            how = "was ended by signal " + std::to_string(p.exitCode()) + " (" +
                  ::strsignal(p.exitCode()) +
                  "); core: " + core_dumps::whereIs(m_program->pid(), m_working).toStdString();
        } else {
            how = "ended with status " + std::to_string(p.exitCode());
        }
        const QByteArray errors = m_program->errors();
        how += errors.trimmed().isEmpty() ? ", nothing on standard error"
                                          : ", writing on standard error:\n" + errors.toStdString();
        return how;
    }

    Outcome abnormal(const std::string& what) {
        return {Outcome::Abnormal,
                "start " + std::to_string(m_number) + " (" + describe(m_scenario) + ", display " +
                    m_displayName.toStdString() + ", pid " +
                    std::to_string(m_program ? m_program->pid() : 0) + "): " + what +
                    "\n  its folders are kept in " + m_folder.toStdString()};
    }

    int m_number;
    Scenario m_scenario;
    QString m_folder, m_working, m_displayName;
    int m_earlyEndMs;
    SettingsRewriter& m_rewriter;
    State m_state = State::WaitingForTheDisplay;
    int m_displaysReplaced = 0;
    std::unique_ptr<PrivateDisplay> m_display = newDisplay();
    std::unique_ptr<XclipCopy> m_clipboard;
    std::unique_ptr<ProgramRun> m_program;
    QElapsedTimer m_sinceCreated, m_sinceStart, m_sinceLook, m_sinceEnd;
};

TEST(StartupStress, EveryStartShowsTheWindowOrEndsWithAReason) {
    const int starts = countFromEnvironment("CAPTORIX_STARTS", kStarts);
    std::mt19937_64 random(seed("start-up stress"));
    std::vector<Scenario> order;
    const std::vector<Scenario> all = everyScenario();
    while (int(order.size()) < starts)
        order.insert(order.end(), all.begin(), all.end());
    order.resize(size_t(starts));
    std::shuffle(order.begin(), order.end(), random);
    std::uniform_int_distribution<int> earlyEnd(0, kEarlyEndWithinMs);

    // In the build folder, where the executable can be linked rather than copied; a start
    // that went wrong leaves its folders (and core) there.
    QDir().mkpath(QStringLiteral(CAPTORIX_KEEP_DIR));
    QTemporaryDir root(QStringLiteral(CAPTORIX_KEEP_DIR "/startup-stress-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    SettingsRewriter rewriter;

    std::map<Outcome::Kind, int> counts;
    std::map<std::string, int> reasons;
    int displaysReplaced = 0;
    std::vector<std::string> abnormal;
    std::vector<std::unique_ptr<OneStart>> running;
    int next = 0;
    QElapsedTimer total;
    total.start();
    while (next < starts || !running.empty()) {
        while (int(running.size()) < kAtOnce && next < starts) {
            running.push_back(std::make_unique<OneStart>(next, order[size_t(next)], root.path(),
                                                         earlyEnd(random), rewriter));
            ++next;
        }
        for (auto it = running.begin(); it != running.end();) {
            const std::optional<Outcome> outcome = (*it)->step();
            if (!outcome) {
                ++it;
                continue;
            }
            ++counts[outcome->kind];
            displaysReplaced += (*it)->displaysReplaced();
            if (outcome->kind == Outcome::EndedWithReason)
                ++reasons[outcome->what];
            const bool keep = outcome->kind == Outcome::Abnormal;
            if (keep)
                abnormal.push_back(outcome->what);
            const QString folder = (*it)->folder();
            it = running.erase(it);
            if (!keep)
                QDir(folder).removeRecursively();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    std::cout << starts << " starts in " << total.elapsed() / 1000 << " s, " << kAtOnce
              << " at once: " << counts[Outcome::Shown]
              << " showed the window and ended on SIGTERM, " << counts[Outcome::EndedEarlyAsAsked]
              << " ended by SIGTERM during the start, " << counts[Outcome::EndedWithItsXServer]
              << " ended with their X server, " << counts[Outcome::EndedWithReason]
              << " ended giving a reason, " << counts[Outcome::Abnormal] << " abnormal; "
              << displaysReplaced << " displays found unusable and replaced" << std::endl;
    for (const auto& [reason, count] : reasons)
        std::cout << "  " << count << "x: " << reason << std::endl;
    if (!abnormal.empty())
        root.setAutoRemove(false);
    for (const std::string& what : abnormal)
        ADD_FAILURE() << what;
}

// A stand-in display before a real X server, which lets the program's own look at the
// display through and then goes away from under Qt's connection, at one of two moments:
// - BeforeQtConnects: it listens no more, so Qt's connection finds nobody, as when the server
//   ends between the two;
// - AfterTheSetup: Qt's connection gets through until the server's setup and `cutPast` bytes
//   more of its answers have reached it, and is then hung up, while the socket still takes
//   connections (nobody answers them), as when a server ends in the middle of Qt's start
//   and its socket outlives it for a moment.
class StandInDisplay final {
public:
    enum class Goes { BeforeQtConnects, AfterTheSetup };

    StandInDisplay(const QString& realDisplay, Goes goes, int cutPast = 0)
        : m_goes(goes), m_cutPast(cutPast) {
        const QString real = QStringLiteral("/tmp/.X11-unix/X") + realDisplay.mid(1);
        // A number no X server uses here, high above those servers pick for themselves.
        for (int number = 700 + ::getpid() % 100; number < 1000 && m_listener < 0; ++number) {
            const QString path = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
            if (QFileInfo::exists(path) ||
                QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
                continue;
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_un address = addressOf(path);
            if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                ::listen(fd, 4) == 0) {
                m_listener = fd;
                m_path = path;
                m_name = QStringLiteral(":%1").arg(number);
            } else {
                ::close(fd);
            }
        }
        if (m_listener >= 0)
            m_thread = std::thread([this, real] { serveOne(real); });
    }
    ~StandInDisplay() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0) {
            ::close(m_listener);
            ::unlink(QFile::encodeName(m_path).constData());
        }
    }
    StandInDisplay(const StandInDisplay&) = delete;
    StandInDisplay& operator=(const StandInDisplay&) = delete;

    // ":N", empty when no socket could be made.
    QString name() const { return m_name; }
    // Whether the program's own look got through.
    bool servedOne() const { return m_served; }
    // Whether Qt's connection was hung up after the setup (AfterTheSetup).
    bool cutAfterTheSetup() const { return m_cut; }

private:
    static sockaddr_un addressOf(const QString& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray bytes = QFile::encodeName(path);
        std::memcpy(address.sun_path, bytes.constData(),
                    std::min<size_t>(size_t(bytes.size()), sizeof address.sun_path - 1));
        return address;
    }
    bool waitReadable(int fd) {
        pollfd p{fd, POLLIN, 0};
        while (!m_stop)
            if (::poll(&p, 1, 100) > 0)
                return true;
        return false;
    }
    int connectTo(const QString& real) {
        const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un address = addressOf(real);
        if (::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(server);
            return -1;
        }
        return server;
    }
    int acceptOne() {
        if (!waitReadable(m_listener))
            return -1;
        return ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    }
    void stopListening() {
        ::close(m_listener);
        ::unlink(QFile::encodeName(m_path).constData());
        m_listener = -1;
    }
    // Both ways until one side closes, or, with `setupOnly`, until the server's setup (its
    // first answer, 8 bytes and as many 4-byte units more as they say) and m_cutPast bytes
    // more have reached the client.
    // False when it stopped for the end of the stand-in.
    bool relay(int client, int server, bool setupOnly) {
        pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        char buffer[65536];
        QByteArray setup;
        while (!m_stop) {
            if (::poll(ends, 2, 100) <= 0)
                continue;
            for (int i = 0; i < 2; ++i) {
                if (!(ends[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t n = ::read(ends[i].fd, buffer, sizeof buffer);
                if (n <= 0 || ::write(ends[1 - i].fd, buffer, size_t(n)) != n)
                    return true;
                if (setupOnly && i == 1) {
                    setup.append(buffer, n);
                    if (setup.size() >= 8 &&
                        setup.size() >=
                            8 + 4 * (quint8(setup[6]) | quint8(setup[7]) << 8) + m_cutPast)
                        return true;
                }
            }
        }
        return false;
    }
    void serveOne(const QString& real) {
        const int client = acceptOne();
        if (m_goes == Goes::BeforeQtConnects && m_listener >= 0)
            stopListening(); // the next connection is refused
        const int server = client < 0 ? -1 : connectTo(real);
        if (server >= 0) {
            m_served = true;
            relay(client, server, false);
        }
        ::close(client);
        ::close(server);
        if (m_goes != Goes::AfterTheSetup || server < 0)
            return;
        // Qt's connection: the setup, then nothing; the socket still takes connections.
        const int qt = acceptOne();
        const int second = qt < 0 ? -1 : connectTo(real);
        if (second >= 0 && relay(qt, second, true))
            m_cut = true;
        ::close(second);
        ::close(qt);
    }

    int m_listener = -1;
    QString m_path, m_name;
    std::atomic<bool> m_stop{false};
    Goes m_goes;
    int m_cutPast;
    std::atomic<bool> m_served{false};
    std::atomic<bool> m_cut{false};
    std::thread m_thread;
};

// The display gone between the program's own look at it and Qt's connection, and gone in the
// middle of Qt's connection (the crash a stress run found: Qt's xcb code read replies that
// never came, while the dying server's socket still took connections), each made to happen
// every time: the start ends with the reason, never with a signal.
TEST(StartupStress, ADisplayThatGoesWhileQtOpensItEndsTheStartWithAReason) {
    PrivateDisplay real;
    ASSERT_TRUE(runUntil([&] { return real.ready() || real.failed(); }, 20000) && real.ready())
        << real.log().toStdString();
    // Cut at several places of Qt's start: its first requests, its extension queries, later.
    const struct {
        StandInDisplay::Goes goes;
        int cutPast;
        const char* name;
    } cases[] = {
        {StandInDisplay::Goes::BeforeQtConnects, 0, "gone before Qt connects"},
        {StandInDisplay::Goes::AfterTheSetup, 0, "hung up right after the setup"},
        {StandInDisplay::Goes::AfterTheSetup, 256, "hung up 256 bytes after the setup"},
        {StandInDisplay::Goes::AfterTheSetup, 2048, "hung up 2048 bytes after the setup"},
    };
    for (const auto& c : cases) {
        const bool afterSetup = c.goes == StandInDisplay::Goes::AfterTheSetup;
        SCOPED_TRACE(c.name);
        StandInDisplay display(real.name(), c.goes, c.cutPast);
        ASSERT_FALSE(display.name().isEmpty()) << "no free display number for the stand-in";

        TempDir dir, runtime;
        QDir().mkpath(QStringLiteral(CAPTORIX_KEEP_DIR));
        QTemporaryDir working(QStringLiteral(CAPTORIX_KEEP_DIR "/display-gone-XXXXXX"));
        QFile::setPermissions(runtime.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = programEnvironment(runtime.path());
        env.insert(QStringLiteral("DISPLAY"), display.name());
        ProgramRun program(dir.path(), env,
                           Launch{.workingFolder = working.path(),
                                  .output = Launch::Output::ErrorsKept,
                                  .allowCore = true});
        ASSERT_TRUE(program.process().waitForFinished(30000)) << "it neither started nor ended";
        ASSERT_TRUE(display.servedOne()) << "the program did not look at the display first";
        if (afterSetup) {
            ASSERT_TRUE(display.cutAfterTheSetup()) << "Qt's connection was not cut";
        }
        const std::string errors = program.errors().toStdString();
        working.setAutoRemove(program.process().exitStatus() == QProcess::NormalExit);
        ASSERT_EQ(program.process().exitStatus(), QProcess::NormalExit)
            << "ended by signal " << program.process().exitCode()
            << "; core: " << core_dumps::whereIs(program.pid(), working.path()).toStdString()
            << "\n"
            << errors;
        EXPECT_EQ(program.process().exitCode(), 1);
        // Qt's own reader of the connection may be the first to find it broken, and the X
        // library says so, in one of its two forms (by the error the socket gave).
        EXPECT_TRUE(errors.find("captorix: cannot start") != std::string::npos ||
                    (afterSetup && (errors.find("X connection to") != std::string::npos ||
                                    errors.find("XIO:  fatal IO error") != std::string::npos)))
            << errors;
    }
}

} // namespace
