#include "utilities/DefaultBitmapName.h"

#include "app/Identity.h"
#include "app/Settings.h"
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
                                     host::CommonDialog& CommonDialog1)
    : m_host(host), m_settings(settings), m_CommonDialog1(CommonDialog1) {}

void DefaultBitmapName::mcbdd_Click() {
    m_CommonDialog1.DialogTitle = QStringLiteral("Save As");
    Rejection rejection = Rejection::None;
    int failuresBeforeAsking = 0;
    for (;;) {
        bool askedUser = false;
        try {
            choose(rejection, askedUser);
            return;
        } catch (const host::HostError& error) {
            if (error.number() == host::ErrorNumber::DialogCancelled)
                return;
            failuresBeforeAsking = askedUser ? 0 : failuresBeforeAsking + 1;
            // Anything else: back to the defaults and start over, without a word about it.
            // When the defaults cannot be written, or reading fails again right after
            // them, starting over would fail the same way for ever: say so once and stop.
            try {
                if (failuresBeforeAsking > 1)
                    throw error;
                m_settings.resetSettings();
            } catch (const host::HostError& lasting) {
                m_host.messageBox.show(lasting.text(), host::style::Ok, identity::productName);
                return;
            }
        }
    }
}

void DefaultBitmapName::choose(Rejection& rejection, bool& askedUser) {
    m_settings.readSettings();
    m_CommonDialog1.FileName = m_settings.bitmapBaseName;
    for (;;) {
        const QString message =
            (rejection == Rejection::None ? QString() : kRejectionLine) + kRuleText;
        m_host.messageBox.show(message, host::style::Ok, identity::productName);
        m_CommonDialog1.Filter = QStringLiteral("Pictures(*.bmp)|*.bmp");
        askedUser = true;
        m_CommonDialog1.ShowSave();

        const QString returned = m_CommonDialog1.FileName;
        if (returned == m_settings.bitmapBaseName) {
            // The same name again: kept as it is, numbering goes on.
            store();
            return;
        }
        const bitmap_name::Checked checked = bitmap_name::check(returned);
        if (checked.verdict == bitmap_name::Verdict::EndsInDigit) {
            rejection = Rejection::Digit;
            continue;
        }
        if (checked.verdict == bitmap_name::Verdict::TooLong) {
            rejection = Rejection::TooLong;
            m_CommonDialog1.FileName = checked.candidate;
            continue;
        }
        m_settings.bitmapCounter = QStringLiteral("0");
        m_settings.bitmapBaseName = checked.candidate;
        store();
        return;
    }
}

void DefaultBitmapName::store() {
    try {
        m_settings.saveSettings();
    } catch (const host::HostError& error) {
        // Not retried: the name holds for this run, and the user learns it was not kept.
        m_host.messageBox.show(error.text(), host::style::Ok, identity::productName);
    }
}
