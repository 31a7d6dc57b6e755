#include "bench/support/ProcStats.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <unordered_set>

namespace bench {
namespace {

QByteArray readProc(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The fields of /proc/<pid>/stat after the command name, which may hold blanks.
QList<QByteArray> statFields(std::int64_t pid) {
    const QByteArray stat = readProc(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return {};
    return stat.mid(close + 2).trimmed().split(' ');
}

std::int64_t statusKb(std::int64_t pid, const QByteArray& key) {
    const QByteArray status = readProc(QStringLiteral("/proc/%1/status").arg(pid));
    for (const QByteArray& line : status.split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Adds the page frames resident in the process to `frames`; false when they are hidden.
bool addFrames(std::int64_t pid, std::unordered_set<std::uint64_t>& frames) {
    const QByteArray maps = readProc(QStringLiteral("/proc/%1/maps").arg(pid));
    const QByteArray path = QStringLiteral("/proc/%1/pagemap").arg(pid).toLocal8Bit();
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    bool sawFrame = false, sawPresent = false;
    std::vector<std::uint64_t> entries;
    for (const QByteArray& line : maps.split('\n')) {
        const qsizetype dash = line.indexOf('-'), space = line.indexOf(' ');
        if (dash < 0 || space < dash)
            continue;
        const std::uint64_t start = line.left(dash).toULongLong(nullptr, 16);
        const std::uint64_t end = line.mid(dash + 1, space - dash - 1).toULongLong(nullptr, 16);
        if (line.endsWith("[vsyscall]") || end <= start)
            continue;
        const std::uint64_t pages = (end - start) / static_cast<std::uint64_t>(pageSize);
        entries.resize(pages);
        const off_t offset = static_cast<off_t>(start / static_cast<std::uint64_t>(pageSize) * 8);
        const ssize_t got = ::pread(fd, entries.data(), pages * 8, offset);
        if (got <= 0)
            continue;
        for (size_t i = 0; i < static_cast<size_t>(got) / 8; ++i) {
            const std::uint64_t e = entries[i];
            if (!(e >> 63 & 1))
                continue; // not present
            sawPresent = true;
            const std::uint64_t frame = e & ((std::uint64_t(1) << 55) - 1);
            if (frame != 0) {
                sawFrame = true;
                frames.insert(frame);
            }
        }
    }
    ::close(fd);
    return sawFrame || !sawPresent;
}

} // namespace

QList<std::int64_t> processTree(std::int64_t root) {
    QHash<std::int64_t, QList<std::int64_t>> children;
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const std::int64_t pid = name.toLongLong(&ok);
        if (!ok)
            continue;
        const QList<QByteArray> fields = statFields(pid);
        if (fields.size() > 1)
            children[fields[1].toLongLong()].push_back(pid); // field 4: the parent
    }
    QList<std::int64_t> tree;
    if (!QFile::exists(QStringLiteral("/proc/%1").arg(root)))
        return tree;
    tree.push_back(root);
    for (qsizetype i = 0; i < tree.size(); ++i)
        tree += children.value(tree[i]);
    return tree;
}

ProcessSample sampleProcesses(const QList<std::int64_t>& pids) {
    ProcessSample sample;
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    std::unordered_set<std::uint64_t> frames;
    bool framesKnown = true;
    for (const std::int64_t pid : pids) {
        const QList<QByteArray> fields = statFields(pid);
        if (fields.size() < 13)
            continue; // gone
        ++sample.processes;
        // utime and stime are fields 14 and 15 of stat; the list starts at field 3.
        sample.statCpuNs +=
            (fields[11].toLongLong() + fields[12].toLongLong()) * 1000000000LL / ticksPerSecond;
        const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
        for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const std::int64_t ns =
                readProc(tasks + QLatin1Char('/') + task + QStringLiteral("/schedstat"))
                    .split(' ')
                    .value(0)
                    .toLongLong();
            sample.cpuNs += ns;
            sample.threadCpuNs[task.toLongLong()] = ns;
        }
        sample.rssKb += std::max<std::int64_t>(0, statusKb(pid, "VmRSS:"));
        sample.anonKb += std::max<std::int64_t>(0, statusKb(pid, "RssAnon:"));
        sample.fileKb += std::max<std::int64_t>(0, statusKb(pid, "RssFile:"));
        framesKnown = framesKnown && addFrames(pid, frames);
    }
    if (framesKnown)
        sample.distinctKb =
            static_cast<std::int64_t>(frames.size()) * ::sysconf(_SC_PAGESIZE) / 1024;
    return sample;
}

std::int64_t cpuNsBetween(const ProcessSample& before, const ProcessSample& after) {
    std::int64_t ns = 0;
    for (const auto& [thread, now] : after.threadCpuNs) {
        const auto then = before.threadCpuNs.find(thread);
        ns +=
            std::max<std::int64_t>(0, now - (then == before.threadCpuNs.end() ? 0 : then->second));
    }
    return ns;
}

std::int64_t residentKb(std::int64_t pid) {
    return statusKb(pid, "VmRSS:");
}

std::int64_t peakResidentKb(std::int64_t pid) {
    return statusKb(pid, "VmHWM:");
}

bool resetPeakResident(std::int64_t pid) {
    QFile refs(QStringLiteral("/proc/%1/clear_refs").arg(pid));
    return refs.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && refs.write("5") == 1;
}

namespace {

// The sum of the named lines of smaps_rollup, in kB; -1 when none is there.
std::int64_t rollupKb(std::int64_t pid, std::initializer_list<const char*> keys) {
    const QByteArray rollup = readProc(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    std::int64_t kb = -1;
    for (const QByteArray& line : rollup.split('\n'))
        for (const char* key : keys)
            if (line.startsWith(key))
                kb = std::max<std::int64_t>(kb, 0) +
                     line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toLongLong();
    return kb;
}

} // namespace

std::int64_t privateKb(std::int64_t pid) {
    return rollupKb(pid, {"Private_Clean:", "Private_Dirty:", "Private_Hugetlb:"});
}

std::int64_t proportionalKb(std::int64_t pid) {
    return rollupKb(pid, {"Pss:"});
}

std::int64_t anonymousKb(std::int64_t pid) {
    return rollupKb(pid, {"Anonymous:"});
}

ThreadFollow::ThreadFollow(QList<std::int64_t> pids) : m_pids(std::move(pids)) {}

void ThreadFollow::look() {
    for (auto& [tid, t] : m_threads)
        t.alive = false;
    for (const std::int64_t pid : m_pids) {
        const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
        for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QList<QByteArray> figures =
                readProc(tasks + QLatin1Char('/') + task + QStringLiteral("/schedstat"))
                    .trimmed()
                    .split(' ');
            if (figures.size() < 3)
                continue; // gone meanwhile
            const std::int64_t ns = figures[0].toLongLong(), runs = figures[2].toLongLong();
            const auto [at, born] = m_threads.try_emplace(task.toLongLong());
            Thread& t = at->second;
            if (born && m_looked) {
                t.firstNs = t.firstRuns = 0; // started after the first look
            } else if (born) {
                t.firstNs = ns;
                t.firstRuns = runs;
            }
            t.lastNs = ns;
            t.lastRuns = runs;
            t.alive = true;
        }
    }
    m_looked = true;
}

std::int64_t ThreadFollow::cpuNs() const {
    std::int64_t ns = 0;
    for (const auto& [tid, t] : m_threads)
        ns += t.lastNs - t.firstNs;
    return ns;
}

std::int64_t ThreadFollow::wakeups() const {
    std::int64_t runs = 0;
    for (const auto& [tid, t] : m_threads)
        runs += t.lastRuns - t.firstRuns;
    return runs;
}

int ThreadFollow::threadsEnded() const {
    return int(std::count_if(m_threads.begin(), m_threads.end(),
                             [](const auto& entry) { return !entry.second.alive; }));
}

std::int64_t mainThreadWakeups(std::int64_t pid) {
    const QByteArray key = "voluntary_ctxt_switches:";
    const QByteArray status = readProc(QStringLiteral("/proc/%1/task/%1/status").arg(pid));
    for (const QByteArray& line : status.split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().toLongLong();
    return -1;
}

} // namespace bench
