#pragma once

#include "capture/TextHash.h"

#include <QByteArray>
#include <QImage>

#include <deque>

// What the last captures held, and what a clipboard keeper held before the program started,
// known by their hashes alone: for telling an entry that a keeper puts back (one it took from
// the clipboard before the program emptied it, so one the program captured, or one from
// before the start) from a new copy, without keeping any of them.
class CaptureHistory final {
    struct Entry {
        bool picture = false;
        qsizetype size = 0;
        TextHash::Value hash{};
        bool operator==(const Entry&) const = default;
    };

public:
    // What a picture is known by. Working it out reads every pixel, which takes a while for a
    // large picture: it can be worked out on any thread, ahead of its use.
    class PictureKey {
        friend class CaptureHistory;
        qint64 image = 0;
        Entry entry;
    };
    static PictureKey keyOf(const QImage& picture);
    // A picture's key worked out ahead: noting or looking for that picture takes it from here.
    void prepared(const PictureKey& key) { m_prepared = key; }

    // The entries remembered, the longest unused forgotten first; a keeper's history is seldom
    // longer (tens to a few hundred entries), and one it keeps putting back stays remembered.
    static constexpr std::size_t kKept = 256;

    // A text known by its length and its hash (TextHash::of).
    void noteText(qsizetype length, const TextHash::Value& hash);
    void noteText(const QByteArray& text);
    void notePicture(const QImage& picture);
    // Whether it knows the entry; one found counts as used now.
    bool findText(const QByteArray& text);
    bool findPicture(const QImage& picture);

private:
    static Entry ofText(const QByteArray& text);
    Entry ofPicture(const QImage& picture) const;
    void note(const Entry& entry);
    bool find(const Entry& entry);

    std::deque<Entry> m_entries;
    PictureKey m_prepared;
};
