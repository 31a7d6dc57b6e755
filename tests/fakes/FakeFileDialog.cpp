#include "tests/fakes/FakeFileDialog.h"

#include <stdexcept>

namespace host {

QString FakeFileDialog::run(const FileDialogRequest& request) {
    requests.append(request);
    for (;;) {
        if (m_script.empty())
            throw std::logic_error("file dialog shown with no scripted answer: " +
                                   request.title.toStdString());
        auto next = std::move(m_script.front());
        m_script.pop_front();
        if (auto* action = std::get_if<std::function<void()>>(&next)) {
            (*action)();
            continue;
        }
        if (auto* number = std::get_if<ErrorNumber>(&next))
            throw HostError(*number);
        return std::get<QString>(next);
    }
}

} // namespace host
