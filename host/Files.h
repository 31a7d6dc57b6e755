#pragma once

#include "host/ContentSink.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace host {

// Who may read a file that a replace makes (a file that is already there keeps its mode).
enum class NewFileAccess {
    AsUsual,   // what the user's file-creation mask allows
    OwnerOnly, // the user alone
};

// Gives a file's new content to the sink, piece by piece.
using ContentWriter = std::function<void(ContentSink&)>;

// An append under way, written piece by piece. What it writes becomes part of the file only
// once finish() has returned; an append given up before that (destroyed) is taken back, and
// the file is as it was.
class Appending {
public:
    virtual ~Appending() = default;
    // Adds bytes to the append. A write that fails raises the host's error, and the append
    // is taken back then and goes no further.
    virtual void write(const char* data, qsizetype size) = 0;
    // Starts putting what has been written on the disk, without waiting for it: the caller
    // may do other work before finish() waits for it. Only a hint.
    virtual void sendOn() {}
    // Puts everything written on the disk; raises (and takes the append back) when it cannot.
    virtual void finish() = 0;
};

// What guarding the appends found at the start that the user should know of.
struct AppendGuardFinding {
    enum class Kind {
        // A piece at the end of a text file that an append of an earlier run, killed in the
        // middle, may have left, and that could not be shown to be that append's own: left in
        // the file.
        UnprovenPiece,
        // The torn piece of such an append, which cannot be cut off now (the file cannot be
        // written, or another run appends to it): nothing is appended to that file until it
        // is.
        WaitingPiece,
        // Something that is not this program's own where it keeps the note of an append under
        // way (a folder, a link, another user's file): left as it is; appends are not guarded
        // against a kill while it is there.
        NotARecord,
    };
    Kind kind = Kind::UnprovenPiece;
    QString path;            // the text file; for NotARecord, the place of the note
    std::int64_t offset = 0; // where the piece begins, in bytes
    std::int64_t length = 0;
};

// Files by full path. Each call opens, uses and closes the file (an append under way keeps
// its file open until it ends); failures raise a HostError with the number that fits (file
// or path not found, permission denied, ...).
class Files {
public:
    virtual ~Files() = default;

    // The whole content of a file, up to maxBytes (more raises a HostError).
    virtual QByteArray read(const QString& path, std::int64_t maxBytes) = 0;
    // Replace the file's content atomically with what `write` gives its sink: readers see the
    // old or the new file, never a mix. A link is followed, and its target replaced. When the
    // writer or the file fails (a HostError, or whatever the writer raises, is passed on),
    // the old file stays as it was and nothing is left behind, not even after a kill.
    virtual void replaceWith(const QString& path, const ContentWriter& write,
                             NewFileAccess access = NewFileAccess::AsUsual) = 0;
    // The same with the whole content at hand.
    void replace(const QString& path, const QByteArray& content) {
        replaceWith(path, [&content](ContentSink& sink) { sink.append(content); });
    }
    // Starts an append to the file, creating it when missing; `expected` is the number of
    // bytes that will be written, when known (-1 when not). Raises when the file cannot be
    // opened for it.
    virtual std::unique_ptr<Appending> startAppend(const QString& path,
                                                   std::int64_t expected = -1) = 0;
    // Keeps appends whole through a kill or a power cut: from now on each append is noted
    // in `folder` (one of the program's own, on a disk) until it is complete, and an append
    // that an earlier run left torn is taken back now. Never raises: where no note can be
    // kept, appends go on unguarded.
    virtual void guardAppends(const QString& folder) = 0;
    // The appends are to go to `path` from now on: what guarding them needs is made ready for
    // it now, so that the first of them waits for nothing of that. Never raises.
    virtual void expectAppendsTo(const QString& path) { (void)path; }
    // What guarding the appends found at the start and could not settle, if anything.
    virtual std::optional<AppendGuardFinding> appendGuardFinding() const = 0;
    // Removes what a replace of the file killed half-way left beside it, where this program
    // left it. Never raises.
    virtual void clearLeftoverOf(const QString& path) = 0;
    // Delete a file (never a folder).
    virtual void remove(const QString& path) = 0;
    // Length of a file in bytes; raises when there is no such file.
    virtual std::int64_t size(const QString& path) = 0;
};

} // namespace host
