// A Qt program that copies a picture: it loads the picture file named by its argument as a
// QImage with an alpha channel (ARGB32), puts it on the clipboard with QClipboard::setImage,
// prints "ready" once it owns the selection and serves it until it is ended.
//   captorix_qt_picture_owner PICTURE
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: captorix_qt_picture_owner PICTURE\n");
        return 2;
    }
    QImage image(QString::fromLocal8Bit(argv[1]));
    if (image.isNull() || !image.hasAlphaChannel()) {
        std::fprintf(stderr, "captorix_qt_picture_owner: no picture with an alpha channel\n");
        return 1;
    }
    image.convertTo(QImage::Format_ARGB32);
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setImage(image);
    if (!clipboard->ownsClipboard()) {
        std::fprintf(stderr, "captorix_qt_picture_owner: the clipboard was not taken\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
