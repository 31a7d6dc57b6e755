// Files replaced as a whole, the settings file and the bitmaps, through the real file
// services: a link is followed to the file it names and stays a link, a save that fails in
// the middle leaves the old file as it was and nothing beside it, and a new bitmap is the
// user's alone while an old file keeps its mode.
#include "tests/reliability/Reliability.h"

#include "core/Settings.h"
#include "host/BmpPictureFiles.h"
#include "host/HostError.h"
#include "host/posix/PosixFiles.h"
#include "tests/fakes/FailingFiles.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <iostream>
#include <optional>

namespace {

using host::ErrorNumber;
using namespace reliability;

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

mode_t modeOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(native(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 07777;
}

QImage picture(int width, int height) {
    std::mt19937_64 random(width * 31 + height);
    return noise(random, width, height);
}

// A program folder whose settings file is a link into another folder.
struct LinkedSettings {
    TempDir program, elsewhere;
    ProgramPaths paths = ProgramPaths::fromReportedFolder(program.path());
    QString target = elsewhere.file(QStringLiteral("settings.ini"));
    host::PosixFiles files;
    Settings settings{files, paths};

    explicit LinkedSettings(bool targetExists) {
        if (targetExists)
            TempDir::write(target, "/old/base\r\n/old/text\r\n");
        EXPECT_EQ(::symlink(native(target).constData(), native(paths.settingsFile).constData()), 0);
    }
};

TEST(FileReplacement, ASettingsFileThatIsALinkHasItsTargetReplaced) {
    for (const bool targetExists : {true, false}) {
        SCOPED_TRACE(targetExists ? "the target exists" : "the link leads nowhere yet");
        LinkedSettings s(targetExists);
        s.settings.bitmapBaseName = QStringLiteral("/new/base");
        s.settings.textCaptureFile = QStringLiteral("/new, text");
        s.settings.saveSettings();

        EXPECT_EQ(QFileInfo(s.paths.settingsFile).symLinkTarget(), s.target) << "the link went";
        Settings back(s.files, s.paths);
        back.readSettings();
        EXPECT_EQ(back.bitmapBaseName, QStringLiteral("/new/base"));
        EXPECT_EQ(back.textCaptureFile, QStringLiteral("/new, text"));
        EXPECT_EQ(entries(s.elsewhere.path()), QStringList{QStringLiteral("settings.ini")});
        EXPECT_EQ(entries(s.program.path()), QStringList{QStringLiteral("CPTX3162.ini")});
    }
}

TEST(FileReplacement, ALinkInAFolderEverybodyMayWriteToIsNotFollowed) {
    TempDir dir;
    const QString shared = dir.file(QStringLiteral("shared"));
    ASSERT_EQ(::mkdir(native(shared).constData(), 0700), 0);
    ASSERT_EQ(::chmod(native(shared).constData(), 01777), 0);
    const QString target = dir.file(QStringLiteral("theirs.BMP"));
    TempDir::write(target, "not to be touched");
    const QString link = shared + QStringLiteral("/screen1.BMP");
    ASSERT_EQ(::symlink(native(target).constData(), native(link).constData()), 0);

    host::PosixFiles files;
    host::BmpPictureFiles pictures(files);
    try {
        pictures.saveBitmap(picture(8, 8), link);
        ADD_FAILURE() << "saved through the link";
    } catch (const host::HostError& e) {
        EXPECT_EQ(e.number(), ErrorNumber::PermissionDenied);
    }
    EXPECT_EQ(TempDir::readAll(target), QByteArray("not to be touched"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

TEST(FileReplacement, NewBitmapsAreTheUsersAloneAndOldFilesKeepTheirMode) {
    TempDir dir;
    const mode_t oldMask = ::umask(022);
    host::PosixFiles files;
    host::BmpPictureFiles pictures(files);
    const QString made = dir.file(QStringLiteral("screen1.BMP"));
    pictures.saveBitmap(picture(5, 4), made);
    const QString old = dir.file(QStringLiteral("screen2.BMP"));
    TempDir::write(old, "an earlier capture");
    // What a kill at the wrong instant of an earlier replace left is cleared away.
    TempDir::write(dir.file(QStringLiteral(".screen2.BMP.captorix-new")), "a killed save's");
    ASSERT_EQ(::chmod(native(old).constData(), 0644), 0);
    pictures.saveBitmap(picture(6, 3), old);
    // The settings file, made anew, is as readable as the user's files usually are.
    const QString settings = dir.file(QStringLiteral("CPTX3162.ini"));
    files.replace(settings, "/a\r\n/b\r\n");
    ::umask(oldMask);

    EXPECT_EQ(modeOf(made), 0600u);
    EXPECT_EQ(entries(dir.path()),
              QStringList({QStringLiteral("CPTX3162.ini"), QStringLiteral("screen1.BMP"),
                           QStringLiteral("screen2.BMP")}));
    EXPECT_EQ(modeOf(old), 0644u);
    EXPECT_TRUE(bitmapFile(old) == picture(6, 3));
    EXPECT_EQ(modeOf(settings), 0644u);
}

// An access list giving the user nobody read access, as the kernel keeps it in the extended
// attribute system.posix_acl_access: a version, then entries of tag, permissions and id.
QByteArray aclWithReaderNobody() {
    QByteArray acl;
    const auto put = [&acl](auto value) {
        acl.append(reinterpret_cast<const char*>(&value), sizeof value);
    };
    put(std::uint32_t(2));
    const struct {
        std::uint16_t tag, perm;
        std::uint32_t id;
    } entries[] = {
        {0x01, 6, ~0u}, {0x02, 4, 65534}, {0x04, 4, ~0u}, {0x10, 4, ~0u}, {0x20, 0, ~0u}};
    for (const auto& e : entries) {
        put(e.tag);
        put(e.perm);
        put(e.id);
    }
    return acl;
}

QByteArray attribute(const QString& path, const char* name) {
    char value[256];
    const ssize_t n = ::getxattr(native(path).constData(), name, value, sizeof value);
    return n < 0 ? QByteArray() : QByteArray(value, n);
}

// A picture saved over one of the user's own files keeps what the old file had beside its
// content; over another user's file (which the user may write, in a folder of the user's) it
// is the user's alone; a hard link to the old file keeps the old content (the link is split).
TEST(FileReplacement, AReplacedFileKeepsItsGroupModeAndAttributesOnlyWhereItIsTheUsersOwn) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to hand files to another group and user";
    TempDir dir;
    host::PosixFiles files;
    host::BmpPictureFiles pictures(files);

    const QString own = dir.file(QStringLiteral("screen1.BMP"));
    TempDir::write(own, "an earlier capture");
    ASSERT_EQ(::chown(native(own).constData(), uid_t(-1), 65534), 0);
    ASSERT_EQ(::chmod(native(own).constData(), 0640), 0);
    ASSERT_EQ(::setxattr(native(own).constData(), "user.note", "kept", 4, 0), 0);
    const QByteArray acl = aclWithReaderNobody();
    const bool acls = ::setxattr(native(own).constData(), "system.posix_acl_access", acl.data(),
                                 acl.size(), 0) == 0;
    const QByteArray aclBefore = attribute(own, "system.posix_acl_access");
    const QString hardLink = dir.file(QStringLiteral("also screen1.BMP"));
    ASSERT_EQ(::link(native(own).constData(), native(hardLink).constData()), 0);
    pictures.saveBitmap(picture(6, 3), own);

    struct stat st {};
    ASSERT_EQ(::stat(native(own).constData(), &st), 0);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(attribute(own, "user.note"), QByteArray("kept"));
    if (acls) {
        EXPECT_EQ(attribute(own, "system.posix_acl_access"), aclBefore);
    } else {
        std::cout << "access lists not tried: the file system keeps none" << std::endl;
    }
    EXPECT_TRUE(bitmapFile(own) == picture(6, 3));
    EXPECT_EQ(TempDir::readAll(hardLink), QByteArray("an earlier capture"));

    const QString theirs = dir.file(QStringLiteral("screen2.BMP"));
    TempDir::write(theirs, "their picture");
    ASSERT_EQ(::chown(native(theirs).constData(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(native(theirs).constData(), 0666), 0);
    ASSERT_EQ(::setxattr(native(theirs).constData(), "user.note", "theirs", 6, 0), 0);
    pictures.saveBitmap(picture(5, 4), theirs);
    ASSERT_EQ(::stat(native(theirs).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(attribute(theirs, "user.note"), QByteArray());
    EXPECT_TRUE(bitmapFile(theirs) == picture(5, 4));
}

// What a replace killed between naming the new file and the rename left beside the file is
// cleared away, at the next start, only when it is the plain file such a replace leaves.
TEST(FileReplacement, ALeftoverOfAKilledReplaceIsClearedOnlyWhenItIsOneThisProgramLeaves) {
    TempDir dir;
    host::PosixFiles files;
    const QString beside = dir.file(QStringLiteral(".screen1.BMP.captorix-new"));
    const QString target = dir.file(QStringLiteral("kept"));
    struct Case {
        const char* name;
        std::function<void()> make;
        bool cleared;
    };
    const Case cases[] = {
        {"the new file a kill left", [&] { TempDir::write(beside, "a killed save's"); }, true},
        {"a link", [&] { ASSERT_EQ(::symlink("kept", native(beside).constData()), 0); }, false},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkdir(beside)); }, false},
        {"a file with another name too",
         [&] {
             TempDir::write(beside, "linked");
             const QString other = dir.file(QStringLiteral("other name"));
             QFile::remove(other);
             ASSERT_EQ(::link(native(beside).constData(), native(other).constData()), 0);
         },
         false},
        {"another user's file (as root)",
         [&] {
             TempDir::write(beside, "theirs");
             ASSERT_EQ(::chown(native(beside).constData(), 65534, 65534), 0);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (QByteArray(c.name).endsWith("(as root)") && ::geteuid() != 0)
            continue;
        TempDir::write(target, "kept");
        c.make();
        files.clearLeftoverOf(dir.file(QStringLiteral("screen1.BMP")));
        struct stat st {};
        EXPECT_EQ(::lstat(native(beside).constData(), &st) != 0, c.cleared);
        EXPECT_TRUE(TempDir::exists(target));
        QFile::remove(beside);
        QDir().rmdir(beside);
        QFile::remove(target);
    }
}

// A bitmap save that fails after part of the file was written.
struct MidwayCase {
    const char* name;
    bool oldFile;
    // Makes the save fail in the middle; what it raises.
    std::function<void(host::FailingFiles&, const QString& path)> fail;
    ErrorNumber raised;
};

TEST(FileReplacement, ASaveThatFailsMidwayLeavesNoTrace) {
    const MidwayCase cases[] = {
        {"a failure injected after the first piece, over an old file", true,
         [](host::FailingFiles& f, const QString& p) {
             f.failOn(QStringLiteral("write"), p, ErrorNumber::DiskFull);
         },
         ErrorNumber::DiskFull},
        {"a failure injected after the first piece, no old file", false,
         [](host::FailingFiles& f, const QString& p) {
             f.failOn(QStringLiteral("write"), p, ErrorNumber::DiskFull);
         },
         ErrorNumber::DiskFull},
        // The file-size limit stops the real writes after 256 KiB of a 3 MB file.
        {"the file grows past what the system allows", true,
         [](host::FailingFiles&, const QString&) {}, ErrorNumber::FileTooLarge},
    };
    for (const MidwayCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString file = dir.file(QStringLiteral("screen1.BMP"));
        if (c.oldFile)
            TempDir::write(file, "an earlier capture");
        host::PosixFiles disk;
        host::FailingFiles files(disk);
        host::BmpPictureFiles pictures(files);
        c.fail(files, file);
        std::optional<ErrorNumber> raised;
        {
            FileSizeLimit limit(c.raised == ErrorNumber::FileTooLarge ? 256 << 10 : RLIM_INFINITY);
            try {
                pictures.saveBitmap(picture(1000, 1000), file);
            } catch (const host::HostError& e) {
                raised = e.number();
            }
        }
        EXPECT_EQ(raised, c.raised);
        if (c.oldFile) {
            EXPECT_EQ(TempDir::readAll(file), QByteArray("an earlier capture"));
            EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("screen1.BMP")});
        } else {
            EXPECT_EQ(entries(dir.path()), QStringList{});
        }
    }
}

TEST(FileReplacement, AFlushThatFailsBeforeTheFileTakesItsNameLeavesTheOldFile) {
    TempDir dir;
    const QString file = dir.file(QStringLiteral("CPTX3162.ini"));
    TempDir::write(file, "/old/base\r\n/old/text\r\n");
    host::DiskSync failing;
    failing.fileData = [](int) {
        errno = ENOSPC;
        return -1;
    };
    host::PosixFiles files(failing);
    try {
        files.replace(file, "/new/base\r\n/new/text\r\n");
        ADD_FAILURE() << "replaced";
    } catch (const host::HostError& e) {
        EXPECT_EQ(e.number(), ErrorNumber::DiskFull);
    }
    EXPECT_EQ(TempDir::readAll(file), QByteArray("/old/base\r\n/old/text\r\n"));
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("CPTX3162.ini")});
}

} // namespace
