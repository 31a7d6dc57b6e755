#pragma once

#include "host/Program.h"
#include "host/qt/AsideThread.h"
#include "host/qt/ProgramPlaces.h"
#include "host/x11/DisplayLock.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <optional>

namespace host {

// The program on a Qt desktop: its folder, the instance locks, ending at once.
//
// One instance runs per user: a lock in a folder of the user's own in the temporary folder,
// whatever runtime folder the desktop names or does not name, so that a start from the
// desktop and one from a shell find each other. A second lock, beside the settings, keeps
// two runs from ever appending to the same files, whatever else differs between them. And one
// runs per X display, whatever its user or folders: two runs there would each capture every
// copy (host/x11/DisplayLock). All are held for the whole run and go with the process, so that
// a run that crashed leaves nothing in the way of the next.
class QtProgram final : public Program {
public:
    // lockName: file name of the per-user lock; the one beside the settings is the same
    // name, hidden.
    explicit QtProgram(QString lockName) : m_lockName(std::move(lockName)) {}
    ~QtProgram() override;
    QtProgram(const QtProgram&) = delete;
    QtProgram& operator=(const QtProgram&) = delete;

    QString folder() override;
    QString settingsFolder() override;
    QString capturesFolder() override;
    bool previousInstance() override;
    // On a thread of the program's own, the window's events going on meanwhile.
    void runAside(const std::function<void()>& work) override { m_aside.run(work); }
    // Waits for the work under way aside, if any, so as never to end in the middle of a write.
    [[noreturn]] void endNow() override;
    // What is to be tidied away when the program ends at once, as the ending skips it.
    void atEnd(std::function<void()> tidy) { m_atEnd = std::move(tidy); }
    // What keeps work under way aside from waiting for others any longer, when the program is
    // to end.
    void beforeEnd(std::function<void()> stop) { m_beforeEnd = std::move(stop); }

private:
    // Decided once a run, so that the settings and their lock stay together.
    const ProgramPlaces& places();

    QString m_lockName;
    std::optional<ProgramPlaces> m_places;
    int m_userLock = -1;
    int m_folderLock = -1;
    std::unique_ptr<DisplayLock> m_displayLock;
    bool m_checked = false;
    std::function<void()> m_atEnd;
    std::function<void()> m_beforeEnd;
    AsideThread m_aside;
};

} // namespace host
