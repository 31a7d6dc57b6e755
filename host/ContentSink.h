#pragma once

#include <QByteArrayView>

namespace host {

// Where a file's new content goes while it is being made, piece after piece, so that the
// whole of it never has to be held in memory. Raises the host's error when a piece cannot
// be taken (disk full, ...); whoever gave it the content then stops.
class ContentSink {
public:
    virtual ~ContentSink() = default;
    virtual void append(QByteArrayView bytes) = 0;
};

} // namespace host
