// The floor for a polling clipboard watcher: a bare xcb program that asks the server for the
// owner of the CLIPBOARD selection five times a second and does nothing else.
//
//   xcb_poll [--hz N] [--ticks N]
//
// Without --ticks it polls until it is stopped (SIGTERM or SIGINT) and prints nothing: its
// CPU time and memory are read from /proc by whoever started it. With --ticks it polls that
// many times and prints, as one JSON object, what one poll cost: wall and thread CPU time
// (median and mean, nanoseconds) around the request and its reply.
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int) {
    stopRequested = 1;
}

long long nowNs(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

void advance(timespec& t, long long ns) {
    t.tv_nsec += ns % 1000000000LL;
    t.tv_sec += ns / 1000000000LL + t.tv_nsec / 1000000000LL;
    t.tv_nsec %= 1000000000LL;
}

long long median(std::vector<long long> v) {
    if (v.empty())
        return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

long long mean(const std::vector<long long>& v) {
    long long sum = 0;
    for (long long x : v)
        sum += x;
    return v.empty() ? 0 : sum / static_cast<long long>(v.size());
}

int usage() {
    std::fprintf(stderr, "usage: xcb_poll [--hz N] [--ticks N]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    int hz = 5;
    long ticks = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--hz" && i + 1 < argc)
            hz = std::atoi(argv[++i]);
        else if (arg == "--ticks" && i + 1 < argc)
            ticks = std::atol(argv[++i]);
        else
            return usage();
    }
    if (hz <= 0)
        return usage();

    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "xcb_poll: cannot open the display\n");
        return 1;
    }
    static const char kName[] = "CLIPBOARD";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, sizeof kName - 1, kName), nullptr);
    if (!atom) {
        std::fprintf(stderr, "xcb_poll: no CLIPBOARD atom\n");
        return 1;
    }
    const xcb_atom_t clipboard = atom->atom;
    std::free(atom);

    std::signal(SIGTERM, requestStop);
    std::signal(SIGINT, requestStop);

    std::vector<long long> wall, cpu;
    if (ticks > 0) {
        wall.reserve(static_cast<size_t>(ticks));
        cpu.reserve(static_cast<size_t>(ticks));
    }
    const long long period = 1000000000LL / hz;
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    xcb_window_t lastOwner = XCB_NONE;
    for (long n = 0; !stopRequested && (ticks < 0 || n < ticks); ++n) {
        advance(next, period);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR &&
               !stopRequested) {
        }
        if (stopRequested)
            break;
        const long long w0 = nowNs(CLOCK_MONOTONIC);
        const long long c0 = nowNs(CLOCK_THREAD_CPUTIME_ID);
        xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
            connection, xcb_get_selection_owner(connection, clipboard), nullptr);
        if (!reply) {
            std::fprintf(stderr, "xcb_poll: the display went away\n");
            return 1;
        }
        lastOwner = reply->owner;
        std::free(reply);
        const long long c1 = nowNs(CLOCK_THREAD_CPUTIME_ID);
        const long long w1 = nowNs(CLOCK_MONOTONIC);
        if (ticks > 0) {
            wall.push_back(w1 - w0);
            cpu.push_back(c1 - c0);
        }
    }
    xcb_disconnect(connection);
    if (ticks > 0)
        std::printf("{\"ticks\": %zu, \"wall_ns_median\": %lld, \"wall_ns_mean\": %lld, "
                    "\"cpu_ns_median\": %lld, \"cpu_ns_mean\": %lld, \"owner_seen\": %s}\n",
                    wall.size(), median(wall), mean(wall), median(cpu), mean(cpu),
                    lastOwner != XCB_NONE ? "true" : "false");
    return 0;
}
