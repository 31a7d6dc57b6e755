#pragma once

#include "host/MessageBox.h"

namespace host {

// Message boxes as QMessageBox, the text always shown as plain text.
class QtMessageBox final : public MessageBox {
public:
    explicit QtMessageBox(QString defaultTitle) : m_defaultTitle(std::move(defaultTitle)) {}
    int show(const QString& prompt, int style, const QString& title) override;

private:
    QString m_defaultTitle;
};

} // namespace host
