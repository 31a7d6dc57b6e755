#pragma once

#include "host/Program.h"

#include <QLockFile>

#include <functional>

#include <memory>

namespace host {

// The program on a Qt desktop: its folder, a per-user instance lock, ending at once.
class QtProgram final : public Program {
public:
    // lockName: file name of the instance lock in the user's runtime folder.
    explicit QtProgram(QString lockName) : m_lockName(std::move(lockName)) {}

    QString folder() override;
    bool previousInstance() override;
    [[noreturn]] void endNow() override;
    // What is to be tidied away when the program ends at once, as the ending skips it.
    void atEnd(std::function<void()> tidy) { m_atEnd = std::move(tidy); }

private:
    QString m_lockName;
    std::unique_ptr<QLockFile> m_lock;
    std::function<void()> m_atEnd;
};

} // namespace host
