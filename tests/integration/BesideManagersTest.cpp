// The program beside the clipboard managers Debian has, each set to keep the clipboard (to put
// an entry back whenever it is emptied) and holding an entry from before the program started:
// every copy a person makes is captured once, in order, the long ones whole, and what a
// manager puts back is never written or saved again. The copies come from xclip and from an
// owner of ours that offers several text targets, as a toolkit's program does. The real main
// window on the real X11 clipboard.
#include "tests/kit/ClipboardManager.h"
#include "tests/kit/ClipboardOwners.h"
#include "tests/kit/SelectionOwner.h"
#include "tests/support/EventLoop.h"
#include "tests/support/MainWindowOnX11.h"

#include <QDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Kind = ClipboardManager::Kind;

// The lines of a text file, each long one cut short, for telling which copy went missing or
// came twice.
QString linesInShort(const QByteArray& written) {
    QStringList lines;
    for (const QByteArray& line : written.split('\n'))
        if (!line.isEmpty())
            lines << QString::fromUtf8(line.left(12)).trimmed();
    return lines.join(QStringLiteral(", "));
}

class BesideManagers : public MainWindowOnX11, public ::testing::WithParamInterface<Kind> {
protected:
    std::unique_ptr<ClipboardManager> manager;

    void SetUp() override {
        QString why;
        manager = ClipboardManager::start(GetParam(), why);
        ASSERT_TRUE(manager) << why.toStdString();
        MainWindowOnX11::SetUp();
    }

    // A copy by `i`'s program, once the program has taken it off the clipboard.
    bool copiedBy(int i, const QByteArray& text) {
        if (i % 2 == 0)
            return copied(text);
        std::unique_ptr<SelectionOwner> owner = SelectionOwner::connect();
        return owner && owner->copy(text, true) &&
               runUntil([&] { return !owner->owning(); }, 15000);
    }
};

TEST_P(BesideManagers, EveryCopyIsCapturedOnceInOrderAndNothingItPutsBackIsCapturedAgain) {
    constexpr int kTexts = 200;
    QByteArray expected;
    for (int i = 1; i <= kTexts; ++i) {
        QByteArray text = "copy " + QByteArray::number(i);
        if (i % 50 == 25)
            text += " " + QByteArray(1500 * 1000, char('a' + i % 26));
        ASSERT_TRUE(copiedBy(i, text)) << "copy " << i << " stayed on the clipboard";
        expected += text + "\r\n";
        // A person's pace; the manager looks at the clipboard meanwhile.
        runFor(100);
        ASSERT_TRUE(manager->running()) << "after copy " << i;
    }
    runFor(1500);
    const QByteArray written = TempDir::readAll(textFile());
    EXPECT_TRUE(written == expected)
        << written.count("\r\n") << " captures written, not " << kTexts << "; "
        << (written.contains(ClipboardManager::kFirstEntry) ? "its first entry among them; " : "")
        << "the lines: " << linesInShort(written).toStdString();

    saveBitmaps();
    constexpr int kPictures = 20;
    // Who took each picture off the clipboard, for telling why one went missing.
    ClipboardOwners owners;
    ASSERT_TRUE(owners.ok());
    std::vector<std::size_t> marks{0};
    for (int i = 1; i <= kPictures; ++i) {
        QImage picture(30 + i, 20, QImage::Format_RGB32);
        picture.fill(qRgb(10 * i, 200, 255 - 10 * i));
        XclipCopy xclip(encoded(picture), QStringLiteral("image/png"));
        ASSERT_TRUE(xclip.waitReleased(15000)) << "picture " << i << " stayed on the clipboard";
        owners.update();
        EXPECT_TRUE(xclip.endedWell()) << "xclip ended on an error with picture " << i;
        runFor(100);
        owners.update();
        marks.push_back(owners.size());
    }
    runFor(1500);
    // A picture lost moves every later one down a number: what became of each copy is told.
    QStringList missing;
    for (int i = 1; i <= kPictures; ++i)
        if (!QFileInfo::exists(bitmap(i)))
            missing << QString::number(i);
    QString owned;
    for (int i = 1; i <= kPictures; ++i)
        owned += QStringLiteral("\n  picture %1: %2")
                     .arg(i)
                     .arg(owners.described(marks[i - 1], marks[i]));
    EXPECT_TRUE(missing.isEmpty())
        << "no file numbered " << missing.join(", ").toStdString()
        << "; the clipboard's owners after each copy:" << owned.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.BMP")}, QDir::Files).size(), kPictures)
        << "a picture saved twice";
    EXPECT_TRUE(TempDir::readAll(textFile()) == expected) << "a text written after the pictures";
}

INSTANTIATE_TEST_SUITE_P(, BesideManagers,
                         ::testing::Values(Kind::Parcellite, Kind::Diodon, Kind::Clipman,
                                           Kind::Copyq),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             QString name = ClipboardManager::name(info.param);
                             name.remove(QLatin1Char('-'));
                             return name.toStdString();
                         });

} // namespace
