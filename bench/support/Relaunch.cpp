#include "bench/support/Relaunch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace bench {
namespace {

constexpr const char* kCopyVariable = "CAPTORIX_BENCH_COPY_DIR";

std::string copyFolder;

void removeCopyFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(copyFolder, ignored);
}

} // namespace

void runFromTemporaryCopy(char** argv) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) {
        std::fprintf(stderr, "cannot find my own executable\n");
        std::exit(1);
    }
    if (const char* folder = std::getenv(kCopyVariable); folder && self.parent_path() == folder) {
        copyFolder = folder;
        std::atexit(removeCopyFolder);
        return;
    }
    std::string folder = (fs::temp_directory_path() / "captorix-bench-XXXXXX").string();
    if (!::mkdtemp(folder.data())) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    const fs::path copy = fs::path(folder) / self.filename();
    const fs::path runtime = fs::path(folder) / "runtime";
    if (!fs::copy_file(self, copy, error) || ::mkdir(runtime.c_str(), 0700) != 0) {
        std::fprintf(stderr, "cannot copy myself into %s\n", folder.c_str());
        std::exit(1);
    }
    ::setenv(kCopyVariable, folder.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // The program's per-user instance lock lives in the temporary folder: one of the copy's
    // own, so that runs at the same time do not take each other for a second instance.
    ::setenv("TMPDIR", runtime.c_str(), 1);
    ::execv(copy.c_str(), argv);
    std::perror("execv");
    std::exit(1);
}

} // namespace bench
