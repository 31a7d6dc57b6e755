#pragma once

namespace host {

// A write past the file-size limit (ulimit -f, RLIMIT_FSIZE) raises SIGXFSZ, whose default
// action ends the program in the middle of the write, with part of it in the file. Ignored,
// the write fails with EFBIG instead and is taken back like any other failed write. A
// handler somebody else installed is left alone. Called before writing.
void failWritesPastTheSizeLimit();

} // namespace host
