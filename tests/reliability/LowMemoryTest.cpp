// The captorix executable short of memory, with "Save to a file" chosen: its address space
// limited (RLIMIT_AS, as `prlimit --as` limits it) to what it takes at rest plus room for one
// and a half decoded 16000 x 16000 RGBA pictures, or for half of one. With room for one the
// picture is saved whole: it is held once, never copied whole, and its file is written row by
// row. With room for less the picture cannot be taken: no file and no message, and it stays on
// the clipboard. Either way the program goes on and the next picture, under the same limit, is
// saved.
#include "tests/kit/ProgramRun.h"
#include "tests/kit/ProgramWindows.h"
#include "tests/reliability/LargePicture.h"

#include "tests/kit/Xclip.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace {

using namespace reliability;

constexpr int kSide = 16000;
constexpr double kDecodedBytes = double(kSide) * kSide * 4;

// The size of a process's address space (VmSize), in bytes; -1 when it cannot be read.
qint64 addressSpace(pid_t pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

QImage smallPicture(int seed) {
    std::mt19937_64 random(seed);
    return noise(random, 40, 30);
}

// Copies a PNG like another program; whether `program` took it off the clipboard in time
// (given up at once when the program ends).
bool copiedPng(ProgramRun& program, const QByteArray& png, int timeoutMs) {
    XclipCopy xclip(png, QStringLiteral("image/png"));
    QDeadlineTimer deadline(timeoutMs);
    while (!xclip.waitReleased(200) && program.running() && !deadline.hasExpired()) {
    }
    return xclip.released();
}

struct MemoryCase {
    const char* name;
    double room; // beyond what the program takes at rest, in decoded pictures
    bool saved;
};

void PrintTo(const MemoryCase& c, std::ostream* os) {
    *os << c.name;
}

class LowMemory : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(LowMemory, TheLargePictureHasItsOutcomeAndTheNextOneIsSaved) {
    if (kUnderSanitizers)
        GTEST_SKIP() << "a limit on the address space means nothing to a program whose sanitizer "
                        "reserves terabytes of it for itself";
    const MemoryCase& c = GetParam();
    TempDir dir, runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ProgramRun program(dir.path(), programEnvironment(runtime.path()));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(chooseSaveToAFile(program.pid())) << "the program's window never came";
    // A first picture shows the option chosen, and has the picture reader and the writer
    // used once before the address space at rest is taken.
    const QImage first = smallPicture(1);
    ASSERT_TRUE(copiedPng(program, encoded(first), 15000));
    ASSERT_TRUE(bitmapFile(dir.file(QStringLiteral("screen1.BMP"))) == first)
        << "\"Save to a file\" was not chosen";

    const qint64 atRest = addressSpace(program.pid());
    ASSERT_GT(atRest, 0);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = rlim_t(double(atRest) + c.room * kDecodedBytes);
    ASSERT_EQ(::prlimit(program.pid(), RLIMIT_AS, &limit, nullptr), 0);
    std::cout << c.name << ": address space at rest " << atRest / (1 << 20) << " MB, limited to "
              << limit.rlim_cur / (1 << 20) << " MB" << std::endl;

    if (c.saved) {
        const bool taken = copiedPng(program, largePng(kSide, kSide, PngMaker::Rgba), 120000);
        ASSERT_TRUE(program.running()) << "the program ended";
        ASSERT_TRUE(taken) << "the program never took the large picture off the clipboard";
        expectLargeBitmap(dir.file(QStringLiteral("screen2.BMP")), kSide, kSide, band);
    } else {
        // Not captured, the picture stays on the clipboard; whether its number was used up
        // depends on how far the program came with it before the next copy replaced it.
        XclipCopy xclip(largePng(kSide, kSide, PngMaker::Rgba), QStringLiteral("image/png"));
        ASSERT_TRUE(xclip.waitOwned());
        EXPECT_FALSE(xclip.waitReleased(10000))
            << "a picture that could not be captured was emptied from the clipboard";
        ASSERT_TRUE(program.running()) << "the program ended";
    }

    const QImage following = smallPicture(2);
    ASSERT_TRUE(copiedPng(program, encoded(following), 30000)) << "the next picture was not taken";
    QStringList expected{QStringLiteral(".captorix-append"), QStringLiteral(".captorix.lock"),
                         QStringLiteral("CPTX3162.ini"), QStringLiteral("captorix"),
                         QStringLiteral("screen1.BMP")};
    // After a large picture saved, or one whose number was used up, the next is number 3.
    const QString next = c.saved || entries(dir.path()).contains(QStringLiteral("screen3.BMP"))
                             ? QStringLiteral("screen3.BMP")
                             : QStringLiteral("screen2.BMP");
    if (c.saved)
        expected << QStringLiteral("screen2.BMP");
    expected << next;
    EXPECT_TRUE(bitmapFile(dir.file(next)) == following);
    EXPECT_EQ(entries(dir.path()), expected);
    EXPECT_TRUE(program.running());
}

INSTANTIATE_TEST_SUITE_P(AddressSpace, LowMemory,
                         ::testing::Values(MemoryCase{"RoomForOnePicture", 1.5, true},
                                           MemoryCase{"RoomForHalfAPicture", 0.5, false}),
                         [](const ::testing::TestParamInfo<MemoryCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
