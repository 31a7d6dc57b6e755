// Work handed aside: the window's events go on while it runs, what it raises comes back, and
// the program's end waits for the piece under way.
#include "host/qt/AsideThread.h"

#include "host/HostError.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(AsideThread, TheWindowsTimersRunWhileTheWorkGoesOnElsewhere) {
    host::AsideThread aside;
    int fired = 0;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++fired; });
    timer.start();

    const std::thread::id window = std::this_thread::get_id();
    std::thread::id ranOn;
    bool ended = false;
    aside.run([&] {
        ranOn = std::this_thread::get_id();
        std::this_thread::sleep_for(200ms);
        ended = true;
    });
    EXPECT_TRUE(ended) << "returned before the work had ended";
    EXPECT_NE(ranOn, window);
    EXPECT_GE(fired, 5) << "the window's timer did not run meanwhile";

    // And again, on the same thread.
    std::thread::id second;
    aside.run([&] { second = std::this_thread::get_id(); });
    EXPECT_EQ(second, ranOn);
}

TEST(AsideThread, WhatTheWorkRaisesIsRaisedToTheCallerAndTheThreadGoesOn) {
    host::AsideThread aside;
    EXPECT_THROW(aside.run([] { throw host::HostError(host::ErrorNumber::DiskFull); }),
                 host::HostError);
    EXPECT_THROW(aside.run([] { throw std::bad_alloc(); }), std::bad_alloc);
    bool ran = false;
    EXPECT_NO_THROW(aside.run([&] { ran = true; }));
    EXPECT_TRUE(ran);
}

TEST(AsideThread, TheEndWaitsForThePieceUnderWayAndNoneStartsAfterIt) {
    host::AsideThread aside;
    std::promise<void> begun;
    std::atomic<bool> ended{false};
    std::future<bool> stopper;
    aside.run([&] {
        stopper = std::async(std::launch::async, [&] {
            begun.get_future().wait();
            aside.stopBetweenPieces();
            return ended.load();
        });
        begun.set_value();
        std::this_thread::sleep_for(300ms);
        ended = true;
    });
    EXPECT_TRUE(stopper.get()) << "the end came in the middle of the work";
}

} // namespace
