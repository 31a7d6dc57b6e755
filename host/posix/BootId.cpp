#include "host/posix/BootId.h"

#include <QFile>

#include <algorithm>

namespace host {
namespace {

constexpr qsizetype kBootSize = 16;

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

QByteArray thisBoot() {
    QByteArray boot(kBootSize, '\0');
    // Linux keeps a random identity for every start of the system.
    QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    if (!file.open(QIODevice::ReadOnly))
        return boot;
    const QByteArray text = file.read(64);
    qsizetype digits = 0;
    for (const char c : text) {
        const int value = hexDigit(c);
        if (value < 0)
            continue;
        if (digits == 2 * kBootSize)
            return QByteArray(kBootSize, '\0'); // not the identity looked for
        boot[digits / 2] = char(boot[digits / 2] | (digits % 2 == 0 ? value << 4 : value));
        ++digits;
    }
    return digits == 2 * kBootSize ? boot : QByteArray(kBootSize, '\0');
}

bool sameBoot(const QByteArray& boot, const QByteArray& current) {
    return boot.size() == kBootSize && boot == current &&
           std::any_of(boot.begin(), boot.end(), [](char c) { return c != '\0'; });
}

} // namespace host
