// Saves without end through the program's real file services, so that a test can kill it
// at any moment: `save_loop settings FOLDER` keeps replacing the settings file in FOLDER,
// alternating two pairs of values; `save_loop bitmap FILE` keeps saving two pictures in
// turn as FILE. It prints "ready" once the first save is complete, then "[" as each later
// save begins and "]" once it is done, unbuffered, so that whoever kills it can tell whether
// the kill came in the middle of a save.
#include "tests/reliability/SaveLoopValues.h"

#include "core/Settings.h"
#include "host/BmpPictureFiles.h"
#include "host/posix/PosixFiles.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    host::PosixFiles files;
    bool announced = false;
    auto begin = [&] {
        if (announced)
            (void)!::write(STDOUT_FILENO, "[", 1);
    };
    auto announce = [&] {
        if (announced) {
            (void)!::write(STDOUT_FILENO, "]", 1);
            return;
        }
        std::puts("ready");
        std::fflush(stdout);
        announced = true;
    };
    const QString where = QString::fromLocal8Bit(argv[2]);
    if (std::strcmp(argv[1], "settings") == 0) {
        Settings settings(files, ProgramPaths::fromReportedFolder(where));
        for (unsigned n = 0;; ++n) {
            const QStringList pair = save_loop::settingsPair(where, n % 2);
            settings.bitmapBaseName = pair[0];
            settings.textCaptureFile = pair[1];
            begin();
            settings.saveSettings();
            announce();
        }
    }
    if (std::strcmp(argv[1], "bitmap") == 0) {
        host::BmpPictureFiles pictures(files);
        const QImage shown[] = {save_loop::picture(0), save_loop::picture(1)};
        for (unsigned n = 0;; ++n) {
            begin();
            pictures.saveBitmap(shown[n % 2], where);
            announce();
        }
    }
    return 2;
}
