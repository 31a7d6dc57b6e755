#include "tests/kit/CoreDumps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/resource.h>

namespace core_dumps {
namespace {

QByteArray kernelSetting(const char* path) {
    QFile f(QString::fromLatin1(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
}

// The kernel's file name pattern with what can be known filled in and the rest left to
// match anything.
QString expanded(const QByteArray& pattern, pid_t pid) {
    QString name;
    bool namesPid = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' || i + 1 == pattern.size()) {
            name += QLatin1Char(pattern[i]);
            continue;
        }
        switch (pattern[++i]) {
        case '%':
            name += QLatin1Char('%');
            break;
        case 'p':
        case 'P':
        case 'i':
        case 'I':
            name += QString::number(pid);
            namesPid = true;
            break;
        default:
            name += QLatin1Char('*');
        }
    }
    if (!namesPid && kernelSetting("/proc/sys/kernel/core_uses_pid") == "1")
        name += QLatin1Char('.') + QString::number(pid);
    return name;
}

} // namespace

void allow() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_CORE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_CORE, &limit);
    }
}

QString whereIs(pid_t pid, const QString& workingFolder) {
    const QByteArray pattern = kernelSetting("/proc/sys/kernel/core_pattern");
    if (pattern.startsWith('|')) {
        QString where = QStringLiteral("handed by the kernel to the program \"%1\" "
                                       "(kernel.core_pattern)")
                            .arg(QString::fromLocal8Bit(pattern.mid(1)));
        if (pattern.contains("systemd-coredump"))
            where += QStringLiteral("; coredumpctl info %1 shows it").arg(pid);
        return where;
    }
    rlimit limit{};
    ::getrlimit(RLIMIT_CORE, &limit);
    if (limit.rlim_max == 0)
        return QStringLiteral("none: core files are forbidden here (hard limit 0)");
    const QFileInfo file(QDir(workingFolder), expanded(pattern.isEmpty() ? "core" : pattern, pid));
    const QStringList found =
        file.dir().entryList({file.fileName()}, QDir::Files | QDir::System | QDir::Hidden);
    if (found.isEmpty())
        return QStringLiteral("none found as %1 (the kernel wrote no core)")
            .arg(file.absoluteFilePath());
    return QStringLiteral("kept at %1").arg(file.dir().filePath(found.front()));
}

} // namespace core_dumps
