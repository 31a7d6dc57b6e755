// The settings reader over any bytes: every read either gives a value and moves on, or says
// that no value is left; nothing else happens, whatever the file holds. And any two values
// written by the settings writer read back exactly as they were, whatever bytes they name.
#include "core/SettingsFile.h"
#include "host/HostError.h"
#include "host/PathBytes.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "settings reader: %s\n", what);
    std::abort();
}

void readEverything(const QByteArray& content) {
    settings_file::Reader reader;
    reader.openBytes(content);
    qsizetype values = 0;
    for (;;) {
        try {
            reader.readValue();
        } catch (const host::HostError& error) {
            if (error.number() != host::ErrorNumber::PastEndOfFile)
                fail("a read failed with another error than the end of the file");
            break;
        }
        // Each value takes at least one byte (its delimiter, if nothing else).
        if (++values > content.size())
            fail("a read gave a value without moving on");
    }
    reader.close();
    try {
        reader.readValue();
        fail("a closed reader gave a value");
    } catch (const host::HostError& error) {
        if (error.number() != host::ErrorNumber::BadFileNumber)
            fail("a closed reader failed with another error than a bad file number");
    }
}

void writeAndReadBack(const QByteArray& input) {
    // Two values from the input: up to its first 0xff byte, and after it.
    const qsizetype split = input.indexOf('\xff');
    const QString first = QString::fromUtf8(split < 0 ? input : input.left(split));
    const QString second = split < 0 ? QString() : QString::fromUtf8(input.mid(split + 1));

    settings_file::Reader reader;
    reader.openBytes(settings_file::format({first, second}));
    if (reader.readValue() != first)
        fail("the first value did not read back as written");
    if (reader.readValue() != second)
        fail("the second value did not read back as written");
}

// Any bytes as a name: held as text and turned back into the same bytes, and written to the
// settings file and read from it unchanged.
void bytesReadBack(const QByteArray& input) {
    const QString name = host::pathFromBytes(input);
    if (host::pathToBytes(name) != input)
        fail("a name did not turn back into its bytes");
    settings_file::Reader reader;
    reader.openBytes(settings_file::format({name, name}));
    if (reader.readValue() != name || reader.readValue() != name)
        fail("a name that is not UTF-8 did not read back as written");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    readEverything(input);
    writeAndReadBack(input);
    bytesReadBack(input);
    return 0;
}
