// The text capture file in a folder that everybody may write to and that keeps entries to
// their owners (sticky, as /tmp): what somebody else put there first, a file of theirs or a
// symbolic link, is never written to, even where the kernel's own protection rules for such
// folders are off. New capture files are the user's alone, wherever they are made.
#include "host/HostError.h"
#include "host/posix/PosixFiles.h"
#include "tests/support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>

namespace {

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

mode_t modeOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(native(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 07777;
}

// A shared folder inside a test folder, as /tmp is made.
struct SharedFolder {
    TempDir dir;
    QString folder = dir.file(QStringLiteral("shared"));
    QString file = folder + QStringLiteral("/screen.TXT");
    QString elsewhere = dir.file(QStringLiteral("elsewhere.txt"));

    SharedFolder() {
        EXPECT_EQ(::mkdir(native(folder).constData(), 0700), 0);
        EXPECT_EQ(::chmod(native(folder).constData(), 01777), 0);
        TempDir::write(elsewhere, "the other file\r\n");
    }
};

struct SharedCase {
    const char* name;
    bool needsRoot; // the case hands files to another user
    std::function<void(SharedFolder&)> before;
    std::optional<QByteArray> written; // the file's content afterwards; none: refused
};

const SharedCase kSharedCases[] = {
    {"a file made now is the user's alone", false, [](SharedFolder&) {}, "a capture\r\n"},
    {"the user's own file is appended to", false,
     [](SharedFolder& s) { TempDir::write(s.file, "earlier\r\n"); }, "earlier\r\na capture\r\n"},
    {"a symbolic link is not followed", false,
     [](SharedFolder& s) {
         ASSERT_EQ(::symlink(native(s.elsewhere).constData(), native(s.file).constData()), 0);
     },
     std::nullopt},
    {"another user's file is not written to, though the folder is theirs", true,
     [](SharedFolder& s) {
         // Where the folder's owner and the file's are the same, the kernel's rules would let
         // the open through.
         TempDir::write(s.file, "theirs\r\n");
         ASSERT_EQ(::chmod(native(s.file).constData(), 0666), 0);
         ASSERT_EQ(::chown(native(s.file).constData(), 65534, 65534), 0);
         ASSERT_EQ(::chown(native(s.folder).constData(), 65534, 65534), 0);
     },
     std::nullopt},
};

TEST(SharedFolder, OnlyTheUsersOwnCaptureFileIsWrittenThere) {
    for (const SharedCase& c : kSharedCases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) {
            std::cout << "skipped (needs root to hand a file to another user): " << c.name
                      << std::endl;
            continue;
        }
        SharedFolder s;
        c.before(s);
        if (testing::Test::HasFatalFailure())
            return;
        const QByteArray before = TempDir::exists(s.file) ? TempDir::readAll(s.file) : "";

        host::PosixFiles files;
        std::optional<host::ErrorNumber> raised;
        try {
            files.append(s.file, "a capture\r\n");
        } catch (const host::HostError& e) {
            raised = e.number();
        }
        if (c.written) {
            EXPECT_FALSE(raised);
            EXPECT_EQ(TempDir::readAll(s.file), *c.written);
        } else {
            EXPECT_EQ(raised, host::ErrorNumber::PermissionDenied);
            EXPECT_EQ(TempDir::readAll(s.file), before) << "written to";
        }
        EXPECT_EQ(TempDir::readAll(s.elsewhere), QByteArray("the other file\r\n"))
            << "written through the link";
    }
}

TEST(SharedFolder, NewCaptureFilesAreTheUsersAloneAndOldOnesKeepTheirMode) {
    TempDir dir;
    const mode_t oldMask = ::umask(022);
    host::PosixFiles files;
    const QString made = dir.file(QStringLiteral("made.TXT"));
    files.append(made, "secret\r\n");
    const QString old = dir.file(QStringLiteral("old.TXT"));
    TempDir::write(old, "old\r\n");
    ASSERT_EQ(::chmod(native(old).constData(), 0640), 0);
    files.append(old, "more\r\n");
    ::umask(oldMask);
    EXPECT_EQ(modeOf(made), 0600u);
    EXPECT_EQ(modeOf(old), 0640u);
}

// Outside a shared folder a link is the user's own doing, and is followed as before.
TEST(SharedFolder, ALinkInAFolderOfTheUsersOwnIsFollowed) {
    TempDir dir;
    const QString target = dir.file(QStringLiteral("target.txt"));
    const QString link = dir.file(QStringLiteral("screen.TXT"));
    TempDir::write(target, "earlier\r\n");
    ASSERT_EQ(::symlink(native(target).constData(), native(link).constData()), 0);
    host::PosixFiles files;
    files.append(link, "a capture\r\n");
    EXPECT_EQ(TempDir::readAll(target), QByteArray("earlier\r\na capture\r\n"));
}

} // namespace
