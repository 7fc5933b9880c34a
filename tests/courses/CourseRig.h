#pragma once

#include "app/AppContext.h"
#include "app/Clock.h"
#include "app/CommandLine.h"
#include "app/PubData.h"
#include "app/Settings.h"
#include "store/LearnerStore.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class CourseAutomation;
class DialogSweep;
class LoginFlow;
class MainWindow;

// The program as it runs for a study test: the main window, the login, the
// page-dialog sweep and the course automation over a fresh data folder, with
// every wait scaled and every message box answered at once (and recorded).
class CourseRig {
public:
    explicit CourseRig(QString portalHost, double timeScale = 0.01);
    ~CourseRig();

    // Adds the learner "学员" for the simulator's login page.
    bool addLearner(const QString& loginUrl, const QString& account, const QString& password);
    bool login();
    // Loads `url` in tab 0 and waits until its text holds `marker`.
    bool open(const QString& url, const QString& marker);
    bool start(int mode);

    // Status texts and message texts logged since the rig started, in order.
    QStringList statuses() const;
    QStringList messages() const;
    int countStatus(const QString& text) const { return int(statuses().count(text)); }

    QTemporaryDir dir;
    CommandLine options;
    Settings settings;
    Clock clock;
    PubData pub;
    std::unique_ptr<LearnerStore> store;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<LoginFlow> loginFlow;
    std::unique_ptr<DialogSweep> sweep;
    std::unique_ptr<CourseAutomation> courses;

private:
    QStringList logLines(const QString& prefix) const;
};
