// The program's paths: its folder as reported, the settings and help files derived from it.
#include "core/ProgramPaths.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(ProgramPaths, DropsOneTrailingSeparatorAndDerivesTheFileNames) {
    struct Case {
        const char* reported;
        const char* folder;
        const char* settings;
        const char* help;
    };
    const Case cases[] = {
        {"/opt/tools", "/opt/tools", "/opt/tools/CPTX3162.ini", "/opt/tools/CPTX3162.hlp"},
        {"/", "", "/CPTX3162.ini", "/CPTX3162.hlp"},
        {"/opt/tools/", "/opt/tools", "/opt/tools/CPTX3162.ini", "/opt/tools/CPTX3162.hlp"},
    };
    for (const Case& c : cases) {
        const ProgramPaths p = ProgramPaths::fromReportedFolder(QString::fromUtf8(c.reported));
        EXPECT_EQ(p.folder, QString::fromUtf8(c.folder)) << c.reported;
        EXPECT_EQ(p.settingsFile, QString::fromUtf8(c.settings)) << c.reported;
        EXPECT_EQ(p.helpFile, QString::fromUtf8(c.help)) << c.reported;
    }
}

TEST(ProgramPaths, HelpFileBesideTheProgramElseWhereTheInstallPutsIt) {
    struct Case {
        std::set<QString> present;
        QString found;
    };
    const QString beside = "/opt/x/bin/CPTX3162.hlp";
    const QString installed = "/opt/x/share/captorix/CPTX3162.hlp";
    const Case cases[] = {
        {{beside, installed}, beside},
        {{installed}, installed},
        {{}, beside}, // the help window names the file it misses
    };
    for (const Case& c : cases) {
        ProgramPaths p = ProgramPaths::fromReportedFolder("/opt/x/bin/");
        p.findHelpFile([&](const QString& file) { return c.present.count(file) > 0; });
        EXPECT_EQ(p.helpFile, c.found);
    }
}

} // namespace
