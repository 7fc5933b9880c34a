#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;

// A second start with a window, on a data folder a running kovrel holds,
// brings the running kovrel's window to the front instead of opening its own.
// The two speak over a socket private to the user, named after the folder.
class RunningWindow : public QObject {
    Q_OBJECT
public:
    // Listens for second starts on `dataDir`; `raise` shows the window.
    RunningWindow(const QString& dataDir, std::function<void()> raise, QObject* parent = nullptr);
    ~RunningWindow() override;

    // Asks the kovrel holding `dataDir` to raise its window; true when it
    // said it did. Waits at most a few seconds.
    static bool bringForward(const QString& dataDir);

private:
    void answer();

    QLocalServer* m_server;
    std::function<void()> m_raise;
};
