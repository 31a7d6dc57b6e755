// Appends through the real file services, with the calls that flush to the disk replaced
// where a test needs them to fail.
#include "host/HostError.h"
#include "host/posix/DiskSync.h"
#include "host/posix/PosixFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>

namespace {

using host::ErrorNumber;

// Disk flushes that fail with `err` for a file's content or for a folder's entries.
host::DiskSync failing(bool fileData, bool folder, int err) {
    host::DiskSync sync;
    const auto fail = [err](int) {
        errno = err;
        return -1;
    };
    if (fileData)
        sync.fileData = fail;
    if (folder)
        sync.folder = fail;
    return sync;
}

TEST(DurableAppend, AFlushThatFailsIsAFailedWriteAndIsTakenBack) {
    struct Case {
        const char* name;
        std::optional<QByteArray> before; // the file before the append; none: no file
        bool fileDataFails;
        bool folderFails;
        int err;
        ErrorNumber raised;
    };
    const Case cases[] = {
        {"content of an old file, I/O error", QByteArray("old\r\n"), true, false, EIO,
         ErrorNumber::DeviceError},
        {"content of an old file, disk full", QByteArray("old\r\n"), true, false, ENOSPC,
         ErrorNumber::DiskFull},
        {"content of a new file", std::nullopt, true, false, EIO, ErrorNumber::DeviceError},
        {"folder entry of a new file", std::nullopt, false, true, EIO, ErrorNumber::DeviceError},
        {"folder entry of a new file, quota", std::nullopt, false, true, EDQUOT,
         ErrorNumber::DiskFull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString file = dir.file(QStringLiteral("screen.TXT"));
        if (c.before)
            TempDir::write(file, *c.before);
        host::PosixFiles files(failing(c.fileDataFails, c.folderFails, c.err));
        try {
            files.append(file, "a capture\r\n");
            ADD_FAILURE() << "the append did not fail";
        } catch (const host::HostError& e) {
            EXPECT_EQ(e.number(), c.raised);
        }
        EXPECT_EQ(TempDir::exists(file), c.before.has_value());
        if (c.before) {
            EXPECT_EQ(TempDir::readAll(file), *c.before);
        }
    }
}

// A folder whose entries cannot be flushed (some file systems refuse) stands in the way of
// making a file, not of adding to one that is already there.
TEST(DurableAppend, AnOldFileDoesNotNeedItsFolderFlushed) {
    TempDir dir;
    const QString file = dir.file(QStringLiteral("screen.TXT"));
    TempDir::write(file, "old\r\n");
    host::PosixFiles files(failing(false, true, EINVAL));
    files.append(file, "new\r\n");
    EXPECT_EQ(TempDir::readAll(file), QByteArray("old\r\nnew\r\n"));
}

} // namespace
