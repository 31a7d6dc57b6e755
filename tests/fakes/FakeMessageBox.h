#pragma once

#include "host/MessageBox.h"

#include <QList>

#include <deque>
#include <functional>

namespace host {

struct ShownMessage {
    QString prompt;
    int style = 0;
    QString title; // as the caller passed it; empty means the product name
};

// Message boxes answered from a script. An OK-only box is answered OK by itself; a
// question with no answer left is a fault of the test and throws std::logic_error.
class FakeMessageBox final : public MessageBox {
public:
    void answer(int code) { m_script.push_back(code); }
    // Runs when the next question is shown, before it is answered.
    std::function<void(const ShownMessage&)> onShow;

    bool scriptDone() const { return m_script.empty(); }
    QList<ShownMessage> shown;

    int show(const QString& prompt, int style, const QString& title) override;

private:
    std::deque<int> m_script;
};

} // namespace host
