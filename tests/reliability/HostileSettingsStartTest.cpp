// The captorix executable started beside a hostile settings file: it comes up, and the
// next text copied lands in the text capture file the table names (the one the settings
// give, or the default).
#include "tests/kit/ProgramRun.h"
#include "tests/reliability/HostileSettings.h"

#include "tests/kit/Xclip.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using namespace reliability;

struct StartCase {
    const char* name;
    // The settings file's content, given the program's folder.
    std::function<QByteArray(const QString& folder)> content;
    const char* special;
    // Where the text goes, given the program's folder and the working folder.
    std::function<QString(const QString& folder, const QString& working)> textFile;
};

void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

QString defaultFile(const QString& folder, const QString&) {
    return folder + QStringLiteral("/screen.TXT");
}

const StartCase kCases[] = {
    {"Empty", [](const QString&) { return QByteArray(); }, nullptr, defaultFile},
    {"OneLine", [](const QString& f) { return QFile::encodeName(f) + "/shot\r\n"; }, nullptr,
     defaultFile},
    // The second value is bytes 11 and 12: a file of that name in the working folder.
    {"EveryByteValue", [](const QString&) { return allByteValues(); }, nullptr,
     [](const QString&, const QString& working) {
         return working + QLatin1Char('/') + QFile::decodeName("\x0b\x0c");
     }},
    {"BinaryFirstValue",
     [](const QString& f) {
         return binaryValue(5000) + "\r\n" + QFile::encodeName(f) + "/b.txt\r\n";
     },
     nullptr,
     [](const QString& f, const QString&) {
         return f + QStringLiteral("/b.txt");
     }},
    {"ThousandsOfLines",
     [](const QString& f) {
         return QFile::encodeName(f) + "/shot\r\n" + QFile::encodeName(f) + "/many.txt\r\n" +
                numberedLines(20000);
     },
     nullptr,
     [](const QString& f, const QString&) {
         return f + QStringLiteral("/many.txt");
     }},
    {"AFirstLineOfMegabytes",
     [](const QString& f) {
         return QByteArray(4 << 20, 'a') + "\r\n" + QFile::encodeName(f) + "/long.txt\r\n";
     },
     nullptr,
     [](const QString& f, const QString&) {
         return f + QStringLiteral("/long.txt");
     }},
    {"UnmatchedQuote",
     [](const QString& f) { return "\"" + QFile::encodeName(f) + "/shot\r\n/x.txt\r\n"; }, nullptr,
     defaultFile},
    {"ANamedPipeInItsPlace", [](const QString&) { return QByteArray(); }, "fifo", defaultFile},
    {"ALinkToTheDeviceOfZeros", [](const QString&) { return QByteArray(); }, "zeros", defaultFile},
    {"AFolderInItsPlace", [](const QString&) { return QByteArray(); }, "folder", defaultFile},
};

class HostileSettingsStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(HostileSettingsStart, TheProgramComesUpAndCapturesWhereTheTableSays) {
    const StartCase& c = GetParam();
    TempDir dir, runtime, working;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(place(dir.file(QStringLiteral("CPTX3162.ini")), c.content(dir.path()), c.special));

    ProgramRun program(dir.path(), programEnvironment(runtime.path()),
                       Launch{.workingFolder = working.path()});
    ASSERT_TRUE(program.started());
    // Start-up empties the clipboard once, perhaps just after a copy: the same text is
    // copied again until it arrives (a repeat is written once).
    const QString textFile = c.textFile(dir.path(), working.path());
    bool taken = false;
    for (int attempt = 0; attempt < 3 && !QFileInfo::exists(textFile); ++attempt) {
        XclipCopy text("after a hostile settings file");
        taken = text.waitReleased(15000);
    }
    EXPECT_TRUE(taken) << "the program did not take the text";
    EXPECT_EQ(TempDir::readAll(textFile), QByteArray("after a hostile settings file\r\n"));
    EXPECT_TRUE(program.running());
}

INSTANTIATE_TEST_SUITE_P(HostileInput, HostileSettingsStart, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<StartCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
