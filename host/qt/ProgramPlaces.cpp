#include "host/qt/ProgramPlaces.h"

#include "host/PathBytes.h"

#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace host {
namespace {

// Whether the user can make files in a folder (the file system mounted read-only counts
// as not).
bool writableFolder(const QByteArray& folder) {
    struct stat st {};
    return !folder.isEmpty() && ::stat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(folder.constData(), W_OK | X_OK) == 0;
}

// The folder and the folders above it that are missing, made for the user alone.
bool makeFolders(const QByteArray& folder) {
    if (writableFolder(folder))
        return true;
    const qsizetype slash = folder.lastIndexOf('/');
    if (slash > 0 && !makeFolders(folder.left(slash)))
        return false;
    return (::mkdir(folder.constData(), 0700) == 0 || errno == EEXIST) && writableFolder(folder);
}

QByteArray standardFolder(QStandardPaths::StandardLocation which) {
    QByteArray folder = pathToBytes(QStandardPaths::writableLocation(which));
    while (folder.size() > 1 && folder.endsWith('/'))
        folder.chop(1);
    return folder.startsWith('/') ? folder : QByteArray();
}

// Whether the program is installed: its folder is a prefix's bin, beside the prefix's
// share/captorix (where the install puts the help file).
bool installed(const QByteArray& programFolder) {
    if (!programFolder.endsWith("/bin"))
        return false;
    struct stat st {};
    const QByteArray share = programFolder.left(programFolder.size() - 3) + "share/captorix";
    return ::stat(share.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

ProgramPlaces programPlaces(const QByteArray& programFolder) {
    // An installed program never writes into a bin folder, whoever runs it.
    if (writableFolder(programFolder) && !installed(programFolder))
        return {programFolder, programFolder};

    ProgramPlaces places;
    const QByteArray config = standardFolder(QStandardPaths::AppConfigLocation);
    places.settings = makeFolders(config) ? config : programFolder;

    const QByteArray documents = standardFolder(QStandardPaths::DocumentsLocation);
    const QByteArray home = standardFolder(QStandardPaths::HomeLocation);
    if (writableFolder(documents))
        places.captures = documents;
    else if (writableFolder(home))
        places.captures = home;
    else
        places.captures = places.settings;
    return places;
}

} // namespace host
