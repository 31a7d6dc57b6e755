#pragma once

#include "host/Program.h"
#include "host/qt/AsideThread.h"

#include <exception>

namespace host {

// Thrown by the test program's "end the program at once", which cannot leave the process.
// Deliberately not a HostError: no routine catches it, so nothing runs after it.
class ProgramEnded final : public std::exception {
public:
    const char* what() const noexcept override { return "program ended"; }
};

// The program for tests: a folder of the test's choosing, a scripted instance flag, and
// an end that throws ProgramEnded instead of leaving the test. Work aside runs on the spot,
// unless the test asks for the program's own thread for it, as a window beside real
// clipboard owners needs.
class FakeProgram final : public Program {
public:
    explicit FakeProgram(QString folder = {}) : reportedFolder(std::move(folder)) {}

    QString reportedFolder;
    // Empty: the program folder.
    QString reportedSettingsFolder;
    QString reportedCapturesFolder;
    bool anotherInstance = false;
    bool asideOnAThread = false;
    int endCalls = 0;

    QString folder() override { return reportedFolder; }
    QString settingsFolder() override {
        return reportedSettingsFolder.isEmpty() ? reportedFolder : reportedSettingsFolder;
    }
    QString capturesFolder() override {
        return reportedCapturesFolder.isEmpty() ? reportedFolder : reportedCapturesFolder;
    }
    bool previousInstance() override { return anotherInstance; }
    void runAside(const std::function<void()>& work) override {
        if (asideOnAThread)
            m_aside.run(work);
        else
            work();
    }
    [[noreturn]] void endNow() override {
        ++endCalls;
        throw ProgramEnded();
    }

private:
    AsideThread m_aside;
};

} // namespace host
