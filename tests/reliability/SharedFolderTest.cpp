// Files in a folder that others may write to (everybody, as /tmp, or a group of others'): what
// somebody else put there first, a file of theirs or a symbolic link, is never read as
// settings nor written to (appended to or replaced), even where the kernel's own protection
// rules for such folders are off. New capture files are the user's alone, wherever they are
// made.
#include "host/HostError.h"
#include "host/posix/PosixFiles.h"
#include "tests/support/TempDir.h"
#include "tests/support/WholeAppend.h"

#include <QFile>

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <iostream>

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

constexpr uid_t kOtherUser = 65534;  // nobody
constexpr gid_t kOtherGroup = 65534; // nogroup

// The kinds of folder that others may write to, each made inside a test folder.
struct FolderKind {
    const char* name;
    mode_t mode;
    bool ofOthersGroup; // its group is another user's (needs root to hand it over)
};
const FolderKind kSharedFolders[] = {
    {"sticky and writable by all, as /tmp", 01777, false},
    {"writable by all", 0777, false},
    {"sticky and writable by another group", 01770, true},
};

struct SharedFolder {
    TempDir dir;
    QString folder = dir.file(QStringLiteral("shared"));
    QString file = folder + QStringLiteral("/screen.TXT");
    QString elsewhere = dir.file(QStringLiteral("elsewhere.txt"));

    explicit SharedFolder(const FolderKind& kind) {
        EXPECT_EQ(::mkdir(native(folder).constData(), 0700), 0);
        if (kind.ofOthersGroup) {
            EXPECT_EQ(::chown(native(folder).constData(), uid_t(-1), kOtherGroup), 0);
        }
        EXPECT_EQ(::chmod(native(folder).constData(), kind.mode), 0);
        TempDir::write(elsewhere, "the other file\r\n");
    }
};

// What is at the file's place before the program reads or writes it.
struct SharedCase {
    const char* name;
    bool needsRoot; // the case hands files to another user
    std::function<void(SharedFolder&)> before;
    bool allowed; // read and written as usual; otherwise refused, and nothing touched
};

const SharedCase kSharedCases[] = {
    {"the user's own file is read and written", false,
     [](SharedFolder& s) { TempDir::write(s.file, "earlier\r\n"); }, true},
    {"a symbolic link is not followed", false,
     [](SharedFolder& s) {
         ASSERT_EQ(::symlink(native(s.elsewhere).constData(), native(s.file).constData()), 0);
     },
     false},
    {"another user's file is neither read nor written, though the folder is theirs", true,
     [](SharedFolder& s) {
         // Where the folder's owner and the file's are the same, the kernel's rules would let
         // the open through.
         TempDir::write(s.file, "theirs\r\n");
         ASSERT_EQ(::chmod(native(s.file).constData(), 0666), 0);
         ASSERT_EQ(::chown(native(s.file).constData(), kOtherUser, kOtherGroup), 0);
         ASSERT_EQ(::chown(native(s.folder).constData(), kOtherUser, kOtherGroup), 0);
     },
     false},
};

// The three ways the program uses a file: the settings read, a text appended, a file
// replaced (settings saved, a picture written); `what` the content to write.
enum class Use { Read, Append, Replace };
const std::pair<Use, const char*> kUses[] = {
    {Use::Read, "read as settings"}, {Use::Append, "appended to"}, {Use::Replace, "replaced"}};

std::optional<host::ErrorNumber> use(host::PosixFiles& files, Use how, const QString& file) {
    try {
        switch (how) {
        case Use::Read:
            files.read(file, 1 << 20);
            break;
        case Use::Append:
            appendWhole(files, file, "a capture\r\n");
            break;
        case Use::Replace:
            files.replace(file, "replaced\r\n");
            break;
        }
    } catch (const host::HostError& e) {
        return e.number();
    }
    return std::nullopt;
}

TEST(SharedFolder, InAFolderOthersMayWriteToOnlyTheUsersOwnFilesAreReadOrWritten) {
    const bool root = ::geteuid() == 0;
    for (const FolderKind& kind : kSharedFolders) {
        for (const SharedCase& c : kSharedCases) {
            for (const auto& [how, used] : kUses) {
                SCOPED_TRACE(std::string(kind.name) + ": " + c.name + ", " + used);
                if ((c.needsRoot || kind.ofOthersGroup) && !root)
                    continue;
                SharedFolder s(kind);
                c.before(s);
                if (testing::Test::HasFatalFailure())
                    return;
                const QByteArray before = TempDir::readAll(s.file);

                host::PosixFiles files;
                const std::optional<host::ErrorNumber> raised = use(files, how, s.file);
                if (c.allowed) {
                    EXPECT_FALSE(raised);
                } else {
                    EXPECT_EQ(raised, host::ErrorNumber::PermissionDenied);
                    EXPECT_EQ(TempDir::readAll(s.file), before) << "written to";
                }
                EXPECT_EQ(TempDir::readAll(s.elsewhere), QByteArray("the other file\r\n"))
                    << "written through the link";
            }
        }
    }
    if (!root)
        std::cout << "skipped the cases that hand files or folders to another user (not root)"
                  << std::endl;
}

// A folder writable by the user's own private group (the group of the user's name that only
// the user is in) is the user's alone: a link there is the user's own doing, and is followed.
TEST(SharedFolder, AFolderWritableByTheUsersPrivateGroupIsTheUsersOwn) {
    const struct passwd* user = ::getpwuid(::geteuid());
    const struct group* group = user ? ::getgrgid(user->pw_gid) : nullptr;
    if (!group || std::strcmp(group->gr_name, user->pw_name) != 0 ||
        (group->gr_mem && group->gr_mem[0]))
        GTEST_SKIP() << "the user has no private group";
    TempDir dir;
    const QString folder = dir.file(QStringLiteral("ours"));
    ASSERT_EQ(::mkdir(native(folder).constData(), 0770), 0);
    ASSERT_EQ(::chmod(native(folder).constData(), 0770), 0);
    const QString target = dir.file(QStringLiteral("target.txt"));
    TempDir::write(target, "earlier\r\n");
    const QString link = folder + QStringLiteral("/screen.TXT");
    ASSERT_EQ(::symlink(native(target).constData(), native(link).constData()), 0);
    host::PosixFiles files;
    appendWhole(files, link, "a capture\r\n");
    EXPECT_EQ(TempDir::readAll(target), QByteArray("earlier\r\na capture\r\n"));
}

TEST(SharedFolder, NewCaptureFilesAreTheUsersAloneAndOldOnesKeepTheirMode) {
    TempDir dir;
    const mode_t oldMask = ::umask(022);
    host::PosixFiles files;
    const QString made = dir.file(QStringLiteral("made.TXT"));
    appendWhole(files, made, "secret\r\n");
    const QString old = dir.file(QStringLiteral("old.TXT"));
    TempDir::write(old, "old\r\n");
    ASSERT_EQ(::chmod(native(old).constData(), 0640), 0);
    appendWhole(files, old, "more\r\n");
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
    appendWhole(files, link, "a capture\r\n");
    EXPECT_EQ(TempDir::readAll(target), QByteArray("earlier\r\na capture\r\n"));
}

} // namespace
