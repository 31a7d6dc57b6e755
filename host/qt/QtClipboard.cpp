#include "host/qt/QtClipboard.h"

#include "host/HostError.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace host {
QtClipboard::QtClipboard() {
    m_changed = QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged,
                                 QGuiApplication::clipboard(), [this] { m_released = false; });
}

QtClipboard::~QtClipboard() {
    QObject::disconnect(m_changed);
}

const QMimeData* QtClipboard::current() const {
    return m_released ? nullptr : QGuiApplication::clipboard()->mimeData();
}

bool QtClipboard::hasFormat(ClipFormat format) {
    const QMimeData* data = current();
    if (!data)
        return false;
    return format == ClipFormat::Text ? data->hasText() : data->hasImage();
}

QByteArray QtClipboard::text() {
    const QMimeData* data = current();
    if (!data || !data->hasText())
        throw HostError(ErrorNumber::ClipboardUnavailable);
    return data->text().toUtf8();
}

QImage QtClipboard::picture() {
    const QMimeData* data = current();
    if (!data)
        throw HostError(ErrorNumber::ClipboardUnavailable);
    const QImage image = qvariant_cast<QImage>(data->imageData());
    if (image.isNull())
        throw HostError(ErrorNumber::BadPicture);
    return image;
}

void QtClipboard::clear() {
    QGuiApplication::clipboard()->clear();
}

} // namespace host
