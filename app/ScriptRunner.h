#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

#include <QUrl>

#include <functional>

struct AppContext;
class LoginPanel;
class Shell;

// The scripted run of the command line: --login, then --open and --click in
// tab 0, then --auto through the starter the course automation provides;
// --exit-when-done ends the program with the run's outcome.
class ScriptRunner : public QObject {
    Q_OBJECT
public:
    using AutoStarter = std::function<QCoro::Task<bool>(int mode)>;

    ScriptRunner(AppContext& ctx, Shell& shell, LoginPanel& panel, QObject* parent = nullptr);

    void setAutoStarter(AutoStarter starter) { m_autoStarter = std::move(starter); }
    // Starts the run once the event loop turns; nothing happens without --login.
    void start();

private:
    QCoro::Task<> run();
    QCoro::Task<bool> steps();
    QCoro::Task<> waitForStartPage();
    QCoro::Task<> waitWhileTab0Loads();
    QUrl addressToOpen(const QString& address) const;
    QCoro::Task<bool> openPage(QString address);
    QCoro::Task<bool> clickLink(QString text);
    QCoro::Task<bool> waitForLoad(QString what);
    void finish(bool ok);

    AppContext& m_ctx;
    Shell& m_shell;
    LoginPanel& m_panel;
    AutoStarter m_autoStarter;
    bool m_tab0LoadFailed = false;
};
