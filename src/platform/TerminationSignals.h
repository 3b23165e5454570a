#pragma once
// A stop by signal (SIGTERM from a service manager or `timeout`, SIGINT from
// the terminal, SIGHUP when the session ends) becomes an ordinary Qt signal
// delivered by the event loop, so that it runs the same orderly shutdown as
// the Exit command: hang-up, last records committed, port closed, database
// checkpointed, lock released. One instance per process.

#include <QObject>

class QSocketNotifier;

namespace scada {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

signals:
    void terminationRequested(int signalNumber);

private:
    void onReadable();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace scada
