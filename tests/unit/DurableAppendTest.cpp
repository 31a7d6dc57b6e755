// Appends through the real file services, with the calls that flush to the disk replaced
// where a test needs them to fail.
#include "host/HostError.h"
#include "host/posix/AppendRecord.h"
#include "host/posix/BootId.h"
#include "host/posix/DiskSync.h"
#include "host/posix/PosixFiles.h"
#include "tests/support/RecordState.h"
#include "tests/support/TempDir.h"
#include "tests/support/WholeAppend.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <thread>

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
            appendWhole(files, file, "a capture\r\n");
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
    appendWhole(files, file, "new\r\n");
    EXPECT_EQ(TempDir::readAll(file), QByteArray("old\r\nnew\r\n"));
}

// The entry of a file that was there before the start (another program may have made it and
// never flushed its folder) is put on the disk by the first append of the run to it; later
// appends to the same file need no folder flush, a file put in its place (a new inode) does
// again, and a folder flush that fails with an I/O error on the first append fails it.
TEST(DurableAppend, AnOldFileHasItsFolderFlushedOnceInARun) {
    TempDir dir;
    const QString file = dir.file(QStringLiteral("screen.TXT"));
    TempDir::write(file, "old\r\n");
    int folderFlushes = 0;
    host::DiskSync counting;
    counting.folder = [&folderFlushes](int) {
        ++folderFlushes;
        return 0;
    };
    host::PosixFiles files(counting);
    for (int i = 0; i < 3; ++i)
        appendWhole(files, file, "a capture\r\n");
    EXPECT_EQ(folderFlushes, 1);

    const QString other = dir.file(QStringLiteral("other.txt"));
    TempDir::write(other, "replaced\r\n");
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(file).constData()),
              0);
    appendWhole(files, file, "after\r\n");
    appendWhole(files, file, "again\r\n");
    EXPECT_EQ(folderFlushes, 2);
    EXPECT_EQ(TempDir::readAll(file), QByteArray("replaced\r\nafter\r\nagain\r\n"));

    const QString old = dir.file(QStringLiteral("old.TXT"));
    TempDir::write(old, "old\r\n");
    host::PosixFiles failingFolder(failing(false, true, EIO));
    EXPECT_THROW(appendWhole(failingFolder, old, "lost\r\n"), host::HostError);
    EXPECT_EQ(TempDir::readAll(old), QByteArray("old\r\n"));
}

// Another run of the program (on another display) appending to the same file: an append
// waits for it and goes after its bytes, never in the middle of them, and one that waits too
// long fails as any append to a busy file does, leaving the file as it was.
TEST(DurableAppend, WaitsForAnotherAppendToTheSameFileAndFailsOnlyAfterLongPatience) {
    TempDir dir;
    const QString file = dir.file(QStringLiteral("screen.TXT"));
    TempDir::write(file, "old\r\n");
    const int other = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_APPEND);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    std::thread otherRun([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(::write(other, "the other run's\r\n", 17), 17);
        ::flock(other, LOCK_UN);
    });
    host::PosixFiles files;
    appendWhole(files, file, "mine\r\n");
    otherRun.join();
    EXPECT_EQ(TempDir::readAll(file), QByteArray("old\r\nthe other run's\r\nmine\r\n"));

    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    try {
        appendWhole(files, file, "not now\r\n");
        ADD_FAILURE() << "appended to a file another run holds";
    } catch (const host::HostError& error) {
        EXPECT_EQ(error.number(), ErrorNumber::PermissionDenied);
    }
    EXPECT_EQ(TempDir::readAll(file), QByteArray("old\r\nthe other run's\r\nmine\r\n"));
    ::close(other);
}

// ---- the record of the append under way ----------------------------------------------------

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

struct stat statOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::stat(native(path).constData(), &st), 0) << path.toStdString();
    return st;
}

QString recordIn(const TempDir& dir) {
    return dir.file(QString::fromLatin1(host::AppendRecord::fileName));
}

void appendRaw(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Whether the record file holds the note of an append (not struck out).
bool holdsANote(const QString& record) {
    return recordStateOf(record).underWay;
}

// Waits until the record holds the note written ahead of an append at `length` (it is
// written aside, once an append has ended).
bool comesToHoldANoteAhead(const QString& record, std::int64_t length) {
    for (QDeadlineTimer deadline(20000); !deadline.hasExpired();) {
        if (recordStateOf(record).aheadAt == length)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST(DurableAppendRecord, IsThereWhileTheAppendRunsOnlyForTheUserAndWrittenAheadOfTheNext) {
    TempDir dir;
    const QString file = dir.file(QStringLiteral("screen.TXT"));
    TempDir::write(file, "old\r\n");
    const ino_t inode = statOf(file).st_ino;
    bool seen = false;
    host::DiskSync sync;
    sync.fileData = [&](int fd) {
        struct stat st {};
        ::fstat(fd, &st);
        if (st.st_ino == inode) {
            seen = true;
            struct stat record {};
            EXPECT_EQ(::lstat(native(recordIn(dir)).constData(), &record), 0)
                << "no record while the capture is flushed";
            EXPECT_TRUE(S_ISREG(record.st_mode));
            EXPECT_EQ(record.st_mode & 07777, 0600u) << std::oct << (record.st_mode & 07777);
            EXPECT_TRUE(holdsANote(recordIn(dir)));
        }
        return ::fdatasync(fd);
    };
    host::PosixFiles files(sync);
    files.guardAppends(dir.path());
    appendWhole(files, file, "new\r\n");
    EXPECT_TRUE(seen);
    EXPECT_EQ(TempDir::readAll(file), QByteArray("old\r\nnew\r\n"));
    EXPECT_TRUE(comesToHoldANoteAhead(recordIn(dir), 10));

    // The same record serves the next append, and goes when the files are let go.
    seen = false;
    appendWhole(files, file, "more\r\n");
    EXPECT_TRUE(seen);
    EXPECT_TRUE(comesToHoldANoteAhead(recordIn(dir), 16));
    files.letGo();
    EXPECT_FALSE(TempDir::exists(recordIn(dir)));
    EXPECT_EQ(TempDir::readAll(file), QByteArray("old\r\nnew\r\nmore\r\n"));
}

// The note written ahead of an append spares it the flush of the record before its first
// byte, where the append goes to the file it was written for, at the length it was written
// for; any other append puts its own note on the disk first.
TEST(DurableAppendRecord, AnAppendAsTheNoteAheadSaysPutsNothingOnTheDiskBeforeItsFirstByte) {
    struct Case {
        const char* name;
        std::function<void(const QString& file, const QString& other)> meantime;
        bool toOther;
        int recordFlushes; // before the capture's own flush
    };
    const Case cases[] = {
        {"the same file, as it was", [](const QString&, const QString&) {}, false, 0},
        {"the same file, grown since",
         [](const QString& file, const QString&) { appendRaw(file, "grown\r\n"); }, false, 1},
        {"another file", [](const QString&, const QString&) {}, true, 1},
        {"the same name, another file of the same length",
         [](const QString& file, const QString& other) {
             TempDir::write(other, TempDir::readAll(file));
             ASSERT_EQ(::rename(native(other).constData(), native(file).constData()), 0);
         },
         false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString file = dir.file(QStringLiteral("screen.TXT"));
        const QString other = dir.file(QStringLiteral("other.TXT"));
        TempDir::write(file, "old\r\n");
        TempDir::write(other, "other\r\n");
        const QString to = c.toOther ? other : file;
        // Counted on the thread the appends run on: the notes ahead are flushed aside.
        const std::thread::id appending = std::this_thread::get_id();
        int recordFlushes = 0;
        std::optional<int> beforeCapture;
        host::DiskSync sync;
        sync.fileData = [&](int fd) {
            struct stat st {};
            ::fstat(fd, &st);
            if (std::this_thread::get_id() == appending) {
                if (st.st_ino == statOf(recordIn(dir)).st_ino)
                    ++recordFlushes;
                else if (st.st_ino == statOf(to).st_ino && !beforeCapture)
                    beforeCapture = recordFlushes;
            }
            return ::fdatasync(fd);
        };
        host::PosixFiles files(sync);
        files.guardAppends(dir.path());
        appendWhole(files, file, "first\r\n");
        ASSERT_TRUE(comesToHoldANoteAhead(recordIn(dir), 12));
        c.meantime(file, other);
        beforeCapture.reset();
        recordFlushes = 0;
        appendWhole(files, to, "next\r\n");
        EXPECT_EQ(beforeCapture, c.recordFlushes);
        EXPECT_TRUE(TempDir::readAll(to).endsWith("\r\nnext\r\n"));
    }
}

// The text file named at the start has the first append's note written ahead of it, also
// where there is no such file yet: the first capture of a run waits for no more than any other.
TEST(DurableAppendRecord, TheFirstAppendToTheFileExpectedAtTheStartWaitsForNoMoreThanAnyOther) {
    struct Case {
        const char* name;
        std::optional<QByteArray> before; // the file at the start; none: no file
        int recordFlushes;                // before the capture's own flush
    };
    const Case cases[] = {
        {"a file there", QByteArray("old\r\n"), 0},
        {"no file yet", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString file = dir.file(QStringLiteral("screen.TXT"));
        if (c.before)
            TempDir::write(file, *c.before);
        // Counted on the thread the appends run on, up to the capture's own flush.
        const std::thread::id appending = std::this_thread::get_id();
        bool captureFlushed = false;
        int recordFlushes = 0;
        int folderFlushes = 0;
        host::DiskSync sync;
        sync.fileData = [&](int fd) {
            struct stat st {};
            ::fstat(fd, &st);
            if (std::this_thread::get_id() == appending && !captureFlushed) {
                if (st.st_ino == statOf(recordIn(dir)).st_ino)
                    ++recordFlushes;
                else
                    captureFlushed = true;
            }
            return ::fdatasync(fd);
        };
        sync.folder = [&](int fd) {
            if (std::this_thread::get_id() == appending && !captureFlushed)
                ++folderFlushes;
            return ::fsync(fd);
        };
        host::PosixFiles files(sync);
        files.guardAppends(dir.path());
        files.expectAppendsTo(file);
        EXPECT_EQ(recordStateOf(recordIn(dir)).aheadAt, c.before.value_or(QByteArray()).size());
        recordFlushes = folderFlushes = 0;
        appendWhole(files, file, "first\r\n");
        EXPECT_TRUE(captureFlushed);
        EXPECT_EQ(recordFlushes, c.recordFlushes);
        EXPECT_EQ(folderFlushes, 0);
        EXPECT_EQ(TempDir::readAll(file), c.before.value_or(QByteArray()) + "first\r\n");
    }
}

// The record held open is not written through once somebody has put something else at its
// place: a new one is made, and what was put there is not touched.
TEST(DurableAppendRecord, ARecordReplacedMeanwhileIsMadeAfresh) {
    TempDir dir;
    const QString file = dir.file(QStringLiteral("screen.TXT"));
    const QString elsewhere = dir.file(QStringLiteral("elsewhere"));
    TempDir::write(elsewhere, "untouched");
    host::PosixFiles files;
    files.guardAppends(dir.path());
    appendWhole(files, file, "one\r\n");
    QFile::remove(recordIn(dir));
    ASSERT_EQ(::symlink(native(elsewhere).constData(), native(recordIn(dir)).constData()), 0);

    appendWhole(files, file, "two\r\n");
    struct stat st {};
    ASSERT_EQ(::lstat(native(recordIn(dir)).constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link was written through";
    EXPECT_EQ(TempDir::readAll(elsewhere), QByteArray("untouched"));
    EXPECT_EQ(TempDir::readAll(file), QByteArray("one\r\ntwo\r\n"));
}

// Where no record can be kept the capture still goes to the file.
TEST(DurableAppendRecord, AFolderThatCannotHoldTheRecordDoesNotStopTheAppend) {
    TempDir dir;
    const QString file = dir.file(QStringLiteral("screen.TXT"));
    host::PosixFiles files;
    files.guardAppends(dir.file(QStringLiteral("no such folder")));
    appendWhole(files, file, "a capture\r\n");
    EXPECT_EQ(TempDir::readAll(file), QByteArray("a capture\r\n"));
}

// A record as an append leaves it when it is killed half-way, and what happened to the file
// and the record between that run and the next start.
struct Leftover {
    TempDir dir;
    QString file = dir.file(QStringLiteral("screen.TXT"));
    QString record = recordIn(dir);
    QByteArray capture = QByteArray("a capture of some length\r\n");

    // The record of an append of `capture` (of a length not known, -1) to the file as it is
    // now, held until the kill.
    std::unique_ptr<host::AppendRecord> note;
    void noteAppend(const QString& to, const QString& at, qsizetype length) {
        note = std::make_unique<host::AppendRecord>(native(at), host::DiskSync{});
        ASSERT_TRUE(note->begin(native(to), statOf(to), length));
    }
    void noteAppend() { noteAppend(file, record, capture.size()); }
    // The note of the next append written ahead, once the last one ended (or at the start,
    // where there may be no file yet), in the system's run `boot` (this one unless told).
    void noteAhead(const QByteArray& boot = host::thisBoot()) {
        note = std::make_unique<host::AppendRecord>(native(record), host::DiskSync{}, boot);
        const std::optional<struct stat> there =
            TempDir::exists(file) ? std::optional(statOf(file)) : std::nullopt;
        ASSERT_TRUE(note->arm(native(file), there ? &*there : nullptr));
    }
    // The append of `capture` begun on the record that holds the note ahead.
    void beginAfterNoteAhead() {
        ASSERT_TRUE(note->begin(native(file), statOf(file), capture.size()));
    }
    // Bytes of the append noted written to the file, as an append writes them.
    void write(const QByteArray& bytes) {
        ASSERT_TRUE(note->aboutToWrite(bytes.constData(), bytes.size()));
        appendRaw(file, bytes);
    }
    // The record of an append whose length is not known when it starts, the capture written,
    // and the record told its length once the capture is whole (`settled`) or not.
    void noteAppendOfUnknownLength(const QByteArray& written, bool settled) {
        noteAppend(file, record, -1);
        write(written);
        if (settled) {
            ASSERT_TRUE(note->settle(written.size()));
        }
    }
    // The program killed: the record stays as it is on the disk (where letting it go at the
    // end would remove a note ahead).
    void kill() {
        const bool there = TempDir::exists(record);
        const QByteArray kept = there ? TempDir::readAll(record) : QByteArray();
        note.reset();
        if (there && !TempDir::exists(record))
            replaceRecord(kept);
    }
    QByteArray torn() const { return capture.left(capture.size() / 2); }
    void replaceRecord(const QByteArray& content) {
        QFile::remove(record);
        TempDir::write(record, content);
        ::chmod(native(record).constData(), 0600);
    }
};

using Told = host::AppendGuardFinding::Kind;

struct LeftoverCase {
    const char* name;
    std::optional<QByteArray> before;        // the file before the append; none: no file
    std::function<void(Leftover&)> meantime; // the record made, the kill, what came after
    std::function<std::optional<QByteArray>(const Leftover&)> expected; // none: no file
    std::optional<Told> told = std::nullopt; // what the start tells; NotARecord stays
};

const bool kAsRoot = ::geteuid() == 0;

const LeftoverCase kLeftoverCases[] = {
    {"a torn piece is cut off", "old\r\n",
     [](Leftover& l) {
         l.noteAppend();
         l.write(l.torn());
     },
     [](const Leftover&) {
         return QByteArray("old\r\n");
     }},
    {"a torn piece of a file the append made leaves it empty", "",
     [](Leftover& l) {
         l.noteAppend();
         l.write(l.torn());
     },
     [](const Leftover&) {
         return QByteArray();
     }},
    {"a torn piece is cut off through a link to the file", "old\r\n",
     [](Leftover& l) {
         const QString link = l.dir.file(QStringLiteral("link.TXT"));
         ASSERT_EQ(::symlink(native(l.file).constData(), native(link).constData()), 0);
         l.noteAppend(link, l.record, l.capture.size());
         l.write(l.torn());
     },
     [](const Leftover&) {
         return QByteArray("old\r\n");
     }},
    {"nothing written yet: the same length stays", "old\r\n", [](Leftover& l) { l.noteAppend(); },
     [](const Leftover&) {
         return QByteArray("old\r\n");
     }},
    {"the whole capture written stays", "old\r\n",
     [](Leftover& l) {
         l.noteAppend();
         l.write(l.capture);
     },
     [](const Leftover& l) {
         return "old\r\n" + l.capture;
     }},
    {"a torn piece of an append of unknown length is cut off, however long", "old\r\n",
     [](Leftover& l) { l.noteAppendOfUnknownLength(l.capture.repeated(1000), false); },
     [](const Leftover&) {
         return QByteArray("old\r\n");
     }},
    {"an append of unknown length, told its length once whole, stays", "old\r\n",
     [](Leftover& l) { l.noteAppendOfUnknownLength(l.capture, true); },
     [](const Leftover& l) {
         return "old\r\n" + l.capture;
     }},
    {"a record that outlived its append leaves the later captures", "old\r\n",
     [](Leftover& l) {
         l.noteAppend();
         l.write(l.capture);
         appendRaw(l.file, "later\r\n");
     },
     [](const Leftover& l) {
         return "old\r\n" + l.capture + "later\r\n";
     }},
    {"another file in its place stays", "old\r\n",
     [](Leftover& l) {
         l.noteAppend();
         const QString other = l.dir.file(QStringLiteral("other"));
         TempDir::write(other, "old\r\n" + l.torn());
         ASSERT_TRUE(QFile::remove(l.file));
         ASSERT_TRUE(QFile::rename(other, l.file));
     },
     [](const Leftover& l) {
         return "old\r\n" + l.torn();
     }},
    {"a link in its place to another file leaves that file", "old\r\n",
     [](Leftover& l) {
         l.noteAppend();
         const QString other = l.dir.file(QStringLiteral("other"));
         TempDir::write(other, "old\r\n" + l.torn());
         ASSERT_TRUE(QFile::remove(l.file));
         ASSERT_EQ(::symlink(native(other).constData(), native(l.file).constData()), 0);
     },
     [](const Leftover& l) {
         return "old\r\n" + l.torn();
     }},
    {"a file gone is not made again", "old\r\n",
     [](Leftover& l) {
         l.noteAppend();
         ASSERT_TRUE(QFile::remove(l.file));
     },
     [](const Leftover&) {
         return std::nullopt;
     }},
    // A note written ahead of the next append: the append had not begun at a kill, or its own
    // note would be there; after a power cut (another run of the system) it may have.
    {"a note ahead of an append that had not begun leaves the file", "old\r\n",
     [](Leftover& l) { l.noteAhead(); },
     [](const Leftover&) {
         return QByteArray("old\r\n");
     }},
    {"a note ahead leaves another program's line after it, untold", "old\r\n",
     [](Leftover& l) {
         l.noteAhead();
         appendRaw(l.file, "another program's line\r\n");
     },
     [](const Leftover&) {
         return QByteArray("old\r\nanother program's line\r\n");
     }},
    {"a note ahead of another run of the system leaves what follows it, told", "old\r\n",
     [](Leftover& l) {
         l.noteAhead(QByteArray(16, '\x01'));
         appendRaw(l.file, l.torn());
     },
     [](const Leftover& l) { return "old\r\n" + l.torn(); }, Told::UnprovenPiece},
    {"a note ahead of a run of the system that cannot be told, likewise", "old\r\n",
     [](Leftover& l) {
         l.noteAhead(QByteArray(16, '\0'));
         appendRaw(l.file, l.torn());
     },
     [](const Leftover& l) { return "old\r\n" + l.torn(); }, Told::UnprovenPiece},
    {"a note ahead of another run of the system with nothing after it", "old\r\n",
     [](Leftover& l) { l.noteAhead(QByteArray(16, '\x01')); },
     [](const Leftover&) {
         return QByteArray("old\r\n");
     }},
    {"a note ahead of a file not there yet leaves one another program made since, untold",
     std::nullopt,
     [](Leftover& l) {
         l.noteAhead();
         TempDir::write(l.file, "another program's file\r\n");
     },
     [](const Leftover&) {
         return QByteArray("another program's file\r\n");
     }},
    {"a note ahead of a file not there yet, of another run of the system: a file there is told",
     std::nullopt,
     [](Leftover& l) {
         l.noteAhead(QByteArray(16, '\x01'));
         TempDir::write(l.file, l.torn());
     },
     [](const Leftover& l) { return l.torn(); }, Told::UnprovenPiece},
    {"a torn piece of the append that made the file, begun on the note ahead, is cut off",
     std::nullopt,
     [](Leftover& l) {
         l.noteAhead();
         TempDir::write(l.file, {});
         l.beginAfterNoteAhead();
         l.write(l.torn());
     },
     [](const Leftover&) {
         return QByteArray();
     }},
    {"a torn piece of an append begun on the note ahead is cut off", "old\r\n",
     [](Leftover& l) {
         l.noteAhead();
         l.beginAfterNoteAhead();
         l.write(l.torn());
     },
     [](const Leftover&) {
         return QByteArray("old\r\n");
     }},
    {"a torn piece of an append begun on a file grown past the note ahead: the piece goes",
     "old\r\n",
     [](Leftover& l) {
         l.noteAhead();
         appendRaw(l.file, "grown\r\n");
         l.beginAfterNoteAhead();
         l.write(l.torn());
     },
     [](const Leftover&) {
         return QByteArray("old\r\ngrown\r\n");
     }},
    {"the whole capture of an append begun on the note ahead stays", "old\r\n",
     [](Leftover& l) {
         l.noteAhead();
         l.beginAfterNoteAhead();
         l.write(l.capture);
     },
     [](const Leftover& l) {
         return "old\r\n" + l.capture;
     }},
    // A write that a kill cuts short ends at a page boundary of the file ("old\r\n" is 5
    // bytes): what reached the file is the append's own. Where the file ends elsewhere in a
    // page the record has no hash of (a power cut), it is left.
    {"a write cut short by a kill at a page boundary is cut off", "old\r\n",
     [](Leftover& l) {
         l.noteAppend(l.file, l.record, -1);
         const QByteArray written(20000, 'y');
         ASSERT_TRUE(l.note->aboutToWrite(written.constData(), written.size()));
         appendRaw(l.file, written.left(3 * 4096 - 5));
     },
     [](const Leftover&) {
         return QByteArray("old\r\n");
     }},
    {"a piece that ends within a page no hash was noted for stays", "old\r\n",
     [](Leftover& l) {
         l.noteAppend(l.file, l.record, -1);
         const QByteArray written(20000, 'y');
         ASSERT_TRUE(l.note->aboutToWrite(written.constData(), written.size()));
         appendRaw(l.file, written.left(5000));
     },
     [](const Leftover&) { return "old\r\n" + QByteArray(5000, 'y'); }, Told::UnprovenPiece},
    // Bytes past the noted length that are not the append's own, each of which a record
    // that trusted the lengths alone would cut: left as they are.
    {"a line another program appended after the kill stays, with the torn piece", "old\r\n",
     [](Leftover& l) {
         l.noteAppendOfUnknownLength(l.torn(), false);
         appendRaw(l.file, "another program's line\r\n");
     },
     [](const Leftover& l) { return "old\r\n" + l.torn() + "another program's line\r\n"; },
     Told::UnprovenPiece},
    {"a note typed into the file after the kill stays", "old\r\n",
     [](Leftover& l) {
         l.noteAppendOfUnknownLength({}, false);
         appendRaw(l.file, "a note typed in after the crash\r\n");
     },
     [](const Leftover&) { return QByteArray("old\r\na note typed in after the crash\r\n"); },
     Told::UnprovenPiece},
    {"a torn piece with a note typed in after it stays", "old\r\n",
     [](Leftover& l) {
         l.noteAppendOfUnknownLength(QByteArray(10000, 'x'), false);
         appendRaw(l.file, "a note\r\n");
     },
     [](const Leftover&) { return "old\r\n" + QByteArray(10000, 'x') + "a note\r\n"; },
     Told::UnprovenPiece},
    {"new content written into the same file stays", "",
     [](Leftover& l) {
         l.noteAppendOfUnknownLength({}, false);
         TempDir::write(l.file, "a new file of the user's, written at the same place\r\n");
     },
     [](const Leftover&) {
         return QByteArray("a new file of the user's, written at the same place\r\n");
     },
     Told::UnprovenPiece},
    {"another of the user's files that the record names stays", "old\r\n",
     [](Leftover& l) {
         const QString other = l.dir.file(QStringLiteral("profile"));
         TempDir::write(other, "x\r\n");
         l.noteAppend(other, l.record, l.capture.size());
         appendRaw(other, "more of the user's\r\n");
         appendRaw(l.file, l.torn());
     },
     [](const Leftover& l) {
         EXPECT_EQ(TempDir::readAll(l.dir.file(QStringLiteral("profile"))),
                   QByteArray("x\r\nmore of the user's\r\n"));
         return "old\r\n" + l.torn();
     },
     Told::UnprovenPiece},
    // Damaged or foreign records, each beside a torn file that a record taken at its word
    // would cut.
    {"a record cut short in its pages leaves the piece, told", "old\r\n",
     [](Leftover& l) {
         l.noteAppend();
         l.write(l.torn());
         const QByteArray whole = TempDir::readAll(l.record);
         l.replaceRecord(whole.left(whole.size() - 3));
     },
     [](const Leftover& l) { return "old\r\n" + l.torn(); }, Told::UnprovenPiece},
    {"a record with one byte changed is ignored", "old\r\n",
     [](Leftover& l) {
         l.noteAppend();
         l.write(l.torn());
         QByteArray changed = TempDir::readAll(l.record);
         changed[40] = char(changed[40] ^ 0x01); // the length before the append
         l.replaceRecord(changed);
     },
     [](const Leftover& l) {
         return "old\r\n" + l.torn();
     }},
    {"garbage is ignored", "old\r\n",
     [](Leftover& l) {
         appendRaw(l.file, l.torn());
         l.replaceRecord(QByteArray(100, '\x5a'));
     },
     [](const Leftover& l) {
         return "old\r\n" + l.torn();
     }},
    {"an empty record is ignored", "old\r\n",
     [](Leftover& l) {
         appendRaw(l.file, l.torn());
         l.replaceRecord({});
     },
     [](const Leftover& l) {
         return "old\r\n" + l.torn();
     }},
    {"a record others may write is left and told", "old\r\n",
     [](Leftover& l) {
         l.noteAppend();
         l.write(l.torn());
         ::chmod(native(l.record).constData(), 0666);
     },
     [](const Leftover& l) { return "old\r\n" + l.torn(); }, Told::NotARecord},
    {"a record of another user is left and told", "old\r\n",
     [](Leftover& l) {
         l.noteAppend();
         l.write(l.torn());
         if (::geteuid() == 0)
             ASSERT_EQ(::chown(native(l.record).constData(), 65534, 65534), 0);
         else
             l.replaceRecord("not root: stands in for the other user's record");
     },
     [](const Leftover& l) { return "old\r\n" + l.torn(); },
     kAsRoot ? std::optional(Told::NotARecord) : std::nullopt},
    {"a link to a record elsewhere is not followed, and left and told", "old\r\n",
     [](Leftover& l) {
         const QString elsewhere = l.dir.file(QStringLiteral("elsewhere"));
         l.noteAppend(l.file, elsewhere, l.capture.size());
         l.write(l.torn());
         ASSERT_EQ(::symlink(native(elsewhere).constData(), native(l.record).constData()), 0);
     },
     [](const Leftover& l) { return "old\r\n" + l.torn(); }, Told::NotARecord},
    {"a folder in the record's place is left and told", "old\r\n",
     [](Leftover& l) {
         l.noteAppend();
         l.write(l.torn());
         ASSERT_TRUE(QFile::remove(l.record));
         ASSERT_TRUE(QDir().mkdir(l.record));
     },
     [](const Leftover& l) { return "old\r\n" + l.torn(); }, Told::NotARecord},
};

TEST(DurableAppendRecord, ALeftoverRecordIsAppliedAtTheStartOnlyToTheFileItNames) {
    for (const LeftoverCase& c : kLeftoverCases) {
        SCOPED_TRACE(c.name);
        Leftover l;
        if (c.before)
            TempDir::write(l.file, *c.before);
        c.meantime(l);
        if (testing::Test::HasFatalFailure())
            return;
        l.kill();

        host::PosixFiles files;
        files.guardAppends(l.dir.path());
        const std::optional<QByteArray> expected = c.expected(l);
        QFileInfo info(l.file);
        EXPECT_EQ(info.exists(), expected.has_value());
        if (expected) {
            EXPECT_EQ(TempDir::readAll(l.file), *expected);
        }
        const std::optional<host::AppendGuardFinding> found = files.appendGuardFinding();
        EXPECT_EQ(found ? std::optional(found->kind) : std::nullopt, c.told);
        struct stat st {};
        EXPECT_EQ(::lstat(native(l.record).constData(), &st) == 0, c.told == Told::NotARecord)
            << "the record is there";

        // And the next capture starts where the completed ones end.
        appendWhole(files, l.file, "next\r\n");
        EXPECT_EQ(TempDir::readAll(l.file), expected.value_or(QByteArray()) + "next\r\n");
    }
}

// Another run appends to the file at the start: the torn piece cannot be cut off then. The
// record waits, nothing is glued to the piece meanwhile, and the first append after the other
// run has let the file go cuts it off and goes on.
TEST(DurableAppendRecord, ATornPieceThatCannotBeCutOffYetHoldsBackAppendsToItsFileUntilItIs) {
    Leftover l;
    TempDir::write(l.file, "old\r\n");
    l.noteAppend();
    l.write(l.torn());
    l.kill();
    const int otherRun = ::open(native(l.file).constData(), O_WRONLY | O_APPEND);
    ASSERT_GE(otherRun, 0);
    ASSERT_EQ(::flock(otherRun, LOCK_EX), 0);

    host::PosixFiles files;
    files.guardAppends(l.dir.path());
    const std::optional<host::AppendGuardFinding> found = files.appendGuardFinding();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->kind, Told::WaitingPiece);
    EXPECT_EQ(found->path, l.file);
    EXPECT_EQ(found->offset, 5);
    EXPECT_EQ(found->length, l.torn().size());
    EXPECT_TRUE(holdsANote(l.record));

    // The other run still holds it after the append's patience: the capture is refused, not
    // glued on.
    try {
        appendWhole(files, l.file, "not after the piece\r\n");
        ADD_FAILURE() << "appended after a torn piece";
    } catch (const host::HostError& error) {
        EXPECT_EQ(error.number(), ErrorNumber::PermissionDenied);
    }
    EXPECT_EQ(TempDir::readAll(l.file), "old\r\n" + l.torn());
    // Other files take captures meanwhile.
    const QString other = l.dir.file(QStringLiteral("other.TXT"));
    appendWhole(files, other, "elsewhere\r\n");
    EXPECT_EQ(TempDir::readAll(other), QByteArray("elsewhere\r\n"));

    ::close(otherRun);
    appendWhole(files, l.file, "next\r\n");
    EXPECT_EQ(TempDir::readAll(l.file), QByteArray("old\r\nnext\r\n"));
    EXPECT_FALSE(holdsANote(l.record));
}

// What `steps` found wrong, run in a child process as an ordinary user (nobody), for whom
// permissions hold as they do for the program's users (root passes them all).
QString asOrdinaryUser(const std::function<QString()>& steps) {
    int out[2];
    if (::pipe(out) != 0)
        return QStringLiteral("no pipe");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        QString wrong = ::setgid(65534) == 0 && ::setuid(65534) == 0
                            ? steps()
                            : QStringLiteral("cannot become nobody");
        const QByteArray bytes = wrong.toUtf8();
        const bool sent = ::write(out[1], bytes.constData(), size_t(bytes.size())) == bytes.size();
        ::_exit(sent ? 0 : 1);
    }
    ::close(out[1]);
    QByteArray wrong;
    char buffer[512];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        wrong.append(buffer, n);
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        wrong += " (the child failed)";
    return QString::fromUtf8(wrong);
}

// A folder of the ordinary user's in a test folder, with its text file and the record.
struct NobodysFolder {
    TempDir dir;
    QString folder = dir.file(QStringLiteral("settings"));
    QString file = folder + QStringLiteral("/screen.TXT");
    QString record = folder + QLatin1Char('/') + host::AppendRecord::fileName;
    QByteArray torn = "a capture cut sh";
    NobodysFolder() {
        EXPECT_TRUE(QDir().mkdir(folder));
        EXPECT_EQ(::chmod(native(dir.path()).constData(), 0755), 0);
        EXPECT_EQ(::chown(native(folder).constData(), 65534, 65534), 0);
    }

    // "old\r\n" in the file, then an append of 26 bytes noted in the record and killed after
    // `torn`; run as the ordinary user.
    bool killedAppend() const {
        TempDir::write(file, "old\r\n");
        host::AppendRecord killed(native(record), {});
        if (!killed.begin(native(file), statOf(file), 26) ||
            !killed.aboutToWrite(torn.constData(), torn.size()))
            return false;
        QFile f(file);
        return f.open(QIODevice::Append) && f.write(torn) == torn.size();
    }
};

// The settings folder made read-only after a kill: the torn piece is cut off, and the record,
// which cannot be removed, is struck out where it is, so that the next start does not take
// it for an append under way and leaves the captures made since.
TEST(DurableAppendRecord, ARecordThatCannotBeRemovedIsStruckOutOnceApplied) {
    if (!kAsRoot)
        GTEST_SKIP() << "needs root, to be another user";
    NobodysFolder nobody;
    const QString wrong = asOrdinaryUser([&] {
        const auto& [dir, folder, file, record, torn] = nobody;
        if (!nobody.killedAppend())
            return QStringLiteral("no note");
        ::chmod(native(folder).constData(), 0555);
        {
            host::PosixFiles files;
            files.guardAppends(folder);
        }
        if (TempDir::readAll(file) != "old\r\n")
            return QStringLiteral("not cut off");
        if (!TempDir::exists(record) || holdsANote(record))
            return QStringLiteral("the record is not struck out where it is");
        appendRaw(file, "later\r\n");
        host::PosixFiles next;
        next.guardAppends(folder);
        if (next.appendGuardFinding())
            return QStringLiteral("the next start found something to tell");
        if (TempDir::readAll(file) != "old\r\nlater\r\n")
            return QStringLiteral("the next start changed the file");
        return QString();
    });
    EXPECT_TRUE(wrong.isEmpty()) << wrong.toStdString();
}

// The text file made read-only after a kill: its torn piece waits, told, and is cut off by
// the first append once the file can be written again.
TEST(DurableAppendRecord, ATornPieceInAFileMadeReadOnlyWaitsUntilItCanBeWritten) {
    if (!kAsRoot)
        GTEST_SKIP() << "needs root, to be another user";
    NobodysFolder nobody;
    const QString wrong = asOrdinaryUser([&] {
        const auto& [dir, folder, file, record, torn] = nobody;
        if (!nobody.killedAppend())
            return QStringLiteral("no note");
        ::chmod(native(file).constData(), 0400);
        host::PosixFiles files;
        files.guardAppends(folder);
        const std::optional<host::AppendGuardFinding> found = files.appendGuardFinding();
        if (!found || found->kind != Told::WaitingPiece || found->length != torn.size())
            return QStringLiteral("not told that the piece waits");
        if (!holdsANote(record) || TempDir::readAll(file) != "old\r\n" + torn)
            return QStringLiteral("the record or the file changed");
        ::chmod(native(file).constData(), 0600);
        appendWhole(files, file, "next\r\n");
        if (TempDir::readAll(file) != "old\r\nnext\r\n")
            return QStringLiteral("not cut off before the next capture: ") +
                   QString::fromLatin1(TempDir::readAll(file));
        return QString();
    });
    EXPECT_TRUE(wrong.isEmpty()) << wrong.toStdString();
}

} // namespace
