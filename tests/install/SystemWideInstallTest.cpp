// The executable installed system-wide: a program folder the user cannot write (owned by
// root, the program run as an ordinary user), so that the settings live in the user's
// configuration folder and the captures in the user's documents folder. With
// CAPTORIX_INSTALLED_ROOT set, the files of the Debian package unpacked there are the install
// (tests/install/check-package), all of them copied into the test's system.
#include "tests/kit/Wait.h"
#include "tests/kit/Xclip.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The ordinary user that root runs the program as.
constexpr uid_t kUser = 65534; // nobody
constexpr gid_t kGroup = 65534;

bool asRoot() {
    return ::geteuid() == 0;
}

// A folder of the user's, made by the test.
void makeUserFolder(const QString& path) {
    ASSERT_TRUE(QDir().mkpath(path)) << qPrintable(path);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0700), 0);
    if (asRoot()) {
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kUser, kGroup), 0);
    }
}

class SystemWideInstall : public ::testing::Test {
protected:
    // Under /tmp, which every user may enter, whatever temporary folder the test has.
    QTemporaryDir root{QStringLiteral("/tmp/captorix-system-XXXXXX")};
    QString bin = root.path() + QStringLiteral("/usr/bin");
    QString home = root.path() + QStringLiteral("/home");
    QString documents = home + QStringLiteral("/Documents");
    QString settings = home + QStringLiteral("/.config/captorix/CPTX3162.ini");

    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
        if (const QString package = qEnvironmentVariable("CAPTORIX_INSTALLED_ROOT");
            !package.isEmpty()) {
            ASSERT_EQ(QProcess::execute(
                          QStringLiteral("cp"),
                          {QStringLiteral("-a"), package + QStringLiteral("/."), root.path()}),
                      0);
            // cp -a carries the mode of the package's root over to the test's.
            ASSERT_EQ(::chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
            ASSERT_TRUE(QFileInfo(bin + QStringLiteral("/captorix")).isExecutable());
        } else {
            ASSERT_TRUE(QDir().mkpath(bin));
            ASSERT_TRUE(
                QFile::copy(QStringLiteral(CAPTORIX_EXE), bin + QStringLiteral("/captorix")));
        }
        makeUserFolder(home);
        makeUserFolder(documents);
        makeUserFolder(home + QStringLiteral("/tmp"));
        makeUserFolder(home + QStringLiteral("/tmp2"));
        // Without root, a program folder of the test's own that nobody may write stands in.
        ASSERT_EQ(::chmod(QFile::encodeName(bin).constData(), 0555), 0);
    }
    void TearDown() override {
        for (auto& p : m_started) {
            p->kill();
            p->waitForFinished(5000);
        }
        ::chmod(QFile::encodeName(bin).constData(), 0755);
        // The user's files are removed by root; without root they are the test's own.
        root.remove();
    }

    // Starts the installed program as the user, with a temporary folder of its own.
    QProcess& start(const QString& tmp) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                 "XDG_CACHE_HOME", "XAUTHORITY"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("TMPDIR"), home + QLatin1Char('/') + tmp);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QLatin1Char('/') + tmp);
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        const QString exe = bin + QStringLiteral("/captorix");
        if (asRoot())
            p->start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=%1").arg(kUser),
                                                 QStringLiteral("--regid=%1").arg(kGroup),
                                                 QStringLiteral("--clear-groups"), exe});
        else
            p->start(exe, {});
        EXPECT_TRUE(p->waitForStarted(5000));
        m_started.push_back(std::move(p));
        return *m_started.back();
    }

    // Copies until the text is in the file: a copy made while the program starts is
    // dismissed with the clipboard's earlier content.
    bool capture(const QByteArray& text, const QString& file) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            XclipCopy xclip(text);
            if (!xclip.waitReleased(10000))
                return false; // a question is up, or the program is gone
            if (TempDir::readAll(file).contains(text))
                return true;
        }
        return false;
    }

    QStringList programFolder() const {
        return QDir(bin).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

private:
    std::vector<std::unique_ptr<QProcess>> m_started;
};

TEST_F(SystemWideInstall, KeepsSettingsAndCapturesInTheUsersFoldersAcrossRuns) {
    QProcess& first = start(QStringLiteral("tmp"));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(settings); }, 15000))
        << "no settings in the configuration folder";
    ASSERT_EQ(first.state(), QProcess::Running);

    // The first copy goes to the documents folder, with no question.
    const QString screenTxt = documents + QStringLiteral("/screen.TXT");
    ASSERT_TRUE(capture("first capture", screenTxt));
    EXPECT_EQ(TempDir::readAll(screenTxt), "first capture\r\n");
    EXPECT_EQ(TempDir::readAll(settings),
              (documents + "/screen\r\n" + documents + "/screen.TXT\r\n").toUtf8());
    if (asRoot()) {
        EXPECT_EQ(QFileInfo(screenTxt).ownerId(), kUser);
    }

    // The lock beside the settings turns away a run whose temporary folder differs.
    QProcess& second = start(QStringLiteral("tmp2"));
    EXPECT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished(5000);

    // A choice made in one run holds in the next.
    const QString chosen = home + QStringLiteral("/notes.TXT");
    const QByteArray choices = (documents + "/screen\r\n" + chosen + "\r\n").toUtf8();
    TempDir::write(settings, choices);
    QProcess& third = start(QStringLiteral("tmp"));
    ASSERT_TRUE(capture("next run", chosen));
    EXPECT_EQ(TempDir::readAll(chosen), "next run\r\n");
    EXPECT_EQ(TempDir::readAll(screenTxt), "first capture\r\n");
    EXPECT_EQ(TempDir::readAll(settings), choices);
    EXPECT_EQ(third.state(), QProcess::Running);

    // Nothing was ever put beside the program.
    EXPECT_EQ(programFolder(), QStringList{QStringLiteral("captorix")});
}

} // namespace
