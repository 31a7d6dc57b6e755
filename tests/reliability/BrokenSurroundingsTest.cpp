// The surroundings of the capture files broken while the program runs: the disk fills up,
// the folder is removed, remounted read-only or made immutable. The program in its real
// main window, on the real X11 clipboard and real files; only the questions and dialogs are
// scripted. Whatever broke, the question comes with every file as it was, and once the user
// has answered Yes and chosen another place, the capture that failed lands there whole.
#include "tests/reliability/Reliability.h"
#include "tests/reliability/Surroundings.h"
#include "tests/support/MainWindowOnX11.h"

#include "core/SettingsFile.h"
#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QFileInfo>

#include <functional>
#include <memory>

namespace {

using namespace reliability;

enum class Capture { Text, Bitmap };

// One way to break a folder. prepare() runs before the first capture and may say why the
// breakage is not possible here; breakNow() after it; atQuestion() when the failure
// question shows (a user who has made room, for example); the destructor mends what has
// to be mended for the folder to be removed afterwards.
class Breakage {
public:
    virtual ~Breakage() = default;
    virtual std::optional<std::string> prepare(const QString& /*folder*/) { return std::nullopt; }
    // `file` is the capture file already there: the text file, or the first picture.
    virtual std::optional<std::string> breakNow(const QString& folder, const QString& file,
                                                Capture capture) = 0;
    virtual void atQuestion() {}
};

class FolderRemoved final : public Breakage {
public:
    std::optional<std::string> breakNow(const QString& folder, const QString&, Capture) override {
        if (!QDir(folder).removeRecursively())
            return "cannot remove " + folder.toStdString();
        return std::nullopt;
    }
};

// A tmpfs of its own for the folder, filled up to a few kilobytes.
class DiskFull final : public Breakage {
public:
    std::optional<std::string> prepare(const QString& folder) override {
        m_disk = std::make_unique<SmallDisk>(folder, 256 * 1024);
        return m_disk->failure();
    }
    std::optional<std::string> breakNow(const QString&, const QString&, Capture) override {
        if (!m_disk->fill(8192))
            return "cannot fill the disk";
        return std::nullopt;
    }

private:
    std::unique_ptr<SmallDisk> m_disk;
};

// The process may not make any file larger than it is: writes fail as on a full disk, for
// root too and everywhere. Lifted when the question shows, as a user would make room.
class FileSizeLimited final : public Breakage {
public:
    std::optional<std::string> breakNow(const QString&, const QString& file, Capture) override {
        m_limit.emplace(rlim_t(QFileInfo(file).size() + 16));
        return std::nullopt;
    }
    void atQuestion() override { m_limit.reset(); }

private:
    std::optional<FileSizeLimit> m_limit;
};

class RemountedReadOnly final : public Breakage {
public:
    std::optional<std::string> prepare(const QString& folder) override {
        m_disk = std::make_unique<SmallDisk>(folder, 4 << 20);
        return m_disk->failure();
    }
    std::optional<std::string> breakNow(const QString&, const QString&, Capture) override {
        if (!m_disk->remountReadOnly())
            return "mount -o remount,ro failed: " + lastError();
        return std::nullopt;
    }

private:
    std::unique_ptr<SmallDisk> m_disk;
};

// chattr +i: on the text file (an immutable folder still lets an existing file grow) or on
// the folder the pictures are created in.
class MadeImmutable final : public Breakage {
public:
    ~MadeImmutable() override {
        if (!m_path.isEmpty())
            setImmutable(m_path, false);
    }
    std::optional<std::string> breakNow(const QString& folder, const QString& file,
                                        Capture capture) override {
        const QString path = capture == Capture::Text ? file : folder;
        if (!setImmutable(path, true))
            return "cannot make " + path.toStdString() + " immutable (" + lastError() +
                   "; it needs root and a file system with the flag)";
        m_path = path;
        return std::nullopt;
    }

private:
    QString m_path;
};

struct Fault {
    const char* name;
    Capture capture;
    std::function<std::unique_ptr<Breakage>()> make;
};

void PrintTo(const Fault& f, std::ostream* os) {
    *os << f.name;
}

template <typename T> std::function<std::unique_ptr<Breakage>()> make() {
    return [] {
        return std::make_unique<T>();
    };
}

const Fault kFaults[] = {
    {"TextFolderRemoved", Capture::Text, make<FolderRemoved>()},
    {"BitmapFolderRemoved", Capture::Bitmap, make<FolderRemoved>()},
    {"TextDiskFullOnTmpfs", Capture::Text, make<DiskFull>()},
    {"BitmapDiskFullOnTmpfs", Capture::Bitmap, make<DiskFull>()},
    {"TextFileSizeLimit", Capture::Text, make<FileSizeLimited>()},
    {"BitmapFileSizeLimit", Capture::Bitmap, make<FileSizeLimited>()},
    {"TextFolderRemountedReadOnly", Capture::Text, make<RemountedReadOnly>()},
    {"BitmapFolderRemountedReadOnly", Capture::Bitmap, make<RemountedReadOnly>()},
    {"TextFileMadeImmutable", Capture::Text, make<MadeImmutable>()},
    {"BitmapFolderMadeImmutable", Capture::Bitmap, make<MadeImmutable>()},
};

class BrokenSurroundings : public MainWindowOnX11, public ::testing::WithParamInterface<Fault> {
protected:
    // The two settings, as the naming commands read them back from the file.
    void useSettings(const QString& bitmapBaseName, const QString& textCaptureFile) {
        TempDir::write(settings->paths().settingsFile,
                       settings_file::format({bitmapBaseName, textCaptureFile}));
        settings->readSettings();
    }

    // Whatever a folder holds, or a note that it is gone.
    static QStringList state(const QString& folder) {
        return QDir(folder).exists() ? entries(folder) : QStringList{QStringLiteral("(gone)")};
    }
};

TEST_P(BrokenSurroundings, TheQuestionFindsEveryFileIntactAndYesLosesNothing) {
    const Fault& fault = GetParam();
    const bool text = fault.capture == Capture::Text;
    const std::unique_ptr<Breakage> breakage = fault.make();
    const QString folder = dir.file(QStringLiteral("captures"));
    ASSERT_TRUE(QDir().mkpath(folder));
    if (const auto why = breakage->prepare(folder))
        GTEST_SKIP() << *why;

    // The first capture goes where it should.
    const QByteArray firstText = "captured before the fault";
    std::mt19937_64 random(GTEST_FLAG_GET(random_seed));
    const QImage firstPicture = noise(random, 40, 30);
    QString firstFile;
    if (text) {
        firstFile = folder + QStringLiteral("/screen.TXT");
        useSettings(settings->defaultBitmapBaseName(), firstFile);
        ASSERT_TRUE(copied(firstText));
        ASSERT_EQ(TempDir::readAll(firstFile), firstText + "\r\n");
    } else {
        firstFile = folder + QStringLiteral("/shot1.BMP");
        useSettings(folder + QStringLiteral("/shot"), settings->defaultTextCaptureFile());
        saveBitmaps();
        ASSERT_TRUE(copiedPicture(firstPicture));
        ASSERT_TRUE(bitmapFile(firstFile) == firstPicture);
    }

    if (const auto why = breakage->breakNow(folder, firstFile, fault.capture))
        GTEST_SKIP() << *why;
    const QStringList before = state(folder);
    const QByteArray firstBytes = TempDir::readAll(firstFile);

    // Larger than the room left on the full disk.
    const QByteArray secondText(40000, 'x');
    const QImage secondPicture = noise(random, 120, 90);

    int questions = 0;
    boxes.onShow = [&](const host::ShownMessage& shown) {
        if (shown.style != host::style::YesNoQuestion)
            return;
        ++questions;
        EXPECT_TRUE(shown.prompt.startsWith(text ? QStringLiteral("Cannot find the path for .txt")
                                                 : QStringLiteral("Cannot find the path for .bmp")))
            << shown.prompt.toStdString();
        EXPECT_EQ(state(folder), before) << "at the question";
        EXPECT_EQ(TempDir::readAll(firstFile), firstBytes) << "at the question";
        breakage->atQuestion();
    };
    boxes.answer(host::answer::Yes);
    QString rescued;
    if (text) {
        rescued = dir.file(QStringLiteral("rescue.txt"));
        dialogs.answer(rescued);
    } else {
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("rescue")));
        dialogs.answer(dir.file(QStringLiteral("rescue/pic.bmp")));
        rescued = dir.file(QStringLiteral("rescue/pic1.BMP"));
    }

    // Taken off the clipboard only once it has landed in the new place.
    ASSERT_TRUE(text ? copied(secondText, {}, 30000) : copiedPicture(secondPicture, 30000))
        << "the capture was never taken";
    EXPECT_EQ(questions, 1);
    // Beside the question only the rule the bitmap naming command starts with: no report
    // of an error.
    QStringList others;
    for (const host::ShownMessage& shown : boxes.shown)
        if (shown.style != host::style::YesNoQuestion &&
            !(!text && shown.prompt.startsWith(QStringLiteral("Bitmap file name should have"))))
            others << shown.prompt;
    EXPECT_TRUE(others.isEmpty()) << others.join(QLatin1Char('\n')).toStdString();
    if (text)
        EXPECT_EQ(TempDir::readAll(rescued), secondText + "\r\n");
    else
        EXPECT_TRUE(bitmapFile(rescued) == secondPicture);
    EXPECT_EQ(state(folder), before) << "afterwards";
    EXPECT_EQ(TempDir::readAll(firstFile), firstBytes) << "afterwards";
    EXPECT_EQ(scripted.program.endCalls, 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, BrokenSurroundings, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<Fault>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
