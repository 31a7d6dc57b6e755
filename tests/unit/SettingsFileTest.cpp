// The settings file's form: values read free-form, written plainly where they can be and read
// back exactly whatever they hold.
#include "core/SettingsFile.h"
#include "host/HostError.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

QStringList readAllValues(const QByteArray& content, int count) {
    settings_file::Reader reader;
    reader.openBytes(content);
    QStringList values;
    for (int i = 0; i < count; ++i)
        values << reader.readValue();
    return values;
}

TEST(SettingsFileReading, ReadsFreeFormValues) {
    struct Case {
        QByteArray content;
        QString first;
        QString second;
    };
    const Case cases[] = {
        {"C:/TOOLS/screen\r\nC:/TOOLS/screen.TXT\r\n", "C:/TOOLS/screen", "C:/TOOLS/screen.TXT"},
        // LF alone, CR alone, no final line end
        {"/a/screen\n/a/screen.TXT", "/a/screen", "/a/screen.TXT"},
        {"/a/screen\r/a/x.TXT\r", "/a/screen", "/a/x.TXT"},
        // blanks before a value are skipped, after it kept
        {"   /a/b  \r\n\t/c\r\n", "/a/b  ", "/c"},
        // a comma ends the first value; the rest of the line is the second, line 2 ignored
        {"/a,b/screen\r\n/x.TXT\r\n", "/a", "b/screen"},
        // quoted values end at the closing quote, "" inside is one quote
        {"\"/a,b\"\r\n\"/c \"\"d\"\" e\"\r\n", "/a,b", "/c \"d\" e"},
        // extra lines are ignored
        {"/1\r\n/2\r\n/3\r\n/4\r\n", "/1", "/2"},
        // an empty line is an empty value
        {"\r\n/2\r\n", "", "/2"},
        // an unmatched quote runs to the end of the file, line ends and all
        {"/1\r\n\"/2\r\n/3", "/1", "/2\r\n/3"},
        // UTF-8 names
        {"/h\xc3\xa9/s\r\n/t\xe2\x82\xac.TXT\r\n", QStringLiteral("/hé/s"),
         QStringLiteral("/t€.TXT")},
    };
    for (const Case& c : cases) {
        const QStringList values = readAllValues(c.content, 2);
        EXPECT_EQ(values.value(0), c.first) << c.content.toStdString();
        EXPECT_EQ(values.value(1), c.second) << c.content.toStdString();
    }
}

TEST(SettingsFileReading, FailsPastTheEndAndWhenNotOpen) {
    const QByteArray shortFiles[] = {"", "/only/one\r\n", "   ", "/one,"};
    for (const QByteArray& content : shortFiles) {
        settings_file::Reader reader;
        reader.openBytes(content);
        try {
            readAllValues(content, 2);
            ADD_FAILURE() << "read two values from " << content.toStdString();
        } catch (const host::HostError& e) {
            EXPECT_EQ(e.number(), host::ErrorNumber::PastEndOfFile) << content.toStdString();
        }
    }
    settings_file::Reader closed;
    try {
        closed.readValue();
        ADD_FAILURE() << "read from a reader that was never opened";
    } catch (const host::HostError& e) {
        EXPECT_EQ(e.number(), host::ErrorNumber::BadFileNumber);
    }
}

TEST(SettingsFileWriting, PlainValuesStayPlainAndEveryValueReadsBack) {
    EXPECT_EQ(settings_file::format({QStringLiteral("/t/screen"), QStringLiteral("/t/screen.TXT")}),
              QByteArray("/t/screen\r\n/t/screen.TXT\r\n"));

    const QStringList awkward = {
        QStringLiteral("/a,b/scr"),       QStringLiteral("  /lead"),
        QStringLiteral("\"/quoted\""),    QStringLiteral("/in\"side"),
        QStringLiteral("/line\r\nbreak"), QStringLiteral(""),
        QStringLiteral("/trail  "),       QStringLiteral("/ü€/x,\"y\" z"),
    };
    for (const QString& first : awkward) {
        for (const QString& second : awkward) {
            const QByteArray content = settings_file::format({first, second});
            const QStringList back = readAllValues(content, 2);
            EXPECT_EQ(back.value(0), first) << content.toStdString();
            EXPECT_EQ(back.value(1), second) << content.toStdString();
        }
    }
}

} // namespace
