#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGHUP and SIGINT as a Qt signal on the GUI thread: the handler only
// writes the signal's number into a pipe, and the event loop reads it, so the
// run can stop its study and its simulator like any other end of a run.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

    static QString name(int signalNumber);
    // SIGTERM and SIGHUP come from a shutdown, a service stop or a closed
    // terminal: the run is interrupted, to be resumed. SIGINT is the user's
    // Ctrl+C: the run is stopped.
    static bool interrupts(int signalNumber);

signals:
    void received(int signalNumber);

private:
    void readPipe();

    QSocketNotifier* m_notifier = nullptr;
    bool m_received = false;
};
