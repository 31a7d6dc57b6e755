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

std::int64_t privateKb(std::int64_t pid) {
    const QByteArray rollup = readProc(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    std::int64_t kb = -1;
    for (const QByteArray& line : rollup.split('\n'))
        if (line.startsWith("Private_Clean:") || line.startsWith("Private_Dirty:") ||
            line.startsWith("Private_Hugetlb:"))
            kb = std::max<std::int64_t>(kb, 0) +
                 line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toLongLong();
    return kb;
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
