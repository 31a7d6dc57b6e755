#pragma once

#include <QList>

#include <cstdint>
#include <map>

namespace bench {

// What the kernel says about a group of processes at one moment, read from /proc.
struct ProcessSample {
    // On-CPU time of every live thread, from schedstat (nanoseconds), in all and by thread.
    std::int64_t cpuNs = 0;
    std::map<std::int64_t, std::int64_t> threadCpuNs;
    // User + system time from stat, in clock ticks turned into nanoseconds (10 ms steps);
    // it also counts threads that have ended.
    std::int64_t statCpuNs = 0;
    // VmRSS from status, summed over the processes.
    std::int64_t rssKb = 0;
    // Its parts: anonymous memory, and pages of mapped files (libraries, fonts, data).
    std::int64_t anonKb = 0;
    std::int64_t fileKb = 0;
    // Physical pages resident in any of the processes, each counted once (from pagemap);
    // -1 when the kernel hides page frames (not root).
    std::int64_t distinctKb = -1;
    int processes = 0;
};

// The process and all its descendants that are alive now.
QList<std::int64_t> processTree(std::int64_t root);

ProcessSample sampleProcesses(const QList<std::int64_t>& pids);

// On-CPU time spent between two samples, thread by thread: a thread that ended in between
// takes its time out of the sum of live threads, which would make the difference of the
// sums too small, even below zero. Its time since the first sample is lost instead.
std::int64_t cpuNsBetween(const ProcessSample& before, const ProcessSample& after);

// On-CPU time and wake-ups of every thread that ran while it was followed, counted whole:
// a group of processes looked at again and again (by /proc, which does not wake them), each
// thread from its value when first seen (0 for one born after the first look) to its value
// when last seen, so that a thread that ends in the middle (a pool's idle thread expiring)
// keeps what it spent until the look before its end.
class ThreadFollow final {
public:
    explicit ThreadFollow(QList<std::int64_t> pids);
    void look();
    std::int64_t cpuNs() const;
    // Times a thread was put on a CPU (schedstat's third figure): its wake-ups.
    std::int64_t wakeups() const;
    int threadsSeen() const { return int(m_threads.size()); }
    int threadsEnded() const;

private:
    struct Thread {
        std::int64_t firstNs = 0, lastNs = 0, firstRuns = 0, lastRuns = 0;
        bool alive = true;
    };
    QList<std::int64_t> m_pids;
    std::map<std::int64_t, Thread> m_threads;
    bool m_looked = false;
};

// VmRSS of one process in kB; -1 when it is gone.
std::int64_t residentKb(std::int64_t pid);
// The highest VmRSS of one process so far (VmHWM) in kB; -1 when it is gone.
std::int64_t peakResidentKb(std::int64_t pid);
// Starts the process's highest resident size afresh from its size now; false when the kernel
// does not let it.
bool resetPeakResident(std::int64_t pid);
// Its private memory (USS): resident pages no other process maps, in kB (smaps_rollup);
// -1 when it is gone or hidden.
std::int64_t privateKb(std::int64_t pid);
// Its proportional share of the memory it maps (PSS: each shared page divided among the
// processes mapping it) and its anonymous memory (heap, stacks: not from a file), in kB
// (smaps_rollup); -1 when it is gone or hidden.
std::int64_t proportionalKb(std::int64_t pid);
std::int64_t anonymousKb(std::int64_t pid);

// How many times the main thread of a process has gone to sleep and been woken so far (its
// voluntary context switches): over an idle window, the ticks of a program whose timers run
// on that thread, whether or not they talk to anybody. -1 when it is gone.
std::int64_t mainThreadWakeups(std::int64_t pid);

} // namespace bench
