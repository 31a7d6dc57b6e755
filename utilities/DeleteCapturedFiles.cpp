#include "utilities/DeleteCapturedFiles.h"

#include "core/BitmapGroup.h"
#include "core/Identity.h"
#include "core/Settings.h"
#include "host/CommonDialog.h"
#include "host/Host.h"
#include "host/HostError.h"

DeleteCapturedFiles::DeleteCapturedFiles(host::Host& host, Settings& settings,
                                         host::CommonDialog& dialog)
    : m_host(host), m_settings(settings), m_dialog(dialog) {}

void DeleteCapturedFiles::deleteTextFile() {
    deleteSingle(QStringLiteral("Delete Single .txt File"), m_settings.textCaptureFile,
                 QStringLiteral("Text (*.txt)|*.txt"));
}

void DeleteCapturedFiles::deleteBitmapFile() {
    deleteSingle(QStringLiteral("Delete Single Bitmap File"), m_settings.bitmapBaseName,
                 QStringLiteral("Bitmap (*.bmp)|*.bmp"));
}

void DeleteCapturedFiles::deleteBitmapGroup() {
    const std::optional<QString> chosen =
        choose(QStringLiteral("Delete All Bitmap Files in The Group"), m_settings.bitmapBaseName,
               QStringLiteral("Pictures(*.bmp)|*.bmp"));
    if (!chosen)
        return;
    const QString base = bitmap_group::withoutExtension(*chosen);
    if (!confirmed(
            QStringLiteral("Are you sure you want to delete all the bitmap files from ") +
            bitmap_group::fileName(base, bitmap_group::kFirstNumber) + QStringLiteral(" to ") +
            bitmap_group::fileName(base, bitmap_group::kLastNumber) + QStringLiteral(" ? ? ?")))
        return;
    // Exactly the names the question gave, in order: no pattern, no other spelling of the
    // extension. Whatever is missing or cannot go is skipped.
    for (int n = bitmap_group::kFirstNumber; n <= bitmap_group::kLastNumber; ++n)
        deleteQuietly(bitmap_group::fileName(base, n));
}

void DeleteCapturedFiles::deleteSingle(const QString& title, const QString& preset,
                                       const QString& filter) {
    const std::optional<QString> chosen = choose(title, preset, filter);
    if (!chosen || chosen->isEmpty())
        return;
    if (!confirmed(QStringLiteral("Are you sure you want to delete ") + *chosen +
                   QStringLiteral(" file?")))
        return;
    deleteQuietly(*chosen);
}

std::optional<QString> DeleteCapturedFiles::choose(const QString& title, const QString& preset,
                                                   const QString& filter) {
    m_dialog.DialogTitle = title;
    m_dialog.FileName = preset;
    m_dialog.Filter = filter;
    try {
        m_dialog.ShowOpen();
    } catch (const host::HostError& error) {
        if (error.number() == host::ErrorNumber::DialogCancelled)
            return std::nullopt;
        // Told, then on with the name the dialog still holds: the preset, which the
        // question then offers to delete.
        showFailure(error);
    }
    return m_dialog.FileName;
}

bool DeleteCapturedFiles::confirmed(const QString& question) {
    try {
        return m_host.messageBox.show(question, host::style::YesNoQuestion,
                                      identity::productName) == host::answer::Yes;
    } catch (const host::HostError& error) {
        // A question that could not be asked has no Yes: the failure is shown and nothing
        // is deleted.
        if (error.number() != host::ErrorNumber::DialogCancelled)
            showFailure(error);
        return false;
    }
}

void DeleteCapturedFiles::deleteQuietly(const QString& path) {
    try {
        // Files::remove never deletes a folder, nor the folder a link points to; a link
        // itself goes, and its target stays.
        m_host.files.remove(path);
    } catch (const host::HostError&) {
        // Missing, write-protected or busy: left as it is, without a word.
    }
}

void DeleteCapturedFiles::showFailure(const host::HostError& error) {
    try {
        m_host.messageBox.show(error.text(), host::style::Ok, identity::productName);
    } catch (const host::HostError&) {
        // Nothing more can be said: the command goes on.
    }
}
