#include "capture/CaptureHistory.h"

#include <algorithm>

CaptureHistory::Entry CaptureHistory::ofText(const QByteArray& text) {
    return Entry{false, text.size(), TextHash::of(text.constData(), text.size())};
}

CaptureHistory::Entry CaptureHistory::ofPicture(const QImage& picture) const {
    if (m_prepared.image != 0 && picture.cacheKey() == m_prepared.image)
        return m_prepared.entry;
    return keyOf(picture).entry;
}

CaptureHistory::PictureKey CaptureHistory::keyOf(const QImage& picture) {
    PictureKey key;
    key.image = picture.cacheKey();
    // The pixels row by row, without the padding at the ends of the rows, in one format.
    const QImage pixels =
        picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
            ? picture
            : picture.convertToFormat(QImage::Format_ARGB32);
    TextHash hash;
    const qsizetype row = qsizetype(pixels.width()) * 4;
    for (int y = 0; y < pixels.height(); ++y)
        hash.add(reinterpret_cast<const char*>(pixels.constScanLine(y)), row);
    key.entry = Entry{true, qsizetype(pixels.width()) << 32 | pixels.height(), hash.value()};
    return key;
}

void CaptureHistory::note(const Entry& entry) {
    m_entries.erase(std::remove(m_entries.begin(), m_entries.end(), entry), m_entries.end());
    m_entries.push_back(entry);
    if (m_entries.size() > kKept)
        m_entries.pop_front();
}

bool CaptureHistory::find(const Entry& entry) {
    const auto found = std::find(m_entries.begin(), m_entries.end(), entry);
    if (found == m_entries.end())
        return false;
    m_entries.erase(found);
    m_entries.push_back(entry);
    return true;
}

void CaptureHistory::noteText(qsizetype length, const TextHash::Value& hash) {
    note(Entry{false, length, hash});
}

void CaptureHistory::noteText(const QByteArray& text) {
    note(ofText(text));
}

void CaptureHistory::notePicture(const QImage& picture) {
    if (!picture.isNull())
        note(ofPicture(picture));
}

bool CaptureHistory::findText(const QByteArray& text) {
    return find(ofText(text));
}

bool CaptureHistory::findPicture(const QImage& picture) {
    return !picture.isNull() && find(ofPicture(picture));
}
