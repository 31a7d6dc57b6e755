// Names as bytes: every byte string survives the way to a QString and back, valid UTF-8
// reads as the text it is, and the files reach exactly the names they are given.
#include "host/PathBytes.h"
#include "host/posix/PosixFiles.h"
#include "tests/support/TempDir.h"
#include "tests/support/WholeAppend.h"

#include <QStringDecoder>

#include <dirent.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using host::displayedPath;
using host::pathFromBytes;
using host::pathToBytes;

struct Name {
    const char* what;
    QByteArray bytes;
};

void PrintTo(const Name& n, std::ostream* os) {
    *os << n.what;
}

const Name kNotUtf8[] = {
    {"Latin1Letter", "/home/caf\xe9/screen.TXT"},
    {"LoneContinuation", "a\x80z"},
    {"FFAndFE", "/tmp/p\xff\xfe"},
    {"OverlongSlash", "a\xc0\xafz"},
    {"EncodedSurrogate", "\xed\xb2\x80"},
    {"PastTheLastCodePoint", "\xf4\x90\x80\x80"},
    {"CutShortAtTheEnd", "abc\xe2\x82"},
    {"CutShortBeforeAscii", "\xe2\x82z"},
    // The bytes a lone escape would come from, next to the four-byte form of U+1F480,
    // whose low half is an escape's code unit.
    {"NextToAPairEndingInAnEscapeUnit", "\xf0\x9f\x92\x80\x80"},
};

class PathBytesNotUtf8 : public ::testing::TestWithParam<Name> {};

TEST_P(PathBytesNotUtf8, ComesBackByteForByteAndShowsReplacementCharacters) {
    const QByteArray& bytes = GetParam().bytes;
    const QString text = pathFromBytes(bytes);
    EXPECT_EQ(pathToBytes(text), bytes);
    // Each byte that is not UTF-8 shows as one replacement character, and nothing else
    // changes: the rest is the text Qt reads from the same bytes.
    const QString shown = displayedPath(text);
    qsizetype escapes = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i].unicode() >= 0xDC80 && text[i].unicode() <= 0xDCFF &&
            (i == 0 || !text[i - 1].isHighSurrogate()))
            ++escapes;
    EXPECT_GT(escapes, 0);
    EXPECT_EQ(shown.count(QChar::ReplacementCharacter), escapes);
    EXPECT_EQ(shown.size(), text.size());
    EXPECT_EQ(QString(shown).remove(QChar::ReplacementCharacter),
              QString::fromUtf8(bytes).remove(QChar::ReplacementCharacter));
}

INSTANTIATE_TEST_SUITE_P(Bytes, PathBytesNotUtf8, ::testing::ValuesIn(kNotUtf8),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(PathBytesValidUtf8, ReadsAsQtReadsItAndWritesAsQtWritesIt) {
    for (const QByteArray& bytes :
         {QByteArray("/home/user/screen.TXT"), QByteArray("/tmp/caf\xc3\xa9 \xe2\x82\xac"),
          QByteArray("\xef\xbb\xbf"
                     "bom"),
          QByteArray("\xf0\x9f\x92\x80 skull"), QByteArray("\xef\xbf\xbe"), QByteArray()}) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        const QString text = utf8.decode(bytes);
        EXPECT_EQ(pathFromBytes(bytes), text);
        EXPECT_EQ(pathToBytes(text), bytes);
        EXPECT_EQ(displayedPath(pathFromBytes(bytes)), text);
    }
}

TEST(PathBytesValidUtf8, EveryByteStringOfTwoBytesComesBack) {
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            const QByteArray bytes{char(a), char(b)};
            ASSERT_EQ(pathToBytes(pathFromBytes(bytes)), bytes) << a << " " << b;
        }
}

// The real files take a name that is not UTF-8 as it is, in every service: the capture,
// the picture (a replace), reading, size and deletion.
TEST(PathBytesFiles, EveryServiceReachesTheVeryName) {
    TempDir dir;
    const QByteArray folder = QFile::encodeName(dir.path()) + "/p\xff\xfe";
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    const QString text = pathFromBytes(folder + "/t\xe9.TXT");
    const QString picture = pathFromBytes(folder + "/s\xe9"
                                                   "1.BMP");
    host::PosixFiles files;

    appendWhole(files, text, "one\r\n");
    appendWhole(files, text, "two\r\n");
    files.replace(picture, "BM picture");
    files.replace(picture, "BM again");

    const auto content = [](const QByteArray& native) {
        QByteArray all(256, '\0');
        const int fd = ::open(native.constData(), O_RDONLY);
        const ssize_t n = fd < 0 ? -1 : ::read(fd, all.data(), all.size());
        if (fd >= 0)
            ::close(fd);
        return n < 0 ? QByteArray("(missing)") : all.left(n);
    };
    EXPECT_EQ(content(folder + "/t\xe9.TXT"), QByteArray("one\r\ntwo\r\n"));
    EXPECT_EQ(content(folder + "/s\xe9"
                               "1.BMP"),
              QByteArray("BM again"));
    EXPECT_EQ(files.read(text, 1024), QByteArray("one\r\ntwo\r\n"));
    EXPECT_EQ(files.size(picture), 8);
    files.remove(picture);
    EXPECT_NE(::access((folder + "/s\xe9"
                                 "1.BMP")
                           .constData(),
                       F_OK),
              0);
    // Nothing went to a name spelt otherwise.
    const auto names = [](const QByteArray& native) {
        QList<QByteArray> found;
        if (DIR* d = ::opendir(native.constData())) {
            while (const dirent* e = ::readdir(d))
                if (qstrcmp(e->d_name, ".") != 0 && qstrcmp(e->d_name, "..") != 0)
                    found << QByteArray(e->d_name);
            ::closedir(d);
        }
        return found;
    };
    EXPECT_EQ(names(QFile::encodeName(dir.path())), QList<QByteArray>{"p\xff\xfe"});
    EXPECT_EQ(names(folder), QList<QByteArray>{"t\xe9.TXT"});
}

} // namespace
