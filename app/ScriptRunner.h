#pragma once

#include "browser/PageSteps.h"
#include "browser/TabHost.h"
#include "browser/Workspace.h"
#include "courses/StudySession.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QUrl>

#include <functional>

class LoginPanel;
struct CommandLine;

// The scripted run of the command line: --login, then --open and --click in
// tab 0, then --auto through the starter the course automation provides;
// --exit-when-done ends the program with the run's outcome.
class ScriptRunner : public QObject {
    Q_OBJECT
public:
    using AutoStarter = std::function<QCoro::Task<bool>(StudyMode mode)>;

    // A path given to --open is taken on `portalHost`.
    ScriptRunner(const CommandLine& options, QString portalHost, Workspace workspace, LoginPanel& panel,
        QObject* parent = nullptr);

    void setAutoStarter(AutoStarter starter) { m_autoStarter = std::move(starter); }
    // The learner this runner logs in; the first --login unless set.
    void setLearner(const QString& name) { m_learner = name; }
    // What --exit-when-done does with the script's exit code; exiting the program unless set.
    void setFinisher(std::function<void(int exitCode)> finisher) { m_finisher = std::move(finisher); }
    // Starts the run once the event loop turns; nothing happens without --login.
    void start();

signals:
    // The script's steps are over (the run they started may go on).
    void stepsFinished(bool ok);

private:
    QCoro::Task<> run();
    QCoro::Task<bool> steps();
    QCoro::Task<> waitForStartPage();
    QCoro::Task<bool> openPage(QString address);
    QCoro::Task<bool> clickLink(QString text);
    bool loaded(PageStep step, const QString& what) const;
    void finish(bool ok);

    const CommandLine& m_options;
    Workspace m_ws;
    LoginPanel& m_panel;
    PageSteps m_steps;
    AutoStarter m_autoStarter;
    QString m_learner;
    std::function<void(int)> m_finisher;
};
