#include "tests/fakes/FakeMessageBox.h"

#include <stdexcept>

namespace host {

int FakeMessageBox::show(const QString& prompt, int style, const QString& title) {
    shown.append({prompt, style, title});
    if (onShow)
        onShow(shown.back());
    if ((style & 7) == 0)
        return answer::Ok;
    if (m_script.empty())
        throw std::logic_error("question shown with no scripted answer: " + prompt.toStdString());
    const int code = m_script.front();
    m_script.pop_front();
    return code;
}

} // namespace host
