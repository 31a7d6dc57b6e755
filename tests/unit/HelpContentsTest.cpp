// The help request of "&Contents" and F1.
#include "info/HelpContents.h"
#include "core/Settings.h"
#include "host/CommonDialog.h"
#include "tests/support/ScriptedHost.h"

#include <gtest/gtest.h>

namespace {

using host::HelpRequest;

class HelpContents : public ::testing::Test, protected ScriptedHost {
protected:
    ProgramPaths paths = ProgramPaths::fromReportedFolder(dir.path());
    Settings settings{files, paths};
    host::CommonDialog CommonDialog1{dialogs, help};

    const HelpRequest contents{dir.path() + "/CPTX3162.hlp", 257, "contents"};
};

TEST_F(HelpContents, OpensTheProgramsHelpFileAtItsContentsTopic) {
    info::showHelpContents(CommonDialog1, settings);

    ASSERT_EQ(help.requests.size(), 1);
    EXPECT_EQ(help.requests[0], contents);
    // Nothing is shown as a file dialog or a message.
    EXPECT_TRUE(dialogs.requests.isEmpty());
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(HelpContents, SetsEveryHelpPropertyAnewOnEachRequest) {
    // Whatever an earlier use left in the shared dialog object...
    const struct {
        QString file;
        int command;
        QString key;
    } leftOver[] = {
        {"/elsewhere/OTHER.hlp", 1, "index"},
        {"", 0, ""},
        {dir.path() + "/CPTX3162.hlp", 3, "CONTENTS "},
    };
    for (const auto& before : leftOver) {
        CommonDialog1.HelpFile = before.file;
        CommonDialog1.HelpCommand = before.command;
        CommonDialog1.HelpKey = before.key;
        info::showHelpContents(CommonDialog1, settings);
    }
    // ...every request is the same one.
    ASSERT_EQ(help.requests.size(), 3);
    for (const HelpRequest& request : help.requests)
        EXPECT_EQ(request, contents);
    EXPECT_EQ(CommonDialog1.HelpFile, contents.helpFile);
    EXPECT_EQ(CommonDialog1.HelpCommand, 257);
    EXPECT_EQ(CommonDialog1.HelpKey, "contents");
}

TEST_F(HelpContents, LeavesTheFileDialogPropertiesAlone) {
    CommonDialog1.DialogTitle = "Save As";
    CommonDialog1.FileName = "/pics/shot";
    CommonDialog1.Filter = "Pictures(*.bmp)|*.bmp";

    info::showHelpContents(CommonDialog1, settings);

    EXPECT_EQ(CommonDialog1.DialogTitle, "Save As");
    EXPECT_EQ(CommonDialog1.FileName, "/pics/shot");
    EXPECT_EQ(CommonDialog1.Filter, "Pictures(*.bmp)|*.bmp");
}

TEST_F(HelpContents, FollowsThePathsStartUpComputed) {
    // A program in the root folder: the help file is "/CPTX3162.hlp", not "//...".
    const struct {
        QString reported;
        QString helpFile;
    } cases[] = {
        {"/", "/CPTX3162.hlp"},
        {"/opt/captorix/", "/opt/captorix/CPTX3162.hlp"},
        {"/opt/captorix", "/opt/captorix/CPTX3162.hlp"},
    };
    for (const auto& c : cases) {
        settings.usePaths(ProgramPaths::fromReportedFolder(c.reported));
        info::showHelpContents(CommonDialog1, settings);
        ASSERT_FALSE(help.requests.isEmpty());
        EXPECT_EQ(help.requests.back().helpFile, c.helpFile) << c.reported.toStdString();
    }
}

} // namespace
