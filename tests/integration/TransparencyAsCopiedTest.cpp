// A picture with transparency as real programs copy it (a GTK program, a Qt program, and xclip
// offering a PNG file), captured by the real main window on the real X11 clipboard: the saved
// bitmap shows it as a viewer does, on white.
#include "tests/kit/PictureMaker.h"
#include "tests/kit/ProgramRun.h"
#include "tests/kit/Xclip.h"
#include "tests/support/EventLoop.h"
#include "tests/support/MainWindowOnX11.h"

#include <QColor>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

constexpr int kWidth = 256;
// One row for each colour: a mix, and one of each channel strong, so that a channel taken for
// another shows; black besides.
const QRgb kRowColours[] = {qRgb(220, 40, 10), qRgb(10, 180, 60), qRgb(30, 60, 240), qRgb(0, 0, 0)};
constexpr int kHeight = int(std::size(kRowColours));

// The picture every program copies: each row's colour with an alpha ramp across the width,
// from transparent (x = 0) through half transparent to opaque (x = 255), as an 8-bit RGBA PNG.
QByteArray alphaRamp() {
    return PngMaker::make(
        kWidth, kHeight, 8, PngMaker::Rgba,
        [](quint32 y) {
            QByteArray row;
            for (int x = 0; x < kWidth; ++x)
                row.append(char(qRed(kRowColours[y])))
                    .append(char(qGreen(kRowColours[y])))
                    .append(char(qBlue(kRowColours[y])))
                    .append(char(x));
            return row;
        },
        kHeight);
}

// A colour of alpha `a` over white.
QRgb onWhite(QRgb colour, int a) {
    const auto over = [a](int c) {
        return (c * a + 255 * (255 - a) + 127) / 255;
    };
    return qRgb(over(qRed(colour)), over(qGreen(colour)), over(qBlue(colour)));
}

// A program that serves a picture on the clipboard and says "ready" once it owns it; ended
// (SIGTERM) with the object.
class PictureOwner final {
public:
    PictureOwner(const QString& program, const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("x11"));
        // No session bus (its address leads nowhere, so that none is started through
        // dbus-launch on the test display), no settings daemon, no accessibility bus.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=/nonexistent/captorix-no-bus"));
        env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, args);
        QByteArray out;
        while (!out.contains("ready\n") && m_process.waitForReadyRead(15000))
            out += m_process.readAllStandardOutput();
        m_ready = out.contains("ready\n");
    }
    ~PictureOwner() { endProcess(m_process, 3000); }
    PictureOwner(const PictureOwner&) = delete;
    PictureOwner& operator=(const PictureOwner&) = delete;

    bool ready() const { return m_ready; }

private:
    QProcess m_process;
    bool m_ready = false;
};

// Whatever serves the picture for as long as it lives; null when it could not.
using Copier = std::function<std::shared_ptr<void>(const QString& png)>;

template <typename Owner> std::shared_ptr<void> readyOrNull(std::shared_ptr<Owner> owner) {
    return owner->ready() ? owner : nullptr;
}

struct Source {
    const char* name;
    Copier copy;
};

const Source sources[] = {
    // GTK 3 (Gtk.Clipboard.set_image with a GdkPixbuf that has alpha) offers, besides TIMESTAMP
    // TARGETS MULTIPLE SAVE_TARGETS: image/png image/jpeg image/bmp image/x-bmp image/x-MS-bmp
    // image/x-icon image/x-ico image/x-win-bitmap image/vnd.microsoft.icon application/ico
    // image/ico image/icon text/ico image/tiff; its image/png keeps the alpha channel.
    {"a GTK program",
     [](const QString& png) {
         return readyOrNull(
             std::make_shared<PictureOwner>(QStringLiteral("/usr/bin/python3"),
                                            QStringList{QStringLiteral(GTK_PICTURE_OWNER), png}));
     }},
    // Qt 6 (QClipboard::setImage with an ARGB32 QImage) offers application/x-qt-image image/png
    // image/bmp image/cur image/ico image/jpeg image/jpg image/pbm BITMAP image/pgm image/ppm
    // PIXMAP image/xbm image/xpm TARGETS MULTIPLE TIMESTAMP SAVE_TARGETS; its image/png keeps
    // the alpha channel.
    {"a Qt program",
     [](const QString& png) {
         return readyOrNull(
             std::make_shared<PictureOwner>(QStringLiteral(QT_PICTURE_OWNER), QStringList{png}));
     }},
    // xclip offers the PNG's bytes as image/png, besides TARGETS.
    {"xclip with a PNG",
     [](const QString& png) -> std::shared_ptr<void> {
         auto xclip =
             std::make_shared<XclipCopy>(TempDir::readAll(png), QStringLiteral("image/png"));
         return xclip->waitOwned() ? xclip : nullptr;
     }},
};

class TransparencyAsCopied : public MainWindowOnX11 {};

TEST_F(TransparencyAsCopied, EachProgramsPictureIsSavedBlendedOnWhite) {
    saveBitmaps();
    const QString png = dir.file(QStringLiteral("ramp.png"));
    TempDir::write(png, alphaRamp());
    int n = 0;
    for (const Source& source : sources) {
        ++n;
        {
            const std::shared_ptr<void> owner = source.copy(png);
            ASSERT_TRUE(owner) << source.name << " did not take the clipboard";
            ASSERT_TRUE(runUntil([&] { return QFileInfo::exists(bitmap(n)); }, 15000))
                << source.name << ": no picture saved";
        }
        const QImage saved = QImage(bitmap(n)).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(saved.size(), QSize(kWidth, kHeight)) << source.name;
        int worst = 0, worstX = 0, worstY = 0;
        for (int y = 0; y < kHeight; ++y) {
            // Transparent: white, whatever the colour underneath.
            EXPECT_EQ(saved.pixel(0, y), qRgb(255, 255, 255)) << source.name << ", row " << y;
            for (int x = 0; x < kWidth; ++x) {
                const QRgb want = onWhite(kRowColours[y], x), got = saved.pixel(x, y);
                const int off = std::max({std::abs(qRed(got) - qRed(want)),
                                          std::abs(qGreen(got) - qGreen(want)),
                                          std::abs(qBlue(got) - qBlue(want))});
                if (off > worst)
                    worst = off, worstX = x, worstY = y;
            }
        }
        // Within rounding: a program may keep its pixels premultiplied on the way.
        EXPECT_LE(worst, 2) << source.name << ": (" << worstX << ", " << worstY << ") is "
                            << qPrintable(QColor(saved.pixel(worstX, worstY)).name()) << ", not "
                            << qPrintable(QColor(onWhite(kRowColours[worstY], worstX)).name());
    }
}

} // namespace
