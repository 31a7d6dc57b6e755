#include "utilities/DefaultBitmapName.h"

#include "core/Identity.h"
#include "core/Settings.h"
#include "host/CommonDialog.h"
#include "host/Host.h"
#include "host/HostError.h"
#include "utilities/BitmapNameRules.h"

const QString DefaultBitmapName::kRuleText = QStringLiteral(
    "Bitmap file name should have 6 characters maximum, ending with an alpha character.  "
    "CAPTORIX will automatically append  1 to 99 to the file name as files are saved.");

const QString DefaultBitmapName::kRejectionLine = QStringLiteral(
    "The bitmap file name is longer than 6 characters or ending with a number!!!\n\n");

DefaultBitmapName::DefaultBitmapName(host::Host& host, Settings& settings,
                                     host::CommonDialog& dialog)
    : m_host(host), m_settings(settings), m_dialog(dialog) {}

void DefaultBitmapName::chooseBitmapName() {
    m_dialog.DialogTitle = QStringLiteral("Save As");
    Run run;
    int failuresBeforeAsking = 0;
    for (;;) {
        bool askedUser = false;
        try {
            choose(run, askedUser);
            return;
        } catch (const host::HostError& error) {
            if (error.number() == host::ErrorNumber::DialogCancelled)
                return;
            // Anything else: back to the defaults and start over, without a word about it.
            if (askedUser) {
                failuresBeforeAsking = 0;
            } else if (!run.readFile || ++failuresBeforeAsking > 1) {
                // Deliberately stopped here rather than started over: reading fails again
                // right after the defaults were written, or the command cannot even reach
                // the dialog, and starting over would fail the same way for ever, with the
                // program frozen in the loop.
                if (!run.readFile) {
                    tellOnce(run, error);
                    return;
                }
                goOnWithDefaults(run, error);
                continue;
            }
            try {
                m_settings.resetSettings();
            } catch (const host::HostError& lasting) {
                goOnWithDefaults(run, lasting);
            }
        }
    }
}

void DefaultBitmapName::goOnWithDefaults(Run& run, const host::HostError& why) {
    // The settings file cannot be used: said once, and the command goes on with the
    // defaults in memory, so that a name can still be chosen for this run.
    tellOnce(run, why);
    m_settings.bitmapBaseName = m_settings.defaultBitmapBaseName();
    m_settings.textCaptureFile = m_settings.defaultTextCaptureFile();
    run.readFile = false;
}

void DefaultBitmapName::tellOnce(Run& run, const host::HostError& error) {
    if (run.told)
        return;
    run.told = true;
    m_host.messageBox.show(error.text(), host::style::Ok, identity::productName);
}

void DefaultBitmapName::choose(Run& run, bool& askedUser) {
    if (run.readFile)
        m_settings.readSettings();
    m_dialog.FileName = m_settings.bitmapBaseName;
    Rejection& rejection = run.rejection;
    for (;;) {
        const QString message =
            (rejection == Rejection::None ? QString() : kRejectionLine) + kRuleText;
        m_host.messageBox.show(message, host::style::Ok, identity::productName);
        m_dialog.Filter = QStringLiteral("Pictures(*.bmp)|*.bmp");
        askedUser = true;
        m_dialog.ShowSave();

        const QString returned = m_dialog.FileName;
        if (returned == m_settings.bitmapBaseName) {
            // The same name again: kept as it is, numbering goes on.
            store(run);
            return;
        }
        const bitmap_name::Checked checked = bitmap_name::check(returned);
        if (checked.verdict == bitmap_name::Verdict::EndsInDigit) {
            rejection = Rejection::Digit;
            continue;
        }
        if (checked.verdict == bitmap_name::Verdict::TooLong) {
            rejection = Rejection::TooLong;
            m_dialog.FileName = checked.candidate;
            continue;
        }
        m_settings.bitmapCounter = QStringLiteral("0");
        m_settings.bitmapBaseName = checked.candidate;
        store(run);
        return;
    }
}

void DefaultBitmapName::store(Run& run) {
    try {
        m_settings.saveSettings();
    } catch (const host::HostError& error) {
        // Not retried: the name holds for this run, and the user learns it was not kept
        // (unless the command has said already that the settings file cannot be used).
        tellOnce(run, error);
    }
}
