#pragma once

#include "host/FileDialog.h"
#include "host/HostError.h"

#include <QList>

#include <deque>
#include <functional>
#include <variant>

namespace host {

// A file dialog answered from a script: each run takes the next answer, a path or an
// error number. A run with no answer left is a fault of the test and throws
// std::logic_error. Every request is recorded.
class FakeFileDialog final : public FileDialog {
public:
    void answer(const QString& path) { m_script.emplace_back(path); }
    void cancel() { fail(ErrorNumber::DialogCancelled); }
    void fail(ErrorNumber number) { m_script.emplace_back(number); }
    // Runs just before the next answer is given (to act "while the dialog is open").
    void during(std::function<void()> action) { m_script.emplace_back(std::move(action)); }

    bool scriptDone() const { return m_script.empty(); }
    QList<FileDialogRequest> requests;

    QString run(const FileDialogRequest& request) override;

private:
    std::deque<std::variant<QString, ErrorNumber, std::function<void()>>> m_script;
};

} // namespace host
