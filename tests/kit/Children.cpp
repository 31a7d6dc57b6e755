#include "tests/kit/Children.h"

#include <array>
#include <atomic>
#include <csignal>

namespace {

// More than any driver runs at once; one beyond them is not ended with it.
std::array<std::atomic<pid_t>, 128> running{};
static_assert(std::atomic<pid_t>::is_always_lock_free);

void ended(pid_t pid) {
    for (std::atomic<pid_t>& slot : running) {
        pid_t was = pid;
        if (slot.compare_exchange_strong(was, 0))
            return;
    }
}

extern "C" void endAll(int signal) {
    for (std::atomic<pid_t>& slot : running) {
        const pid_t pid = slot.load();
        if (pid > 0)
            ::kill(pid, SIGKILL);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

namespace children {

void follow(QProcess& process) {
    const auto pid = pid_t(process.processId());
    if (pid <= 0)
        return;
    for (std::atomic<pid_t>& slot : running) {
        pid_t free = 0;
        if (slot.compare_exchange_strong(free, pid))
            break;
    }
    QObject::connect(&process, &QProcess::finished, [pid] { ended(pid); });
    // Destroyed while it still ran: QProcess has killed it and waited for it by then.
    QObject::connect(&process, &QObject::destroyed, [pid] { ended(pid); });
}

void endWithThisProcess() {
    struct sigaction action {};
    action.sa_handler = endAll;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

} // namespace children
