// Partners of the program that stop working: a clipboard owner that announces text or a
// picture and then never answers, and a printer queue that stops in the middle of a print
// run. The program in its real main window on the real X11 clipboard (and, for printing, the
// real spooler that the test command sets up). An owner never holds up the window, keeps its
// copy on the clipboard as long as it does not deliver it, and the next capture works; a
// stopped queue leaves the picture on the clipboard, says so in the status box (no message,
// no file), and the captures go on at once.
#include "tests/reliability/Reliability.h"
#include "tests/support/MainWindowOnX11.h"

#include "capture/Form2.h"
#include "host/qt/QtWindowPrinter.h"
#include "tests/kit/SelectionOwner.h"

#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QProcess>
#include <QTimer>

#include <algorithm>

namespace {

using namespace reliability;

// How long the print run may hold the window.
constexpr int kReadTimeoutMs = 2000;
// The scheduler of a busy machine (and a sanitizer build): the window is never held up by a
// clipboard owner, but may be late this much.
constexpr int kSlackMs = 1000;

// The longest time the event loop went without running, measured by a timer that wants to
// run every 10 ms.
class StallMeter {
public:
    StallMeter() {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this] { m_longest = std::max(m_longest, m_sinceLast.restart()); });
        m_sinceLast.start();
        m_timer.start();
    }
    qint64 longestMs() const { return std::max(m_longest, m_sinceLast.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceLast;
    qint64 m_longest = 0;
};

struct StalledCase {
    const char* name;
    std::vector<SelectionOwner::Offer> offers;
    SelectionOwner::Behaviour behaviour;
    // The text the owner delivers in the end, however slowly; none when it never does.
    QByteArray captured = {};
};

void PrintTo(const StalledCase& c, std::ostream* os) {
    *os << c.name;
}

// Never sent: the owners below do not answer.
const QByteArray kSomePng = "\x89PNG never sent";

const StalledCase kStalledOwners[] = {
    {"AnnouncesTextAndNeverAnswers",
     {{"UTF8_STRING", "never sent"}},
     SelectionOwner::Behaviour::ListOnly},
    {"AnnouncesAPictureAndNeverAnswers",
     {{"image/png", kSomePng}},
     SelectionOwner::Behaviour::ListOnly},
    {"AnnouncesTextAndAPictureAndNeverAnswers",
     {{"UTF8_STRING", "never sent"}, {"image/png", kSomePng}},
     SelectionOwner::Behaviour::ListOnly},
    {"NeverAnswersEvenForItsTargets",
     {{"UTF8_STRING", "never sent"}, {"image/png", kSomePng}},
     SelectionOwner::Behaviour::Ignore},
    // Each piece comes seconds after the last, within the patience for one piece: as long as
    // it makes progress it is waited for, and its text captured whole.
    {"TricklesItsTextOneByteAtATime",
     {{"UTF8_STRING", "slow"}},
     SelectionOwner::Behaviour::Trickle,
     "slow"},
};

class StalledPartnersOwner : public MainWindowOnX11,
                             public ::testing::WithParamInterface<StalledCase> {};

TEST_P(StalledPartnersOwner, NeverHoldsUpTheWindowKeepsItsCopyAndTheNextCaptureWorks) {
    const StalledCase& c = GetParam();
    saveBitmaps();
    const QByteArray before = c.captured.isEmpty() ? QByteArray() : c.captured + "\r\n";
    {
        StallMeter stalls;
        SelectionOwner owner(c.offers, c.behaviour);
        ASSERT_TRUE(owner.owns());
        if (!c.captured.isEmpty()) {
            EXPECT_TRUE(runUntil([&] { return TempDir::readAll(textFile()) == before; }, 30000))
                << "the slow owner's text was not captured whole";
        } else {
            runFor(3000);
            EXPECT_TRUE(owner.stillOwns()) << "a copy never read was emptied";
        }
        EXPECT_LT(stalls.longestMs(), kSlackMs)
            << "the window did not answer for " << stalls.longestMs() << " ms";
        if (c.behaviour == SelectionOwner::Behaviour::ListOnly ||
            c.behaviour == SelectionOwner::Behaviour::Trickle) {
            EXPECT_GE(owner.dataRequests(), 1) << "the program never asked for the data";
        }
    }
    if (c.captured.isEmpty()) {
        EXPECT_EQ(entries(dir.path()), QStringList({QStringLiteral(".captorix-append"),
                                                    QStringLiteral("CPTX3162.ini")}));
    }
    EXPECT_TRUE(boxes.shown.isEmpty());

    ASSERT_TRUE(copied("after the stalled owner"));
    EXPECT_EQ(TempDir::readAll(textFile()), before + "after the stalled owner\r\n");
    std::mt19937_64 random(GTEST_FLAG_GET(random_seed));
    const QImage picture = noise(random, 33, 21);
    ASSERT_TRUE(copiedPicture(picture));
    const QStringList pictures =
        QDir(dir.path()).entryList({QStringLiteral("*.BMP")}, QDir::Files, QDir::Name);
    EXPECT_EQ(pictures, QStringList{QStringLiteral("screen1.BMP")})
        << "a picture never delivered uses up no number";
    EXPECT_TRUE(bitmapFile(bitmap(1)) == picture);
}

INSTANTIATE_TEST_SUITE_P(Faults, StalledPartnersOwner, ::testing::ValuesIn(kStalledOwners),
                         [](const ::testing::TestParamInfo<StalledCase>& info) {
                             return std::string(info.param.name);
                         });

// The queue of the test command, stopped and started with the spooler's own commands.
class TestQueue {
public:
    QString queue = qEnvironmentVariable("CAPTORIX_TEST_PRINTER");
    QString folder = qEnvironmentVariable("CAPTORIX_TEST_PDF_DIR");

    bool present() const { return !queue.isEmpty() && !folder.isEmpty(); }
    ~TestQueue() {
        if (m_stopped)
            start();
    }

    // The queue neither takes nor prints jobs any more.
    bool stop() {
        m_stopped = true;
        return run("cupsreject", {queue}) && run("cupsdisable", {queue});
    }
    bool start() {
        m_stopped = false;
        return run("cupsenable", {queue}) && run("cupsaccept", {queue});
    }

    QStringList pdfs() const {
        return QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    }
    // No job waiting or printing.
    bool idle() const {
        QProcess p;
        p.start(QStringLiteral("lpstat"), {QStringLiteral("-o"), queue});
        return p.waitForFinished(30000) && p.exitCode() == 0 &&
               p.readAllStandardOutput().trimmed().isEmpty();
    }

private:
    static bool run(const char* command, const QStringList& args) {
        QProcess p;
        p.start(QString::fromLatin1(command), args);
        return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit &&
               p.exitCode() == 0;
    }
    bool m_stopped = false;
};

// The real printer, with something done just before each print.
class PrinterWithHook final : public host::WindowPrinter {
public:
    std::function<void()> before;
    QString cannotPrint() override { return m_real.cannotPrint(); }
    QString printWindow(QWidget& window) override {
        if (before)
            before();
        return m_real.printWindow(window);
    }

private:
    host::QtWindowPrinter m_real;
};

class StalledPartnersPrintQueue : public MainWindowOnX11 {
protected:
    StalledPartnersPrintQueue() : MainWindowOnX11(&printer) {}
    PrinterWithHook printer;
    TestQueue spooler;

    void SetUp() override {
        if (!spooler.present())
            GTEST_SKIP() << "needs the CUPS PDF queue that tools/test sets up as root "
                            "(CAPTORIX_TEST_PRINTER and CAPTORIX_TEST_PDF_DIR are not set)";
        MainWindowOnX11::SetUp();
        // A spooler busy with other tests' jobs may be slow to answer at first.
        ASSERT_TRUE(runUntil(
            [&] { return QPrinterInfo::defaultPrinter().printerName() == spooler.queue; }, 20000))
            << "the test queue is not the default printer";
    }
};

// The queue stopped as a print starts: the page is refused, the picture stays on the clipboard
// (it is not printed), the status box says so, polling resumes at once, and once the queue
// is started again the next picture is printed.
TEST_F(StalledPartnersPrintQueue, AQueueStoppedAsAPrintStartsLeavesThePictureAndLaterPrintsWork) {
    ASSERT_TRUE(window->Option1->isChecked());
    std::mt19937_64 random(GTEST_FLAG_GET(random_seed));
    bool stopped = false;
    printer.before = [&] {
        stopped = spooler.stop();
    };

    {
        XclipCopy picture(encoded(noise(random, 300, 200)), QStringLiteral("image/png"));
        ASSERT_TRUE(picture.waitOwned());
        ASSERT_TRUE(
            runUntil([&] { return window->Text5->toPlainText().startsWith("Not printed"); }, 30000))
            << "not told";
        ASSERT_TRUE(stopped) << "the queue could not be stopped";
        EXPECT_TRUE(window->Timer1.isActive()) << "polling did not resume at once";
        EXPECT_FALSE(picture.released()) << "a picture not printed was taken off the clipboard";
        EXPECT_TRUE(boxes.shown.isEmpty());
        // Texts go on being captured meanwhile.
        ASSERT_TRUE(copied("while the queue is stopped"));
        EXPECT_EQ(TempDir::readAll(textFile()), QByteArray("while the queue is stopped\r\n"));
    }

    printer.before = nullptr;
    ASSERT_TRUE(spooler.start());
    ASSERT_TRUE(runUntil([&] { return spooler.idle(); }, 90000));
    const QStringList before = spooler.pdfs();
    ASSERT_TRUE(copiedPicture(noise(random, 200, 300)));
    EXPECT_TRUE(runUntil([&] { return window->Timer1.isActive(); }, 10000 + kSlackMs));
    EXPECT_TRUE(
        runUntil([&] { return spooler.pdfs().size() > before.size() && spooler.idle(); }, 90000))
        << "the print after the queue was started again never came out";
    EXPECT_TRUE(boxes.shown.isEmpty());
}

} // namespace
