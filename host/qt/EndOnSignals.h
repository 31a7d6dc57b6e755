#pragma once

#include <QObject>

class QSocketNotifier;

namespace host {

class Program;

// SIGTERM, SIGINT and SIGHUP end the program as Exit does (Program::endNow), but deliberately
// never in the middle of a write, so that a desktop's logout does not tear a capture. The handler
// only puts a byte into a pipe, and a write the signal lands in goes on (SA_RESTART); the GUI
// thread's event loop finds the byte and ends the program. Every write runs on that thread from its
// start to its end, so the end comes between two of them. Without a pipe the signals keep their
// default action.
class EndOnSignals final : public QObject {
public:
    explicit EndOnSignals(Program& program);
    ~EndOnSignals() override;
    EndOnSignals(const EndOnSignals&) = delete;
    EndOnSignals& operator=(const EndOnSignals&) = delete;

private:
    void signalled();

    Program& m_program;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace host
