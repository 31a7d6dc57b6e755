// Printing captured bitmaps on the real spooler: the main window on the real X11 clipboard
// prints through Qt's print support on the default printer, a cups-pdf queue that the test
// command sets up and names in CAPTORIX_TEST_PRINTER; each job lands as a PDF file in
// CAPTORIX_TEST_PDF_DIR. xclip is the outside program that copies; poppler reads the pages.
#include "app/startfrm.h"
#include "capture/Form2.h"
#include "core/Settings.h"
#include "host/qt/QtWindowPrinter.h"
#include "host/x11/X11Clipboard.h"
#include "tests/kit/PictureMaker.h"
#include "tests/kit/ProgramRun.h"
#include "tests/kit/Xclip.h"
#include "tests/support/EventLoop.h"
#include "tests/support/ScriptedHost.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMap>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

namespace {

const QRgb kRed = qRgb(220, 30, 30), kGreen = qRgb(30, 200, 40), kBlue = qRgb(30, 40, 210),
           kYellow = qRgb(230, 210, 20);

// Four coloured quadrants, in the order top-left, top-right, bottom-left, bottom-right: a
// page shows whether the picture is all there, in place and the right way round.
QImage quadrants(QSize size, std::array<QRgb, 4> colours = {kRed, kGreen, kBlue, kYellow}) {
    QImage image(size, QImage::Format_RGB32);
    const int w = size.width(), h = size.height();
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = colours[(y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0)];
    }
    return image;
}

QSize screenSize() {
    return QGuiApplication::primaryScreen()->geometry().size();
}

struct Run {
    int exitCode = -1;
    QByteArray out;
};
Run run(const QString& program, const QStringList& args,
        const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(5000);
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    return r;
}

bool near(QRgb a, QRgb b, int tolerance = 48) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

std::string describe(QRgb c) {
    return QStringLiteral("rgb(%1, %2, %3)")
        .arg(qRed(c))
        .arg(qGreen(c))
        .arg(qBlue(c))
        .toStdString();
}

// The PDF queue of the test command and the folder its jobs land in.
class Spooler {
public:
    QString queue = qEnvironmentVariable("CAPTORIX_TEST_PRINTER");
    QString folder = qEnvironmentVariable("CAPTORIX_TEST_PDF_DIR");

    bool present() const { return !queue.isEmpty() && !folder.isEmpty(); }
    // The spooler's own default printer, as a program sees it that is given none (no
    // LPDEST or PRINTER, no lpoptions of its user's).
    QByteArray machineDefault() const {
        const TempDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("LPDEST"));
        env.remove(QStringLiteral("PRINTER"));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        return run(QStringLiteral("lpstat"), {QStringLiteral("-d")}, env).out.trimmed();
    }

    QStringList pdfs() const {
        return QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    }
    // No job of the queue waiting or printing.
    bool idle() const {
        const Run r = run(QStringLiteral("lpstat"), {QStringLiteral("-o"), queue});
        return r.exitCode == 0 && r.out.trimmed().isEmpty();
    }
    // Lets a job of an earlier test finish before a test takes stock of the folder.
    bool waitIdle() const {
        QDeadlineTimer deadline(90000);
        while (!idle()) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(100);
        }
        return true;
    }
    // The files that were not there before, in the order of their jobs.
    QStringList added(const QStringList& before) const {
        QStringList fresh;
        for (const QString& name : pdfs())
            if (!before.contains(name))
                fresh << QDir(folder).filePath(name);
        static const QRegularExpression job(QStringLiteral("job_(\\d+)"));
        std::sort(fresh.begin(), fresh.end(), [](const QString& a, const QString& b) {
            return job.match(a).captured(1).toInt() < job.match(b).captured(1).toInt();
        });
        return fresh;
    }
    // Waits until the queue has nothing left to do, at least `count` new files are there
    // and their sizes have stopped changing; the new files.
    QStringList waitAdded(const QStringList& before, int count) const {
        QDeadlineTimer deadline(90000);
        QMap<QString, qint64> lastSizes;
        while (!deadline.hasExpired()) {
            const QStringList fresh = added(before);
            if (fresh.size() >= count && idle()) {
                QMap<QString, qint64> sizes;
                for (const QString& f : fresh)
                    sizes[f] = QFileInfo(f).size();
                if (sizes == lastSizes)
                    return fresh;
                lastSizes = sizes;
            }
            runFor(250);
        }
        return added(before);
    }
};

int pageCount(const QString& pdf) {
    const Run r = run(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("(?m)^Pages:\\s+(\\d+)")).match(QString::fromUtf8(r.out));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The first page as poppler renders it at 40 dpi.
QImage firstPage(const QString& pdf) {
    TempDir out;
    const QString base = out.file(QStringLiteral("page"));
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("40"),
         QStringLiteral("-singlefile"), QStringLiteral("-f"), QStringLiteral("1"), pdf, base});
    return QImage(base + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// Checks that the page shows the print window: the screen's shape, with `picture` in its
// top-left corner (cut at the screen's edges) and the window background around it.
void expectPageShows(const QString& pdf, const QImage& picture, QRgb background) {
    SCOPED_TRACE(pdf.toStdString());
    EXPECT_EQ(pageCount(pdf), 1);
    const QImage page = firstPage(pdf);
    ASSERT_FALSE(page.isNull()) << "pdftoppm could not render the page";

    // Everything that is not paper: the printed window.
    QRect printed;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QRgb c = page.pixel(x, y);
            if (std::min({qRed(c), qGreen(c), qBlue(c)}) < 248)
                printed |= QRect(x, y, 1, 1);
        }
    ASSERT_GT(printed.width(), page.width() / 2) << "the window is fitted to the page";
    const QSize screen = screenSize();
    EXPECT_NEAR(double(printed.width()) / printed.height(),
                double(screen.width()) / screen.height(), 0.05)
        << "the window's proportions are kept";

    auto onPage = [&](double fx, double fy) {
        return page.pixel(printed.x() + int(fx * printed.width()),
                          printed.y() + int(fy * printed.height()));
    };
    const double pw = std::min(1.0, double(picture.width()) / screen.width());
    const double ph = std::min(1.0, double(picture.height()) / screen.height());
    for (double qx : {0.25, 0.75})
        for (double qy : {0.25, 0.75}) {
            const QRgb expected =
                picture.pixel(int(qx * pw * screen.width()), int(qy * ph * screen.height()));
            const QRgb seen = onPage(qx * pw, qy * ph);
            EXPECT_TRUE(near(seen, expected))
                << "at " << qx << ", " << qy << " of the picture: " << describe(seen)
                << " instead of " << describe(expected);
        }
    if (pw < 0.8 && ph < 0.8) {
        const QRgb seen = onPage((1 + pw) / 2, (1 + ph) / 2);
        EXPECT_TRUE(near(seen, background, 12))
            << "beside the picture: " << describe(seen) << " instead of the window background "
            << describe(background);
    }
}

// The real printer, watched: how often it was asked and whether a print ever started
// inside another; `during` runs as each print starts.
class WatchedPrinter final : public host::WindowPrinter {
public:
    std::function<void()> during;
    int prints = 0;
    int deepest = 0;

    QStringList refusals; // why each page not printed was not

    QString cannotPrint() override {
        QString why = m_real.cannotPrint();
        if (!why.isEmpty())
            refusals.push_back(why);
        return why;
    }
    QString printWindow(QWidget& window) override {
        ++prints;
        struct Depth {
            int& depth;
            explicit Depth(int& d) : depth(++d) {}
            ~Depth() { --depth; }
        } depth{m_depth};
        deepest = std::max(deepest, m_depth);
        if (during)
            during();
        QString why = m_real.printWindow(window);
        if (!why.isEmpty())
            refusals.push_back(why);
        return why;
    }

private:
    host::QtWindowPrinter m_real;
    int m_depth = 0;
};

// Sets an environment variable for a while and puts the old value back.
class EnvironmentOverride {
public:
    EnvironmentOverride(const char* name, const QByteArray& value)
        : m_name(name),
          m_old(qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name))
                                                : std::nullopt) {
        qputenv(name, value);
    }
    ~EnvironmentOverride() { restore(); }
    void restore() {
        if (m_old)
            qputenv(m_name, *m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<QByteArray> m_old;
};

const char* const kNeedsSpooler =
    "needs the CUPS PDF queue that tools/test sets up as root (CAPTORIX_TEST_PRINTER and "
    "CAPTORIX_TEST_PDF_DIR are not set)";

class PrintOnCups : public ::testing::Test {
protected:
    Spooler spooler;
    std::unique_ptr<host::X11Clipboard> clipboard = host::X11Clipboard::connect();
    WatchedPrinter printer;
    ScriptedHost scripted{clipboard.get(), &printer};
    TempDir& dir = scripted.dir;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<startfrm> window;
    QStringList pdfsBefore;
    QStringList pollingAtPrint; // "on" or "off" for each print

    void SetUp() override {
        if (!spooler.present())
            GTEST_SKIP() << kNeedsSpooler;
        ASSERT_TRUE(clipboard) << "no X display";
        // A spooler busy with other tests' jobs may be slow to answer at first.
        ASSERT_TRUE(runUntil(
            [&] { return QPrinterInfo::defaultPrinter().printerName() == spooler.queue; }, 20000))
            << "the test queue is not the default printer";
        // It is this run's default only: the machine's stays as it was.
        EXPECT_FALSE(spooler.machineDefault().endsWith(": " + spooler.queue.toUtf8()))
            << spooler.machineDefault().constData();
        ASSERT_TRUE(spooler.waitIdle()) << "the test queue does not finish its jobs";
        pdfsBefore = spooler.pdfs();
        settings = std::make_unique<Settings>(scripted.files);
        window = std::make_unique<startfrm>(scripted.host, *settings);
        printer.during = [this] {
            notePolling();
        };
        ASSERT_TRUE(window->startfrm_Load());
    }

    void notePolling() { pollingAtPrint << (window->Timer1.isActive() ? "on" : "off"); }

    // Copies like another program and waits until the program has taken it off the
    // clipboard and its print run has ended.
    void copy(const QByteArray& data, const QString& target = {}) {
        XclipCopy xclip(data, target);
        ASSERT_TRUE(xclip.waitReleased(15000)) << "the clipboard was not emptied";
        ASSERT_TRUE(runUntil([this] { return window->Timer1.isActive(); }, 60000))
            << "polling did not resume";
    }
    void copyPicture(const QImage& image) { copy(encoded(image), QStringLiteral("image/png")); }

    QStringList bitmaps() const {
        return QDir(dir.path()).entryList({QStringLiteral("*.BMP")}, QDir::Files, QDir::Name);
    }
    QStringList newPdfs(int count) const { return spooler.waitAdded(pdfsBefore, count); }
    Form2* printWindow() const { return window->printing().printWindow(); }
    QRgb background() const {
        return printWindow() ? printWindow()->palette().color(QPalette::Window).rgb()
                             : qRgb(0, 0, 0);
    }
};

TEST_F(PrintOnCups, ABitmapIsPrintedAsOnePageAndNotSaved) {
    ASSERT_TRUE(window->Option1->isChecked()) << "printing is the option at start";
    const QSize screen = screenSize();
    const QImage capture = quadrants({screen.width() / 2, screen.height() * 2 / 5});
    copyPicture(capture);

    const QStringList fresh = newPdfs(1);
    ASSERT_EQ(fresh.size(), 1);
    expectPageShows(fresh[0], capture, background());
    EXPECT_EQ(bitmaps(), QStringList());
    EXPECT_EQ(settings->bitmapCounter, QString());
    EXPECT_EQ(printer.prints, 1);
    EXPECT_EQ(pollingAtPrint, QStringList{"off"});
    EXPECT_FALSE(printWindow()->isVisible());
    EXPECT_TRUE(scripted.boxes.shown.isEmpty());
}

TEST_F(PrintOnCups, BothSavesTheBitmapAndPrintsIt) {
    window->Option3->setChecked(true);
    const QImage capture =
        quadrants(screenSize(), {kYellow, kBlue, kGreen, kRed}); // a whole-screen capture
    copyPicture(capture);

    EXPECT_EQ(bitmaps(), QStringList{"screen1.BMP"});
    EXPECT_EQ(QImage(dir.file(QStringLiteral("screen1.BMP"))).convertToFormat(QImage::Format_RGB32),
              capture);
    const QStringList fresh = newPdfs(1);
    ASSERT_EQ(fresh.size(), 1);
    expectPageShows(fresh[0], capture, background());
    EXPECT_EQ(printer.prints, 1);
}

TEST_F(PrintOnCups, ABitmapCopiedWhilePrintingIsPrintedAfterwardsNeverInTheMiddle) {
    const QSize screen = screenSize();
    const QImage first = quadrants(screen / 2);
    const QImage second = quadrants(screen * 3 / 5, {kBlue, kYellow, kRed, kGreen});
    std::unique_ptr<XclipCopy> copiedWhilePrinting;
    printer.during = [&] {
        notePolling();
        if (copiedWhilePrinting)
            return;
        copiedWhilePrinting =
            std::make_unique<XclipCopy>(encoded(second), QStringLiteral("image/png"));
        EXPECT_TRUE(copiedWhilePrinting->waitOwned());
    };

    copyPicture(first);
    ASSERT_TRUE(copiedWhilePrinting);
    ASSERT_TRUE(copiedWhilePrinting->waitReleased(15000))
        << "the bitmap copied while printing was never taken";
    ASSERT_TRUE(runUntil([this] { return window->Timer1.isActive(); }, 60000));

    const QStringList fresh = newPdfs(2);
    ASSERT_EQ(fresh.size(), 2);
    expectPageShows(fresh[0], first, background());
    expectPageShows(fresh[1], second, background());
    EXPECT_EQ(printer.prints, 2);
    EXPECT_EQ(printer.deepest, 1) << "a print started inside another";
    EXPECT_EQ(pollingAtPrint, QStringList({"off", "off"}));
}

// Runs a command of the spooler's on the test queue now and its opposite at the end.
class QueueState {
public:
    QueueState(const QString& queue, const char* now, const char* after)
        : m_queue(queue), m_after(QString::fromLatin1(after)) {
        m_done = run(QString::fromLatin1(now), {queue}).exitCode == 0;
    }
    ~QueueState() { run(m_after, {m_queue}); }
    bool done() const { return m_done; }

private:
    QString m_queue, m_after;
    bool m_done = false;
};

// A picture that cannot be printed: why, as the status box says it.
struct NotPrintedCase {
    const char* name;
    // What is done to the printing around the copy: before it, and as the print starts
    // (nullptr: nothing); the reason the status box gives.
    std::function<std::unique_ptr<QueueState>(const Spooler&)> before;
    std::function<std::unique_ptr<QueueState>(const Spooler&)> asItStarts;
    QRegularExpression told;
    bool printStarted;
};

const NotPrintedCase kNotPrinted[] = {
    {"no default printer",
     [](const Spooler&) {
         qputenv("LPDEST", "captorix-no-such-printer");
         return nullptr;
     },
     nullptr, QRegularExpression(QStringLiteral("^no default printer$")), false},
    {"a disabled queue",
     [](const Spooler& s) {
         return std::make_unique<QueueState>(s.queue, "cupsdisable", "cupsenable");
     },
     nullptr, QRegularExpression(QStringLiteral("^printer .* is stopped$")), false},
    {"a queue that rejects jobs",
     [](const Spooler& s) {
         return std::make_unique<QueueState>(s.queue, "cupsreject", "cupsaccept");
     },
     nullptr, QRegularExpression(QStringLiteral("^printer .* takes no jobs$")), false},
    {"a queue that starts rejecting jobs as the print starts", nullptr,
     [](const Spooler& s) {
         return std::make_unique<QueueState>(s.queue, "cupsreject", "cupsaccept");
     },
     QRegularExpression(QStringLiteral("^printer .* (takes no jobs|refused the page.*)$")), true},
    {"no spooler",
     [](const Spooler&) {
         qputenv("CUPS_SERVER", "/nonexistent/captorix-no-spooler/cups.sock");
         return nullptr;
     },
     nullptr, QRegularExpression(QStringLiteral("^no print service$")), false},
};

// A picture that cannot be printed is not taken off the clipboard, the status box says why
// and that it is still there, no print window covers the screen, and the copies that follow
// are captured at once, all of them, in order.
TEST_F(PrintOnCups, APictureThatCannotBePrintedStaysOnTheClipboardAndTheCapturesGoOn) {
    const QByteArray lpdest = qgetenv("LPDEST");
    int lines = 0;
    for (const NotPrintedCase& c : kNotPrinted) {
        SCOPED_TRACE(c.name);
        EnvironmentOverride keepLpdest("LPDEST", lpdest);
        EnvironmentOverride keepServer("CUPS_SERVER", qgetenv("CUPS_SERVER"));
        if (qgetenv("CUPS_SERVER").isEmpty())
            qunsetenv("CUPS_SERVER");
        std::unique_ptr<QueueState> state = c.before ? c.before(spooler) : nullptr;
        ASSERT_TRUE(!state || state->done());
        const int printsBefore = printer.prints;
        printer.refusals.clear();
        std::unique_ptr<QueueState> started;
        bool windowShown = false;
        printer.during = [&] {
            windowShown = printWindow() && printWindow()->isVisible();
            if (c.asItStarts)
                started = c.asItStarts(spooler);
        };

        XclipCopy picture(encoded(quadrants(screenSize() / 3)), QStringLiteral("image/png"));
        ASSERT_TRUE(picture.waitOwned());
        ASSERT_TRUE(runUntil([&] { return !printer.refusals.isEmpty(); }, 30000))
            << "no reason not to print";
        EXPECT_TRUE(c.told.match(printer.refusals.front()).hasMatch())
            << printer.refusals.front().toStdString();
        EXPECT_EQ(window->Text5->toPlainText(),
                  QStringLiteral("Not printed, still on the clipboard: %1")
                      .arg(printer.refusals.front()));
        EXPECT_EQ(printer.prints - printsBefore, c.printStarted ? 1 : 0);
        EXPECT_EQ(windowShown, c.printStarted);
        EXPECT_FALSE(printWindow() && printWindow()->isVisible());
        EXPECT_TRUE(window->Timer1.isActive()) << "polling did not resume at once";
        runFor(300);
        EXPECT_FALSE(picture.released()) << "the picture was taken off the clipboard";

        for (int i = 0; i < 20; ++i) {
            XclipCopy text(
                QStringLiteral("%1: text %2").arg(QString::fromLatin1(c.name)).arg(i).toUtf8());
            ASSERT_TRUE(text.waitOwned());
            runFor(300);
        }
        lines += 20;
        ASSERT_TRUE(runUntil(
            [&] { return TempDir::readAll(settings->textCaptureFile).count("\r\n") == lines; },
            15000));
        const QList<QByteArray> all = TempDir::readAll(settings->textCaptureFile).split('\n');
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(
                all[lines - 20 + i].trimmed(),
                QStringLiteral("%1: text %2").arg(QString::fromLatin1(c.name)).arg(i).toUtf8());
        printer.during = nullptr;
    }
    EXPECT_TRUE(scripted.boxes.shown.isEmpty());
    EXPECT_TRUE(spooler.waitIdle());
    EXPECT_EQ(spooler.added(pdfsBefore), QStringList());
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.pdf"), QStringLiteral("*.PDF")}),
              QStringList())
        << "no PDF file written in place of a printer";

    // The printer back: the next picture is printed, and taken off the clipboard.
    const QImage later = quadrants(screenSize() / 3, {kBlue, kRed, kYellow, kGreen});
    copyPicture(later);
    const QStringList fresh = newPdfs(1);
    ASSERT_EQ(fresh.size(), 1);
    expectPageShows(fresh[0], later, background());
}

// The captorix executable itself, with libcups pointed at a spooler socket that does not
// exist.
TEST(PrintOnCupsWithoutSpooler, TheProgramPrintsNothingLeavesThePictureAndGoesOnCapturing) {
    const Spooler spooler;
    if (!spooler.present())
        GTEST_SKIP() << kNeedsSpooler;
    ASSERT_TRUE(spooler.waitIdle()) << "the test queue does not finish its jobs";
    const QStringList pdfsBefore = spooler.pdfs();
    TempDir dir;
    TempDir runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = programEnvironment(runtime.path());
    env.insert(QStringLiteral("CUPS_SERVER"), dir.file(QStringLiteral("no-spooler/cups.sock")));
    ProgramRun program(dir.path(), env);
    ASSERT_TRUE(program.started()) << "the program did not start";

    {
        XclipCopy bitmap(encoded(quadrants(screenSize() / 2)), QStringLiteral("image/png"));
        ASSERT_TRUE(bitmap.waitOwned());
        // Not printed, so left where it is.
        EXPECT_FALSE(bitmap.waitReleased(3000)) << "the bitmap was taken off the clipboard";
    }
    {
        // Taken at once: a message left waiting for an answer would keep it on the clipboard.
        XclipCopy text("after the print that could not be");
        ASSERT_TRUE(text.waitReleased(15000)) << "polling did not resume";
    }
    EXPECT_EQ(TempDir::readAll(dir.file(QStringLiteral("screen.TXT"))),
              QByteArray("after the print that could not be\r\n"));
    EXPECT_TRUE(program.running());
    EXPECT_EQ(spooler.added(pdfsBefore), QStringList());
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.pdf"), QStringLiteral("*.PDF")}),
              QStringList())
        << "no PDF file written in place of a printer";
}

} // namespace
