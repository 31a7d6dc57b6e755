#include "bench/support/FileWait.h"

#include <QFileInfo>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace bench {

FileWait::FileWait(const QString& folder) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    inotify_add_watch(m_fd, folder.toLocal8Bit().constData(),
                      IN_MODIFY | IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE);
}

FileWait::~FileWait() {
    ::close(m_fd);
}

bool FileWait::drain() {
    bool any = false;
    char buffer[4096];
    while (::read(m_fd, buffer, sizeof buffer) > 0)
        any = true;
    return any;
}

std::optional<FileWait::Clock::time_point> FileWait::until(const std::function<bool()>& done,
                                                           std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // Drained before looking, so that a change after the look wakes the poll below.
        drain();
        if (done())
            return Clock::now();
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd ready{m_fd, POLLIN, 0};
        ::poll(&ready, 1, static_cast<int>(left.count()));
    }
}

std::optional<FileWait::Clock::time_point> FileWait::size(const QString& file, qint64 size,
                                                          std::chrono::milliseconds timeout) {
    return until([&] { return QFileInfo(file).size() >= size; }, timeout);
}

bool FileWait::settled(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    drain();
    while (Clock::now() < deadline) {
        pollfd ready{m_fd, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(quiet.count())) == 0)
            return true;
        drain();
    }
    return false;
}

} // namespace bench
