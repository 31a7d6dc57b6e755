// Hostile settings files met by the start-up load (the real settings reader and real files
// in a temporary program folder). Each has one outcome, stated in the table: the two values
// read (the file left as it is), or the defaults (the file replaced by them, when it can be).
// Whatever was read is written back and read again unchanged.
#include "tests/reliability/HostileSettings.h"
#include "tests/reliability/Reliability.h"

#include "core/Settings.h"
#include "core/SettingsFile.h"
#include "host/PathBytes.h"
#include "host/posix/PosixFiles.h"
#include "tests/support/TempDir.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>

namespace {

using namespace reliability;

struct Read {
    QByteArray first, second; // as bytes of the file
};

struct SettingsCase {
    const char* name;
    std::function<QByteArray()> content;
    const char* special;      // what stands in the file's place instead of a file
    std::optional<Read> read; // none: the defaults
    bool replaced;            // whether the file is then a file holding the defaults
};

void PrintTo(const SettingsCase& c, std::ostream* os) {
    *os << c.name;
}

QByteArray bytes(const char* text, qsizetype size) {
    return QByteArray(text, size);
}

const SettingsCase kCases[] = {
    {"Empty", [] { return QByteArray(); }, nullptr, std::nullopt, true},
    {"OneLine", [] { return QByteArray("/x/shot\r\n"); }, nullptr, std::nullopt, true},
    {"OneLineWithoutItsEnd", [] { return QByteArray("/x/shot"); }, nullptr, std::nullopt, true},
    {"OnlyLineEnds", [] { return QByteArray("\r\n\r\n\r\n"); }, nullptr, Read{"", ""}, false},
    {"OnlyCommas", [] { return QByteArray(",,,,,\r\n"); }, nullptr, Read{"", ""}, false},
    // A value ends at the first line end: bytes 0 to 9, then 11 and 12.
    {"EveryByteValue", [] { return allByteValues(); }, nullptr,
     Read{bytes("\0\1\2\3\4\5\6\7\x08\x09", 10), "\x0b\x0c"}, false},
    {"BinaryFirstValue", [] { return binaryValue(5000) + "\r\n/x/screen.TXT\r\n"; }, nullptr,
     Read{binaryValue(5000), "/x/screen.TXT"}, false},
    {"NulBytes", [] { return bytes("/a/\0b\r\n/c\0\r\n", 12); }, nullptr,
     Read{bytes("/a/\0b", 5), bytes("/c\0", 3)}, false},
    {"ThousandsOfLines", [] { return numberedLines(20000); }, nullptr, Read{"/line/0", "/line/1"},
     false},
    {"LinesOfMegabytes",
     [] { return QByteArray(4 << 20, 'a') + "\r\n" + QByteArray(3 << 20, 'b') + "\r\n"; }, nullptr,
     Read{QByteArray(4 << 20, 'a'), QByteArray(3 << 20, 'b')}, false},
    {"OneLineOf12MegabytesWithoutItsEnd", [] { return QByteArray(12 << 20, 'c'); }, nullptr,
     std::nullopt, true},
    {"LargerThanTheReaderTakes",
     [] { return QByteArray(9 << 20, 'd') + "\r\n" + QByteArray(9 << 20, 'e') + "\r\n"; }, nullptr,
     std::nullopt, true},
    // An unmatched quote runs to the end of the file: one value only.
    {"UnmatchedQuoteInTheFirstLine", [] { return QByteArray("\"/a/b\r\n/c/d\r\n"); }, nullptr,
     std::nullopt, true},
    {"UnmatchedQuoteInTheSecondLine", [] { return QByteArray("/a/b\r\n\"/c/d\r\n"); }, nullptr,
     Read{"/a/b", "/c/d\r\n"}, false},
    {"QuotesCommasAndWhatFollowsAClosingQuote",
     [] { return QByteArray("\"a,\"\"b\"\" c\" junk, second\r\n"); }, nullptr,
     Read{"a,\"b\" c", "second"}, false},
    {"ManyDoubledQuotes", [] { return '"' + QByteArray(2 << 20, '"') + "\"\r\nx\r\n"; }, nullptr,
     Read{QByteArray(1 << 20, '"'), "x"}, false},
    {"ANamedPipeInItsPlace", [] { return QByteArray(); }, "fifo", std::nullopt, true},
    // Neither readable nor replaceable: the defaults in memory, what stands there left alone
    // (a link is followed to a plain file only: the device is not replaced).
    {"ALinkToTheDeviceOfZeros", [] { return QByteArray(); }, "zeros", std::nullopt, false},
    {"AFolderInItsPlace", [] { return QByteArray(); }, "folder", std::nullopt, false},
};

class HostileSettings : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(HostileSettings, LoadAtStartupHasItsOneOutcome) {
    const SettingsCase& c = GetParam();
    TempDir dir;
    host::PosixFiles files;
    Settings settings(files, ProgramPaths::fromReportedFolder(dir.path()));
    const QString file = settings.paths().settingsFile;
    const QByteArray content = c.content();
    ASSERT_TRUE(place(file, content, c.special));

    settings.loadSettingsAtStartup();

    if (c.read) {
        EXPECT_EQ(settings.bitmapBaseName, host::pathFromBytes(c.read->first));
        EXPECT_EQ(settings.textCaptureFile, host::pathFromBytes(c.read->second));
    } else {
        EXPECT_EQ(settings.bitmapBaseName, settings.defaultBitmapBaseName());
        EXPECT_EQ(settings.textCaptureFile, settings.defaultTextCaptureFile());
    }
    const QFileInfo after(file);
    if (c.replaced) {
        EXPECT_TRUE(after.isFile() && !after.isSymLink());
        EXPECT_EQ(TempDir::readAll(file),
                  settings_file::format(
                      {settings.defaultBitmapBaseName(), settings.defaultTextCaptureFile()}));
    } else if (!c.special) {
        EXPECT_TRUE(TempDir::readAll(file) == content) << "the file was changed";
    } else if (QByteArray(c.special) == "zeros") {
        EXPECT_EQ(after.symLinkTarget(), QStringLiteral("/dev/zero")) << "the link was changed";
        struct stat device {};
        EXPECT_TRUE(::stat("/dev/zero", &device) == 0 && S_ISCHR(device.st_mode))
            << "the device behind the link was replaced";
    } else {
        EXPECT_TRUE(after.isDir()) << "what stood in the file's place was changed";
    }
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("CPTX3162.ini")})
        << "something was left beside the settings file";

    // What was read is written back and reads back unchanged.
    if (c.read) {
        const QStringList held{settings.bitmapBaseName, settings.textCaptureFile};
        settings.saveSettings();
        settings.bitmapBaseName.clear();
        settings.textCaptureFile.clear();
        settings.readSettings();
        EXPECT_EQ(QStringList({settings.bitmapBaseName, settings.textCaptureFile}), held);
    }
}

INSTANTIATE_TEST_SUITE_P(HostileInput, HostileSettings, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SettingsCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
