// Long runs of captures on the real X11 clipboard, copied by xclip one after the other,
// each once the program has emptied the clipboard again: every text reaches the file byte
// for byte (a repeat of the remembered text once), every picture becomes exactly one
// numbered .BMP with its pixels, and memory stays flat. The test command runs a short
// version; tools/soak sets CAPTORIX_SOAK_TEXTS and CAPTORIX_SOAK_BITMAPS for the long one.
#include "host/posix/AppendRecord.h"
#include "tests/kit/ProgramRun.h"
#include "tests/reliability/Reliability.h"
#include "tests/reliability/SoakInput.h"
#include "tests/support/MainWindowOnX11.h"
#include "tests/support/RecordState.h"
#include "tests/support/Sanitizers.h"

#include <QCryptographicHash>
#include <QPlainTextEdit>
#include <QProcess>

#include <algorithm>
#include <vector>

namespace {

using namespace reliability;

constexpr int kShortTexts = 300;
constexpr int kShortBitmaps = 30;
// Resident size is compared between this many captures and the end of the run.
constexpr int kWarmUp = 100;
// How much it may grow meanwhile.
constexpr long kGrowthKiB = 3 * 1024;

// Under the sanitizers the sizes are printed only: freed memory is held back there.
void expectGrowthWithinBounds(long growthKiB) {
    if (kUnderSanitizers)
        std::cout << "(built with sanitizers: growth not held against the bound)" << std::endl;
    else
        EXPECT_LE(growthKiB, kGrowthKiB);
}

QByteArray sha256(const QString& path) {
    QFile f(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!f.open(QIODevice::ReadOnly) || !hash.addData(&f))
        return {};
    return hash.result();
}

// Copies the soak's texts one by one and checks the file after each: it has grown by
// exactly the text and CR LF, or not at all for a repeat.
class TextChecker {
public:
    TextChecker(QString file, std::uint64_t seed) : m_file(std::move(file)), m_input(seed) {}

    SoakInput& input() { return m_input; }

    // Copies the next text; false (with a failure recorded) when the file is not as expected.
    bool copyNext(int index, const std::function<bool(const QByteArray&)>& copy) {
        SoakInput::Kind kind;
        const QByteArray text = m_input.text(kind);
        const qint64 before = m_expected.size();
        const bool written = m_expected.take(text);
        if (written) {
            m_hash.addData(text);
            m_hash.addData(QByteArrayView("\r\n"));
        }
        const std::string context = "text " + std::to_string(index) + " (" + SoakInput::name(kind) +
                                    ", " + std::to_string(text.size()) + " bytes)";
        if (!copy(text)) {
            ADD_FAILURE() << context << " was never taken off the clipboard";
            return false;
        }
        const qint64 size = fileSize(m_file);
        if (size != m_expected.size()) {
            ADD_FAILURE() << context << ": the file holds " << size << " bytes instead of "
                          << m_expected.size() << (written ? "" : " (a repeat is not written)");
            return false;
        }
        if (written && readAt(m_file, before, text.size() + 2) != text + "\r\n") {
            ADD_FAILURE() << context << " reached the file changed";
            return false;
        }
        return true;
    }

    // The whole file, once more, against everything that was expected in it.
    void expectWholeFile() {
        EXPECT_EQ(fileSize(m_file), m_expected.size());
        EXPECT_TRUE(sha256(m_file) == m_hash.result()) << "the file differs from the texts";
    }

private:
    QString m_file;
    SoakInput m_input;
    ExpectedTextFile m_expected;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
};

class SoakInTheMainWindow : public MainWindowOnX11 {
protected:
    // Memory of this process, without the last picture the main window keeps (whatever its
    // size) until the next one: that is no growth.
    struct Memory {
        long resident = -1;
        long heap = -1;
    };
    Memory memoryBesideThePicture() const {
        const long picture = long(window->picture().sizeInBytes() / 1024);
        return {liveResidentKiB() - picture, heapInUseKiB() - picture};
    }
};

TEST_F(SoakInTheMainWindow, EveryTextAndPictureArrivesOnceAndExactly) {
    const int texts = countFromEnvironment("CAPTORIX_SOAK_TEXTS", kShortTexts);
    const int pictures = countFromEnvironment("CAPTORIX_SOAK_BITMAPS", kShortBitmaps);
    TextChecker checker(textFile(), seed("soak in the main window"));
    SoakInput& input = checker.input();
    saveBitmaps();

    // The pictures come at random places among the texts.
    std::vector<bool> isPicture(size_t(texts + pictures), false);
    std::fill_n(isPicture.begin(), pictures, true);
    std::shuffle(isPicture.begin(), isPicture.end(), input.random());

    int saved = 0;
    Memory afterWarmUp;
    for (size_t i = 0; i < isPicture.size(); ++i) {
        if (isPicture[i]) {
            const QImage picture = input.picture();
            const std::string context = "picture " + std::to_string(saved + 1) + " (" +
                                        std::to_string(picture.width()) + "x" +
                                        std::to_string(picture.height()) + ")";
            ASSERT_TRUE(copiedPicture(picture)) << context << " was never taken";
            // Numbered 1 to 99 and round again; each is checked and then put away, as a
            // user would, so that the next round finds no file to ask about.
            const QString name = QStringLiteral("screen%1.BMP").arg(saved % 99 + 1);
            ++saved;
            // With the record of the appends, which holds no append under way between them.
            const QString record = dir.file(QString::fromLatin1(host::AppendRecord::fileName));
            ASSERT_FALSE(recordStateOf(record).underWay) << context << ": an append was left noted";
            QStringList expectedEntries{QStringLiteral("CPTX3162.ini"), name,
                                        QString::fromLatin1(host::AppendRecord::fileName)};
            if (QFile::exists(textFile()))
                expectedEntries << QStringLiteral("screen.TXT");
            expectedEntries.sort();
            ASSERT_EQ(entries(dir.path()), expectedEntries) << context;
            ASSERT_TRUE(bitmapFile(dir.file(name)) == picture)
                << context << " was saved with other pixels";
            ASSERT_EQ(window->Text5->toPlainText(), dir.file(name));
            ASSERT_TRUE(QFile::remove(dir.file(name)));
        } else {
            ASSERT_TRUE(
                checker.copyNext(int(i) + 1, [](const QByteArray& text) { return copied(text); }));
        }
        // The scripted host notes every file operation for tests that look at them: that
        // record is the test's memory, not the program's.
        scripted.files.log.clear();
        if (i + 1 == kWarmUp)
            afterWarmUp = memoryBesideThePicture();
    }
    checker.expectWholeFile();
    EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.shown.front().prompt.toStdString();
    EXPECT_EQ(saved, pictures);

    if (afterWarmUp.resident > 0) {
        // The test and its xclip runs share the process, and the allocator lays out texts of
        // hundreds of kilobytes between pictures of megabytes as it pleases: what the heap
        // holds is the measure here; the program's own resident size is measured by the soak
        // of the executable.
        const Memory atEnd = memoryBesideThePicture();
        std::cout << "without the picture the window holds, after " << kWarmUp << " and after "
                  << isPicture.size() << " captures: resident " << afterWarmUp.resident << " and "
                  << atEnd.resident << " KiB, heap in use " << afterWarmUp.heap << " and "
                  << atEnd.heap << " KiB" << std::endl;
        expectGrowthWithinBounds(atEnd.heap - afterWarmUp.heap);
    }
}

// The captorix executable, copied into a folder of its own; texts only, since the picture
// option cannot be changed from outside, and its resident size as the system reports it.
class SoakTheExecutable : public ::testing::Test {
protected:
    TempDir dir;
    TempDir runtime;
    std::unique_ptr<ProgramRun> program;

    void SetUp() override {
        QFile::setPermissions(runtime.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        program = std::make_unique<ProgramRun>(dir.path(), programEnvironment(runtime.path()));
        ASSERT_TRUE(program->started()) << "the program did not start";
    }
};

TEST_F(SoakTheExecutable, EveryTextArrivesOnceAndExactlyAndMemoryStaysFlat) {
    const int texts = countFromEnvironment("CAPTORIX_SOAK_TEXTS", kShortTexts);
    TextChecker checker(dir.file(QStringLiteral("screen.TXT")), seed("soak of the executable"));
    long residentAfterWarmUp = -1;
    for (int i = 0; i < texts; ++i) {
        ASSERT_TRUE(checker.copyNext(i + 1, [](const QByteArray& text) { return copied(text); }));
        ASSERT_TRUE(program->running());
        if (i + 1 == kWarmUp)
            residentAfterWarmUp = residentKiB(program->pid());
    }
    checker.expectWholeFile();
    if (residentAfterWarmUp > 0) {
        const long residentAtEnd = residentKiB(program->pid());
        std::cout << "resident size of the program after " << kWarmUp
                  << " captures: " << residentAfterWarmUp << " KiB, after " << texts << ": "
                  << residentAtEnd << " KiB" << std::endl;
        expectGrowthWithinBounds(residentAtEnd - residentAfterWarmUp);
    }
}

} // namespace
