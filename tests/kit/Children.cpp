#include "tests/kit/Children.h"

#include <array>
#include <atomic>
#include <csignal>

namespace {

// More than any driver runs at once; one beyond them is not ended with it.
std::array<std::atomic<pid_t>, 128> running{};
static_assert(std::atomic<pid_t>::is_always_lock_free);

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

void started(pid_t pid) {
    if (pid <= 0)
        return;
    for (std::atomic<pid_t>& slot : running) {
        pid_t free = 0;
        if (slot.compare_exchange_strong(free, pid))
            return;
    }
}

void ended(pid_t pid) {
    if (pid <= 0)
        return;
    for (std::atomic<pid_t>& slot : running) {
        pid_t was = pid;
        if (slot.compare_exchange_strong(was, 0))
            return;
    }
}

void endWithThisProcess() {
    struct sigaction action {};
    action.sa_handler = endAll;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

} // namespace children
