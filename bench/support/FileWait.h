#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace bench {

// Waits for something to happen to the files of one folder, woken by inotify instead of
// looking again and again: a file reaching a length, a file appearing.
class FileWait final {
public:
    using Clock = std::chrono::steady_clock;

    explicit FileWait(const QString& folder);
    ~FileWait();
    FileWait(const FileWait&) = delete;
    FileWait& operator=(const FileWait&) = delete;

    // Waits until `done` holds (asked at once and after each change in the folder); the
    // moment it was first seen to hold, or nullopt on timeout.
    std::optional<Clock::time_point> until(const std::function<bool()>& done,
                                           std::chrono::milliseconds timeout);
    // Waits until `file` is at least `size` bytes long.
    std::optional<Clock::time_point> size(const QString& file, qint64 size,
                                          std::chrono::milliseconds timeout);
    // Waits until nothing has changed in the folder for `quiet`; false on timeout.
    bool settled(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout);

private:
    // Drops the events received so far; whether there were any.
    bool drain();

    int m_fd = -1;
};

} // namespace bench
