// Clipboard keepers beside the program: a keeper that restores the clipboard whenever it is
// emptied, with the copy just captured or an older entry of its own, at once or up to a second
// later, and one that held an entry before the program started. What they put back is never
// written or saved again and stays with them; every copy a person makes is captured once, in
// order. The real main window on the real X11 clipboard; the keeper is a small owner of ours.
#include "tests/kit/PictureMaker.h"
#include "tests/kit/SelectionOwner.h"
#include "tests/kit/Xclip.h"
#include "tests/support/EventLoop.h"
#include "tests/support/MainWindowOnX11.h"

#include <QDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Offer = SelectionOwner::Offer;

std::vector<Offer> textEntry(const QByteArray& text) {
    return {{"UTF8_STRING", text}};
}

class Keepers : public MainWindowOnX11 {
protected:
    std::unique_ptr<SelectionOwner> keeper =
        SelectionOwner::connect(SelectionOwner::Behaviour::Restore);
    QStringList bitmaps() const {
        return QDir(dir.path()).entryList({QStringLiteral("*.BMP")}, QDir::Files, QDir::Name);
    }
};

TEST_F(Keepers, WhatAKeeperRestoresIsNeverCapturedAgainAndEveryCopyIsCapturedOnce) {
    ASSERT_TRUE(keeper);
    struct Case {
        const char* name;
        int delayMs;
        bool older;           // an older entry of its own, not the copy just captured
        qsizetype length = 0; // the copies' length, when they are long
    };
    const Case cases[] = {
        {"the copy just captured, at once", 0, false},
        {"the copy just captured, after 150 ms", 150, false},
        {"the copy just captured, after 300 ms", 300, false},
        {"the copy just captured, after a second", 1000, false},
        {"an older entry, after 150 ms", 150, true},
        {"an older entry, after 300 ms", 300, true},
        {"the long copy just captured, after 150 ms", 150, false, 3 << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(textFile());
        const auto text = [&](int i) {
            QByteArray t = QByteArray(c.name) + ": copy " + QByteArray::number(i);
            if (c.length > t.size())
                t += QByteArray(c.length - t.size(), 'x');
            return t;
        };
        QByteArray expected;
        // Its first entry is a copy made in it, captured like any other.
        ASSERT_TRUE(keeper->copy(text(0)));
        ASSERT_TRUE(runUntil([&] { return !keeper->stillOwns(); }, 10000));
        expected += text(0) + "\r\n";
        for (int i = 1; i <= 4; ++i) {
            keeper->restoreWith(textEntry(c.older ? text(i - 1) : text(i)), c.delayMs);
            XclipCopy copy(text(i));
            ASSERT_TRUE(copy.waitReleased(15000)) << i;
            expected += text(i) + "\r\n";
            ASSERT_TRUE(runUntil([&] { return keeper->stillOwns(); }, c.delayMs + 5000))
                << i << ": the keeper did not restore";
            runFor(300);
            EXPECT_TRUE(keeper->stillOwns()) << i << ": its entry was emptied";
        }
        EXPECT_TRUE(TempDir::readAll(textFile()) == expected)
            << "written: " << TempDir::readAll(textFile()).size() << " bytes, not "
            << expected.size();
        keeper->restoreWith({}, 0);
    }
}

TEST_F(Keepers, APictureAKeeperRestoresIsNotSavedAgain) {
    ASSERT_TRUE(keeper);
    saveBitmaps();
    for (int i = 1; i <= 3; ++i) {
        QImage picture(20 + i, 10, QImage::Format_RGB32);
        picture.fill(qRgb(40 * i, 0, 0));
        const QByteArray png = encoded(picture);
        keeper->restoreWith({{"image/png", png}}, 150);
        XclipCopy copy(png, QStringLiteral("image/png"));
        ASSERT_TRUE(copy.waitReleased(15000)) << i;
        ASSERT_TRUE(runUntil([&] { return keeper->stillOwns(); }, 5000)) << i;
        runFor(500);
    }
    EXPECT_EQ(bitmaps(), QStringList({"screen1.BMP", "screen2.BMP", "screen3.BMP"}));
}

// A keeper that acts on an emptying late, when the next program has copied already (CopyQ
// with its command that resets an emptied clipboard): what it puts back over that copy is an
// entry of its own all the same.
TEST_F(Keepers, AnEntryAKeeperPutsBackOverTheNextCopyIsNotCapturedAgain) {
    ASSERT_TRUE(keeper);
    ASSERT_TRUE(keeper->copy("its entry"));
    ASSERT_TRUE(runUntil([&] { return !keeper->stillOwns(); }, 10000));
    keeper->restoreWith(textEntry("its entry"), 100);
    ASSERT_TRUE(copied("first"));
    ASSERT_TRUE(runUntil([&] { return keeper->retakes() >= 1 && keeper->stillOwns(); }, 5000));
    runFor(300);

    keeper->restoreWith(textEntry("its entry"), 400, true);
    ASSERT_TRUE(copied("second"));
    // A copy the program leaves on the clipboard, made before the keeper puts its entry back.
    XclipCopy html("<b>not a text</b>", QStringLiteral("text/html"));
    ASSERT_TRUE(html.waitOwned());
    ASSERT_TRUE(runUntil([&] { return keeper->retakes() >= 2 && keeper->stillOwns(); }, 5000));
    runFor(500);
    EXPECT_TRUE(keeper->stillOwns()) << "its entry was emptied";
    EXPECT_EQ(TempDir::readAll(textFile()), QByteArray("its entry\r\nfirst\r\nsecond\r\n"));
}

// A keeper that held an entry before the program started puts it back once the start has
// emptied the clipboard: it is what was there before the start, never captured.
class KeepersFromBeforeTheStart : public Keepers {
protected:
    void SetUp() override {
        ASSERT_TRUE(keeper);
        ASSERT_TRUE(keeper->copy("held before the start"));
        keeper->restoreWith(textEntry("held before the start"), 150);
        MainWindowOnX11::SetUp();
    }
};

TEST_F(KeepersFromBeforeTheStart, ItsEntryIsNotCapturedAndTheNextCopyIs) {
    ASSERT_TRUE(runUntil([&] { return keeper->retakes() >= 1 && keeper->stillOwns(); }, 5000));
    runFor(500);
    EXPECT_TRUE(keeper->stillOwns()) << "its entry was emptied";
    EXPECT_FALSE(TempDir::exists(textFile()));
    // It puts the same entry back after the next capture too (one that had not yet taken the
    // new copy into its history): still not captured.
    ASSERT_TRUE(copied("made after the start"));
    ASSERT_TRUE(runUntil([&] { return keeper->retakes() >= 2 && keeper->stillOwns(); }, 5000));
    runFor(500);
    EXPECT_TRUE(keeper->stillOwns()) << "its entry was emptied";
    EXPECT_EQ(TempDir::readAll(textFile()), QByteArray("made after the start\r\n"));
}

} // namespace
