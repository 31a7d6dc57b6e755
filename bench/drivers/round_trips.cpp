// Idle: X round trips while nothing owns the clipboard, counted by the X server itself. The
// captorix executable and the bare reference (xcb_poll, five polls a second) run on the
// display; once both have started up and settled, the RECORD extension hands over every
// request they send and every reply the server sends them during the window. Each reply is
// one round trip a client waited for (pipelined requests would each count: an upper bound).
// Reported per idle minute, and per idle tick: the program's ticks are the wake-ups of its
// main thread (where its timers run) in the window, from /proc (a wait for a reply wakes it
// too, so with round trips the count is high and the figure per tick low, but never 0 when
// there are round trips); the reference's are its five polls a second. A program that never
// wakes while idle (event-driven, with nothing to wait for) has no ticks, and its figure per
// tick does not apply. The server's view of wake-ups (requests after a silence) is kept. No proxy
// and no extra socket: the count works on any display with RECORD and X-Resource.
#include "bench/support/DriverArgs.h"
#include "bench/support/Measures.h"
#include "bench/support/ProcStats.h"
#include "tests/kit/ProgramRun.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <xcb/record.h>
#include <xcb/res.h>
#include <xcb/xcb.h>

namespace {

struct Connection {
    explicit Connection() : c(xcb_connect(nullptr, nullptr)) {}
    ~Connection() { xcb_disconnect(c); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    bool ok() const { return xcb_connection_has_error(c) == 0; }
    xcb_connection_t* c;
};

bool hasExtension(xcb_connection_t* c, xcb_extension_t* ext) {
    const xcb_query_extension_reply_t* r = xcb_get_extension_data(c, ext);
    return r && r->present;
}

// The resource bases of every X client of process `pid` (a program may hold several
// connections); empty until it has connected.
std::vector<std::uint32_t> clientsOf(xcb_connection_t* c, std::int64_t pid) {
    xcb_res_client_id_spec_t all{0, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    std::unique_ptr<xcb_res_query_client_ids_reply_t, decltype(&std::free)> reply(
        xcb_res_query_client_ids_reply(c, xcb_res_query_client_ids(c, 1, &all), nullptr),
        &std::free);
    std::vector<std::uint32_t> bases;
    if (!reply)
        return bases;
    for (auto it = xcb_res_query_client_ids_ids_iterator(reply.get()); it.rem;
         xcb_res_client_id_value_next(&it)) {
        if (it.data->length < 1)
            continue;
        const std::uint32_t value = *xcb_res_client_id_value_value(it.data);
        // The value record starts with the client it describes.
        const auto* client = reinterpret_cast<const xcb_res_client_id_spec_t*>(it.data);
        if (value == static_cast<std::uint32_t>(pid))
            bases.push_back(client->client);
    }
    return bases;
}

// The categories of an intercepted block, as the RECORD protocol numbers them.
enum Category : std::uint8_t { FromServer = 0, FromClient = 1, StartOfData = 4, EndOfData = 5 };

struct Tally {
    int requests = 0;
    int replies = 0;
    // Times the client woke up and talked to the server, as the server sees it: requests
    // after a silence of more than kWakeGap.
    int wakeups = 0;
    std::chrono::steady_clock::time_point lastRequest{};
};

constexpr auto kWakeGap = std::chrono::milliseconds(50);

// Counts the protocol units of one intercepted block: requests from the client, or the
// replies (and events and errors, which are not counted) sent to it.
void countBlock(const std::uint8_t* data, std::size_t size, bool fromServer, Tally& tally) {
    std::size_t at = 0;
    while (at + 4 <= size) {
        std::size_t unit = 0;
        if (fromServer) {
            if (at + 32 > size)
                break;
            std::uint32_t length = 0;
            std::memcpy(&length, data + at + 4, 4);
            const std::uint8_t kind = data[at] & 0x7f;
            if (kind == 1) {
                ++tally.replies;
                unit = 32 + std::size_t{length} * 4;
            } else if (kind == XCB_GE_GENERIC) {
                unit = 32 + std::size_t{length} * 4;
            } else {
                unit = 32;
            }
        } else {
            std::uint16_t length = 0;
            std::memcpy(&length, data + at + 2, 2);
            std::uint32_t big = length;
            if (length == 0 && at + 8 <= size)
                std::memcpy(&big, data + at + 4, 4); // BIG-REQUESTS
            ++tally.requests;
            unit = std::size_t{big} * 4;
        }
        if (unit == 0)
            break;
        at += unit;
    }
}

// Records everything the given clients send and receive from enable() until disable().
class Recorder final {
public:
    Recorder(Connection& control, const std::vector<std::uint32_t>& clients)
        : m_control(control), m_context(xcb_generate_id(control.c)) {
        xcb_record_range_t range{};
        range.core_requests = {1, 127};
        range.core_replies = {1, 127};
        range.ext_requests = {{128, 255}, {0, 0xffff}};
        range.ext_replies = {{128, 255}, {0, 0xffff}};
        std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
            xcb_request_check(m_control.c, xcb_record_create_context_checked(
                                               m_control.c, m_context, 0,
                                               static_cast<std::uint32_t>(clients.size()), 1,
                                               clients.data(), &range)),
            &std::free);
        m_created = !error;
        const xcb_setup_t* setup = xcb_get_setup(m_control.c);
        m_mask = ~setup->resource_id_mask;
    }
    ~Recorder() {
        disable();
        if (m_created) {
            xcb_record_free_context(m_control.c, m_context);
            xcb_flush(m_control.c);
        }
    }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    bool created() const { return m_created; }

    // Starts taking data on a connection of its own (the server answers the enabling
    // request with one reply per block until the context is disabled).
    void enable() {
        m_reader = std::thread([this] {
            const xcb_record_enable_context_cookie_t cookie =
                xcb_record_enable_context(m_data.c, m_context);
            for (;;) {
                std::unique_ptr<xcb_record_enable_context_reply_t, decltype(&std::free)> reply(
                    xcb_record_enable_context_reply(m_data.c, cookie, nullptr), &std::free);
                if (!reply)
                    return;
                if (reply->category == StartOfData)
                    m_started = true;
                if (reply->category == EndOfData)
                    return;
                if (reply->category != FromServer && reply->category != FromClient)
                    continue;
                const int length = xcb_record_enable_context_data_length(reply.get());
                if (length <= 0)
                    continue;
                Tally& tally = m_tallies[reply->xid_base & m_mask];
                const int requestsBefore = tally.requests;
                countBlock(xcb_record_enable_context_data(reply.get()),
                           static_cast<std::size_t>(length), reply->category == FromServer, tally);
                if (tally.requests > requestsBefore) {
                    const auto now = std::chrono::steady_clock::now();
                    if (tally.wakeups == 0 || now - tally.lastRequest > kWakeGap)
                        ++tally.wakeups;
                    tally.lastRequest = now;
                }
            }
        });
    }
    bool waitStarted(int timeoutMs) const {
        for (int waited = 0; !m_started && waited < timeoutMs; waited += 10)
            QThread::msleep(10);
        return m_started;
    }
    void disable() {
        if (!m_reader.joinable())
            return;
        xcb_record_disable_context(m_control.c, m_context);
        xcb_flush(m_control.c);
        m_reader.join();
    }
    // After disable(): what the clients of `bases` did.
    Tally tally(const std::vector<std::uint32_t>& bases) const {
        Tally sum;
        for (const std::uint32_t base : bases) {
            const auto found = m_tallies.find(base & m_mask);
            if (found == m_tallies.end())
                continue;
            sum.requests += found->second.requests;
            sum.replies += found->second.replies;
            sum.wakeups += found->second.wakeups;
        }
        return sum;
    }

private:
    Connection& m_control;
    Connection m_data;
    xcb_record_context_t m_context;
    bool m_created = false;
    std::uint32_t m_mask = ~0u;
    std::atomic<bool> m_started{false};
    std::map<std::uint32_t, Tally> m_tallies;
    std::thread m_reader;
};

std::vector<std::uint32_t> waitClients(xcb_connection_t* c, const ProgramRun& run) {
    for (int i = 0; i < 250; ++i) {
        std::vector<std::uint32_t> bases = clientsOf(c, run.pid());
        if (!bases.empty())
            return bases;
        QThread::msleep(20);
    }
    return {};
}

QJsonObject asJson(const Tally& t) {
    return QJsonObject{{QStringLiteral("replies"), t.replies},
                       {QStringLiteral("requests"), t.requests},
                       {QStringLiteral("wakeups"), t.wakeups}};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bench::DriverArgs args(
        app, {bench::program("xcb-poll", "reference"), bench::number("seconds", "window", "10")});
    const double seconds = args.number(QStringLiteral("seconds"));

    bench::Results results(QStringLiteral("round_trips"), args.out());
    bench::Measure perTick(QStringLiteral("idle_tick_round_trips"),
                           QStringLiteral("idle tick: X round trips per tick"), QString(),
                           QStringLiteral("xcb_poll"),
                           {bench::BarKind::ValueAtMost, 0, QStringLiteral("0")});
    perTick.note = QStringLiteral("replies the server sent (RECORD) over %1 s idle, per tick "
                                  "(captorix: a wake-up of its main thread)")
                       .arg(seconds);
    bench::Measure perMinute(QStringLiteral("idle_round_trips_minute"),
                             QStringLiteral("idle: X round trips per minute"), QString(),
                             QStringLiteral("xcb_poll"),
                             {bench::BarKind::ValueAtMost, 0, QStringLiteral("0")});
    perMinute.note =
        QStringLiteral("replies the server sent (RECORD) over %1 s idle, per minute").arg(seconds);
    const auto fail = [&](const QString& why, bool missingTool = false) {
        results.unavailable(perTick, why, missingTool);
        results.unavailable(perMinute, why, missingTool);
        return results.finish();
    };

    Connection control;
    if (!control.ok())
        return fail(QStringLiteral("no connection to the display"));
    if (!hasExtension(control.c, &xcb_record_id) || !hasExtension(control.c, &xcb_res_id))
        // An X server built without them: a tool missing, as a program would be.
        return fail(QStringLiteral("the display lacks RECORD or X-Resource"), true);

    auto program = ProgramRun::inOwnFolder(args.captorix());
    auto reference = ProgramRun::other(args.text(QStringLiteral("xcb-poll")), {});
    if (!program || !reference || !program->started())
        return fail(QStringLiteral("the programs did not start"));
    const std::vector<std::uint32_t> programClients = waitClients(control.c, *program);
    const std::vector<std::uint32_t> referenceClients = waitClients(control.c, *reference);
    if (programClients.empty() || referenceClients.empty())
        return fail(QStringLiteral("the programs' connections were not found"));
    // Past the start-up and the window's repaint three seconds in.
    QThread::msleep(4000);

    std::vector<std::uint32_t> clients = programClients;
    clients.insert(clients.end(), referenceClients.begin(), referenceClients.end());
    Recorder recorder(control, clients);
    if (!recorder.created())
        return fail(QStringLiteral("the server refused the recording"));
    recorder.enable();
    if (!recorder.waitStarted(5000)) {
        recorder.disable();
        return fail(QStringLiteral("the recording did not start"));
    }
    const std::int64_t programWake0 = bench::mainThreadWakeups(program->pid());
    const std::int64_t referenceWake0 = bench::mainThreadWakeups(reference->pid());
    QThread::msleep(static_cast<unsigned long>(seconds * 1000));
    const std::int64_t programTicks = bench::mainThreadWakeups(program->pid()) - programWake0;
    const std::int64_t referenceTicks = bench::mainThreadWakeups(reference->pid()) - referenceWake0;
    recorder.disable();
    const bool alive = program->running() && reference->running();
    program->stop();
    reference->stop();
    if (!alive)
        return fail(QStringLiteral("a program ended during the window"));

    const Tally mine = recorder.tally(programClients);
    const Tally theirs = recorder.tally(referenceClients);
    if (theirs.requests == 0) {
        // The reference asks five times a second: a recording without it counted nothing.
        return fail(QStringLiteral("nothing of the reference was recorded"));
    }
    perMinute.program = mine.replies * 60 / seconds;
    perMinute.reference = theirs.replies * 60 / seconds;
    results.add(perMinute);
    // An event-driven program has no idle ticks: nothing to divide by, and the figure per
    // minute is the one that counts.
    if (programTicks <= 0) {
        results.notApplicable(perTick, QStringLiteral("no idle ticks (the program never woke)"));
    } else {
        perTick.program = double(mine.replies) / double(programTicks);
        // The reference polls five times a second, by construction.
        perTick.reference = double(theirs.replies) / (seconds * 5);
        results.add(perTick);
    }
    results.detail(QStringLiteral("program_ticks"), double(programTicks));
    results.detail(QStringLiteral("reference_main_thread_wakeups"), double(referenceTicks));
    results.detail(QStringLiteral("window_seconds"), seconds);
    results.detail(QStringLiteral("program_connections"), static_cast<int>(programClients.size()));
    results.detail(QStringLiteral("program"), asJson(mine));
    results.detail(QStringLiteral("reference"), asJson(theirs));
    return results.finish();
}
