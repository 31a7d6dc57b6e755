#pragma once

#include <QString>

#include <exception>

namespace host {

// Numbers carried by the errors the host services raise. The dialog numbers are the
// ones callers test for; the others are our own catalogue, each with a standard text.
enum class ErrorNumber : int {
    DialogCancelled = 32755,
    InvalidFileName = 20477,
    FileNotFound = 53,
    PathNotFound = 76,
    PermissionDenied = 70,
    DiskFull = 61,
    PastEndOfFile = 62,
    BadFileName = 64,
    BadFileNumber = 52,
    FileTooLarge = 7,
    DeviceError = 57,
    PrinterError = 482,
    ClipboardUnavailable = 521,
    BadPicture = 481,
};

// The standard description of an error number, as shown to the user.
QString standardText(ErrorNumber number);

// A failure of a host service. Callers test number() or show text().
class HostError final : public std::exception {
public:
    explicit HostError(ErrorNumber number);
    HostError(ErrorNumber number, QString text);

    ErrorNumber number() const noexcept { return m_number; }
    int code() const noexcept { return static_cast<int>(m_number); }
    const QString& text() const noexcept { return m_text; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    ErrorNumber m_number;
    QString m_text;
    QByteArray m_what;
};

} // namespace host
