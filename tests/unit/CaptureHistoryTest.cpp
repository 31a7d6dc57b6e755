// A picture's key worked out ahead, on another thread, stands for that picture and no other.
#include "capture/CaptureHistory.h"

#include <QImage>

#include <gtest/gtest.h>

#include <thread>

namespace {

QImage picture(QRgb colour) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

TEST(CaptureHistory, APictureKeyWorkedOutAheadStandsForThatPictureAndNoOther) {
    const QImage saved = picture(qRgb(10, 20, 30));
    CaptureHistory::PictureKey key;
    std::thread([&] { key = CaptureHistory::keyOf(saved); }).join();

    CaptureHistory history;
    history.prepared(key);
    QImage viewCopy = saved; // the same pixels, shared
    history.notePicture(viewCopy);
    EXPECT_TRUE(history.findPicture(picture(qRgb(10, 20, 30))))
        << "the prepared key is not the key of its picture";

    // Another picture, and the prepared one once altered, are not taken for it.
    EXPECT_FALSE(history.findPicture(picture(qRgb(10, 20, 31))));
    viewCopy.setPixel(3, 3, qRgb(0, 0, 0));
    history.notePicture(viewCopy);
    QImage altered = picture(qRgb(10, 20, 30));
    altered.setPixel(3, 3, qRgb(0, 0, 0));
    EXPECT_TRUE(history.findPicture(altered)) << "the altered picture was noted by the old key";
}

} // namespace
