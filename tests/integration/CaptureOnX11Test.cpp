// The capture engine in the real main window, on the real X11 clipboard, with real files;
// only the dialogs and questions are scripted. xclip is the outside program that copies.
#include "tests/kit/PictureMaker.h"
#include "tests/kit/Xclip.h"
#include "tests/support/EventLoop.h"
#include "tests/support/MainWindowOnX11.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

class CaptureOnX11 : public MainWindowOnX11 {
protected:
    // Copies like another program and waits until the program has taken it off the
    // clipboard.
    void copy(const QByteArray& data, const QString& target = {}) {
        XclipCopy xclip(data, target);
        ASSERT_TRUE(xclip.waitReleased(10000)) << "the clipboard was not emptied";
    }

    // A picture no two tests share: a gradient with a mark that depends on the seed.
    static QImage picture(int seed, int width = 61, int height = 37) {
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y,
                               qRgb((x * 7 + seed) % 256, (y * 5) % 256, (x ^ y ^ seed) % 256));
        return image;
    }
    void copyPicture(const QImage& image) { copy(encoded(image), QStringLiteral("image/png")); }
    QStringList bitmaps() const {
        return QDir(dir.path()).entryList({QStringLiteral("*.BMP")}, QDir::Files, QDir::Name);
    }
};

// What an outside decoder (ImageMagick) says of a file.
QString identify(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/identify"),
            {QStringLiteral("-format"), QStringLiteral("%m %wx%h"), path});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The number of pixels that differ between two image files, as ImageMagick counts them.
QString differingPixels(const QString& a, const QString& b) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/compare"),
            {QStringLiteral("-metric"), QStringLiteral("AE"), a, b, QStringLiteral("null:")});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardError()).trimmed();
}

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

TEST_F(CaptureOnX11, SavesEachPictureAsTheNextNumberPixelForPixel) {
    window->Option2->setChecked(true);
    const QImage first = picture(1), second = picture(2, 40, 90);
    copyPicture(first);
    copyPicture(second);
    EXPECT_EQ(bitmaps(), QStringList({"screen1.BMP", "screen2.BMP"}));
    EXPECT_EQ(window->Text5->toPlainText(), bitmap(2));

    int n = 1;
    for (const QImage& source : {first, second}) {
        const QString sourcePng = dir.file(QStringLiteral("source%1.png").arg(n));
        TempDir::write(sourcePng, encoded(source));
        // a standard Windows bitmap (ImageMagick calls the classic header BMP3)
        EXPECT_TRUE(QRegularExpression(
                        QStringLiteral("^BMP3? %1x%2$").arg(source.width()).arg(source.height()))
                        .match(identify(bitmap(n)))
                        .hasMatch())
            << identify(bitmap(n)).toStdString();
        EXPECT_EQ(differingPixels(bitmap(n), sourcePng), QStringLiteral("0"));
        EXPECT_EQ(QImage(bitmap(n)).convertToFormat(QImage::Format_RGB32), source);
        ++n;
    }
}

TEST_F(CaptureOnX11, APictureIsSavedOnceHoweverManyTicksPass) {
    window->Option3->setChecked(true);
    copyPicture(picture(3));
    runFor(1500);
    EXPECT_EQ(bitmaps(), QStringList{"screen1.BMP"});
    EXPECT_EQ(settings->bitmapCounter, QStringLiteral("1"));
}

TEST_F(CaptureOnX11, AnEarlierNumberOneIsAskedAbout) {
    window->Option2->setChecked(true);
    TempDir::write(bitmap(1), "a file from an earlier run");
    boxes.answer(host::answer::No);
    copyPicture(picture(4));
    EXPECT_EQ(TempDir::readAll(bitmap(1)), QByteArray("a file from an earlier run"));
    EXPECT_EQ(QImage(bitmap(2)).convertToFormat(QImage::Format_RGB32), picture(4));

    settings->bitmapCounter.clear();
    boxes.answer(host::answer::Yes);
    copyPicture(picture(5));
    EXPECT_EQ(QImage(bitmap(1)).convertToFormat(QImage::Format_RGB32), picture(5));
    ASSERT_EQ(boxes.shown.size(), 2);
    EXPECT_EQ(boxes.shown[1].prompt, "Do you want to overwrite to this " + bitmap(1) + " files?");
}

TEST_F(CaptureOnX11, AMissingFolderAsksAndThePictureLandsUnderTheNewName) {
    window->Option2->setChecked(true);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("new")));
    TempDir::write(scripted.program.reportedFolder + "/CPTX3162.ini",
                   (dir.file("gone/screen") + "\r\n" + dir.file("screen.TXT") + "\r\n").toUtf8());
    settings->readSettings();
    boxes.answer(host::answer::Yes);
    dialogs.answer(dir.file(QStringLiteral("new/abc.bmp")));

    copyPicture(picture(6));

    ASSERT_GE(boxes.shown.size(), 2);
    EXPECT_EQ(boxes.shown[0].style, 36);
    EXPECT_TRUE(boxes.shown[0].prompt.startsWith(QStringLiteral("Cannot find the path for .bmp")));
    EXPECT_TRUE(boxes.shown[1].prompt.startsWith(QStringLiteral("Bitmap file name should have")));
    EXPECT_EQ(
        QImage(dir.file(QStringLiteral("new/abc1.BMP"))).convertToFormat(QImage::Format_RGB32),
        picture(6));
    EXPECT_EQ(settings->bitmapBaseName, dir.file(QStringLiteral("new/abc")));
}

} // namespace
