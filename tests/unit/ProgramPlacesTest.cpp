// Where a run keeps its settings and captures, for the program folders it may run from.
#include "host/qt/ProgramPlaces.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// A home of its own for the user, with a documents folder.
struct UsersHome {
    TempDir home;
    QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME"),
               oldDocuments = qgetenv("XDG_DOCUMENTS_DIR");
    UsersHome() {
        QDir().mkpath(home.file(QStringLiteral("Documents")));
        qputenv("HOME", native(home.path()));
        qputenv("XDG_CONFIG_HOME", native(home.file(QStringLiteral(".config"))));
        qunsetenv("XDG_DOCUMENTS_DIR");
    }
    ~UsersHome() {
        qputenv("HOME", oldHome);
        qputenv("XDG_CONFIG_HOME", oldConfig);
        if (!oldDocuments.isEmpty())
            qputenv("XDG_DOCUMENTS_DIR", oldDocuments);
    }
    QByteArray config() const {
        return native(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
    }
    QByteArray documents() const {
        return native(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    }
};

// A program run from its build or a portable folder keeps everything beside it; an installed
// one (a prefix's bin beside its share/captorix) never writes into its bin folder, even where
// it could.
TEST(ProgramPlaces, OnlyAProgramThatIsNotInstalledKeepsItsFilesBesideIt) {
    UsersHome user;
    TempDir prefix;
    const QString build = prefix.file(QStringLiteral("build/app"));
    const QString bin = prefix.file(QStringLiteral("bin"));
    const QString lonelyBin = prefix.file(QStringLiteral("portable/bin"));
    for (const QString& folder :
         {build, bin, lonelyBin, prefix.file(QStringLiteral("share/captorix"))})
        ASSERT_TRUE(QDir().mkpath(folder));

    const host::ProgramPlaces fromBuild = host::programPlaces(native(build));
    EXPECT_EQ(fromBuild.settings, native(build));
    EXPECT_EQ(fromBuild.captures, native(build));
    // A bin folder alone is a portable folder like any other.
    EXPECT_EQ(host::programPlaces(native(lonelyBin)).settings, native(lonelyBin));

    const host::ProgramPlaces installed = host::programPlaces(native(bin));
    EXPECT_EQ(installed.settings, user.config());
    EXPECT_TRUE(QDir(QFile::decodeName(user.config())).exists()) << "the folder is made";
    EXPECT_EQ(installed.captures, user.documents());
    EXPECT_TRUE(QDir(QFile::decodeName(native(bin))).isEmpty()) << "written into bin";
}

} // namespace
