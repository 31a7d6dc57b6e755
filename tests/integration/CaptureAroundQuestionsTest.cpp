// Copies made while a question is open are read as they come and captured in order once it is
// answered; the text a failure question holds is written after Yes even when the program that
// copied it has ended; a text that could not be written anywhere stays on the clipboard and is
// not taken for captured. The real main window on the real X11 clipboard, questions scripted.
#include "tests/kit/SelectionOwner.h"
#include "tests/kit/Xclip.h"
#include "tests/support/EventLoop.h"
#include "tests/support/MainWindowOnX11.h"

#include <QDir>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace {

class CaptureAroundQuestions : public MainWindowOnX11 {
protected:
    // Copies made by other programs while the question is shown, each read before it is
    // answered.
    void copyWhileAsked(SelectionOwner& other, const std::vector<QByteArray>& texts) {
        boxes.onShow = [&, texts, done = false](const host::ShownMessage&) mutable {
            if (std::exchange(done, true))
                return;
            for (const QByteArray& text : texts) {
                ASSERT_TRUE(other.copy(text, true));
                runFor(150);
            }
        };
    }
    QStringList bitmaps() const {
        return QDir(dir.path()).entryList({QStringLiteral("*.BMP")}, QDir::Files, QDir::Name);
    }
};

TEST_F(CaptureAroundQuestions, CopiesMadeWhileTheTextQuestionIsOpenAreCapturedAfterItInOrder) {
    settings->textCaptureFile = dir.file(QStringLiteral("gone/screen.TXT"));
    const QString chosen = dir.file(QStringLiteral("chosen.txt"));
    boxes.answer(host::answer::Yes);
    dialogs.answer(chosen);
    std::unique_ptr<SelectionOwner> other = SelectionOwner::connect();
    ASSERT_TRUE(other);
    copyWhileAsked(*other, {"during 1", "during 2", "during 3"});

    ASSERT_TRUE(copied("fails first"));
    const QByteArray expected("fails first\r\nduring 1\r\nduring 2\r\nduring 3\r\n");
    ASSERT_TRUE(
        runUntil([&] { return TempDir::readAll(chosen).size() >= expected.size(); }, 10000));
    EXPECT_EQ(TempDir::readAll(chosen), expected);
    EXPECT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(runUntil([&] { return !other->stillOwns(); }, 5000)) << "the last one emptied";
}

TEST_F(CaptureAroundQuestions, CopiesMadeWhileTheOverwriteQuestionIsOpenAreCapturedAfterIt) {
    saveBitmaps();
    QFile existing(bitmap(1));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("an older picture");
    existing.close();
    boxes.answer(host::answer::No); // the next number instead
    std::unique_ptr<SelectionOwner> other = SelectionOwner::connect();
    ASSERT_TRUE(other);
    copyWhileAsked(*other, {"text while asked"});

    QImage picture(12, 9, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(copiedPicture(picture));
    ASSERT_TRUE(runUntil([&] { return !TempDir::readAll(textFile()).isEmpty(); }, 10000));
    EXPECT_EQ(TempDir::readAll(textFile()), QByteArray("text while asked\r\n"));
    EXPECT_EQ(bitmaps(), QStringList({"screen1.BMP", "screen2.BMP"}));
}

TEST_F(CaptureAroundQuestions, TheTextAskedAboutIsWrittenAfterYesAlsoWhenItsOwnerHasEnded) {
    settings->textCaptureFile = dir.file(QStringLiteral("gone/screen.TXT"));
    const QString chosen = dir.file(QStringLiteral("chosen.txt"));
    boxes.answer(host::answer::Yes);
    auto owner = std::make_unique<SelectionOwner>(
        std::vector<SelectionOwner::Offer>{{"UTF8_STRING", "its program has ended"}},
        SelectionOwner::Behaviour::Serve);
    ASSERT_TRUE(owner->owns());
    boxes.onShow = [&](const host::ShownMessage&) {
        owner.reset();
    };
    dialogs.answer(chosen);
    ASSERT_TRUE(runUntil([&] { return !TempDir::readAll(chosen).isEmpty(); }, 10000));
    EXPECT_EQ(TempDir::readAll(chosen), QByteArray("its program has ended\r\n"));
}

TEST_F(CaptureAroundQuestions, ATextWithNoFileToGoToStaysOnTheClipboardAndIsNewWhenCopiedAgain) {
    settings->textCaptureFile = dir.file(QStringLiteral("gone/screen.TXT"));
    boxes.answer(host::answer::Yes);
    dialogs.cancel();
    {
        XclipCopy copy("nowhere to go");
        ASSERT_TRUE(copy.waitOwned());
        ASSERT_TRUE(runUntil([&] { return boxes.shown.size() == 1; }, 10000));
        EXPECT_FALSE(copy.waitReleased(500)) << "a copy not captured was emptied";
        EXPECT_EQ(boxes.shown.size(), 1) << "asked again about the same copy";
    }
    // Copied again once there is a file to go to: it is new, not a repeat of a capture.
    settings->textCaptureFile = textFile();
    ASSERT_TRUE(copied("nowhere to go"));
    EXPECT_EQ(TempDir::readAll(textFile()), QByteArray("nowhere to go\r\n"));
}

} // namespace
