// The captorix executable, copied into a folder of its own, as the system sees it: the
// sockets it holds, where its instance lock lives and who may read it, how it takes a
// file-size limit imposed on it from outside, and a spooler that accepts a connection and
// never answers.
#include "tests/kit/ProgramRun.h"
#include "tests/kit/ProgramWindows.h"
#include "tests/kit/Xclip.h"
#include "tests/reliability/Reliability.h"
#include "tests/support/TempDir.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace {

using namespace reliability;

QByteArray png(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(10, 120, 200));
    return encoded(image);
}

// ---- sockets ---------------------------------------------------------------------------

// Reads a symbolic link of /proc as it is (Qt makes absolute paths of them).
QByteArray readLink(const QByteArray& path) {
    char buffer[256];
    const ssize_t n = ::readlink(path.constData(), buffer, sizeof buffer);
    return n > 0 ? QByteArray(buffer, n) : QByteArray();
}

// The inodes of the sockets a process holds open.
std::set<QByteArray> socketInodes(pid_t pid) {
    std::set<QByteArray> inodes;
    const QByteArray folder = "/proc/" + QByteArray::number(pid) + "/fd";
    for (const QString& fd :
         QDir(QString::fromLatin1(folder)).entryList(QDir::System | QDir::Files)) {
        const QByteArray link = readLink(folder + "/" + fd.toLatin1());
        if (link.startsWith("socket:["))
            inodes.insert(link.mid(8, link.size() - 9));
    }
    return inodes;
}

// The inodes listed in one of the kernel's socket tables (/proc/net/tcp and the like).
std::set<QByteArray> inodesIn(const char* table, int column) {
    std::set<QByteArray> inodes;
    const QList<QByteArray> lines = TempDir::readAll(QString::fromLatin1(table)).split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() > column)
            inodes.insert(fields[column]);
    }
    return inodes;
}

struct UnixSocket {
    QByteArray path; // bound name, "" for none
    bool listening = false;
};

// The Unix sockets of the system by inode, from /proc/net/unix.
std::map<QByteArray, UnixSocket> unixSockets() {
    std::map<QByteArray, UnixSocket> sockets;
    const QList<QByteArray> lines = TempDir::readAll(QStringLiteral("/proc/net/unix")).split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> f = lines[i].simplified().split(' ');
        if (f.size() < 7)
            continue;
        // Num RefCount Protocol Flags Type St Inode [Path]
        const bool accepting = (f[3].toUInt(nullptr, 16) & 0x10000) != 0;
        sockets[f[6]] = {f.size() > 7 ? f[7] : QByteArray(), accepting};
    }
    return sockets;
}

// The inode of the other end of each connected Unix socket, as ss reports it.
std::map<QByteArray, QByteArray> unixPeers() {
    std::map<QByteArray, QByteArray> peers;
    QProcess ss;
    ss.start(QStringLiteral("ss"), {QStringLiteral("-xan")});
    ss.waitForFinished(10000);
    for (const QByteArray& line : ss.readAllStandardOutput().split('\n')) {
        // Netid State Recv-Q Send-Q Local-Address Port Peer-Address Port
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() >= 8 && f[0].startsWith("u_"))
            peers[f[5]] = f[7];
    }
    return peers;
}

// Describes every socket of the process that is not a connection to the X server, the print
// spooler or the desktop's message bus (which Qt joins on a desktop that has one, for
// accessibility); empty when there is none.
QStringList foreignSockets(pid_t pid) {
    QStringList foreign;
    const std::set<QByteArray> mine = socketInodes(pid);
    for (const char* table :
         {"/proc/net/tcp", "/proc/net/tcp6", "/proc/net/udp", "/proc/net/udp6", "/proc/net/raw",
          "/proc/net/raw6", "/proc/net/udplite", "/proc/net/udplite6"}) {
        const std::set<QByteArray> listed = inodesIn(table, 9);
        for (const QByteArray& inode : mine)
            if (listed.count(inode))
                foreign << QStringLiteral("%1 socket %2")
                               .arg(QString::fromLatin1(table), QString::fromLatin1(inode));
    }
    const std::map<QByteArray, UnixSocket> all = unixSockets();
    const std::map<QByteArray, QByteArray> peers = unixPeers();
    static const QRegularExpression allowed(
        QStringLiteral("(/tmp/\\.X11-unix/X\\d+|/cups/cups\\.sock|/cups\\.sock|/bus|/dbus-\\w+|"
                       "/system_bus_socket)$"));
    for (const QByteArray& inode : mine) {
        const auto found = all.find(inode);
        if (found == all.end()) {
            if (foreign.filter(QString::fromLatin1(inode)).isEmpty())
                foreign
                    << QStringLiteral("socket %1 of another kind").arg(QString::fromLatin1(inode));
            continue;
        }
        if (found->second.listening) {
            foreign << QStringLiteral("listening Unix socket %1 %2")
                           .arg(QString::fromLatin1(inode),
                                QString::fromLatin1(found->second.path));
            continue;
        }
        const auto peer = peers.find(inode);
        const QByteArray peerPath = peer == peers.end()       ? QByteArray()
                                    : all.count(peer->second) ? all.at(peer->second).path
                                                              : QByteArray();
        if (!allowed.match(QString::fromLatin1(peerPath)).hasMatch())
            foreign << QStringLiteral("Unix socket %1 connected to \"%2\"")
                           .arg(QString::fromLatin1(inode), QString::fromLatin1(peerPath));
    }
    return foreign;
}

// Whether `ss` (iproute2), which tells the other end of a Unix socket, can be run.
bool socketStatisticsAvailable() {
    QProcess ss;
    ss.start(QStringLiteral("ss"), {QStringLiteral("-V")});
    return ss.waitForFinished(10000) && ss.exitStatus() == QProcess::NormalExit &&
           ss.exitCode() == 0;
}

// Waits until the test command's print queue, if there is one, has no job left: a page of
// this test must not come out while a later test counts its own pages.
void waitForThePrintQueue() {
    const QString queue = qEnvironmentVariable("CAPTORIX_TEST_PRINTER");
    if (queue.isEmpty())
        return;
    runUntil(
        [&] {
            QProcess lpstat;
            lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-o"), queue});
            return lpstat.waitForFinished(30000) && lpstat.exitCode() == 0 &&
                   lpstat.readAllStandardOutput().trimmed().isEmpty();
        },
        90000);
}

TEST(ExecutableIsolation, HoldsNoNetworkSocketAndListensOnNothing) {
    if (!socketStatisticsAvailable())
        GTEST_SKIP() << "needs ss (iproute2) to tell where the program's Unix sockets lead";
    TempDir dir;
    TempDir runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ProgramRun program(dir.path(), programEnvironment(runtime.path()));
    ASSERT_TRUE(program.started());
    EXPECT_EQ(foreignSockets(program.pid()), QStringList()) << "after the start";

    // A text and a picture (printed, the option at start) go through every part it has.
    {
        XclipCopy text("a text");
        ASSERT_TRUE(text.waitReleased(15000));
    }
    {
        XclipCopy picture(png(64, 48), QStringLiteral("image/png"));
        if (!qEnvironmentVariableIsEmpty("CAPTORIX_TEST_PRINTER")) {
            ASSERT_TRUE(picture.waitReleased(15000));
        } else {
            // Without the test command's print queue the picture cannot be printed and stays
            // on the clipboard: the next copy, captured, shows that its turn is over.
            XclipCopy after("after the picture");
            ASSERT_TRUE(after.waitReleased(15000));
        }
    }
    runFor(1000);
    ASSERT_TRUE(program.running());
    EXPECT_FALSE(socketInodes(program.pid()).empty()) << "not even the X connection was seen";
    EXPECT_EQ(foreignSockets(program.pid()), QStringList()) << "after capturing";
    waitForThePrintQueue();
}

// ---- the instance lock ------------------------------------------------------------------

struct LockCase {
    const char* name;
    // Prepares the surroundings under `root`: returns the runtime folder to name in
    // XDG_RUNTIME_DIR ("" for none) and sets TMPDIR's folder, or gives a reason to skip.
    std::function<std::optional<std::string>(const QString& root, QString& runtime, QString& tmp)>
        prepare;
};

// A folder open to everybody, as /tmp is.
QString sharedFolder(const QString& root, const QString& name) {
    const QString path = root + QLatin1Char('/') + name;
    QDir().mkpath(path);
    ::chmod(QFile::encodeName(path).constData(), 01777);
    return path;
}

std::optional<std::string> giveAway(const QString& path) {
    if (::geteuid() != 0)
        return std::string("needs root to give a folder to another user");
    if (::chown(QFile::encodeName(path).constData(), 65534, 65534) != 0)
        return "cannot give " + path.toStdString() + " to another user";
    return std::nullopt;
}

void PrintTo(const LockCase& c, std::ostream* os) {
    *os << c.name;
}

const LockCase kLockCases[] = {
    {"PrivateRuntimeFolder",
     [](const QString& root, QString& runtime, QString& tmp) -> std::optional<std::string> {
         runtime = root + QStringLiteral("/runtime");
         QDir().mkpath(runtime);
         ::chmod(QFile::encodeName(runtime).constData(), 0700);
         tmp = sharedFolder(root, QStringLiteral("tmp"));
         return std::nullopt;
     }},
    {"RuntimeFolderOpenToAll",
     [](const QString& root, QString& runtime, QString& tmp) -> std::optional<std::string> {
         runtime = sharedFolder(root, QStringLiteral("runtime"));
         tmp = sharedFolder(root, QStringLiteral("tmp"));
         return std::nullopt;
     }},
    {"RuntimeFolderOfAnotherUser",
     [](const QString& root, QString& runtime, QString& tmp) -> std::optional<std::string> {
         runtime = root + QStringLiteral("/runtime");
         QDir().mkpath(runtime);
         ::chmod(QFile::encodeName(runtime).constData(), 0700);
         tmp = sharedFolder(root, QStringLiteral("tmp"));
         return giveAway(runtime);
     }},
    {"NoRuntimeFolder",
     [](const QString& root, QString& runtime, QString& tmp) -> std::optional<std::string> {
         runtime.clear();
         tmp = sharedFolder(root, QStringLiteral("tmp"));
         return std::nullopt;
     }},
    // Qt's own fallback (runtime-USER in the temporary folder) taken by somebody else first.
    {"NoRuntimeFolderAndTheFallbackTakenByAnotherUser",
     [](const QString& root, QString& runtime, QString& tmp) -> std::optional<std::string> {
         runtime.clear();
         tmp = sharedFolder(root, QStringLiteral("tmp"));
         const QString taken =
             sharedFolder(tmp, QStringLiteral("runtime-") +
                                   qEnvironmentVariable("USER", QStringLiteral("root")));
         ::chmod(QFile::encodeName(taken).constData(), 0777);
         return giveAway(taken);
     }},
    // The user's own folder in the temporary folder made by somebody else first: the lock
    // goes to the private runtime folder instead.
    {"OwnTemporaryFolderTakenByAnotherUser",
     [](const QString& root, QString& runtime, QString& tmp) -> std::optional<std::string> {
         runtime = root + QStringLiteral("/runtime");
         QDir().mkpath(runtime);
         ::chmod(QFile::encodeName(runtime).constData(), 0700);
         tmp = sharedFolder(root, QStringLiteral("tmp"));
         const QString taken =
             sharedFolder(tmp, QStringLiteral("captorix-") + QString::number(::geteuid()));
         ::chmod(QFile::encodeName(taken).constData(), 0777);
         return giveAway(taken);
     }},
};

QStringList filesNamed(const QString& root, const QString& name) {
    QStringList found;
    QDirIterator it(root, {name}, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

class ExecutableIsolationInstanceLock : public ::testing::TestWithParam<LockCase> {};

TEST_P(ExecutableIsolationInstanceLock, LivesInAFolderOfTheUserAloneAndOnlyTheOwnerMayReadIt) {
    TempDir dir;   // the program's folder
    TempDir world; // runtime and temporary folders
    QString runtime, tmp;
    if (const auto why = GetParam().prepare(world.path(), runtime, tmp))
        GTEST_SKIP() << *why;
    QProcessEnvironment env = programEnvironment(runtime);
    env.insert(QStringLiteral("TMPDIR"), tmp);

    ProgramRun first(dir.path(), env);
    ASSERT_TRUE(first.started());
    const QStringList locks = filesNamed(world.path(), QStringLiteral("captorix.lock"));
    ASSERT_EQ(locks.size(), 1) << "no lock, or more than one";
    const QString lock = locks[0];
    const QString folder = QFileInfo(lock).path();
    SCOPED_TRACE(lock.toStdString());

    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << "the lock's folder is not a folder of its own";
    EXPECT_EQ(st.st_uid, ::geteuid()) << "the lock's folder belongs to somebody else";
    EXPECT_EQ(st.st_mode & 077, 0u)
        << "others may enter the lock's folder: mode " << std::oct << (st.st_mode & 07777);
    ASSERT_EQ(::lstat(QFile::encodeName(lock).constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & 077, 0u)
        << "others may read the lock: mode " << std::oct << (st.st_mode & 07777);

    // It does its work: a second start with the same surroundings ends at once.
    ProgramRun second(dir.path(), env);
    ASSERT_TRUE(second.process().waitForFinished(15000));
    EXPECT_EQ(second.process().exitCode(), 0);
    EXPECT_TRUE(first.running());
}

INSTANTIATE_TEST_SUITE_P(Isolation, ExecutableIsolationInstanceLock,
                         ::testing::ValuesIn(kLockCases),
                         [](const ::testing::TestParamInfo<LockCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- limits from outside ---------------------------------------------------------------

// A limit on the size of the files it writes, set on the running program as `ulimit -f`
// or a quota would: an append beyond it is a failed write like any other, answered with the
// question, not the end of the program with part of the capture in the file.
TEST(ExecutableIsolationUnderLimits, AFileSizeLimitLeadsToTheQuestionWithTheFileAsItWas) {
    TempDir dir;
    TempDir runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ProgramRun program(dir.path(), programEnvironment(runtime.path()));
    ASSERT_TRUE(program.started());
    const QString textFile = dir.file(QStringLiteral("screen.TXT"));
    {
        XclipCopy first("before the limit");
        ASSERT_TRUE(first.waitReleased(15000));
    }
    ASSERT_EQ(TempDir::readAll(textFile), QByteArray("before the limit\r\n"));
    const QStringList titlesBefore = shownWindowTitles(program.pid());
    ASSERT_EQ(titlesBefore, QStringList{QStringLiteral("CAPTORIX")});

    rlimit limit{rlim_t(QFileInfo(textFile).size() + 100), RLIM_INFINITY};
    ASSERT_EQ(::prlimit(program.pid(), RLIMIT_FSIZE, &limit, nullptr), 0);
    XclipCopy large(QByteArray(1 << 20, 'L'));
    ASSERT_TRUE(large.waitOwned());
    // The question is a second window titled as the main window is.
    EXPECT_TRUE(runUntil(
        [&] { return shownWindowTitles(program.pid()).count(QStringLiteral("CAPTORIX")) == 2; },
        10000))
        << "no question was put: " << shownWindowTitles(program.pid()).join(", ").toStdString();

    EXPECT_TRUE(program.running())
        << "the program ended (exit status " << program.process().exitStatus() << ")";
    EXPECT_EQ(TempDir::readAll(textFile), QByteArray("before the limit\r\n"));
    EXPECT_FALSE(large.released()) << "the text was taken without being written";
}

// ---- a spooler that never answers --------------------------------------------------------

// Accepts connections on a Unix socket and never answers any of them.
class DeafSpooler {
public:
    explicit DeafSpooler(const QString& path) {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(address.sun_path, name.constData(),
                    std::min<size_t>(name.size(), sizeof address.sun_path - 1));
        m_listening = ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                      ::listen(m_fd, 64) == 0;
    }
    ~DeafSpooler() { ::close(m_fd); }
    bool listening() const { return m_listening; }

private:
    int m_fd = -1;
    bool m_listening = false;
};

// Printing is the option at start, so each picture goes to the spooler; one that has
// hung must not keep the program from capturing. Asking it whether a page can be printed
// gives up after the printer's patience: the picture is not printed and stays on the
// clipboard, and texts copied meanwhile are captured once the question has been given up.
TEST(ExecutableIsolationUnderLimits, AHungSpoolerDoesNotStopTheCaptures) {
    TempDir dir;
    TempDir runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    DeafSpooler spooler(runtime.file(QStringLiteral("cups.sock")));
    ASSERT_TRUE(spooler.listening());
    QProcessEnvironment env = programEnvironment(runtime.path());
    env.insert(QStringLiteral("CUPS_SERVER"), runtime.file(QStringLiteral("cups.sock")));
    env.remove(QStringLiteral("LPDEST"));
    env.remove(QStringLiteral("PRINTER"));
    ProgramRun program(dir.path(), env);
    ASSERT_TRUE(program.started());
    {
        XclipCopy picture(png(64, 48), QStringLiteral("image/png"));
        ASSERT_TRUE(picture.waitOwned());
        EXPECT_FALSE(picture.waitReleased(2000)) << "a picture not printed was taken";
    }
    // The patience (5 s), and some.
    XclipCopy text("copied while the spooler hangs");
    EXPECT_TRUE(text.waitReleased(15000)) << "the program stopped capturing";
    {
        // A print while the first question still hangs is given up at once.
        XclipCopy picture(png(32, 32), QStringLiteral("image/png"));
        ASSERT_TRUE(picture.waitOwned());
        EXPECT_FALSE(picture.waitReleased(2000)) << "a picture not printed was taken";
    }
    XclipCopy later("and later");
    EXPECT_TRUE(later.waitReleased(15000)) << "the program stopped capturing";
    EXPECT_EQ(TempDir::readAll(dir.file(QStringLiteral("screen.TXT"))),
              QByteArray("copied while the spooler hangs\r\nand later\r\n"));
    EXPECT_TRUE(program.running());
}

} // namespace
