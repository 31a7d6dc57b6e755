#include "host/posix/PosixFiles.h"

#include "host/HostError.h"
#include "host/PathBytes.h"
#include "host/posix/CaptureFileOpen.h"
#include "host/posix/ErrnoError.h"
#include "host/posix/FileSizeSignal.h"
#include "host/posix/ReplacedFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace host {
namespace {

constexpr int kMaxNameBytes = 255;

// The path as the bytes the file system sees; raises for names no file can have.
QByteArray nativePath(const QString& path) {
    const QByteArray native = pathToBytes(path);
    if (native.isEmpty() || native.contains('\0') || native.size() >= PATH_MAX)
        throw HostError(ErrorNumber::BadFileName);
    for (const QByteArray& part : native.split('/'))
        if (part.size() > kMaxNameBytes)
            throw HostError(ErrorNumber::BadFileName);
    return native;
}

// An append goes to the disk in pieces of this size, each sent on as soon as it is written,
// so that the flush at the end waits only for the last of them.
constexpr std::int64_t kWritebackPiece = std::int64_t(1) << 20;

// Asks the kernel to start writing the `length` bytes just written out to the disk, without
// waiting for it; only a hint, where the system has one.
void startWriteback([[maybe_unused]] int fd, [[maybe_unused]] std::int64_t length) {
#ifdef __linux__
    const off_t end = ::lseek(fd, 0, SEEK_CUR);
    if (end >= length)
        ::sync_file_range(fd, end - off_t(length), off_t(length), SYNC_FILE_RANGE_WRITE);
#endif
}

// Another program appending to the same file (a run on another display) is waited for this
// long, at most, before the append fails as the file's being busy.
constexpr auto kLockPatience = std::chrono::seconds(5);
constexpr auto kLockLookEvery = std::chrono::milliseconds(5);

// Takes the file's lock for the length of an append, so that no two appends, of this program
// or another run of it, ever interleave, and a take-back cuts only the append's own bytes;
// the errno of a failure, 0 once it is held (it goes with the descriptor).
int lockForAppend(int fd) {
    const auto until = std::chrono::steady_clock::now() + kLockPatience;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return 0; // a file system without the locks: unguarded, as before them
        if (std::chrono::steady_clock::now() >= until)
            return EBUSY;
        std::this_thread::sleep_for(kLockLookEvery);
    }
    return 0;
}

// Writes everything or returns the errno of the failure (0 on success).
int writeAll(int fd, const char* data, std::int64_t size) {
    failWritesPastTheSizeLimit();
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        size -= n;
    }
    return 0;
}

class FileDescriptor final {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }
    // Closes now and returns the errno of a failed close (0 on success).
    int close() {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int m_fd;
};

} // namespace

QByteArray PosixFiles::read(const QString& path, std::int64_t maxBytes) {
    const QByteArray native = nativePath(path);
    // Not blocking: a named pipe in the file's place must not hold the program up until
    // somebody writes to it. Only a plain file is read, and in a folder others may write to
    // only one of the user's own, as the capture files.
    const int opened = openCaptureFile(native, O_RDONLY | O_NONBLOCK, 0);
    if (opened < 0)
        raiseErrno(errno, native);
    FileDescriptor fd(opened);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        raiseErrno(errno, native);
    if (!S_ISREG(st.st_mode))
        throw HostError(ErrorNumber::PermissionDenied);
    if (st.st_size > maxBytes)
        throw HostError(ErrorNumber::FileTooLarge);

    QByteArray content;
    content.reserve(static_cast<qsizetype>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            raiseErrno(errno, native);
        }
        if (n == 0)
            break;
        if (content.size() + n > maxBytes)
            throw HostError(ErrorNumber::FileTooLarge);
        content.append(buffer, n);
    }
    return content;
}

void PosixFiles::replaceWith(const QString& path, const ContentWriter& write,
                             NewFileAccess access) {
    replaceFile(nativePath(path), write, access, m_sync);
}

// One append under way. The file is opened at the start and noted in the record, each write
// goes straight to it, and a large one is sent on to the disk piece by piece, so that the
// flush at the end waits only for the last piece. Until finish() has returned, giving up
// takes back whatever reached the file.
class PosixFiles::Append final : public Appending {
public:
    Append(PosixFiles& files, QByteArray native, std::int64_t expected)
        : m_files(files), m_native(std::move(native)), m_expected(expected) {
        // The record is this append's alone from here on.
        m_files.m_ahead.settle();
        // A torn piece an earlier run left is cut off first, when it can be by now (before
        // this append takes the lock of what may be the same file).
        if (m_files.m_record && m_files.m_recordLeft)
            m_files.m_recordLeft = !m_files.m_record->applyLeftover();
        struct stat before {};
        m_existed = ::stat(m_native.constData(), &before) == 0;
        // Not blocking, and only to a plain file, for the same reason as when reading. Made
        // for the user alone: captured text often holds passwords.
        m_fd = openCaptureFile(m_native, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK, 0600);
        if (m_fd < 0)
            raiseErrno(errno, m_native);
        // The length before the append is the one the lock holds it at.
        int err = lockForAppend(m_fd);
        if (err == 0)
            err = ::fstat(m_fd, &m_before) != 0 ? errno : !S_ISREG(m_before.st_mode) ? EACCES : 0;
        // Nothing goes after a torn piece that waits to be cut off: it would be glued to it.
        if (err == 0 && m_files.m_record && m_files.m_recordLeft &&
            m_files.m_record->holdsBack(m_before))
            err = EACCES;
        if (err != 0) {
            ::close(m_fd);
            raiseErrno(err, m_native);
        }
        m_underWay = true;

        // Noted first, so that a kill or a power cut in the middle is taken back at the next
        // start. A note that cannot be kept does not cost the capture: the append goes on.
        m_noted = m_files.m_record && !m_files.m_recordLeft &&
                  m_files.m_record->begin(m_native, m_before, expected);
    }

    ~Append() override {
        if (m_underWay)
            takeBack();
    }

    Append(const Append&) = delete;
    Append& operator=(const Append&) = delete;

    void write(const char* data, qsizetype size) override {
        if (!m_underWay)
            throw HostError(ErrorNumber::DeviceError); // given up already
        while (size > 0) {
            const std::int64_t part = std::min<std::int64_t>(size, kWritebackPiece - m_unsent);
            // The record has the pages first, so that a torn piece can be shown to be ours.
            if (m_noted && !m_files.m_record->aboutToWrite(data, qsizetype(part)))
                m_noted = false;
            if (const int err = writeAll(m_fd, data, part))
                giveUp(err);
            m_written += part;
            m_unsent += part;
            data += part;
            size -= qsizetype(part);
            if (m_unsent == kWritebackPiece) {
                startWriteback(m_fd, m_unsent);
                m_unsent = 0;
            }
        }
    }

    void sendOn() override {
        if (m_underWay && m_unsent > 0) {
            startWriteback(m_fd, m_unsent);
            m_unsent = 0;
        }
    }

    void finish() override {
        if (!m_underWay)
            throw HostError(ErrorNumber::DeviceError);
        // Deliberately flushed: the capture is on the disk before the caller goes on (and
        // empties the clipboard, after which the copy exists nowhere else): the content, and
        // the file's entry in its folder unless that is on the disk already. A flush that
        // fails is a failed write.
        //
        // The entry is on the disk already only where this run flushed the folder since the
        // entry was there: after the append that made the file, or after the first append of
        // the run to a file that was there before (made by an earlier run, whose folder flush
        // may have failed, or by another program, which may never have flushed it; the data
        // of a file whose entry is lost in a power cut is lost with it). The same path, device
        // and inode since then is the same entry: replacing the file (a rename over it, a new
        // file) makes a new inode, so a new entry is flushed again. Only moving the very same
        // file away and back under its name within one run escapes this, and costs nothing
        // but what a power cut in the moment after it would take. Skipping the flush for every
        // later append to the file saves one folder flush per capture. A file system that
        // cannot flush a folder at all (EINVAL) keeps its entries as it does: that stands in
        // the way of making a file, not of adding to one that is already there.
        int err = m_files.m_sync.flushData(m_fd);
        const auto entry = std::make_tuple(m_native, std::uint64_t(m_before.st_dev),
                                           std::uint64_t(m_before.st_ino));
        const bool entryOnDisk = m_existed && m_files.m_entryOnDisk.count(entry) > 0;
        if (err == 0 && !entryOnDisk) {
            err = m_files.m_sync.flushFolderOf(m_native);
            if (err == EINVAL && m_existed)
                err = 0;
        }
        if (err != 0)
            giveUp(err);
        // An append whose length was not known at the start has it noted now, so that the
        // whole of it stays should the note outlive it.
        if (m_noted && m_written != m_expected && !m_files.m_record->settle(m_written))
            m_noted = false;
        struct stat after {};
        const bool known = ::fstat(m_fd, &after) == 0;
        const int closeErr = ::close(m_fd) == 0 ? 0 : errno;
        m_fd = -1;
        if (closeErr != 0)
            giveUp(closeErr);
        m_underWay = false;
        if (!entryOnDisk)
            m_files.m_entryOnDisk.insert(entry);
        if (m_noted)
            m_files.m_record->end();
        if (known)
            m_files.noteAhead(m_native, after);
    }

private:
    // Deliberately more than failing the write: a failed append is taken back, to the
    // length the file had before it, so that the file never holds part of a capture (and
    // the capture can go whole to the file the user chooses next).
    [[noreturn]] void giveUp(int err) {
        takeBack();
        raiseErrno(err, m_native);
    }

    void takeBack() {
        m_underWay = false;
        const bool whole = m_files.takeBack(m_fd, m_native, !m_existed, m_before.st_size);
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        if (m_noted) {
            // A piece that could not be taken back keeps its note, for the next start.
            if (whole)
                m_files.m_record->end();
            else
                m_files.m_recordLeft = true;
            m_noted = false;
        }
        if (whole && m_existed)
            m_files.noteAhead(m_native, m_before);
    }

    PosixFiles& m_files;
    QByteArray m_native;
    std::int64_t m_expected;
    int m_fd = -1;
    bool m_existed = false;
    bool m_underWay = false;
    struct stat m_before {};
    bool m_noted = false;
    std::int64_t m_written = 0;
    std::int64_t m_unsent = 0; // written since the disk was last asked to write
};

std::unique_ptr<Appending> PosixFiles::startAppend(const QString& path, std::int64_t expected) {
    return std::make_unique<Append>(*this, nativePath(path), expected);
}

void PosixFiles::noteAhead(const QByteArray& native, const struct stat& file) {
    if (!m_record || m_recordLeft)
        return;
    AppendRecord* record = &*m_record;
    m_ahead.post([record, native, file] { record->arm(native, &file); });
}

void PosixFiles::expectAppendsTo(const QString& path) {
    if (!m_record || m_recordLeft)
        return;
    QByteArray native;
    try {
        native = nativePath(path);
    } catch (const HostError&) {
        return; // a name no file can have: its append fails as it is
    }
    // Here and now, at the start: the record is there for the whole run.
    m_ahead.settle();
    struct stat st {};
    if (::stat(native.constData(), &st) != 0)
        m_record->arm(native, nullptr);
    else if (S_ISREG(st.st_mode))
        m_record->arm(native, &st);
}

void PosixFiles::guardAppends(const QString& folder) {
    m_ahead.settle();
    // The record lives beside the settings: found at the start whichever file was being
    // appended to, and in a folder of the program's own.
    m_record.emplace(pathToBytes(folder) + '/' + AppendRecord::fileName, m_sync);
    m_recordLeft = !m_record->applyLeftover();
}

std::optional<AppendGuardFinding> PosixFiles::appendGuardFinding() const {
    if (!m_record || !m_record->finding())
        return std::nullopt;
    const AppendRecord::Finding& f = *m_record->finding();
    return AppendGuardFinding{f.kind, pathFromBytes(f.path), f.offset, f.length};
}

void PosixFiles::clearLeftoverOf(const QString& path) {
    try {
        host::clearLeftoverOf(nativePath(path));
    } catch (const HostError&) {
        // A name no file can have (the settings may hold anything) has nothing beside it.
    }
}

void PosixFiles::letGo() {
    m_ahead.settle();
    if (m_record)
        m_record->letGo();
}

bool PosixFiles::takeBack(int fd, const QByteArray& native, bool created, std::int64_t length) {
    // Whatever part of the capture reached the file goes: a file the append made goes again,
    // an old one returns to its length, through the descriptor while it is open.
    if (created) {
        if (::unlink(native.constData()) != 0)
            return false;
        m_sync.flushFolderOf(native);
        return true;
    }
    if (fd < 0)
        return ::truncate(native.constData(), off_t(length)) == 0;
    return ::ftruncate(fd, off_t(length)) == 0 && m_sync.flushData(fd) == 0;
}

void PosixFiles::remove(const QString& path) {
    const QByteArray native = nativePath(path);
    struct stat st {};
    if (::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        throw HostError(ErrorNumber::PermissionDenied);
    if (::unlink(native.constData()) != 0)
        raiseErrno(errno, native);
}

std::int64_t PosixFiles::size(const QString& path) {
    const QByteArray native = nativePath(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0)
        raiseErrno(errno, native);
    if (S_ISDIR(st.st_mode))
        throw HostError(ErrorNumber::PermissionDenied);
    return st.st_size;
}

} // namespace host
