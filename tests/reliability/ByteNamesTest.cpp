// Names that are not UTF-8, as a file system may hold them: a program folder named so holds
// the program's settings, captures and help; a settings value naming such a file is used,
// and written back, byte for byte.
#include "core/ProgramPaths.h"
#include "core/Settings.h"
#include "host/HelpViewer.h"
#include "host/PathBytes.h"
#include "host/posix/PosixFiles.h"
#include "host/qt/QtHelpViewer.h"
#include "tests/kit/ProgramRun.h"
#include "tests/kit/ProgramWindows.h"
#include "tests/kit/Xclip.h"
#include "tests/reliability/Reliability.h"
#include "tests/support/TempDir.h"

#include <QTextBrowser>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

namespace {

using namespace reliability;
using host::pathFromBytes;

namespace fs = std::filesystem;

fs::path native(const QByteArray& bytes) {
    return fs::path(bytes.toStdString());
}

std::optional<QByteArray> contentOf(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QByteArray all;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        all.append(buffer, n);
    ::close(fd);
    return all;
}

void write(const QByteArray& path, const QByteArray& content) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path.constData();
    ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
    ::close(fd);
}

QList<QByteArray> names(const QByteArray& folder) {
    QList<QByteArray> found;
    if (DIR* d = ::opendir(folder.constData())) {
        while (const dirent* e = ::readdir(d))
            if (qstrcmp(e->d_name, ".") != 0 && qstrcmp(e->d_name, "..") != 0)
                found << QByteArray(e->d_name);
        ::closedir(d);
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The program copied into `folder` (any bytes) and started through a link from a folder
// Qt can name, as a link in ~/bin would start it: the program finds its own folder.
class ProgramIn {
public:
    ProgramIn(const QByteArray& folder, const QString& launchFolder, const QString& runtime)
        : m_settings(folder + "/CPTX3162.ini"),
          m_run(linkedFrom(folder, launchFolder), programEnvironment(runtime)) {}
    bool started() {
        return runUntil([&] { return ::access(m_settings.constData(), F_OK) == 0 || !running(); },
                        15000) &&
               running();
    }
    bool running() const { return m_run.running(); }

private:
    // The launch folder, with the link to the program copied into `folder` in it.
    static QString linkedFrom(const QByteArray& folder, const QString& launchFolder) {
        std::error_code error;
        fs::copy_file(CAPTORIX_EXE, native(folder + "/captorix"), error);
        const QString link = launchFolder + QStringLiteral("/captorix");
        fs::create_symlink(native(folder + "/captorix"), native(QFile::encodeName(link)), error);
        return launchFolder;
    }

    QByteArray m_settings;
    ProgramRun m_run;
};

TEST(ByteNamesProgramFolder, HoldsTheSettingsAndTheCaptures) {
    TempDir root, runtime, launch;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray folder = QFile::encodeName(root.path()) + "/p\xff\xfe";
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    ProgramIn program(folder, launch.path(), runtime.path());
    ASSERT_TRUE(program.started()) << "no settings file in the folder";

    EXPECT_EQ(contentOf(folder + "/CPTX3162.ini"),
              folder + "/screen\r\n" + folder + "/screen.TXT\r\n");
    {
        XclipCopy copy("into the folder");
        ASSERT_TRUE(copy.waitReleased(15000));
    }
    EXPECT_EQ(contentOf(folder + "/screen.TXT"), QByteArray("into the folder\r\n"));
    // Nothing went to a folder spelt otherwise.
    EXPECT_EQ(names(QFile::encodeName(root.path())), QList<QByteArray>{"p\xff\xfe"});
    EXPECT_TRUE(program.running());
}

TEST(ByteNamesProgramFolder, HoldsTheHelpFile) {
    TempDir root;
    const QByteArray folder = QFile::encodeName(root.path()) + "/p\xff\xfe";
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    const ProgramPaths paths = ProgramPaths::fromReportedFolder(pathFromBytes(folder));
    write(folder + "/CPTX3162.hlp",
          "<html><body><p>top</p><h1><a name=\"contents\">The contents</a></h1></body></html>");

    host::QtHelpViewer viewer(QStringLiteral("CAPTORIX"));
    viewer.show({paths.helpFile, host::help_command::Key, QStringLiteral("contents")});
    ASSERT_NE(viewer.browser(), nullptr);
    EXPECT_EQ(viewer.notice(), QString());
    EXPECT_TRUE(viewer.browser()->toPlainText().contains(QStringLiteral("The contents")));

    // Where it says something about the file, the name is shown as well as it can be.
    viewer.show({paths.helpFile, host::help_command::Key, QStringLiteral("no such topic")});
    const QString notice = viewer.notice();
    EXPECT_TRUE(notice.contains(QStringLiteral("p\uFFFD\uFFFD/CPTX3162.hlp")))
        << notice.toStdString();
    EXPECT_EQ(host::displayedPath(notice), notice) << "an escape is shown";

    // A link to a topic of the file stays inside it.
    Q_EMIT viewer.browser()->anchorClicked(QUrl(QStringLiteral("#contents")));
    EXPECT_EQ(viewer.notice(), QString());
}

// A settings value that is not UTF-8: the capture goes to that very file, and a save writes
// it back as it was read.
TEST(ByteNamesSettingsValue, NamesTheVeryFileAndIsWrittenBackByteForByte) {
    TempDir dir, runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray folder = QFile::encodeName(dir.path());
    const QByteArray content = folder +
                               "/b\xe4"
                               "ld\r\n" +
                               folder + "/caf\xe9 \xff.TXT\r\n";
    write(folder + "/CPTX3162.ini", content);

    host::PosixFiles files;
    Settings settings(files, ProgramPaths::fromReportedFolder(dir.path()));
    settings.readSettings();
    settings.saveSettings();
    EXPECT_EQ(contentOf(folder + "/CPTX3162.ini"), content);

    ProgramRun program(dir.path(), programEnvironment(runtime.path()));
    // The settings file is there before the start: the window tells when it has started
    // (and emptied the clipboard).
    ASSERT_TRUE(runUntil(
        [&] { return shownWindowTitles(program.pid()).contains(QStringLiteral("CAPTORIX")); },
        15000));
    {
        XclipCopy copy("to the exact file");
        ASSERT_TRUE(copy.waitReleased(15000));
    }
    EXPECT_EQ(contentOf(folder + "/caf\xe9 \xff.TXT"), QByteArray("to the exact file\r\n"));
    EXPECT_EQ(contentOf(folder + "/CPTX3162.ini"), content);
    for (const QByteArray& name : names(folder))
        EXPECT_FALSE(name.startsWith("caf") && name != "caf\xe9 \xff.TXT")
            << "a capture went to " << name.toHex().constData();
}

} // namespace
