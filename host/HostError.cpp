#include "host/HostError.h"

namespace host {

QString standardText(ErrorNumber number) {
    switch (number) {
    case ErrorNumber::DialogCancelled:
        return QStringLiteral("Cancel was selected.");
    case ErrorNumber::InvalidFileName:
        return QStringLiteral("File name was invalid.");
    case ErrorNumber::FileNotFound:
        return QStringLiteral("File not found");
    case ErrorNumber::PathNotFound:
        return QStringLiteral("Path not found");
    case ErrorNumber::PermissionDenied:
        return QStringLiteral("Permission denied");
    case ErrorNumber::DiskFull:
        return QStringLiteral("Disk full");
    case ErrorNumber::PastEndOfFile:
        return QStringLiteral("Input past end of file");
    case ErrorNumber::BadFileName:
        return QStringLiteral("Bad file name");
    case ErrorNumber::BadFileNumber:
        return QStringLiteral("Bad file number");
    case ErrorNumber::FileTooLarge:
        return QStringLiteral("File too large");
    case ErrorNumber::DeviceError:
        return QStringLiteral("Device I/O error");
    case ErrorNumber::PrinterError:
        return QStringLiteral("Printer error");
    case ErrorNumber::ClipboardUnavailable:
        return QStringLiteral("Can't open Clipboard");
    case ErrorNumber::BadPicture:
        return QStringLiteral("Invalid picture");
    }
    return QStringLiteral("Unexpected error");
}

HostError::HostError(ErrorNumber number) : HostError(number, standardText(number)) {}

HostError::HostError(ErrorNumber number, QString text)
    : m_number(number), m_text(std::move(text)),
      m_what(QByteArray::number(static_cast<int>(number)) + ": " + m_text.toUtf8()) {}

} // namespace host
