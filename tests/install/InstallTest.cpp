// The program as `cmake --install` leaves it under a prefix of the test's choosing, looked at
// with the desktop's own tools, and its command line answered by the installed executable.
// With CAPTORIX_INSTALLED_ROOT set, the same tests look at the files of the Debian package
// unpacked into that folder (tests/install/check-package) instead: a system whose /usr is
// ROOT/usr, with nothing installed by the test.
#include "tests/kit/ProgramRun.h"
#include "tests/kit/Xclip.h"
#include "tests/support/EventLoop.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

struct Outcome {
    int exitCode = -1;
    QByteArray out, err;
};

Outcome run(const QString& program, const QStringList& args,
            const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    Outcome r;
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) {
        p.kill();
        p.waitForFinished();
        r.err = "did not finish: " + program.toUtf8();
        return r;
    }
    r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// The program named by an Exec value: the first word, unquoted, as the desktop reads it.
std::optional<QString> execProgram(const QString& value) {
    // The value is a string first: \\ stands for one backslash.
    QString line;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == QLatin1Char('\\') && i + 1 < value.size() && value[i + 1] == '\\')
            ++i;
        line += value[i];
    }
    if (!line.startsWith(QLatin1Char('"')))
        return line.section(QLatin1Char(' '), 0, 0).replace(QStringLiteral("%%"), "%");
    QString word;
    for (qsizetype i = 1; i < line.size(); ++i) {
        if (line[i] == QLatin1Char('"'))
            return word.replace(QStringLiteral("%%"), "%");
        if (line[i] == QLatin1Char('\\') && i + 1 < line.size())
            ++i;
        word += line[i];
    }
    return std::nullopt; // an unterminated quote
}

class Install : public ::testing::Test {
protected:
    // One install for all the tests: into a prefix with a blank and a dollar sign in its
    // name, which the desktop entry has to quote; or the package's files under
    // CAPTORIX_INSTALLED_ROOT, installed for /usr.
    static void SetUpTestSuite() {
        s_system = qEnvironmentVariable("CAPTORIX_INSTALLED_ROOT");
        if (!s_system.isEmpty()) {
            s_prefix = QStringLiteral("/usr");
            s_installed = QFileInfo(program()).isExecutable();
            if (!s_installed)
                std::fprintf(stderr, "no executable %s\n", qPrintable(program()));
            return;
        }
        s_root = std::make_unique<TempDir>();
        s_prefix = s_root->file(QStringLiteral("my apps $1"));
        const Outcome install =
            run(QStringLiteral(CMAKE_COMMAND),
                {QStringLiteral("--install"), QStringLiteral(CAPTORIX_BUILD_DIR),
                 QStringLiteral("--prefix"), s_prefix});
        s_installed = install.exitCode == 0;
        if (!s_installed)
            std::fprintf(stderr, "%s%s", install.out.constData(), install.err.constData());
    }
    static void TearDownTestSuite() { s_root.reset(); }
    void SetUp() override { ASSERT_TRUE(s_installed) << "cmake --install failed"; }

    // Where the file of the install is now; onSystem() names it as the installed system
    // does (the same but for an unpacked package).
    static QString installed(const QString& name) { return s_system + onSystem(name); }
    static QString onSystem(const QString& name) { return s_prefix + QLatin1Char('/') + name; }
    static bool packaged() { return !s_system.isEmpty(); }
    static QString program() { return installed(QStringLiteral("bin/captorix")); }

    static QString entryValue(const QString& key) {
        QFile file(installed(QStringLiteral("share/applications/captorix.desktop")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QString prefix = key + QLatin1Char('=');
        for (const QByteArray& line : file.readAll().split('\n'))
            if (const QString text = QString::fromUtf8(line); text.startsWith(prefix))
                return text.mid(prefix.size());
        return {};
    }

    static inline std::unique_ptr<TempDir> s_root;
    static inline QString s_system; // the unpacked package's root, or empty
    static inline QString s_prefix;
    static inline bool s_installed = false;
};

TEST_F(Install, DesktopEntryStartsTheProgramInstalledUnderThePrefix) {
    const QString entry = installed(QStringLiteral("share/applications/captorix.desktop"));
    const Outcome validate = run(QStringLiteral("desktop-file-validate"), {entry});
    EXPECT_EQ(validate.exitCode, 0) << validate.out.constData() << validate.err.constData();
    EXPECT_TRUE(validate.out.isEmpty()) << validate.out.constData();

    const std::optional<QString> exec = execProgram(entryValue(QStringLiteral("Exec")));
    ASSERT_TRUE(exec) << qPrintable(entryValue(QStringLiteral("Exec")));
    const QString onSystemProgram = onSystem(QStringLiteral("bin/captorix"));
    EXPECT_EQ(*exec, onSystemProgram);
    EXPECT_EQ(entryValue(QStringLiteral("TryExec")), onSystemProgram);
    EXPECT_TRUE(QFileInfo(s_system + *exec).isExecutable());
    EXPECT_EQ(run(s_system + *exec, {QStringLiteral("--version")}).out, "CAPTORIX Ver. 6.20\n");
    EXPECT_EQ(entryValue(QStringLiteral("Categories")), "Qt;Utility;");
    // /usr/share is where the desktop looks for icons: there the entry names the icon; this
    // test's prefix is not, so there the entry names the icon file.
    EXPECT_EQ(entryValue(QStringLiteral("Icon")),
              packaged()
                  ? QStringLiteral("captorix")
                  : installed(QStringLiteral("share/icons/hicolor/scalable/apps/captorix.svg")));
}

TEST_F(Install, MetainfoManPageIconsAndHelpFileAreWhereTheDesktopLooks) {
    const QString metainfo =
        installed(QStringLiteral("share/metainfo/org.captorix.captorix.metainfo.xml"));
    const Outcome validate =
        run(QStringLiteral("appstreamcli"),
            {QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo});
    EXPECT_EQ(validate.exitCode, 0) << validate.out.constData() << validate.err.constData();
    // Its licence, and the release the program says it is.
    QFile metainfoFile(metainfo);
    ASSERT_TRUE(metainfoFile.open(QIODevice::ReadOnly));
    const QByteArray meta = metainfoFile.readAll();
    EXPECT_TRUE(meta.contains("<project_license>GPL-3.0-or-later</project_license>"));
    const QByteArray version = run(program(), {QStringLiteral("--version")}).out.trimmed();
    EXPECT_TRUE(
        meta.contains("<release version=\"" + version.mid(version.lastIndexOf(' ') + 1) + "\""))
        << version.constData();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // The package has it compressed, as Debian does.
    const QString manPage = installed(packaged() ? QStringLiteral("share/man/man1/captorix.1.gz")
                                                 : QStringLiteral("share/man/man1/captorix.1"));
    const Outcome man = run(QStringLiteral("man"),
                            {QStringLiteral("--warnings"), QStringLiteral("-l"), manPage}, env);
    EXPECT_EQ(man.exitCode, 0) << man.err.constData();
    EXPECT_TRUE(man.err.isEmpty()) << man.err.constData();
    EXPECT_TRUE(man.out.contains("SYNOPSIS\n       captorix [--help | --version]"))
        << man.out.constData();

    for (int size : {16, 32, 48, 64, 128, 256})
        EXPECT_TRUE(QFileInfo::exists(
            installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/captorix.png").arg(size))))
            << size;
    QFile svg(installed(QStringLiteral("share/icons/hicolor/scalable/apps/captorix.svg")));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&svg);
    ASSERT_TRUE(xml.readNextStartElement());
    EXPECT_EQ(xml.name(), QLatin1String("svg"));
    while (!xml.atEnd())
        xml.readNext();
    EXPECT_FALSE(xml.hasError()) << qPrintable(xml.errorString());

    EXPECT_TRUE(QFileInfo::exists(installed(QStringLiteral("share/captorix/CPTX3162.hlp"))));
    EXPECT_FALSE(QFileInfo::exists(installed(QStringLiteral("bin/CPTX3162.hlp"))));
}

// The environment of a run with a temporary folder of its own, where the per-user instance
// lock lives.
QProcessEnvironment environment(const TempDir& own, bool withDisplay) {
    QProcessEnvironment env = programEnvironment(own.path());
    if (!withDisplay) {
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    }
    return env;
}

struct CommandLineCase {
    QStringList args;
    int exitCode;
    QByteArray out;    // the whole output
    QByteArray errHas; // part of the one line of error
};

const CommandLineCase commandLineCases[] = {
    {{"--version"}, 0, "CAPTORIX Ver. 6.20\n", {}},
    {{"-V"}, 0, "CAPTORIX Ver. 6.20\n", {}},
    {{"--version", "--help"}, 0, {}, {}}, // help, checked below
    {{"--bogus"}, 2, {}, "unknown option '--bogus'"},
    {{"--help", "--bogus"}, 2, {}, "unknown option '--bogus'"},
    {{"file.txt"}, 2, {}, "unexpected argument 'file.txt'"},
};

bool isHelp(const QByteArray& out) {
    return out.startsWith("Usage: captorix [--help | --version]\n") && out.contains("--version");
}

TEST_F(Install, CommandLineIsAnsweredWithoutADisplay) {
    TempDir own;
    QFile::setPermissions(own.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (const QString& help : {QStringLiteral("--help"), QStringLiteral("-h")}) {
        const Outcome r = run(program(), {help}, environment(own, false));
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_TRUE(isHelp(r.out)) << r.out.constData();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
    }
    for (const CommandLineCase& c : commandLineCases) {
        const Outcome r = run(program(), c.args, environment(own, false));
        const QString name = c.args.join(QLatin1Char(' '));
        EXPECT_EQ(r.exitCode, c.exitCode) << qPrintable(name) << r.err.constData();
        if (c.exitCode == 0) {
            EXPECT_TRUE(r.out == c.out || (c.out.isEmpty() && isHelp(r.out)))
                << qPrintable(name) << r.out.constData();
            EXPECT_TRUE(r.err.isEmpty()) << qPrintable(name) << r.err.constData();
        } else {
            EXPECT_TRUE(r.out.isEmpty()) << qPrintable(name);
            EXPECT_EQ(r.err.count('\n'), 1) << qPrintable(name) << r.err.constData();
            EXPECT_TRUE(r.err.startsWith("captorix: ") && r.err.contains(c.errHas))
                << qPrintable(name) << r.err.constData();
        }
    }
    // Nothing of a run was made: no settings file, no lock.
    EXPECT_FALSE(QFileInfo::exists(installed(QStringLiteral("bin/CPTX3162.ini"))));
    EXPECT_TRUE(QDir(own.path()).isEmpty());
}

// An answer that cannot be written (standard output a full disk) is a failure, said on
// standard error.
TEST_F(Install, AnAnswerThatCannotBeWrittenFailsWithAReason) {
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    TempDir own;
    QFile::setPermissions(own.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (const QString& asked : {QStringLiteral("--help"), QStringLiteral("--version")}) {
        QProcess p;
        p.setProcessEnvironment(environment(own, false));
        p.setStandardOutputFile(QStringLiteral("/dev/full"));
        p.start(program(), {asked});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QByteArray err = p.readAllStandardError();
        EXPECT_EQ(p.exitCode(), 1) << qPrintable(asked);
        EXPECT_EQ(err, QByteArray("captorix: cannot write the answer: No space left on device\n"))
            << qPrintable(asked);
    }
}

TEST_F(Install, CommandLineLeavesTheClipboardAndARunningInstanceAlone) {
    TempDir own;
    QFile::setPermissions(own.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    {
        XclipCopy xclip("still here");
        ASSERT_TRUE(xclip.waitOwned());
        for (const QStringList& args :
             {QStringList{"--help"}, QStringList{"--version"}, QStringList{"--bogus"}})
            run(program(), args, environment(own, true));
        EXPECT_FALSE(xclip.released()) << "the clipboard was emptied";
        EXPECT_EQ(xclip::targets().isEmpty(), false);
    }

    // A running instance: the command line is answered all the same, and the instance
    // goes on capturing. Installed, it keeps its files in the user's folders, never in bin,
    // although this bin may be written.
    const QString home = own.file(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Documents")));
    QProcessEnvironment env = environment(own, true);
    env.insert(QStringLiteral("HOME"), home);
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
    ProgramRun running(installed(QStringLiteral("bin")), env);
    const QString settings = home + QStringLiteral("/.config/captorix/CPTX3162.ini");
    ASSERT_TRUE(
        runUntil([&] { return QFileInfo::exists(settings) || !running.running(); }, 15000) &&
        running.running())
        << "no settings in the user's configuration folder";
    const Outcome help = run(program(), {QStringLiteral("--help")}, env);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(isHelp(help.out)) << help.out.constData();
    {
        XclipCopy xclip("captured after --help");
        EXPECT_TRUE(xclip.waitReleased(10000));
    }
    EXPECT_EQ(TempDir::readAll(home + QStringLiteral("/Documents/screen.TXT")),
              "captured after --help\r\n");
    EXPECT_TRUE(running.running());
    EXPECT_FALSE(QFileInfo::exists(installed(QStringLiteral("bin/CPTX3162.ini"))));
    EXPECT_FALSE(QFileInfo::exists(installed(QStringLiteral("bin/screen.TXT"))));
}

} // namespace
