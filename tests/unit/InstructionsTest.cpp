// The capture keys shown by the program icon.
#include "info/Instructions.h"
#include "tests/fakes/FakeMessageBox.h"

#include <gtest/gtest.h>

namespace {

TEST(Instructions, AreTheFourLinesJoinedByLineFeeds) {
    const QByteArray expected = "1. Print Active Windows- Press <Alt><Print Screen> key\n"
                                "2. Print Full Screen- Press <Print Screen> key\n"
                                "3. Capture Full Text Document- <Ctrl><A> then <Ctrl><C>\n"
                                "4. Capture Selected Text- <Ctrl><C>";
    EXPECT_EQ(info::captureInstructions().toUtf8(), expected);
}

TEST(Instructions, ShowAnOkOnlyBoxTitledWithTheProductName) {
    host::FakeMessageBox boxes;
    info::showCaptureInstructions(boxes);

    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].prompt.toUtf8(), info::captureInstructions().toUtf8());
    EXPECT_EQ(boxes.shown[0].style, 0);
    EXPECT_EQ(boxes.shown[0].title, "CAPTORIX");
    EXPECT_FALSE(boxes.shown[0].prompt.contains('\r'));
    EXPECT_FALSE(boxes.shown[0].prompt.endsWith('\n'));
}

} // namespace
