// A text handed on while it still arrives: whoever takes it is told its length before its
// first byte when that is known, has its end with the byte that completes it, and never takes
// a text that comes to another length than the one its owner gave for it.
#include "host/x11/TextFeed.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

namespace {

struct Taken final : host::TextReceiver {
    std::optional<qsizetype> exactly;
    std::optional<qsizetype> atLeast;
    bool toldFirst = true;
    QByteArray bytes;
    void expect(qsizetype size) override {
        atLeast = size;
        toldFirst = toldFirst && bytes.isEmpty();
    }
    void expectExactly(qsizetype size) override {
        exactly = size;
        toldFirst = toldFirst && bytes.isEmpty();
    }
    void receive(const char* data, qsizetype size) override { bytes.append(data, size); }
};

TEST(TextFeed, ATextOfAKnownLengthIsTakenWholeOnlyAtThatLength) {
    struct Case {
        const char* name;
        std::vector<QByteArray> pieces;
        bool endAfter; // the reader says it came whole once the pieces are in
        bool whole;
    };
    const Case cases[] = {
        {"in one piece", {"0123456789"}, false, true},
        {"in pieces", {"0123", "456", "789"}, false, true},
        {"in pieces, the end said as well", {"01234", "56789"}, true, true},
        {"longer than said", {"01234", "567890"}, true, false},
        {"shorter than said", {"01234", "5678"}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host::TextFeed feed;
        feed.announceExactly(10);
        // Arriving on another thread, as from the reader, while the taker waits.
        std::thread reader([&] {
            for (const QByteArray& piece : c.pieces)
                feed.add(piece);
            if (c.endAfter)
                feed.end();
        });
        Taken taken;
        const bool whole = feed.deliver(taken, 4);
        reader.join();
        EXPECT_EQ(whole, c.whole);
        EXPECT_EQ(feed.joined().has_value(), c.whole);
        // Its length told before its first byte, whenever any of it was taken.
        EXPECT_TRUE(taken.toldFirst);
        if (!taken.bytes.isEmpty()) {
            EXPECT_EQ(taken.exactly, 10);
        }
        if (c.whole) {
            EXPECT_EQ(taken.exactly, 10);
            EXPECT_EQ(taken.bytes, QByteArray("0123456789"));
        }
    }
}

TEST(TextFeed, ATextOfUnknownLengthIsWholeWhenItsEndIsSaidAndTheAnnouncedSizeIsAHint) {
    host::TextFeed feed;
    feed.announce(100);
    feed.add("some");
    feed.add(" text");
    Taken taken;
    std::thread reader([&] { feed.end(); });
    EXPECT_TRUE(feed.deliver(taken, 1 << 20));
    reader.join();
    EXPECT_EQ(taken.atLeast, 100);
    EXPECT_FALSE(taken.exactly.has_value());
    EXPECT_EQ(taken.bytes, QByteArray("some text"));

    host::TextFeed givenUp;
    givenUp.add("part");
    givenUp.giveUp();
    Taken nothing;
    EXPECT_FALSE(givenUp.deliver(nothing, 1 << 20));
    EXPECT_FALSE(givenUp.joined().has_value());
}

} // namespace
