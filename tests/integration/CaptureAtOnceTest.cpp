// The capture engine in the real main window on the real X11 clipboard: every copy taken the
// moment it is made, however fast copies come, and a keeper that puts its text back whenever
// the clipboard is emptied left with it once it has put it back twice.
#include "tests/kit/SelectionOwner.h"
#include "tests/kit/Xclip.h"
#include "tests/support/EventLoop.h"
#include "tests/support/MainWindowOnX11.h"
#include "tests/support/Sanitizers.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Offer = SelectionOwner::Offer;

// The copies of a burst come this far apart. The window runs in this process, between the
// copies; built with the sanitizers each step of it takes several times as long, and the
// first capture (files opened for the first time) can outlast 60 ms: there the burst only
// shows that none is lost or doubled, the speed is the release build's to show.
constexpr int kBurstSpacingMs = kUnderSanitizers ? 250 : 60;

class CaptureAtOnce : public MainWindowOnX11 {
protected:
    QByteArray captured() const { return TempDir::readAll(textFile()); }
    bool capturedUntil(const QByteArray& expected, int timeoutMs = 15000) {
        return runUntil([&] { return captured().size() >= expected.size(); }, timeoutMs);
    }
};

TEST_F(CaptureAtOnce, ABurstOfCopiesSixtyMillisecondsApartIsCapturedWholeInOrder) {
    std::vector<std::unique_ptr<XclipCopy>> copies;
    QByteArray expected;
    for (int i = 1; i <= 20; ++i) {
        const QByteArray text = "burst text " + QByteArray::number(i);
        copies.push_back(std::make_unique<XclipCopy>(text));
        expected += text + "\r\n";
        runFor(kBurstSpacingMs);
    }
    ASSERT_TRUE(capturedUntil(expected)) << captured().toStdString();
    runFor(100);
    EXPECT_EQ(captured(), expected);
    EXPECT_FALSE(xclip::owned());
}

TEST_F(CaptureAtOnce, ACopyMadeWhileALongReadRunsIsCapturedNextNotDismissed) {
    // A slow owner, whose transfer takes longer than its size allows, so that the read is
    // given up in the end; 200 ms into the read, another program copies.
    SelectionOwner slow({{"UTF8_STRING", "s"}}, SelectionOwner::Behaviour::Trickle);
    ASSERT_TRUE(slow.owns());
    std::unique_ptr<SelectionOwner> newcomer;
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        newcomer = std::make_unique<SelectionOwner>(std::vector<Offer>{{"UTF8_STRING", "newcomer"}},
                                                    SelectionOwner::Behaviour::Serve);
    });
    const QByteArray expected("newcomer\r\n");
    const bool done = capturedUntil(expected, 20000);
    later.join();
    ASSERT_TRUE(done) << captured().toStdString();
    EXPECT_EQ(captured(), expected);
    EXPECT_TRUE(runUntil([&] { return !newcomer->stillOwns(); }, 5000))
        << "the newcomer is emptied once read";
}

// A keeper that puts its entry back the moment the clipboard is emptied: its put-back is read
// once more, emptied once more as a repeat, and the second put-back is left with the keeper,
// whatever the text's length: no read without end, and the text captured once.
TEST_F(CaptureAtOnce, AKeeperThatRetakesTheClipboardIsLeftWithItsEntryAfterItsSecondPutBack) {
    struct Case {
        const char* name;
        QByteArray text;
    };
    const Case cases[] = {
        {"short text", QByteArray("kept by the keeper")},
        {"long text", QByteArray(2 << 20, 'K')},
    };
    for (const Case& c : cases) {
        QFile::remove(textFile());
        {
            SelectionOwner keeper({{"UTF8_STRING", c.text}}, SelectionOwner::Behaviour::Retake);
            ASSERT_TRUE(keeper.owns()) << c.name;
            ASSERT_TRUE(capturedUntil(c.text + "\r\n")) << c.name;
            // Requests are counted whoever makes them (Qt's own clipboard in this process may
            // ask too): what matters is that they stop, once the put-backs are over (a busy
            // machine may take a while over a long one): a second and a half without one.
            bool stopped = false;
            for (int round = 0; round < 10 && !stopped; ++round) {
                const int requests = keeper.dataRequests();
                runFor(1500);
                stopped = keeper.dataRequests() == requests;
            }
            EXPECT_TRUE(stopped) << c.name << ": read again and again";
            EXPECT_LE(keeper.retakes(), 2) << c.name;
            EXPECT_TRUE(keeper.stillOwns()) << c.name << ": left with its entry";
        }
        EXPECT_EQ(captured(), c.text + "\r\n") << c.name << ": captured once";
        runFor(300);
    }
}

} // namespace
