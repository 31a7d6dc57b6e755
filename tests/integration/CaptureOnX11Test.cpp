// The capture engine in the real main window, on the real X11 clipboard, with real files;
// only the dialogs and questions are scripted. xclip is the outside program that copies.
#include "app/Settings.h"
#include "app/startfrm.h"
#include "host/x11/X11Clipboard.h"
#include "tests/support/ScriptedHost.h"
#include "tests/support/Xclip.h"

#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace {

class CaptureOnX11 : public ::testing::Test {
protected:
    std::unique_ptr<host::X11Clipboard> clipboard = host::X11Clipboard::connect();
    ScriptedHost scripted{clipboard.get()};
    TempDir& dir = scripted.dir;
    host::FakeFileDialog& dialogs = scripted.dialogs;
    host::FakeMessageBox& boxes = scripted.boxes;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<startfrm> window;

    void SetUp() override {
        ASSERT_TRUE(clipboard) << "no X display";
        settings = std::make_unique<Settings>(scripted.files);
        window = std::make_unique<startfrm>(scripted.host, *settings);
        ASSERT_TRUE(window->startfrm_Load());
    }

    QString textFile() const { return dir.file(QStringLiteral("screen.TXT")); }

    // Copies like another program and waits until the program has taken it off the
    // clipboard.
    void copy(const QByteArray& data) {
        XclipCopy xclip(data);
        ASSERT_TRUE(xclip.waitReleased(10000)) << "the clipboard was not emptied";
    }
};

TEST_F(CaptureOnX11, CapturesNewTextsInOrderAndRepeatsOnlyOnce) {
    for (const char* text : {"A", "B", "A", "A", "C"})
        copy(text);
    EXPECT_EQ(TempDir::readAll(textFile()), QByteArray("A\r\nB\r\nA\r\nC\r\n"));
    EXPECT_EQ(window->Text3->toPlainText(), textFile());
    EXPECT_FALSE(xclip::owned());
}

TEST_F(CaptureOnX11, WritesTheOwnersBytesUnchanged) {
    const QByteArray texts[] = {
        QByteArray("plain ascii"),
        QByteArray("multi-byte \xc3\xa9\xe2\x82\xac\xf0\x9f\x93\x8b"),
        QByteArray("invalid \xff\xfe\x80 utf-8 \xc3"),
        QByteArray("nul\0inside", 10),
        QByteArray("trailing nul\0", 13),
        QByteArray("line one\r\nline two\nline three\r"),
        QByteArray("ends with a break\r\n"),
    };
    QByteArray expected;
    for (const QByteArray& text : texts) {
        copy(text);
        expected += text + "\r\n";
    }
    EXPECT_EQ(TempDir::readAll(textFile()), expected);
}

TEST_F(CaptureOnX11, AMissingFolderAsksAndTheTextReachesTheFileChosenAfterYes) {
    settings->textCaptureFile = dir.file(QStringLiteral("gone/screen.TXT"));
    const QString chosen = dir.file(QStringLiteral("chosen.txt"));
    boxes.answer(host::answer::Yes);
    dialogs.answer(chosen);

    copy("rescued text");

    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].style, 36);
    EXPECT_TRUE(boxes.shown[0].prompt.startsWith(QStringLiteral("Cannot find the path for .txt")));
    ASSERT_EQ(dialogs.requests.size(), 1);
    EXPECT_EQ(dialogs.requests[0].title, QStringLiteral("Save As"));
    EXPECT_EQ(TempDir::readAll(chosen), QByteArray("rescued text\r\n"));
    EXPECT_EQ(settings->textCaptureFile, chosen);
    EXPECT_FALSE(TempDir::exists(dir.file(QStringLiteral("gone"))));
}

} // namespace
