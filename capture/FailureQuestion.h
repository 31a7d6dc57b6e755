#pragma once

#include <QString>

class CaptureView;
namespace host {
struct Host;
}

// The question a capture that could not be written asks: the window back from minimised,
// then "... Do you want to retry?" with Yes and No. No ends the program; after Yes the
// caller opens the command that chooses another file.
void askToRetry(host::Host& host, CaptureView& view, const QString& question);
