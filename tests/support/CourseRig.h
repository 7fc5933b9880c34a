#pragma once

#include "browser/Workspace.h"
#include "core/Clock.h"
#include "core/Settings.h"
#include "support/TempStore.h"

#include <QStringList>

#include <memory>

class CourseAutomation;
class LearnerWindow;
class LoginFlow;
class MainWindow;

// The program's window as it runs for a study test, over a fresh data folder
// and a portal under test, with every wait scaled, the auto-switch dialogs
// answered as a script does, and every message box answered at once (and logged).
class CourseRig {
public:
    explicit CourseRig(QString portalHost, double timeScale = 0.01);
    ~CourseRig();

    // Adds the learner "学员" for the simulator's login page.
    bool addLearner(
        const QString& loginUrl, const QString& account, const QString& password, int minutes = 600);
    bool login();
    // Loads `url` in tab 0 and waits until its text holds `marker`.
    bool open(const QString& url, const QString& marker);
    bool start(int mode);

    Workspace workspace() const;
    QString dataDir() const { return data.dataDir(); }
    MainWindow& window() const;
    LoginFlow& loginFlow() const;
    CourseAutomation& courses() const;

    // Status texts and message texts logged since the rig started, in order.
    QStringList statuses() const;
    QStringList messages() const;
    // The log's notes (what went wrong and was handled), in order.
    QStringList notes() const;
    int countStatus(const QString& text) const { return int(statuses().count(text)); }

    Settings settings;
    Clock clock;
    TempStore data;
    std::unique_ptr<LearnerWindow> learner;

private:
    QStringList logLines(const QString& prefix) const;
};
